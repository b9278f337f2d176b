/*
 * Draws procedural images from recipes and returns them as rasters of blue, green, red and alpha
 * bytes. drawImage sets up the option reader, a seeded random generator and a canvas of doubles,
 * then picks one painter by the recipe's kind. Gradients are computed per pixel, while marks,
 * lights, flowers and beams are drawn on a cairo layer that is then blended into the canvas.
 * Colours may leave 0-255 along the way, because clamping waits until the final conversion to
 * bytes. A bad option does not stop a painter: it is recorded, and drawImage discards the result
 * afterwards. Painters share one random sequence, so adding or moving a random draw changes
 * everything drawn after it.
 */
#include "Drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace filterres {
namespace {

using Colour = std::array<double, 3>;  // 0-255

// Reads typed values from a recipe's options. An absent key quietly gives the fallback; a
// malformed one also gives it but marks the whole image as failed. The map is held by reference,
// so the recipe must outlive this object.
struct Options {
    const std::map<std::string, std::string>& values;
    std::string* error;
    bool failed = false;

    double number(const std::string& key, double fallback) {
        auto found = values.find(key);
        if (found == values.end()) return fallback;
        try {
            std::size_t used = 0;
            double value = std::stod(found->second, &used);
            // stod stops at the first character it cannot use, so the count of characters read
            // must cover the whole text: "12px" uses 2 of 4 and is refused.
            if (used == found->second.size()) return value;
        } catch (...) {
        }
        fail(key + "=" + found->second + " is not a number");
        return fallback;
    }
    // Takes either one number, used as a grey, or three separated by commas: "200" means (200,
    // 200, 200). The range is not checked here.
    Colour colour(const std::string& key, Colour fallback) {
        auto found = values.find(key);
        if (found == values.end()) return fallback;
        std::vector<double> parts;
        std::istringstream in(found->second);
        std::string part;
        while (std::getline(in, part, ',')) {
            try {
                parts.push_back(std::stod(part));
            } catch (...) {
                // Emptying the list makes both size tests below fail, so one bad part rejects the
                // entire value.
                parts.clear();
                break;
            }
        }
        if (parts.size() == 1) return {parts[0], parts[0], parts[0]};
        if (parts.size() == 3) return {parts[0], parts[1], parts[2]};
        fail(key + "=" + found->second + " is not a colour");
        return fallback;
    }
    std::pair<double, double> pair(const std::string& key, std::pair<double, double> fallback) {
        auto found = values.find(key);
        if (found == values.end()) return fallback;
        const auto comma = found->second.find(',');
        try {
            // Text without a comma, or with a half that stod rejects, falls through to the failure
            // below.
            if (comma != std::string::npos) return {std::stod(found->second.substr(0, comma)), std::stod(found->second.substr(comma + 1))};
        } catch (...) {
        }
        fail(key + "=" + found->second + " is not a pair");
        return fallback;
    }
    // Reads six-digit hex colours separated by "|": "ffbed2|ffffff" gives (255, 190, 210) and
    // white.
    std::vector<Colour> palette(const std::string& key, std::vector<Colour> fallback) {
        auto found = values.find(key);
        if (found == values.end()) return fallback;
        std::vector<Colour> colours;
        std::istringstream in(found->second);
        std::string hex;
        while (std::getline(in, hex, '|')) {
            unsigned value = 0;
            if (hex.size() != 6 || std::sscanf(hex.c_str(), "%6x", &value) != 1) {
                fail(key + "=" + found->second + " is not a list of hex colours");
                return fallback;
            }
            colours.push_back({double((value >> 16) & 255), double((value >> 8) & 255), double(value & 255)});
        }
        // An empty value gives the fallback, so painters get at least one colour as long as their
        // fallback has one. They rely on this when they take the index modulo the size or call
        // front().
        return colours.empty() ? fallback : colours;
    }
    // Presence alone counts: "ring=0" switches the ring on as well.
    bool flag(const std::string& key) const { return values.count(key) > 0; }
    void fail(const std::string& reason) {
        // The first reason is kept, since later ones would hide where the trouble began.
        if (!failed && error) *error = reason;
        failed = true;
    }
};

// Hashes a path into the default seed. The arithmetic wraps at 32 bits by design, and reading the
// characters as unsigned keeps bytes above 127 from being sign-extended into a different hash.
std::uint32_t fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Float canvas, RGB 0-255, row-major.
struct Canvas {
    int size;
    std::vector<Colour> pixels;
    explicit Canvas(int side, Colour fill = {0, 0, 0}) : size(side), pixels(std::size_t(side) * side, fill) {}
    // There is no bounds check; callers loop within 0 to size - 1.
    Colour& at(int x, int y) { return pixels[std::size_t(y) * size + x]; }
};

Colour mixColour(const Colour& a, const Colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Converts hue, saturation and lightness to RGB levels. Hue is a fraction of a full turn, not
// degrees: h = 0, s = 1, l = 0.5 gives pure red.
Colour hsl(double h, double s, double l) {
    auto channel = [&](double t) {
        // Keeps the fraction alone, so the shifts by a third may leave 0-1: -1/3 wraps to 2/3.
        t -= std::floor(t);
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return {channel(h + 1.0 / 3) * 255, channel(h) * 255, channel(h - 1.0 / 3) * 255};
}

void drawRadial(Canvas& canvas, Options& o) {
    const double cx = o.number("cx", 0.5), cy = o.number("cy", 0.5);
    // Small lower limits keep the divisions below away from zero; the cap of 0.99 on inner does
    // the same for 1 - inner.
    const double rx = std::max(0.01, o.number("rx", 0.7)), ry = std::max(0.01, o.number("ry", 0.7));
    const double inner = std::clamp(o.number("inner", 0.0), 0.0, 0.99), gamma = std::max(0.05, o.number("gamma", 1.0));
    const Colour centre = o.colour("centre", {255, 255, 255}), edge = o.colour("edge", {0, 0, 0});
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            // The half pixel samples the centre of each pixel, and dividing by the side makes the
            // options independent of the image size.
            const double dx = ((x + 0.5) / canvas.size - cx) / rx, dy = ((y + 0.5) / canvas.size - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Everything within inner keeps the centre colour and everything past distance 1 has
            // the edge colour. With inner 0.5, a distance of 0.75 gives 0.5, and a gamma of 2
            // turns that into 0.25.
            const double t = std::pow(std::clamp((d - inner) / (1 - inner), 0.0, 1.0), gamma);
            canvas.at(x, y) = mixColour(centre, edge, t);
        }
}

void drawLinear(Canvas& canvas, Options& o) {
    const Colour from = o.colour("from", {255, 255, 255}), to = o.colour("to", {0, 0, 0});
    // Since y grows downwards, the default of 90 degrees runs from the top to the bottom.
    const double angle = o.number("angle", 90) * M_PI / 180;
    const double ux = std::cos(angle), uy = std::sin(angle);
    // This is the length of the unit square's projection on the gradient direction, so the two
    // colours land exactly on opposite corners or sides. At 45 degrees it is 1.414 and the corner
    // (0.5, 0.5) projects to 0.707, giving t = 1. It is at least 1, so the division is sound.
    const double span = std::abs(ux) + std::abs(uy);
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            const double px = (x + 0.5) / canvas.size - 0.5, py = (y + 0.5) / canvas.size - 0.5;
            const double t = std::clamp((px * ux + py * uy) / span + 0.5, 0.0, 1.0);
            canvas.at(x, y) = mixColour(from, to, t);
        }
}

void drawRainbow(Canvas& canvas, Options& o) {
    const double light = std::clamp(o.number("light", 0.85), 0.0, 1.0), sat = std::clamp(o.number("sat", 0.6), 0.0, 1.0);
    const double angle = o.number("angle", 30) * M_PI / 180;
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double span = std::abs(ux) + std::abs(uy);
    for (int y = 0; y < canvas.size; ++y)
        for (int x = 0; x < canvas.size; ++x) {
            const double px = (x + 0.5) / canvas.size - 0.5, py = (y + 0.5) / canvas.size - 0.5;
            // Covering 0.85 of the colour circle, 306 degrees, ends the sweep before it comes
            // round to red again.
            canvas.at(x, y) = hsl(((px * ux + py * uy) / span + 0.5) * 0.85, sat, light);
        }
}

// Blurs a grey field in place with a few passes of a 3x3 box.
void boxBlur(std::vector<double>& field, int size, int passes) {
    // Each pass reads one buffer and writes the other; blurring within a single buffer would mix
    // in values already averaged.
    std::vector<double> next(field.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double sum = 0;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        // Neighbours outside the field are left out of both sum and count, so a
                        // corner averages 4 values and the borders are not pulled towards zero.
                        if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
                        sum += field[std::size_t(sy) * size + sx];
                        ++count;
                    }
                next[std::size_t(y) * size + x] = sum / count;
            }
        field.swap(next);
    }
}

