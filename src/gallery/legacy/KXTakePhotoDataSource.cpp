#include "gallery/legacy/KXTakePhotoDataSource.h"

#include "gallery/legacy/KXUtility.h"

KXTakePhotoDataSource::KXTakePhotoDataSource(const ImagePtr& image) { initWithImage(image); }

KXTakePhotoDataSource::~KXTakePhotoDataSource() {
    // The edited file stays for the redesigned editor, which reads it after the picker went.
    if (usingRedesign_) editedImageTempPath_.clear();
}

KXTakePhotoDataSource::ImagePtr KXTakePhotoDataSource::displayedImage(const ImagePtr& image) const {
    return image ? KXUtility::resizeImage_forMaxSize(image, 1280) : nullptr;
}
