// SPXCollageImageModel: one photo of a collage. The same object travels between the grid slots,
// the free canvas, the coordinator's lists and the undo snapshots, so a photo keeps its identity
// ("model_N", from one counter for the whole process, never reused in a run), its images and
// its shape-crop state whichever canvas shows it. `imageForEdit` is always `imageForSave`.
// Main thread (which keeps the counter consistent).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {
class Image;
}
class SPXGalleryMediaInfo;
class SPXImageShapeMetaData;

class SPXCollageImageModel : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // init: a new model with the next id.
    SPXCollageImageModel();
    std::string className() const override { return "SPXCollageImageModel"; }
    // "<SPXCollageImageModel: 0x...> : modelID:model_N".
    std::string description() const;

    // Gives the model the next id of the process.
    void updateModelId();
    const std::string& modelId() const { return modelId_; }
    void setModelId(const std::string& id) { modelId_ = id; }

    const ImagePtr& imageForSave() const { return imageForSave_; }
    // Sets both imageForSave and imageForEdit.
    void setImageForSave(const ImagePtr& image) { imageForSave_ = image; }
    const ImagePtr& imageForEdit() const { return imageForSave_; }
    const ImagePtr& croppedImage() const { return croppedImage_; }
    void setCroppedImage(const ImagePtr& image) { croppedImage_ = image; }
    const std::optional<platform::graphics::Path>& cropPath() const { return cropPath_; }
    void setCropPath(const std::optional<platform::graphics::Path>& path) { cropPath_ = path; }
    const std::shared_ptr<SPXGalleryMediaInfo>& galleryMediaInfo() const { return galleryMediaInfo_; }
    void setGalleryMediaInfo(const std::shared_ptr<SPXGalleryMediaInfo>& info) { galleryMediaInfo_ = info; }
    const std::shared_ptr<SPXImageShapeMetaData>& imageShapeMetaInfo() const { return imageShapeMetaInfo_; }
    void setImageShapeMetaInfo(const std::shared_ptr<SPXImageShapeMetaData>& info) { imageShapeMetaInfo_ = info; }
    bool isDisplayImageFliped() const { return isDisplayImageFliped_; }
    void setIsDisplayImageFliped(bool flipped) { isDisplayImageFliped_ = flipped; }

    // Starts the id counter again, as a new process would.
    static void resetModelIdCounterForTesting();

private:
    std::string modelId_;
    ImagePtr imageForSave_;
    ImagePtr croppedImage_;
    std::optional<platform::graphics::Path> cropPath_;
    std::shared_ptr<SPXGalleryMediaInfo> galleryMediaInfo_;
    std::shared_ptr<SPXImageShapeMetaData> imageShapeMetaInfo_;
    bool isDisplayImageFliped_ = false;
};
