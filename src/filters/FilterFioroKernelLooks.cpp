/*
 * Defines three looks mostly as data: each constructor hands the tone-curve base a fragment shader
 * body, its curves by row and channel, and the images its samplers name. The bodies use names they
 * do not declare, such as tap, curveEach and texelWidthOffset, so they rely on what the base adds.
 * Only Delicious feeds uniforms of its own, in willDraw.
 */
#include "filters/FilterFioroKernelLooks.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"

namespace {

using Look = FilterFioroToneCurveFilter::Look;

std::string image(const char* path) { return std::string("FilterFioro.bundle/images/") + path; }

}  // namespace

// On a flat area 2c minus the neighbour mean is c again, so only detail changes: 0.6 among
// neighbours of 0.5 becomes 0.7. The overlay curve is fed the base result, not the picture; a mask
// of 1 keeps the base and 0 shows the overlay in full.
FilterFioroClearFilter::FilterFioroClearFilter(FilterFioroRecord record)
    : FilterFioroToneCurveFilter(std::move(record), [] {
          Look look{R"(
uniform sampler2D greyFrame;
void main() {
    vec2 uv = textureCoordinate;
    vec2 w = vec2(texelWidthOffset, 0.0);
    vec2 h = vec2(0.0, texelHeightOffset);
    vec3 p = 2.0 * tap(uv) - (tap(uv - w) + tap(uv + w) + tap(uv - h) + tap(uv + h)) / 4.0;
    vec3 base = curveEach(p, 0.0, CR);
    vec3 over = curveEach(base, 0.0, CG);
    float m = texture2D(greyFrame, uv).r;
    gl_FragColor = vec4(over + (base - over) * m, 1.0);
})", 1, {{0, 'r', "clear.r"}, {0, 'g', "clear.g"}}};
          look.images = {{"greyFrame", image("blend/toy/07_mask1.jpg")}};
          look.kernel = true;
          return look;
      }()) {}

// With a short side of 720 the taps sit 2.5 * 720 / 1280 = 1.41 pixels away, so line width follows
// the picture size. Edge strength 0 gives e = 1 and strength 1 gives e = 0; over an opaque sketch
// image both ends ignore the paper, which tints only the greys between.
FilterFioroOutlineFilter::FilterFioroOutlineFilter(FilterFioroRecord record)
    : FilterFioroToneCurveFilter(std::move(record), [] {
          Look look{R"(
uniform sampler2D sketchTexture;
float red(vec2 at) { return texture2D(inputImageTexture, at).r; }
void main() {
    vec2 uv = textureCoordinate;
    float d = 2.5 * min(1.0 / texelWidthOffset, 1.0 / texelHeightOffset) / 1280.0;
    vec2 w = vec2(texelWidthOffset * d, 0.0);
    vec2 h = vec2(0.0, texelHeightOffset * d);
    float tl = red(uv - w + h), tc = red(uv + h), tr = red(uv + w + h);
    float ml = red(uv - w), mr = red(uv + w);
    float bl = red(uv - w - h), bc = red(uv - h), br = red(uv + w - h);
    float hh = -tl - 2.0 * tc - tr + bl + 2.0 * bc + br;
    float vv = -bl - 2.0 * ml - tl + br + 2.0 * mr + tr;
    float e = 1.0 - length(vec2(hh, vv));
    vec4 base = vec4(vec3(e), 1.0);
    vec4 s = texture2D(sketchTexture, vec2(uv.y, 1.0 - uv.x));
    vec3 result = base.rgb * (s.a * base.rgb + 2.0 * s.rgb * (1.0 - base.rgb)) + s.rgb * (1.0 - base.a) + base.rgb * (1.0 - s.a);
    gl_FragColor = vec4(clamp(result, 0.0, 1.0), 1.0);
})", 1, {}};
          look.images = {{"sketchTexture", image("blend/sketch/sketch.jpg")}};
          look.kernel = true;
          return look;
      }()) {}

// The sharpened colour is mixed in by half: 0.5 among neighbours of 0.4 at sharpness 0.5 gives
// 0.7, then 0.6. Saturation f comes from a single curve reading, so it is constant over the
// picture; a reading of 20 / 255 gives 1.2. The blur is taken before the colour steps, so where
// the second mask is white the ungraded blur replaces the graded colour.
FilterFioroDeliciousFilter::FilterFioroDeliciousFilter(FilterFioroRecord record)
    : FilterFioroToneCurveFilter(std::move(record), [] {
          Look look{R"(
uniform sampler2D samplerLayer1;
uniform sampler2D samplerLayer2;
uniform float sharpness;
void main() {
    vec2 uv = textureCoordinate;
    vec2 w = vec2(texelWidthOffset, 0.0);
    vec2 h = vec2(0.0, texelHeightOffset);
    vec3 c = tap(uv);
    vec3 blurred = blur5(uv);
    float m1 = texture2D(samplerLayer1, uv).r;
    float m2 = texture2D(samplerLayer2, uv).r;
    vec3 sharp = c * (1.0 + 4.0 * sharpness) - (tap(uv - w) + tap(uv + w) + tap(uv - h) + tap(uv + h)) * sharpness;
    vec3 colour = mix(c, sharp, 0.5);
    vec3 curved = clamp(curveEach(colour, 0.0, CR), 0.0, 1.0);
    curved = curveRGB(curved, 1.0);
    colour = mix(colour, curved, m1);
    float d = colour.r - max(colour.g, colour.b);
    float s = 1.0 + 0.15 / (1.0 + exp(-0.1 * d));
    vec3 k = vec3(0.2999, 0.587, 0.114) * -0.15;
    colour = clamp(vec3(colour.r * (k.r + s) + colour.g * k.g + colour.b * k.b,
                        colour.r * k.r + colour.g * (k.g + s) + colour.b * k.b,
                        colour.r * k.r + colour.g * k.g + colour.b * (k.b + s)), 0.0, 1.0);
    float f = 1.0 + curveOne(0.03, 0.0, CA) * 255.0 / 100.0;
    float mean = (colour.r + colour.g + colour.b) / 3.0;
    colour = (1.0 - f) * mean + f * colour;
    colour = curveEach(colour, 0.0, CB);
    colour = colour * 1.15 * 1.07 + 0.5019 * (1.0 - 1.07);
    gl_FragColor = vec4(clamp(mix(colour, blurred, m2), 0.0, 1.0), 1.0);
})", 2, {{0, 'r', "delicious.r"}, {0, 'b', "delicious.b"}, {0, 'a', "delicious.rgb"}, {0, 'g', "delicious.rgb"},
          {1, 'r', "delicious.r2"}, {1, 'g', "delicious.g2"}, {1, 'b', "delicious.b2"}}};
          look.images = {{"samplerLayer1", image("blend/delicious/delicious_mask_1.jpg")},
                         {"samplerLayer2", image("blend/delicious/delicious_mask_2.jpg")}};
          look.kernel = true;
          return look;
      }()) {}

// The bounds belong to the upper step: a width of 640 gives 1 and 1280 gives 2. Locations are
// cached, but the values are set on each call because the output size may change between draws.
void FilterFioroDeliciousFilter::willDraw() {
    const float width = sizeOfFBO().width;
    const float amount = width < 640 ? 0.5f : (width < 1280 ? 1.0f : 2.0f);
    if (!uniformsKnown_) {
        sharpnessUniform_ = filterProgram->uniformIndex("sharpness");
        blurSizeUniform_ = filterProgram->uniformIndex("blurSize");
        uniformsKnown_ = true;
    }
    glUniform1f(sharpnessUniform_, amount);
    glUniform1f(blurSizeUniform_, amount);
}
