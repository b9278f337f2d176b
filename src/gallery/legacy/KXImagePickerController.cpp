/*
 * Runs the older photo picker as a navigation stack of albums, thumbnails and photo viewer,
 * presented over the parent held in the config. An entry point checks library access, then opens
 * either this gallery or the system picker. The gallery entries set up the stack first and fill in
 * the album afterwards: library callbacks wrap the group and hop to the main queue before touching
 * a screen. Once open, the steering methods find the screen they need by casting the controllers
 * on the stack, and do nothing if it is absent. All screens share one assets library and one
 * config.
 */
#include "gallery/legacy/KXImagePickerController.h"

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXPhotoPagingScrollView.h"

#include "gallery/SPXGalleryViewUtil.h"

#include <map>
#include <utility>

#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXNavigationBar.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"

using platform::dispatch::DispatchQueue;

namespace {

// ---- The gallery door's click tables (area "agy") ----

constexpr const char* kStatisticsArea = "agy";

// What is sent for one click. A record with modePrefix goes through the prefixed tracker call,
// which takes no document id, so no row sets both.
struct ClickRecord {
    std::string action;
    std::optional<std::string> documentId{};
    bool modePrefix = false;
};

using ClickTable = std::map<std::pair<std::string, std::string>, ClickRecord>;

// Maps a screen area and a button to the action reported when one photo is picked. Two buttons may
// share an action and differ by document id: "cameraroll" and "others" both report "albumselect",
// with "_all" and "_other".
const ClickTable& singleSelectTable() {
    static const ClickTable table = {
        {{"ali", "cancelbtn"}, {"cancel"}},
        {{"ali", "cameraroll"}, {"albumselect", "_all"}},
        {{"ali", "others"}, {"albumselect", "_other"}},
        {{"pli", "backbtn"}, {"gotoalbumlist"}},
        {{"pli", "cancelbtn"}, {"cancel"}},
        {{"pli", "phototmb"}, {"photoselectinlist"}},
        {{"pht", "backbtn"}, {"gotophotolist"}},
        {{"pht", "cancelbtn"}, {"cancel"}},
        {{"pht", "infobtn"}, {"photoinfo"}},
        {{"pht", "attachbtn"}, {"photoselectinend"}},
        {{"pht", "sharebtn"}, {"sharebtn", std::nullopt, true}},
        {{"pht", "trashbtn"}, {"photodelete", std::nullopt, true}},
        {{"pht", "designbtn"}, {"photoselect", std::nullopt, true}},
    };
    return table;
}

// The counterpart for picking several photos. It knows the check and uncheck buttons, which the
// single table lacks, but has no "cancelbtn", "sharebtn", "trashbtn" or "designbtn" row for "pht".
const ClickTable& multiSelectTable() {
    static const ClickTable table = {
        {{"ali", "cancelbtn"}, {"cancel"}},
        {{"ali", "cameraroll"}, {"albumselect", "_all"}},
        {{"ali", "others"}, {"albumselect", "_other"}},
        {{"ali", "attachbtn"}, {"clgphotoselect"}},
        {{"pli", "backbtn"}, {"gotoalbumlist"}},
        {{"pli", "cancelbtn"}, {"cancel"}},
        {{"pli", "phototmb"}, {"photoselectinlist"}},
        {{"pli", "photocheck"}, {"clgphotoaddinlist"}},
        {{"pli", "photouncheck"}, {"clgphotocancel"}},
        {{"pli", "attachbtn"}, {"clgphotoselect"}},
        {{"pht", "backbtn"}, {"gotophotolist"}},
        {{"pht", "infobtn"}, {"photoinfo"}},
        {{"pht", "checkbtn"}, {"clgphotoaddinend"}},
        {{"pht", "uncheckbtn"}, {"clgphotocancel"}},
        {{"pht", "attachbtn"}, {"clgphotoselect"}},
    };
    return table;
}

// A pair missing from the table is dropped silently, so a new button reports nothing until it gets
// a row. For example, "pli" with "photocheck" sends "clgphotoaddinlist" from the multi table and
// nothing from the single one.
void record(const ClickTable& table, const std::string& areaId, const std::string& action) {
    auto it = table.find({areaId, action});
    if (it == table.end()) return;
    const ClickRecord& click = it->second;
    if (click.modePrefix) {
        TapsyTracker::didClickWithAreaId_action(kStatisticsArea, click.action);
    } else if (click.documentId) {
        TapsyTracker::didClickWithAreaIdNoPrefix_action_documentId(kStatisticsArea, click.action, click.documentId);
    } else {
        TapsyTracker::didClickWithAreaIdNoPrefix_action(kStatisticsArea, click.action);
    }
}

// Falls back to the default bundle both when there is no config and when the config names no
// bundle.
std::string bundleOf(const std::shared_ptr<KXConfig>& config) {
    return config && config->bundleName() ? *config->bundleName() : std::string("VomoGallery.bundle");
}

}  // namespace

