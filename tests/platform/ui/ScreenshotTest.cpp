/*
 * Turns layer trees into images and PNG files through Screenshot and checks their size, colours
 * and failures. One test writes a small window tree, reads the file back and samples its pixels,
 * then draws a layer that has no bounds. The other asks for an oversized image and for a path in a
 * missing folder. Failure shows as a null image from imageOfLayer and as a filled optional error
 * from writePNG, which is empty on success.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Transaction.h"
#include "support/TestSupport.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Screenshot;

namespace screenshot_test {

class ScreenshotTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::ui::Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
};

}  // namespace screenshot_test
using namespace screenshot_test;

TEST_F(ScreenshotTest, WindowTreeSavesAsAScreenSizedPNG) {
    auto window = Layer::layer();
    window->setFrame(Rect(0, 0, 320, 568));
    window->setBackgroundColor(Color::whiteColor());
    auto bar = Layer::layer();
    bar->setFrame(Rect(0, 0, 320, 20));
    bar->setBackgroundColor(Color::rgb(0, 0, 1));
    window->addSublayer(bar);

    const auto path = snapora::testing::makeTempDir("shots") / "window.png";
    EXPECT_EQ(Screenshot::writePNG(*window, path.string()), std::nullopt);
    auto image = Image::imageWithContentsOfFile(path.string());
    ASSERT_NE(image, nullptr);
    // 320 x 568 points at the screen's scale 2.
    ASSERT_EQ(image->CGImage()->width(), 640);
    ASSERT_EQ(image->CGImage()->height(), 1136);
    // The bar's 20 points are 40 pixel rows at scale 2, so row 10 lies in it and row 100 (point
    // 50) shows the window below. PNG is lossless, so the solid colours must match exactly.
    EXPECT_TRUE(uitest::colorNear(*image->CGImage(), 10, 10, {0, 0, 255, 255}, 0));
    EXPECT_TRUE(uitest::colorNear(*image->CGImage(), 10, 100, {255, 255, 255, 255}, 0));

    // A layer without bounds is drawn over the screen's size; a given scale wins.
    auto empty = Layer::layer();
    Screenshot::Options options;
    options.scale = 1;
    auto small = Screenshot::imageOfLayer(*empty, options);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->CGImage()->width(), 320);
    EXPECT_EQ(small->CGImage()->height(), 568);
}

TEST_F(ScreenshotTest, ImpossibleTargetsAreRefusedWithoutWriting) {
    auto layer = Layer::layer();
    layer->setFrame(Rect(0, 0, 100, 100));
    const auto folder = snapora::testing::makeTempDir("shots");
    // Made before the refused calls, so that it is in place when they log.
    snapora::testing::LogCapture log;

    Screenshot::Options huge;
    // Even at scale 1 this is 10,000,000,000 pixels, about 40 GB at four bytes each.
    huge.size = platform::graphics::Size{100000, 100000};
    EXPECT_EQ(Screenshot::imageOfLayer(*layer, huge), nullptr);
    auto error = Screenshot::writePNG(*layer, (folder / "huge.png").string(), huge);
    ASSERT_TRUE(error.has_value());
    // The refusal must leave no empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "huge.png"));
    EXPECT_TRUE(log.contains("Screenshot"));

    // A folder that does not exist gives the system's error, not a crash.
    auto missing = Screenshot::writePNG(*layer, (folder / "no" / "such" / "shot.png").string(), 1);
    // Stops the test here if there is no error, because the next line reads through the optional.
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->domain, platform::foundation::kPOSIXErrorDomain);
}
