/*
 * Backs the crop screen with one asset holding the displayed image, and keeps full images in
 * temporary JPEG files. Setting an edited image changes that asset in place, and removing it
 * brings the original back from its file. saveTempFile does the deleting and writing, and the
 * destructor uses it to remove both files.
 */
#include "gallery/legacy/KXCropPhotoDataSource.h"

#include <filesystem>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"

KXCropPhotoDataSource::KXCropPhotoDataSource(const ImagePtr& image) { initWithImage(image); }

void KXCropPhotoDataSource::initWithImage(const ImagePtr& image) {
    cropAsset_ = std::make_shared<KXAsset>();
    cropAsset_->setFullScreenImage(displayedImage(image));
    saveTempFileForOriginalImage(image);
}

KXCropPhotoDataSource::~KXCropPhotoDataSource() {
    // A null image makes saveTempFile stop after deleting the old file.
    saveTempFile(nullptr, originalImageTempPath_);
    saveTempFile(nullptr, editedImageTempPath_);
}

void KXCropPhotoDataSource::setEditedImage(const ImagePtr& image) {
    cropAsset_->setFullScreenImage(displayedImage(image));
    saveTempFileForEditedImage(image);
}

void KXCropPhotoDataSource::removeEditedImage() {
    std::error_code error;
    ImagePtr original;
    if (!originalImageTempPath_.empty() && std::filesystem::exists(originalImageTempPath_, error))
        original = platform::graphics::Image::imageWithContentsOfFile(originalImageTempPath_);
    // When the original cannot be read back, the asset is left without an image.
    cropAsset_->setFullScreenImage(original ? displayedImage(original) : nullptr);
    saveTempFileForEditedImage(nullptr);
}

// The old file goes first and path is cleared, so every early return leaves path empty; it is set
// only after a successful write.
void KXCropPhotoDataSource::saveTempFile(const ImagePtr& image, std::string& path) {
    std::error_code error;
    if (!path.empty()) {
        (void)platform::foundation::FileManager::defaultManager().removeItemAtPath(path);
        path.clear();
    }
    if (!image) return;
    // The path names the current second; a file made in the same instant gets a numbered
    // neighbour instead of waiting for the clock to move.
    const std::filesystem::path base = KXUtility::tempFilePath();
    std::filesystem::path candidate = base;
    // With a base of a.jpg taken, this tries a-1.jpg, a-2.jpg and so on up to a-9999.jpg. The
    // check after the loop gives up if that last name is taken too.
    for (int n = 1; std::filesystem::exists(candidate, error) && n < 10000; ++n)
        candidate = base.parent_path() / (base.stem().string() + "-" + std::to_string(n) + base.extension().string());
    if (std::filesystem::exists(candidate, error)) return;
    auto data = platform::graphics::imageJPEGRepresentation(*image, 1.0f);
    if (!data) return;
    if (!platform::foundation::FileManager::defaultManager().createDirectoryAtPath(candidate.parent_path().string(), true))
        return;
    // Through a fresh temporary renamed into place: a link at the name is never written through.
    if (!platform::foundation::FileManager::defaultManager().writeDataAtomically(
            candidate.string(), *data, nullptr, platform::foundation::FileManager::Durability::Deferred))
        return;
    path = candidate.string();
}
