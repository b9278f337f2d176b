// SPXGalleryHelper: the checks every photo road makes before a picked photo lands, and the
// picker configurations.
// - checkSizeOfImage: YES when the image is at least kMinimumPixelSize pixels wide and high
//   (points times scale); otherwise a custom alert with the localised "Less than 200px in width
//   or height" (shown on the main thread) and NO. A nil image answers NO with one log line.
// - isExceedLimitRatio: the width-to-height ratio is above 16:9 or below 9:16; NO for a nil or
//   empty image.
// Tests: tests/gallery/SPXGalleryHelperTest.cpp
#pragma once

#include <memory>

#include "gallery/SPXGalleryControllerContract.h"
#include "platform/graphics/Image.h"

class SPXGalleryHelper {
public:
    static constexpr float kMinimumPixelSize = 200.0f;
    static constexpr double kMaximumRatio = 16.0 / 9.0;
    static constexpr double kMinimumRatio = 9.0 / 16.0;

    SPXGalleryHelper() = delete;

    static bool checkSizeOfImage(const std::shared_ptr<platform::graphics::Image>& image);
    static bool isExceedLimitRatio(const std::shared_ptr<platform::graphics::Image>& image);

    // A single-pick configuration presented over parent, reporting to delegate.
    static SPXGalleryConfig createConfigWithParentViewController_delegate_withHiddenStatusBar(
        const std::shared_ptr<platform::ui::ViewController>& parent,
        const std::shared_ptr<SPXGalleryControllerDelegate>& delegate, bool hiddenStatusBar);
    // The same configuration with the picker's own crop step skipped.
    static SPXGalleryConfig setupSkipCropConfig(SPXGalleryConfig config);
};
