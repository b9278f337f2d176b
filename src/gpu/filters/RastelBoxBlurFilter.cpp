/*
 * Generates the shader source of a box blur for a given radius and plugs it into the Gaussian
 * blur's machinery. There are two forms: a sampled one, where linear filtering reads two texels at
 * once, and a texel-fetch one that reads them singly. The vertex and fragment generators derive
 * the pair count in the same way and must stay in step, or the varying arrays would not match.
 * shaderRadius_ ties the texel-fetch form to the radius of the sampled shaders in use.
 */
#include "gpu/filters/RastelBoxBlurFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Limits the varying array to 1 + 7 * 2 = 15 coordinates; pairs beyond that are worked out in the
// fragment shader.
constexpr unsigned kMaximumVaryingPairs = 7;

// %f always prints a fraction, as in 2.000000, which matters because GLSL ES 1.00 does not convert
// an integer literal to float.
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

std::string RastelBoxBlurFilter::vertexShaderForOptimizedBoxBlurOfRadius(unsigned blurRadius) {
    if (blurRadius < 1) return kRastelVertexShaderString;
    // One pair covers two texels on each side, rounded up: radius 4 gives 2 pairs and 5
    // coordinates.
    const unsigned pairs = blurRadius / 2 + blurRadius % 2;
    const unsigned varyingPairs = std::min(pairs, kMaximumVaryingPairs);
    std::string shader = "attribute vec4 position;\n"
                         "attribute vec4 inputTextureCoordinate;\n"
                         "uniform float texelWidthOffset;\n"
                         "uniform float texelHeightOffset;\n"
                         "varying vec2 blurCoordinates[" + std::to_string(1 + varyingPairs * 2) + "];\n"
                         "void main()\n"
                         "{\n"
                         "    gl_Position = position;\n"
                         "    vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n"
                         "    blurCoordinates[0] = inputTextureCoordinate.xy;\n";
    for (unsigned i = 0; i < varyingPairs; ++i) {
        // The offset lies midway between two texels: 1.5 for texels 1 and 2, 3.5 for texels 3 and
        // 4. Linear filtering returns the mean of both there.
        const std::string offset = decimal(i * 2.0 + 1.5);
        shader += "    blurCoordinates[" + std::to_string(i * 2 + 1) + "] = inputTextureCoordinate.xy + singleStepOffset * " +
                  offset + ";\n";
        shader += "    blurCoordinates[" + std::to_string(i * 2 + 2) + "] = inputTextureCoordinate.xy - singleStepOffset * " +
                  offset + ";\n";
    }
    shader += "}\n";
    return shader;
}

std::string RastelBoxBlurFilter::fragmentShaderForOptimizedBoxBlurOfRadius(unsigned blurRadius) {
    if (blurRadius < 1) return kRastelPassthroughFragmentShaderString;
    const unsigned pairs = blurRadius / 2 + blurRadius % 2;
    const unsigned varyingPairs = std::min(pairs, kMaximumVaryingPairs);
    // With an even radius the weights add up to 1: for radius 4 the centre has 1/9 and the four
    // pair samples 2/9 each.
    const float weight = 1.0f / static_cast<float>(blurRadius * 2 + 1);
    std::string shader = "uniform sampler2D inputImageTexture;\n"
                         "uniform highp float texelWidthOffset;\n"
                         "uniform highp float texelHeightOffset;\n"
                         "varying highp vec2 blurCoordinates[" + std::to_string(1 + varyingPairs * 2) + "];\n"
                         "void main()\n"
                         "{\n"
                         "    lowp vec4 sum = vec4(0.0);\n"
                         "    sum += texture2D(inputImageTexture, blurCoordinates[0]) * " + decimal(weight) + ";\n";
    for (unsigned i = 0; i < varyingPairs; ++i) {
        shader += "    sum += texture2D(inputImageTexture, blurCoordinates[" + std::to_string(i * 2 + 1) + "]) * " +
                  decimal(weight * 2.0f) + ";\n";
        shader += "    sum += texture2D(inputImageTexture, blurCoordinates[" + std::to_string(i * 2 + 2) + "]) * " +
                  decimal(weight * 2.0f) + ";\n";
    }
    // Reached from radius 15 up. Radius 16 has 8 pairs, so the last one, at offset 15.5, is
    // computed for each fragment from the step uniforms.
    if (pairs > varyingPairs) {
        shader += "    highp vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n";
        for (unsigned i = varyingPairs; i < pairs; ++i) {
            const std::string offset = decimal(i * 2.0 + 1.5);
            shader += "    sum += texture2D(inputImageTexture, blurCoordinates[0] + singleStepOffset * " + offset + ") * " +
                      decimal(weight * 2.0f) + ";\n";
            shader += "    sum += texture2D(inputImageTexture, blurCoordinates[0] - singleStepOffset * " + offset + ") * " +
                      decimal(weight * 2.0f) + ";\n";
        }
    }
    shader += "    gl_FragColor = sum;\n}\n";
    return shader;
}

