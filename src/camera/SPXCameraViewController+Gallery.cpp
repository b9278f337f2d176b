// The camera's roads into the gallery: the pull-up gesture on the viewfinder and the newest
// library photo on the recent-photo button.
#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraStatusManager.h"
#include "camera/SPXCameraViewController.h"

void SPXCameraViewController::setupGalleryGesture() {
    galleryGestureController_ = std::make_shared<KXGestureController>();
    galleryGestureController_->setDelegate(std::static_pointer_cast<KXGestureControllerDelegate>(self()));
    galleryGestureController_->setupGestureView(view());
}

void SPXCameraViewController::setupGalleryAssetLoader() {
    if (galleryAssetLoader_) return;
    galleryAssetLoader_ = SPXGalleryAssetLoader::assetLoaderWithDelegate(
        std::static_pointer_cast<SPXGalleryAssetLoaderDelegate>(self()));
}

bool SPXCameraViewController::gestureController_shouldBeginGesture(KXGestureController&, platform::ui::PanGestureRecognizer&) {
    return gestureController_shouldBeginGesture();
}

void SPXCameraViewController::gestureControllerDidSelectGallery(KXGestureController&) { gestureControllerDidSelectGallery(); }

void SPXCameraViewController::handleCameraPanGesture(platform::ui::PanGestureRecognizer& pan) {
    if (cameraStartType_ == 8 || !galleryGestureController_) return;
    galleryGestureController_->handleGalleryOpenWithGesture(pan);
}

void SPXCameraViewController::loadAssetLibrary() {
    if (galleryAssetLoader_) galleryAssetLoader_->loadRecentAssets();
}

unsigned SPXCameraViewController::numberOfAssetsForGalleryAssetsLoader(SPXGalleryAssetLoader&) { return 1; }

void SPXCameraViewController::galleryAssetsLoader_didLoadRecentAssets_forceLoad(
    SPXGalleryAssetLoader&, const std::vector<std::shared_ptr<SPXGalleryRecentAsset>>& assets, bool forceLoad) {
    auto bar = cameraBottomMenuView_;
    if (!bar) return;
    auto newest = assets.empty() ? nullptr : assets.front();
    if (!newest) {
        bar->stopRecentPhotoAnimation();
        return;
    }
    const auto identifier = newest->identifier();
    if (!forceLoad && identifier && identifier == statusManager_->lastSavedPhotoIdentifier()) {
        bar->stopRecentPhotoAnimation();
        return;
    }
    bar->updateRecentAsset(newest);
    bar->loadRecentPhotoThumbnailFromRecentAsset();
    statusManager_->setLastSavedPhotoIdentifier(identifier);
}
