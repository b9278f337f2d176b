#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

// UIColorPattern: the image a pattern colour tiles, kept with the colour so the collage screens
// can tile the same pattern again when they draw at output size.
// Colours are values here, so the image lives in the colour itself: a pattern colour answers
// the image it was made from (or the one set on it since); every other colour answers nullptr,
// and setting an image on a colour that is not a pattern leaves it unchanged (one log line),
// since a plain colour cannot carry an image without changing what it paints.
// Any thread; the colour passed to setPatternImage is the caller's own.
// Tests: tests/foundation/UIColorColorSpacesTest.cpp
namespace UIColorPattern {

std::shared_ptr<const platform::graphics::Image> patternImage(const platform::graphics::Color& color);
// Makes the pattern colour tile the image, keeping its alpha; nullptr is ignored.
void setPatternImage(platform::graphics::Color& color, std::shared_ptr<const platform::graphics::Image> image);

}  // namespace UIColorPattern
