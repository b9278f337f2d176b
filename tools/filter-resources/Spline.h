#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Monotone cubic Hermite interpolation (Fritsch-Carlson tangents) of tone curves given at a few
// evenly spread input levels, sampled at every level 0-255 and rounded.
namespace filterres {

using Curve = std::array<std::uint8_t, 256>;

// Input levels of a curve of count sample points: 9 gives 0, 32, ..., 224, 255 and 17 gives
// 0, 16, ..., 240, 255. Any other count answers an empty list.
std::vector<int> sampleInputs(std::size_t count);

// The curve through (xs[i], ys[i]) at every level 0-255. xs must rise strictly from 0 to 255 and
// ys lie in 0-255; the result hits every sample point exactly, and is non-decreasing wherever
// the samples are (monotone data never overshoots between two points). Answers nullopt with a
// reason for points that break these rules.
std::optional<Curve> monotoneCurve(const std::vector<int>& xs, const std::vector<int>& ys, std::string* error = nullptr);

// The same for values at the standard inputs of sampleInputs(values.size()).
std::optional<Curve> monotoneCurve(const std::vector<int>& values, std::string* error = nullptr);

}  // namespace filterres
