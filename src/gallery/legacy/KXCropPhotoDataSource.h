// KXCropPhotoDataSource: the older picker's viewer data source of one image handed in by a host
// (not from the library), with temporary JPEG files (quality 1.0) of the image as handed in and
// of its edited version. Setting an edited image replaces the edited file; removing it reads the
// original back from its file. Both files go with the data source. A file that cannot be written
// leaves its path empty. Two data sources made in the same instant get different files.
// Main thread.
// Tests: tests/gallery/legacy/KXRecordsTest.cpp
#pragma once

#include <memory>
#include <string>

#include "gallery/legacy/KXPhotoViewDataSource.h"

namespace platform::graphics {
class Image;
}

class KXCropPhotoDataSource : public KXPhotoViewDataSource {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    explicit KXCropPhotoDataSource(const ImagePtr& image);
    ~KXCropPhotoDataSource() override;

    std::int64_t numberOfAssetSections() override { return 1; }
    std::int64_t numberOfAssetsAtSection(std::int64_t) override { return 1; }
    std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t, std::int64_t) override { return cropAsset_; }
    std::int64_t numberOfAssets() override { return 1; }

    virtual void setEditedImage(const ImagePtr& image);
    virtual void removeEditedImage();
    void saveTempFileForOriginalImage(const ImagePtr& image) { saveTempFile(image, originalImageTempPath_); }
    void saveTempFileForEditedImage(const ImagePtr& image) { saveTempFile(image, editedImageTempPath_); }

    const std::shared_ptr<KXAsset>& cropAsset() const { return cropAsset_; }
    const std::string& originalImageTempPath() const { return originalImageTempPath_; }
    const std::string& editedImageTempPath() const { return editedImageTempPath_; }

protected:
    // The image the asset shows for a given one (the take-photo form scales it).
    virtual ImagePtr displayedImage(const ImagePtr& image) const { return image; }
    // Deletes the file at path (when any) and clears it; then writes image to a new file.
    static void saveTempFile(const ImagePtr& image, std::string& path);
    KXCropPhotoDataSource() = default;
    void initWithImage(const ImagePtr& image);

    std::shared_ptr<KXAsset> cropAsset_;
    std::string originalImageTempPath_;
    std::string editedImageTempPath_;
};
