/*
 * Checks how a date or a time becomes a stamp picture. Two case tables pin down which cell of a
 * glyph map a glyph takes, written as the map's cell count and the cell's index, and a few more
 * checks fix the hand angles. The composing tests draw whole stamps over a white backdrop and read
 * single pixels back. Glyph maps reach the maker through a look-up by font name, and the images
 * are drawn at scale 1, so a position in the layout is also the pixel to read.
 */
#include "decorations/SPXDateClockStampMaker.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/BitmapContext.h"

using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using Maker = SPXDateClockStampMaker;
using Cell = Maker::TokenCell;

namespace {

std::shared_ptr<SPXGlyphModel> glyph(std::int32_t format, std::int32_t index) {
    auto g = std::make_shared<SPXGlyphModel>();
    g->format = format;
    g->imageMapIndex = index;
    return g;
}

// A strip of `cells` cells of cellWidth x height; cell n is filled with the colour cellColor(n).
std::uint32_t cellColor(int n) { return 0xFF000000u | static_cast<std::uint32_t>(n * 16 + 8) << 16 | 0x40u; }

// Cell n starts at x = n * cellWidth: in strip(13, 10, 10) cell 5 covers x 50 to 59 with red 5 *
// 16 + 8 = 88. Up to 16 cells get different colours; at n = 16 the red value, 264, would no longer
// fit its byte.
std::shared_ptr<Image> strip(int cells, int cellWidth, int height) {
    auto context = BitmapContext::createImageContext({static_cast<float>(cells * cellWidth), static_cast<float>(height)}, false, 1);
    for (int n = 0; n < cells; ++n) {
        context->setFillColor(Color::rgbHex(cellColor(n) & 0xFFFFFF));
        context->fillRect(Rect(static_cast<float>(n * cellWidth), 0, static_cast<float>(cellWidth), static_cast<float>(height)));
    }
    return Image::imageWithCGImage(context->makeImage(), 1);
}

std::shared_ptr<Image> filled(int width, int height, std::uint32_t rgb) {
    auto context = BitmapContext::createImageContext({static_cast<float>(width), static_cast<float>(height)}, false, 1);
    context->setFillColor(Color::rgbHex(rgb));
    context->fillRect(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    return Image::imageWithCGImage(context->makeImage(), 1);
}

std::uint32_t pixel(const std::shared_ptr<Image>& image, int x, int y) { return image->CGImage()->pixelAt(x, y); }

}  // namespace

// Year, month and day glyphs take one digit by index, from the left and with a leading zero: day 7
// gives 0, then 7. An index past the digits takes the whole number, so day index 5 gives 31,
// beyond the 13 cells. Month names lie three cells to a month: March with index 2 is (3 - 1) * 3 +
// 2 = 8. The separators follow the ten digits, and a clock glyph falls back to cell 0.
TEST(DateClockStampMakerTest, DateTokensPickTheirCells) {
    struct Case {
        std::int32_t format, index;
        int year, month, day;
        Cell expected;
    } cases[] = {
        {SPXGlyphFormatYear, 0, 2015, 3, 7, {13, 2}},  {SPXGlyphFormatYear, 1, 2015, 3, 7, {13, 0}},
        {SPXGlyphFormatYear, 2, 2015, 3, 7, {13, 1}},  {SPXGlyphFormatYear, 3, 2015, 3, 7, {13, 5}},
        {SPXGlyphFormatYear, 4, 2015, 3, 7, {13, 2015}},
        {SPXGlyphFormatMonthName, 0, 2015, 3, 7, {36, 6}}, {SPXGlyphFormatMonthName, 2, 2015, 3, 7, {36, 8}},
        {SPXGlyphFormatMonthName, 2, 2015, 12, 7, {36, 35}},
        {SPXGlyphFormatMonth, 0, 2015, 11, 7, {13, 1}}, {SPXGlyphFormatMonth, 1, 2015, 11, 7, {13, 1}},
        {SPXGlyphFormatDay, 0, 2015, 3, 7, {13, 0}},    {SPXGlyphFormatDay, 1, 2015, 3, 7, {13, 7}},
        {SPXGlyphFormatDay, 5, 2015, 3, 31, {13, 31}},
        {SPXGlyphFormatDot, 0, 2015, 3, 7, {13, 10}},   {SPXGlyphFormatSlash, 0, 2015, 3, 7, {13, 11}},
        {SPXGlyphFormatHyphen, 0, 2015, 3, 7, {13, 12}}, {SPXGlyphFormatMinute, 1, 2015, 3, 7, {13, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Maker::dateTokenCell(*glyph(c.format, c.index), c.year, c.month, c.day), c.expected)
            << c.format << "/" << c.index;
}

// Hours 0 and 12 both read 12 on the 12-hour clock, and 23 reads 11. The four AM/PM cells hold the
// PM pair first: 12:00 takes cells 0 and 1, 11:59 takes 2 and 3, and an index past the pair takes
// cell 0 even at 3:00. A hand's map has one cell, whatever the index.
TEST(DateClockStampMakerTest, ClockTokensAndHandAngles) {
    struct Case {
        std::int32_t format, index;
        int hour, minute;
        Cell expected;
    } cases[] = {
        {SPXGlyphFormatHour12, 0, 0, 0, {13, 1}},  {SPXGlyphFormatHour12, 1, 0, 0, {13, 2}},
        {SPXGlyphFormatHour12, 0, 12, 0, {13, 1}}, {SPXGlyphFormatHour12, 1, 12, 0, {13, 2}},
        {SPXGlyphFormatHour12, 0, 13, 0, {13, 0}}, {SPXGlyphFormatHour12, 1, 13, 0, {13, 1}},
        {SPXGlyphFormatHour12, 1, 23, 0, {13, 1}}, {SPXGlyphFormatHour12, 0, 23, 0, {13, 1}},
        {SPXGlyphFormatHour24, 0, 0, 0, {13, 0}},  {SPXGlyphFormatHour24, 1, 0, 0, {13, 0}},
        {SPXGlyphFormatHour24, 0, 19, 0, {13, 1}}, {SPXGlyphFormatHour24, 1, 19, 0, {13, 9}},
        {SPXGlyphFormatMinute, 0, 3, 47, {13, 4}}, {SPXGlyphFormatMinute, 1, 3, 47, {13, 7}},
        {SPXGlyphFormatAmPm, 0, 11, 59, {4, 2}},   {SPXGlyphFormatAmPm, 1, 11, 59, {4, 3}},
        {SPXGlyphFormatAmPm, 0, 12, 0, {4, 0}},    {SPXGlyphFormatAmPm, 1, 12, 0, {4, 1}},
        {SPXGlyphFormatAmPm, 2, 3, 0, {4, 0}},
        {SPXGlyphFormatHourHand, 3, 3, 30, {1, 0}}, {SPXGlyphFormatMinuteHand, 0, 3, 30, {1, 0}},
        {SPXGlyphFormatYear, 0, 3, 30, {13, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Maker::clockTokenCell(*glyph(c.format, c.index), c.hour, c.minute), c.expected)
            << c.format << "/" << c.index << " at " << c.hour << ":" << c.minute;

    // The hour hand moves 30 degrees an hour and half a degree a minute on a 12-hour dial: 3:30
    // and 15:30 both give 3 * 30 + 15 = 105.
    for (int hour : {3, 15}) {
        EXPECT_FLOAT_EQ(Maker::hourHandAngle(hour, 30), 105);
        EXPECT_FLOAT_EQ(Maker::minuteHandAngle(30), 180);
    }
    EXPECT_FLOAT_EQ(Maker::hourHandAngle(0, 0), 0);
    EXPECT_FLOAT_EQ(Maker::hourHandAngle(12, 0), 0);
    // 11 * 30 + 29.5: the last minute of the dial stays just below a full turn.
    EXPECT_FLOAT_EQ(Maker::hourHandAngle(23, 59), 359.5f);
}

TEST(DateClockStampMakerTest, ComposedDateStampShowsTheYearCellsWhereTheGlyphsStand) {
    // Fixed, so that the date built below does not depend on the time zone of the machine running
    // the test.
    platform::foundation::TimeZone::setSystemTimeZoneForTesting("UTC");
    SPXCamStampV2 stamp;
    stamp.type = SPXCamStampV2::Date;
    stamp.glyphList.emplace();
    for (int i = 0; i < 4; ++i) {
        auto g = glyph(SPXGlyphFormatYear, i);
        g->fontName = "digits";
        g->height = 20;  // the map's cells are 10 x 10: drawn twice as large
        // x and y are the glyph's centre: centres at 20, 60, 100 and 140 leave 20 free pixels
        // between glyphs 20 wide.
        g->x = 20 + 40.0f * static_cast<float>(i);
        g->y = 30;
        stamp.glyphList->push_back(g);
    }
    auto missing = glyph(SPXGlyphFormatDot, 0);
    missing->fontName = "absent";
    missing->height = 20;
    missing->x = 20;
    missing->y = 55;
    stamp.glyphList->push_back(missing);

    const auto digits = strip(13, 10, 10);
    const auto original = filled(160, 70, 0xFFFFFF);
    Maker::GlyphMapSource maps = [&](const std::string& name) { return name == "digits" ? digits : nullptr; };
    const platform::foundation::Calendar calendar("gregorian");
    platform::foundation::DateComponents parts;
    parts.year = 2015;
    parts.month = 3;
    parts.day = 10;
    parts.hour = 12;
    const auto image = Maker::composeDateStamp(stamp, original, maps, *calendar.dateFromComponents(parts));
    // Put back before the first ASSERT, which leaves the test at once when it fails and would
    // otherwise leave UTC set for later tests.
    platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::nullopt);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 160);
    EXPECT_EQ(image->size().height, 70);
    const int expected[] = {2, 0, 1, 5};
    for (int i = 0; i < 4; ++i) {
        const int cx = 20 + 40 * i;
        EXPECT_EQ(pixel(image, cx, 30), cellColor(expected[i])) << "glyph " << i;
        // 8 left and 8 up from the centre is inside a 20 x 20 glyph but outside a 10 x 10 one,
        // which reaches only 5 from its centre.
        EXPECT_EQ(pixel(image, cx - 8, 22), cellColor(expected[i])) << "glyph " << i << " is 20 x 20";
        EXPECT_EQ(pixel(image, cx - 12, 30), 0xFFFFFFFFu) << "outside glyph " << i;
    }
    EXPECT_EQ(pixel(image, 20, 55), 0xFFFFFFFFu) << "a glyph without its map is left out";
    EXPECT_FALSE(Maker::composeDateStamp(stamp, nullptr, maps, {}));
}

TEST(DateClockStampMakerTest, ClockHandsTurnAboutTheirPivot) {
    // A hand 10 x 40: its upper half (the tip) red, its lower half blue.
    auto context = BitmapContext::createImageContext({10, 40}, false, 1);
    context->setFillColor(Color::rgbHex(0xFF0000));
    context->fillRect(Rect(0, 0, 10, 20));
    context->setFillColor(Color::rgbHex(0x0000FF));
    context->fillRect(Rect(0, 20, 10, 20));
    const auto hand = Image::imageWithCGImage(context->makeImage(), 1);

    SPXCamStampV2 stamp;
    stamp.type = SPXCamStampV2::Clock;
    auto minuteHand = glyph(SPXGlyphFormatMinuteHand, 0);
    minuteHand->fontName = "hand";
    minuteHand->height = 40;
    minuteHand->x = 50;
    minuteHand->y = 50;
    minuteHand->angle = 77;  // a hand's own angle is not used
    stamp.glyphList = std::vector{minuteHand};
    const auto original = filled(100, 120, 0xFFFFFF);
    Maker::GlyphMapSource maps = [&](const std::string&) { return hand; };

    // The pivot stands at (50, 70), 15 above the hand's lower edge: the hand spans y 45-85.
    const auto upright = Maker::composeClockStamp(stamp, original, maps, 0, 0);
    ASSERT_TRUE(upright);
    EXPECT_EQ(pixel(upright, 50, 50), 0xFFFF0000u);
    EXPECT_EQ(pixel(upright, 50, 80), 0xFF0000FFu);
    EXPECT_EQ(pixel(upright, 50, 90), 0xFFFFFFFFu);

    const auto halfPast = Maker::composeClockStamp(stamp, original, maps, 3, 30);
    ASSERT_TRUE(halfPast);
    // Half a turn about y 70 moves the span from 45-85 to 55-95: red now covers 75-95 and blue
    // 55-75, while y 48 is bare again.
    EXPECT_EQ(pixel(halfPast, 50, 90), 0xFFFF0000u) << "the tip points down at half past";
    EXPECT_EQ(pixel(halfPast, 50, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(halfPast, 50, 48), 0xFFFFFFFFu);

    // The list holds this same glyph object, so the change reaches the stamp composed next.
    minuteHand->format = SPXGlyphFormatHourHand;  // 3:00: the hour hand points right
    const auto three = Maker::composeClockStamp(stamp, original, maps, 3, 0);
    ASSERT_TRUE(three);
    // A quarter turn clockwise about (50, 70) lays the hand along y 70, red from x 55 to 75 and
    // blue from 35 to 55.
    EXPECT_EQ(pixel(three, 70, 70), 0xFFFF0000u);
    EXPECT_EQ(pixel(three, 40, 70), 0xFF0000FFu);
}
