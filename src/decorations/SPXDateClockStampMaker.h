// SPXDateClockStampMaker: the image of a date or clock stamp, composed from the stamp's original
// and one token per glyph cut out of the glyph maps; the cell and hand-angle rules are public.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/SPXCamStampModels.h"
#include "platform/graphics/Image.h"

// Glyph maps are strips of equal cells as tall as the image: digits (13 cells: 0-9, ".", "/",
// "-"), month names (36: three per month from January), the AM/PM marker (4: afternoon 0-1,
// morning 2-3) and the hands (one cell, drawn pointing to 12 o'clock). Positions and heights are
// pixels of the original image (everything read at scale 1).
// Stateless; any thread (the picker calls it on the main thread).
// Tests: tests/decorations/SPXDateClockStampMakerTest.cpp
class SPXDateClockStampMaker {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // The glyph map of a name (the picker reads them from the stamp image cache); nullptr when
    // it has none.
    using GlyphMapSource = std::function<ImagePtr(const std::string& fontName)>;

    // Which cell of a map a token shows: the map is cut into `cells` equal cells.
    struct TokenCell {
        int cells = 13;
        int cell = 0;
        friend bool operator==(const TokenCell&, const TokenCell&) = default;
    };
    static TokenCell dateTokenCell(const SPXGlyphModel& glyph, int year, int month, int day);
    static TokenCell clockTokenCell(const SPXGlyphModel& glyph, int hour, int minute);

    // Degrees, worked in single precision: the minute hand minute x 6, the hour hand
    // (hour mod 12) x 30 + minute x 0.5.
    static float minuteHandAngle(int minute);
    static float hourHandAngle(int hour, int minute);

    // The map cropped to the cell; nullptr without a map.
    static ImagePtr tokenImage(const ImagePtr& glyphMap, TokenCell cell);

    // The composed stamp (the original's size and scale); nullptr without an original. Glyphs
    // without a map are left out. The date's day is read in the device's time zone.
    static ImagePtr composeDateStamp(const SPXCamStampV2& stamp, const ImagePtr& original,
                                     const GlyphMapSource& glyphMaps, platform::foundation::Date date);
    static ImagePtr composeClockStamp(const SPXCamStampV2& stamp, const ImagePtr& original,
                                      const GlyphMapSource& glyphMaps, int hour, int minute);
};
