/*
 * Builds colours from packed integers, adjusts them by slider amounts and measures or compares
 * them. The functions that take a colour read it through getRed_green_blue_alpha, and a refusal
 * there leads to a fixed fallback answer. The adjustment runs in stages on 8-bit channels:
 * brightness first, then saturation and hue in the HSL model, then back to floats. The stages
 * truncate to whole levels, so their order affects the result.
 */
#include "foundation/UIColorSPXAdditions.h"

#include <algorithm>
#include <cmath>

namespace UIColorSPXAdditions {

namespace {

int clampByte(int value) { return std::clamp(value, 0, 255); }

// The sextant hue (0 up to 6) of three 8-bit channels whose largest and smallest differ.
float sextantHue(int r, int g, int b, int maxC, int minC) {
    // The caller guarantees d is at least 1. Red is tested first, so ties go to it: magenta (255,
    // 0, 255) gives 5, yellow (255, 255, 0) gives 1, and pure red gives 6, which the caller wraps
    // to 0.
    const float d = static_cast<float>(maxC - minC);
    if (r == maxC) return g == minC ? 5 + (maxC - b) / d : 1 - (maxC - g) / d;
    if (g == maxC) return b == minC ? 1 + (maxC - r) / d : 3 - (maxC - b) / d;
    return r == minC ? 3 + (maxC - g) / d : 5 - (maxC - r) / d;
}

}  // namespace

Color colorWithRGB(std::uint32_t rgb) { return colorWithRGB_WithAlpha(rgb, 1); }

Color colorWithRGB_WithAlpha(std::uint32_t rgb, CGFloat alpha) {
    // 0x28A7B9 splits into 40, 167 and 185, each divided by 255.
    return Color::rgb(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

Color defaultTintColor() { return colorWithRGB(0x28A7B9); }
Color defaultBackgroundColor() { return colorWithRGB(0xF3F4F6); }

Color convertUIColor2HSB_hue_saturation_brightness_alpha(const Color& color, int hue, int saturation, int brightness,
                                                         int alpha) {
    // Slider amounts as multipliers and a hue shift in sextants.
    const float hueTurns = static_cast<float>(hue % 200) / 200.0f;
    float saturationAmount = saturation / 100.0f;
    // Positive amounts count double: +50 gives the factor 2, while -50 gives 0.5.
    if (saturationAmount >= 0) saturationAmount *= 2;
    const float saturationFactor = 1 + saturationAmount;
    const int clampedBrightness = std::clamp(brightness, -100, 100);
    // +50 gives 1.5 and -75 gives 0.5; the wider divisor for negative amounts keeps the factor
    // above zero.
    const float brightnessFactor =
        1 + (clampedBrightness > 0 ? clampedBrightness / 100.0f : clampedBrightness / 150.0f);

    CGFloat red = 0, green = 0, blue = 0, ignoredAlpha = 0;
    if (!color.getRed_green_blue_alpha(&red, &green, &blue, &ignoredAlpha)) return color;

    // Brightness on 8-bit channels.
    int channel[3] = {static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255)};
    // Clamped before the hue step measures the channels: 200 at factor 2 becomes 255, not 400.
    for (int& c : channel) c = clampByte(static_cast<int>(brightnessFactor * c));

    const bool shiftsHueOrSaturation = hueTurns != 0 || saturationAmount != 0;
    const int maxC = std::max({channel[0], channel[1], channel[2]});
    const int minC = std::min({channel[0], channel[1], channel[2]});
    const float lightness = (maxC + minC) / 510.0f;
    // Black and greys have no hue, and sextantHue would divide by zero for them, so they skip this
    // block.
    if (shiftsHueOrSaturation && lightness != 0 && maxC - minC >= 1) {
        // Saturation in the HSL model, scaled, then back to RGB with the shifted hue.
        float q = 0;
        if (lightness <= 0.5f) {
            const float s = static_cast<float>(maxC - minC) / static_cast<float>(maxC + minC);
            const float scaled = s * saturationFactor;
            q = lightness * (scaled > 1 ? 2 : 1 + scaled);
        } else {
            const float s = static_cast<float>(maxC - minC) / static_cast<float>(510 - maxC - minC);
            const float scaled = std::min(1.0f, s * saturationFactor);
            q = lightness + scaled - lightness * scaled;
        }
        // p and q lie equally far from the lightness. For (200, 100, 100) with saturation +50,
        // lightness is 0.588, s goes from 0.476 to 0.952, q is 0.98 and p is 0.196.
        const float p = 2 * lightness - q;

        // A hue amount of 50 is a quarter turn, or 1.5 sextants. The shift stays within 6 either
        // way, so one wrap is enough. The negative case goes first, since adding 6 to a tiny
        // negative value can round to exactly 6.
        float h = sextantHue(channel[0], channel[1], channel[2], maxC, minC) + 6 * hueTurns;
        if (h < 0) h += 6;
        if (h >= 6) h -= 6;
        const int sector = static_cast<int>(h);
        const float f = h - sector;
        const float rising = p + (q - p) * f;
        const float falling = q - (q - p) * f;
        // These starting values are the answer for sector 5, which the switch leaves to its
        // default.
        float out[3] = {q, p, falling};
        switch (sector) {
            case 0: out[0] = q, out[1] = rising, out[2] = p; break;
            case 1: out[0] = falling, out[1] = q, out[2] = p; break;
            case 2: out[0] = p, out[1] = q, out[2] = rising; break;
            case 3: out[0] = p, out[1] = falling, out[2] = q; break;
            case 4: out[0] = rising, out[1] = p, out[2] = q; break;
            default: break;
        }
        for (int i = 0; i < 3; ++i) channel[i] = static_cast<int>(out[i] * 255);
    }
    return Color::rgb(clampByte(channel[0]) / 255.0f, clampByte(channel[1]) / 255.0f, clampByte(channel[2]) / 255.0f,
                      1 - alpha / 100.0f);
}

std::uint32_t colorCode(const Color& color) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!color.getRed_green_blue_alpha(&r, &g, &b, &a)) return 0;
    // Widened to double before rounding: 0.5 gives 127.5 + 0.5, so 128.
    auto byte = [](CGFloat c) { return static_cast<std::uint32_t>(static_cast<double>(c) * 255.0 + 0.5); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

CGFloat brightness(const Color& color) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!color.getRed_green_blue_alpha(&r, &g, &b, &a)) return 0;
    // The weights add up to 1000, so white answers 1.
    return (299 * r + 587 * g + 114 * b) / 1000;
}

bool isSimilarColor(const Color& color, const Color& other) {
    CGFloat c[3] = {}, o[3] = {}, a = 0;
    if (!color.getRed_green_blue_alpha(&c[0], &c[1], &c[2], &a)) return false;
    if (!other.getRed_green_blue_alpha(&o[0], &o[1], &o[2], &a)) return false;
    int close = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(static_cast<double>(c[i]) - static_cast<double>(o[i])) < 0.04) ++close;
    }
    return close >= 2;
}

}  // namespace UIColorSPXAdditions