void KXImagePickerController::sendTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action) {
    record(singleSelectTable(), areaId, action);
}

void KXImagePickerController::sendCollageTapsyDidClickWithAreaId_action(const std::string& areaId,
                                                                        const std::string& action) {
    record(multiSelectTable(), areaId, action);
}

// One value for the whole process, shared by every picker, so a later picker can reopen the album
// remembered here. It is returned by reference because callers also reset it through this method.
std::optional<platform::foundation::URL>& KXImagePickerController::lastGroupURL() {
    static std::optional<platform::foundation::URL> url;
    return url;
}

// ---- Creation ----

std::shared_ptr<KXImagePickerController> KXImagePickerController::initWithConfig(std::shared_ptr<KXConfig> config) {
    return std::make_shared<KXImagePickerController>(std::move(config));
}

// The sort option is restored before the library is made, because the library is given the same
// config.
KXImagePickerController::KXImagePickerController(std::shared_ptr<KXConfig> config) : pickerConfig_(std::move(config)) {
    if (pickerConfig_ && pickerConfig_->usingSortOption()) pickerConfig_->restoreSortOption();
    KXLogger::log(KXLogger::kDebug, "KXAssetsLibrary initWithConfig: start");
    assetsLibrary_ = KXAssetsLibrary::makeWithConfig(pickerConfig_);
    KXLogger::log(KXLogger::kDebug, "KXAssetsLibrary initWithConfig: end");
}

// The config is shared and may outlive the picker, so its delegate and parent are cleared here.
// Reusing that config for another picker means setting both again.
KXImagePickerController::~KXImagePickerController() {
    if (pickerConfig_) {
        pickerConfig_->setImagePickerDelegate({});
        pickerConfig_->setPickerParentViewController({});
    }
}

// Rotation is left to the screen on top; an empty stack allows it.
bool KXImagePickerController::shouldAutorotate() {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : true;
}

unsigned KXImagePickerController::supportedInterfaceOrientations() {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : NavigationController::supportedInterfaceOrientations();
}

// The bundle is switched first, and then each gallery screen on the stack refreshes its texts.
// Screens that are not KXBaseViewController are passed over, and an empty code changes nothing.
void KXImagePickerController::updateGalleryForLanguageCode(const std::string& languageCode) {
    if (languageCode.empty()) return;
    KXUtility::setGalleryBundleForLanguageCode_bundleName(languageCode, bundleOf(pickerConfig_));
    for (const auto& screen : viewControllers())
        if (auto base = std::dynamic_pointer_cast<KXBaseViewController>(screen)) base->updateForCurrentLanuage();
}

// ---- Window ----

float KXImagePickerController::speedOfWindowLayerAnimation() const {
    auto window = platform::ui::Application::sharedApplication().keyWindow();
    return window ? window->layer()->speed() : 1.0f;
}

// Acts on a speed of exactly 0, which means a paused layer; a slowed or normal layer is left
// alone.
void KXImagePickerController::resumeWindowLayerAnimationIfNeeded() {
    auto window = platform::ui::Application::sharedApplication().keyWindow();
    if (window && window->layer()->speed() == 0) KXUtility::resumeLayer(*window->layer());
}

void KXImagePickerController::viewDidAppear(bool animated) {
    NavigationController::viewDidAppear(animated);
    savedAlbumAssetsRefreshedMonitoringDate_.reset();
}

