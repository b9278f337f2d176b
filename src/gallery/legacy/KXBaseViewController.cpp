/*
 * Gives the gallery screens their common ground: reaching the picker, its configuration and its
 * library, dressing the navigation bar, showing a loading indicator, deciding whether an asset may
 * be picked, and opening the photo viewer. Nearly everything starts from imagePickerController(),
 * which looks the picker up afresh on each call; pickerConfig() and assetsLibrary() build on it,
 * and the remaining methods read their settings and the delegate through those two. A screen that
 * is not attached to a picker therefore gets null from the lookup, and the methods fall back to
 * defaults or do nothing. Taps on cancel and back are reported to the delegate before the screen
 * acts on them.
 */
#include "gallery/legacy/KXBaseViewController.h"

#include "gallery/SPXGalleryHelper.h"

#include "platform/ui/Application.h"

#include "gallery/legacy/KXViewUtil.h"

#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXSelectedSectionDataSource.h"

#include <algorithm>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

using platform::graphics::Rect;

KXBaseViewController::KXBaseViewController() { setEdgesForExtendedLayout(0); }

void KXBaseViewController::reloadGalleryData() { KXLogger::log(KXLogger::kDebug, className() + " reloadGalleryData"); }

// Tries the navigation controller first, then the presenting controller, and the parent only when
// nothing presents this screen. Each candidate is cast, so a controller of another type yields
// null. The answer depends on where the screen sits at the moment of the call and can change once
// it is popped or dismissed.
std::shared_ptr<KXImagePickerController> KXBaseViewController::imagePickerController() const {
    if (auto picker = std::dynamic_pointer_cast<KXImagePickerController>(navigationController())) return picker;
    auto presenting = presentingViewController();
    if (!presenting) presenting = parentViewController();
    return std::dynamic_pointer_cast<KXImagePickerController>(presenting);
}

std::shared_ptr<KXAssetsLibrary> KXBaseViewController::assetsLibrary() const {
    auto picker = imagePickerController();
    return picker ? picker->assetsLibrary() : nullptr;
}

// A configuration set on this screen wins over the picker's, which lets a screen work with
// settings while no picker can be found.
std::shared_ptr<KXConfig> KXBaseViewController::pickerConfig() const {
    if (pickerConfig_) return pickerConfig_;
    auto picker = imagePickerController();
    return picker ? picker->pickerConfig() : nullptr;
}

std::string KXBaseViewController::bundleName() const {
    auto config = pickerConfig();
    return config && config->bundleName() ? *config->bundleName() : std::string();
}

// Without a configuration this answers false, whereas isImageSelection() answers true: the default
// is a single photo pick.
bool KXBaseViewController::isMultipleSelection() const {
    auto config = pickerConfig();
    return config && config->canMultiSelect();
}

bool KXBaseViewController::hasStampHistory() const {
    auto config = pickerConfig();
    return config && config->hasStampHistory();
}

bool KXBaseViewController::isImageSelection() const {
    auto config = pickerConfig();
    return !config || config->pickerType() == 0;
}

std::shared_ptr<platform::graphics::Image> KXBaseViewController::imageWithRetinaNamed(std::string_view name) const {
    return KXUtility::imageWithRetinaNamed_bundleName(name, bundleName());
}

std::string KXBaseViewController::localizedStringForKey(std::string_view key) const {
    return KXUtility::localizedStringForKey_bundleName(key, bundleName());
}

std::string KXBaseViewController::pluralsStringForKey_number(std::string_view key, std::int32_t number) const {
    return KXUtility::pluralsStringForKey_bundleName_number(key, bundleName(), number);
}

