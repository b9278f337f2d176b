/*
 * Turns text into a cropped, outlined bitmap. Setting the text breaks it into lines at the nominal
 * size, then updateFrameSize picks a render scale, loads the font at that scale and measures the
 * block. getStampedTextImage draws through makeImage and crops to textRect_, which is computed
 * when empty and then reused. The source size shared by all makers feeds the scale, so it has to
 * be set before a text is measured.
 */
#include "decorations/text/SPXTextStampMaker.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Screen.h"

using platform::graphics::BitmapContext;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::BlendMode;
using platform::graphics::Font;
using platform::graphics::Image;
using platform::graphics::LineJoin;
using platform::graphics::Path;
using platform::graphics::PathDrawingMode;
using platform::graphics::StringDrawing;
using platform::graphics::TextAttributes;
using platform::graphics::TextOutline;

namespace {

struct ClassSizes {
    std::mutex mutex;
    SPXTextStampMaker::Size source{};
    SPXTextStampMaker::Size display{};
};

// The function-local static is built on first use, which the language makes thread-safe, so the
// mutex exists before anyone locks it.
ClassSizes& classSizes() {
    static ClassSizes sizes;
    return sizes;
}

CGFloat portraitScreenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

CGFloat mainScreenScale() {
    auto screen = platform::ui::Screen::mainScreen();
    return screen ? screen->scale() : 1;
}

// The named font, or the system font when no installed or registered font has that name.
std::shared_ptr<const Font> fontNamed(const std::string& name, CGFloat size) {
    if (auto font = Font::fontWithName(name, size)) return font;
    return Font::systemFontOfSize(size);
}

bool endsWithNewline(const std::string& text) { return !text.empty() && text.back() == '\n'; }

// Code points of the BMP that the emoji keyboard offers (besides everything outside the BMP).
constexpr char32_t kEmojiCodePoints[] = {
    0x263A, 0x2764, 0x2728, 0x2755, 0x2754, 0x270A, 0x270C, 0x270B, 0x261D, 0x2600, 0x2614, 0x2601, 0x26C4, 0x26A1,
    0x260E, 0x27BF, 0x2702, 0x26BD, 0x26BE, 0x26F3, 0x2660, 0x2665, 0x2663, 0x2666, 0x303D, 0x2615, 0x26EA, 0x26FA,
    0x26F2, 0x26F5, 0x2708, 0x26FD, 0x26A0, 0x2668, 0x20E3, 0x2B06, 0x2B07, 0x2B05, 0x27A1, 0x2197, 0x2196, 0x2198,
    0x2199, 0x25C0, 0x25B6, 0x23EA, 0x23E9, 0x267F, 0x3299, 0x3297, 0x2733, 0x2734, 0x2648, 0x2649, 0x264A, 0x264B,
    0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651, 0x2652, 0x2653, 0x2B55, 0x274C, 0x00A9, 0x00AE, 0x2122, 0x26CE,
};

// Decodes one UTF-8 sequence at i (advancing it); malformed bytes read as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A stray continuation byte, an invalid lead byte or a sequence cut off by the end of the text
    // uses up one byte, so a caller's loop still moves forward.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte, then adds six bits per following byte. E2 9C 82
    // gives 2, then 0x9C, then 0x2702.
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    i += length;
    return cp;
}

}  // namespace

SPXTextStampMaker::SPXTextStampMaker()
    : textFillColor_(Color::black()),
      textFillColorOriginal_(Color::black()),
      textStrokeColor_(defaultTextStrokeColor()),
      textStrokeColorOriginal_(defaultTextStrokeColor()) {}

std::shared_ptr<SPXTextStampMaker> SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(
    const std::optional<std::string>& text, const std::string& fontName, CGFloat fontSize) {
    auto maker = getSPXTextStampMaker();
    maker->setText_fontName_fontSize(text, fontName, fontSize);
    return maker;
}

// The outline check runs here, while the maker has no text. In Arabic the flag is therefore set
// for makers from either factory, and a text set later does not clear it.
std::shared_ptr<SPXTextStampMaker> SPXTextStampMaker::getSPXTextStampMaker() {
    auto maker = std::make_shared<SPXTextStampMaker>();
    maker->checkReverseOutline();
    return maker;
}

