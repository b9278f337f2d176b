#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"

// UIColorColorSpaces: colours from "#RRGGBB" text and back, the components of a colour in the
// RGB and HSB models (the hw_ accessors the colour picker, the text colour panel, the sticker
// canvas and the gradient images read), and equality to three decimal places.
// RGB and monochrome colours give components (a grey answers its level for red, green and
// blue); other colours (patterns) answer 0 for red, green, blue, hue, saturation and
// brightness, their alpha for hw_alphaValue, and nil for hw_webColor.
// Stateless; any thread.
// Tests: tests/foundation/UIColorColorSpacesTest.cpp
namespace UIColorColorSpaces {

using platform::graphics::CGFloat;
using platform::graphics::Color;

// The text after its first character (normally "#", skipped whatever it is) read as a
// hexadecimal number up to the first non-digit; no digit at all reads as 0, black. Opaque.
Color colorFromHexString(std::string_view text);
// "#RRGGBB" in upper case, each channel x 255 truncated; nullopt without RGB components.
std::optional<std::string> hw_webColor(const Color& color);

bool hw_canProvideRGBColor(const Color& color);
platform::graphics::ColorSpaceModel hw_colorSpaceModel(const Color& color);
CGFloat hw_redComponent(const Color& color);
CGFloat hw_greenComponent(const Color& color);
CGFloat hw_blueComponent(const Color& color);
CGFloat hw_alphaValue(const Color& color);
// Hue 0..1 (red 0, green 1/3, blue 2/3), saturation and brightness 0..1 of the RGB components.
CGFloat hw_hueComponent(const Color& color);
CGFloat hw_saturationComponent(const Color& color);
CGFloat hw_brightnessComponent(const Color& color);

// Hue, saturation, brightness and alpha agree once each is rounded to three decimals.
bool isEqualToColor(const Color& color, const Color& other);
// Red, green and blue agree to three decimals; alpha is not compared.
bool isEqualToColorRGBOnly(const Color& color, const Color& other);

}  // namespace UIColorColorSpaces
