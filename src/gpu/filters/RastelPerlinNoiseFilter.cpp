/*
 * Generates a noise pattern in the fragment shader from the texture coordinate alone and uses it
 * to mix two colours. init looks up the three uniform locations on the processing queue and then
 * sends the defaults through the setters. Each setter keeps its value in a field for the getter
 * and passes it on to the program.
 */
#include "gpu/filters/RastelPerlinNoiseFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// cnoise hashes the four corners of the lattice cell around P into gradients, brings them to about
// unit length, takes each one's dot product with the offset to P and blends the four results with
// the fade curve. On a lattice point the offset and the fade are both 0, so the noise is 0, n1 is
// 0.5 and the pixel lies halfway between the two colours. mod289 makes the lattice repeat every
// 289 cells.
const char* const kPerlinNoiseFilterFragmentShaderString = R"(
precision highp float;
varying highp vec2 textureCoordinate;
uniform float scale;
uniform vec4 colorStart;
uniform vec4 colorFinish;

vec4 mod289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 permute(vec4 x) { return mod289(((x * 34.0) + 1.0) * x); }
vec4 taylorInvSqrt(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }
vec2 fade(vec2 t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

float cnoise(vec2 P)
{
    vec4 Pi = floor(P.xyxy) + vec4(0.0, 0.0, 1.0, 1.0);
    vec4 Pf = fract(P.xyxy) - vec4(0.0, 0.0, 1.0, 1.0);
    Pi = mod289(Pi);
    vec4 ix = Pi.xzxz;
    vec4 iy = Pi.yyww;
    vec4 fx = Pf.xzxz;
    vec4 fy = Pf.yyww;
    vec4 i = permute(permute(ix) + iy);
    vec4 gx = 2.0 * fract(i * (1.0 / 41.0)) - 1.0;
    vec4 gy = abs(gx) - 0.5;
    vec4 tx = floor(gx + 0.5);
    gx = gx - tx;
    vec2 g00 = vec2(gx.x, gy.x);
    vec2 g10 = vec2(gx.y, gy.y);
    vec2 g01 = vec2(gx.z, gy.z);
    vec2 g11 = vec2(gx.w, gy.w);
    vec4 norm = taylorInvSqrt(vec4(dot(g00, g00), dot(g01, g01), dot(g10, g10), dot(g11, g11)));
    g00 *= norm.x;
    g01 *= norm.y;
    g10 *= norm.z;
    g11 *= norm.w;
    float n00 = dot(g00, vec2(fx.x, fy.x));
    float n10 = dot(g10, vec2(fx.y, fy.y));
    float n01 = dot(g01, vec2(fx.z, fy.z));
    float n11 = dot(g11, vec2(fx.w, fy.w));
    vec2 fade_xy = fade(Pf.xy);
    vec2 n_x = mix(vec2(n00, n01), vec2(n10, n11), fade_xy.x);
    float n_xy = mix(n_x.x, n_x.y, fade_xy.y);
    return 2.3 * n_xy;
}

void main()
{
    float n1 = (cnoise(textureCoordinate * scale) + 1.0) / 2.0;
    vec4 colorDiff = colorFinish - colorStart;
    gl_FragColor = colorStart + colorDiff * n1;
}
)";

}  // namespace

RastelPerlinNoiseFilter::RastelPerlinNoiseFilter() : RastelFilter(kPerlinNoiseFilterFragmentShaderString) {}

void RastelPerlinNoiseFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        scaleUniform = static_cast<GLint>(filterProgram->uniformIndex("scale"));
        colorStartUniform = static_cast<GLint>(filterProgram->uniformIndex("colorStart"));
        colorFinishUniform = static_cast<GLint>(filterProgram->uniformIndex("colorFinish"));
    });
    // The defaults go out after the lookup, since the setters need the locations it stores. At
    // scale 8 the texture spans 8 lattice cells each way.
    setScale(8.0f);
    setColorStart(GPUVector4{0, 0, 0, 1});
    setColorFinish(GPUVector4{1, 1, 1, 1});
}

void RastelPerlinNoiseFilter::setColorStart(GPUVector4 newValue) {
    colorStart_ = newValue;
    setVec4_forUniform_program(newValue, colorStartUniform, filterProgram);
}

void RastelPerlinNoiseFilter::setColorFinish(GPUVector4 newValue) {
    colorFinish_ = newValue;
    setVec4_forUniform_program(newValue, colorFinishUniform, filterProgram);
}

void RastelPerlinNoiseFilter::setScale(float newValue) {
    scale_ = newValue;
    setFloat_forUniform_program(newValue, scaleUniform, filterProgram);
}
