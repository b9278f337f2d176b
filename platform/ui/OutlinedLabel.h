// platform::ui::OutlinedLabel: the outlined-text label, a label whose glyphs are filled in the
// text colour and then stroked in an outline colour, so that text reads over any picture.
// Reproduced: everything a Label does (wrapping, alignment, shrinking, shadow), plus
//   outlineColor and outlineWidth (the stroke's width in points, centred on the glyph edges, so
//   half of it lies over the fill; 0 draws plain text), textInsets (the text is laid out in the
//   bounds less the insets) and shadowBlur (kept for copies; the label's text shadow is drawn
//   sharp). Defaults: a 1-point outline in black at 25 % alpha, no insets.
// copyLabel makes a new label with a clear background and the component's defaults, then takes
//   the given label's line-break mode, frame, bounds, text insets, clipping, font, text, text and
//   background colours, alignment, content mode, shadow colour, offset and blur, and its layer's
//   shadow colour, offset, radius and opacity. The outline is not copied.
// Main thread only. Tests: tests/platform/ui/OutlinedLabelTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"

namespace platform::ui {

class OutlinedLabel : public Label {
public:
    static constexpr CGFloat kDefaultOutlineWidth = 1.0f;
    static Color defaultOutlineColor() { return Color::rgb(0, 0, 0, 0.25f); }

    OutlinedLabel();
    explicit OutlinedLabel(const Rect& frame);
    std::string className() const override { return "OutlinedLabel"; }

    static std::shared_ptr<OutlinedLabel> copyLabel(const OutlinedLabel& label);

    const std::optional<Color>& outlineColor() const { return outlineColor_; }
    void setOutlineColor(std::optional<Color> color);
    CGFloat outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(CGFloat width);
    EdgeInsets textInsets() const { return textInsets_; }
    void setTextInsets(const EdgeInsets& insets);
    CGFloat shadowBlur() const { return shadowBlur_; }
    void setShadowBlur(CGFloat blur) { shadowBlur_ = blur; }

    graphics::TextAttributes textAttributes(std::shared_ptr<const Font> font) const override;
    void drawTextInRect(const Rect& rect) override;

private:
    std::optional<Color> outlineColor_ = defaultOutlineColor();
    CGFloat outlineWidth_ = kDefaultOutlineWidth;
    EdgeInsets textInsets_{};
    CGFloat shadowBlur_ = 0;
};

}  // namespace platform::ui
