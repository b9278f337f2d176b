/*
 * Recolours an image through a 256-entry lookup texture built from four curves: red, green, blue
 * and a composite applied on top. Control points, set directly or read from an ACV file, are
 * turned by getPreparedSplineCurve into one offset per input level, and installCurve stores these
 * and rebuilds the table on the processing queue. The table changes only when all four curves have
 * at least 256 entries; otherwise the last one stays in use. At draw time the shader reads each
 * colour channel through its own component of the table.
 */
#include "gpu/RastelToneCurveFilter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <array>

#include "gpu/GLProgram.h"
#include "gpu/RastelACVFile.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"

namespace {

using Points = RastelToneCurveFilter::Points;
using PreparedCurve = RastelToneCurveFilter::PreparedCurve;
using platform::foundation::Data;

// One entry per 8-bit level. It is both the width of the table texture and the least length a
// prepared curve needs to be used.
constexpr int kTableEntries = 256;

// Each channel's value serves as the horizontal position in the one-row table, and only the
// matching component of the entry is kept. Alpha passes through unchanged.
const char* const kToneCurveFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform sampler2D toneCurveTexture;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    lowp float redCurveValue = texture2D(toneCurveTexture, vec2(textureColor.r, 0.0)).r;
    lowp float greenCurveValue = texture2D(toneCurveTexture, vec2(textureColor.g, 0.0)).g;
    lowp float blueCurveValue = texture2D(toneCurveTexture, vec2(textureColor.b, 0.0)).b;
    gl_FragColor = vec4(redCurveValue, greenCurveValue, blueCurveValue, textureColor.a);
}
)";

// Output equals input at all three points, so every prepared offset is 0 and the curve changes
// nothing.
Points straightCurve() { return {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}; }

// The identity table: entry i = (i, i, i, 255) in B, G, R, A order.
std::vector<std::uint8_t> identityTable() {
    std::vector<std::uint8_t> bytes(kTableEntries * 4);
    for (int i = 0; i < kTableEntries; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        bytes[i * 4 + 0] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = level;
        bytes[i * 4 + 3] = 255;
    }
    return bytes;
}

// Clamped to 0-255; NaN reads as 0.
float clampLevel(float value) { return value > 255.0f ? 255.0f : (value >= 0.0f ? value : 0.0f); }

// The contents of a file URL; nullopt for anything else or an unreadable file.
std::optional<Data> contentsOfURL(const platform::foundation::URL& url) {
    if (!url.isFileURL()) return std::nullopt;
    return platform::foundation::FileManager::defaultManager().contentsAtPath(url.path());
}

// The name is given without its extension, which the bundle lookup adds.
std::optional<Data> contentsOfResource(const std::string& name) {
    auto path = platform::foundation::Bundle::mainBundle()->pathForResource(name, "acv");
    if (!path) return std::nullopt;
    return platform::foundation::FileManager::defaultManager().contentsAtPath(*path);
}

}  // namespace

// ---- Creation ----

RastelToneCurveFilter::RastelToneCurveFilter() : RastelFilter(kToneCurveFragmentShaderString) {}

// The data is only stored here; init loads the curves from it and then drops it.
RastelToneCurveFilter::RastelToneCurveFilter(const Data& acvData)
    : RastelFilter(kToneCurveFragmentShaderString), initialACVData_(acvData) {}

std::shared_ptr<RastelToneCurveFilter> RastelToneCurveFilter::initWithACVURL(const platform::foundation::URL& curveFileURL) {
    // Unreadable contents read as empty data, which the curve reader logs and rejects.
    return RastelMake<RastelToneCurveFilter>(contentsOfURL(curveFileURL).value_or(Data{}));
}

std::shared_ptr<RastelToneCurveFilter> RastelToneCurveFilter::initWithACV(const std::string& curveFilename) {
    return RastelMake<RastelToneCurveFilter>(contentsOfResource(curveFilename).value_or(Data{}));
}

RastelToneCurveFilter::~RastelToneCurveFilter() {
    // The name is copied so that the queued block works on the texture alone and not on the object
    // being destroyed.
    const GLuint texture = toneCurveTexture;
    if (texture == 0) return;
    RastelRunOnProcessingQueueSync([texture] {
        RastelContext::useImageProcessingContext();
        glDeleteTextures(1, &texture);
    });
    toneCurveTexture = 0;
}

