#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ResampledImageCache.h"

using namespace platform::graphics;

namespace resampled_image_cache_test {

class ResampledImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override { cache.removeAll(); }
    void TearDown() override { cache.removeAll(); }

    // A bitmap's landing at half its size at (x, y) of a scale-1 context.
    static BitmapContext::ImageLanding half(const Bitmap& bitmap, int x, int y) {
        auto context = BitmapContext::createImageContext(Size(400, 400), false, 1);
        const Rect rect(static_cast<CGFloat>(x), static_cast<CGFloat>(y), bitmap.width() / 2.0f, bitmap.height() / 2.0f);
        auto landing = context->exactImageLanding(rect, bitmap.width(), bitmap.height());
        EXPECT_TRUE(landing);
        return landing.value_or(BitmapContext::ImageLanding{});
    }

    ResampledImageCache& cache = ResampledImageCache::shared();
};

}  // namespace resampled_image_cache_test
using namespace resampled_image_cache_test;

// Asked once: draw it directly. Asked again: the picture, the same one afterwards, wherever it
// lands by whole pixels; at its own size never.
TEST_F(ResampledImageCacheTest, APictureIsMadeTheSecondTimeAndKeptAfterwards) {
    std::shared_ptr<const Bitmap> artwork = Bitmap::createFilled(64, 32, 0x80402010);
    const auto landing = half(*artwork, 5, 7);
    EXPECT_FALSE(cache.picture(artwork, landing, InterpolationQuality::Default));
    auto made = cache.picture(artwork, landing, InterpolationQuality::Default);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width(), 32);
    EXPECT_EQ(made->height(), 16);
    auto expected = BitmapContext::imageAtLanding(*artwork, landing, InterpolationQuality::Default);
    ASSERT_TRUE(expected);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(made->pixelAt(x, y), expected->pixelAt(x, y)) << x << "," << y;
    EXPECT_EQ(cache.picture(artwork, half(*artwork, 40, 9), InterpolationQuality::Default), made) << "moved by whole pixels";
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_FALSE(cache.picture(artwork, landing, InterpolationQuality::Low)) << "another quality is another picture";

    // At its own size it is a copy already: never kept.
    std::shared_ptr<const Bitmap> icon = Bitmap::createFilled(20, 20, 0xFF00FF00);
    BitmapContext::ImageLanding own{3, 4, 20, 20, 1, -1, 3, 24};
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(cache.picture(icon, own, InterpolationQuality::Default));
    EXPECT_EQ(cache.pictureCount(), 1u);
}

// A bitmap that has gone takes its picture with it; the pictures stay within the byte budget;
// the memory warning empties the cache.
TEST_F(ResampledImageCacheTest, PicturesGoWithTheirBitmapsTheBudgetAndTheMemoryWarning) {
    {
        std::shared_ptr<const Bitmap> gone = Bitmap::createFilled(64, 64, 0xFF112233);
        cache.picture(gone, half(*gone, 0, 0), InterpolationQuality::Default);
        ASSERT_TRUE(cache.picture(gone, half(*gone, 0, 0), InterpolationQuality::Default));
        EXPECT_EQ(cache.pictureCount(), 1u);
    }
    std::vector<std::shared_ptr<const Bitmap>> artworks;
    // 1200 x 1200 at half size: 1.4 MB a picture, so the budget holds about seventeen.
    for (int i = 0; i < 24; ++i) {
        artworks.push_back(Bitmap::createFilled(1200, 1200, 0xFF000000u | static_cast<std::uint32_t>(i)));
        const auto landing = half(*artworks.back(), 0, 0);
        cache.picture(artworks.back(), landing, InterpolationQuality::Default);
        ASSERT_TRUE(cache.picture(artworks.back(), landing, InterpolationQuality::Default));
        if (i == 0) { EXPECT_EQ(cache.pictureCount(), 1u) << "the gone bitmap's picture went with it"; }
        EXPECT_LE(cache.byteCount(), ResampledImageCache::kByteBudget);
    }
    EXPECT_GT(cache.pictureCount(), 10u);
    EXPECT_LT(cache.pictureCount(), 24u);
    // The most recent is kept, the first has gone.
    EXPECT_TRUE(cache.picture(artworks.back(), half(*artworks.back(), 0, 0), InterpolationQuality::Default));
    EXPECT_FALSE(cache.picture(artworks.front(), half(*artworks.front(), 0, 0), InterpolationQuality::Default));

    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_EQ(cache.pictureCount(), 0u);
    EXPECT_EQ(cache.byteCount(), 0u);
}
