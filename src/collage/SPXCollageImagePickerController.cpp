/*
 * Bridges the collage and the gallery. An open call builds a gallery configuration with this
 * object as delegate, replaces the gallery controller and launches it; the gallery later answers
 * through the delegate methods. Picked items go to the stored callback along with the picker
 * screen, which a finished pick leaves on screen for the callback to handle. The object must
 * already be owned by a shared_ptr before an open call, because it hands itself out as the
 * delegate.
 */
#include "collage/SPXCollageImagePickerController.h"

#include "collage/model/SPXCollageImageModel.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/ui/NavigationController.h"

SPXCollageImagePickerController::SPXCollageImagePickerController(
    const std::shared_ptr<platform::ui::ViewController>& parent)
    : imagePickerParentView_(parent) {}

std::shared_ptr<SPXGalleryConfig> SPXCollageImagePickerController::makeConfig() {
    // The delegate interface is a sibling base of the object base, so the shared pointer has to
    // cross over with a dynamic cast.
    auto self = std::dynamic_pointer_cast<SPXGalleryControllerDelegate>(shared_from_this());
    return SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(
        imagePickerParentView_.lock(), self, true);
}

void SPXCollageImagePickerController::openSingleImagePickerWithCallback(Callback callback) {
    callbackBlock_ = std::move(callback);
    const auto config = SPXGalleryHelper::setupCollageConfig(makeConfig());
    galleryController_ =
        SPXGalleryController::initWithDelegate(std::dynamic_pointer_cast<SPXGalleryControllerDelegate>(shared_from_this()));
    galleryController_->launchGalleryWithConfig(config);
}

void SPXCollageImagePickerController::openMultiImagePickerWithCallback_layoutCount_selectedModels(
    Callback callback, std::uint32_t layoutCount, const std::vector<ModelPtr>& selectedModels) {
    callbackBlock_ = std::move(callback);
    openMultiImagePickerWithMaxAttachCount_layoutCount_selectedModels(9, layoutCount, selectedModels);
}

// Takes no callback of its own: the result goes to whatever callbackBlock_ holds, so a direct
// caller depends on one stored by an earlier open call.
void SPXCollageImagePickerController::openMultiImagePickerWithMaxAttachCount_layoutCount_selectedModels(
    std::uint32_t maxCount, std::uint32_t layoutCount, const std::vector<ModelPtr>& selectedModels) {
    const auto config = SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(makeConfig(), maxCount);
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> infos;
    // Null models and models without gallery info are left out, so three models of which one has
    // no info preselect two items.
    for (const auto& model : selectedModels)
        if (model && model->galleryMediaInfo()) infos.push_back(model->galleryMediaInfo());
    galleryController_ =
        SPXGalleryController::initWithDelegate(std::dynamic_pointer_cast<SPXGalleryControllerDelegate>(shared_from_this()));
    galleryController_->launchGalleryWithConfig_selectedCollageImageMoldels_layoutCount(config, infos, layoutCount);
}

void SPXCollageImagePickerController::galleryController_didFinishPickingMediaWithInfos(
    SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    // After a cancel the callback is empty, and a late result is dropped here.
    if (!callbackBlock_) return;
    std::shared_ptr<platform::ui::ViewController> picker = gallery ? gallery->imagePickerController() : nullptr;
    // Storing a new callback while the old one runs would destroy the closure in mid-call; the
    // copy keeps it alive until it returns.
    const Callback callback = callbackBlock_;  // the block may start the next pick
    callback(picker, infos);
}

void SPXCollageImagePickerController::galleryControllerDidCancel(SPXGalleryController* gallery) {
    if (auto picker = gallery ? gallery->imagePickerController() : nullptr) picker->dismissViewControllerAnimated_completion(true);
    callbackBlock_ = nullptr;
}

void SPXCollageImagePickerController::imagePickerController_didFinishPickingMediaWithInfo(
    platform::ui::ViewController* picker, const SPXImagePickerInfo& info) {
    (void)info;
    if (picker) picker->dismissViewControllerAnimated_completion(true);
}

void SPXCollageImagePickerController::imagePickerControllerDidCancel(platform::ui::ViewController* picker) {
    if (picker) picker->dismissViewControllerAnimated_completion(true);
}
