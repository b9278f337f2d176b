#pragma once

#include <string_view>

namespace platform::foundation {

// Numeric string comparison, as the phone's string comparison with the numeric-search option
// (and no other option) orders texts: each run of ASCII digits is compared by its value, every
// other character literally by code point (so case matters), and a text that is a prefix of
// the other orders first. "10.10.0" > "10.2.0", "9.0.0" < "10.0", "2.0" < "2.0.1",
// "1.01" == "1.1". Answers -1, 0 or 1. Texts are UTF-8.
// Tests: tests/platform/foundation/StringCompareTest.cpp
int compareNumeric(std::string_view a, std::string_view b);

}  // namespace platform::foundation
