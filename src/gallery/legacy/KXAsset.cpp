/*
 * Derives what the picker shows of a photo from its library asset. Thumbnails, URL and saved date
 * are kept once read, while a read that yields nothing is tried again on the next call. The viewer
 * thumbnail also settles width and height, taking them from the library record, else from the
 * bitmap scaled by fullScreenSizeForSize, and falls back to the square thumbnail when there is no
 * aspect-ratio one.
 */
#include "gallery/legacy/KXAsset.h"

#include <algorithm>
#include <cmath>

#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/photos/AssetRepresentation.h"

using platform::graphics::Image;
using platform::graphics::Size;

// Replaces the asset and album id only; images, URL and date already kept stay as they are.
void KXAsset::setALAsset_groupPersistID(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset,
                                        std::optional<std::string> groupPersistID) {
    setOriginalAsset(std::move(asset));
    groupPersistID_ = std::move(groupPersistID);
}

KXAsset::ImagePtr KXAsset::thumbnail() const {
    auto original = originalAsset();
    if (thumbnail_ || !original) return thumbnail_;
    // The screen scale makes the image measure points: 150 pixels at scale 2 are 75 points wide.
    if (auto bitmap = original->thumbnail()) thumbnail_ = Image::imageWithCGImage(bitmap, KXUtility::mainScreenScale());
    return thumbnail_;
}

// Judges by the first representation alone: a missing asset, an empty list, or a first entry that
// is not a non-empty string all count as broken.
bool KXAsset::isOriginalAssetBroken() const {
    auto original = originalAsset();
    if (!original) return true;
    const auto representations = original->valueForProperty(platform::photos::kAssetPropertyRepresentations);
    const auto* list = representations.asArray();
    if (!list || list->empty()) return true;
    const auto* uti = (*list)[0].asString();
    return !uti || uti->empty();
}

std::optional<platform::foundation::URL> KXAsset::URL() const {
    if (url_) return url_;
    auto original = originalAsset();
    if (!original || isOriginalAssetBroken()) return std::nullopt;
    url_ = original->assetURL();
    return url_;
}

std::optional<platform::foundation::Date> KXAsset::savedDate() const {
    auto original = originalAsset();
    if (savedDate_ || !original) return savedDate_;
    savedDate_ = original->record().creationDate;
    return savedDate_;
}

// On a 320 by 568 screen at scale 2 the box is 1136 by 1036 pixels. A 3000 by 2000 picture is
// wider in proportion than the box, so its width decides and it becomes 1136 by about 757; a 2000
// by 3000 one becomes about 691 by 1036. Smaller pictures are enlarged the same way.
Size KXAsset::fullScreenSizeForSize(Size size) {
    const float H = KXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    const float s = KXUtility::mainScreenScale();
    const double boxWidth = H * s, boxHeight = (H - 50) * s;
    if (size.width <= 0 || size.height <= 0) return Size(0, 0);
    const double k = static_cast<double>(size.width) / size.height > boxWidth / boxHeight ? boxWidth / size.width
                                                                                          : boxHeight / size.height;
    return Size(static_cast<float>(size.width * k), static_cast<float>(size.height * k));
}

KXAsset::ImagePtr KXAsset::thumbnailForEnd() {
    auto original = originalAsset();
    if (thumbnailForEnd_ || !original) return thumbnailForEnd_;
    auto bitmap = original->aspectRatioThumbnail();
    if (!bitmap) {
        // No aspect-ratio thumbnail: the square one, laid out as a square of the screen's shorter
        // side. Without that either the record keeps no image and no size, so that nothing is laid
        // out (and the ratio check says NO) for a photo that cannot be read.
        if (auto square = thumbnail()) {
            const auto bounds = KXUtility::screenBoundsFixedToPortraitOrientation().size;
            // In pixels, like the sizes below: 320 by 568 points at scale 2 gives 640 by 640.
            width_ = height_ = std::min(bounds.width, bounds.height) * KXUtility::mainScreenScale();
            thumbnailForEnd_ = square;
        }
        return thumbnailForEnd_;
    }
    // Scale 1 makes size() count pixels, which fullScreenSizeForSize expects.
    ImagePtr image = Image::imageWithCGImage(bitmap, 1);
    const auto& record = original->record();
    width_ = static_cast<float>(record.pixelWidth());
    height_ = static_cast<float>(record.pixelHeight());
    // NaN never equals 0, so without this the fallback below would be skipped and NaN would reach
    // the layout.
    if (std::isnan(width_) || std::isnan(height_)) width_ = height_ = 0;
    if (width_ == 0 && height_ == 0 && image && image->size().width > 0 && image->size().height > 0) {
        const Size fitted = fullScreenSizeForSize(image->size());
        width_ = fitted.width;
        height_ = fitted.height;
    }
    thumbnailForEnd_ = image;
    return thumbnailForEnd_;
}

bool KXAsset::setFullScreenImageWithAssetLibrary(KXAssetsLibrary* library) {
    if (fullScreenImage()) return true;
    auto original = originalAsset();
    if (!original) return false;
    auto representation = original->defaultRepresentation();
    // A representation without bytes ends the load if the asset is broken; otherwise the library
    // is asked to update this record first.
    if (representation->size() == 0) {
        if (isOriginalAssetBroken()) return false;
        if (library) library->updateGalleryAsset(*this);
    }
    auto bitmap = representation->fullScreenImage();
    if (!bitmap) return false;
    auto image = Image::imageWithCGImage(bitmap, 1);
    const float pixelWidth = image->size().width * image->scale(), pixelHeight = image->size().height * image->scale();
    if (pixelWidth == 0 || pixelHeight == 0) return false;
    const float s = KXUtility::mainScreenScale();
    // Refused only when both sides exceed the screen. With a limit of 640 by 1136, 700 by 1000
    // passes and 700 by 1200 does not.
    if (pixelHeight > KXUtility::screenHeight() * s && pixelWidth > KXUtility::screenWidth() * s) return false;
    setFullScreenImage(image);
    return true;
}
