/*
 * Hashes the text before its first zero byte; without one, find gives npos and substr keeps
 * everything.
 */
#include "foundation/TQMD5HexString.h"

#include "platform/foundation/Digest.h"

std::string TQMD5HexString(std::string_view string) {
    return platform::foundation::md5Hex(string.substr(0, string.find('\0')));
}
