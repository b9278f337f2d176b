/*
 * Generates and swaps the shaders of a two-pass Gaussian blur, using the same shader texts for
 * both passes. A new blur radius is rounded, turned into a count of texels to sample on each side,
 * and passed on as sigma to generators that write weights and offsets into the GLSL text as
 * constants. A changed radius therefore needs newly linked programs, while a changed texel spacing
 * only repeats the set-up for the current size. Vertex and fragment shaders must be generated from
 * the same radius and sigma, because their varying arrays have to agree. Program changes run
 * synchronously on the processing queue.
 */
#include "gpu/RastelGaussianBlurFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/Log.h"

namespace {

// Most tap pairs handed over as varyings: 1 + 2 x 7 = 15 vectors fit the devices' 16.
constexpr unsigned kMaximumVaryingPairs = 7;

// A constant as the shader text writes it: six digits after the point.
std::string decimal(double value) {
    // The decimal point matters: GLSL ES 1.00 does not convert integer constants, so a step of 4
    // has to be written as 4.000000 to multiply a vec2.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Gaussian weights w0 ... wR for sigma, normalised so that w0 + 2 (w1 + ... + wR) = 1.
std::vector<float> normalizedWeights(unsigned blurRadius, float sigma) {
    // Holds one weight per distance from the centre; the curve is symmetric, so both sides share
    // them.
    std::vector<float> weights(blurRadius + 1);
    const double sigmaSquared = static_cast<double>(sigma) * sigma;
    const double factor = 1.0 / std::sqrt(2.0 * M_PI * sigmaSquared);
    for (unsigned i = 0; i <= blurRadius; ++i) {
        weights[i] = static_cast<float>(factor * std::exp(-static_cast<double>(i * i) / (2.0 * sigmaSquared)));
    }
    // Each weight after the first counts twice, once per side. For radius 4 and sigma 2 the raw
    // total is about 0.977, and dividing by it gives 0.2042, 0.1802, 0.1238, 0.0663 and 0.0276. A
    // total of 1 keeps the brightness of a flat area unchanged.
    float total = weights[0];
    for (unsigned i = 1; i <= blurRadius; ++i) total += 2.0f * weights[i];
    for (float& weight : weights) weight /= total;
    return weights;
}

// The linear-sampling pairs: taps 2k + 1 and 2k + 2 read as one sample at offset ok with the
// weight Wk of both.
struct TapPair {
    // Distance from the centre in texels, lying between the two taps it stands for.
    float offset;
    float weight;
};

// Needs a texture sampled with linear filtering, and an even radius for the taps to pair up
// completely; sampleRadiusForBlurRadiusInPixels returns even values.
std::vector<TapPair> tapPairs(const std::vector<float>& weights, unsigned blurRadius) {
    std::vector<TapPair> pairs;
    for (unsigned k = 0; k < blurRadius / 2; ++k) {
        const unsigned a = 2 * k + 1, b = 2 * k + 2;
        const float weight = weights[a] + weights[b];
        // The weighted mean position makes the linear filter mix the two texels in the ratio of
        // their weights. For radius 4 and sigma 2 the first pair weighs 0.1802 + 0.1238 = 0.3040
        // and sits at (1 x 0.1802 + 2 x 0.1238) / 0.3040 = 1.407; the second weighs 0.0939 and
        // sits at 3.294.
        const float offset = (static_cast<float>(a) * weights[a] + static_cast<float>(b) * weights[b]) / weight;
        pairs.push_back({offset, weight});
    }
    return pairs;
}

}  // namespace

// Starts with 4 texels on each side and sigma 2, the same shader pair for both passes.
RastelGaussianBlurFilter::RastelGaussianBlurFilter()
    : RastelGaussianBlurFilter(vertexShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               fragmentShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               vertexShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               fragmentShaderForOptimizedBlurOfRadius_sigma(4, 2.0f)) {}

RastelGaussianBlurFilter::RastelGaussianBlurFilter(std::string firstStageVertexShaderString,
                                                   std::string firstStageFragmentShaderString,
                                                   std::string secondStageVertexShaderString,
                                                   std::string secondStageFragmentShaderString)
    : RastelTwoPassTextureSamplingFilter(std::move(firstStageVertexShaderString),
                                         std::move(firstStageFragmentShaderString),
                                         std::move(secondStageVertexShaderString),
                                         std::move(secondStageFragmentShaderString)) {}

void RastelGaussianBlurFilter::init() {
    RastelTwoPassTextureSamplingFilter::init();
    setTexelSpacingMultiplier(1.0f);
    // Assigned directly, so no program is rebuilt here; the default constructor's shaders already
    // use sigma 2.
    blurRadiusInPixels_ = 2.0f;
    shouldResizeBlurRadiusWithImageSize_ = false;
}

// ---- Shader generators ----

std::string RastelGaussianBlurFilter::vertexShaderForOptimizedBlurOfRadius_sigma(unsigned blurRadius, float sigma) {
    // The fragment generator makes the same test, so radius 0 gives a matching pair of
    // pass-through shaders.
    if (blurRadius < 1) return kRastelVertexShaderString;
    const auto pairs = tapPairs(normalizedWeights(blurRadius, sigma), blurRadius);
    // Radius 4 gives 2 pairs and 5 varyings. Radius 20 gives 10 pairs: 7 travel as varyings and
    // the fragment shader works out the other 3.
    const unsigned varyingPairs = std::min<unsigned>(blurRadius / 2, kMaximumVaryingPairs);

    std::string shader = "attribute vec4 position;\n"
                         "attribute vec4 inputTextureCoordinate;\n"
                         "\n"
                         "uniform float texelWidthOffset;\n"
                         "uniform float texelHeightOffset;\n"
                         "\n"
                         "varying vec2 blurCoordinates[" + std::to_string(1 + varyingPairs * 2) + "];\n"
                         "\n"
                         "void main()\n"
                         "{\n"
                         "    gl_Position = position;\n"
                         "\n"
                         "    vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n"
                         "    blurCoordinates[0] = inputTextureCoordinate.xy;\n";
    // Entry 0 is the centre; pair k fills entries 2k + 1 and 2k + 2, one on each side. The
    // fragment shader hands out its weights by the same numbering.
    for (unsigned k = 0; k < varyingPairs; ++k) {
        const std::string offset = decimal(pairs[k].offset);
        shader += "    blurCoordinates[" + std::to_string(k * 2 + 1) +
                  "] = inputTextureCoordinate.xy + singleStepOffset * " + offset + ";\n";
        shader += "    blurCoordinates[" + std::to_string(k * 2 + 2) +
                  "] = inputTextureCoordinate.xy - singleStepOffset * " + offset + ";\n";
    }
    shader += "}\n";
    return shader;
}

std::string RastelGaussianBlurFilter::fragmentShaderForOptimizedBlurOfRadius_sigma(unsigned blurRadius, float sigma) {
    if (blurRadius < 1) return kRastelPassthroughFragmentShaderString;
    const auto weights = normalizedWeights(blurRadius, sigma);
    const auto pairs = tapPairs(weights, blurRadius);
    const unsigned varyingPairs = std::min<unsigned>(blurRadius / 2, kMaximumVaryingPairs);

    // The vertex shader declares the same uniforms at its default float precision, highp. GLSL ES
    // requires both stages to agree on the precision of a shared uniform, hence the explicit highp
    // here.
    std::string shader = "uniform sampler2D inputImageTexture;\n"
                         "uniform highp float texelWidthOffset;\n"
                         "uniform highp float texelHeightOffset;\n"
                         "\n"
                         "varying highp vec2 blurCoordinates[" + std::to_string(1 + varyingPairs * 2) + "];\n"
                         "\n"
                         "void main()\n"
                         "{\n"
                         "    mediump vec4 sum = vec4(0.0);\n"
                         "    sum += texture2D(inputImageTexture, blurCoordinates[0]) * " + decimal(weights[0]) + ";\n";
    // Both samples of a pair get the pair's weight. For radius 4 and sigma 2 the total is 0.2042 +
    // 2 x (0.3040 + 0.0939) = 1.
    for (unsigned k = 0; k < varyingPairs; ++k) {
        const std::string weight = decimal(pairs[k].weight);
        shader += "    sum += texture2D(inputImageTexture, blurCoordinates[" + std::to_string(k * 2 + 1) + "]) * " +
                  weight + ";\n";
        shader += "    sum += texture2D(inputImageTexture, blurCoordinates[" + std::to_string(k * 2 + 2) + "]) * " +
                  weight + ";\n";
    }
    // Pairs beyond the varyings: coordinates computed here.
    if (pairs.size() > varyingPairs) {
        shader += "    highp vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n";
        // For radius 20 this covers k = 7, 8 and 9, which stand for taps 15 to 20 on each side.
        for (std::size_t k = varyingPairs; k < pairs.size(); ++k) {
            const std::string offset = decimal(pairs[k].offset), weight = decimal(pairs[k].weight);
            shader += "    sum += texture2D(inputImageTexture, blurCoordinates[0] + singleStepOffset * " + offset +
                      ") * " + weight + ";\n";
            shader += "    sum += texture2D(inputImageTexture, blurCoordinates[0] - singleStepOffset * " + offset +
                      ") * " + weight + ";\n";
        }
    }
    shader += "    gl_FragColor = sum;\n"
              "}\n";
    return shader;
}

// Reads each texel separately through its own varying, without the cap of the linear-sampling
// version: radius 7 takes 15 varyings, radius 8 takes 17.
std::string RastelGaussianBlurFilter::vertexShaderForStandardBlurOfRadius_sigma(unsigned blurRadius, float sigma) {
    if (blurRadius < 1) return kRastelVertexShaderString;
    std::string shader = "attribute vec4 position;\n"
                         "attribute vec4 inputTextureCoordinate;\n"
                         "\n"
                         "uniform float texelWidthOffset;\n"
                         "uniform float texelHeightOffset;\n"
                         "\n"
                         "varying vec2 blurCoordinates[" + std::to_string(blurRadius * 2 + 1) + "];\n"
                         "\n"
                         "void main()\n"
                         "{\n"
                         "    gl_Position = position;\n"
                         "\n"
                         "    vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n";
    // Entry i lies i - blurRadius steps from the centre, so radius 2 gives -2, -1, 0, 1 and 2.
    // Separate branches keep the unsigned subtraction from wrapping below zero.
    for (unsigned i = 0; i < blurRadius * 2 + 1; ++i) {
        const std::string entry = "    blurCoordinates[" + std::to_string(i) + "] = inputTextureCoordinate.xy";
        if (i < blurRadius) {
            shader += entry + " - singleStepOffset * " + decimal(static_cast<double>(blurRadius - i)) + ";\n";
        } else if (i == blurRadius) {
            shader += entry + ";\n";
        } else {
            shader += entry + " + singleStepOffset * " + decimal(static_cast<double>(i - blurRadius)) + ";\n";
        }
    }
    shader += "}\n";
    return shader;
}

std::string RastelGaussianBlurFilter::fragmentShaderForStandardBlurOfRadius_sigma(unsigned blurRadius, float sigma) {
    if (blurRadius < 1) return kRastelPassthroughFragmentShaderString;
    const auto weights = normalizedWeights(blurRadius, sigma);
    std::string shader = "uniform sampler2D inputImageTexture;\n"
                         "\n"
                         "varying highp vec2 blurCoordinates[" + std::to_string(blurRadius * 2 + 1) + "];\n"
                         "\n"
                         "void main()\n"
                         "{\n"
                         "    mediump vec4 sum = vec4(0.0);\n";
    for (unsigned i = 0; i < blurRadius * 2 + 1; ++i) {
        // Follows the vertex shader's numbering: for radius 2 the entries use weights 2, 1, 0, 1
        // and 2.
        const unsigned distance = i < blurRadius ? blurRadius - i : i - blurRadius;
        shader += "    sum += texture2D(inputImageTexture, blurCoordinates[" + std::to_string(i) + "]) * " +
                  decimal(weights[distance]) + ";\n";
    }
    shader += "    gl_FragColor = sum;\n"
              "}\n";
    return shader;
}

unsigned RastelGaussianBlurFilter::sampleRadiusForBlurRadiusInPixels(float blurRadiusInPixels) {
    // Written as a negated comparison so that NaN gives 0 as well, like any radius below 1.
    if (!(blurRadiusInPixels >= 1.0f)) return 0;
    const double r = blurRadiusInPixels;
    // Solves the Gaussian for the distance at which its weight falls to 0.00390625, which is
    // 1/256. For r = 3 the root of 2 pi x 9 is 7.52, a 256th of that is 0.0294 with logarithm
    // -3.53, and -18 times the logarithm is about 63.5.
    const double underRoot = -2.0 * r * r * std::log(std::sqrt(2.0 * M_PI * r * r) * 0.00390625);
    // Large radii make the value negative: no taps, no blur.
    if (!(underRoot >= 0.0)) return 0;
    // Continuing with r = 3, the root of 63.5 is 7.97, cut to 7 and then raised to the even 8 that
    // tapPairs needs. The result peaks at around r = 62 and shrinks after that; whole radii from
    // 103 up have already returned 0.
    auto sampleRadius = static_cast<unsigned>(std::floor(std::sqrt(underRoot)));
    sampleRadius += sampleRadius % 2;
    return sampleRadius;
}

// Has to pick the same kind of generator as the fragment method below, since the standard and
// linear-sampling shaders lay out their varyings differently.
std::string RastelGaussianBlurFilter::vertexShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const {
    return vertexShaderForOptimizedBlurOfRadius_sigma(blurRadius, sigma);
}

std::string RastelGaussianBlurFilter::fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const {
    return fragmentShaderForOptimizedBlurOfRadius_sigma(blurRadius, sigma);
}

// ---- Properties ----

void RastelGaussianBlurFilter::setBlurRadiusInPixels(float newValue) {
    // Rounds to whole pixels, halves away from zero: 2.4 becomes 2 and 2.5 becomes 3. A change
    // that rounds to the current radius links no new programs.
    const float rounded = std::round(newValue);
    if (rounded != blurRadiusInPixels_) {
        blurRadiusInPixels_ = rounded;
        const unsigned sampleRadius = sampleRadiusForBlurRadiusInPixels(rounded);
        switchToVertexShader_fragmentShader(vertexShaderForBlurOfRadius_sigma(sampleRadius, rounded),
                                            fragmentShaderForBlurOfRadius_sigma(sampleRadius, rounded));
    }
    // Stands outside the condition, so setting the current radius again still clears the flag.
    shouldResizeBlurRadiusWithImageSize_ = false;
}

void RastelGaussianBlurFilter::setTexelSpacingMultiplier(float newValue) {
    RastelRunOnProcessingQueueSync([&] {
        texelSpacingMultiplier_ = newValue;
        verticalTexelSpacing_ = newValue;
        horizontalTexelSpacing_ = newValue;
        // Comes after the assignments so that the set-up runs with the new spacing in place.
        setupFilterForSize(sizeOfFBO());
    });
}

void RastelGaussianBlurFilter::setBlurPasses(unsigned newValue) {
    // A refused value leaves blurPasses_ as it was; 0 and 1 are stored.
    if (newValue > 1) {
        platform::foundation::log("Gaussian blur: " + std::to_string(newValue) +
                                  " passes refused; one pass pair is drawn per frame");
        return;
    }
    blurPasses_ = newValue;
}

void RastelGaussianBlurFilter::switchToVertexShader_fragmentShader(const std::string& newVertexShader,
                                                                   const std::string& newFragmentShader) {
    // Waiting for the queue keeps the captured string references valid and lets no other queued
    // work run between the steps of the swap.
    RastelRunOnProcessingQueueSync([&] {
        // Values stored for the old programs' locations mean nothing to the new ones.
        uniformStateRestorationBlocks.clear();
        secondProgramUniformStateRestorationBlocks.clear();

        filterProgram = linkedProgram(newVertexShader, newFragmentShader,
                                      [this](const std::shared_ptr<GLProgram>& unlinked) {
                                          // initializeAttributes takes no argument, so the
                                          // unlinked program goes into the member first. GL
                                          // applies attribute bindings only when a program is
                                          // linked, so they have to be made before that.
                                          filterProgram = unlinked;
                                          initializeAttributes();
                                      });
        // Locations belong to one program and must be looked up again after a swap. When no
        // program results, the old values stay and the steps after this block still run.
        if (filterProgram) {
            filterPositionAttribute = static_cast<GLint>(filterProgram->attributeIndex("position"));
            filterTextureCoordinateAttribute =
                static_cast<GLint>(filterProgram->attributeIndex("inputTextureCoordinate"));
            filterInputTextureUniform = static_cast<GLint>(filterProgram->uniformIndex("inputImageTexture"));
            RastelContext::setActiveShaderProgram(filterProgram);
            glEnableVertexAttribArray(static_cast<GLuint>(filterPositionAttribute));
            glEnableVertexAttribArray(static_cast<GLuint>(filterTextureCoordinateAttribute));
        }
        buildSecondProgram(newVertexShader, newFragmentShader);
        lookUpTexelOffsetUniforms();

        // A freshly linked program has its uniforms at zero, and with zero texel offsets each tap
        // would read the centre texel. The set-up for the current size is therefore repeated.
        setupFilterForSize(sizeOfFBO());
        // Blocks until GL has completed the commands issued so far, so the caller returns only
        // after that.
        glFinish();
    });
}
