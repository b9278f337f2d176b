/*
 * Formats text from a format string and a list of Value arguments, and checks the result character
 * for character. The vector form carries most of the cases, and the variadic form is held to the
 * same behaviour. Dates go through a describer shared by the whole process, so a test that
 * installs one has to take it out again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/foundation/StringFormat.h"

using namespace platform::foundation;

TEST(StringFormatTest, ConversionsAsThePhonePrintsThem) {
    struct Row {
        const char* format;
        std::vector<Value> arguments;
        const char* expected;
    };
    // Halves that are exact in binary round to even: 2.5 with %.0f gives 2, and 2.25 with one
    // decimal gives 2.2. Length modifiers narrow the value, so 257 as %hhd keeps its low 8 bits,
    // which is 1. Width counts characters, not bytes: the three-byte character under %-4@ gets
    // three spaces. A star takes its number from the arguments before the value, so 4 then 7
    // prints 7 in four columns.
    const Row rows[] = {
        {"%@/%@", {"scope", "http://x/y"}, "scope/http://x/y"},
        {"%@ %@ %@", {5, 2.5, true}, "5 2.5 1"},
        {"%d %i %ld %li %lld", {-1, 2, -3L, 4L, 5LL}, "-1 2 -3 4 5"},
        {"%lu %u %qi %qu", {7UL, 8U, -9LL, 10ULL}, "7 8 -9 10"},
        {"%x %X %02x %02X", {255, 255, 10, 11}, "ff FF 0a 0B"},
        {"%02ld:%02lu", {5L, 7UL}, "05:07"},
        {"%x", {-1}, "ffffffff"},
        {"%lx", {-1L}, "ffffffffffffffff"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%f|%.0f|%.2f|%0.1f|%g", {1.5, 2.5, 3.14159, 0.25, 0.0001}, "1.500000|2|3.14|0.2|0.0001"},
        {"%s and %s", {"text", Value()}, "text and (null)"},
        {"100%% sure", {}, "100% sure"},
        {"[%5d][%-5d][%+d]", {42, 42, 42}, "[   42][42   ][+42]"},
        {"[%8@][%-4@]", {"abc", "\xE6\x97\xA5"}, "[     abc][\xE6\x97\xA5   ]"},
        {"%.3@", {"abcdef"}, "abc"},
        {"%2$@ %1$@", {"world", "hello"}, "hello world"},
        {"%*d|%.*f", {4, 7, 1, 2.25}, "   7|2.2"},
        {"%@", {Data{0x0a, 0x0b, 0x0c, 0x0d, 0x0e}}, "<0a0b0c0d 0e>"},
        {"%@", {0.1f}, "0.1"},
        {"%C", {0x65E5}, "\xE6\x97\xA5"},
        {"%hhd %hu", {257, 65537}, "1 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(stringWithFormatArguments(row.format, row.arguments), row.expected);
    }
}

TEST(StringFormatTest, VariadicFormMatchesTheVectorForm) {
    EXPECT_EQ(stringWithFormat("%@.%@ %d", "area", std::string("action"), 3), "area.action 3");
    EXPECT_EQ(stringWithFormat("no arguments"), "no arguments");
}

TEST(StringFormatTest, FormatsFromOutsideNeverReadPastTheArguments) {
    // More conversions than arguments, hostile conversions, cut-off conversions and absurd widths.
    EXPECT_EQ(stringWithFormatArguments("%@ %@ %d %s %f", {"only"}), "only (null) 0 (null) 0.000000");
    // %n prints nothing and writes nowhere, %9$@ asks for the ninth of one argument and reads as
    // null, and the lone percent at the end is kept.
    EXPECT_EQ(stringWithFormatArguments("%n%9$@|%", {1}), "(null)|%");
    // An unknown conversion and one cut off before its letter are copied through as written.
    EXPECT_EQ(stringWithFormatArguments("%k %5", {}), "%k %5");
    // The width is capped at 4096, so a format cannot demand a huge allocation.
    EXPECT_EQ(stringWithFormatArguments("%999999999999d", {1}).size(), 4096u);
}

TEST(StringFormatTest, DatesUseTheInstalledDescription) {
    // The app's date additions install their own description when their object is linked, which
    // a test executable may do through any neighbour in its batch: start from the platform's own.
    setDateDescriber(nullptr);
    // 86400 seconds is one day and 3661 is one hour, one minute and one second, hence 01:01:01 on
    // the second of January.
    const Date date = Date::withTimeIntervalSince1970(86400 + 3661);
    EXPECT_EQ(stringWithFormat("%@", date), "1970-01-02 01:01:01 +0000");
    setDateDescriber([](Date) { return std::string("custom"); });
    EXPECT_EQ(stringWithFormat("at %@", date), "at custom");
    // Null brings back the built-in description; without this call the custom text would leak into
    // later tests of the same process.
    setDateDescriber(nullptr);
    EXPECT_EQ(dateDescription(date), "1970-01-02 01:01:01 +0000");
}

TEST(StringFormatTest, ObjectsAndCollectionsDescribeThemselves) {
    // The class name is the one thing overridden, so the text in angle brackets must come from
    // className() through the base class's description.
    struct Sticker : Object {
        std::string className() const override { return "SPXSticker"; }
    };
    EXPECT_EQ(stringWithFormat("%@", std::shared_ptr<Object>(std::make_shared<Sticker>())), "<SPXSticker>");
    EXPECT_EQ(stringWithFormat("%@", Array{1, "a"}), Value(Array{1, "a"}).description());
}