void RastelToneCurveFilter::init() {
    // The base class goes first, because filterProgram is needed for the uniform lookup that
    // follows.
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) toneCurveTextureUniform = static_cast<GLint>(filterProgram->uniformIndex("toneCurveTexture"));
    });
    // Curve data given at construction replaces the straight defaults. If it yields no curves, the
    // setters still run with empty points, which creates the texture with the identity table, so
    // colours pass through.
    if (initialACVData_) {
        loadACVData(initialACVData_);
        initialACVData_.reset();
        return;
    }
    setRgbCompositeControlPoints(straightCurve());
    setRedControlPoints(straightCurve());
    setGreenControlPoints(straightCurve());
    setBlueControlPoints(straightCurve());
}

// ---- Loading curve files ----

void RastelToneCurveFilter::loadACVData(const std::optional<Data>& data) {
    // A curve the reader does not provide becomes an empty point list and thus an empty prepared
    // curve. On a filter already in use this leaves the previous table in effect, and it stays so
    // until all four curves are usable again.
    const RastelACVFile curves(data.value_or(Data{}));
    setRgbCompositeControlPoints(curves.rgbCompositeCurvePoints().value_or(Points{}));
    setRedControlPoints(curves.redCurvePoints().value_or(Points{}));
    setGreenControlPoints(curves.greenCurvePoints().value_or(Points{}));
    setBlueControlPoints(curves.blueCurvePoints().value_or(Points{}));
}

void RastelToneCurveFilter::setPointsWithACV(const std::string& curveFilename) {
    loadACVData(contentsOfResource(curveFilename));
}

void RastelToneCurveFilter::setPointsWithACVURL(const platform::foundation::URL& curveFileURL) {
    loadACVData(contentsOfURL(curveFileURL));
}

// ---- Curves ----

void RastelToneCurveFilter::installCurve(PreparedCurve RastelToneCurveFilter::*curve, PreparedCurve prepared) {
    // Storing the curve and rebuilding the table form one task on the processing queue, so no
    // other work there sees one without the other. updateToneCurveTexture queues synchronously as
    // well, which relies on a nested call from that queue running in place.
    RastelRunOnProcessingQueueSync([&] {
        this->*curve = std::move(prepared);
        updateToneCurveTexture();
    });
}

void RastelToneCurveFilter::setRgbCompositeControlPoints(const Points& newValue) {
    rgbCompositeControlPoints_ = newValue;
    installCurve(&RastelToneCurveFilter::_rgbCompositeCurve, getPreparedSplineCurve(newValue));
}

void RastelToneCurveFilter::setRedControlPoints(const Points& newValue) {
    redControlPoints_ = newValue;
    installCurve(&RastelToneCurveFilter::_redCurve, getPreparedSplineCurve(newValue));
}

void RastelToneCurveFilter::setGreenControlPoints(const Points& newValue) {
    greenControlPoints_ = newValue;
    installCurve(&RastelToneCurveFilter::_greenCurve, getPreparedSplineCurve(newValue));
}

void RastelToneCurveFilter::setBlueControlPoints(const Points& newValue) {
    blueControlPoints_ = newValue;
    installCurve(&RastelToneCurveFilter::_blueCurve, getPreparedSplineCurve(newValue));
}

// Sets the three colour curves with a single spline computation and a single table rebuild. The
// composite curve is left as it is.
void RastelToneCurveFilter::setRGBControlPoints(const Points& points) {
    redControlPoints_ = greenControlPoints_ = blueControlPoints_ = points;
    PreparedCurve prepared = getPreparedSplineCurve(points);
    RastelRunOnProcessingQueueSync([&] {
        _redCurve = _greenCurve = _blueCurve = prepared;
        updateToneCurveTexture();
    });
}

