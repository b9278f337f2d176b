// SPXGalleryConfig: how one picker of the gallery behaves: one photo or several and how many at
// most, the strings bundle ("VomoPhotos.bundle" when none is set), status bar, stamp-history and
// share offers, the presenting screen and who hears the results (the door sets itself there).
// Below iOS 8 the builders also give it the older picker's configuration (legacyConfig), which
// the door launches instead.
// Tests: tests/gallery/SPXGalleryConfigTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/ViewController.h"

class KXConfig;
class SPXGalleryImagePickerDelegate;

class SPXGalleryConfig : public platform::foundation::Object {
public:
    static constexpr const char* kDefaultBundleName = "VomoPhotos.bundle";
    static constexpr std::uint32_t kUnlimited = 2147483647u;

    // A single-pick configuration: "VomoPhotos.bundle", maximum 9, with that parent and delegate.
    static std::shared_ptr<SPXGalleryConfig> commonConfigWithParentViewController_imagePickerDelegate(
        const std::shared_ptr<platform::ui::ViewController>& parent,
        const std::shared_ptr<SPXGalleryImagePickerDelegate>& delegate);

    std::string className() const override { return "SPXGalleryConfig"; }

    std::string bundleName() const { return bundleName_.empty() ? kDefaultBundleName : bundleName_; }
    void setBundleName(std::string name) { bundleName_ = std::move(name); }
    std::uint32_t maxSelectCount() const { return maxSelectCount_; }
    void setMaxSelectCount(std::uint32_t count) { maxSelectCount_ = count; }
    bool canMultiSelect() const { return canMultiSelect_; }
    void setCanMultiSelect(bool flag) { canMultiSelect_ = flag; }
    bool isStatusBarHiddenAlways() const { return statusBarHiddenAlways_; }
    void setIsStatusBarHiddenAlways(bool flag) { statusBarHiddenAlways_ = flag; }
    bool hasStampHistory() const { return hasStampHistory_; }
    void setHasStampHistory(bool flag) { hasStampHistory_ = flag; }
    bool skipCrop() const { return skipCrop_; }
    void setSkipCrop(bool flag) { skipCrop_ = flag; }
    std::shared_ptr<platform::ui::ViewController> pickerParentViewController() const { return parent_.lock(); }
    void setPickerParentViewController(const std::shared_ptr<platform::ui::ViewController>& parent) { parent_ = parent; }
    std::shared_ptr<SPXGalleryImagePickerDelegate> pickerDelegate() const { return delegate_.lock(); }
    void setPickerDelegate(const std::shared_ptr<SPXGalleryImagePickerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KXConfig>& legacyConfig() const { return legacyConfig_; }
    void setLegacyConfig(std::shared_ptr<KXConfig> config) { legacyConfig_ = std::move(config); }

private:
    std::string bundleName_;
    std::uint32_t maxSelectCount_ = 0;
    bool canMultiSelect_ = false;
    bool statusBarHiddenAlways_ = false;
    bool hasStampHistory_ = false;
    bool skipCrop_ = false;
    std::weak_ptr<platform::ui::ViewController> parent_;
    std::weak_ptr<SPXGalleryImagePickerDelegate> delegate_;
    std::shared_ptr<KXConfig> legacyConfig_;
};
