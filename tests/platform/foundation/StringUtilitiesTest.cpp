/*
 * Measures, cuts, splits, trims and changes the case of UTF-8 strings while counting positions in
 * UTF-16 units. The sample characters defined first take several bytes, units or code points, so
 * code that confuses these measures gives a wrong length or cuts a character apart.
 */
#include <gtest/gtest.h>

#include "platform/foundation/StringUtilities.h"

using namespace platform::foundation;

namespace {
const std::string kFace = "\xF0\x9F\x98\x80";                 // U+1F600, a surrogate pair
const std::string kFlag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";  // regional indicators J P
const std::string kEAcute = "e\xCC\x81";                       // e + combining acute
}  // namespace

TEST(StringUtilitiesTest, LengthsAndRangesAreInUTF16Units) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xE6\x97\xA5\xE6\x9C\xAC"), 2u);
    EXPECT_EQ(utf16Length(kFace), 2u);
    // A range is a location and a length: the letter a is unit 0 and the face fills units 1 and 2.
    EXPECT_EQ(substringWithRange("a" + kFace + "b", {1, 2}), kFace);
    // A length past the end is clipped and a location past the end gives an empty string, so
    // neither is an error.
    EXPECT_EQ(substringWithRange("abc", {2, 99}), "c");
    EXPECT_EQ(substringWithRange("abc", {7, 1}), "");
    EXPECT_EQ(utf8FromUTF16(utf16FromUTF8("x" + kFace)), "x" + kFace);
    EXPECT_TRUE(isValidUTF8(kFlag));
    // The byte C3 opens a two-byte sequence that is cut off here.
    EXPECT_FALSE(isValidUTF8("ab\xC3"));
    EXPECT_EQ(utf16FromUTF8("a\xFF" "b"), u"a\uFFFDb");
}

TEST(StringUtilitiesTest, CaseMapping) {
    EXPECT_EQ(uppercaseString("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(uppercaseString("i"), "I");
    // Case mapping depends on the language: Turkish pairs i with the dotted capital, where the
    // default gives a plain I.
    EXPECT_EQ(uppercaseString("i", "tr"), "\xC4\xB0");  // dotted capital I
    EXPECT_EQ(lowercaseString("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(capitalizedString("hello wORLD  o'neil"), "Hello World  O'neil");
}

TEST(StringUtilitiesTest, TrimmingSplittingReplacing) {
    EXPECT_EQ(stringByTrimmingWhitespace(" \t a b \xE3\x80\x80"), "a b");  // ideographic space too
    EXPECT_EQ(stringByTrimmingWhitespace("\na\n"), "\na\n");
    EXPECT_EQ(stringByTrimmingWhitespaceAndNewlines("\r\n a \n\xE2\x80\xA8"), "a");
    EXPECT_EQ(stringByTrimmingWhitespaceAndNewlines("   "), "");

    EXPECT_EQ(componentsSeparatedByString("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    // Splitting an empty string gives one empty component, not an empty list.
    EXPECT_EQ(componentsSeparatedByString("", ","), std::vector<std::string>{""});
    EXPECT_EQ(componentsSeparatedByString("a&&b", "&&"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(componentsJoinedByString({"a", "", "b"}, "-"), "a--b");
    // Matches are taken from the left without overlapping: the first two letters become b and the
    // third stays.
    EXPECT_EQ(stringByReplacingOccurrencesOfString("aaa", "aa", "b"), "ba");
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(stringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
}

TEST(StringUtilitiesTest, ComposedCharactersKeepClustersWhole) {
    const std::string text = "a" + kEAcute + kFace + kFlag;
    EXPECT_EQ(composedCharacterSequences(text), (std::vector<std::string>{"a", kEAcute, kFace, kFlag}));
    struct Row {
        std::size_t index;
        TextRange range;
    };
    // UTF-16 layout: a(0) e(1) acute(2) face(3,4) flag(5..8)
    const Row rows[] = {{0, {0, 1}}, {2, {1, 2}}, {4, {3, 2}}, {7, {5, 4}}, {9, {9, 0}}};
    for (const auto& row : rows) {
        // An index inside a cluster gives the whole cluster: 2 is the accent, so the range starts
        // at 1 with length 2, and 7 lies in the flag, so it starts at 5 with length 4. Index 9 is
        // the text's length and gives an empty range there.
        EXPECT_EQ(rangeOfComposedCharacterSequenceAtIndex(text, row.index), row.range) << row.index;
    }
    EXPECT_TRUE(composedCharacterSequences("").empty());
}
