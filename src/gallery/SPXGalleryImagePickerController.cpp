/*
 * Builds the picker's navigation stack from state held in the shared SPXGalleryConfigManager
 * rather than in the picker. A pure function first turns the last info and the newest-photo
 * request into a list of states. Each state then becomes a screen through its create method, and
 * the list that results is set without animation. The create methods read the last info again for
 * the album and photo to show, so it must be filled in before the build starts.
 */
#include "gallery/SPXGalleryImagePickerController.h"

#include "gallery/SPXGalleryAlbumsViewController.h"
#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "gallery/SPXGalleryAssetsViewController.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "platform/photos/AssetCollection.h"
#include "platform/foundation/Log.h"

std::shared_ptr<SPXGalleryImagePickerController> SPXGalleryImagePickerController::initWithConfig(
    const std::shared_ptr<SPXGalleryConfig>& config) {
    // The configuration is installed before any screen is created, so the whole build runs with it
    // in place.
    auto picker = std::make_shared<SPXGalleryImagePickerController>();
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    picker->setupViewControllers();
    return picker;
}

// The restore flag outranks shouldShowImageEnd: with a remembered state of 0 the result is the
// album list alone, even when the newest photo was asked for. The remembered state is a plain
// integer, so a value outside the enum takes the default branch and gives album list and
// thumbnails.
std::vector<SPXGalleryViewState> SPXGalleryImagePickerController::stackForLastInfo(const SPXGalleryLastInfo& lastInfo,
                                                                                   bool shouldShowImageEnd) {
    if (lastInfo.shouldUseStateBeforeClose()) {
        switch (lastInfo.state()) {
            case SPXGalleryViewStatePhotoView:
                return {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails, SPXGalleryViewStatePhotoView};
            case SPXGalleryViewStateAlbumList:
                return {SPXGalleryViewStateAlbumList};
            default:
                return {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails};
        }
    }
    if (shouldShowImageEnd)
        return {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails, SPXGalleryViewStatePhotoView};
    return {SPXGalleryViewStateAlbumList, SPXGalleryViewStateThumbnails};
}

void SPXGalleryImagePickerController::setupViewControllers() {
    auto manager = SPXGalleryConfigManager::sharedInstance();
    const auto states = stackForLastInfo(*manager->lastInfo(), manager->shouldShowImageEnd());
    // Cleared only after the states are worked out, and also when a restore overrode the request,
    // so it cannot carry over to the next picker.
    manager->setShouldShowImageEnd(false);
    Stack stack;
    builtStates_.clear();
    for (auto state : states) {
        std::shared_ptr<platform::ui::ViewController> screen;
        switch (state) {
            case SPXGalleryViewStateAlbumList: screen = createAlbumsViewController(); break;
            case SPXGalleryViewStateThumbnails: screen = createAssetsViewController(); break;
            case SPXGalleryViewStatePhotoView: screen = createPhotoViewController(); break;
        }
        // A screen that could not be made is left out of both lists, which keeps builtStates_
        // matching the stack index for index. A stack of three therefore has the thumbnails at
        // index 1. Restoring state 2 with no photo to show gives builtStates_ {0, 1}.
        if (!screen) continue;
        stack.push_back(screen);
        builtStates_.push_back(state);
    }
    setViewControllers_animated(stack, false);
    // The thumbnails under a photo view load at once, so going back finds them ready.
    if (stack.size() > 2) stack[1]->loadViewIfNeeded();
}

std::shared_ptr<platform::ui::ViewController> SPXGalleryImagePickerController::createAlbumsViewController() {
    return SPXGalleryAlbumsViewController::create();
}

std::shared_ptr<platform::ui::ViewController> SPXGalleryImagePickerController::createAssetsViewController() {
    auto collection = std::make_shared<SPXAssetCollection>();
    if (const auto& id = SPXGalleryConfigManager::lastInfo()->assetCollectionLocalIdentifier()) {
        // A remembered album that is gone leaves the grid on all photos.
        auto found = platform::photos::AssetCollection::fetchAssetCollectionsWithLocalIdentifiers_options({*id}, nullptr);
        if (found && found->firstObject()) collection->setOriginalAssetCollection(found->firstObject());
    }
    return SPXGalleryAssetsViewController::initWithAssetCollection(collection);
}

std::shared_ptr<platform::ui::ViewController> SPXGalleryImagePickerController::createPhotoViewController() {
    // The remembered photo shown alone, else the newest photo of the library (the camera's
    // recent-photo button); the grid below moves the viewer onto its album once loaded.
    auto asset = SPXGalleryConfigManager::lastInfo()->asset();
    // A remembered asset without its library original counts as no photo.
    if (!asset || !asset->originalAsset()) {
        std::string moment;
        if (auto newest = SPXGalleryPHAssetLoader::newestPhoto(&moment)) asset = std::make_shared<SPXAsset>(newest, moment);
    }
    // Still empty when newestPhoto found nothing; the null return makes setupViewControllers drop
    // this screen.
    if (!asset || !asset->originalAsset()) {
        platform::foundation::log("SPXGalleryImagePickerController: no photo to show, the stack ends with the thumbnails");
        return nullptr;
    }
    return SPXGalleryPhotoViewController::initWithIndexPath_dataSource(
        platform::ui::IndexPath(0, 0), std::make_shared<SPXGalleryPhotoViewPreviewDataSource>(asset));
}
