/*
 * Draws date and clock stamps by laying glyph tokens over the stamp's original image. Both compose
 * methods follow one path: each glyph's format and index choose a cell, the cell is cropped from
 * the glyph map, and the token joins a list of placements that render draws in order. Clock hands
 * differ only in their pivot, position and angle. Nothing is kept between calls.
 */
#include "decorations/SPXDateClockStampMaker.h"

#include <cmath>
#include <numbers>

#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Calendar.h"
#include "platform/graphics/BitmapContext.h"

using platform::graphics::BitmapContext;
using platform::graphics::CGFloat;
using platform::graphics::Rect;

namespace {

// Digits of a value: index 0 the tens, 1 the units, anything else the whole value as the cell.
int twoDigitCell(int value, int index) {
    // Small values keep a leading zero: 7 gives cell 0 for the tens and cell 7 for the units.
    // Values must stay within 0 to 99 for the tens to be a single digit.
    if (index == 0) return value / 10;
    if (index == 1) return value % 10;
    return value;
}

// One layer as the phone would place it: a token of `height` pixels at its own aspect ratio,
// turned by `radians` about the anchor (fractions of its size) standing at `position`.
struct Placement {
    SPXDateClockStampMaker::ImagePtr token;
    CGFloat height = 0;
    platform::graphics::Point position;
    double radians = 0;
    // The default anchor is the token's centre; an anchorY of 1 would be its lower edge.
    CGFloat anchorX = 0.5, anchorY = 0.5;
};

// Later placements cover earlier ones. The result is nullptr if the context or the final bitmap
// cannot be made, and an empty list gives just the redrawn original.
SPXDateClockStampMaker::ImagePtr render(const SPXDateClockStampMaker::ImagePtr& original,
                                        const std::vector<Placement>& placements) {
    const auto size = original->size();
    auto context = BitmapContext::createImageContext(size, false, original->scale());
    if (!context) return nullptr;
    // The original is the image view's content; the tokens are its sublayers.
    original->drawInRect(*context, Rect(0, 0, size.width, size.height));
    for (const auto& placement : placements) {
        const auto tokenSize = placement.token->size();
        if (tokenSize.height <= 0) continue;
        // For a 30 x 60 token at scale 1 and a height of 40, k is 2/3 and the token is drawn 20 x
        // 40.
        const CGFloat k = placement.height / tokenSize.height;
        const CGFloat w = k * tokenSize.width * placement.token->scale();
        const CGFloat h = k * tokenSize.height * placement.token->scale();
        // Saving and restoring the state keeps one token's move and turn from adding to the next
        // one's.
        context->saveGState();
        // The move must come before the turn: it puts the origin on the anchor point, so the
        // rotation pivots there and the rectangle below is laid out around it.
        context->translateCTM(placement.position.x, placement.position.y);
        context->rotateCTM(static_cast<CGFloat>(placement.radians));
        placement.token->drawInRect(*context, Rect(-placement.anchorX * w, -placement.anchorY * h, w, h));
        context->restoreGState();
    }
    auto bitmap = context->makeImage();
    if (!bitmap) return nullptr;
    return platform::graphics::Image::imageWithCGImage(std::move(bitmap), original->scale());
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

SPXDateClockStampMaker::TokenCell SPXDateClockStampMaker::dateTokenCell(const SPXGlyphModel& glyph, int year, int month,
                                                                        int day) {
    const int i = glyph.imageMapIndex;
    switch (glyph.format) {
        case SPXGlyphFormatYear:
            switch (i) {
                // For 2024, indexes 0 to 3 give the cells 2, 0, 2 and 4.
                case 0: return {13, year / 1000};
                case 1: return {13, (year / 100) % 10};
                case 2: return {13, (year / 10) % 10};
                case 3: return {13, year % 10};
                default: return {13, year};
            }
        // Each month name spans three cells, so March with index 1 is cell 1 + 3 * 2 = 7. The
        // month counts from 1.
        case SPXGlyphFormatMonthName: return {36, i + 3 * (month - 1)};
        case SPXGlyphFormatMonth: return {13, twoDigitCell(month, i)};
        case SPXGlyphFormatDay: return {13, twoDigitCell(day, i)};
        case SPXGlyphFormatDot: return {13, 10};
        case SPXGlyphFormatSlash: return {13, 11};
        case SPXGlyphFormatHyphen: return {13, 12};
        default: return {13, 0};
    }
}

SPXDateClockStampMaker::TokenCell SPXDateClockStampMaker::clockTokenCell(const SPXGlyphModel& glyph, int hour,
                                                                         int minute) {
    const int i = glyph.imageMapIndex;
    switch (glyph.format) {
        case SPXGlyphFormatHour24: return {13, twoDigitCell(hour, i)};
        case SPXGlyphFormatHour12: {
            // Midnight and noon both read 12, while 13 becomes 1 and 23 becomes 11.
            const int twelve = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
            return {13, twoDigitCell(twelve, i)};
        }
        case SPXGlyphFormatMinute: return {13, twoDigitCell(minute, i)};
        case SPXGlyphFormatAmPm:
            // Noon counts as afternoon and hour 0 as morning. The marker takes two cells: 15
            // o'clock uses 0 and 1, 9 o'clock uses 2 and 3.
            if (i == 0) return {4, hour >= 12 ? 0 : 2};
            if (i == 1) return {4, hour >= 12 ? 1 : 3};
            return {4, 0};
        // A hand's map is a single cell; the time shows only in the angle that composeClockStamp
        // sets.
        case SPXGlyphFormatHourHand:
        case SPXGlyphFormatMinuteHand: return {1, 0};
        default: return {13, 0};
    }
}

float SPXDateClockStampMaker::minuteHandAngle(int minute) { return static_cast<float>(minute) * 6.0f; }

float SPXDateClockStampMaker::hourHandAngle(int hour, int minute) {
    // Here 12 becomes 0, unlike in the 12-hour digits. At 15:30 the hand stands at 3 * 30 + 30 *
    // 0.5 = 105 degrees. Hours are expected in 0 to 23.
    const int onDial = hour > 11 ? hour - 12 : hour;
    return static_cast<float>(onDial) * 30.0f + static_cast<float>(minute) * 0.5f;
}

SPXDateClockStampMaker::ImagePtr SPXDateClockStampMaker::tokenImage(const ImagePtr& glyphMap, TokenCell cell) {
    if (!glyphMap || cell.cells <= 0) return nullptr;
    const auto size = glyphMap->size();
    // A map 390 wide with 13 cells has cells 30 wide, so cell 11 starts at 330. The test above
    // keeps the division from a cell count of zero.
    const CGFloat width = size.width / static_cast<CGFloat>(cell.cells);
    // A cell beyond the map gives a blank token of the cell's size.
    return UIImageSPXAdditions::cropWithRect(glyphMap, Rect(width * static_cast<CGFloat>(cell.cell), 0, width, size.height));
}

SPXDateClockStampMaker::ImagePtr SPXDateClockStampMaker::composeDateStamp(const SPXCamStampV2& stamp,
                                                                          const ImagePtr& original,
                                                                          const GlyphMapSource& glyphMaps,
                                                                          platform::foundation::Date date) {
    if (!original) return nullptr;
    // The calendar is fixed, so the stamped year does not follow a different calendar set on the
    // device.
    const platform::foundation::Calendar calendar("gregorian");
    using platform::foundation::CalendarUnit;
    const auto parts = calendar.components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day, date);
    const int year = static_cast<int>(parts.year.value_or(0));
    const int month = static_cast<int>(parts.month.value_or(1));
    const int day = static_cast<int>(parts.day.value_or(1));
    std::vector<Placement> placements;
    if (stamp.glyphList)
        for (const auto& glyph : *stamp.glyphList) {
            // An empty glyphMaps function must not be called, as std::function would throw. A
            // skipped glyph leaves the others in place.
            if (!glyph || !glyph->fontName || !glyphMaps) continue;
            auto token = tokenImage(glyphMaps(*glyph->fontName), dateTokenCell(*glyph, year, month, day));
            if (!token) continue;
            placements.push_back({token, glyph->height, {glyph->x, glyph->y}, radians(glyph->angle)});
        }
    return render(original, placements);
}

SPXDateClockStampMaker::ImagePtr SPXDateClockStampMaker::composeClockStamp(const SPXCamStampV2& stamp,
                                                                           const ImagePtr& original,
                                                                           const GlyphMapSource& glyphMaps, int hour,
                                                                           int minute) {
    if (!original) return nullptr;
    const double hourRadians = radians(hourHandAngle(hour, minute));
    const double minuteRadians = radians(minuteHandAngle(minute));
    std::vector<Placement> placements;
    if (stamp.glyphList)
        for (const auto& glyph : *stamp.glyphList) {
            if (!glyph || !glyph->fontName || !glyphMaps) continue;
            auto token = tokenImage(glyphMaps(*glyph->fontName), clockTokenCell(*glyph, hour, minute));
            // The height is tested here already because the scale below divides by it, before
            // render makes its own test.
            if (!token || token->size().height <= 0) continue;
            Placement placement{token, glyph->height, {glyph->x, glyph->y}, radians(glyph->angle)};
            const CGFloat k = glyph->height / token->size().height;
            // This repeats the height render will draw the token at; the two formulas must stay
            // the same or the pivot drifts off the hand.
            const CGFloat layerHeight = k * token->size().height * token->scale();
            if (glyph->format == SPXGlyphFormatHourHand || glyph->format == SPXGlyphFormatMinuteHand) {
                // A hand turns about a point 15 units above its lower edge (scaled for the hour
                // hand only) and stands with that point half its height below the glyph centre.
                const CGFloat pivot = glyph->format == SPXGlyphFormatHourHand ? 15 * k : 15;
                // Take a 200 high token at scale 1 and a glyph height of 100: k is 0.5 and the
                // layer is 100 high. The hour hand's pivot is 7.5 and its anchorY 0.925; the
                // minute hand's are 15 and 0.85.
                placement.anchorY = layerHeight > 0 ? 1 - pivot / layerHeight : 0.5f;
                placement.position.y = glyph->y + layerHeight / 2;
                // The time's angle replaces the glyph's own angle, which hands do not use.
                placement.radians = glyph->format == SPXGlyphFormatHourHand ? hourRadians : minuteRadians;
            }
            placements.push_back(placement);
        }
    return render(original, placements);
}