void KXImagePickerController::resolveEditedImage_originalAssetURL(const std::shared_ptr<platform::graphics::Image>&,
                                                                  const std::optional<platform::foundation::URL>&) {}

void KXImagePickerController::editWithSnapora(const std::shared_ptr<platform::graphics::Image>&) {}

void KXImagePickerController::showCropViewController_cropSize_bundleName_imagePickerDelegate_navigationController(
    const std::shared_ptr<platform::graphics::Image>&, platform::graphics::Size, const std::string&,
    const std::weak_ptr<KXImagePickerDelegate>&, const std::shared_ptr<platform::ui::NavigationController>&) {}

void KXImagePickerController::
    showFilterPhotoViewController_maxSize_bundleName_imagePickerDelegate_navigationController_imageEndPresentStyle_canMultiSelect_hiddenEditMode_isSupportedRedesign_editingMediaInfo(
        const std::shared_ptr<platform::graphics::Image>&, std::int32_t, const std::string&,
        const std::weak_ptr<KXImagePickerDelegate>&, const std::shared_ptr<platform::ui::NavigationController>&, std::int32_t,
        bool, bool, bool, const std::shared_ptr<KXMediaInfo>&) {}

void KXImagePickerController::showFilterPhotoViewController_maxSize_bundleName_imagePickerDelegate_navigationController(
    const std::shared_ptr<platform::graphics::Image>& image, std::int32_t maxSize, const std::string& bundleName,
    const std::weak_ptr<KXImagePickerDelegate>& delegate, const std::shared_ptr<platform::ui::NavigationController>& navigation) {
    showFilterPhotoViewController_maxSize_bundleName_imagePickerDelegate_navigationController_imageEndPresentStyle_canMultiSelect_hiddenEditMode_isSupportedRedesign_editingMediaInfo(
        image, maxSize, bundleName, delegate, navigation, 1, false, false, false, nullptr);
}

void KXImagePickerController::addRightTransitionAnimationToWindowLayer(
    std::weak_ptr<platform::ui::AnimationDelegate> delegate) {
    SPXGalleryViewUtil::addRightTransitionAnimationToWindowLayer(std::move(delegate));
}

// Without a parent it returns before installing the bar, so the stack is set up but nothing
// appears.
void KXImagePickerController::present(bool animated) {
    auto parent = pickerConfig_ ? pickerConfig_->pickerParentViewController() : nullptr;
    if (!parent) return;
    installNavigationBar(std::make_shared<KXNavigationBar>(bundleOf(pickerConfig_)));
    parent->presentViewController_animated_completion(std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()),
                                                      animated, nullptr);
}

// ---- Entries ----

