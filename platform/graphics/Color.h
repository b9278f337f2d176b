// platform::graphics::Color: stands in for the phone's colour object as a plain immutable value.
// Reproduced: colours from red/green/blue, white and hue/saturation/brightness components, each
//   with alpha; reading the components back; the hue/saturation/brightness reading; equality.
// Components are CGFloat in 0..1 in the device RGB space; out-of-range inputs are clamped and
// not-a-number reads as 0, so a colour never holds a value a renderer cannot use.
// Left out here: pattern colours and named system colours (added by the drawing layer).
// Tests: tests/platform/graphics/ColorTest.cpp
#pragma once

#include <iosfwd>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Color {
public:
    struct HSB {
        CGFloat hue = 0;         // 0..1 (a full turn is 1)
        CGFloat saturation = 0;  // 0..1
        CGFloat brightness = 0;  // 0..1
        CGFloat alpha = 1;
    };

    // Opaque black.
    constexpr Color() = default;

    static Color rgb(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1);
    static Color white(CGFloat white, CGFloat alpha = 1);
    // Hue wraps around (1.25 is 0.25); saturation and brightness are clamped.
    static Color hsb(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha = 1);
    // From 0xRRGGBB, as the system's colour tables write colours.
    static Color rgbHex(unsigned rgb, CGFloat alpha = 1);

    static Color clear() { return rgb(0, 0, 0, 0); }
    static Color black() { return rgb(0, 0, 0); }
    static Color whiteColor() { return rgb(1, 1, 1); }

    CGFloat red() const { return red_; }
    CGFloat green() const { return green_; }
    CGFloat blue() const { return blue_; }
    CGFloat alpha() const { return alpha_; }
    HSB hsb() const;

    [[nodiscard]] Color withAlpha(CGFloat alpha) const;

    friend bool operator==(const Color&, const Color&) = default;

private:
    CGFloat red_ = 0, green_ = 0, blue_ = 0, alpha_ = 1;
};

// "rgba(r, g, b, a)" with components 0..1, for logs and test failures.
std::string toString(const Color& color);
void PrintTo(const Color& color, std::ostream* os);

}  // namespace platform::graphics
