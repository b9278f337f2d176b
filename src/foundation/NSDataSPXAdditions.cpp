/*
 * Converts bytes to and from Base64, writes them as hexadecimal, and appends text to them.
 * Decoding gathers six bits per character and emits a byte as soon as eight are there, while
 * encoding takes three bytes at a time and writes four characters. The plain encoder is the
 * line-breaking one with a length of 0.
 */
#include "foundation/NSDataSPXAdditions.h"

#include "platform/foundation/Digest.h"

namespace NSDataSPXAdditions {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Data dataWithBase64EncodedString(std::string_view text) {
    Data out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const int value = sextet(c);
        if (value < 0) continue;
        // Bits not yet emitted wait in the low end of the buffer. In "TWE=", T is 19 and W is 22,
        // giving 1238 in 12 bits; the top eight are 77 ('M') and 6 stays for the next character.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
            buffer &= (1u << bits) - 1;
        }
    }
    return out;
}

std::string base64Encoding(const Data& data) { return base64EncodingWithLineLength(data, 0); }

std::string base64EncodingWithLineLength(const Data& data, std::size_t lineLength) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4 + (lineLength ? data.size() / lineLength + 1 : 0));
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = data.size() - i < 3 ? data.size() - i : 3;
        const std::uint32_t group = (static_cast<std::uint32_t>(data[i]) << 16) |
                                    (n > 1 ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0) | (n > 2 ? data[i + 2] : 0);
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        // A last group of one byte ends in "==", one of two bytes in "=".
        out += n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += n > 2 ? kAlphabet[group & 0x3F] : '=';
        onLine += 4;
        // Checked only after whole groups: a length of 10 breaks after 12 characters, and a full
        // last line also gets its line feed.
        if (lineLength > 0 && onLine >= lineLength) {
            out += '\n';
            onLine = 0;
        }
    }
    return out;
}

std::string stringWithHexBytes(const Data& data) { return platform::foundation::hexString(data.data(), data.size()); }

std::string hexadecimalString(const Data& data) { return stringWithHexBytes(data); }

void appendUTF8String(Data& data, std::string_view text) { data.insert(data.end(), text.begin(), text.end()); }

}  // namespace NSDataSPXAdditions
