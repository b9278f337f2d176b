/*
 * Checks cropping, size limits and conversion to ARGB by reading pixels back and comparing them
 * with known values. The crop test relies on numbered, whose pixels all differ at the 8 x 6 size
 * used, so a part taken from the wrong place shows as wrong corner values. The size test lowers
 * the static pixel limit and has to put it back, or later tests would run under it.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "support/TestSupport.h"

using namespace platform::graphics;

namespace {

// A bitmap whose pixel (x, y) holds the value x + 16 * y in its blue byte, opaque.
std::shared_ptr<Bitmap> numbered(int w, int h) {
    // Bytes go in as blue, green, red, alpha. The numbers stay distinct while w is at most 16 and
    // x + 16 * y fits a byte.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) px.insert(px.end(), {static_cast<std::uint8_t>(x + 16 * y), 0, 0, 255});
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, px);
}

}  // namespace

TEST(BitmapTest, CropMakesTheRectangleIntegralAndKeepsItInside) {
    auto bitmap = numbered(8, 6);
    struct Row {
        const char* name;
        Rect rect;
        int x, y, w, h;  // expected pixels; w == 0 means no bitmap
    } rows[] = {
        {"whole pixels", Rect(2, 1, 3, 2), 2, 1, 3, 2},
        {"fractions round outward", Rect(1.5f, 0.25f, 2, 1.5f), 1, 0, 3, 2},
        {"cut at the far edges", Rect(6, 4, 10, 10), 6, 4, 2, 2},
        {"cut at the origin", Rect(-3, -3, 5, 5), 0, 0, 2, 2},
        {"outside", Rect(20, 20, 2, 2), 0, 0, 0, 0},
        {"empty", Rect(2, 2, 0, 3), 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fractional row spans 1.5 to 3.5 across and 0.25 to 1.75 down, which grows to 1 to 4
        // and 0 to 2: 3 x 2 pixels at (1, 0).
        auto part = bitmap->croppedToRect(row.rect);
        if (row.w == 0) {
            EXPECT_EQ(part, nullptr);
            continue;
        }
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->width(), row.w);
        EXPECT_EQ(part->height(), row.h);
        EXPECT_EQ(part->bytesPerRow(), static_cast<std::size_t>(4 * row.w));
        EXPECT_EQ(part->pixelAt(0, 0), bitmap->pixelAt(row.x, row.y));
        EXPECT_EQ(part->pixelAt(row.w - 1, row.h - 1), bitmap->pixelAt(row.x + row.w - 1, row.y + row.h - 1));
    }
}

TEST(BitmapTest, SizesOutsideTheLimitAreRefused) {
    EXPECT_EQ(Bitmap::create(0, 5, Bitmap::Format::ARGB32, {}), nullptr);
    EXPECT_EQ(Bitmap::create(2, 2, Bitmap::Format::ARGB32, std::vector<std::uint8_t>(15)), nullptr);  // short data
    EXPECT_FALSE(Bitmap::isAcceptableSize(1LL << 21, 1));
    EXPECT_FALSE(Bitmap::isAcceptableSize(-1, 10));
    const std::size_t limit = Bitmap::maxPixelCount();
    // At a limit of 100, 10 x 10 just passes and 10 x 11 does not. EXPECT rather than ASSERT lets
    // a failed check still reach the restoring line.
    Bitmap::setMaxPixelCount(100);
    snapora::testing::LogCapture log;
    EXPECT_NE(Bitmap::createFilled(10, 10, 0), nullptr);
    EXPECT_EQ(Bitmap::createFilled(10, 11, 0), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    Bitmap::setMaxPixelCount(limit);
}

TEST(BitmapTest, GreyBitmapsReadAsOpaqueGrey) {
    std::vector<std::uint8_t> grey = {0, 128, 255, 0};  // one row, padded to 4 bytes
    auto bitmap = Bitmap::create(3, 1, Bitmap::Format::Gray8, grey);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitsPerPixel(), 8);
    EXPECT_EQ(bitmap->pixelAt(1, 0), 0xFF808080u);
    auto argb = bitmap->asARGB32();
    EXPECT_EQ(argb->format(), Bitmap::Format::ARGB32);
    EXPECT_EQ(argb->pixelAt(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argb->asARGB32(), argb);
}
