/*
 * Builds and adjusts the picker's configuration record and keeps the few memories that outlive it.
 * The factories taking a parent and a delegate build on one another: commonConfig gives the
 * defaults, the image factories add delegate, parent and count, and the video factories change
 * type and duration on top of an image record. The adjusters overwrite fields in place, so the
 * last write wins. The sort option and show-filter flag go through the user defaults, while scroll
 * positions sit in one process-wide map behind a mutex.
 */
#include "gallery/legacy/KXConfig.h"

#include <mutex>

#include "gallery/legacy/KXClassRegistry.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;

namespace {

// Guards the map behind scrollPositions(). That function hands out a reference, so a caller holds
// this lock for as long as it uses the map.
std::mutex& scrollMutex() {
    static std::mutex m;
    return m;
}
// Created on the first write; absent until then.
std::optional<std::map<std::string, float>>& scrollPositions() {
    static std::optional<std::map<std::string, float>> positions;
    return positions;
}

}  // namespace

std::shared_ptr<KXConfig> KXConfig::commonConfig() {
    auto config = std::make_shared<KXConfig>();
    config->bundleName_ = "VomoGallery.bundle";
    config->groupingByDate_ = true;
    config->usingPreview_ = false;
    config->usingInstantView_ = true;
    config->usingSortOption_ = false;
    config->imageEndPresentStyle_ = 0;
    config->usingEdit_ = false;
    // The set and the mask state the same choice twice: each number n in the set is bit 1 << n in
    // the mask, so {1, 4, 3} gives 2 + 16 + 8 = 26. Change both together.
    config->orientationSet_ = std::set<int>{1, 4, 3};
    config->orientationMask_ = 26;
    return config;
}

std::shared_ptr<KXConfig> KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate(
    std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate) {
    auto config = commonConfig();
    config->pickerType_ = 0;
    config->canMultiSelect_ = false;
    config->maxSelectCount_ = 1;
    config->imagePickerDelegate_ = std::move(delegate);
    config->parent_ = std::move(parent);
    return config;
}

std::shared_ptr<KXConfig> KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount(
    std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
    std::uint32_t maxSelectCount) {
    // The single-image record comes first, so its false and 1 are overwritten by the next two
    // lines. A maxSelectCount of 0 is stored as given.
    auto config = singleImageSelectConfigWithParentViewController_imagePickerDelegate(std::move(parent), std::move(delegate));
    config->canMultiSelect_ = true;
    config->maxSelectCount_ = maxSelectCount;
    return config;
}

std::shared_ptr<KXConfig> KXConfig::singleVideoSelectConfigWithParentViewController_imagePickerDelegate_maxVideoDuration(
    std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
    double maxVideoDuration) {
    auto config = singleImageSelectConfigWithParentViewController_imagePickerDelegate(std::move(parent), std::move(delegate));
    config->pickerType_ = 1;
    config->maxVideoDuration_ = maxVideoDuration;
    return config;
}

std::shared_ptr<KXConfig>
KXConfig::multiVideoSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount_maxVideoDuration(
    std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
    std::uint32_t maxSelectCount, double maxVideoDuration) {
    auto config = multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount(
        std::move(parent), std::move(delegate), maxSelectCount);
    config->pickerType_ = 1;
    config->maxVideoDuration_ = maxVideoDuration;
    return config;
}

