#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

// RastelACVFile: reads a curve file ("acv"): big-endian 16-bit integers, a version, a curve count
// (at least four), then per curve a point count n and n pairs (output level, input level) of
// 0-255. Each point becomes (input / 255, output / 255). Curve 0 is the composite curve, curves
// 1-3 red, green and blue; further curves are read and ignored.
//
// Every read is checked against the data's length. Empty data, fewer than four curves or data
// shorter than its counts announce give a reader without curves (all four absent) and one log
// line saying why; nothing past the end is ever read.
class RastelACVFile {
public:
    using CGPoint = platform::graphics::Point;
    using Points = std::vector<CGPoint>;

    // initWithACVFileData:
    explicit RastelACVFile(const platform::foundation::Data& data);

    std::int16_t version() const { return version_; }
    std::int16_t totalCurves() const { return totalCurves_; }
    const std::optional<Points>& rgbCompositeCurvePoints() const { return rgbCompositeCurvePoints_; }
    const std::optional<Points>& redCurvePoints() const { return redCurvePoints_; }
    const std::optional<Points>& greenCurvePoints() const { return greenCurvePoints_; }
    const std::optional<Points>& blueCurvePoints() const { return blueCurvePoints_; }

private:
    std::int16_t version_ = 0;
    std::int16_t totalCurves_ = 0;
    std::optional<Points> rgbCompositeCurvePoints_;
    std::optional<Points> redCurvePoints_;
    std::optional<Points> greenCurvePoints_;
    std::optional<Points> blueCurvePoints_;
};