void KXImagePickerController::showGalleryImagePicker(bool withThumbnails) {
    // The speed has to be read before the layer is resumed on the next line, or a paused window
    // could no longer be told apart and the presentation would animate.
    const bool animated = speedOfWindowLayerAnimation() != 0;
    resumeWindowLayerAnimationIfNeeded();
    auto self = std::static_pointer_cast<KXImagePickerController>(shared_from_this());
    if (!withThumbnails) {
        setViewControllers({KXAlbumsViewController::initWithAssetsLibrary(assetsLibrary_)});
        present(animated);
        return;
    }
    // Decides the rest of the method: an empty picker gets a fresh stack of albums and thumbnails,
    // while one already holding screens gets the thumbnails pushed on top.
    const bool wasEmpty = viewControllers().empty();
    std::shared_ptr<KXAlbumsViewController> albums;
    if (wasEmpty) albums = KXAlbumsViewController::initWithAssetsLibrary(assetsLibrary_);
    std::shared_ptr<KXAssetsViewController> assets;
    // A reference to the shared value, so the resets below also change what the next picker sees.
    auto& lastURL = lastGroupURL();
    bool albumGone = false;
    if (wasEmpty && lastURL) {
        // The album is looked up on the library's queue; the wait is bounded, and an album
        // that is gone (or not answered in time) opens the thumbnails without an album.
        auto found = std::make_shared<std::shared_ptr<platform::photos::AssetsGroup>>();
        // Both the result and the semaphore are held by shared pointers because the callbacks may
        // arrive after the wait has timed out and this method has returned.
        auto done = std::make_shared<platform::dispatch::DispatchSemaphore>(0);
        assetsLibrary_->groupForURL_resultBlock_failureBlock(
            *lastURL,
            [found, done](std::shared_ptr<platform::photos::AssetsGroup> group) {
                *found = std::move(group);
                done->signal();
            },
            [done](const platform::foundation::Error& error) {
                KXLogger::log(KXLogger::kFatal, "groupForURL Failure " + error.localizedDescription());
                done->signal();
            });
        // Blocks the calling thread. The result is read only if the wait was answered, so a late
        // answer is ignored.
        const bool answered = done->wait(KXAssetsLibrary::kLookupTimeout);
        std::shared_ptr<KXAssetGroup> group;
        if (answered && *found) group = KXAssetGroup::kxGroupWithALAsset_pickerConfig(*found, pickerConfig_);
        assets = KXAssetsViewController::initWithAssetGroup_assetsLibrary(group, assetsLibrary_);
        if (!group) {
            // The screen stays without an album (the camera roll is not loaded in its place);
            // the name of the album that is gone is forgotten, so the next opening shows the roll.
            lastURL.reset();
            albumGone = true;
        }
    } else {
        // Reached when no album is remembered or when the picker already has screens. The
        // remembered URL is dropped, which makes the check further down load the saved photos.
        assets = KXAssetsViewController::initWithAssetGroup_assetsLibrary(nullptr, assetsLibrary_);
        assets->setPickerConfig(pickerConfig_);
        lastURL.reset();
    }
    if (albums) assets->setDelegate(albums);
    if (wasEmpty) {
        setViewControllers({albums, assets});
    } else {
        assets->loadViewIfNeeded();
        pushViewController_animated(assets, false);
        // The delegate is told by hand that the thumbnails will show, with the same unanimated
        // flag as the push.
        if (auto delegate = this->delegate()) delegate->navigationController_willShowViewController_animated(*this, assets, false);
    }
    // Three outcomes meet here. An album that was found keeps lastURL set and needs no load; one
    // that was gone has albumGone set and stays empty; otherwise both are clear and the saved
    // photos are loaded.
    if (!lastURL && !albumGone) loadSavedPhotosGroup(assets, nullptr, 0);
    present(animated);
}

// Opens straight on one photo with the albums and thumbnails already beneath it, so going back
// works as usual. Without an asset the stack ends at the thumbnails.
void KXImagePickerController::showGalleryEndWithALAsset_groupURL_atIndex(
    std::shared_ptr<platform::photos::AssetsLibraryAsset> asset, std::optional<platform::foundation::URL> groupURL,
    std::uint32_t index) {
    const bool animated = speedOfWindowLayerAnimation() != 0;
    auto albums = KXAlbumsViewController::initWithAssetsLibrary(assetsLibrary_);
    auto assets = KXAssetsViewController::initWithAssetGroup_assetsLibrary(nullptr, assetsLibrary_);
    assets->setDelegate(albums);
    if (asset) assets->setLastPhotoEndAssetURL(asset->assetURL());
    auto viewer = asset ? KXPhotoViewController::initWithALAsset(asset) : nullptr;
    // An albums screen whose view is already loaded gets its disappear callbacks by hand around
    // the stack change, since it goes directly under other screens.
    if (albums->isViewLoaded()) albums->viewWillDisappear(false);
    if (viewer) {
        setViewControllers({albums, assets, viewer});
    } else {
        setViewControllers({albums, assets});
    }
    if (albums->isViewLoaded()) albums->viewDidDisappear(false);
    if (!KXUtility::isIOS8EqualOrOver()) {
        if (viewer) viewer->viewForceLoad();
        present(animated);
    } else {
        // From iOS 8 the viewer's forced load and the presentation wait for the next turn of the
        // main queue (the navigation bar is installed at once); the album is loaded meanwhile.
        if (viewer) {
            // Held weakly so that the pending block does not keep a viewer alive if the stack
            // drops it before the next turn.
            std::weak_ptr<KXPhotoViewController> weakViewer = viewer;
            platform::dispatch::DispatchQueue::main()->async([weakViewer] {
                if (auto shown = weakViewer.lock()) shown->viewForceLoad();
            });
        }
        auto parent = pickerConfig_ ? pickerConfig_->pickerParentViewController() : nullptr;
        if (parent) {
            installNavigationBar(std::make_shared<KXNavigationBar>(bundleOf(pickerConfig_)));
            std::weak_ptr<platform::ui::ViewController> weakParent = parent;
            auto self = std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
            // The picker is captured strongly because nothing else may own it until it is
            // presented. The parent is weak, so if it goes away first the presentation is skipped.
            platform::dispatch::DispatchQueue::main()->async([weakParent, self, animated] {
                if (auto shown = weakParent.lock()) shown->presentViewController_animated_completion(self, animated, nullptr);
            });
        }
    }
    // Comes last so that, from iOS 8, the album's main queue block lands behind the forced load
    // and the presentation queued above.
    loadGroup(assets, viewer, index, groupURL);
}

