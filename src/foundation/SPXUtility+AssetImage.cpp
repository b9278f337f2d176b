#include "foundation/SPXUtility+AssetImage.h"

#include <vector>

#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibraryAsset.h"

namespace SPXUtility {

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::graphics::ImageSource;
using platform::photos::AssetsLibraryAsset;
using AssetPtr = std::shared_ptr<const AssetsLibraryAsset>;

namespace {

long defaultPixelLimit() { return isAvailableCropImage2560Size() ? 2560 : 1280; }

// Both thumbnail options of the phone's reader: made from the full image even when one is
// embedded, at the limit, orientation applied.
ImageSource::ThumbnailOptions thumbnailOptions(long limit) {
    return ImageSource::ThumbnailOptions{static_cast<int>(limit), true};
}

}  // namespace

std::shared_ptr<Bitmap> newImageWithALAsset_withSize(const AssetPtr& asset, long size) {
    if (!asset) return nullptr;
    long limit = size != 0 ? size : defaultPixelLimit();
    // A reader over the representation: each read asks it for the bytes at the offset.
    auto representation = asset->defaultRepresentation();
    auto reader = [representation](std::uint8_t* buffer, std::size_t offset, std::size_t length) -> long {
        platform::foundation::Error error;
        std::size_t got = representation->getBytes_fromOffset_length_error(buffer, static_cast<long long>(offset),
                                                                           length, &error);
        if (got == 0 && !error.domain.empty()) {
            platform::foundation::log("thumbnailForAsset:maxPixelSize: got an error reading an asset: " +
                                      error.localizedDescription());
            return 0;
        }
        return static_cast<long>(got);
    };
    auto source = ImageSource::createWithReader(static_cast<std::size_t>(std::max(0LL, representation->size())), reader);
    if (!source) return nullptr;
    return source->createThumbnail(0, thumbnailOptions(limit));
}

std::shared_ptr<Image> imageFromAssetWithAdjustmentXMP(const AssetPtr& asset) {
    if (!asset) return nullptr;
    auto representation = asset->defaultRepresentation();
    platform::foundation::Value metadata(representation->metadata());
    const std::string* xmp = metadata[platform::photos::kAdjustmentXMPKey].asString();
    if (!xmp) return nullptr;
    // Turning the text into filters for the extent (0, 0, dimensions) needs an image-filter
    // facility that the platform does not have: no saved adjustments give filters here, and
    // such adjustments are ignored, so the asset is made as if it had none.
    return nullptr;
}

std::shared_ptr<Image> imageFromAssetWithoutAdjustmentXMP(const AssetPtr& asset) {
    if (!asset) return nullptr;
    std::shared_ptr<Image> image = Image::imageWithCGImage(newImageWithALAsset_withSize(asset, 0));

    // A thumbnail whose shape is not the representation's (either way round) is not trusted.
    auto representation = asset->defaultRepresentation();
    platform::graphics::Size dimensions = representation->dimensions();
    platform::graphics::CGFloat representationRatio = dimensions.width / dimensions.height;
    platform::graphics::CGFloat imageRatio = image ? image->size().width / image->size().height : 0;
    platform::graphics::CGFloat inverseRatio = image ? image->size().height / image->size().width : 0;
    if (representationRatio != imageRatio && representationRatio != inverseRatio) {
        auto orientation = static_cast<ImageOrientation>(
            asset->valueForProperty(platform::photos::kAssetPropertyOrientation).integerValue());
        image = UIImageSPXAdditions::fixOrientation(
            Image::imageWithCGImage(representation->fullResolutionImage(), 1, orientation));
    }
    return image;
}

std::shared_ptr<Image> imageFromAsset(const AssetPtr& asset) {
    if (auto adjusted = imageFromAssetWithAdjustmentXMP(asset)) {
        auto capped = UIImageSPXAdditions::resizeWithMaxLength(adjusted, static_cast<float>(defaultPixelLimit()));
        return UIImageSPXAdditions::fixOrientation(capped);
    }
    return imageFromAssetWithoutAdjustmentXMP(asset);
}

std::shared_ptr<Image> imageWithALAsset_withMaxSize(const AssetPtr& asset, long maxSize) {
    if (!asset) return nullptr;
    if (auto adjusted = imageFromAssetWithAdjustmentXMP(asset)) {
        auto capped = UIImageSPXAdditions::resizeWithMaxLength(adjusted, static_cast<float>(maxSize));
        return capped ? Image::imageWithCGImage(capped->CGImage(), 1, ImageOrientation::Up) : nullptr;
    }
    // The whole file in memory, then a thumbnail of it.
    auto representation = asset->defaultRepresentation();
    if (representation->size() <= 0) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(representation->size()));
    platform::foundation::Error error;
    bytes.resize(representation->getBytes_fromOffset_length_error(bytes.data(), 0, bytes.size(), &error));
    if (bytes.empty()) return nullptr;
    auto source = ImageSource::createWithData(std::move(bytes));
    if (!source) return nullptr;
    return Image::imageWithCGImage(source->createThumbnail(0, thumbnailOptions(maxSize)), 1, ImageOrientation::Up);
}

}  // namespace SPXUtility
