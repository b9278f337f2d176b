// RastelTwoPassTextureSamplingFilter: the base of separable sampling filters. The first pass
// steps vertically, the second horizontally; each program receives its step as the uniforms
// "texelWidthOffset" and "texelHeightOffset", in texture coordinates of the input it reads.
//
// Offsets for a frame of W x H and spacings v (vertical) and h (horizontal), in texels:
//   vertical pass   (0, v / H), or (v / H, 0) when the input rotation swaps width and height;
//   horizontal pass (h / W, 0).
// They are written before every pass (after the pass's restoring store), so filters sharing one
// program still step correctly. Both spacings are 1.0 after init.
// Threads: the spacing setters may be called from any thread; they wait for the processing queue.
#pragma once

#include <functional>
#include <string>

#include "gpu/RastelTwoPassFilter.h"

class RastelTwoPassTextureSamplingFilter : public RastelTwoPassFilter {
public:
    RastelTwoPassTextureSamplingFilter(std::string firstStageVertexShaderString,
                                       std::string firstStageFragmentShaderString,
                                       std::string secondStageVertexShaderString,
                                       std::string secondStageFragmentShaderString);

    void init() override;

    void setupFilterForSize(CGSize filterFrameSize) override;
    void setUniformsForProgramAtIndex(GLuint programIndex) override;

    float verticalTexelSpacing() const { return verticalTexelSpacing_; }
    void setVerticalTexelSpacing(float newValue);
    float horizontalTexelSpacing() const { return horizontalTexelSpacing_; }
    void setHorizontalTexelSpacing(float newValue);

    // The per-pass steps last computed, in texture coordinates.
    GLfloat verticalPassTexelWidthOffsetValue() const { return verticalPassTexelWidthOffset; }
    GLfloat verticalPassTexelHeightOffsetValue() const { return verticalPassTexelHeightOffset; }
    GLfloat horizontalPassTexelWidthOffsetValue() const { return horizontalPassTexelWidthOffset; }
    GLfloat horizontalPassTexelHeightOffsetValue() const { return horizontalPassTexelHeightOffset; }

protected:
    // Both passes read texel centres when the programs sample only at the offsets' whole
    // multiples (set by such filters) and both spacings are whole numbers of texels.
    bool samplesInputTexelCentres(GLuint programIndex) override;

    // Both passes' texel-fetch shaders, from texelFetchShaderForStep, when both spacings are
    // whole numbers of texels (the first pass stepping vertically, the second horizontally).
    std::string texelFetchFragmentShaderForPass(GLuint programIndex) override;
    // The texel-fetch fragment shader of one pass stepping (dx, dy) whole texels between its
    // samples, set by filters that have one; empty answers or none: both passes sample.
    std::function<std::string(int dx, int dy)> texelFetchShaderForStep_;

    // Looks up the offset uniforms of both programs (processing queue).
    void lookUpTexelOffsetUniforms();

    GLint verticalPassTexelWidthOffsetUniform = -1;
    GLint verticalPassTexelHeightOffsetUniform = -1;
    GLint horizontalPassTexelWidthOffsetUniform = -1;
    GLint horizontalPassTexelHeightOffsetUniform = -1;
    GLfloat verticalPassTexelWidthOffset = 0;
    GLfloat verticalPassTexelHeightOffset = 0;
    GLfloat horizontalPassTexelWidthOffset = 0;
    GLfloat horizontalPassTexelHeightOffset = 0;
    float verticalTexelSpacing_ = 1.0f;
    float horizontalTexelSpacing_ = 1.0f;
    // Set by filters whose programs sample only at whole multiples of the offsets.
    bool samplesWholeOffsets_ = false;
};
