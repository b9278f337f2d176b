#include "foundation/NSStringSPXAdditions+Drawing.h"

#include <vector>

namespace NSStringSPXAdditions {

using platform::graphics::StringDrawing;
using platform::graphics::TextAttributes;

namespace {

// Line-fragment origin with the last visible line truncated, as the phone's option 33.
constexpr unsigned kBoundingOptions =
    platform::graphics::kStringDrawingUsesLineFragmentOrigin | platform::graphics::kStringDrawingTruncatesLastVisibleLine;

TextAttributes fontOnly(const std::shared_ptr<const Font>& font) {
    TextAttributes attributes;
    attributes.font = font;
    return attributes;
}

// Byte offsets where each UTF-8 character of the text ends.
std::vector<std::size_t> characterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (i > 0 && !continuation) ends.push_back(i);
    }
    if (!text.empty()) ends.push_back(text.size());
    return ends;
}

}  // namespace

Size compatibleSizeWithFont(std::string_view text, const std::shared_ptr<const Font>& font) {
    return StringDrawing::sizeWithAttributes(text, fontOnly(font));
}

Size compatibleSizeWithFont_constrainedToSize(std::string_view text, const std::shared_ptr<const Font>& font,
                                              Size size) {
    return StringDrawing::boundingRectWithSize(text, size, kBoundingOptions, fontOnly(font)).size;
}

Size compatibleSizeWithFont_constrainedToSize_lineBreakMode(std::string_view text,
                                                            const std::shared_ptr<const Font>& font, Size size,
                                                            LineBreakMode) {
    return compatibleSizeWithFont_constrainedToSize(text, font, size);
}

Size compatibleSizeWithFont_forWidth_lineBreakMode(std::string_view text, const std::shared_ptr<const Font>& font,
                                                   CGFloat width, LineBreakMode) {
    const Size oneLine = compatibleSizeWithFont(text, font);
    if (oneLine.height <= 0) return oneLine;
    return compatibleSizeWithFont_constrainedToSize(text, font, {width, oneLine.height});
}

Size compatibleDrawAtPoint_withFont_color(std::string_view text, Point point, const std::shared_ptr<const Font>& font,
                                          const std::optional<platform::graphics::Color>& color) {
    TextAttributes attributes = fontOnly(font);
    attributes.foregroundColor = color;
    StringDrawing::drawAtPoint(text, point, attributes);
    return Size::zero();
}

std::optional<std::string> truncatedStringToFitWidth_withFont(std::string_view text, CGFloat width,
                                                              const std::shared_ptr<const Font>& font) {
    if (compatibleSizeWithFont(text, font).width <= width) return std::string(text);
    // The dots are measured with the prefix on purpose: a prefix that fits alone would overrun
    // the width by the dots, and the answer is meant to fit the width it was asked to fit.
    const std::vector<std::size_t> ends = characterEnds(text);
    if (ends.empty()) return std::nullopt;
    auto fits = [&](std::size_t characters) {
        const std::string candidate = std::string(text.substr(0, ends[characters - 1])) + "...";
        return compatibleSizeWithFont(candidate, font).width <= width;
    };
    // Widths grow with the prefix, so the longest fitting prefix is found by halving.
    std::size_t low = 0, high = ends.size() - 1;  // low fits (0 = none), high + 1 does not
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (low == 0) return std::nullopt;
    return std::string(text.substr(0, ends[low - 1])) + "...";
}

}  // namespace NSStringSPXAdditions
