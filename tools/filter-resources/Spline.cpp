/*
 * Turns a few sample points into a 256-entry tone curve. The short monotoneCurve gets its inputs
 * from sampleInputs and passes them to the full one, which checks the points, works out a slope at
 * each and then evaluates one cubic per gap.
 */
#include "Spline.h"

#include <algorithm>
#include <cmath>

namespace filterres {

std::vector<int> sampleInputs(std::size_t count) {
    if (count != 9 && count != 17) return {};
    const int step = count == 9 ? 32 : 16;
    std::vector<int> xs;
    // Stops before the last point, which is 255 and not 256, so the final gap is 31 or 15 wide.
    for (std::size_t i = 0; i + 1 < count; ++i) xs.push_back(static_cast<int>(i) * step);
    xs.push_back(255);
    return xs;
}

std::optional<Curve> monotoneCurve(const std::vector<int>& xs, const std::vector<int>& ys, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<Curve> {
        if (error) *error = reason;
        return std::nullopt;
    };
    const std::size_t n = xs.size();
    if (n < 2 || ys.size() != n) return fail("a curve needs two or more points with one value each");
    if (xs.front() != 0 || xs.back() != 255) return fail("the inputs must run from 0 to 255");
    // A strict rise also keeps the divisions by the gap width below away from zero.
    for (std::size_t i = 1; i < n; ++i)
        if (xs[i] <= xs[i - 1]) return fail("the inputs must rise");
    for (int y : ys)
        if (y < 0 || y > 255) return fail("a value lies outside 0-255");

    // Secant slopes, then tangents: the mean of the neighbouring secants, zero at a peak, a
    // valley or beside a flat piece, and scaled down where they would overshoot (Fritsch-Carlson).
    std::vector<double> secant(n - 1), tangent(n);
    for (std::size_t i = 0; i + 1 < n; ++i) secant[i] = double(ys[i + 1] - ys[i]) / double(xs[i + 1] - xs[i]);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
        tangent[i] = secant[i - 1] * secant[i] <= 0 ? 0.0 : (secant[i - 1] + secant[i]) / 2;
    // Samples 0, 8, 72 at inputs 0, 32, 64 have secants 0.25 and 2, so the middle tangent starts
    // at 1.125. In the first piece a is 1, b is 4.5 and length 21.25, which scales the tangents to
    // about 0.163 and 0.732. Later pieces can only shrink a shared tangent, so earlier ones stay
    // within the limit.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (secant[i] == 0) {
            tangent[i] = tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / secant[i], b = tangent[i + 1] / secant[i];
        const double length = a * a + b * b;
        if (length > 9) {
            const double scale = 3 / std::sqrt(length);
            tangent[i] = scale * a * secant[i];
            tangent[i + 1] = scale * b * secant[i];
        }
    }

    Curve curve{};
    // Only moves forward, as x rises. A sample point is evaluated at the end of its left piece,
    // where t is 1 and the formula gives exactly ys[piece + 1].
    std::size_t piece = 0;
    for (int x = 0; x < 256; ++x) {
        while (piece + 2 < n && x > xs[piece + 1]) ++piece;
        const double h = xs[piece + 1] - xs[piece];
        const double t = (x - xs[piece]) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double value = (2 * t3 - 3 * t2 + 1) * ys[piece] + (t3 - 2 * t2 + t) * h * tangent[piece] +
                             (-2 * t3 + 3 * t2) * ys[piece + 1] + (t3 - t2) * h * tangent[piece + 1];
        // Rounds halves up, and clamps before the cast to a byte.
        curve[x] = static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
    }
    return curve;
}

std::optional<Curve> monotoneCurve(const std::vector<int>& values, std::string* error) {
    const auto xs = sampleInputs(values.size());
    if (xs.empty()) {
        if (error) *error = "a curve has 9 or 17 points, not " + std::to_string(values.size());
        return std::nullopt;
    }
    return monotoneCurve(xs, values, error);
}

}  // namespace filterres
