// Message digests (MD5, SHA-1, SHA-256) on OpenSSL, standing in for the phone's digest library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// Message digests on OpenSSL's EVP interface, standing in for the phone's digest library.
// Inputs are raw bytes (a text is digested as its UTF-8 bytes); hexadecimal answers are
// lower-case, two digits per byte in byte order.
// Tests: tests/platform/foundation/DigestTest.cpp
using MD5Digest = std::array<std::uint8_t, 16>;
using SHA1Digest = std::array<std::uint8_t, 20>;
using SHA256Digest = std::array<std::uint8_t, 32>;

MD5Digest md5(std::string_view bytes);
MD5Digest md5(const Data& bytes);
std::string md5Hex(std::string_view bytes);
std::string md5Hex(const Data& bytes);

SHA1Digest sha1(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);

SHA256Digest sha256(std::string_view bytes);
SHA256Digest sha256(const Data& bytes);
std::string sha256Hex(std::string_view bytes);
std::string sha256Hex(const Data& bytes);

// Lower-case hexadecimal text of any bytes.
std::string hexString(const std::uint8_t* bytes, std::size_t count);

}  // namespace platform::foundation
