// RastelSelectiveFocusGroup: what the selective-focus groups share. A focus stage
// (selectiveFocusFilter) mixes the sharp input (its first input) with a blurred copy (its
// second); the blurred side is either the group's own (buildDownsizedBlur: a pass-through forced
// to the blur buffer size, then a Gaussian blur whose radius is given in frame pixels and
// divided by frame width / blur width) or one the subclass builds.
//
// Aspect ratio: width / height of the input, pushed to the focus stage's "aspectRatio" whenever
// the input size changes, until setAspectRatio fixes it (subclasses that only store the ratio
// turn the following off). Threads: setters from any thread; frames on the processing queue.
#pragma once

#include <memory>

#include "gpu/RastelFilter.h"
#include "gpu/RastelFilterGroup.h"

class RastelGaussianBlurFilter;
class RastelTwoInputFilter;

class RastelSelectiveFocusGroup : public RastelFilterGroup {
public:
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;

    float aspectRatio() const { return aspectRatio_; }
    // Fixes the ratio (the input size no longer changes it) and passes it to the focus stage.
    virtual void setAspectRatio(float newValue);
    float blurRadiusScale() const { return blurRadiusScale_; }
    // The blur's radius in blur-buffer pixels (as the blur rounds it).
    float blurRadiusInPixels() const;
    // A radius in frame pixels, divided by blurRadiusScale for the blur.
    void setBlurRadiusInPixels(float newValue);

protected:
    RastelSelectiveFocusGroup(CGSize frameBufferSize, CGSize blurBufferSize, float aspectRatio, bool followsInputAspectRatio);
    // Makes downSizeFilter -> blurFilter -> focus stage's second input, adds the focus stage to
    // the group and makes the group's input reach the downsizing stage and the focus stage's
    // first input; the focus stage is terminal.
    void buildDownsizedBlur(std::shared_ptr<RastelTwoInputFilter> focusStage);

    std::shared_ptr<RastelFilter> downSizeFilter;
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelTwoInputFilter> selectiveFocusFilter;
    CGSize frameBufferSize_;
    CGSize blurBufferSize_;
    float blurRadiusScale_ = 1.0f;
    float aspectRatio_ = 1.0f;
    bool hasOverriddenAspectRatio = false;
    bool followsInputAspectRatio_ = true;
    CGSize inputSize_;
};