// The order matters. updateFrameSize reads the text, size and name stored here, and its "Zapfino"
// test reads font_. The font loaded here still uses the previous scale and is replaced once
// updateFrameSize has picked the new one.
void SPXTextStampMaker::setText_fontName_fontSize(const std::optional<std::string>& text,
                                                  const std::string& fontName, CGFloat fontSize) {
    text_ = cutting6LineText_fontSize(text, fontSize);
    fontSize_ = fontSize;
    fontName_ = fontName;
    font_ = fontNamed(fontName, fontSize * extendedFontScale_);
    updateFrameSize();
}

// ---- Class-wide sizes ----

void SPXTextStampMaker::setSourceImageSize(Size size) {
    std::lock_guard<std::mutex> lock(classSizes().mutex);
    // Makers already measured keep their scale until their next updateFrameSize.
    classSizes().source = size;
}

SPXTextStampMaker::Size SPXTextStampMaker::sourceImageSize() {
    std::lock_guard<std::mutex> lock(classSizes().mutex);
    return classSizes().source;
}

void SPXTextStampMaker::setDisplayImageSize(Size size) {
    std::lock_guard<std::mutex> lock(classSizes().mutex);
    classSizes().display = size;
}

SPXTextStampMaker::Size SPXTextStampMaker::displayImageSize() {
    std::lock_guard<std::mutex> lock(classSizes().mutex);
    return classSizes().display;
}

SPXTextStampMaker::Color SPXTextStampMaker::defaultTextStrokeColor() { return Color::rgbHex(0xFFFFFE, 0); }

// ---- Steps ----

void SPXTextStampMaker::checkReverseOutline() {
    isReverseOutline_ = false;
    if ((!text_ || text_->empty()) && SPXSettings::getQBLanguageCode() == "ar") isReverseOutline_ = true;
}

// Inserted breaks are plain "\n" characters and cannot be told from typed ones later, so passing
// text() back in at a smaller size keeps the old breaks.
std::optional<std::string> SPXTextStampMaker::cutting6LineText_fontSize(const std::optional<std::string>& text,
                                                                       CGFloat fontSize) const {
    if (!text) return std::nullopt;
    // Lines are measured with this font and not the stamp's own, so a change of font name alone
    // does not move the breaks.
    auto font = UIFontSPXAdditions::normalNumberFontOfSize(fontSize);
    const CGFloat margin = SPXUtility::isOSVersionOverIOS7() ? 10 : 16;
    const CGFloat boxWidth = portraitScreenWidth() - margin;
    TextAttributes attributes;
    attributes.font = font;

    const std::vector<std::string> characters = platform::foundation::composedCharacterSequences(*text);
    auto join = [&](std::size_t from, std::size_t count) {
        std::string joined;
        for (std::size_t k = from; k < from + count && k < characters.size(); ++k) joined += characters[k];
        return joined;
    };

    // Each line is the longest run of whole characters from its start that still lays out on one
    // line of the box; a "\n" ends a line and is dropped. (Counting laid-out lines, rather than
    // comparing heights, keeps lines whose characters come from a taller fallback font whole.)
    std::vector<std::string> lines;
    // For "ab\ncd" in a wide box, "a" and "ab" are accepted, then "ab\n" stores "ab" and moves
    // start to 3, and "cd" is left for after the loop.
    std::size_t start = 0, requested = 1, accepted = 0;
    while (start + requested <= characters.size()) {
        const std::string prefix = join(start, requested);
        const bool newline = endsWithNewline(prefix);
        // A single character is accepted even if it is wider than the box. Without the requested >
        // 1 test it would store an empty line, leave start where it was and loop forever.
        const bool overflows = !newline && requested > 1 && StringDrawing::numberOfLines(prefix, boxWidth, attributes) > 1;
        if (newline || overflows) {
            lines.push_back(join(start, requested - 1));
            // On overflow the character that did not fit is not skipped; it becomes the first of
            // the next line. Only a newline is stepped over.
            start += requested - 1 + (newline ? 1 : 0);
            requested = 1;
            accepted = 0;
        } else {
            accepted = requested;
            ++requested;
        }
    }
    // Stores the unfinished last line. After a final "\n" this line is empty, which is how the
    // join below keeps that "\n"; an empty text also gives one empty line and so returns "".
    lines.push_back(join(start, accepted));

    std::string result;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) result += '\n';
        result += lines[k];
    }
    return result;
}

