/*
 * Wires a small filter graph in which a focus stage receives the group's input twice: sharp on
 * input 0, and shrunk and blurred on input 1. It also keeps two derived numbers, the blur radius
 * scale and the aspect ratio. The graph has to be built before the blur radius is read or set,
 * since those calls go straight to blurFilter.
 */
#include "gpu/RastelSelectiveFocusGroup.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelTwoInputFilter.h"

RastelSelectiveFocusGroup::RastelSelectiveFocusGroup(CGSize frameBufferSize, CGSize blurBufferSize, float aspectRatio,
                                                     bool followsInputAspectRatio)
    : frameBufferSize_(frameBufferSize),
      blurBufferSize_(blurBufferSize),
      aspectRatio_(aspectRatio),
      followsInputAspectRatio_(followsInputAspectRatio) {
    // A frame 640 wide with a blur buffer 320 wide gives 2; a blur width of 0 keeps the default of
    // 1 and avoids the division.
    if (blurBufferSize.width > 0) blurRadiusScale_ = frameBufferSize.width / blurBufferSize.width;
}

void RastelSelectiveFocusGroup::buildDownsizedBlur(std::shared_ptr<RastelTwoInputFilter> focusStage) {
    selectiveFocusFilter = std::move(focusStage);
    downSizeFilter = RastelMake<RastelFilter>();
    downSizeFilter->forceProcessingAtSizeRespectingAspectRatio(blurBufferSize_);
    addFilter(downSizeFilter);

    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    downSizeFilter->addTarget(blurFilter);
    addFilter(blurFilter);

    addFilter(selectiveFocusFilter);
    blurFilter->addTarget_atTextureLocation(selectiveFocusFilter, 1);

    setInitialFilters({downSizeFilter, selectiveFocusFilter});
    setTerminalFilter(selectiveFocusFilter);
}

void RastelSelectiveFocusGroup::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    RastelFilterGroup::setInputSize_atIndex(newSize, textureIndex);
    const CGSize oldInputSize = inputSize_;
    inputSize_ = newSize;
    // A zero size is skipped because the ratio below divides by the height.
    if (followsInputAspectRatio_ && selectiveFocusFilter && !(oldInputSize == newSize) && !hasOverriddenAspectRatio &&
        !(newSize == CGSize::zero())) {
        aspectRatio_ = newSize.width / newSize.height;
        selectiveFocusFilter->setFloat_forUniformName(aspectRatio_, "aspectRatio");
    }
}

void RastelSelectiveFocusGroup::setAspectRatio(float newValue) {
    hasOverriddenAspectRatio = true;
    aspectRatio_ = newValue;
    if (selectiveFocusFilter) selectiveFocusFilter->setFloat_forUniformName(newValue, "aspectRatio");
}

float RastelSelectiveFocusGroup::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }

void RastelSelectiveFocusGroup::setBlurRadiusInPixels(float newValue) {
    // With a scale of 2, a radius of 8 frame pixels reaches the blur as 4.
    blurFilter->setBlurRadiusInPixels(newValue / blurRadiusScale_);
}
