// Text comparisons beyond the standard library's: the numeric ordering of version-like texts,
// and folding for searches that ignore case and accents.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

// Numeric string comparison, as the phone's string comparison with the numeric-search option
// (and no other option) orders texts: each run of ASCII digits is compared by its value, every
// other character literally by code point (so case matters), and a text that is a prefix of
// the other orders first. "10.10.0" > "10.2.0", "9.0.0" < "10.0", "2.0" < "2.0.1",
// "1.01" == "1.1". Answers -1, 0 or 1. Texts are UTF-8.
// Tests: tests/platform/foundation/StringCompareTest.cpp
int compareNumeric(std::string_view a, std::string_view b);


// A text folded for searching: canonically decomposed, combining marks dropped and case folded
// (full folding, so "ß" becomes "ss"). Two texts that differ only in case and accents fold to
// the same text. Texts are UTF-8; invalid bytes become U+FFFD.
std::string foldCaseAndDiacritics(std::string_view text);

// Whether `text` contains `search` when case and accents are ignored, as the phone's
// "CONTAINS[cd]" predicate matches: the search text is taken literally (no pattern), and an
// empty search text is contained in nothing.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view search);

}  // namespace platform::foundation