// "a\nb" gives 2, while "a\n" and "\n" both give 1.
int SPXTextStampMaker::numberOfLines(std::string_view text) {
    if (text.empty()) return 0;
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return text.back() == '\n' ? lines : lines + 1;
}

// With ascent 15.4, descent -4.6 and no leading, the parts round to 15 + 5 = 20 and the extra 20 %
// makes 24. Negative leading counts as none, so it gets the extra too.
SPXTextStampMaker::CGFloat SPXTextStampMaker::lineHeight(const Font& font) {
    const double leading = font.leading() < 0 ? 0.0 : std::floor(font.leading() + 0.5);
    const double ascent = std::floor(font.ascender() + 0.5);
    const double descent = std::floor(std::fabs(font.descender()) + 0.5);
    double height = leading + ascent + descent;
    if (leading <= 0) height += std::floor(height * 0.2 + 0.5);
    return static_cast<CGFloat>(height);
}

// Stops at the first match. U+FFFD from malformed bytes lies above the tested range and is not in
// the table, so broken input does not count as emoji. Signs such as U+00A9 do, and move the whole
// text to scale 1.0.
bool SPXTextStampMaker::isContainEmojiCharactersOfString(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = nextCodePoint(text, i);
        // Outside the BMP every character is a surrogate pair; 0xD800-0xEFFF also holds the
        // private-use area where older emoji sets live.
        if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xEFFF)) return true;
        if (std::find(std::begin(kEmojiCodePoints), std::end(kEmojiCodePoints), cp) != std::end(kEmojiCodePoints)) {
            return true;
        }
    }
    return false;
}

bool SPXTextStampMaker::isContainEmojiCharacters() const {
    if (font_ && font_->fontName() == "Zapfino") return true;
    if (isReverseOutline_) return true;
    return text_ && isContainEmojiCharactersOfString(*text_);
}

// Measures the text at nominal size in the normal text font, derives the scale from that, then
// reloads the stamp's font at the scale and measures again for frame_.
void SPXTextStampMaker::updateFrameSize() {
    const CGFloat width = portraitScreenWidth();
    const std::string text = text_.value_or(std::string());
    originalImageSize_ = text_ ? NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
                                     text, UIFontSPXAdditions::normalTextFontOfSize(fontSize_), Size{width, 960})
                               : Size{};
    // With no stored name the current font's own name is used, so a font given through setFont
    // survives the reload.
    const std::string name = fontName_.empty() && font_ ? font_->fontName() : fontName_;
    Size block;
    if (isContainEmojiCharacters()) {
        extendedFontScale_ = 1.0f;
        font_ = fontNamed(name, fontSize_);
        block = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(text, font_, Size{3 * width, 960});
    } else {
        const Size source = sourceImageSize();
        // The scale is the square root of half the photo's area over the text's area. A 640 x 480
        // photo and a 300 x 100 text give 153600 / 30000 = 5.12, so about 2.26. The result is held
        // between 1.3 and 4.0; a zero source size with measured text gives 1.3.
        const double quotient = static_cast<double>(source.width) * static_cast<double>(source.height) * 0.5 /
                                static_cast<double>(originalImageSize_.width * originalImageSize_.height);
        const float s = std::sqrt(static_cast<float>(quotient));
        // NaN (no source, nothing measured) fails the first test and gives 1.3.
        extendedFontScale_ = static_cast<double>(s) > 1.3 ? (s > 4.0f ? 4.0f : s) : 1.3f;
        // The width limit of three screens leaves room for a font wider than the one used for line
        // breaking. Both limits grow with the scale because the font does.
        font_ = fontNamed(name, fontSize_ * extendedFontScale_);
        block = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(
            text, font_, Size{3 * width * extendedFontScale_, 960 * extendedFontScale_});
    }
    frame_ = Rect(0, 0, block.width, block.height);
    // An empty rectangle means the crop is not known yet. The old crop belongs to the old text and
    // would cut the new one wrongly.
    textRect_ = Rect();
}

