// The home background catalogue: what each id means, the thumbnails, and the pictures made from
// colours, tiles and cuts.
#include <gtest/gtest.h>

#include "home/SPXHomeBackgroundImageModel.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

using platform::graphics::Color;
using Pattern = SPXHomeBackgroundPattern;

namespace {

std::uint32_t pixel(const std::shared_ptr<platform::graphics::Image>& image, int x, int y) {
    return image->CGImage()->pixelAt(x, y) & 0xFFFFFFu;
}

TEST(SPXHomeBackgroundCatalogueTest, IdsMapToTheirPatterns) {
    EXPECT_EQ(SPXHomeBackgroundImageModel::patternTable().size(), 49u);
    struct Row {
        std::int64_t id;
        const char* key;
        int kind;
        std::optional<std::uint32_t> color;
    } rows[] = {
        {5, "41", Pattern::Color, 0xFFFFFF},  {11, "47", Pattern::Color, 0xFAEBE9},
        {12, "02", Pattern::Color, 0x000000}, {13, "36", Pattern::Tiled, std::nullopt},
        {18, "22", Pattern::Cut, std::nullopt}, {22, "23", Pattern::Cut, std::nullopt},
        {50, "46", Pattern::Tiled, std::nullopt}, {51, "47", Pattern::Tiled, std::nullopt},
        {52, "48", Pattern::Cut, std::nullopt}, {53, "49", Pattern::Cut, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto pattern = SPXHomeBackgroundImageModel::patternForId(row.id);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->key, row.key);
        EXPECT_EQ(pattern->kind, row.kind);
        EXPECT_EQ(pattern->color, row.color);
    }
    for (std::int64_t unused : {-3, -1, 0, 4, 54}) EXPECT_FALSE(SPXHomeBackgroundImageModel::patternForId(unused));

    const auto models = SPXHomeBackgroundImageModel::modelList();
    ASSERT_EQ(models.size(), 50u);
    EXPECT_EQ(models.front()->imageId, 4);
    EXPECT_EQ(models.front()->imagePath, "home/camera_home_pattern_simple.png");
    EXPECT_EQ(models.back()->imageId, 53);
    EXPECT_EQ(models.back()->imagePath, "home/camera_home_pattern49.png");
}

TEST(SPXHomeBackgroundCatalogueTest, PlainColoursFillTheBackground) {
    const platform::graphics::Size size{320, 548};
    auto black = SPXHomeBackgroundImageModel::backgroundOriginalImageWithImageId(12, size);
    ASSERT_TRUE(black);
    EXPECT_EQ(black->size(), size);
    EXPECT_EQ(pixel(black, 10, 10), 0x000000u);
    auto light = SPXHomeBackgroundImageModel::backgroundOriginalImageWithImageId(6, size);
    EXPECT_EQ(pixel(light, 100, 500), 0xF1F2F5u);
}

// A 2 x 2 point picture at scale 2: red on the top row, blue on the bottom row.
std::shared_ptr<platform::graphics::Image> stripes() {
    platform::graphics::ImageContextScope scope({2, 2}, true, 2);
    scope.context()->setFillColor(Color::rgb(1, 0, 0));
    scope.context()->fillRect({0, 0, 2, 1});
    scope.context()->setFillColor(Color::rgb(0, 0, 1));
    scope.context()->fillRect({0, 1, 2, 1});
    return scope.image();
}

TEST(SPXHomeBackgroundCatalogueTest, TilesStandUprightFromTheTopLeft) {
    auto tiled = SPXHomeBackgroundImageModel::createImageWithPattern_size(stripes(), {6, 6});
    ASSERT_TRUE(tiled);
    const int scale = static_cast<int>(tiled->scale());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Away from the edges between rows, where sampling may blend them.
        EXPECT_EQ(pixel(tiled, 1, (2 * row) * scale), 0xFF0000u);                  // top of each tile: red
        EXPECT_EQ(pixel(tiled, 1, (2 * row + 1) * scale + scale - 1), 0x0000FFu);  // bottom: blue
    }
}

TEST(SPXHomeBackgroundCatalogueTest, CutsStartAnEighthOfTheHeightIn) {
    // On a 320 x 548 background the cut starts 68.5 points from the square's left edge.
    const auto cut = SPXHomeBackgroundImageModel::cutRectForSize({320, 548});
    EXPECT_FLOAT_EQ(cut.origin.x, 68.5f);
    EXPECT_EQ(cut.size.width, 320);
    EXPECT_EQ(cut.size.height, 548);
    // A picture whose left eighth is green and the rest red: the cut shows red only.
    platform::graphics::ImageContextScope scope({80, 80}, true, 1);
    scope.context()->setFillColor(Color::rgb(1, 0, 0));
    scope.context()->fillRect({0, 0, 80, 80});
    scope.context()->setFillColor(Color::rgb(0, 1, 0));
    scope.context()->fillRect({0, 0, 9, 80});
    auto picture = SPXHomeBackgroundImageModel::cropImage_withSize(scope.image(), {40, 80});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (platform::graphics::Size{40, 80}));
    EXPECT_EQ(pixel(picture, 2, 20), 0xFF0000u);
}

}  // namespace
