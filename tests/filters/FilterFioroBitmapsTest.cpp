// Pattern texture coordinates and the straight / premultiplied bitmap round trips.
#include <gtest/gtest.h>

#include "filters/FilterFioroUtils.h"
#include "filters/SPXFilterHelper.h"
#include "platform/graphics/Bitmap.h"

using Bitmap = platform::graphics::Bitmap;
using Image = platform::graphics::Image;

namespace {

// Makes a 1 x 1 picture from bytes given in memory order: blue, green, red, alpha. The colours are
// stored as passed, so callers supply values already multiplied by alpha.
std::shared_ptr<Image> onePixel(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    return Image::imageWithCGImage(Bitmap::create(1, 1, Bitmap::Format::ARGB32, {b, g, r, a}));
}

}  // namespace

TEST(FilterFioroBitmapsTest, PatternCoordinatesTurnWithTheDeviceAndCropToThePicture) {
    struct Case {
        int viewMode;
        int mode;
        float width, height;
        bool crop;
        std::array<float, 8> expected;
    };
    // The crop keeps the middle 720 / 1280 = 0.5625 of one axis and cuts (1 - 0.5625) / 2 =
    // 0.21875 from each end, leaving 0.21875 to 0.78125.
    const float lo = 0.21875f, hi = 0.78125f;
    // View modes 1, 3, 2 and 4 act as turns 0, 1, 2 and 3. The turn is added to the mode modulo 4,
    // and modes 4 to 7 stay within their own group. A pattern of size 0 x 0 keeps the full range
    // even when cropping is asked for, as the first row shows.
    const Case cases[] = {
        {1, 0, 0, 0, true, {0, 0, 1, 0, 0, 1, 1, 1}},
        {3, 5, 0, 0, false, {0, 1, 1, 1, 0, 0, 1, 0}},          // (1 + 1) mod 4 + 4 = mode 6
        {1, 0, 720, 1280, true, {lo, 0, hi, 0, lo, 1, hi, 1}},  // portrait pattern: x cropped
        {1, 1, 720, 1280, true, {0, hi, 0, lo, 1, hi, 1, lo}},  // quarter turn: y cropped
        {1, 0, 720, 1280, false, {0, 0, 1, 0, 0, 1, 1, 1}},
        {4, 0, 0, 0, false, {1, 0, 1, 1, 0, 0, 0, 1}},  // device mode 3
        {2, 7, 0, 0, false, {1, 1, 1, 0, 0, 1, 0, 0}},  // (2 + 3) mod 4 + 4 = mode 5
    };
    for (const Case& c : cases) {
        _tFiterFioroParam param;
        param.viewMode = c.viewMode;
        param.patternSize = {c.width, c.height};
        // Left unset on purpose of the check: the call has to fill all eight values, an x and y
        // for each of four corners.
        GLfloat out[8];
        FilterFioroUtils::updateCurrentRotatedTextureCoordinate_rotationMode_centerCrop(param, out, c.mode, c.crop);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << c.viewMode << "/" << c.mode << " #" << i;
    }
}

TEST(FilterFioroBitmapsTest, StraightAndPremultipliedRoundTrips) {
    struct Case {
        std::array<std::uint8_t, 4> pixel, straight, back;
    };
    // Both directions truncate, so a round trip can lose one step. For 64 at alpha 128, 64 x 255 /
    // 128 = 127.5 gives 127, and 127 x 128 / 255 = 63.7 gives 63. At alpha 255 nothing is lost.
    const Case cases[] = {
        {{64, 32, 16, 128}, {127, 63, 31, 128}, {63, 31, 15, 128}},
        {{100, 50, 0, 128}, {199, 99, 0, 128}, {99, 49, 0, 128}},
        {{9, 8, 7, 0}, {9, 8, 7, 0}, {0, 0, 0, 0}},  // alpha 0: colours kept on the way out
        {{10, 200, 30, 255}, {10, 200, 30, 255}, {10, 200, 30, 255}},
    };
    for (const Case& c : cases) {
        auto image = onePixel(c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]);
        auto straight = SPXFilterHelper::bitmapFromImage(image);
        ASSERT_EQ(straight.size(), 4u);
        EXPECT_EQ((std::array<std::uint8_t, 4>{straight[0], straight[1], straight[2], straight[3]}), c.straight);
        auto back = SPXFilterHelper::imageWithBits_size_scale(straight, {1, 1}, 1);
        ASSERT_TRUE(back);
        const std::uint8_t* p = back->CGImage()->data();
        EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.back);
        // Without the flag the bytes pass untouched both ways.
        auto raw = SPXFilterHelper::bitmapFromImage_alphaPremultiply(image, false);
        EXPECT_EQ((std::array<std::uint8_t, 4>{raw[0], raw[1], raw[2], raw[3]}), c.pixel);
    }
    // Premultiplying a pixel as it stands.
    std::vector<std::uint8_t> bits = {100, 50, 0, 128};
    FilterFioroUtils::premultiply(bits);
    // The vector is changed in place and alpha is kept: 100 x 128 / 255 = 50.2 becomes 50, and 50
    // becomes 25.
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{50, 25, 0, 128}));
}