// Answers output minus input for each level, indexed by level, for control points with x from 0 to
// 1. Points at x 0.2 and 0.8 scale to 51 and 204: levels 0 to 50 are filled in below, the spline
// covers 51 to 204, and 205 to 255 are filled in above, 256 entries in all. Fewer than two
// distinct x values give an empty curve.
RastelToneCurveFilter::PreparedCurve RastelToneCurveFilter::getPreparedSplineCurve(const Points& points) {
    if (points.empty()) return {};

    // Ascending input levels, scaled to 0-255. Points sharing an x would divide by zero in the
    // spline: the first of them is kept.
    Points sorted = points;
    // A stable sort keeps points with equal x in the order given, so the one that survives below
    // is the caller's first.
    std::stable_sort(sorted.begin(), sorted.end(), [](CGPoint a, CGPoint b) { return a.x < b.x; });
    Points scaled;
    for (const CGPoint point : sorted) {
        const CGPoint level{point.x * 255.0f, point.y * 255.0f};
        if (!scaled.empty() && scaled.back().x == level.x) continue;
        scaled.push_back(level);
    }
    if (scaled.size() < sorted.size()) {
        platform::foundation::log("Tone curve: control points sharing an input level; the first of each is used");
    }

    Points curve = splineCurve(scaled);
    if (curve.empty()) return {};

    // Inputs below the first control point map to 0, inputs above the last to 255.
    const CGPoint first = curve.front();
    if (first.x > 0) {
        Points below;
        // These entries become offsets of -k further down, which bring level k to exactly 0.
        for (int k = 0; k < static_cast<int>(first.x); ++k) below.push_back({static_cast<float>(k), 0.0f});
        curve.insert(curve.begin(), below.begin(), below.end());
    }
    const CGPoint last = curve.back();
    if (last.x < 255) {
        for (int k = static_cast<int>(last.x + 1); k <= 255; ++k) curve.push_back({static_cast<float>(k), 255.0f});
    }

    PreparedCurve prepared;
    prepared.reserve(curve.size());
    // Stored as a difference so that the table can add it to a level: an input of 100 mapped to
    // 120 is kept as 20.
    for (const CGPoint point : curve) prepared.push_back(point.y - point.x);
    return prepared;
}

// Samples the natural cubic spline at whole input levels from the first control point to the last.
// A control point may lie between levels: with 127.5, the left segment ends at 126 and the right
// one starts at 127, where t is slightly negative.
RastelToneCurveFilter::Points RastelToneCurveFilter::splineCurve(const Points& points) {
    const std::vector<double> derivatives = secondDerivative(points);
    if (derivatives.empty()) return {};

    Points output;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const CGPoint current = points[i], next = points[i + 1];
        for (int j = static_cast<int>(current.x); j < static_cast<int>(next.x); ++j) {
            // Never 0, because getPreparedSplineCurve has dropped points that share an x.
            const double h = static_cast<double>(next.x) - current.x;
            const double t = (j - static_cast<double>(current.x)) / h;
            const double a = 1.0 - t;
            double y = a * current.y + t * next.y +
                       (h * h / 6.0) * ((a * a * a - a) * derivatives[i] + (t * t * t - t) * derivatives[i + 1]);
            // A spline can overshoot its control points, so the result is held to the valid range
            // of levels.
            y = std::clamp(y, 0.0, 255.0);
            output.push_back({static_cast<float>(j), static_cast<float>(y)});
        }
    }
    // Each segment stops short of its end, which the next segment supplies, so the last control
    // point has to be added separately.
    output.push_back(points.back());
    return output;
}

