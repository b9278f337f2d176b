/*
 * Draws outlined text by altering two steps of Label's drawing: textAttributes adds a stroke to
 * the attributes that Label builds, and drawTextInRect shrinks the rectangle before Label draws in
 * it. The outline and inset setters store their value and ask for a redraw. copyLabel builds a
 * separate label through the public setters.
 */
#include "platform/ui/OutlinedLabel.h"

#include "platform/ui/Layer.h"

namespace platform::ui {

OutlinedLabel::OutlinedLabel() = default;

OutlinedLabel::OutlinedLabel(const Rect& frame) : Label(frame) {}

std::shared_ptr<OutlinedLabel> OutlinedLabel::copyLabel(const OutlinedLabel& label) {
    auto copy = std::make_shared<OutlinedLabel>();
    copy->setBackgroundColor(Color::clear());
    copy->setLineBreakMode(label.lineBreakMode());
    copy->setFrame(label.frame());
    // A frame carries no bounds origin, so the bounds are copied after it.
    copy->setBounds(label.bounds());
    copy->setTextInsets(label.textInsets());
    copy->setClipsToBounds(label.clipsToBounds());
    copy->setFont(label.font());
    copy->setText(label.text());
    copy->setTextColor(label.textColor());
    copy->setBackgroundColor(label.backgroundColor());
    copy->setTextAlignment(label.textAlignment());
    copy->setContentMode(label.contentMode());
    copy->setShadowColor(label.shadowColor());
    copy->setShadowOffset(label.shadowOffset());
    copy->setShadowBlur(label.shadowBlur());
    // The layer's shadow is held apart from the label's text shadow set above, so it needs its own
    // copy.
    const Layer& from = *label.layer();
    Layer& to = *copy->layer();
    to.setShadowColor(from.shadowColor());
    to.setShadowOffset(from.shadowOffset());
    to.setShadowRadius(from.shadowRadius());
    to.setShadowOpacity(from.shadowOpacity());
    return copy;
}

void OutlinedLabel::setOutlineColor(std::optional<Color> color) {
    if (color == outlineColor_) return;
    outlineColor_ = color;
    setNeedsDisplay();
}

void OutlinedLabel::setOutlineWidth(CGFloat width) {
    // The clamped width is compared, so passing -2 when the outline is already 0 causes no redraw.
    if ((width > 0 ? width : 0) == outlineWidth_) return;
    outlineWidth_ = width > 0 ? width : 0;
    setNeedsDisplay();
}

void OutlinedLabel::setTextInsets(const EdgeInsets& insets) {
    textInsets_ = insets;
    setNeedsDisplay();
}

graphics::TextAttributes OutlinedLabel::textAttributes(std::shared_ptr<const Font> font) const {
    graphics::TextAttributes attributes = Label::textAttributes(std::move(font));
    // Without a colour, a width or a font the attributes stay as Label made them, which gives
    // plain text.
    if (!outlineColor_ || outlineWidth_ <= 0 || !attributes.font) return attributes;
    // A negative stroke width fills and then strokes; it is a percentage of the point size.
    const CGFloat pointSize = attributes.font->pointSize();
    if (pointSize <= 0) return attributes;
    attributes.strokeColor = *outlineColor_;
    // A 1-point outline on a 20-point font gives -1 / 20 * 100 = -5.
    attributes.strokeWidth = -outlineWidth_ / pointSize * 100;
    return attributes;
}

void OutlinedLabel::drawTextInRect(const Rect& rect) {
    Label::drawTextInRect(graphics::insetRect(rect, textInsets_));
}

}  // namespace platform::ui