// Cairo surface over which strokes and shapes are drawn, then added to the canvas as a layer
// (multiplied for dark marks, added for light ones).
struct Layer {
    // The layer owns both cairo handles and frees them in its destructor. Copying is disabled
    // below because two owners would free them twice.
    cairo_surface_t* surface;
    cairo_t* cr;
    int size;
    explicit Layer(int side) : size(side) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cr = cairo_create(surface);
    }
    ~Layer() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Premultiplied colour and alpha (0-1) of a pixel.
    std::array<double, 4> at(int x, int y) const {
        // Reads the surface memory directly, so drawing must be flushed first; both compose
        // methods do that before their loops.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* p = data + std::size_t(y) * stride + std::size_t(x) * 4;
        // Cairo stores ARGB32 as a native 32-bit word, which on a little-endian machine puts the
        // bytes in the order blue, green, red, alpha.
        return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
    }
    void composeOver(Canvas& canvas) const {
        cairo_surface_flush(surface);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto p = at(x, y);
                Colour& c = canvas.at(x, y);
                // The layer's colour already includes its alpha, so it is not multiplied by it
                // again. White at alpha 0.5 over a level of 100 gives 127.5 + 50 = 177.5.
                for (int i = 0; i < 3; ++i) c[i] = p[i] * 255 + c[i] * (1 - p[3]);
            }
    }
    void composeAdd(Canvas& canvas) const {
        cairo_surface_flush(surface);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto p = at(x, y);
                Colour& c = canvas.at(x, y);
                // Ignores alpha and simply sums the light, so the result can pass 255 until
                // drawImage clamps it.
                for (int i = 0; i < 3; ++i) c[i] += p[i] * 255;
            }
    }
};

