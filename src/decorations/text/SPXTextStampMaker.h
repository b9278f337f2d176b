// SPXTextStampMaker: turns a text, a font name and a nominal point size into a transparent
// bitmap of the text, filled and outlined in the stamp's colours and cropped around the glyphs.
// One object is also the render record of one text stamp: it keeps everything needed to draw
// the stamp again, so the text tool, the input screen and the colour panel change its fields and
// ask it for a fresh image.
// The text is drawn at a higher resolution than its nominal size (the extended font scale,
// 1.3 to 4.0, picked from the edited photo's pixel size; 1.0 for emoji, "Zapfino" and Arabic),
// so a stamp stays sharp when the photo is saved at full size.
// Rules a caller must not miss: after a change of text, font or size call
// setText_fontName_fontSize before rendering again; after colour or width changes only,
// getStampedTextImage keeps the first render's crop (textRect), so the image size never changes.
// Threads: any one thread at a time per object; the class-wide sizes are guarded.
// Tests: tests/decorations/text/SPXTextStampMakerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Font;
class Image;
}  // namespace platform::graphics

class SPXTextStampMaker : public platform::foundation::Object {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Color = platform::graphics::Color;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using FontPtr = std::shared_ptr<const platform::graphics::Font>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    SPXTextStampMaker();
    std::string className() const override { return "SPXTextStampMaker"; }

    // A renderer ready to draw: the text re-wrapped, the font at its render size, the frame
    // measured. Colours and widths keep their defaults.
    static std::shared_ptr<SPXTextStampMaker> getSPXTextStampMakerWithText_fontName_fontSize(
        const std::optional<std::string>& text, const std::string& fontName, CGFloat fontSize);
    // A renderer without text or font.
    static std::shared_ptr<SPXTextStampMaker> getSPXTextStampMaker();
    // Re-targets this renderer (colours and widths kept); resets textRect.
    void setText_fontName_fontSize(const std::optional<std::string>& text, const std::string& fontName,
                                   CGFloat fontSize);

    // The cropped stamp image at the main screen's scale; nullptr without text or visible ink.
    ImagePtr getStampedTextImage();
    // The uncropped, padded canvas image.
    ImagePtr makeImage();
    // Computes textRect of a text whose fill is fully transparent, from the filled glyphs.
    void updateTextRect();

    // ---- Steps, public for the callers that use them on their own ----
    // The text broken into explicit lines that fit the portrait screen width; never splits a
    // user-perceived character; keeps a trailing "\n"; no limit on the number of lines.
    std::optional<std::string> cutting6LineText_fontSize(const std::optional<std::string>& text,
                                                         CGFloat fontSize) const;
    // The number of line ranges: 0 for "", a final "\n" adds none.
    static int numberOfLines(std::string_view text);
    // The rounded line height of a font (leading, ascent and descent rounded; 20 % added when
    // the font has no leading).
    static CGFloat lineHeight(const platform::graphics::Font& font);
    static bool isContainEmojiCharactersOfString(std::string_view text);
    // True when the text draws at scale 1.0: emoji in it, the font "Zapfino", or reverse outline.
    bool isContainEmojiCharacters() const;
    void updateFrameSize();
    CGFloat getAdjustedMaxRiseWidth() const;
    void checkReverseOutline();

    // ---- Class-wide sizes (the editor sets them) ----
    // The pixel size of the photo being edited.
    static void setSourceImageSize(Size size);
    static Size sourceImageSize();
    // The size in points of the photo fitted into the edit canvas.
    static void setDisplayImageSize(Size size);
    static Size displayImageSize();
    // 0xFFFFFE, fully transparent: an invisible outline.
    static Color defaultTextStrokeColor();

    // ---- Render record ----
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    CGFloat fontSize() const { return fontSize_; }
    void setFontSize(CGFloat size) { fontSize_ = size; }
    const FontPtr& font() const { return font_; }
    void setFont(FontPtr font) { font_ = std::move(font); }
    // The name the font was asked for (the font itself falls back to the system font).
    const std::string& fontName() const { return fontName_; }

    const std::optional<Color>& textFillColor() const { return textFillColor_; }
    void setTextFillColor(std::optional<Color> color) { textFillColor_ = std::move(color); }
    const std::optional<Color>& textFillColorOriginal() const { return textFillColorOriginal_; }
    void setTextFillColorOriginal(std::optional<Color> color) { textFillColorOriginal_ = std::move(color); }
    const std::optional<Color>& textStrokeColor() const { return textStrokeColor_; }
    void setTextStrokeColor(std::optional<Color> color) { textStrokeColor_ = std::move(color); }
    const std::optional<Color>& textStrokeColorOriginal() const { return textStrokeColorOriginal_; }
    void setTextStrokeColorOriginal(std::optional<Color> color) { textStrokeColorOriginal_ = std::move(color); }
    CGFloat textFillWidth() const { return textFillWidth_; }
    void setTextFillWidth(CGFloat width) { textFillWidth_ = width; }
    CGFloat textFillWidthOriginal() const { return textFillWidthOriginal_; }
    void setTextFillWidthOriginal(CGFloat width) { textFillWidthOriginal_ = width; }
    CGFloat textStrokeWidth() const { return textStrokeWidth_; }
    void setTextStrokeWidth(CGFloat width) { textStrokeWidth_ = width; }
    CGFloat textStrokeWidthOriginal() const { return textStrokeWidthOriginal_; }
    void setTextStrokeWidthOriginal(CGFloat width) { textStrokeWidthOriginal_ = width; }

    CGFloat extendedFontScale() const { return extendedFontScale_; }
    const Rect& frame() const { return frame_; }
    const Rect& textRect() const { return textRect_; }
    void setTextRect(const Rect& rect) { textRect_ = rect; }
    Size originalImageSize() const { return originalImageSize_; }
    bool isReverseOutline() const { return isReverseOutline_; }

    // Characters of the last render that no installed font has (drawn as empty boxes).
    int unknownGlyphsOfLastRender() const { return unknownGlyphs_; }

private:
    void applyTextRectRule(const ImagePtr& image);

    std::optional<std::string> text_;
    std::string fontName_;
    CGFloat fontSize_ = 0;
    FontPtr font_;
    std::optional<Color> textFillColor_;
    std::optional<Color> textFillColorOriginal_;
    std::optional<Color> textStrokeColor_;
    std::optional<Color> textStrokeColorOriginal_;
    CGFloat textFillWidth_ = 0, textFillWidthOriginal_ = 0;
    CGFloat textStrokeWidth_ = 0, textStrokeWidthOriginal_ = 0;
    CGFloat extendedFontScale_ = 2.0f;
    Rect frame_;
    Rect textRect_;
    Size originalImageSize_;
    bool isReverseOutline_ = false;
    int unknownGlyphs_ = 0;
};