// Fills the thumbnails, and the viewer if there is one, from the album at the URL; without a URL
// the saved photos are used. It returns at once, and a failed lookup is logged and leaves the
// screens without an album.
void KXImagePickerController::loadGroup(const std::shared_ptr<KXAssetsViewController>& assets,
                                        const std::shared_ptr<KXPhotoViewController>& photo, std::uint32_t startIndex,
                                        const std::optional<platform::foundation::URL>& groupURL) {
    if (!groupURL) {
        loadSavedPhotosGroup(assets, photo, startIndex);
        return;
    }
    // The screens are captured weakly, so closing the picker during the lookup drops the result.
    // The config is captured by itself, which spares the callback from needing the picker.
    std::weak_ptr<KXAssetsViewController> weakAssets = assets;
    std::weak_ptr<KXPhotoViewController> weakPhoto = photo;
    auto config = pickerConfig_;
    assetsLibrary_->groupForURL_resultBlock_failureBlock(
        *groupURL,
        [weakAssets, weakPhoto, config, startIndex](std::shared_ptr<platform::photos::AssetsGroup> group) {
            if (!group) return;
            auto record = KXAssetGroup::kxGroupWithALAsset_pickerConfig(group, config);
            // The group is wrapped in the library's callback, but screens are changed on the main
            // queue alone.
            DispatchQueue::main()->async([weakAssets, weakPhoto, record, startIndex] {
                auto assets = weakAssets.lock();
                if (!assets) return;
                assets->setGroup(record);
                // The qualified call runs the base class version directly and bypasses any
                // override of setTitle.
                assets->ViewController::setTitle(record->name());
                // The start index is set before the assets are loaded below, so the viewer already
                // has it when they arrive.
                if (auto photo = weakPhoto.lock()) photo->setStartIndex(startIndex);
                if (assets->isViewLoaded()) {
                    assets->setupSortOptionTitleView();
                    assets->loadAllAssets();
                } else {
                    // A view that is not loaded yet is just made to load here; the explicit sort
                    // title and asset loading are for a view that already exists.
                    assets->loadViewIfNeeded();
                }
            });
        },
        [](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "groupForURL Failure " + error.localizedDescription());
        });
}

