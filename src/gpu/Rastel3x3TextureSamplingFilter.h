// Rastel3x3TextureSamplingFilter: the base of filters that read a 3 x 3 neighbourhood. The step
// to a neighbour ("texelWidth", "texelHeight") follows the output size, 1 / W and 1 / H, set on
// every size change (exchanged when the input rotation swaps width and height, since the step is
// taken in the input's texture coordinates). Once the caller sets either step, sizes no longer
// change them. Either way the steps are restored before every draw, so filters of different
// sizes can share one program.
// Threads: the setters may be called from any thread; size changes arrive on the processing queue.
#pragma once

#include <string>

#include "gpu/RastelFilter.h"

// The nearby-texel vertex shader: hands the fragment shader "textureCoordinate" and the
// coordinates of its eight neighbours ("leftTextureCoordinate", "topRightTextureCoordinate", ...;
// top is at minus "texelHeight", left at minus "texelWidth").
extern const char* const kRastelNearbyTexelSamplingVertexShaderString;

class Rastel3x3TextureSamplingFilter : public RastelFilter {
public:
    // initWithVertexShaderFromString:fragmentShaderFromString:
    Rastel3x3TextureSamplingFilter(std::string vertexShaderString, std::string fragmentShaderString);
    // initWithFragmentShaderFromString: the nearby-texel vertex shader.
    explicit Rastel3x3TextureSamplingFilter(std::string fragmentShaderString);

    void init() override;
    void setupFilterForSize(CGSize filterFrameSize) override;

    float texelWidth() const { return texelWidth_; }
    void setTexelWidth(float newValue);
    float texelHeight() const { return texelHeight_; }
    void setTexelHeight(float newValue);

protected:
    // The nearby-texel vertex shader steps whole texels unless a texel size was set by hand.
    bool samplesInputTexelCentres(GLuint programIndex) override;

    GLint texelWidthUniform = -1;
    GLint texelHeightUniform = -1;
    bool hasOverriddenImageSizeFactor = false;
    float texelWidth_ = 0;
    float texelHeight_ = 0;
};