void drawTexture(Canvas& canvas, Options& o, std::mt19937& random) {
    const Colour base = o.colour("base", {128, 128, 128});
    const double amp = o.number("amp", 20);
    // The number is truncated, so 1.9 means one pass; the upper limit bounds the time spent on
    // large images.
    const int passes = std::clamp(int(o.number("blur", 1)), 0, 8);
    const int size = canvas.size;
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> grain(std::size_t(size) * size);
    for (auto& g : grain) g = gauss(random);
    boxBlur(grain, size, passes);
    // The blur narrows the spread: bring it back to unit size so amp means the same at any blur.
    double spread = 0;
    // The root mean square serves as the spread, taking the mean of the grain as zero. With amp 20
    // the grain then deviates by about 20 levels.
    for (double g : grain) spread += g * g;
    spread = std::sqrt(spread / grain.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double g = grain[std::size_t(y) * size + x] / (spread > 0 ? spread : 1) * amp;
            // One value shifts all three channels, so the grain changes brightness without adding
            // colour noise.
            canvas.at(x, y) = {base[0] + g, base[1] + g, base[2] + g};
        }

    const Colour mark = o.colour("mark", {40, 40, 40});
    std::uniform_real_distribution<double> unit(0, 1);
    Layer layer(size);
    cairo_set_line_cap(layer.cr, CAIRO_LINE_CAP_ROUND);
    // Fibres: long gentle curves; scratches: short straight hairlines.
    for (int i = 0, n = int(o.number("fibres", 0)); i < n; ++i) {
        // Positions, lengths and most widths scale with the side, so a recipe looks alike at
        // different sizes. Here the length is 5 to 25 percent of the side.
        const double x = unit(random) * size, y = unit(random) * size, length = (0.05 + unit(random) * 0.2) * size;
        const double angle = unit(random) * 2 * M_PI, bend = (unit(random) - 0.5) * length;
        cairo_move_to(layer.cr, x, y);
        // The control points sit a third and two thirds along, pushed to opposite sides, which
        // gives a slight S shape. At angle 0, length 90 and bend 30 they are (x + 30, y + 30) and
        // (x + 60, y - 30), ending at (x + 90, y).
        cairo_curve_to(layer.cr, x + std::cos(angle) * length / 3 - std::sin(angle) * bend, y + std::sin(angle) * length / 3 + std::cos(angle) * bend,
                       x + std::cos(angle) * length * 2 / 3 + std::sin(angle) * bend, y + std::sin(angle) * length * 2 / 3 - std::cos(angle) * bend,
                       x + std::cos(angle) * length, y + std::sin(angle) * length);
        cairo_set_source_rgba(layer.cr, mark[0] / 255, mark[1] / 255, mark[2] / 255, 0.15 + unit(random) * 0.25);
        cairo_set_line_width(layer.cr, 0.5 + unit(random) * size / 700.0);
        cairo_stroke(layer.cr);
    }
    for (int i = 0, n = int(o.number("scratches", 0)); i < n; ++i) {
        const double x = unit(random) * size, y = unit(random) * size, length = (0.02 + unit(random) * 0.3) * size;
        // Scratches stay within 0.25 radians, about 14 degrees, of vertical.
        const double angle = M_PI / 2 + (unit(random) - 0.5) * 0.5;
        cairo_move_to(layer.cr, x, y);
        cairo_line_to(layer.cr, x + std::cos(angle) * length, y + std::sin(angle) * length);
        cairo_set_source_rgba(layer.cr, mark[0] / 255, mark[1] / 255, mark[2] / 255, 0.3 + unit(random) * 0.5);
        cairo_set_line_width(layer.cr, 0.6 + unit(random) * size / 900.0);
        cairo_stroke(layer.cr);
    }
    for (int i = 0, n = int(o.number("blots", 0)); i < n; ++i) {
        const double x = unit(random) * size, y = unit(random) * size, r = (0.01 + unit(random) * 0.06) * size;
        cairo_pattern_t* spot = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(spot, 0, mark[0] / 255, mark[1] / 255, mark[2] / 255, 0.25 + unit(random) * 0.4);
        // Fading to zero alpha at the radius gives the blot a soft rim instead of a visible
        // circle.
        cairo_pattern_add_color_stop_rgba(spot, 1, mark[0] / 255, mark[1] / 255, mark[2] / 255, 0);
        cairo_set_source(layer.cr, spot);
        cairo_arc(layer.cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(layer.cr);
        // cairo_set_source took its own reference, so this drops ours; without it each blot would
        // leak a pattern.
        cairo_pattern_destroy(spot);
    }
    for (int i = 0, n = int(o.number("specks", 0)); i < n; ++i) {
        const double x = unit(random) * size, y = unit(random) * size, r = 0.5 + unit(random) * size / 500.0;
        cairo_set_source_rgba(layer.cr, mark[0] / 255, mark[1] / 255, mark[2] / 255, 0.4 + unit(random) * 0.5);
        cairo_arc(layer.cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(layer.cr);
    }
    // Marks are blended in before the vignette, so they darken towards the corners along with the
    // base.
    layer.composeOver(canvas);

    const double vignette = std::clamp(o.number("vignette", 0), 0.0, 1.0);
    if (vignette > 0)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
                // 0.7071 is the distance from the centre to a corner, so a corner is multiplied by
                // 1 - vignette. Squaring keeps the middle bright: halfway out, a quarter of the
                // darkening applies.
                const double fade = 1 - vignette * std::pow(std::min(1.0, std::sqrt(dx * dx + dy * dy) / 0.7071), 2.0);
                for (auto& c : canvas.at(x, y)) c *= fade;
            }
}

void drawLights(Canvas& canvas, Options& o, std::mt19937& random) {
    const int size = canvas.size;
    const Colour bg = o.colour("bg", {0, 0, 0});
    for (auto& c : canvas.pixels) c = bg;
    const auto colours = o.palette("colors", {{255, 255, 255}});
    const auto [alphaMin, alphaMax] = o.pair("alpha", {0.4, 0.9});
    const double rmin = o.number("rmin", 0.01), rmax = std::max(rmin, o.number("rmax", 0.05));
    const double soft = std::clamp(o.number("soft", 0.5), 0.0, 1.0), edge = std::clamp(o.number("edge", 0.0), 0.0, 1.0);
    const bool ring = o.flag("ring");
    std::uniform_real_distribution<double> unit(0, 1);
    Layer layer(size);
    for (int i = 0, n = int(o.number("count", 20)); i < n; ++i) {
        double x = unit(random), y = unit(random);
        // The extra random number is drawn when edge is set, so switching edge on also changes the
        // radii, colours and later positions.
        if (edge > 0) {
            // Pull the light towards the nearest border.
            const double pull = edge * unit(random);
            // Moves along the axis on which the light is already further from the middle: x = 0.2,
            // y = 0.5 with a pull of 0.5 gives x = 0.1.
            if (std::abs(x - 0.5) > std::abs(y - 0.5)) x = x < 0.5 ? x * (1 - pull) : x + (1 - x) * pull;
            else y = y < 0.5 ? y * (1 - pull) : y + (1 - y) * pull;
        }
        x *= size;
        y *= size;
        // Squaring the random number favours small lights: with radii 0.01 to 0.05, a draw of 0.5
        // gives 0.02 rather than 0.03.
        const double r = (rmin + (rmax - rmin) * std::pow(unit(random), 2.0)) * size;
        // The modulo keeps the index valid even if the product rounds up to the number of colours.
        const Colour& c = colours[std::size_t(unit(random) * colours.size()) % colours.size()];
        const double alpha = alphaMin + (alphaMax - alphaMin) * unit(random);
        cairo_pattern_t* light = cairo_pattern_create_radial(x, y, 0, x, y, r);
        if (ring) {
            // A ring is faint in the middle, brightest at 93 percent of the radius and gone at the
            // rim.
            cairo_pattern_add_color_stop_rgba(light, 0, c[0] / 255, c[1] / 255, c[2] / 255, alpha * 0.15);
            cairo_pattern_add_color_stop_rgba(light, 0.8, c[0] / 255, c[1] / 255, c[2] / 255, alpha * 0.35);
            cairo_pattern_add_color_stop_rgba(light, 0.93, c[0] / 255, c[1] / 255, c[2] / 255, alpha);
            cairo_pattern_add_color_stop_rgba(light, 1, c[0] / 255, c[1] / 255, c[2] / 255, 0);
        } else {
            cairo_pattern_add_color_stop_rgba(light, 0, c[0] / 255, c[1] / 255, c[2] / 255, alpha);
            // Full strength lasts up to 1 - soft of the radius: soft 0 gives a hard disc, soft 1 a
            // fade from the very centre.
            cairo_pattern_add_color_stop_rgba(light, 1 - soft, c[0] / 255, c[1] / 255, c[2] / 255, alpha);
            cairo_pattern_add_color_stop_rgba(light, 1, c[0] / 255, c[1] / 255, c[2] / 255, 0);
        }
        cairo_set_source(layer.cr, light);
        // Overlapping lights add up instead of covering each other.
        cairo_set_operator(layer.cr, CAIRO_OPERATOR_ADD);
        cairo_arc(layer.cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(layer.cr);
        cairo_pattern_destroy(light);
    }
    layer.composeAdd(canvas);
}

void drawFlowers(Canvas& canvas, Options& o, std::mt19937& random) {
    const int size = canvas.size;
    const Colour bg = o.colour("bg", {0, 0, 0});
    for (auto& c : canvas.pixels) c = bg;
    const auto colours = o.palette("colors", {{255, 190, 210}});
    const auto [alphaMin, alphaMax] = o.pair("alpha", {0.5, 0.9});
    const double rmin = o.number("rmin", 0.02), rmax = std::max(rmin, o.number("rmax", 0.06));
    std::uniform_real_distribution<double> unit(0, 1);
    Layer layer(size);
    for (int i = 0, n = int(o.number("count", 20)); i < n; ++i) {
        const double x = unit(random) * size, y = unit(random) * size;
        const double r = (rmin + (rmax - rmin) * unit(random)) * size, turn = unit(random) * 2 * M_PI;
        const Colour& c = colours[std::size_t(unit(random) * colours.size()) % colours.size()];
        const double alpha = alphaMin + (alphaMax - alphaMin) * unit(random);
        cairo_set_source_rgba(layer.cr, c[0] / 255, c[1] / 255, c[2] / 255, alpha);
        for (int petal = 0; petal < 5; ++petal) {
            cairo_save(layer.cr);
            cairo_translate(layer.cr, x, y);
            // Petals are 72 degrees apart, from a random starting turn for each flower.
            cairo_rotate(layer.cr, turn + petal * 2 * M_PI / 5);
            cairo_translate(layer.cr, r * 0.5, 0);
            // The unit circle becomes an ellipse with half axes 0.5 r and 0.3 r, centred 0.5 r
            // out, so a petal reaches from the flower's middle to r.
            cairo_scale(layer.cr, r * 0.5, r * 0.3);
            cairo_arc(layer.cr, 0, 0, 1, 0, 2 * M_PI);
            // The path keeps its shape after the transform is undone, so filling afterwards works.
            // Without the restore, the transforms of successive petals would pile up.
            cairo_restore(layer.cr);
            cairo_fill(layer.cr);
        }
        cairo_set_source_rgba(layer.cr, 1, 0.95, 0.7, alpha);
        cairo_arc(layer.cr, x, y, r * 0.18, 0, 2 * M_PI);
        cairo_fill(layer.cr);
    }
    layer.composeOver(canvas);
}

void drawBeams(Canvas& canvas, Options& o, std::mt19937& random) {
    const int size = canvas.size;
    const Colour bg = o.colour("bg", {0, 0, 0});
    for (auto& c : canvas.pixels) c = bg;
    const auto colours = o.palette("colors", {{255, 220, 170}});
    const auto [alphaMin, alphaMax] = o.pair("alpha", {0.15, 0.4});
    const auto [ox, oy] = o.pair("origin", {0.0, 0.0});
    std::uniform_real_distribution<double> unit(0, 1);
    Layer layer(size);
    cairo_set_operator(layer.cr, CAIRO_OPERATOR_ADD);
    // The reach of 1.6 sides exceeds the diagonal of 1.414, so rays from a corner cross the whole
    // image.
    const double x = ox * size, y = oy * size, reach = 1.6 * size;
    // Rays spread around the direction from the origin to the image centre; an origin of (0, 0)
    // gives 45 degrees.
    const double toward = std::atan2(0.5 * size - y, 0.5 * size - x);
    for (int i = 0, n = int(o.number("count", 6)); i < n; ++i) {
        // A ray leaves that direction by at most 0.7 radians and is 0.03 to 0.15 radians wide.
        const double angle = toward + (unit(random) - 0.5) * 1.4, width = 0.03 + unit(random) * 0.12;
        const Colour& c = colours[std::size_t(unit(random) * colours.size()) % colours.size()];
        const double alpha = alphaMin + (alphaMax - alphaMin) * unit(random);
        cairo_pattern_t* fade = cairo_pattern_create_radial(x, y, 0, x, y, reach);
        cairo_pattern_add_color_stop_rgba(fade, 0, c[0] / 255, c[1] / 255, c[2] / 255, alpha);
        cairo_pattern_add_color_stop_rgba(fade, 1, c[0] / 255, c[1] / 255, c[2] / 255, 0);
        cairo_set_source(layer.cr, fade);
        cairo_move_to(layer.cr, x, y);
        cairo_arc(layer.cr, x, y, reach, angle - width / 2, angle + width / 2);
        cairo_close_path(layer.cr);
        cairo_fill(layer.cr);
        cairo_pattern_destroy(fade);
    }
    // A glow where the rays start.
    const Colour& c = colours.front();
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, 0.5 * size);
    // The product may exceed 1, and cairo limits it to full opacity; the default of 0.4 gives 0.6.
    cairo_pattern_add_color_stop_rgba(glow, 0, c[0] / 255, c[1] / 255, c[2] / 255, alphaMax * 1.5);
    cairo_pattern_add_color_stop_rgba(glow, 1, c[0] / 255, c[1] / 255, c[2] / 255, 0);
    cairo_set_source(layer.cr, glow);
    // Painting covers the whole layer, but past the glow's radius the transparent last stop
    // continues, so nothing is added there.
    cairo_paint(layer.cr);
    cairo_pattern_destroy(glow);
    layer.composeAdd(canvas);
}

}  // namespace

