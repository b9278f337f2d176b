// SPXCollageImagePickerController: opens the gallery for the collage, one photo (replacing a
// slot's photo) or several (at most the collage's limit, the photos already in the collage shown
// as chosen), and hands the picked items to the stored callback. A cancel dismisses the picker
// and drops the callback; a finished pick keeps the callback until the next pick. Each pick
// makes a new gallery door. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gallery/SPXGalleryController.h"

namespace platform::ui {
class ViewController;
}
class SPXCollageImageModel;
class SPXGalleryController;

class SPXCollageImagePickerController : public platform::foundation::Object, public SPXGalleryControllerDelegate {
public:
    using Callback = std::function<void(const std::shared_ptr<platform::ui::ViewController>& picker,
                                        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos)>;
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;

    // initWithParentView: the screen the picker is presented from (kept weakly).
    explicit SPXCollageImagePickerController(const std::shared_ptr<platform::ui::ViewController>& parent);
    std::string className() const override { return "SPXCollageImagePickerController"; }

    void openSingleImagePickerWithCallback(Callback callback);
    // At most 9 photos.
    void openMultiImagePickerWithCallback_layoutCount_selectedModels(Callback callback, std::uint32_t layoutCount,
                                                                     const std::vector<ModelPtr>& selectedModels);
    void openMultiImagePickerWithMaxAttachCount_layoutCount_selectedModels(std::uint32_t maxCount,
                                                                           std::uint32_t layoutCount,
                                                                           const std::vector<ModelPtr>& selectedModels);

    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery,
        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override;
    void galleryControllerDidCancel(SPXGalleryController* gallery) override;
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;

    const std::shared_ptr<SPXGalleryController>& galleryController() const { return galleryController_; }

private:
    std::shared_ptr<SPXGalleryConfig> makeConfig();

    std::weak_ptr<platform::ui::ViewController> imagePickerParentView_;
    Callback callbackBlock_;
    std::shared_ptr<SPXGalleryController> galleryController_;
};
