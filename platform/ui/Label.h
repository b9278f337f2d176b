// platform::ui::Label: stands in for the phone's label (UILabel): read-only text in a view.
// Reproduced: text (and attributed text with coloured ranges), font (the 17-point system font by
//   default), text colour (black), alignment, numberOfLines (1 by default, 0 for as many as the
//   height takes), the line-break modes (word and character wrapping, clipping, truncation; on
//   several lines a truncating mode wraps by words and truncates the last visible line at its
//   tail), shrink to fit (adjustsFontSizeToFitWidth with minimumScaleFactor: the font shrinks
//   until the text fits the width on one line, or on several the lines and height it may use with
//   every word whole (LabelWordBreaks.h), never below the factor; 0: no shrinking), the baseline
//   adjustment of shrunk text, a shadow colour and offset, highlighted text colour, the dimmed
//   look while disabled; the text block is centred vertically in the bounds; sizeThatFits (one
//   line at its natural width, several wrapped at the width asked for, shrunk to fit it, rounded up);
//   textRectForBounds_limitedToNumberOfLines and drawTextInRect for subclasses that draw their
//   own text (outlined labels). Labels take no touches by default.
// Text metrics come from Pango (see StringDrawing.h): compare sizes with each other, not with
//   the phone's numbers.
// Main thread only (drawing runs during rendering on the main thread). Tests:
//   tests/platform/ui/LabelTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/View.h"

namespace platform::ui {

using graphics::Font;
using graphics::LineBreakMode;
using graphics::TextAlignment;
using graphics::TextColorRun;

// The phone's baseline adjustments (UIBaselineAdjustment) for text that shrinks to fit.
enum class BaselineAdjustment { AlignBaselines = 0, AlignCenters = 1, None = 2 };

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    ~Label() override;

    // ---- Text ----
    const std::string& text() const { return text_; }
    // Plain text: drops the colour runs of an attributed text.
    void setText(std::string text);
    // Text whose ranges (UTF-16 units) take their own colours; the rest takes the text colour.
    const std::vector<TextColorRun>& attributedColorRuns() const { return colorRuns_; }
    void setAttributedText(std::string text, std::vector<TextColorRun> colorRuns);

    // ---- Look ----
    // Never null: setting nullptr restores the 17-point system font.
    const std::shared_ptr<const Font>& font() const { return font_; }
    void setFont(std::shared_ptr<const Font> font);
    // nullopt draws black, as the phone does for a nil colour.
    const std::optional<Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor);
    BaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
    void setBaselineAdjustment(BaselineAdjustment adjustment);
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);
    // The part of the bounds that the ink of text drawn in a taller fallback face keeps to (the
    // whole bounds by default): a label that overlaps a neighbour keeps such marks off it.
    const graphics::EdgeInsets& fallbackInkInsets() const { return fallbackInkInsets_; }
    void setFallbackInkInsets(const graphics::EdgeInsets& insets);
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);

    // The font the text is drawn with at the current bounds: the label's font, or the smaller one
    // that shrinking to fit chose.
    std::shared_ptr<const Font> fittedFont() const;
    // The number of lines the text shows at the current bounds.
    int displayedLineCount() const;

    // ---- Layout and drawing ----
    // The rectangle the text takes in bounds (origin at the bounds' origin) on at most lines lines
    // (0: any number the height allows).
    virtual Rect textRectForBounds_limitedToNumberOfLines(const Rect& bounds, int lines) const;
    // Draws the text in rect (its height the text's, its width the label's), with the label's
    // font, colours, alignment and shadow.
    virtual void drawTextInRect(const Rect& rect);
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

    // The attributes the label draws with in a font (colour, alignment, runs); subclasses that
    // draw outlined text add their stroke here.
    virtual graphics::TextAttributes textAttributes(std::shared_ptr<const Font> font) const;

private:
    struct TextBox;
    TextBox layoutText(Size limit, int lines, const std::shared_ptr<const Font>& font) const;
    std::shared_ptr<const Font> fontFitting(Size size) const;
    void textChanged();

    std::string text_;
    std::vector<TextColorRun> colorRuns_;
    std::shared_ptr<const Font> font_;
    std::optional<Color> textColor_ = Color::black();
    std::optional<Color> shadowColor_;
    std::optional<Color> highlightedTextColor_;
    Size shadowOffset_{0, -1};
    graphics::EdgeInsets fallbackInkInsets_{};
    TextAlignment alignment_ = TextAlignment::Left;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
    BaselineAdjustment baselineAdjustment_ = BaselineAdjustment::AlignBaselines;
    CGFloat minimumScaleFactor_ = 0;
    int numberOfLines_ = 1;
    bool adjustsFontSize_ = false;
    bool highlighted_ = false;
    bool enabled_ = true;
};

}  // namespace platform::ui