// Does the same work as loadGroup() for the saved photos album, which is found by type and not by
// URL. The steps on the main queue match, so a change to one usually belongs in the other.
void KXImagePickerController::loadSavedPhotosGroup(const std::shared_ptr<KXAssetsViewController>& assets,
                                                   const std::shared_ptr<KXPhotoViewController>& photo,
                                                   std::uint32_t startIndex) {
    std::weak_ptr<KXAssetsViewController> weakAssets = assets;
    std::weak_ptr<KXPhotoViewController> weakPhoto = photo;
    auto config = pickerConfig_;
    assetsLibrary_->enumerateGroupsWithTypes_usingBlock_failureBlock(
        platform::photos::kAssetsGroupSavedPhotos,
        [weakAssets, weakPhoto, config, startIndex](std::shared_ptr<platform::photos::AssetsGroup> group, bool* stop) {
            // The enumeration also calls the block with a null group to mark its end. The first
            // real group stops it, so one album at most is used.
            if (!group) return;
            *stop = true;
            auto record = KXAssetGroup::kxGroupWithALAsset_pickerConfig(group, config);
            DispatchQueue::main()->async([weakAssets, weakPhoto, record, startIndex] {
                auto assets = weakAssets.lock();
                if (!assets) return;
                assets->setGroup(record);
                assets->ViewController::setTitle(record->name());
                if (auto photo = weakPhoto.lock()) photo->setStartIndex(startIndex);
                if (assets->isViewLoaded()) {
                    assets->setupSortOptionTitleView();
                    assets->loadAllAssets();
                } else {
                    assets->loadViewIfNeeded();
                }
            });
        },
        [](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "showGalleryEndWithALAsset Failure : " + error.localizedDescription());
        });
}

// Opens the system picker in place of this gallery. With no screens on the stack it is presented
// from the config's parent, otherwise from this picker itself.
void KXImagePickerController::showUIImagePicker() {
    const bool animated = speedOfWindowLayerAnimation() != 0;
    auto picker = std::make_shared<platform::ui::ImagePickerController>();
    if (pickerConfig_)
        picker->setPickerDelegate(
            std::dynamic_pointer_cast<platform::ui::ImagePickerControllerDelegate>(pickerConfig_->imagePickerDelegate()));
    std::shared_ptr<platform::ui::ViewController> presenter;
    if (viewControllers().empty()) {
        presenter = pickerConfig_ ? pickerConfig_->pickerParentViewController() : nullptr;
    } else {
        // The selection is held both in the library and in the thumbnails screen, so both are
        // cleared before the system picker covers them.
        assetsLibrary_->resetSelectedAssets();
        if (auto assets = std::dynamic_pointer_cast<KXAssetsViewController>(topViewController())) assets->resetSelectedAssets();
        presenter = std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
    }
    // The system picker has no camera here: it always opens on the photo library.
    picker->setSourceType(platform::ui::ImagePickerControllerSourceType::PhotoLibrary);
    // A picker type of 0, or no config, asks for images; any other type asks for movies.
    picker->setMediaTypes({pickerConfig_ && pickerConfig_->pickerType() != 0 ? "public.movie" : "public.image"});
    if (presenter) presenter->presentViewController_animated_completion(picker, animated, nullptr);
    // The layer is resumed after the presentation here, while the gallery entry resumes it before;
    // in both, the animated flag was read first.
    resumeWindowLayerAnimationIfNeeded();
}

// Chooses by the library's authorization status: 3 opens the gallery, 1 and 2 open the system
// picker, and 0 asks for access first and decides in didGetAccessable(). Another value opens
// nothing.
void KXImagePickerController::show() {
    const int status = platform::photos::AssetsLibrary::authorizationStatus();
    if (status == 3) {
        showGalleryImagePicker();
    } else if (status == 1 || status == 2) {
        showUIImagePicker();
    } else if (status == 0) {
        // The answer may come long after the question, so the picker is held weakly and an answer
        // for one already gone is ignored.
        std::weak_ptr<KXImagePickerController> weakSelf = std::static_pointer_cast<KXImagePickerController>(shared_from_this());
        assetsLibrary_->checkAssetsLibraryAccessable([weakSelf](bool accessible) {
            if (auto self = weakSelf.lock()) self->didGetAccessable(accessible);
        });
    }
}

void KXImagePickerController::didGetAccessable(bool accessible) {
    if (accessible) {
        showGalleryImagePicker();
    } else {
        showUIImagePicker();
    }
}

// ---- Steering ----

