// The CPU side of the looks' shader functions, in double precision, with the same constants, and
// a curve texture sampled as the GPU's linear filter samples it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FilterTestSupport.h"

namespace filtertest {

using V = RGB;

// Does a shader's colour arithmetic in double precision, so that a test can work out the value it
// expects from the GPU. The operators act channel by channel, the blend and HSL helpers build on
// them, and CurveTexture looks colours up in a table of bytes. Colour results are clamped only
// where clampv is called, so a step in between may leave 0-1.
inline V operator+(V a, V b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline V operator-(V a, V b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline V operator*(V a, V b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline V operator*(V a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline V operator/(V a, V b) { return {a.r / b.r, a.g / b.g, a.b / b.b}; }
inline V all(double v) { return {v, v, v}; }
inline V mixv(V a, V b, double t) { return a + (b - a) * t; }
inline V mixv(V a, V b, V t) { return a + (b - a) * t; }
inline V clampv(V c) { return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)}; }
inline V minv(V a, V b) { return {std::min(a.r, b.r), std::min(a.g, b.g), std::min(a.b, b.b)}; }
inline V maxv(V a, V b) { return {std::max(a.r, b.r), std::max(a.g, b.g), std::max(a.b, b.b)}; }
// The first argument picks the branch, so the two can't be swapped. The halves meet at b = 0.5,
// where both give o.
inline double overlay1(double b, double o) { return b < 0.5 ? 2 * b * o : 1 - 2 * (1 - b) * (1 - o); }
inline V overlay(V b, V o) { return {overlay1(b.r, o.r), overlay1(b.g, o.g), overlay1(b.b, o.b)}; }
inline V screen(V a, V b) { return all(1) - (all(1) - a) * (all(1) - b); }
inline V exclusion(V c, V k) { return c + k - k * c * 2.0; }
inline V desatMean(V c, double s) { const double m = (c.r + c.g + c.b) / 3; return all(m) * (1 - s) + c * s; }
inline V desatLum(V c, double s) { const double l = 0.2125 * c.r + 0.7154 * c.g + 0.0721 * c.b; return mixv(all(l), c, s); }

// The result reuses the colour struct: hue in r, saturation in g, lightness in b, all 0-1. Greys
// return early because d would be 0 and is divided by.
inline V rgbToHsl(V c) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const double l = (mx + mn) / 2;
    if (mx == mn) return {0, 0, l};
    const double d = mx - mn;
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // Adding 6 keeps the hue positive when blue exceeds green: (1, 0, 0.5) gives -0.5 + 6 = 5.5,
    // then 5.5 / 6 = 0.917.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    return {h / 6, s, l};
}
inline double hue2rgb(double p, double q, double t) {
    // One wrap is enough, since hslToRgb passes a 0-1 hue shifted by at most 0.3333.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 0.1666) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 0.6666) return p + (q - p) * (0.6666 - t) * 6;
    return p;
}
inline V hslToRgb(V hsl) {
    if (hsl.g == 0) return all(hsl.b);
    const double q = hsl.b < 0.5 ? hsl.b * (1 + hsl.g) : hsl.b + hsl.g - hsl.b * hsl.g;
    const double p = 2 * hsl.b - q;
    return {hue2rgb(p, q, hsl.r + 0.3333), hue2rgb(p, q, hsl.r), hue2rgb(p, q, hsl.r - 0.3333)};
}

// A curve texture: rows x 256 texels of blue, green, red, alpha bytes.
struct CurveTexture {
    std::vector<std::uint8_t> bytes;
    int rows = 1;
    // Channel byte: 0 blue, 1 green, 2 red, 3 alpha.
    double at(double v, double y, int channel) const {
        // Texel centres lie at half positions, hence the 0.5: v = 0.5 gives 127.5, an even mix of
        // texels 127 and 128. The clamp repeats the edge texels, and with one row y has no effect.
        const double px = std::clamp(v * 256 - 0.5, 0.0, 255.0), py = std::clamp(y * rows - 0.5, 0.0, rows - 1.0);
        const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
        const int x1 = std::min(x0 + 1, 255), y1 = std::min(y0 + 1, rows - 1);
        const double fx = px - x0, fy = py - y0;
        auto texel = [&](int x, int yy) { return bytes[(static_cast<size_t>(yy) * 256 + x) * 4 + channel] / 255.0; };
        return (texel(x0, y0) * (1 - fx) + texel(x1, y0) * fx) * (1 - fy) + (texel(x0, y1) * (1 - fx) + texel(x1, y1) * fx) * fy;
    }
    V rgb(V c, double y) const { return {at(c.r, y, 2), at(c.g, y, 1), at(c.b, y, 0)}; }
    // Sends all three colours through one channel's curve, where rgb gives each colour its own.
    V each(V c, double y, int channel) const { return {at(c.r, y, channel), at(c.g, y, channel), at(c.b, y, channel)}; }
};
constexpr int R = 2, G = 1, B = 0, A = 3;

}  // namespace filtertest