// Reports nothing when either id is absent, so a screen whose tapsyAreaId() is empty of a value is
// left out of the click reports.
void KXBaseViewController::didClickWithAreaId_action(const std::optional<std::string>& areaId,
                                                     const std::optional<std::string>& action) {
    if (!areaId || !action) return;
    auto config = pickerConfig();
    if (auto delegate = config ? config->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerController_didClickWithAreaId_action(imagePickerController().get(), *areaId, *action);
}

// The click is reported first, while the picker can still be looked up. The library then handles
// the cancel if there is one; the delegate is told directly, with a null picker, only when no
// library is reachable, so this method never does both.
void KXBaseViewController::cancel() {
    didClickWithAreaId_action(tapsyAreaId(), std::string("cancelbtn"));
    if (auto library = assetsLibrary()) {
        library->didCancelPicking(imagePickerController().get());
        return;
    }
    auto config = pickerConfig();
    if (auto delegate = config ? config->imagePickerDelegate() : nullptr) delegate->kxImagePickerControllerDidCancel(nullptr);
}

void KXBaseViewController::back() {
    didClickWithAreaId_action(tapsyAreaId(), std::string("backbtn"));
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KXBaseViewController::setupNavigationBar() {
    setupNavigationBarWithInterfaceOrientation(platform::ui::Application::sharedApplication().statusBarOrientation());
}

// Builds a new title label on each call, 17 points in landscape and 20 otherwise. The label starts
// with an empty frame, so sizeToFit() has to come after the text, font and skin are set or it
// would measure the wrong content.
void KXBaseViewController::setupNavigationBarWithInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    label->setText(title());
    const bool landscape = orientation == platform::ui::InterfaceOrientation::LandscapeLeft ||
                           orientation == platform::ui::InterfaceOrientation::LandscapeRight;
    label->setFont(platform::graphics::Font::boldSystemFontOfSize(landscape ? 17 : 20));
    label->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setGalleryNavigationBarTitleLabel(label);
    label->sizeToFit();
    navigationItem()->setTitleView(label);
}

// A custom title view does not follow the controller's title by itself, so the label is updated
// and measured again here. A title view of another kind is left as it is.
void KXBaseViewController::setTitle(const std::string& title) {
    ViewController::setTitle(title);
    if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(navigationItem()->titleView())) {
        label->setText(title);
        label->sizeToFit();
    }
}

// Needs the screen to be owned by a shared_ptr already, so it cannot be called from a constructor.
// The closure holds the screen weakly because the screen owns the navigation item that keeps the
// button; a strong capture would keep both alive forever.
void KXBaseViewController::setupRightBarButtonItemAsCancel() {
    std::weak_ptr<KXBaseViewController> weakSelf = std::static_pointer_cast<KXBaseViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItem(KXUtility::actionButtonItemWithText_target_action_bundleName(
        localizedStringForKey("gallery_cancel"), weakTarget(), "cancel:",
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->cancel();
        },
        bundleName()));
}

void KXBaseViewController::setupLeftBarButtonItemAsBack(const std::optional<std::string>& title) {
    std::weak_ptr<KXBaseViewController> weakSelf = std::static_pointer_cast<KXBaseViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(KXUtility::backButtonItemWithTarget_action_buttonTitle_bundleName(
        weakTarget(), "back:",
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->back();
        },
        title, bundleName()));
}

// No configuration, or one without an orientation set, means no orientation is allowed.
bool KXBaseViewController::shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
    auto config = pickerConfig();
    const auto& set = config ? config->supportedInterfaceOrientationSet() : std::nullopt;
    return set && set->count(static_cast<int>(orientation)) > 0;
}

// Rebuilds the title only when it is the plain label, so a screen that installed its own title
// view keeps it and must resize it itself.
void KXBaseViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                             double duration) {
    ViewController::willAnimateRotationToInterfaceOrientation_duration(to, duration);
    if (std::dynamic_pointer_cast<platform::ui::Label>(navigationItem()->titleView()))
        setupNavigationBarWithInterfaceOrientation(to);
}

unsigned KXBaseViewController::supportedInterfaceOrientations() {
    auto config = pickerConfig();
    return config ? config->supportedInterfaceOrientationMask() : 0;
}

