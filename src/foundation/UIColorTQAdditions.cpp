/*
 * Forwards to the UIColorSPXAdditions function, so the formula lives in one place.
 */
#include "foundation/UIColorTQAdditions.h"

#include "foundation/UIColorSPXAdditions.h"

namespace UIColorTQAdditions {

platform::graphics::Color colorWithRGB(std::uint32_t rgb) { return UIColorSPXAdditions::colorWithRGB(rgb); }

}  // namespace UIColorTQAdditions
