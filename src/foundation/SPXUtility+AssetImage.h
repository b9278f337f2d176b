#pragma once

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::photos {
class AssetsLibraryAsset;
}

// SPXUtility, asset images: turn a photo of the older assets library into an image the editor
// can work with: a thumbnail bitmap at a pixel limit, the image for the crop page and a capped
// image for the gallery's picked-photo record.
//
// The pixel limit 0 means the device's default: 2560 when isAvailableCropImage2560Size, else
// 1280. Thumbnails are decoded at the limit (not decoded whole and scaled) with the file's
// orientation applied. Saved adjustments ("AdjustmentXMP" in the representation's metadata)
// would be turned into image filters by an image-filter facility; the platform has none, so no
// adjustments can be turned into filters, and those photos are made as if they had none.
// A missing asset gives nothing; unreadable bytes log one line per failed read.
// Any thread. Tests: tests/foundation/SPXUtilityAssetImageTest.cpp
namespace SPXUtility {

// A new thumbnail bitmap (owned by the caller) of at most size pixels on its longer side
// (0: the device default), upright; nullptr for no asset or unreadable bytes.
std::shared_ptr<platform::graphics::Bitmap> newImageWithALAsset_withSize(
    const std::shared_ptr<const platform::photos::AssetsLibraryAsset>& asset, long size);
// The image for cropping: the adjusted image capped at the device default and upright when
// the asset has adjustments that give filters, else imageFromAssetWithoutAdjustmentXMP.
std::shared_ptr<platform::graphics::Image> imageFromAsset(
    const std::shared_ptr<const platform::photos::AssetsLibraryAsset>& asset);
// The full-resolution image with the saved adjustments applied; nullptr when the asset has
// none, or none that give filters.
std::shared_ptr<platform::graphics::Image> imageFromAssetWithAdjustmentXMP(
    const std::shared_ptr<const platform::photos::AssetsLibraryAsset>& asset);
// The default-limit thumbnail at scale 1; when its width-to-height ratio equals neither the
// representation's nor its inverse (exactly), the full-resolution bitmap turned upright
// instead (not capped).
std::shared_ptr<platform::graphics::Image> imageFromAssetWithoutAdjustmentXMP(
    const std::shared_ptr<const platform::photos::AssetsLibraryAsset>& asset);
// The asset's image capped at maxSize pixels on its longer side, upright, scale 1; nullptr when
// no bytes can be read.
std::shared_ptr<platform::graphics::Image> imageWithALAsset_withMaxSize(
    const std::shared_ptr<const platform::photos::AssetsLibraryAsset>& asset, long maxSize);

}  // namespace SPXUtility