void KXImagePickerController::showGalleryAlbums() {
    // A copy of the stack, which keeps the viewer alive through the pop and leaves the second
    // screen reachable afterwards.
    const auto stack = viewControllers();
    if (stack.size() != 3) return;
    // The viewers lose their data source before the pop, so they cannot ask for photos while being
    // taken down.
    cleanUpViewControllers(stack);
    auto second = stack[1];
    // The view must exist before the rotation and scroll steps below work on it.
    second->loadViewIfNeeded();
    popViewControllerAnimated(false);
    if (auto thumbnails = std::dynamic_pointer_cast<KXAssetsViewController>(second)) {
        thumbnails->rotateViewIfNeeded();
        thumbnails->scrollToLastPosition();
    }
    if (auto navigationDelegate = delegate())
        navigationDelegate->navigationController_willShowViewController_animated(*this, second, false);
}

void KXImagePickerController::cleanUpViewControllers(const std::vector<std::shared_ptr<platform::ui::ViewController>>& controllers) {
    for (const auto& controller : controllers)
        if (auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(controller)) viewer->setPhotoDataSource(nullptr);
}

// Moves the viewer on top to a photo. If its paging view is refusing offset changes, the refusal
// is lifted for the move and then restored; otherwise the flag is left as it was.
void KXImagePickerController::scrollPhotoScrollViewToIndex(std::uint32_t index) {
    auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(topViewController());
    if (!viewer) return;
    auto paging = std::dynamic_pointer_cast<KXPhotoPagingScrollView>(viewer->pagingScrollView());
    const bool refusing = paging && paging->disableSetContentOffset();
    if (refusing) paging->setDisableSetContentOffset(false);
    viewer->scrollToIndex(index);
    viewer->reloadCurrentImage();
    if (refusing) paging->setDisableSetContentOffset(true);
}

// The paging view stores the opposite sense, so enabling clears its disable flag. This has no
// effect unless a viewer is on top.
void KXImagePickerController::enableSetContentOffsetOfPagingScrollView(bool enable) {
    auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(topViewController());
    if (auto paging = viewer ? std::dynamic_pointer_cast<KXPhotoPagingScrollView>(viewer->pagingScrollView()) : nullptr)
        paging->setDisableSetContentOffset(!enable);
}

// Finds the selected item that wraps this very asset object, updates it through the library and
// returns it. The comparison is by object, so another object for the same photo does not match and
// gives null.
std::shared_ptr<KXAsset> KXImagePickerController::updateGalleryAssetForALAsset(
    const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset) {
    if (!assetsLibrary_ || !asset) return nullptr;
    const auto selected = assetsLibrary_->selectedAssets();  // a copy: the look-up may change the list
    for (const auto& item : selected) {
        if (!item || item->originalAsset() != asset) continue;
        assetsLibrary_->updateGalleryAsset(*item);
        return item;
    }
    return nullptr;
}

// Searches from the bottom of the stack and hands the request to the first gallery screen found.
// That screen's answer is returned as it is, even if null, and later screens are not tried.
std::shared_ptr<KXPhotoViewController> KXImagePickerController::showPhotoViewControllerUsingSelectedSection_selectedSectionDataSource(
    std::uint32_t row, const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets) {
    for (const auto& controller : viewControllers())
        if (auto base = std::dynamic_pointer_cast<KXBaseViewController>(controller))
            return base->showPhotoViewControllerUsingSelectedAssets_selectedSectionDataSource(row, assets);
    return nullptr;
}

void KXImagePickerController::reloadGalleryEnd() {
    if (auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(topViewController())) viewer->reloadCurrentImage();
}

// Gives kNoIndex when the screen on top is not a viewer, so callers must check for it before using
// the result as a position.
std::uint32_t KXImagePickerController::currentIndexOfPhotoScrollView() const {
    auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(topViewController());
    return viewer ? viewer->currentIndex() : kNoIndex;
}

// Reloads at most one screen, the top one, and only if it is already marked dirty. The other
// gallery screens are marked instead. With two clean screens, the first call marks both; if the
// marks still stand, a second call reloads the top one and marks the lower one again.
void KXImagePickerController::reloadAllGalleryData() {
    const auto& stack = viewControllers();
    if (stack.empty()) return;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        auto base = std::dynamic_pointer_cast<KXBaseViewController>(stack[i]);
        if (!base) continue;
        if (i + 1 == stack.size() && base->isDirty()) {
            base->reloadGalleryData();
        } else {
            base->setIsDirty(true);
        }
    }
}