// Gives 5.6 at scale 1.0, 11.2 at 2.0 and 22.4 at 4.0.
SPXTextStampMaker::CGFloat SPXTextStampMaker::getAdjustedMaxRiseWidth() const {
    return static_cast<CGFloat>(static_cast<double>(extendedFontScale_ * 7.0f) * 0.8);
}

// ---- Rendering ----

SPXTextStampMaker::ImagePtr SPXTextStampMaker::makeImage() {
    if (!text_ || text_->empty() || !font_) return nullptr;
    const CGFloat scale = extendedFontScale_;
    // Widths are percentages turned into points at the render scale. At scale 2, a fill width of
    // 50 gives 2 points and a stroke width of 50 gives 55 * 5 / 100 * 2 = 5.5. The added 5 means
    // that a stroke width of 0 still gives 0.5.
    const CGFloat fillWidth = textFillWidth_ * 2 / 100 * scale;
    const CGFloat strokeWidth = (textStrokeWidth_ + 5) * 5 / 100 * scale;
    const Rect box = font_->boundingBox();

    // Measuring was capped in height, so a long text may need more than frame_ holds. The height
    // only grows, so repeated renders with the same text and font get the same canvas.
    frame_.size.height = std::max(frame_.size.height, lineHeight(*font_) * numberOfLines(*text_));
    const CGFloat rise = getAdjustedMaxRiseWidth();
    // The canvas depends on the frame, scale and font but not on colours or stroke widths. A kept
    // textRect_ relies on this: if the canvas changed with a width, the glyphs would move out of
    // the old crop.
    const Size canvas{frame_.size.width * 1.5f + rise + box.size.width,
                      frame_.size.height * 1.5f + 32 + rise + box.size.height};

    // A canvas beyond the bitmap limit is drawn at the largest pixel scale that fits it.
    CGFloat pixelScale = mainScreenScale();
    const double pixels = static_cast<double>(canvas.width) * canvas.height * pixelScale * pixelScale;
    const double limit = static_cast<double>(platform::graphics::Bitmap::maxPixelCount());
    if (pixels > limit) {
        // Solves width * height * scale² = limit for the scale. For a canvas of 1000 x 1000 points
        // and a limit of 4 million pixels, that is 2.
        pixelScale = static_cast<CGFloat>(std::sqrt(limit / (static_cast<double>(canvas.width) * canvas.height)));
        // Pixel sides are rounded up: step down until the rounded bitmap fits too.
        while (pixelScale > 0.01f && std::ceil(canvas.width * pixelScale) * std::ceil(canvas.height * pixelScale) > limit)
            pixelScale *= 0.99f;
    }
    auto context = BitmapContext::createImageContext(canvas, false, pixelScale);
    if (!context) return nullptr;

    // The block centred, with room to its right so no line wraps again.
    const CGFloat x = (canvas.width - frame_.size.width) / 2;
    // With a canvas 350 wide and a frame 200 wide, x is 75 and the area is 275 wide, which leaves
    // 75 points spare on the right.
    const Rect textArea(x, (canvas.height - frame_.size.height) / 2, canvas.width - x, canvas.height);
    TextAttributes attributes;
    attributes.font = font_;
    attributes.lineBreakMode = platform::graphics::LineBreakMode::CharWrapping;
    const TextOutline shape = StringDrawing::outline(*text_, textArea, platform::graphics::kStringDrawingUsesLineFragmentOrigin,
                                                     attributes);
    unknownGlyphs_ = shape.unknownGlyphs;
    // All glyphs go into one path so that each pass covers the whole text before the next begins.
    // Drawn glyph by glyph, the outline of one letter would overwrite the finished fill of its
    // neighbour.
    Path glyphs;
    for (const auto& piece : shape.pieces) glyphs.appendPath(piece.path);

    // Pass 1, outline: the outline colour replaces what is under it, filled and stroked.
    if (strokeWidth > 0 && textStrokeColor_) {
        context->setLineJoin(LineJoin::Miter);
        // Corners sharper than this limit are cut off flat, so pointed letters do not grow long
        // spikes.
        context->setMiterLimit(2.5f);
        context->setBlendMode(BlendMode::Copy);
        context->setFillColor(*textStrokeColor_);
        context->setStrokeColor(*textStrokeColor_);
        // The stroke is centred on the glyph edge, so half of it lies outside. With fill 2 and
        // stroke 5.5 the line is 7.5 wide and reaches 3.75 out; pass 3 covers 1 of that, leaving
        // 2.75 of outline visible.
        context->setLineWidth(fillWidth + strokeWidth);
        context->beginPath();
        context->addPath(glyphs);
        context->drawPath(PathDrawingMode::FillStroke);
    }
    // Pass 2, fill, in the blend mode pass 1 left: a transparent fill over an outline erases the
    // glyph interiors (hollow text). Colour glyphs draw here only.
    const Color fill = textFillColor_.value_or(Color::clear());
    context->setLineWidth(fillWidth);
    // A missing fill colour counts as clear, so it acts like a fully transparent one.
    context->setFillColor(fill);
    context->beginPath();
    context->addPath(glyphs);
    context->drawPath(PathDrawingMode::Fill);
    // Colour glyphs keep their own colours and are given only the alpha of the fill.
    StringDrawing::drawColorGlyphs(*context, shape, fill.alpha());
    // Pass 3, thickening: the glyph edges stroked in the fill colour.
    if (fillWidth > 0) {
        context->setLineJoin(LineJoin::Miter);
        context->setMiterLimit(2.5f);
        // The mode is set again because pass 1 may have been skipped. Copy keeps a
        // half-transparent fill from darkening where the stroke overlaps the interior.
        context->setBlendMode(BlendMode::Copy);
        context->setStrokeColor(fill);
        context->setLineWidth(fillWidth);
        context->beginPath();
        context->addPath(glyphs);
        context->drawPath(PathDrawingMode::Stroke);
    }
    auto bitmap = context->makeImage();
    if (!bitmap) return nullptr;
    // The image carries the scale it was drawn at, so a canvas drawn at a reduced scale keeps its
    // size in points.
    return Image::imageWithCGImage(bitmap, pixelScale);
}

