/*
 * Builds the home screen's background choices and renders the chosen one at full size. An id is
 * turned into a table index, and the entry's kind decides whether a colour is filled, a picture is
 * tiled or a picture is cropped. The simple background has its own method, because its id lies
 * below the table's range. Pictures are drawn in an off-screen context at the screen's scale, and
 * a missing picture file gives a null result, not an exception.
 */
#include "home/SPXHomeBackgroundImageModel.h"

#include <cstdio>

#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::CGFloat;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using Pattern = SPXHomeBackgroundPattern;

namespace {

// Falls back to 2 when there is no main screen.
CGFloat screenScale() {
    auto screen = platform::ui::Screen::mainScreen();
    return screen ? screen->scale() : 2;
}

// Order matters here: an entry's position plus 5 is its background id, so inserting or moving one
// changes what the later ids mean. Keys are not unique: "46" and "47" are plain colours at ids 10
// and 11 and tiled pictures at ids 50 and 51. Look entries up by position, not by key.
std::vector<Pattern> makeTable() {
    std::vector<Pattern> table = {
        {"41", Pattern::Color, 0xFFFFFF}, {"42", Pattern::Color, 0xF1F2F5}, {"43", Pattern::Color, 0xF9F2EB},
        {"44", Pattern::Color, 0xFBFAF0}, {"45", Pattern::Color, 0xF0F6F0}, {"46", Pattern::Color, 0xF9EEF5},
        {"47", Pattern::Color, 0xFAEBE9}, {"02", Pattern::Color, 0x000000},
    };
    auto add = [&](std::initializer_list<const char*> keys, int kind) {
        for (const char* key : keys) table.push_back({key, kind, std::nullopt});
    };
    add({"36", "37", "38", "39", "40"}, Pattern::Tiled);
    add({"22"}, Pattern::Cut);
    add({"15", "16", "17"}, Pattern::Tiled);
    add({"23"}, Pattern::Cut);
    add({"12", "13", "14", "25", "24", "18", "19", "11", "20", "26", "27"}, Pattern::Tiled);
    add({"31", "30", "28", "29", "33", "35", "32", "34"}, Pattern::Tiled);
    add({"03", "04", "05", "06", "07", "08", "09", "10", "46", "47"}, Pattern::Tiled);
    add({"48", "49"}, Pattern::Cut);
    return table;
}

// The pattern's picture file: "draw_pattern<key>.png", else ".jpg", re-made at the screen scale.
std::shared_ptr<Image> patternPicture(const std::string& key) {
    auto picture = SPXSkinManager::classicImageWithName("draw_pattern" + key + ".png");
    if (!picture) picture = SPXSkinManager::classicImageWithName("draw_pattern" + key + ".jpg");
    if (!picture) {
        platform::foundation::log("SPXHomeBackgroundImageModel: no picture for pattern " + key + "; skipped");
        return nullptr;
    }
    // The pixels stay the same but the size in points changes: 200 pixels measure 200 points at
    // scale 1 and 100 at scale 2. This sets how large a tile appears.
    const CGFloat scale = screenScale();
    if (picture->scale() == scale) return picture;
    return std::make_shared<Image>(picture->CGImage(), scale, picture->imageOrientation());
}

}  // namespace

std::shared_ptr<SPXHomeBackgroundImageModel> SPXHomeBackgroundImageModel::imageModelWithId_imagePath(std::int64_t imageId,
                                                                                                    std::string imagePath) {
    auto model = std::make_shared<SPXHomeBackgroundImageModel>();
    model->imageId = imageId;
    model->imagePath = std::move(imagePath);
    return model;
}

std::vector<std::shared_ptr<SPXHomeBackgroundImageModel>> SPXHomeBackgroundImageModel::modelList() {
    std::vector<std::shared_ptr<SPXHomeBackgroundImageModel>> list;
    list.push_back(imageModelWithId_imagePath(SPXHomeBackgroundIdSimple, "home/camera_home_pattern_simple.png"));
    // Thumbnail n belongs to id n + 4, so file 01 is id 5 and file 49 is id 53. These numbers
    // follow the table's positions, not its keys: thumbnail 01 stands for key "41".
    for (int n = 1; n <= 49; ++n) {
        char path[48];
        std::snprintf(path, sizeof path, "home/camera_home_pattern%02d.png", n);
        list.push_back(imageModelWithId_imagePath(n + 4, path));
    }
    return list;
}

const std::vector<Pattern>& SPXHomeBackgroundImageModel::patternTable() {
    // Built on the first call and then shared, so returned references stay valid.
    static const std::vector<Pattern> table = makeTable();
    return table;
}

