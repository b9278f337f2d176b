#include "gallery/SPXGalleryHelper.h"

#include "foundation/SPXLocalizedString.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "ui/SPXCustomAlertView.h"

namespace {

void showTooSmallAlert() {
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(SPXLocalizedString("Less than 200px in width or height"), true);
}

}  // namespace

bool SPXGalleryHelper::checkSizeOfImage(const std::shared_ptr<platform::graphics::Image>& image) {
    if (!image) {
        platform::foundation::log("SPXGalleryHelper checkSizeOfImage: no image");
        return false;
    }
    const auto size = image->size();
    const float scale = image->scale();
    if (size.width * scale >= kMinimumPixelSize && size.height * scale >= kMinimumPixelSize) return true;
    if (platform::dispatch::isMainThread()) {
        showTooSmallAlert();
    } else {
        platform::dispatch::DispatchQueue::main()->async(showTooSmallAlert);
    }
    return false;
}

bool SPXGalleryHelper::isExceedLimitRatio(const std::shared_ptr<platform::graphics::Image>& image) {
    if (!image) return false;
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0) return false;
    const double ratio = static_cast<double>(size.width) / size.height;
    return ratio > kMaximumRatio || ratio < kMinimumRatio;
}

SPXGalleryConfig SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(
    const std::shared_ptr<platform::ui::ViewController>& parent,
    const std::shared_ptr<SPXGalleryControllerDelegate>& delegate, bool hiddenStatusBar) {
    SPXGalleryConfig config;
    config.parentViewController = parent;
    config.delegate = delegate;
    config.hiddenStatusBar = hiddenStatusBar;
    return config;
}

SPXGalleryConfig SPXGalleryHelper::setupSkipCropConfig(SPXGalleryConfig config) {
    config.skipCrop = true;
    return config;
}