std::string RastelBoxBlurFilter::texelFetchFragmentShaderForBoxBlurOfRadius(unsigned blurRadius, int dx, int dy) {
    // Only where a pair's linear sample falls halfway between two texels: one texel a step.
    if (blurRadius < 1 || std::abs(dx) + std::abs(dy) != 1) return {};
    const unsigned pairs = blurRadius / 2 + blurRadius % 2;
    const float weight = 1.0f / static_cast<float>(blurRadius * 2 + 1);
    std::string shader = std::string(kRastelTexelFetchFragmentShaderHeader) + kRastelTexelFetchMainOpening;
    const std::string along = dx != 0 ? "texelX(p, " : "texelY(p, ";
    // The check above leaves exactly one of dx and dy nonzero, so their sum is the direction, 1 or
    // -1.
    const int sign = dx + dy;
    const auto tap = [&](int offset) { return along + std::to_string(sign * offset) + ")"; };
    shader += "    vec4 sum = texelFetch(inputImageTexture, p, 0) * " + decimal(weight) + ";\n";
    for (unsigned i = 0; i < pairs; ++i) {
        // The first pair is texels 1 and 2, the second 3 and 4. Each gets half of the pair's
        // printed weight, so both shader forms use the same rounded constant.
        const int near = static_cast<int>(i * 2 + 1), far = static_cast<int>(i * 2 + 2);
        shader += "    sum += (" + tap(near) + " + " + tap(far) + ") * (" + decimal(weight * 2.0f) + " * 0.5);\n";
        shader += "    sum += (" + tap(-near) + " + " + tap(-far) + ") * (" + decimal(weight * 2.0f) + " * 0.5);\n";
    }
    shader += "    fragmentColor = sum;\n}\n";
    return shader;
}

RastelBoxBlurFilter::RastelBoxBlurFilter()
    : RastelGaussianBlurFilter(vertexShaderForOptimizedBoxBlurOfRadius(4), fragmentShaderForOptimizedBoxBlurOfRadius(4),
                               vertexShaderForOptimizedBoxBlurOfRadius(4), fragmentShaderForOptimizedBoxBlurOfRadius(4)) {
    // The radius is read when the shader is asked for, not when the lambda is made, so later
    // radius changes are followed.
    texelFetchShaderForStep_ = [this](int dx, int dy) {
        return texelFetchFragmentShaderForBoxBlurOfRadius(shaderRadius_, dx, dy);
    };
}

void RastelBoxBlurFilter::init() {
    RastelGaussianBlurFilter::init();
    // Set directly, since the constructor's shaders are already built for 4; asking for radius 4
    // later then rebuilds nothing.
    blurRadiusInPixels_ = 4.0f;
}

void RastelBoxBlurFilter::setBlurRadiusInPixels(float newValue) {
    // 4.9 becomes 4, 5 becomes 6 and 0.9 becomes 0.
    const float radius = 2.0f * std::round(newValue / 2.0f);
    if (radius != blurRadiusInPixels_) {
        blurRadiusInPixels_ = radius;
        // A zero or negative radius selects the passthrough shaders; the test also avoids
        // converting a negative float to unsigned, which is undefined.
        const unsigned r = radius > 0 ? static_cast<unsigned>(radius) : 0u;
        // Updated before the switch, so a texel-fetch shader requested from then on matches the
        // new sampled pair.
        shaderRadius_ = r;
        switchToVertexShader_fragmentShader(vertexShaderForOptimizedBoxBlurOfRadius(r),
                                            fragmentShaderForOptimizedBoxBlurOfRadius(r));
    }
    shouldResizeBlurRadiusWithImageSize_ = false;
}

std::string RastelBoxBlurFilter::vertexShaderForBlurOfRadius_sigma(unsigned blurRadius, float) const {
    return vertexShaderForOptimizedBoxBlurOfRadius(blurRadius);
}

// Equal weights need no sigma, so it is ignored. The radius is recorded here, in a const method,
// which is why shaderRadius_ is mutable.
std::string RastelBoxBlurFilter::fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float) const {
    shaderRadius_ = blurRadius;
    return fragmentShaderForOptimizedBoxBlurOfRadius(blurRadius);
}
