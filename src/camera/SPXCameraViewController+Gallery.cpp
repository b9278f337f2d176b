// The camera's roads into the gallery: the pull-up gesture on the viewfinder and the newest
// library photo on the recent-photo button.
#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraViewController.h"
#include "foundation/SPXCameraStatusManager.h"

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
