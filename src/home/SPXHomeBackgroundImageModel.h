// SPXHomeBackgroundImageModel: one thumbnail of the home background panel (a background id and
// the thumbnail's path in the classic bundle), and the background catalogue: what each id means
// and how its full-size picture is made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}

// Background ids (SPXHomeBackgroundId): -3 the skin's colour (default), -1 the user's photo,
// 4 the simple picture, 5 to 53 the pattern table's entries 1 to 49; -2 is the panel's album
// button tag and 0 to 3 are unused.
enum SPXHomeBackgroundId : std::int64_t {
    SPXHomeBackgroundIdSkin = -3,
    SPXHomeBackgroundIdAlbumButton = -2,
    SPXHomeBackgroundIdPhoto = -1,
    SPXHomeBackgroundIdSimple = 4,
    SPXHomeBackgroundIdFirstPattern = 5,
    SPXHomeBackgroundIdLastPattern = 53,
};

// One entry of the pattern table: its two-digit key, its kind and (plain colours) its colour.
struct SPXHomeBackgroundPattern {
    enum Kind : int { Color = 0, Tiled = 1, Cut = 2 };
    std::string key;
    int kind = Color;
    std::optional<std::uint32_t> color;  // 0xRRGGBB, plain colours only
};

// A thumbnail of the panel. Plain value object; main thread.
// Tests: tests/home/SPXHomeBackgroundCatalogueTest.cpp
class SPXHomeBackgroundImageModel : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Size = platform::graphics::Size;

    std::string className() const override { return "SPXHomeBackgroundImageModel"; }
    static std::shared_ptr<SPXHomeBackgroundImageModel> imageModelWithId_imagePath(std::int64_t imageId, std::string imagePath);

    std::int64_t imageId = 0;
    std::string imagePath;

    // The 50 thumbnails in panel order: id 4, then 5 to 53.
    static std::vector<std::shared_ptr<SPXHomeBackgroundImageModel>> modelList();

    // ---- The catalogue ----
    // The 49 entries, indexed by id - 5.
    static const std::vector<SPXHomeBackgroundPattern>& patternTable();
    // The entry of an id from 5 to 53; nullopt for any other id.
    static std::optional<SPXHomeBackgroundPattern> patternForId(std::int64_t imageId);
    // The size pictures are made at: the portrait screen less the status bar.
    static Size backgroundSize();
    // The part of the square of side h cut out for a cut picture: (h / 8, 0, width, h).
    static platform::graphics::Rect cutRectForSize(Size size);

    // Full-size pictures; nil when a picture file is missing.
    static ImagePtr backgroundOriginalImageWithImageId(std::int64_t imageId, Size size);
    static ImagePtr backgroundOriginalImageForSimple(Size size);
    static ImagePtr createImageWithColor_size(const platform::graphics::Color& color, Size size);
    // The picture tiled from the top-left corner, upright, tiles of its size in points.
    static ImagePtr createImageWithPattern_size(const ImagePtr& pattern, Size size);
    static ImagePtr cropImage_withSize(const ImagePtr& picture, Size size);
};
