/*
 * Checks the text helpers: percent escaping, finding and removing emoji, comparing versions, and
 * small clean-ups such as trimming, stripping tags and splitting into pairs. Each helper is called
 * with literal texts, and non-ASCII input is written as UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "foundation/NSStringSPXAdditions.h"

using namespace NSStringSPXAdditions;

TEST(NSStringSPXAdditionsTest, PercentEscapingLeavesOnlyLettersAndDigits) {
    EXPECT_EQ(stringByAddingPercentEscapes("a b-c"), "a%20b%2Dc");
    EXPECT_EQ(stringByAddingPercentEscapes("AZaz09"), "AZaz09");
    // Even the hyphen, full stop, underscore and tilde are escaped, which ordinary URL escaping
    // leaves alone.
    EXPECT_EQ(stringByAddingPercentEscapes("!$&'()*+,-./:;=?@_~[]#%"),
              "%21%24%26%27%28%29%2A%2B%2C%2D%2E%2F%3A%3B%3D%3F%40%5F%7E%5B%5D%23%25");
    // One character of three UTF-8 bytes gives three escapes, with capital hex digits.
    EXPECT_EQ(stringByAddingPercentEscapes("\xE6\x97\xA5"), "%E6%97%A5");
    EXPECT_EQ(stringByAddingPercentEscapesMirelo("x y"), stringByAddingPercentEscapes("x y"));
}

TEST(NSStringSPXAdditionsTest, EmojiTestLooksForUnitsOfTheSurrogateAndPrivateRanges) {
    EXPECT_TRUE(isContainEmojiCharacters("ok \xF0\x9F\x98\x80"));  // U+1F600, two surrogate units
    EXPECT_TRUE(isContainEmojiCharacters("\xEE\x80\x80"));          // U+E000, private use
    EXPECT_FALSE(isContainEmojiCharacters("\xEF\x80\x80"));         // U+F000, past the range
    EXPECT_FALSE(isContainEmojiCharacters("Latin text"));
    EXPECT_FALSE(isContainEmojiCharacters("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));  // Japanese
    EXPECT_FALSE(isContainEmojiCharacters("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"));  // Korean
    EXPECT_FALSE(isContainEmojiCharacters(""));
    // The literals are split because "b" and "c" are hex digits and would otherwise be read as
    // part of the \x80 before them.
    EXPECT_EQ(stringByRemovingEmojiCharacters("a\xF0\x9F\x98\x80" "b\xEE\x80\x80" "c"), "abc");
}

TEST(NSStringSPXAdditionsTest, VersionsCompareNumberByNumber) {
    // Compared as text, "1.10" would come before "1.9"; as numbers, 10 is more than 9.
    EXPECT_EQ(compareVersion("1.10", "1.9"), 1);
    // When the shared parts are equal, the version with an extra part is the later one.
    EXPECT_EQ(compareVersion("2.0", "2.0.1"), -1);
    EXPECT_EQ(compareVersion("3.2.1", "3.2.1"), 0);
}

TEST(NSStringSPXAdditionsTest, SmallTextCleanUps) {
    // Each sign is escaped once; escaping the ampersand after the others would turn "&lt;" into
    // "&amp;lt;".
    EXPECT_EQ(XMLString("a<b & c>d"), "a&lt;b &amp; c&gt;d");
    EXPECT_FALSE(stringOrNilIfEmpty(""));
    EXPECT_EQ(stringOrNilIfEmpty(" "), " ");
    EXPECT_EQ(stringByTrimmingWhitespaces("\n\t a b \r\n"), "a b");
    // Each line feed becomes a space, the last one too, so words on two lines do not run together.
    EXPECT_EQ(stringByRemovingNewLineCharacters("a\nb\n"), "a b ");
    // A "<" with no ">" after it is not a tag and stays.
    EXPECT_EQ(stringByStrippingHTML("<p>Hello <b>you</b></p> a < b"), "Hello you a < b");

    EXPECT_TRUE(validateEmail("first.last+tag@example.co.jp"));
    EXPECT_FALSE(validateEmail("no-at-sign.example.com"));
    EXPECT_FALSE(validateEmail("x@example.museum"));  // the top-level part has 2 to 4 letters
    EXPECT_FALSE(validateEmail("x@example.com trailing"));

    const auto pairs = explodeToDictionaryInnerGlue_outterGlue("a=1&flag&b=2=3&a=4&&c=", "=", "&");
    // A piece counts only if it splits into exactly two parts, so "flag", "b=2=3" and the empty
    // piece are dropped. The later "a" replaces the first, and "c=" keeps an empty value.
    EXPECT_EQ(pairs, (std::map<std::string, std::string, std::less<>>{{"a", "4"}, {"c", ""}}));
}