TEST(FilterFioroBitmapsTest, BuffersArePixelSizedAndUpright) {
    std::vector<std::uint8_t> bytes(200 * 100 * 4, 255);
    auto wide = Image::imageWithCGImage(Bitmap::create(200, 100, Bitmap::Format::ARGB32, bytes), 2);
    // At scale 2 this picture measures 100 x 50 points, but the buffer is sized by its 200 x 100
    // pixels at four bytes each.
    EXPECT_EQ(SPXFilterHelper::bitmapFromImage(wide).size(), 200u * 100u * 4u);
    // A 2 x 1 picture stored upside down comes out turned: the right pixel first.
    auto down = Image::imageWithCGImage(Bitmap::create(2, 1, Bitmap::Format::ARGB32, {1, 1, 1, 255, 2, 2, 2, 255}), 1,
                                        platform::graphics::ImageOrientation::Down);
    auto upright = SPXFilterHelper::bitmapFromImage_alphaPremultiply(down, false);
    ASSERT_EQ(upright.size(), 8u);
    EXPECT_EQ(upright[0], 2);
    // Index 4 is the first byte of the second pixel, so the two checks together show the pair
    // swapped.
    EXPECT_EQ(upright[4], 1);
    std::vector<std::uint8_t> shortBuffer(8);
    // A 4 x 4 picture needs 64 bytes; with 8 the call must return no image.
    EXPECT_FALSE(SPXFilterHelper::imageWithBits_size_scale(shortBuffer, {4, 4}, 1));
}

// A buffer that cannot be made answers nothing and says why on the error stream, as the phone's
// context helper does; a picture of three times scale keeps every pixel.
TEST(FilterFioroBitmapsTest, FailedBuffersSayWhyOnTheErrorStream) {
    const std::size_t limit = Bitmap::maxPixelCount();
    // Made before the limit is lowered, because its 1600 pixels exceed the 1000 allowed during the
    // failing cases.
    auto big = Image::imageWithCGImage(Bitmap::createFilled(40, 40, 0xFF102030), 1);
    Bitmap::setMaxPixelCount(1000);
    const struct {
        const char* name;
        std::shared_ptr<Image> image;
        const char* said;
    } cases[] = {
        {"no image", nullptr, "Error: Context not created!\n"},
        {"over the pixel limit", big, "Error: Memory not allocated!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        const auto bits = SPXFilterHelper::bitmapFromImage(c.image);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bits.empty());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // The limit is shared by all bitmaps, so it is restored here. The same picture must then
    // convert without an error, which shows that the limit alone caused the failure.
    Bitmap::setMaxPixelCount(limit);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SPXFilterHelper::bitmapFromImage(big).size(), 40u * 40u * 4u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Error:"), std::string::npos);
    // At scale 3 the size is 66.67 x 33.33 points. Rounding that to whole points and multiplying
    // back would give 201 x 99, so the exact byte count shows that the pixel size is used.
    auto third = Image::imageWithCGImage(Bitmap::createFilled(200, 100, 0xFF102030), 3);
    EXPECT_EQ(SPXFilterHelper::bitmapFromImage(third).size(), 200u * 100u * 4u);
}
