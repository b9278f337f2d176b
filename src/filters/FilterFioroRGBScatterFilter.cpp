/*
 * Offsets the red and blue samples in a fragment shader by a distance taken from the first face's
 * position. The setter turns the face box into that distance and writes it to the uniform the
 * shader reads.
 */
#include "filters/FilterFioroRGBScatterFilter.h"

#include <cmath>

namespace {

// The shift lies between 0.025 and 0.04. Red past the right edge falls back to the unshifted
// pixel, while blue stops at the left edge.
const char* const kScatterFragmentShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float faceDistance;

void main()
{
    highp float shift = max(faceDistance, 0.25) / 10.0;
    highp vec2 uv = textureCoordinate;
    lowp vec4 base = texture2D(inputImageTexture, fract(uv));
    highp vec2 redAt = uv.x + shift > 1.0 ? uv : vec2(fract(uv.x + shift), uv.y);
    lowp float red = texture2D(inputImageTexture, redAt).r;
    lowp float blue = texture2D(inputImageTexture, vec2(max(uv.x - shift, 0.0), uv.y)).b;
    gl_FragColor = vec4(red, base.g, blue, 1.0);
}
)";

}  // namespace

FilterFioroRGBScatterFilter::FilterFioroRGBScatterFilter() : RastelFilter(kScatterFragmentShader) {}

void FilterFioroRGBScatterFilter::init() {
    RastelFilter::init();
    setFloat_forUniformName(faceDistance_, "faceDistance");
}

void FilterFioroRGBScatterFilter::setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(
    int index, CGPoint faceLT, CGPoint faceRB, CGPoint, CGPoint) {
    if (index != 0) return;
    // Averages the corners and maps -1..1 to 0..1: x from 0.2 to 0.6 gives 0.7. With y centred, d
    // is 0.3 and the shift 0.03. Above 0.4 the previous distance stays.
    const double cx = (static_cast<double>(faceLT.x) + faceRB.x + 2.0) / 4.0;
    const double cy = (static_cast<double>(faceLT.y) + faceRB.y + 2.0) / 4.0;
    const double d = 1.5 * std::hypot(cx - 0.5, cy - 0.5);
    if (d <= 0.4) {
        faceDistance_ = static_cast<float>(d);
        setFloat_forUniformName(faceDistance_, "faceDistance");
    }
}
