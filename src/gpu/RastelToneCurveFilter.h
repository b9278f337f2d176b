#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gpu/RastelFilter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// RastelToneCurveFilter: maps each colour channel through its own curve and then through the
// composite curve. Curves are given as control points (x = input level, y = output level, both
// 0-1), interpolated by a natural cubic spline into a 256-entry table; inputs below the first
// point map to 0 and above the last to 1. The table is a 256 x 1 texture on unit 3
// ("toneCurveTexture") that the shader reads once per channel.
//
// The table is rebuilt whenever a curve changes, but only while all four curves are usable (two
// or more points): a missing, damaged or single-point curve leaves the previous table in place.
// Until a first usable set arrives the table is the identity, so such a filter passes its input
// through unchanged. All four curves are straight ((0, 0), (0.5, 0.5), (1, 1)) after init.
//
// Threads: setters may be called from any thread; the spline work runs there, and the table is
// rebuilt (and the texture deleted on destruction) synchronously on the processing queue.
class RastelToneCurveFilter : public RastelFilter {
public:
    using CGPoint = platform::graphics::Point;
    using Points = std::vector<CGPoint>;
    // Entry i: output level minus input level for input level i (0-255); empty for no curve.
    using PreparedCurve = std::vector<float>;

    // init: straight curves.
    RastelToneCurveFilter();
    // initWithACVData: the curves of the file contents (see RastelACVFile).
    explicit RastelToneCurveFilter(const platform::foundation::Data& acvData);
    // initWithACVURL: and initWithACV: (the main bundle's "<name>.acv"). A file that cannot be read
    // logs "failed to init ACVFile with data:<>" and gives a filter without curves.
    static std::shared_ptr<RastelToneCurveFilter> initWithACVURL(const platform::foundation::URL& curveFileURL);
    static std::shared_ptr<RastelToneCurveFilter> initWithACV(const std::string& curveFilename);
    ~RastelToneCurveFilter() override;

    void init() override;

    // Loads a curve file into an existing filter (composite, red, green, blue in that order).
    void setPointsWithACV(const std::string& curveFilename);
    void setPointsWithACVURL(const platform::foundation::URL& curveFileURL);

    const Points& rgbCompositeControlPoints() const { return rgbCompositeControlPoints_; }
    void setRgbCompositeControlPoints(const Points& newValue);
    const Points& redControlPoints() const { return redControlPoints_; }
    void setRedControlPoints(const Points& newValue);
    const Points& greenControlPoints() const { return greenControlPoints_; }
    void setGreenControlPoints(const Points& newValue);
    const Points& blueControlPoints() const { return blueControlPoints_; }
    void setBlueControlPoints(const Points& newValue);
    // The same points for red, green and blue; one rebuild. The composite curve stays.
    void setRGBControlPoints(const Points& points);

    // Points in 0-1 to a prepared curve (256 entries for points inside 0-1); empty for fewer
    // than two usable points. Points sharing an x keep the first of them.
    static PreparedCurve getPreparedSplineCurve(const Points& points);
    // Points in 0-255 with ascending x to the interpolated points; empty for fewer than two.
    static Points splineCurve(const Points& points);
    // The natural spline's second derivatives at the points; empty for fewer than two.
    static std::vector<double> secondDerivative(const Points& points);
    // Rebuilds the table from the prepared curves (see above) on the processing queue.
    void updateToneCurveTexture();

    // The table last uploaded: 256 entries of (blue, green, red, 255).
    std::vector<std::uint8_t> toneCurveBytesForTesting();

protected:
    // Binds the curve table to unit 3 before the stored uniforms are replayed.
    void setUniformsForProgramAtIndex(GLuint programIndex) override;

private:
    void loadACVData(const std::optional<platform::foundation::Data>& data);
    // Stores a prepared curve on the processing queue and rebuilds the table there.
    void installCurve(PreparedCurve RastelToneCurveFilter::*curve, PreparedCurve prepared);

    GLint toneCurveTextureUniform = -1;
    GLuint toneCurveTexture = 0;
    std::vector<std::uint8_t> toneCurveByteArray;
    PreparedCurve _redCurve, _greenCurve, _blueCurve, _rgbCompositeCurve;
    Points rgbCompositeControlPoints_, redControlPoints_, greenControlPoints_, blueControlPoints_;
    std::optional<platform::foundation::Data> initialACVData_;
};
