/*
 * Hashes a text with the platform's MD5 function, turning empty input away before hashing.
 */
#include "foundation/NSStringMD5Addition.h"

#include "platform/foundation/Digest.h"

namespace NSStringMD5Addition {

std::optional<std::string> stringFromMD5(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return platform::foundation::md5Hex(text);
}

}  // namespace NSStringMD5Addition