// Fields are copied one by one, so a new field keeps its default in the copy until a line is added
// here. Left behind are the class dictionary, the current URLs, index and state, and the
// stamp-history, skip-crop, forced-disable, redesign and camera-gallery flags.
std::shared_ptr<KXConfig> KXConfig::configWithConfig(const std::shared_ptr<KXConfig>& source) {
    auto config = std::make_shared<KXConfig>();
    // A null source gives the bare record, not commonConfig's defaults: no bundle name, no
    // orientations and a count of 0.
    if (!source) return config;
    config->bundleName_ = source->bundleName_;
    config->pickerType_ = source->pickerType_;
    config->canMultiSelect_ = source->canMultiSelect_;
    config->maxSelectCount_ = source->maxSelectCount_;
    config->groupingByDate_ = source->groupingByDate_;
    config->isStatusBarHiddenAlways_ = source->isStatusBarHiddenAlways_;
    config->disableUpdatingForNotification_ = source->disableUpdatingForNotification_;
    config->usingAssetsFilterFirstOnly_ = source->usingAssetsFilterFirstOnly_;
    config->usingAssetsPartiallyLoad_ = source->usingAssetsPartiallyLoad_;
    config->imagePickerDelegate_ = source->imagePickerDelegate_;
    config->orientationSet_ = source->orientationSet_;
    config->orientationMask_ = source->orientationMask_;
    config->parent_ = source->parent_;
    config->usingPreview_ = source->usingPreview_;
    config->usingInstantView_ = source->usingInstantView_;
    config->usingSortOption_ = source->usingSortOption_;
    config->imageEndPresentStyle_ = source->imageEndPresentStyle_;
    config->usingEdit_ = source->usingEdit_;
    config->hiddenEditMode_ = source->hiddenEditMode_;
    config->cropSize_ = source->cropSize_;
    config->isSupportedTakingPhoto_ = source->isSupportedTakingPhoto_;
    config->usingSendToVomoAlbum_ = source->usingSendToVomoAlbum_;
    config->maxVideoDuration_ = source->maxVideoDuration_;
    return config;
}

void KXConfig::toVOMOConfig() {
    bundleName_ = "VomoGallery_VOMOSkin.bundle";
    usingInstantView_ = false;
    groupingByDate_ = false;
    usingEdit_ = true;
    hiddenEditMode_ = false;
    imageEndPresentStyle_ = 1;
    // Reads the selection mode at the time of the call, so settle it first: multi-select ends with
    // style 1, single-select with 2, and a later setCanMultiSelect does not revisit the style.
    if (!canMultiSelect_) imageEndPresentStyle_ = 2;
}

void KXConfig::toNotSupportRotationConfig() {
    orientationSet_ = std::set<int>{1};
    orientationMask_ = 2;
}

void KXConfig::saveSortOption() {
    if (!usingSortOption_) return;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(groupingByDate_, kSortOptionKey);
    defaults.synchronize();
}

void KXConfig::restoreSortOption() {
    if (!usingSortOption_) return;
    auto& defaults = UserDefaults::standardUserDefaults();
    // The key is looked up first to tell a stored false from no value at all. With nothing stored,
    // grouping becomes true even where toVOMOConfig had set it to false.
    groupingByDate_ = defaults.objectForKey(kSortOptionKey) ? defaults.boolForKey(kSortOptionKey) : true;
}

std::string KXConfig::lastClassWithOriginalClassName(const std::string& originalClassName) const {
    std::optional<std::string> name = originalClassName;
    if (overridenClassDictionary_) {
        auto it = overridenClassDictionary_->find(originalClassName);
        name = it == overridenClassDictionary_->end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The name may be registered under any base, so a replacement made for another base passes
    // here; KXClassRegistry::make then uses its fallback name when its own table has no such
    // maker.
    if (name && KXClassNames::exists(*name)) return *name;
    return originalClassName;
}

void KXConfig::saveShowFilterViewFlag(bool flag) {
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(flag, kShowFilterViewFlagKey);
    defaults.synchronize();
}

bool KXConfig::getShowFilterViewFlag() {
    auto& defaults = UserDefaults::standardUserDefaults();
    // The first read stores true, so later reads find the key and answer from the defaults.
    if (!defaults.objectForKey(kShowFilterViewFlagKey)) {
        saveShowFilterViewFlag(true);
        return true;
    }
    return defaults.boolForKey(kShowFilterViewFlagKey);
}

void KXConfig::setLastScrollPosition_groupPersistentID(float position, const std::string& groupPersistentID) {
    std::lock_guard lock(scrollMutex());
    auto& positions = scrollPositions();
    if (!positions) positions.emplace();
    (*positions)[groupPersistentID] = position;
}

float KXConfig::lastScrollPosition(const std::string& groupPersistentID) {
    std::lock_guard lock(scrollMutex());
    const auto& positions = scrollPositions();
    if (!positions) return -1.0f;
    auto it = positions->find(groupPersistentID);
    // A remembered position of 0 stays distinct from an album without one, which answers -1.0.
    return it == positions->end() ? -1.0f : it->second;
}

void KXConfig::resetScrollPositionsForTesting() {
    std::lock_guard lock(scrollMutex());
    scrollPositions().reset();
}
