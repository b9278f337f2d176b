// SPXShareImageCropViewControllerDelegate: what the square crop screen hands its owner (the
// share page): the composed square, on the background queue that drew it.
#pragma once

#include <memory>

#include "platform/graphics/Image.h"

class SPXShareImageCropViewController;

class SPXShareImageCropViewControllerDelegate {
public:
    virtual ~SPXShareImageCropViewControllerDelegate() = default;
    virtual void shareImageCropViewController_didCropImage(SPXShareImageCropViewController* controller,
                                                           const std::shared_ptr<platform::graphics::Image>& image) = 0;
};
