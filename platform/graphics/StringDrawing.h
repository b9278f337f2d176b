// platform::graphics::StringDrawing: stands in for the phone's string measuring and drawing with
// attributes (the kit's string drawing additions), laid out by Pango.
// Reproduced: the size of a text on one line (line breaks in the text still start new lines);
//   the bounding rectangle of a text laid out within a size, with the line-fragment-origin and
//   truncate-last-visible-line options (word wrapping that falls back to breaking inside a
//   word too long for the width; lines that do not fit the height are left out, the last one
//   shown ending in an ellipsis when truncating); drawing at a point or in a rectangle with a
//   foreground colour, an alignment and a line-break mode; the stroke-width attribute (percent
//   of the point size; positive strokes only, negative fills and strokes) with its stroke
//   colour; colour runs over ranges of UTF-16 units; the glyph outlines of a laid-out text as
//   paths, for callers that fill and stroke them with their own context settings; colour glyphs
//   (emoji) as images placed in the layout, since they have no outline: drawn in the fill only,
//   at the fill colour's alpha, never stroked; the count of characters no installed font has.
// Coordinates: y down, the first line's top at the rectangle's or point's y (line fragment
//   origin). Without a font the phone's default of a 12-point system font is used.
// Measurements come from Pango and the installed fonts, so tests should compare sizes with each
//   other (longer text is wider, a narrow box wraps) rather than with the phone's numbers.
// Stroked text drawn into a context whose state allows it (see BitmapContext::acceptsDevicePictures)
//   is drawn once into a picture of the context's device pixels and laid over from then on
//   (TextPictureCache); the pixels agree with drawing it directly within rounding.
// Thread safety: any thread; Pango calls are serialised by FontRegistry.
// Tests: tests/platform/graphics/TextTest.cpp
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

enum StringDrawingOptions : unsigned {
    kStringDrawingUsesLineFragmentOrigin = 1 << 0,
    kStringDrawingUsesFontLeading = 1 << 1,
    kStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

// A colour over a range of the text counted in UTF-16 units, as the phone counts string ranges.
struct TextColorRun {
    std::size_t location = 0;
    std::size_t length = 0;
    Color color;
};

struct TextAttributes {
    std::shared_ptr<const Font> font;
    std::optional<Color> foregroundColor;  // black when absent
    std::optional<Color> strokeColor;      // the foreground colour when absent
    CGFloat strokeWidth = 0;               // percent of the point size
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    CGFloat lineSpacing = 0;
    std::vector<TextColorRun> colorRuns;
};

class Bitmap;

// Laid-out glyph outlines grouped by colour, in the layout's coordinates.
struct TextOutline {
    struct Piece {
        Path path;
        Color color;
    };
    // A run of colour glyphs drawn into a bitmap (at kColorGlyphScale pixels per point) that
    // covers rect. Stroke passes skip these: a colour glyph holds no path.
    struct ColorGlyphs {
        std::shared_ptr<const Bitmap> bitmap;
        Rect rect;
    };
    static constexpr CGFloat kColorGlyphScale = 2;
    std::vector<Piece> pieces;
    std::vector<ColorGlyphs> colorGlyphs;
    int unknownGlyphs = 0;  // characters drawn as an empty box: no installed font has them
    Rect usedRect;   // the lines laid out: origin at the layout's origin, widest line, their height
    int lineCount = 0;
};

class StringDrawing {
public:
    static Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes);
    // A width or height of 0 or less, or not finite, means no limit on that side.
    static Rect boundingRectWithSize(std::string_view text, Size size, unsigned options,
                                     const TextAttributes& attributes);
    // The number of lines the text takes at a width (no height limit).
    static int numberOfLines(std::string_view text, CGFloat width, const TextAttributes& attributes);
    // The outlines of the text laid out in rect (limits as for boundingRectWithSize).
    static TextOutline outline(std::string_view text, const Rect& rect, unsigned options,
                               const TextAttributes& attributes);
    // Draws an outline's colour glyphs into a context with its current blend mode, at alpha.
    static void drawColorGlyphs(BitmapContext& context, const TextOutline& outline, CGFloat alpha);

    // Into the current context of this thread; nothing without one.
    static void drawAtPoint(std::string_view text, Point point, const TextAttributes& attributes);
    static void drawInRect(std::string_view text, const Rect& rect, const TextAttributes& attributes);
    static void drawWithRect(std::string_view text, const Rect& rect, unsigned options,
                             const TextAttributes& attributes);
    // Into a given context.
    static void drawWithRect(BitmapContext& context, std::string_view text, const Rect& rect, unsigned options,
                             const TextAttributes& attributes);
};

}  // namespace platform::graphics