// Does nothing while an indicator is already up, so repeated calls do not stack spinners. The
// centre is lifted by half the navigation bar's height, and by 25 more when raised: in a view 480
// high with a 44-point bar, y is 240 - 22 = 218, or 193 raised. The flexible margins keep it in
// place when the view changes size.
void KXBaseViewController::startAnimatedLoadingIndicator(bool raised) {
    if (loadingIndicator()) return;
    auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    const auto bounds = view()->bounds();
    const float barHalf = KXViewUtil::navigatinoBarHeightForOrientation() / 2;
    indicator->setCenter({bounds.size.width / 2, bounds.size.height / 2 - barHalf - (raised ? 25.0f : 0.0f)});
    indicator->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                                   platform::ui::kViewAutoresizingFlexibleRightMargin |
                                   platform::ui::kViewAutoresizingFlexibleTopMargin |
                                   platform::ui::kViewAutoresizingFlexibleBottomMargin);
    view()->addSubview(indicator);
    indicator->startAnimating();
    loadingIndicator_ = indicator;
}

// May be called with no indicator showing. Clearing the reference is what lets the next start add
// a new one.
void KXBaseViewController::stopAnimatedLoadingIndicator() {
    if (auto indicator = loadingIndicator()) indicator->removeFromSuperview();
    loadingIndicator_.reset();
}

// Can put an alert on screen as a side effect, so call it in answer to a user's pick and not to
// probe assets. The decoding check applies to photo picking only; the delegate's ratio rule is
// asked after it passes.
bool KXBaseViewController::canSelectAsset(KXAsset& asset) const {
    auto config = pickerConfig();
    // A library photo whose picture cannot be decoded is never taken; the alert says why. (A
    // handed-in image has no library photo behind it.)
    if ((!config || config->pickerType() == 0) && asset.originalAsset() &&
        !SPXGalleryHelper::canOpenAsset(asset.originalAsset())) {
        SPXGalleryHelper::showCannotBeOpenedAlert();
        return false;
    }
    return canSelectAssetForRatio(asset);
}

// Accepts the asset when movies are being picked or when the delegate does not take part.
// Otherwise the delegate decides, and having no answer from it counts as yes. An asset whose size
// stays unknown is refused, since no ratio can be formed.
bool KXBaseViewController::canSelectAssetForRatio(KXAsset& asset) const {
    auto config = pickerConfig();
    if (config && config->pickerType() != 0) return true;
    auto delegate = config ? config->imagePickerDelegate() : nullptr;
    if (!delegate || !delegate->respondsToShouldSelectAssetForRatio()) return true;
    auto ask = [&](float width, float height) {
        // Shorter side over longer, so the ratio lies between 0 and 1 and ignores orientation:
        // 1000 x 4000 and 4000 x 1000 both give 0.25. Both sides must be non-zero before this is
        // called.
        const float ratio = std::min(width, height) / std::max(width, height);
        return delegate->kxImagePickerController_shouldSelectAssetForRatio(imagePickerController().get(), ratio);
    };
    if (asset.width() > 0 && asset.height() > 0) return ask(asset.width(), asset.height()).value_or(true);
    // Called for its effect on the asset, not its result: the size is read again afterwards. Once
    // the delegate has answered, the thumbnail is dropped so it does not stay in memory.
    asset.thumbnailForEnd();
    if (asset.width() != 0 && asset.height() != 0) {
        auto answer = ask(asset.width(), asset.height());
        asset.setThumbnailForEnd(nullptr);
        return answer.value_or(true);
    }
    return false;
}

