/*
 * Converts colours between hexadecimal text, RGB components and hue, saturation and brightness,
 * and compares them. The component readers share one test for whether a colour has RGB values and
 * answer 0 when it has none; the HSB readers and both comparisons build on them. Each HSB reader
 * computes the whole triple again, so code that needs all three pays for three conversions.
 */
#include "foundation/UIColorColorSpaces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace UIColorColorSpaces {

using platform::graphics::ColorSpaceModel;

namespace {

// An unsigned hexadecimal number as a scanner reads it: leading blanks skipped, an optional
// "0x", digits up to the first other character, saturating at the largest 32-bit value.
std::uint32_t scanHex(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // At the end of the text substr gives an empty view, so the test is valid for blank input too.
    if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") i += 2;
    std::uint64_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        // Digits sort before letters in ASCII, so one comparison tells them apart: '7' gives 7 and
        // 'f' gives 5 + 10 = 15.
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // Holding the value at 2^32 keeps it marked as too large, while the next step, at most
        // 2^32 * 16 + 15, still fits in 64 bits. Any number of digits can therefore follow without
        // wrapping round.
        if (value > UINT32_MAX) value = UINT32_MAX + std::uint64_t{1};
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

struct HSB {
    CGFloat hue = 0, saturation = 0, brightness = 0;
};

HSB hsbOf(const Color& color) {
    if (!hw_canProvideRGBColor(color)) return {};
    const CGFloat r = hw_redComponent(color), g = hw_greenComponent(color), b = hw_blueComponent(color);
    const CGFloat maxC = std::max({r, g, b});
    const CGFloat minC = std::min({r, g, b});
    HSB out;
    out.brightness = maxC;
    // Black has a maximum of 0 and would divide by zero.
    out.saturation = maxC == 0 ? 0 : (maxC - minC) / maxC;
    // A grey has equal channels and no hue; it keeps 0, which also avoids dividing by a zero
    // difference.
    if (maxC != minC) {
        const CGFloat d = maxC - minC;
        if (r == maxC) {
            // Adding 360 keeps the angle positive when blue exceeds green, and fmod brings the
            // rest back below 360. Red 1, green 0, blue 0.5 gives -30 + 360 = 330, a hue of about
            // 0.917; pure red gives 360, which wraps to 0.
            out.hue = static_cast<CGFloat>(std::fmod(static_cast<double>(60 * (g - b) / d + 360), 360.0) / 360);
        } else if (g == maxC) {
            out.hue = (60 * (b - r) / d + 120) / 360;
        } else {
            out.hue = (60 * (r - g) / d + 240) / 360;
        }
    }
    return out;
}

// Comparison is by rounded value and not by distance: 0.1234 and 0.1236 become 123 and 124 and
// count as different, while 0.1236 and 0.1244 both become 124.
long thousandths(CGFloat value) { return std::lround(static_cast<double>(value) * 1000); }

bool sameToThreeDecimals(std::initializer_list<std::pair<CGFloat, CGFloat>> pairs) {
    for (const auto& [a, b] : pairs) {
        if (thousandths(a) != thousandths(b)) return false;
    }
    return true;
}

}  // namespace

Color colorFromHexString(std::string_view text) {
    // substr(1) would throw on an empty text, so that case is answered as 0 beforehand.
    const std::uint32_t value = text.empty() ? 0 : scanHex(text.substr(1));
    // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0. Short text is not expanded: "#FFF"
    // is 0x000FFF, so red is 0, green 15/255 and blue 1. Bits above the lowest 24 are ignored.
    auto channel = [&](int shift) { return static_cast<CGFloat>(((value >> shift) & 0xFF) / 255.0); };
    return Color::rgb(channel(16), channel(8), channel(0), 1);
}

std::optional<std::string> hw_webColor(const Color& color) {
    if (!hw_canProvideRGBColor(color)) return std::nullopt;
    // The cast drops the fraction: 0.5 * 255 = 127.5 becomes 127, written as 7F.
    auto byte = [](CGFloat c) { return static_cast<unsigned>(c * 255); };
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(hw_redComponent(color)), byte(hw_greenComponent(color)),
                  byte(hw_blueComponent(color)));
    return std::string(text);
}

bool hw_canProvideRGBColor(const Color& color) {
    const ColorSpaceModel model = color.colorSpaceModel();
    return model == ColorSpaceModel::RGB || model == ColorSpaceModel::Monochrome;
}

ColorSpaceModel hw_colorSpaceModel(const Color& color) { return color.colorSpaceModel(); }

// A monochrome colour's only component is its grey level, which stands for all three.
CGFloat hw_redComponent(const Color& color) { return hw_canProvideRGBColor(color) ? color.red() : 0; }
CGFloat hw_greenComponent(const Color& color) { return hw_canProvideRGBColor(color) ? color.green() : 0; }
CGFloat hw_blueComponent(const Color& color) { return hw_canProvideRGBColor(color) ? color.blue() : 0; }
CGFloat hw_alphaValue(const Color& color) { return color.alpha(); }

CGFloat hw_hueComponent(const Color& color) { return hsbOf(color).hue; }
CGFloat hw_saturationComponent(const Color& color) { return hsbOf(color).saturation; }
CGFloat hw_brightnessComponent(const Color& color) { return hsbOf(color).brightness; }

bool isEqualToColor(const Color& color, const Color& other) {
    // A colour without RGB components has hue, saturation and brightness 0 here, the same as
    // black, so between two such colours alpha alone decides.
    const HSB a = hsbOf(color), b = hsbOf(other);
    return sameToThreeDecimals({{a.hue, b.hue},
                                {a.saturation, b.saturation},
                                {a.brightness, b.brightness},
                                {hw_alphaValue(color), hw_alphaValue(other)}});
}

bool isEqualToColorRGBOnly(const Color& color, const Color& other) {
    return sameToThreeDecimals({{hw_redComponent(color), hw_redComponent(other)},
                                {hw_greenComponent(color), hw_greenComponent(other)},
                                {hw_blueComponent(color), hw_blueComponent(other)}});
}

}  // namespace UIColorColorSpaces
