/*
 * Builds a new single-pick configuration on each call, so changing one does not affect another.
 */
#include "gallery/SPXGalleryConfig.h"

#include "gallery/SPXGalleryImagePickerDelegate.h"

std::shared_ptr<SPXGalleryConfig> SPXGalleryConfig::commonConfigWithParentViewController_imagePickerDelegate(
    const std::shared_ptr<platform::ui::ViewController>& parent,
    const std::shared_ptr<SPXGalleryImagePickerDelegate>& delegate) {
    auto config = std::make_shared<SPXGalleryConfig>();
    config->setBundleName(kDefaultBundleName);
    config->setCanMultiSelect(false);
    config->setMaxSelectCount(9);
    // Delegate and parent are held weakly; the caller has to keep both alive.
    config->setPickerDelegate(delegate);
    config->setPickerParentViewController(parent);
    return config;
}
