#pragma once

// The MD5 digest of a text as 32 lower-case hexadecimal digits (the common library's helper,
// used by the usage statistics client). The text's UTF-8 bytes are digested up to the first
// zero byte, as the C-string based original does. No state; any thread.
// Tests: tests/foundation/TQJSONTest.cpp

#include <string>
#include <string_view>

std::string TQMD5HexString(std::string_view string);
