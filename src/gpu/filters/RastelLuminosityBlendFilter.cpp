/*
 * Recolours the base image so that it keeps its own hue but takes the luminance of the second
 * input, in one fragment pass run by the two-input base class.
 */
#include "gpu/filters/RastelLuminosityBlendFilter.h"

namespace {

// setlum shifts all three channels equally, then clipcolor pulls them towards the luminance until
// they fit 0-1, which leaves the luminance unchanged. A base of (1, 0, 0), luminance 0.3, under an
// overlay of 0.8 becomes (1.5, 0.5, 0.5), then about (1, 0.714, 0.714).
const char* const kLuminosityBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
highp float lum(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
highp vec3 clipcolor(highp vec3 c) {
    highp float l = lum(c);
    highp float n = min(min(c.r, c.g), c.b);
    highp float x = max(max(c.r, c.g), c.b);
    if (n < 0.0) c = l + ((c - l) * l) / (l - n);
    if (x > 1.0) c = l + ((c - l) * (1.0 - l)) / (x - l);
    return c;
}
highp vec3 setlum(highp vec3 c, highp float l) { return clipcolor(c + (l - lum(c))); }
highp float sat(highp vec3 c) { return max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b); }
highp vec3 setsat(highp vec3 c, highp float s) {
    highp float mx = max(max(c.r, c.g), c.b);
    highp float mn = min(min(c.r, c.g), c.b);
    if (mx > mn) return (c - mn) * s / (mx - mn);
    return vec3(0.0);
}

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(B.rgb * (1.0 - O.a) + setlum(B.rgb, lum(O.rgb)) * O.a, B.a);
}
)";

}  // namespace

RastelLuminosityBlendFilter::RastelLuminosityBlendFilter() : RastelTwoInputFilter(kLuminosityBlendFilterFragmentShaderString) {}