std::optional<Pattern> SPXHomeBackgroundImageModel::patternForId(std::int64_t imageId) {
    const auto& table = patternTable();
    // Id 5 gives index 0 (key "41"), id 18 gives 13 (key "22") and id 53 gives 48 (key "49"). The
    // signed index lets the check below catch ids under 5, including the negative ones.
    const std::int64_t index = imageId - SPXHomeBackgroundIdFirstPattern;
    if (index < 0 || index >= static_cast<std::int64_t>(table.size())) return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

Size SPXHomeBackgroundImageModel::backgroundSize() {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    return {screen.size.width, screen.size.height - SPXUtility::statusBarHeight()};
}

// For a size of 320 x 640 the cut starts at x = 80 and ends at 400 within the 640-wide square. It
// stays inside the square as long as the width is at most 7/8 of the height.
Rect SPXHomeBackgroundImageModel::cutRectForSize(Size size) { return {size.height / 8, 0, size.width, size.height}; }

SPXHomeBackgroundImageModel::ImagePtr SPXHomeBackgroundImageModel::createImageWithColor_size(
    const platform::graphics::Color& color, Size size) {
    platform::graphics::ImageContextScope scope(size, false, screenScale());
    scope.context()->setFillColor(color);
    scope.context()->fillRect({0, 0, size.width, size.height});
    return scope.image();
}

SPXHomeBackgroundImageModel::ImagePtr SPXHomeBackgroundImageModel::createImageWithPattern_size(const ImagePtr& pattern,
                                                                                               Size size) {
    if (!pattern) return nullptr;
    const Size tile = pattern->size();
    // A tile without a positive width and height would keep the loops below from advancing;
    // written this way, the test also rejects NaN.
    if (!(tile.width > 0 && tile.height > 0)) return nullptr;
    platform::graphics::ImageContextScope scope(size, false, screenScale());
    // Tiles that overhang the right or bottom edge are clipped by the context. With a width of 320
    // and tiles of 100, the fourth starts at 300 and shows 20 points.
    for (CGFloat y = 0; y < size.height; y += tile.height)
        for (CGFloat x = 0; x < size.width; x += tile.width) pattern->drawInRect(*scope.context(), {x, y, tile.width, tile.height});
    return scope.image();
}

SPXHomeBackgroundImageModel::ImagePtr SPXHomeBackgroundImageModel::cropImage_withSize(const ImagePtr& picture, Size size) {
    if (!picture) return nullptr;
    auto square = UIImageSPXAdditions::resize(picture, {size.height, size.height});
    if (!square) return nullptr;
    const Rect cut = cutRectForSize(size);
    platform::graphics::ImageContextScope scope(size, false, screenScale());
    // Drawing the whole square shifted left by the cut's origin leaves just the cut part inside
    // the context, so no separate crop is needed.
    square->drawInRect(*scope.context(), {-cut.origin.x, -cut.origin.y, size.height, size.height});
    return scope.image();
}

SPXHomeBackgroundImageModel::ImagePtr SPXHomeBackgroundImageModel::backgroundOriginalImageWithImageId(std::int64_t imageId,
                                                                                                     Size size) {
    // Ids outside the table, such as the simple picture or the user's photo, end here with null;
    // the caller has to handle those itself.
    auto pattern = patternForId(imageId);
    if (!pattern) return nullptr;
    if (pattern->kind == Pattern::Color)
        return createImageWithColor_size(UIColorSPXAdditions::colorWithRGB(pattern->color.value_or(0xFFFFFF)), size);
    auto picture = patternPicture(pattern->key);
    if (!picture) return nullptr;
    return pattern->kind == Pattern::Tiled ? createImageWithPattern_size(picture, size) : cropImage_withSize(picture, size);
}

SPXHomeBackgroundImageModel::ImagePtr SPXHomeBackgroundImageModel::backgroundOriginalImageForSimple(Size size) {
    auto picture = Image::imageNamed("classic.bundle/home/camera_home_bg_simple.png");
    if (!picture) return nullptr;
    auto view = std::make_shared<platform::ui::ImageView>(Rect{0, 0, size.width, size.height});
    // The caps keep 240 points at the top and bottom and 2 at each side unstretched, so just the
    // middle grows to fill the size. The image view applies that stretching, and its layer is then
    // rendered into the context.
    view->setImage(picture->resizableImageWithCapInsets({240, 2, 240, 2}));
    platform::graphics::ImageContextScope scope(size, false, screenScale());
    view->layer()->renderInContext(*scope.context());
    return scope.image();
}
