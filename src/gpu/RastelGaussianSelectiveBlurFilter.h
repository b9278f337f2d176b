#pragma once

#include <memory>

#include "gpu/RastelFilterGroup.h"
#include "gpu/RastelFilter.h"

class RastelGaussianBlurFilter;
class RastelTwoInputFilter;

// RastelGaussianSelectiveBlurFilter: the circular out-of-focus effect. The input is scaled down
// to the blur buffer size and blurred there; a focus stage mixes the sharp full-size input with
// that blur: sharp within excludeCircleRadius - excludeBlurSize of excludeCirclePoint, blurred
// beyond excludeCircleRadius, a smooth step between. Distances are in texture coordinates, the
// vertical one scaled by aspectRatio about the centre's height.
//
// The radius is given in frame pixels and converted to blur-buffer pixels (divided by frame
// width / blur width); the getter answers the blur's own (rounded) radius. aspectRatio follows
// the input (width / height) until set once. With debugMode the blurred side shows white.
// Made only with the two sizes. Threads: setters from any thread; frames on the processing queue.
class RastelGaussianSelectiveBlurFilter : public RastelFilterGroup {
public:
    using CGPoint = platform::graphics::Point;

    // initWithFrameBufferSize:blurBufferSize: (pixels).
    RastelGaussianSelectiveBlurFilter(CGSize frameBufferSize, CGSize blurBufferSize);
    void init() override;

    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;

    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    CGPoint excludeCirclePoint() const { return excludeCirclePoint_; }
    void setExcludeCirclePoint(CGPoint newValue);
    float excludeCircleRadius() const { return excludeCircleRadius_; }
    void setExcludeCircleRadius(float newValue);
    float excludeBlurSize() const { return excludeBlurSize_; }
    void setExcludeBlurSize(float newValue);
    float aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(float newValue);
    bool debugMode() const { return debugMode_; }
    void setDebugMode(bool newValue);
    float blurRadiusScale() const { return blurRadiusScale_; }

private:
    std::shared_ptr<RastelFilter> downSizeFilter;
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelTwoInputFilter> selectiveFocusFilter;
    bool hasOverriddenAspectRatio = false;
    float blurRadiusScale_ = 1.0f;
    CGSize frameBufferSize_;
    CGSize blurBufferSize_;
    CGSize inputSize_;
    float excludeCircleRadius_ = 0.1875f;
    CGPoint excludeCirclePoint_{0.5f, 0.5f};
    float excludeBlurSize_ = 0.09375f;
    float aspectRatio_ = 1.0f;
    bool debugMode_ = false;
};
