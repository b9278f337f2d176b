// platform::graphics::Color: stands in for the phone's colour object as a plain immutable value.
// Reproduced: colours from red/green/blue, white and hue/saturation/brightness components, each
//   with alpha; reading the components back; the hue/saturation/brightness reading; equality;
//   the colour-space model (monochrome for white colours, RGB, pattern) with the components in
//   that model; pattern colours that tile an image (BitmapContext draws them) and keep it.
// Components are CGFloat in 0..1 in the device RGB space; out-of-range inputs are clamped and
// not-a-number reads as 0, so a colour never holds a value a renderer cannot use. A pattern
// colour has no RGB components: red, green and blue read 0 and getRed_green_blue_alpha fails.
// Left out here: named system colours.
// Tests: tests/platform/graphics/ColorTest.cpp, tests/platform/graphics/ColorModelTest.cpp
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Image;

// The phone's colour-space model numbers.
enum class ColorSpaceModel { Monochrome = 0, RGB = 1, Pattern = 6 };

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

    // A colour that paints the image tiled; alpha 1. nullptr gives opaque black.
    static Color patternWithImage(std::shared_ptr<const Image> image);

    static Color clear() { return rgb(0, 0, 0, 0); }
    static Color black() { return rgb(0, 0, 0); }
    static Color whiteColor() { return rgb(1, 1, 1); }

    CGFloat red() const { return red_; }
    CGFloat green() const { return green_; }
    CGFloat blue() const { return blue_; }
    CGFloat alpha() const { return alpha_; }
    HSB hsb() const;

    ColorSpaceModel colorSpaceModel() const { return model_; }
    bool isPattern() const { return model_ == ColorSpaceModel::Pattern; }
    const std::shared_ptr<const Image>& patternImage() const { return pattern_; }
    // The components in the colour's own model: {white, alpha}, {red, green, blue, alpha}, or
    // {alpha} for a pattern colour.
    std::vector<CGFloat> components() const;
    // The RGB components (a white colour answers its grey for all three); false, leaving the
    // outputs alone, for a pattern colour. Null outputs are skipped.
    bool getRed_green_blue_alpha(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // The grey level; true only for a colour made as a white colour.
    bool getWhite_alpha(CGFloat* white, CGFloat* alpha) const;

    // Keeps the model and the pattern image.
    [[nodiscard]] Color withAlpha(CGFloat alpha) const;

    // Equal components (a white colour equals the RGB colour of the same grey); pattern colours
    // are equal when they tile the same image object with the same alpha.
    friend bool operator==(const Color& a, const Color& b);

private:
    CGFloat red_ = 0, green_ = 0, blue_ = 0, alpha_ = 1;
    ColorSpaceModel model_ = ColorSpaceModel::RGB;
    std::shared_ptr<const Image> pattern_;
};

// "rgba(r, g, b, a)" with components 0..1, for logs and test failures.
std::string toString(const Color& color);
void PrintTo(const Color& color, std::ostream* os);

}  // namespace platform::graphics
