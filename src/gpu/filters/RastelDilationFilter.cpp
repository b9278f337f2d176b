/*
 * Spreads bright areas by giving each pixel the largest red value around it, in two passes that
 * each sample along one line. The shader text is generated for the number of steps, since the
 * varyings differ with it. The constructor hands the generated sources to the two-pass base and
 * adds a callback for a texelFetch variant. The builders take the reduction as a parameter, so
 * they can serve functions other than max.
 */
#include "gpu/filters/RastelDilationFilter.h"

#include <algorithm>

namespace {

// Indexed by step minus one, so step counts passed to the builders must not exceed 4. The names
// become part of the varyings, which have to match between vertex and fragment shader.
const char* const kStepNames[] = {"one", "two", "three", "four"};

}  // namespace

// Radius 0 becomes 1 and radius 9 becomes 4, which keeps the kStepNames lookups in bounds.
unsigned RastelDilationFilter::stepsForRadius(unsigned radius) { return std::clamp(radius, 1u, 4u); }

std::string RastelDilationFilter::vertexShaderForSteps(unsigned steps) {
    std::string shader =
        "attribute vec4 position;\n"
        "attribute vec2 inputTextureCoordinate;\n"
        "uniform float texelWidthOffset;\n"
        "uniform float texelHeightOffset;\n"
        "varying vec2 centerTextureCoordinate;\n";
    for (unsigned i = 0; i < steps; ++i) {
        shader += std::string("varying vec2 ") + kStepNames[i] + "StepPositiveTextureCoordinate;\n";
        shader += std::string("varying vec2 ") + kStepNames[i] + "StepNegativeTextureCoordinate;\n";
    }
    shader +=
        "void main()\n{\n"
        "    gl_Position = position;\n"
        "    vec2 offset = vec2(texelWidthOffset, texelHeightOffset);\n"
        "    centerTextureCoordinate = inputTextureCoordinate;\n";
    for (unsigned i = 0; i < steps; ++i) {
        // The factor needs its decimal point: GLSL ES 1.00 does not convert integers to float, so
        // offset * 1 would not compile.
        const std::string factor = std::to_string(i + 1) + ".0";
        shader += std::string("    ") + kStepNames[i] + "StepNegativeTextureCoordinate = inputTextureCoordinate - (offset * " +
                  factor + ");\n";
        shader += std::string("    ") + kStepNames[i] + "StepPositiveTextureCoordinate = inputTextureCoordinate + (offset * " +
                  factor + ");\n";
    }
    shader += "}\n";
    return shader;
}

// The reduction is pasted in as the name of a GLSL function taking two values, such as max. With
// allChannels false only red is reduced and the result is written as opaque grey; otherwise the
// four channels are reduced separately, alpha included.
std::string RastelDilationFilter::fragmentShaderForSteps(unsigned steps, const char* reduction, bool allChannels) {
    std::string shader = allChannels ? "precision highp float;\n" : "precision lowp float;\n";
    shader += "varying vec2 centerTextureCoordinate;\n";
    for (unsigned i = 0; i < steps; ++i) {
        shader += std::string("varying vec2 ") + kStepNames[i] + "StepPositiveTextureCoordinate;\n";
        shader += std::string("varying vec2 ") + kStepNames[i] + "StepNegativeTextureCoordinate;\n";
    }
    shader += "uniform sampler2D inputImageTexture;\nvoid main()\n{\n";
    const std::string pick = allChannels ? "" : ".r";
    const std::string type = allChannels ? "vec4" : "float";
    // Starting from the centre sample means the pixel's own value always takes part, giving 2 *
    // steps + 1 samples per pass.
    shader += "    " + type + " result = texture2D(inputImageTexture, centerTextureCoordinate)" + pick + ";\n";
    for (unsigned i = 0; i < steps; ++i) {
        for (const char* side : {"Positive", "Negative"}) {
            shader += "    result = " + std::string(reduction) + "(result, texture2D(inputImageTexture, " + kStepNames[i] +
                      "Step" + side + "TextureCoordinate)" + pick + ");\n";
        }
    }
    shader += allChannels ? "    gl_FragColor = result;\n" : "    gl_FragColor = vec4(vec3(result), 1.0);\n";
    shader += "}\n";
    return shader;
}

// Builds the same reduction from whole-texel reads. With dx 0, dy 1 and two steps it reads texelY
// at 1, -1, 2 and -2 besides the pixel itself. When dx is not zero, dy is ignored.
std::string RastelDilationFilter::texelFetchFragmentShaderForSteps(unsigned steps, const char* reduction, bool allChannels,
                                                                   int dx, int dy) {
    const std::string pick = allChannels ? "" : ".r";
    std::string shader = std::string(kRastelTexelFetchFragmentShaderHeader) + kRastelTexelFetchMainOpening;
    shader += std::string("    ") + (allChannels ? "vec4" : "float") + " result = texelFetch(inputImageTexture, p, 0)" + pick + ";\n";
    // One axis moves (a pass steps along one); a step of 0 reads the pixel's own texel again.
    const std::string along = dx != 0 ? "texelX(p, " : "texelY(p, ";
    const int stride = dx != 0 ? dx : dy;
    for (unsigned i = 1; i <= steps; ++i) {
        // The cast keeps the arithmetic signed; with an unsigned step, the negated offset would
        // wrap to a huge number.
        const int offset = stride * static_cast<int>(i);
        shader += "    result = " + std::string(reduction) + "(result, " + along + std::to_string(offset) + ")" + pick + ");\n";
        shader += "    result = " + std::string(reduction) + "(result, " + along + std::to_string(-offset) + ")" + pick + ");\n";
    }
    shader += allChannels ? "    fragmentColor = result;\n" : "    fragmentColor = vec4(vec3(result), 1.0);\n";
    shader += "}\n";
    return shader;
}

// The builders are static because they run before the base class exists. Both passes get the same
// source, so their direction comes from the offset uniforms alone. Radius 2 takes five samples per
// pass, and one pass along each axis covers a 5 x 5 square.
RastelDilationFilter::RastelDilationFilter(unsigned dilationRadius)
    : RastelTwoPassTextureSamplingFilter(vertexShaderForSteps(stepsForRadius(dilationRadius)),
                                         fragmentShaderForSteps(stepsForRadius(dilationRadius), "max", false),
                                         vertexShaderForSteps(stepsForRadius(dilationRadius)),
                                         fragmentShaderForSteps(stepsForRadius(dilationRadius), "max", false)) {
    // Each pass takes the samples at whole steps from the pixel drawn.
    samplesWholeOffsets_ = true;
    // The clamped step count is captured by value, so the callback needs neither the constructor's
    // argument nor this object when it is called later.
    texelFetchShaderForStep_ = [steps = RastelDilationFilter::stepsForRadius(dilationRadius)](int dx, int dy) {
        return RastelDilationFilter::texelFetchFragmentShaderForSteps(steps, "max", false, dx, dy);
    };
}