// Hands the delegate up to 100 photos from the saved photos group, and skips the enumeration
// altogether when the delegate does not want them. Picker and delegate are held weakly because the
// results may arrive after the picker has gone.
void KXBaseViewController::loadCameraRollLastAssetsAndCallback() {
    auto config = pickerConfig();
    auto delegate = config ? config->imagePickerDelegate() : nullptr;
    auto library = assetsLibrary();
    if (!delegate || !library || !delegate->respondsToDidSavedAlbumAssetsRefreshedWithLastAssets()) return;
    std::weak_ptr<KXImagePickerController> weakPicker = imagePickerController();
    std::weak_ptr<KXImagePickerDelegate> weakDelegate = delegate;
    library->enumerateGroupsWithTypes_usingBlock_failureBlock(
        platform::photos::kAssetsGroupSavedPhotos,
        [weakPicker, weakDelegate](std::shared_ptr<platform::photos::AssetsGroup> group, bool* stop) {
            // The library marks the end of its groups with a null group. Stopping at the first
            // real one keeps the delegate from being called once per group.
            if (!group) return;
            *stop = true;
            std::vector<std::shared_ptr<platform::photos::AssetsLibraryAsset>> newest;
            newest.reserve(100);
            // Walks backwards from the end of the group and counts photos only, so with 30 movies
            // among the last 130 items it still gathers 100. The block captures the list by
            // reference, which relies on this enumeration finishing before the call returns.
            group->enumerateAssetsWithOptions_usingBlock(
                platform::photos::AssetsGroup::kEnumerationReverse,
                [&](std::shared_ptr<platform::photos::AssetsLibraryAsset> asset, std::size_t, bool* stopAssets) {
                    if (!asset) return;
                    const auto value = asset->valueForProperty(platform::photos::kAssetPropertyType);
                    const auto* type = value.asString();
                    if (type && *type == platform::photos::kAssetTypePhoto) newest.push_back(asset);
                    if (newest.size() >= 100) *stopAssets = true;
                });
            // The list is copied into the block because the local one is gone by the time the main
            // queue runs it. The picker passed on may be null if it was released meanwhile.
            platform::dispatch::DispatchQueue::main()->async([weakPicker, weakDelegate, newest] {
                if (auto receiver = weakDelegate.lock())
                    receiver->kxImagePickerController_didSavedAlbumAssetsRefreshedWithLastAssets(weakPicker.lock().get(), newest);
            });
        },
        [](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "Failure : " + error.localizedDescription());
        });
}

// A given list is used even when it is empty; only an absent one falls back to the library's
// current selection, and without a library the source is empty.
std::shared_ptr<KXSelectedSectionDataSource> KXBaseViewController::makeSelectedSectionDataSource(
    const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets) const {
    std::vector<std::shared_ptr<KXAsset>> items;
    if (assets) {
        items = *assets;
    } else if (auto library = assetsLibrary()) {
        items = library->selectedAssets();
    }
    return std::make_shared<KXSelectedSectionDataSource>(isImageSelection(), items, bundleName());
}

// Returns null, showing nothing, when the configuration uses editing. Style 0 presents the viewer
// with a cross-dissolve, from the navigation controller if there is one; any other style, or no
// configuration, pushes it. The row counts within the list that makeSelectedSectionDataSource()
// picks, so it must match the same assets argument.
std::shared_ptr<KXPhotoViewController> KXBaseViewController::showPhotoViewControllerUsingSelectedAssets_selectedSectionDataSource(
    std::uint32_t row, const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets) {
    auto config = pickerConfig();
    if (config && config->usingEdit()) return nullptr;
    auto viewer = KXPhotoViewController::initWithSection_row_photoDataSource(0, row, makeSelectedSectionDataSource(assets));
    viewer->setPickerConfig(config);
    if (config && config->imageEndPresentStyle() == 0) {
        viewer->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
        if (auto navigation = navigationController()) {
            navigation->presentViewController_animated_completion(viewer, true, nullptr);
        } else {
            presentViewController_animated_completion(viewer, true, nullptr);
        }
    } else if (auto navigation = navigationController()) {
        navigation->pushViewController_animated(viewer, true);
    }
    return viewer;
}
