/*
 * Builds colours from several component systems and reads them back. The RGB, white, HSB and hex
 * factories all end in rgb(), which limits each component to 0..1, so the readers need no range
 * checks. A model tag beside the components decides which readers answer, how components() is laid
 * out and how equality is judged.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace platform::graphics {

namespace {

// The NaN test has to come first: clamp's comparisons are false for NaN and would let it through.
CGFloat unit(CGFloat v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, CGFloat(0), CGFloat(1));
}

}  // namespace

Color Color::rgb(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    Color c;
    c.red_ = unit(red);
    c.green_ = unit(green);
    c.blue_ = unit(blue);
    c.alpha_ = unit(alpha);
    return c;
}

// The grey is stored in all three channels, so the RGB getters and equality need no special case,
// and red_ alone can stand for the grey level.
Color Color::white(CGFloat white, CGFloat alpha) {
    Color c = rgb(white, white, white, alpha);
    c.model_ = ColorSpaceModel::Monochrome;
    return c;
}

Color Color::patternWithImage(std::shared_ptr<const Image> image) {
    Color c;
    // Returning before the model is set keeps the rule that a colour made here as a pattern has an
    // image.
    if (!image) return c;
    c.model_ = ColorSpaceModel::Pattern;
    c.pattern_ = std::move(image);
    return c;
}

std::vector<CGFloat> Color::components() const {
    switch (model_) {
        case ColorSpaceModel::Monochrome: return {red_, alpha_};
        case ColorSpaceModel::Pattern: return {alpha_};
        default: return {red_, green_, blue_, alpha_};
    }
}

bool Color::getRed_green_blue_alpha(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    if (isPattern()) return false;
    if (red) *red = red_;
    if (green) *green = green_;
    if (blue) *blue = blue_;
    if (alpha) *alpha = alpha_;
    return true;
}

bool Color::getWhite_alpha(CGFloat* white, CGFloat* alpha) const {
    if (model_ != ColorSpaceModel::Monochrome) return false;
    if (white) *white = red_;
    if (alpha) *alpha = alpha_;
    return true;
}

bool operator==(const Color& a, const Color& b) {
    // When only one side is a pattern, its image pointer is compared with the other's null one, so
    // the two differ.
    if (a.isPattern() || b.isPattern()) return a.pattern_ == b.pattern_ && a.alpha_ == b.alpha_;
    return a.red_ == b.red_ && a.green_ == b.green_ && a.blue_ == b.blue_ && a.alpha_ == b.alpha_;
}

Color Color::hsb(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    double h = std::isfinite(hue) ? static_cast<double>(hue) : 0.0;
    h -= std::floor(h);  // wrap into [0, 1)
    const double s = unit(saturation);
    const double v = unit(brightness);
    // Standard hexcone conversion: six sectors of 60 degrees.
    const double sector = h * 6.0;
    // A tiny negative hue such as -1e-20 rounds up to exactly 1 in the wrap above, giving sector
    // 6; the remainder brings it back to 0, red.
    const int i = static_cast<int>(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    // For example, hue 0.5 at full saturation and brightness gives sector 3 with f = 0, so p = 0
    // and q = 1: cyan (0, 1, 1).
    switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return rgb(static_cast<CGFloat>(r), static_cast<CGFloat>(g), static_cast<CGFloat>(b), alpha);
}

Color Color::rgbHex(unsigned value, CGFloat alpha) {
    // The masks drop bits above the low 24. 0xFF8000 gives 1, 128/255 (about 0.502) and 0.
    return rgb(((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f, alpha);
}

Color::HSB Color::hsb() const {
    const double r = red_, g = green_, b = blue_;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double delta = maxC - minC;
    HSB out;
    out.brightness = static_cast<CGFloat>(maxC);
    out.saturation = maxC > 0 ? static_cast<CGFloat>(delta / maxC) : 0;
    out.alpha = alpha_;
    // Greys have no spread to divide by and keep hue 0.
    if (delta > 0) {
        double h;
        if (maxC == r) h = (g - b) / delta;
        else if (maxC == g) h = 2 + (b - r) / delta;
        else h = 4 + (r - g) / delta;
        h /= 6;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
        // becomes 0.917.
        if (h < 0) h += 1;
        out.hue = static_cast<CGFloat>(h);
    }
    return out;
}

Color Color::withAlpha(CGFloat alpha) const {
    Color c = *this;
    c.alpha_ = unit(alpha);
    return c;
}

std::string toString(const Color& c) {
    char buffer[96];
    if (c.isPattern()) {
        std::snprintf(buffer, sizeof buffer, "pattern(%p, %.4g)", static_cast<const void*>(c.patternImage().get()),
                      c.alpha());
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "rgba(%.4g, %.4g, %.4g, %.4g)", c.red(), c.green(), c.blue(), c.alpha());
    return buffer;
}

void PrintTo(const Color& c, std::ostream* os) { *os << toString(c); }

}  // namespace platform::graphics
