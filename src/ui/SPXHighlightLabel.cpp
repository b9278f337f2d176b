#include "ui/SPXHighlightLabel.h"

#include "platform/graphics/ImageContext.h"

void SPXHighlightLabel::setAttributedString(std::optional<AttributedString> string) {
    attributedString_ = std::move(string);
    setNeedsDisplay();
}

void SPXHighlightLabel::setAttributedString_alignmentType(AttributedString string,
                                                          platform::graphics::TextAlignment alignment) {
    string.alignment = alignment;
    setAttributedString(std::move(string));
}

void SPXHighlightLabel::drawRect(const platform::graphics::Rect& rect) {
    (void)rect;
    auto context = platform::graphics::getCurrentContext();
    if (!context || !attributedString_) return;
    // The whole bounds is the text's frame, first line at the top (the context is y-down, so no
    // flip is needed to keep the text upright).
    platform::graphics::TextAttributes attributes;
    attributes.font = attributedString_->font;
    attributes.foregroundColor = attributedString_->color;
    attributes.colorRuns = attributedString_->colorRuns;
    attributes.alignment = attributedString_->alignment;
    attributes.lineBreakMode = platform::graphics::LineBreakMode::WordWrapping;
    const auto own = bounds();
    platform::graphics::StringDrawing::drawWithRect(
        *context, attributedString_->string, platform::graphics::Rect({0, 0}, own.size),
        platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes);
}
