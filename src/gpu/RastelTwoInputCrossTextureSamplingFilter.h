#pragma once

#include <string>

#include "gpu/RastelTwoInputFilter.h"

// The cross-sampling vertex shader: for each input, its coordinate and its four edge neighbours
// ("textureCoordinate", "leftTextureCoordinate", ... and the same names ending in 2), one
// "texelWidth" or "texelHeight" away (top at minus the height step).
extern const char* const kRastelTwoInputNearbyTexelSamplingVertexShaderString;

// RastelTwoInputCrossTextureSamplingFilter: a two-input filter whose fragment shader reads a
// cross of five texels around the same point of both inputs. The steps follow the output size as
// in Rastel3x3TextureSamplingFilter (1 / W and 1 / H, exchanged for inputs turned a quarter,
// restored before every draw) until the caller sets one.
class RastelTwoInputCrossTextureSamplingFilter : public RastelTwoInputFilter {
public:
    // initWithVertexShaderFromString:fragmentShaderFromString:
    RastelTwoInputCrossTextureSamplingFilter(std::string vertexShaderString, std::string fragmentShaderString);
    // initWithFragmentShaderFromString: the cross-sampling vertex shader.
    explicit RastelTwoInputCrossTextureSamplingFilter(std::string fragmentShaderString);

    void init() override;
    void setupFilterForSize(CGSize filterFrameSize) override;

    float texelWidth() const { return texelWidth_; }
    void setTexelWidth(float newValue);
    float texelHeight() const { return texelHeight_; }
    void setTexelHeight(float newValue);

protected:
    GLint texelWidthUniform = -1;
    GLint texelHeightUniform = -1;
    bool hasOverriddenImageSizeFactor = false;
    float texelWidth_ = 0;
    float texelHeight_ = 0;
};
