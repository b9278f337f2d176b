#pragma once

#include <string>

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

// RastelGaussianBlurFilter: the separable Gaussian blur. A vertical and a horizontal pass run
// shaders generated as text for the radius: each pair of neighbouring taps is read with one
// linear-filtered sample placed between them, so a sample radius R costs R + 1 reads per pass
// (at most 7 pairs go through varyings; pairs beyond are computed in the fragment shader).
//
// blurRadiusInPixels is the Gaussian's sigma in pixels, kept as a whole number (2 after init).
// A new radius r gives the sample radius R = floor(sqrt(-2 r^2 ln(sqrt(2 pi r^2) / 256))), raised
// to even: the taps reach where the unnormalised weight falls to 1/256. r below 1 (after
// rounding) or of 103 or more gives R = 0: both passes pass the image through.
// texelSpacingMultiplier spaces the taps (1.0 after init): steps of m / height and m / width.
//
// Threads: setters may be called from any thread; shader switches and offset updates wait for the
// processing queue.
class RastelGaussianBlurFilter : public RastelTwoPassTextureSamplingFilter {
public:
    // init: shaders of sample radius 4 and sigma 2.0 for both passes.
    RastelGaussianBlurFilter();
    // The two-pass sampling initialiser with the given shaders (subclasses with fixed shaders).
    RastelGaussianBlurFilter(std::string firstStageVertexShaderString, std::string firstStageFragmentShaderString,
                             std::string secondStageVertexShaderString, std::string secondStageFragmentShaderString);

    void init() override;

    // ---- Shader generators (class operations) ----
    // The linear-sampling form; constants written with six decimals. Radius 0 gives the
    // pipeline's default pass-through shaders.
    static std::string vertexShaderForOptimizedBlurOfRadius_sigma(unsigned blurRadius, float sigma);
    static std::string fragmentShaderForOptimizedBlurOfRadius_sigma(unsigned blurRadius, float sigma);
    // The plain form: 2R + 1 taps, one read each.
    static std::string vertexShaderForStandardBlurOfRadius_sigma(unsigned blurRadius, float sigma);
    static std::string fragmentShaderForStandardBlurOfRadius_sigma(unsigned blurRadius, float sigma);
    // The sample radius R for a radius in pixels (already rounded), by the rule above.
    static unsigned sampleRadiusForBlurRadiusInPixels(float blurRadiusInPixels);

    // ---- Properties ----
    float blurRadiusInPixels() const { return blurRadiusInPixels_; }
    void setBlurRadiusInPixels(float newValue);
    float texelSpacingMultiplier() const { return texelSpacingMultiplier_; }
    void setTexelSpacingMultiplier(float newValue);
    // One pass pair is drawn per frame; values above 1 are refused (logged, not stored).
    unsigned blurPasses() const { return blurPasses_; }
    void setBlurPasses(unsigned newValue);
    // Stored and returned; they do not change the blur.
    float blurRadiusAsFractionOfImageWidth() const { return blurRadiusAsFractionOfImageWidth_; }
    void setBlurRadiusAsFractionOfImageWidth(float newValue) { blurRadiusAsFractionOfImageWidth_ = newValue; }
    float blurRadiusAsFractionOfImageHeight() const { return blurRadiusAsFractionOfImageHeight_; }
    void setBlurRadiusAsFractionOfImageHeight(float newValue) { blurRadiusAsFractionOfImageHeight_ = newValue; }
    bool shouldResizeBlurRadiusWithImageSize() const { return shouldResizeBlurRadiusWithImageSize_; }

    // Replaces both passes' programs by the program of the two sources, then recomputes the
    // offsets for the current size. Uniform values stored for the old programs are dropped.
    void switchToVertexShader_fragmentShader(const std::string& newVertexShader, const std::string& newFragmentShader);

protected:
    // The shader texts a radius change uses (the linear-sampling form); subclasses replace them.
    virtual std::string vertexShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const;
    virtual std::string fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const;

    bool shouldResizeBlurRadiusWithImageSize_ = false;
    float blurRadiusInPixels_ = 2.0f;
    unsigned blurPasses_ = 0;
    float texelSpacingMultiplier_ = 1.0f;
    float blurRadiusAsFractionOfImageWidth_ = 0.0f;
    float blurRadiusAsFractionOfImageHeight_ = 0.0f;
};
