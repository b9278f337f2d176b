#include "platform/ui/LabelWordBreaks.h"

#include <string_view>

#include "platform/graphics/WordBreaks.h"

namespace platform::ui {

std::vector<std::size_t> wordBreaksInside(const Label& label) {
    const std::string& text = label.text();
    const graphics::Rect bounds = label.bounds();
    const LineBreakMode mode = label.lineBreakMode();
    if (text.empty() || bounds.size.width <= 0 || mode == LineBreakMode::CharWrapping) return {};
    graphics::TextAttributes attributes;
    attributes.font = label.fittedFont();
    attributes.lineBreakMode = LineBreakMode::WordWrapping;
    const bool truncating = mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingMiddle ||
                            mode == LineBreakMode::TruncatingTail;
    if (label.numberOfLines() == 1) {
        // One line: whole when it fits; else cut to the width, by an ellipsis or the label's edge
        // (no break), or as the first line the text wraps to.
        if (truncating || mode == LineBreakMode::Clipping) return {};
        const std::string_view first = std::string_view(text).substr(0, text.find('\n'));
        graphics::TextAttributes natural = attributes;
        natural.lineBreakMode = LineBreakMode::Clipping;
        if (graphics::StringDrawing::sizeWithAttributes(first, natural).width <= bounds.size.width + 0.01f) return {};
        return graphics::wordBreaksInside(first, bounds.size.width, attributes, 1);
    }
    const int shown = label.displayedLineCount();
    const int total = graphics::StringDrawing::numberOfLines(text, bounds.size.width, attributes);
    // A truncating label ends its last shown line with an ellipsis when lines are left out.
    const int lines = truncating && shown < total ? shown - 1 : shown;
    if (lines <= 0) return {};
    return graphics::wordBreaksInside(text, bounds.size.width, attributes, lines);
}

}  // namespace platform::ui
