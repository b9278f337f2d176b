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
#pragma once

#include <memory>

#include "gpu/RastelSelectiveFocusGroup.h"

class RastelGaussianSelectiveBlurFilter : public RastelSelectiveFocusGroup {
public:
    using CGPoint = platform::graphics::Point;

    // initWithFrameBufferSize:blurBufferSize: (pixels).
    RastelGaussianSelectiveBlurFilter(CGSize frameBufferSize, CGSize blurBufferSize);
    void init() override;

    CGPoint excludeCirclePoint() const { return excludeCirclePoint_; }
    void setExcludeCirclePoint(CGPoint newValue);
    float excludeCircleRadius() const { return excludeCircleRadius_; }
    void setExcludeCircleRadius(float newValue);
    float excludeBlurSize() const { return excludeBlurSize_; }
    void setExcludeBlurSize(float newValue);
    bool debugMode() const { return debugMode_; }
    void setDebugMode(bool newValue);

private:
    float excludeCircleRadius_ = 0.1875f;
    CGPoint excludeCirclePoint_{0.5f, 0.5f};
    float excludeBlurSize_ = 0.09375f;
    bool debugMode_ = false;
};