void SPXTextStampMaker::applyTextRectRule(const ImagePtr& image) {
    const Rect o = UIImageSPXAdditions::opaqueRect(image);
    // No ink leaves textRect_ as it was, and callers take a still empty one to mean that there is
    // nothing to show.
    if (o == Rect()) return;
    const CGFloat r = getAdjustedMaxRiseWidth();
    // Pads the ink evenly on opposite sides. With r = 11.2, ink at (100, 60) sized 200 x 50 gives
    // a crop at (83.9, 46.4) sized 232.2 x 77.2.
    textRect_ = Rect(o.origin.x - r / 2 - 10.5f, o.origin.y - r / 2 - 8, o.size.width + r + 21, o.size.height + r + 16);
}

// Makes the fill opaque for one render so that the glyphs leave ink to measure. Call it only for a
// transparent fill: it ends with alpha 0 whatever the alpha was before, and a missing colour
// becomes transparent black.
void SPXTextStampMaker::updateTextRect() {
    const Color fill = textFillColor_.value_or(Color::black());
    textFillColor_ = fill.withAlpha(1);
    auto image = makeImage();
    if (textRect_ == Rect() && image) applyTextRectRule(image);
    // Runs even when the render failed, so the temporary opaque fill does not stay behind.
    textFillColor_ = fill.withAlpha(0);
}

SPXTextStampMaker::ImagePtr SPXTextStampMaker::getStampedTextImage() {
    // This has to come before the real render: hollow text with an invisible outline has no ink
    // from which to find the crop.
    if (textFillColor_ && textFillColor_->alpha() == 0) updateTextRect();
    auto image = makeImage();
    if (!image) return nullptr;
    if (textRect_ == Rect()) applyTextRectRule(image);
    // Still empty after both attempts means no visible ink, as with a text of spaces only.
    if (textRect_ == Rect()) return nullptr;
    return UIImageSPXAdditions::cropWithRect(image, textRect_);
}
