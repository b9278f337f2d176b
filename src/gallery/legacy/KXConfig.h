// KXConfig: the one record that tells the older photo picker how to behave (photos or movies,
// one or many and how many, which buttons and modes the screens offer, the orientations, which
// library classes the host replaces by its subclasses, who receives the results) and that
// carries back where the user left the picker. Built by a factory and adjusted by the host, then
// kept by the picker, its library and its screens. A plainly made record has every flag NO,
// every number 0 and every object nil.
// Class-level memories: the sort option and the show-filter flag (user defaults
// "kKXDefaultNameSortOption", "kKXShowFilterViewFlag") and the scroll position per album (memory
// only; -1.0 means none).
// Main thread, except that the library model reads it from its loading queue.
// Tests: tests/gallery/legacy/KXConfigTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

// This class and the view controller are held by weak pointer only, so forward declarations are
// enough here; code that calls through them needs the full types.
class KXImagePickerDelegate;
namespace platform::ui {
class ViewController;
}

// The setters store what they are given without checks or side effects, so the caller changes
// fields that belong together, such as the orientation set and mask or the multi-select flag and
// count, in step. Getters returning a const reference point into the record: the reference lasts
// no longer than the record does and shows the new value once the setter has run.
class KXConfig : public platform::foundation::Object {
public:
    using ClassDictionary = std::map<std::string, std::string>;
    // Values are stored under these two names between runs. Under a changed name the old value is
    // no longer found, and the reader falls back to true as if nothing had been saved.
    static constexpr const char* kSortOptionKey = "kKXDefaultNameSortOption";
    static constexpr const char* kShowFilterViewFlagKey = "kKXShowFilterViewFlag";

    std::string className() const override { return "KXConfig"; }

    // ---- Factories ----
    static std::shared_ptr<KXConfig> commonConfig();
    // Starts from commonConfig() and sets picker type 0, single selection and a count of 1. The
    // other three factories below build on this one, so a change here reaches them too.
    static std::shared_ptr<KXConfig> singleImageSelectConfigWithParentViewController_imagePickerDelegate(
        std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate);
    // The single-image record with multi-selection switched on and the given count, which is not
    // clamped.
    static std::shared_ptr<KXConfig> multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount(
        std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
        std::uint32_t maxSelectCount);
    // The single-image record with picker type 1 and the given duration; the count stays 1.
    static std::shared_ptr<KXConfig> singleVideoSelectConfigWithParentViewController_imagePickerDelegate_maxVideoDuration(
        std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
        double maxVideoDuration);
    // The multi-image record with picker type 1 and the given duration, so both limits apply to
    // one record.
    static std::shared_ptr<KXConfig>
    multiVideoSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount_maxVideoDuration(
        std::weak_ptr<platform::ui::ViewController> parent, std::weak_ptr<KXImagePickerDelegate> delegate,
        std::uint32_t maxSelectCount, double maxVideoDuration);
    // A plain record with the copyable fields of config (nullptr gives a plain record); the class
    // dictionary, the last-place fields and a few flags are not copied.
    static std::shared_ptr<KXConfig> configWithConfig(const std::shared_ptr<KXConfig>& config);

    // ---- Adjusters ----
    void toVOMOConfig();
    // Narrows set and mask alike to orientation 1, whose mask bit is 1 << 1 = 2. A later
    // orientation setter can widen either one again.
    void toNotSupportRotationConfig();
    // Clears only the forced flag; the separate disableUpdatingForNotification_ keeps its value.
    // The forced flag starts false, so this matters only after
    // setForceDisableUpdatingForAssetsChanged(true).
    void enableUpdatingForALAssetsDidChangedNotification() { forceDisableUpdatingForAssetsChanged_ = false; }
    // This and restoreSortOption() do nothing unless usingSortOption is on, which commonConfig()
    // leaves off, so set that flag before calling either.
    void saveSortOption();
    void restoreSortOption();
    // The class name to make for a library class: the dictionary's replacement when it names a
    // registered class, else the requested name.
    std::string lastClassWithOriginalClassName(const std::string& originalClassName) const;

    // ---- Class-level memories ----
    static void saveShowFilterViewFlag(bool flag);
    // Not a pure read: with nothing stored it writes true to the user defaults before returning
    // true.
    static bool getShowFilterViewFlag();
    // Shared by all records, not tied to the one in use. A second call for the same album ID
    // replaces the earlier position.
    static void setLastScrollPosition_groupPersistentID(float position, const std::string& groupPersistentID);
    static float lastScrollPosition(const std::string& groupPersistentID);
    // The map is static, so without this call positions would carry over from one test to the next
    // in the same process.
    static void resetScrollPositionsForTesting();

