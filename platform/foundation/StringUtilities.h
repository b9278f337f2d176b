#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

// Text helpers standing in for the phone's string class where it differs from plain bytes.
// Texts are UTF-8 std::strings; the phone counts and indexes in UTF-16 code units, so lengths
// and ranges that the system passes around (text limits, selections, emoji tests) are in UTF-16
// units here too. Invalid UTF-8 is read as U+FFFD per broken sequence and never crashes.
// Case mapping and character clusters come from ICU.
// Tests: tests/platform/foundation/StringUtilitiesTest.cpp

// A run of UTF-16 code units: the phone's range.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

std::u16string utf16FromUTF8(std::string_view text);
std::string utf8FromUTF16(std::u16string_view text);
bool isValidUTF8(std::string_view text);
// The phone's length: the number of UTF-16 code units.
std::size_t utf16Length(std::string_view text);
// The text of a UTF-16 range; the range is clipped to the text. A range that splits a
// surrogate pair keeps the half as U+FFFD.
std::string substringWithRange(std::string_view text, TextRange range);

// Case mapping of the whole text (full Unicode mapping: "ß" upper-cases to "SS"); an empty
// locale identifier means the root rules, so "i" stays "I" whatever the user's language.
std::string uppercaseString(std::string_view text, std::string_view localeIdentifier = {});
std::string lowercaseString(std::string_view text, std::string_view localeIdentifier = {});
// Each word's first letter upper-case, the rest lower-case.
std::string capitalizedString(std::string_view text);

// Drops white space (blanks and tabs, Unicode space separators) at both ends.
std::string stringByTrimmingWhitespace(std::string_view text);
// Drops white space and line ends (LF, CR, U+0085, U+2028, U+2029...) at both ends.
std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text);

// Splits at every occurrence of the separator: "a,,b" gives "a", "", "b"; "" gives one empty
// piece; an empty separator gives the whole text.
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);
std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator);
// Every non-overlapping occurrence, left to right; an empty target changes nothing.
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement);

// The user-perceived character (grapheme cluster: a base with its combining marks, a
// surrogate pair, an emoji sequence, a flag) holding the UTF-16 index; {index, 0} past the end.
TextRange rangeOfComposedCharacterSequenceAtIndex(std::string_view text, std::size_t utf16Index);
// The text split into user-perceived characters.
std::vector<std::string> composedCharacterSequences(std::string_view text);

}  // namespace platform::foundation
