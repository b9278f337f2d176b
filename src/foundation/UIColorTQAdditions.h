#pragma once

#include <cstdint>

#include "platform/graphics/Color.h"

// UIColorTQAdditions: the common library's own colour from 0xRRGGBB, the same formula as
// UIColorSPXAdditions::colorWithRGB. Stateless; any thread.
// Tests: tests/foundation/UIColorSPXAdditionsTest.cpp
namespace UIColorTQAdditions {

platform::graphics::Color colorWithRGB(std::uint32_t rgb);

}  // namespace UIColorTQAdditions
