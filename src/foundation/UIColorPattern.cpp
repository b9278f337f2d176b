/*
 * Reads the tiled image out of a pattern colour, or swaps it by assigning a newly built pattern
 * colour over the caller's.
 */
#include "foundation/UIColorPattern.h"

#include "platform/foundation/Log.h"

namespace UIColorPattern {

using platform::graphics::Color;

std::shared_ptr<const platform::graphics::Image> patternImage(const Color& color) {
    return color.isPattern() ? color.patternImage() : nullptr;
}

void setPatternImage(Color& color, std::shared_ptr<const platform::graphics::Image> image) {
    if (!image) return;
    if (!color.isPattern()) {
        platform::foundation::log("UIColorPattern: a colour that is not a pattern cannot keep a pattern image");
        return;
    }
    // The old alpha has to be read here, before the assignment replaces the colour holding it.
    color = Color::patternWithImage(std::move(image)).withAlpha(color.alpha());
}

}  // namespace UIColorPattern