// Answers the spline's second derivative at each control point, or nothing for fewer than two
// points. For (0, 0), (127.5, 191.25), (255, 255) the middle row is 21.25, 85, 21.25 with
// right-hand side 0.5 - 1.5 = -1, giving 0, -1/85, 0: the curve bends downwards in the middle.
std::vector<double> RastelToneCurveFilter::secondDerivative(const Points& points) {
    const std::size_t n = points.size();
    if (n < 2) return {};

    // The tridiagonal system of the natural spline: rows of (sub, diagonal, super) and a
    // right-hand side; the end rows pin the second derivative to 0.
    std::vector<std::array<double, 3>> matrix(n);
    std::vector<double> result(n);
    matrix[0] = {0.0, 1.0, 0.0};
    matrix[n - 1] = {0.0, 1.0, 0.0};
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const CGPoint p0 = points[i - 1], p1 = points[i], p2 = points[i + 1];
        matrix[i][0] = static_cast<float>(p1.x - p0.x) / 6.0;
        matrix[i][1] = static_cast<float>(p2.x - p0.x) / 3.0;
        matrix[i][2] = static_cast<float>(p2.x - p1.x) / 6.0;
        result[i] = static_cast<double>(static_cast<float>(p2.y - p1.y)) / static_cast<float>(p2.x - p1.x) -
                    static_cast<double>(static_cast<float>(p1.y - p0.y)) / static_cast<float>(p1.x - p0.x);
    }

    // Forward elimination, then back substitution.
    for (std::size_t i = 1; i < n; ++i) {
        // Removes the entry left of the diagonal using the row above, which is already reduced;
        // the rows therefore have to be taken in ascending order.
        const double k = matrix[i][0] / matrix[i - 1][1];
        matrix[i][1] -= k * matrix[i - 1][2];
        matrix[i][0] = 0.0;
        result[i] -= k * result[i - 1];
    }
    // Counts from n - 2 down to 0; testing before the decrement keeps the unsigned index from
    // wrapping.
    for (std::size_t i = n - 1; i-- > 0;) {
        const double k = matrix[i][2] / matrix[i + 1][1];
        matrix[i][1] -= k * matrix[i + 1][0];
        matrix[i][2] = 0.0;
        result[i] -= k * result[i + 1];
    }

    std::vector<double> derivatives(n);
    for (std::size_t i = 0; i < n; ++i) derivatives[i] = result[i] / matrix[i][1];
    return derivatives;
}

// ---- The table texture ----

void RastelToneCurveFilter::updateToneCurveTexture() {
    RastelRunOnProcessingQueueSync([this] {
        RastelContext::useImageProcessingContext();
        // The same unit that setUniformsForProgramAtIndex binds the table to.
        glActiveTexture(GL_TEXTURE3);
        const bool firstUse = toneCurveTexture == 0;
        if (firstUse) {
            glGenTextures(1, &toneCurveTexture);
            glBindTexture(GL_TEXTURE_2D, toneCurveTexture);
            // Without clamping, linear filtering at coordinate 1.0 would mix the last entry with
            // the first and darken full white.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            // Until a usable set of curves arrives, the table passes colours through.
            toneCurveByteArray = identityTable();
        } else {
            glBindTexture(GL_TEXTURE_2D, toneCurveTexture);
        }

        const bool usable = _redCurve.size() >= kTableEntries && _greenCurve.size() >= kTableEntries &&
                            _blueCurve.size() >= kTableEntries && _rgbCompositeCurve.size() >= kTableEntries;
        if (usable) {
            // Listed blue, green, red to match the byte order of the BGRA upload.
            const PreparedCurve* channels[3] = {&_blueCurve, &_greenCurve, &_redCurve};
            for (int i = 0; i < kTableEntries; ++i) {
                for (int channel = 0; channel < 3; ++channel) {
                    // The channel's curve first, then the composite curve on its result.
                    const int level = static_cast<int>(clampLevel(i + (*channels[channel])[i]));
                    const int value = static_cast<int>(clampLevel(level + _rgbCompositeCurve[level]));
                    toneCurveByteArray[i * 4 + channel] = static_cast<std::uint8_t>(value);
                }
                toneCurveByteArray[i * 4 + 3] = 255;
            }
        }
        // The first use uploads even without usable curves, so that the shader has the identity
        // table to sample.
        if (usable || firstUse) {
            platform::gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTableEntries, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                                     toneCurveByteArray.data());
        }
    });
}

std::vector<std::uint8_t> RastelToneCurveFilter::toneCurveBytesForTesting() {
    std::vector<std::uint8_t> bytes;
    // Copied on the processing queue, so the bytes are not read in the middle of a rebuild.
    RastelRunOnProcessingQueueSync([&] { bytes = toneCurveByteArray; });
    return bytes;
}

void RastelToneCurveFilter::setUniformsForProgramAtIndex(GLuint programIndex) {
    // Bound anew for each draw, since texture units belong to the GL context and other filters may
    // have changed this one in between.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, toneCurveTexture);
    glUniform1i(toneCurveTextureUniform, 3);
    RastelFilter::setUniformsForProgramAtIndex(programIndex);
}
