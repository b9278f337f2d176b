#pragma once

#include <cstdint>

#include "platform/graphics/Color.h"

// UIColorSPXAdditions: the app's colour helpers. Colours from 0xRRGGBB integers (nearly every
// screen and every built-in skin), the hue, saturation, brightness and transparency adjustment
// the brush colour menu applies, the 0xRRGGBB code of a colour, a perceived brightness and a
// loose similarity test.
// Channels are floats 0 to 1; 8-bit codes round to nearest (c x 255 + 0.5, truncated).
// Stateless; any thread.
// Tests: tests/foundation/UIColorSPXAdditionsTest.cpp
namespace UIColorSPXAdditions {

using platform::graphics::CGFloat;
using platform::graphics::Color;

// Opaque colour of the lowest 24 bits of 0xRRGGBB (higher bits are ignored).
Color colorWithRGB(std::uint32_t rgb);
Color colorWithRGB_WithAlpha(std::uint32_t rgb, CGFloat alpha);
Color defaultTintColor();        // 0x28A7B9
Color defaultBackgroundColor();  // 0xF3F4F6

// The colour adjusted by slider amounts: hue in two-hundredths of a turn (either sign),
// saturation and brightness in per cent (-100..100; +100 saturation triples it, -100 removes
// it; brightness runs from a third to double), transparency in per cent (0 opaque). The
// input's own alpha is dropped. Blacks and greys change only in brightness and alpha. A colour
// without RGB components (a pattern) is answered unchanged.
Color convertUIColor2HSB_hue_saturation_brightness_alpha(const Color& color, int hue, int saturation, int brightness,
                                                         int alpha);

// 0xRRGGBB rounded to nearest; 0 for a colour without RGB components.
std::uint32_t colorCode(const Color& color);
// (299 r + 587 g + 114 b) / 1000; a grey answers its level, a pattern colour 0.
CGFloat brightness(const Color& color);
// YES when at least two of red, green and blue differ by less than 0.04 (alpha ignored); NO
// when either colour has no RGB components.
bool isSimilarColor(const Color& color, const Color& other);

}  // namespace UIColorSPXAdditions
