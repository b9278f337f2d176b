// RastelHarrisCornerDetectionFilter: finds corners: the derivative products, blurred (radius 2),
// give the Harris response (times sensitivity 5); local maxima above threshold (0.2) are read back
// and handed to cornersDetectedBlock as (x, y) pairs in 0-1 (row 0 first), at most 511, on the
// processing queue. The list is reused for the next frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gpu/RastelFilterGroup.h"

class RastelXYDerivativeFilter;
class RastelGaussianBlurFilter;
class RastelFilter;
class RastelThresholdedNonMaximumSuppressionFilter;

class RastelHarrisCornerDetectionFilter : public RastelFilterGroup {
public:
    using CornersDetectedBlock = std::function<void(const GLfloat* cornerArray, unsigned cornersDetected, MediaTime frameTime)>;

    RastelHarrisCornerDetectionFilter();
    void init() override;

    void extractCornerLocationsFromImageAtFrameTime(MediaTime frameTime);
    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float sensitivity() const { return sensitivity_; }
    void setSensitivity(float newValue);
    float threshold() const;
    void setThreshold(float newValue);
    void setCornersDetectedBlock(CornersDetectedBlock block);
    bool wantsMonochromeInput() override { return false; }

    // The corner list from the read-back of a w x h frame of RGBA bytes: every pixel whose red
    // byte is not 0, in buffer order, at most 511.
    static unsigned cornersFromPixels(const std::uint8_t* pixels, int width, int height, GLfloat* corners);

protected:
    // initWithCornerDetectionFragmentShader:
    explicit RastelHarrisCornerDetectionFilter(std::string cornerDetectionFragmentShader);

private:
    std::string cornerDetectionFragmentShader_;
    std::shared_ptr<RastelXYDerivativeFilter> derivativeFilter;
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelFilter> harrisCornerDetectionFilter;
    std::shared_ptr<RastelThresholdedNonMaximumSuppressionFilter> nonMaximumSuppressionFilter;
    std::vector<GLfloat> cornersArray;
    std::vector<std::uint8_t> rawImagePixels;
    CornersDetectedBlock cornersDetectedBlock;
    float sensitivity_ = 5.0f;
};
