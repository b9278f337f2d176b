/*
 * Renders small layer trees into images and checks single pixels of the result, for layer
 * thumbnails, for an image multiplied by a layer, and for the rounded gradient badge. Each test
 * builds its layers with one helper, calls the function under test and reads the bitmap back as
 * straight colour. Sample points are bitmap pixels, so a position in points is first multiplied by
 * the image's scale. The fixture clears the shared transaction and run loop after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/UIImageSPXAdditions+Layer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transaction.h"
#include "support/TestSupport.h"

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::Layer;

namespace ui_image_spx_additions_layer_test {

// The transaction and the run loop are reached through static calls and outlive a test, so work
// queued by one test's layers must not reach the next.
class UIImageSPXAdditionsLayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::ui::Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
};

// Without a colour the layer paints nothing itself and only its sublayers show.
std::shared_ptr<Layer> box(Rect frame, std::optional<Color> color) {
    auto layer = Layer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

// Straight red, green, blue and alpha of a pixel.
struct RGBA {
    int r, g, b, a;
};

// The bitmap stores premultiplied 0xAARRGGBB words, so the alpha is taken out first and then
// divided out of each colour channel.
RGBA pixel(const Image& image, int x, int y) {
    std::uint32_t p = image.CGImage()->pixelAt(x, y);
    auto a = static_cast<std::uint8_t>(p >> 24);
    return {platform::graphics::unpremultiply(static_cast<std::uint8_t>(p >> 16), a),
            platform::graphics::unpremultiply(static_cast<std::uint8_t>(p >> 8), a),
            platform::graphics::unpremultiply(static_cast<std::uint8_t>(p), a), a};
}

bool near(RGBA a, RGBA b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

}  // namespace ui_image_spx_additions_layer_test
using namespace ui_image_spx_additions_layer_test;

TEST_F(UIImageSPXAdditionsLayerTest, ThumbnailSquashesTheLayerFrameInto65Points) {
    // 130 x 260 points squashed into 65 x 65 at scale 2 gives 130 x 130 pixels. The red sublayer
    // covers half the width, pixels 0 to 64, so x = 30 is red and x = 100 is empty. The origin
    // (40, 40) must not shift the picture.
    auto layer = box(Rect(40, 40, 130, 260), std::nullopt);
    layer->addSublayer(box(Rect(0, 0, 65, 260), Color::rgb(1, 0, 0)));
    auto background = box(Rect(0, 0, 130, 260), Color::whiteColor());

    auto thumbnail = UIImageSPXAdditions::thumbnailImageFromLayer(layer);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->size(), (platform::graphics::Size{65, 65}));
    EXPECT_EQ(thumbnail->scale(), 2);
    EXPECT_TRUE(near(pixel(*thumbnail, 30, 65), {255, 0, 0, 255}, 0)) << "the left half is red";
    EXPECT_EQ(pixel(*thumbnail, 100, 65).a, 0) << "the right half is empty";

    auto withBackground = UIImageSPXAdditions::thumbnailImageFromLayer_withBackgroundLayer(layer, background);
    ASSERT_NE(withBackground, nullptr);
    EXPECT_TRUE(near(pixel(*withBackground, 30, 65), {255, 0, 0, 255}, 0)) << "the layer lies over the background";
    EXPECT_TRUE(near(pixel(*withBackground, 100, 65), {255, 255, 255, 255}, 0));

    EXPECT_EQ(UIImageSPXAdditions::thumbnailImageFromLayer(nullptr), nullptr);
    EXPECT_EQ(UIImageSPXAdditions::thumbnailImageFromLayer_withBackgroundLayer(nullptr, background), nullptr);
    // Capturing starts after the two null calls, so the single line counted belongs to the layer
    // without area.
    snapora::testing::LogCapture log;
    EXPECT_EQ(UIImageSPXAdditions::thumbnailImageFromLayer(Layer::layer()), nullptr) << "a frame without area";
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UIImageSPXAdditionsLayerTest, MaskLayerMultipliesUnderTheImage) {
    auto image = Image::imageWithCGImage(Bitmap::createFilled(10, 10, 0xFFC86432), 1);  // (200, 100, 50)
    // Covers the left half only. There the channels multiply: 200 x 0.5 = 100, while 100 and 50
    // are multiplied by 1 and stay.
    auto layer = box(Rect(0, 0, 5, 10), Color::rgb(0.5f, 1, 1));
    auto cut = UIImageSPXAdditions::cropWithMaskLayer(image, layer);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->size(), image->size());
    EXPECT_TRUE(near(pixel(*cut, 2, 5), {100, 100, 50, 255}, 1)) << "multiplied by the layer's colour";
    EXPECT_TRUE(near(pixel(*cut, 7, 5), {200, 100, 50, 255}, 0)) << "the image alone where the layer is empty";
    EXPECT_EQ(UIImageSPXAdditions::cropWithMaskLayer(nullptr, layer), nullptr);
}

TEST_F(UIImageSPXAdditionsLayerTest, FrameBadgeIsARoundedVerticalGradient) {
    auto badge = UIImageSPXAdditions::homeShopFrameBackgroundColorImage_endColor(Color::rgb(1, 0, 0), Color::rgb(0, 0, 1));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->size(), (platform::graphics::Size{100, 100}));
    const float s = badge->scale();
    // Takes points and converts them with the badge's own scale, so the test holds at whatever
    // scale the badge is drawn.
    auto at = [&](float x, float y) { return pixel(*badge, static_cast<int>(x * s), static_cast<int>(y * s)); };
    // The gradient spans 80 points from y = 10. At 10.5 it has run 0.5 / 80, under one percent,
    // which the tolerance of 3 takes in; at 50 it is exactly half way.
    EXPECT_TRUE(near(at(50, 10.5f), {252, 0, 3, 255}, 3)) << "the start colour at the top";
    EXPECT_TRUE(near(at(50, 89.5f), {3, 0, 252, 255}, 3)) << "the end colour at the bottom";
    EXPECT_TRUE(near(at(50, 50), {127, 0, 128, 255}, 4));
    // The corner's circle is centred at (36, 36). The point (12, 12) lies 24 x 1.41, about 34,
    // from it, beyond the radius of 26. The straight top edge starts at x = 10 + 26 = 36.
    EXPECT_EQ(at(12, 12).a, 0) << "the corner radius of 26 cuts the corner";
    EXPECT_EQ(at(5, 50).a, 0) << "outside the frame (10, 10, 80, 80)";
    EXPECT_EQ(at(36, 11).a, 255) << "the top edge past the corner";
}