Raster flatRaster(int width, int height, std::array<std::uint8_t, 3> rgb) {
    Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (std::size_t i = 0; i < raster.pixels.size(); i += 4) {
        raster.pixels[i] = rgb[2];
        raster.pixels[i + 1] = rgb[1];
        raster.pixels[i + 2] = rgb[0];
        raster.pixels[i + 3] = 255;
    }
    return raster;
}

// Answers a raster without pixels when an option or the kind is bad; callers test for that.
Raster drawImage(const ImageRecipe& recipe, std::string* error) {
    Options options{recipe.options, error};
    // Without a seed option the path supplies one, so the same recipe repeats its picture while
    // different paths normally differ. A double holds any 32-bit hash exactly.
    std::mt19937 random(static_cast<std::uint32_t>(options.number("seed", fnv1a(recipe.path))));
    Canvas canvas(recipe.size);
    if (recipe.kind == "radial") drawRadial(canvas, options);
    else if (recipe.kind == "linear") drawLinear(canvas, options);
    else if (recipe.kind == "rainbow") drawRainbow(canvas, options);
    else if (recipe.kind == "texture") drawTexture(canvas, options, random);
    else if (recipe.kind == "lights") drawLights(canvas, options, random);
    else if (recipe.kind == "flowers") drawFlowers(canvas, options, random);
    else if (recipe.kind == "beams") drawBeams(canvas, options, random);
    else options.fail("unknown kind \"" + recipe.kind + "\"");

    // Read before the failure test, so that a malformed noise value is reported too.
    const double noise = options.number("noise", 0);
    if (options.failed) return {};
    // The distribution needs a positive deviation, hence the test. Each pixel gets one value for
    // all three channels, which keeps the noise grey.
    if (noise > 0) {
        std::normal_distribution<double> gauss(0, noise);
        for (auto& c : canvas.pixels) {
            const double n = gauss(random);
            for (auto& v : c) v += n;
        }
    }
    Raster raster{recipe.size, recipe.size, std::vector<std::uint8_t>(std::size_t(recipe.size) * recipe.size * 4)};
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Colour& c = canvas.pixels[i];
        // Grain, added light and noise can push levels out of range; a plain cast would wrap them,
        // so 260 would become 4 instead of 255.
        raster.pixels[i * 4] = static_cast<std::uint8_t>(std::clamp(std::lround(c[2]), 0l, 255l));
        raster.pixels[i * 4 + 1] = static_cast<std::uint8_t>(std::clamp(std::lround(c[1]), 0l, 255l));
        raster.pixels[i * 4 + 2] = static_cast<std::uint8_t>(std::clamp(std::lround(c[0]), 0l, 255l));
        raster.pixels[i * 4 + 3] = 255;
    }
    return raster;
}

}  // namespace filterres
