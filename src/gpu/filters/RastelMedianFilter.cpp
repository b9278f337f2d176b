/*
 * Finds the median of nine texels per pixel without a full sort. Two shader forms share one set of
 * min/max exchange macros: one samples interpolated neighbour coordinates, the other fetches
 * texels by integer position. The constructor installs the sampled form, and
 * texelFetchFragmentShaderForPass offers the other where both would read the same texels.
 */
#include "gpu/filters/RastelMedianFilter.h"

namespace {

// The network starts from six samples, drops the extremes and brings in the others one by one.
const char* const kMedianNetwork = R"(
#define s2(a, b) temp = a; a = min(a, b); b = max(temp, b);
#define mn3(a, b, c) s2(a, b); s2(a, c);
#define mx3(a, b, c) s2(b, c); s2(a, c);
#define mnmx3(a, b, c) mx3(a, b, c); s2(a, b);
#define mnmx4(a, b, c, d) s2(a, b); s2(c, d); s2(a, c); s2(b, d);
#define mnmx5(a, b, c, d, e) s2(a, b); s2(c, d); mn3(a, c, e); mx3(b, d, e);
#define mnmx6(a, b, c, d, e, f) s2(a, d); s2(b, e); s2(c, f); mn3(a, b, c); mx3(d, e, f);
)";

// Each mnmx step leaves the minimum in its first slot and the maximum in its last. The next sample
// overwrites the maximum in v[5], and the minimum's slot is not read again, so the working set
// goes 6, 5, 4, 3 and the middle of the last three lands in v[4]. Dropping is sound because the
// smallest of six has five values at or above it, so it need not be the fifth of nine; the same
// holds for the largest. Changing the argument order breaks this. The exchanges work per
// component, so the result can be a colour that no single texel has.
const std::string kMedianFragmentShaderString = std::string(R"(
precision highp float;
varying highp vec2 textureCoordinate;
varying highp vec2 leftTextureCoordinate;
varying highp vec2 rightTextureCoordinate;
varying highp vec2 topTextureCoordinate;
varying highp vec2 topLeftTextureCoordinate;
varying highp vec2 topRightTextureCoordinate;
varying highp vec2 bottomTextureCoordinate;
varying highp vec2 bottomLeftTextureCoordinate;
varying highp vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;
)") + kMedianNetwork + R"(
void main()
{
    vec3 v[6];
    v[0] = texture2D(inputImageTexture, bottomLeftTextureCoordinate).rgb;
    v[1] = texture2D(inputImageTexture, topRightTextureCoordinate).rgb;
    v[2] = texture2D(inputImageTexture, topLeftTextureCoordinate).rgb;
    v[3] = texture2D(inputImageTexture, bottomRightTextureCoordinate).rgb;
    v[4] = texture2D(inputImageTexture, leftTextureCoordinate).rgb;
    v[5] = texture2D(inputImageTexture, rightTextureCoordinate).rgb;
    vec3 temp;
    mnmx6(v[0], v[1], v[2], v[3], v[4], v[5]);
    v[5] = texture2D(inputImageTexture, bottomTextureCoordinate).rgb;
    mnmx5(v[1], v[2], v[3], v[4], v[5]);
    v[5] = texture2D(inputImageTexture, topTextureCoordinate).rgb;
    mnmx4(v[2], v[3], v[4], v[5]);
    v[5] = texture2D(inputImageTexture, textureCoordinate).rgb;
    mnmx3(v[3], v[4], v[5]);
    gl_FragColor = vec4(v[4], 1.0);
}
)";

// The texel-fetch form: the same samples in the same order through the same network.
const std::string kMedianTexelFetchFragmentShaderString = std::string(kRastelTexelFetchFragmentShaderHeader) + kMedianNetwork + kRastelTexelFetchMainOpening + R"(
    // The neighbours' columns and rows, clamped once.
    ivec2 low = max(p - 1, ivec2(0));
    ivec2 high = min(p + 1, lastTexel);
    vec3 v[6];
    v[0] = texelFetch(inputImageTexture, ivec2(low.x, high.y), 0).rgb;
    v[1] = texelFetch(inputImageTexture, ivec2(high.x, low.y), 0).rgb;
    v[2] = texelFetch(inputImageTexture, low, 0).rgb;
    v[3] = texelFetch(inputImageTexture, high, 0).rgb;
    v[4] = texelFetch(inputImageTexture, ivec2(low.x, p.y), 0).rgb;
    v[5] = texelFetch(inputImageTexture, ivec2(high.x, p.y), 0).rgb;
    vec3 temp;
    mnmx6(v[0], v[1], v[2], v[3], v[4], v[5]);
    v[5] = texelFetch(inputImageTexture, ivec2(p.x, high.y), 0).rgb;
    mnmx5(v[1], v[2], v[3], v[4], v[5]);
    v[5] = texelFetch(inputImageTexture, ivec2(p.x, low.y), 0).rgb;
    mnmx4(v[2], v[3], v[4], v[5]);
    v[5] = texelFetch(inputImageTexture, p, 0).rgb;
    mnmx3(v[3], v[4], v[5]);
    fragmentColor = vec4(v[4], 1.0);
}
)";

}  // namespace

RastelMedianFilter::RastelMedianFilter() : Rastel3x3TextureSamplingFilter(kMedianFragmentShaderString) {}

// Integer fetches do no filtering, so they match the sampled form only when its coordinates fall
// on texel centres. In other cases the empty string means that no fetch form is offered.
std::string RastelMedianFilter::texelFetchFragmentShaderForPass(GLuint programIndex) {
    return samplesInputTexelCentres(programIndex) ? kMedianTexelFetchFragmentShaderString : std::string();
}
