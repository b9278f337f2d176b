/*
 * Computes MD5, SHA-1 and SHA-256 by passing each algorithm and its output size to one shared
 * template, and turns the resulting arrays into text through a common hexadecimal routine.
 */
#include "platform/foundation/Digest.h"

#include <openssl/evp.h>


namespace platform::foundation {
namespace {

// One-shot digest through EVP; the output size is the digest's own.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* type, const void* bytes, std::size_t count) {
    // N must equal the output size of the given type, because EVP_Digest writes that many bytes
    // without knowing the array's length: 16 for MD5, 20 for SHA-1, 32 for SHA-256.
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    // EVP_Digest cannot fail for in-memory input with a built-in digest; a zeroed answer
    // would only come from a broken OpenSSL installation.
    EVP_Digest(bytes, count, out.data(), &length, type, nullptr);
    return out;
}

}  // namespace

MD5Digest md5(std::string_view bytes) { return digest<16>(EVP_md5(), bytes.data(), bytes.size()); }
MD5Digest md5(const Data& bytes) { return digest<16>(EVP_md5(), bytes.data(), bytes.size()); }
std::string md5Hex(std::string_view bytes) {
    auto d = md5(bytes);
    return hexString(d.data(), d.size());
}
std::string md5Hex(const Data& bytes) {
    auto d = md5(bytes);
    return hexString(d.data(), d.size());
}

SHA1Digest sha1(std::string_view bytes) { return digest<20>(EVP_sha1(), bytes.data(), bytes.size()); }
std::string sha1Hex(std::string_view bytes) {
    auto d = sha1(bytes);
    return hexString(d.data(), d.size());
}

SHA256Digest sha256(std::string_view bytes) { return digest<32>(EVP_sha256(), bytes.data(), bytes.size()); }
SHA256Digest sha256(const Data& bytes) { return digest<32>(EVP_sha256(), bytes.data(), bytes.size()); }
std::string sha256Hex(std::string_view bytes) {
    auto d = sha256(bytes);
    return hexString(d.data(), d.size());
}
std::string sha256Hex(const Data& bytes) {
    auto d = sha256(bytes);
    return hexString(d.data(), d.size());
}

std::string hexString(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The high half goes first, so 0xAF becomes "af" and 0x05 keeps its leading zero as "05".
        // With a count of 0 the bytes are not touched and the text is empty.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace platform::foundation