    // ---- Fields ----
    const std::optional<std::string>& bundleName() const { return bundleName_; }
    void setBundleName(std::optional<std::string> name) { bundleName_ = std::move(name); }
    std::int32_t pickerType() const { return pickerType_; }
    void setPickerType(std::int32_t type) { pickerType_ = type; }
    bool canMultiSelect() const { return canMultiSelect_; }
    void setCanMultiSelect(bool flag) { canMultiSelect_ = flag; }
    bool hasStampHistory() const { return hasStampHistory_; }
    void setHasStampHistory(bool flag) { hasStampHistory_ = flag; }
    bool skipCrop() const { return skipCrop_; }
    void setSkipCrop(bool flag) { skipCrop_ = flag; }
    std::uint32_t maxSelectCount() const { return maxSelectCount_; }
    void setMaxSelectCount(std::uint32_t count) { maxSelectCount_ = count; }
    bool groupingByDate() const { return groupingByDate_; }
    void setGroupingByDate(bool flag) { groupingByDate_ = flag; }
    bool isStatusBarHiddenAlways() const { return isStatusBarHiddenAlways_; }
    void setIsStatusBarHiddenAlways(bool flag) { isStatusBarHiddenAlways_ = flag; }
    bool forceDisableUpdatingForAssetsChanged() const { return forceDisableUpdatingForAssetsChanged_; }
    void setForceDisableUpdatingForAssetsChanged(bool flag) { forceDisableUpdatingForAssetsChanged_ = flag; }
    bool disableUpdatingForALAssetsDidChangedNotification() const { return disableUpdatingForNotification_; }
    void setDisableUpdatingForALAssetsDidChangedNotification(bool flag) { disableUpdatingForNotification_ = flag; }
    bool usingAssetsFilterFirstOnly() const { return usingAssetsFilterFirstOnly_; }
    void setUsingAssetsFilterFirstOnly(bool flag) { usingAssetsFilterFirstOnly_ = flag; }
    bool usingAssetsPartiallyLoad() const { return usingAssetsPartiallyLoad_; }
    void setUsingAssetsPartiallyLoad(bool flag) { usingAssetsPartiallyLoad_ = flag; }
    // Null when no delegate was set or it has since been destroyed, so check the result. The
    // returned pointer keeps the delegate alive while the caller holds it.
    std::shared_ptr<KXImagePickerDelegate> imagePickerDelegate() const { return imagePickerDelegate_.lock(); }
    void setImagePickerDelegate(std::weak_ptr<KXImagePickerDelegate> delegate) { imagePickerDelegate_ = std::move(delegate); }
    const std::optional<ClassDictionary>& overridenClassDictionary() const { return overridenClassDictionary_; }
    // Keys are the requested class names, values their replacements. No dictionary and an empty
    // one have the same effect: lastClassWithOriginalClassName returns the requested name.
    void setOverridenClassDictionary(std::optional<ClassDictionary> dictionary) {
        overridenClassDictionary_ = std::move(dictionary);
    }
    const std::optional<std::set<int>>& supportedInterfaceOrientationSet() const { return orientationSet_; }
    // Leaves the mask as it was, so set that too: for {1, 3} the matching mask is 2 + 8 = 10.
    void setSupportedInterfaceOrientationSet(std::optional<std::set<int>> set) { orientationSet_ = std::move(set); }
    std::uint32_t supportedInterfaceOrientationMask() const { return orientationMask_; }
    void setSupportedInterfaceOrientationMask(std::uint32_t mask) { orientationMask_ = mask; }
    std::shared_ptr<platform::ui::ViewController> pickerParentViewController() const { return parent_.lock(); }
    void setPickerParentViewController(std::weak_ptr<platform::ui::ViewController> parent) { parent_ = std::move(parent); }
    const std::optional<platform::foundation::URL>& currentGroupURL() const { return currentGroupURL_; }
    void setCurrentGroupURL(std::optional<platform::foundation::URL> url) { currentGroupURL_ = std::move(url); }
    const std::optional<platform::foundation::URL>& currentAssetURL() const { return currentAssetURL_; }
    void setCurrentAssetURL(std::optional<platform::foundation::URL> url) { currentAssetURL_ = std::move(url); }
    std::int32_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(std::int32_t index) { currentIndex_ = index; }
    std::int32_t currentState() const { return currentState_; }
    void setCurrentState(std::int32_t state) { currentState_ = state; }
    bool usingPreview() const { return usingPreview_; }
    void setUsingPreview(bool flag) { usingPreview_ = flag; }
    bool usingInstantView() const { return usingInstantView_; }
    void setUsingInstantView(bool flag) { usingInstantView_ = flag; }
    bool usingSortOption() const { return usingSortOption_; }
    void setUsingSortOption(bool flag) { usingSortOption_ = flag; }
    std::int32_t imageEndPresentStyle() const { return imageEndPresentStyle_; }
    void setImageEndPresentStyle(std::int32_t style) { imageEndPresentStyle_ = style; }
    bool usingEdit() const { return usingEdit_; }
    void setUsingEdit(bool flag) { usingEdit_ = flag; }
    bool hiddenEditMode() const { return hiddenEditMode_; }
    void setHiddenEditMode(bool flag) { hiddenEditMode_ = flag; }
    platform::graphics::Size cropSize() const { return cropSize_; }
    void setCropSize(platform::graphics::Size size) { cropSize_ = size; }
    bool isSupportedTakingPhoto() const { return isSupportedTakingPhoto_; }
    void setIsSupportedTakingPhoto(bool flag) { isSupportedTakingPhoto_ = flag; }
    bool usingSendToVomoAlbum() const { return usingSendToVomoAlbum_; }
    void setUsingSendToVomoAlbum(bool flag) { usingSendToVomoAlbum_ = flag; }
    bool isSupportedRedesign() const { return isSupportedRedesign_; }
    void setIsSupportedRedesign(bool flag) { isSupportedRedesign_ = flag; }
    bool isCameraGallery() const { return isCameraGallery_; }
    void setIsCameraGallery(bool flag) { isCameraGallery_ = flag; }
    double maxVideoDuration() const { return maxVideoDuration_; }
    void setMaxVideoDuration(double seconds) { maxVideoDuration_ = seconds; }

private:
    // Absent on a plain record. toVOMOConfig() writes the very name that
    // KXBaseViewController::isVomoConfigLoaded() compares with, so the two literals have to stay
    // equal.
    std::optional<std::string> bundleName_;
    // 0 from the image factories, 1 from the video factories.
    std::int32_t pickerType_ = 0;
    bool canMultiSelect_ = false;
    bool hasStampHistory_ = false;
    bool skipCrop_ = false;
    std::uint32_t maxSelectCount_ = 0;
    // True from commonConfig() and false after toVOMOConfig(); restoreSortOption() overwrites it
    // when usingSortOption_ is on.
    bool groupingByDate_ = false;
    bool isStatusBarHiddenAlways_ = false;
    // Not carried over by configWithConfig(), unlike disableUpdatingForNotification_, so a copy
    // starts with it cleared.
    bool forceDisableUpdatingForAssetsChanged_ = false;
    bool disableUpdatingForNotification_ = false;
    bool usingAssetsFilterFirstOnly_ = false;
    bool usingAssetsPartiallyLoad_ = false;
    // Weak, so a delegate that itself owns the record or the picker forms no ownership cycle
    // through this field.
    std::weak_ptr<KXImagePickerDelegate> imagePickerDelegate_;
    // Not carried over by configWithConfig(), so a copy resolves to the requested classes until a
    // dictionary is set on it again.
    std::optional<ClassDictionary> overridenClassDictionary_;
    std::optional<std::set<int>> orientationSet_;
    // Bit n stands for number n of orientationSet_: 26 is 2 + 8 + 16, which is {1, 3, 4}.
    std::uint32_t orientationMask_ = 0;
    std::weak_ptr<platform::ui::ViewController> parent_;
    std::optional<platform::foundation::URL> currentGroupURL_;
    std::optional<platform::foundation::URL> currentAssetURL_;
    // 0 is both a first index and the untouched state, so the value alone does not tell whether a
    // place was recorded.
    std::int32_t currentIndex_ = 0;
    std::int32_t currentState_ = 0;
    bool usingPreview_ = false;
    bool usingInstantView_ = false;
    bool usingSortOption_ = false;
    // 0 from commonConfig(); toVOMOConfig() makes it 1 for multi-selection and 2 for single
    // selection.
    std::int32_t imageEndPresentStyle_ = 0;
    bool usingEdit_ = false;
    bool hiddenEditMode_ = false;
    platform::graphics::Size cropSize_{0, 0};
    bool isSupportedTakingPhoto_ = false;
    bool usingSendToVomoAlbum_ = false;
    bool isSupportedRedesign_ = false;
    bool isCameraGallery_ = false;
    // In seconds. The image factories leave it at 0.
    double maxVideoDuration_ = 0;
};
