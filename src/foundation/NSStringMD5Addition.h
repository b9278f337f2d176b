#pragma once

#include <optional>
#include <string>
#include <string_view>

// NSStringMD5Addition: the digest of a text as text, which names the installation to the
// app's services.
namespace NSStringMD5Addition {

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits, two per byte
// in byte order; nullopt for an empty text.
std::optional<std::string> stringFromMD5(std::string_view text);

}  // namespace NSStringMD5Addition
