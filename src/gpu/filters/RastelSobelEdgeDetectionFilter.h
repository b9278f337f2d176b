// RastelSobelEdgeDetectionFilter: the Sobel gradient magnitude of the luminance, times
// edgeStrength (1), as grey. The first pass makes the luminance image; the second reads its 3 x 3
// neighbourhood (steps texelWidth, texelHeight: one texel of the frame until set by hand).
#pragma once

#include <string>

#include "gpu/RastelTwoPassFilter.h"

class RastelSobelEdgeDetectionFilter : public RastelTwoPassFilter {
public:
    RastelSobelEdgeDetectionFilter();
    void init() override;

    void setupFilterForSize(CGSize filterFrameSize) override;
    void setUniformsForProgramAtIndex(GLuint programIndex) override;
    float texelWidth() const { return texelWidth_; }
    // Set by hand, the steps no longer follow the frame size.
    void setTexelWidth(float newValue);
    float texelHeight() const { return texelHeight_; }
    void setTexelHeight(float newValue);
    float edgeStrength() const { return edgeStrength_; }
    void setEdgeStrength(float newValue);
    bool wantsMonochromeInput() override { return false; }
    bool providesMonochromeOutput() override { return false; }

    // The luminance pass: (Y, Y, Y, a) with Y = 0.2125 R + 0.7154 G + 0.0721 B.
    static const char* luminanceFragmentShaderString();

protected:
    // initWithFragmentShaderFromString: the second pass's shader.
    explicit RastelSobelEdgeDetectionFilter(std::string secondStageFragmentShaderString);
    // The luminance pass copies texel for texel; the neighbourhood pass steps whole texels unless
    // a step was set by hand.
    bool samplesInputTexelCentres(GLuint programIndex) override;
    // Both passes of the Sobel filter itself (not of a filter giving its own second pass) read
    // texels by position where the sampled programs read their centres.
    std::string texelFetchFragmentShaderForPass(GLuint programIndex) override;
    void setTexelFetchUniformsForPass(GLuint programIndex, GLProgram& program) override;

    GLint texelWidthUniform = -1, texelHeightUniform = -1, edgeStrengthUniform = -1;
    bool hasOverriddenImageSizeFactor = false;
    float texelWidth_ = 0, texelHeight_ = 0;
    float edgeStrength_ = 1.0f;
};
