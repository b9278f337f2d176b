// Snapshots of views: size and scale, the view's own drawing and subviews, nil for bad input.
#include <gtest/gtest.h>

#include "foundation/UIImageSPXAdditions+View.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

// Fills its left half blue in drawRect.
class HalfView : public View {
public:
    using View::View;
    // Only the left half is painted, so in a non-opaque view the right half stays transparent
    // unless a subview covers it.
    void drawRect(const Rect&) override {
        auto context = platform::graphics::getCurrentContext();
        context->setFillColor(Color::rgb(0, 0, 1));
        context->fillRect(Rect{0, 0, bounds().size.width / 2, bounds().size.height});
    }
};

class UIImageSPXAdditionsViewTest : public viewtest::UITest {};

// Coordinates are pixels of the bitmap, not points, so callers multiply by the image's scale.
std::uint32_t pixel(const UIImageSPXAdditions::ImagePtr& image, int x, int y) { return image->CGImage()->pixelAt(x, y); }

TEST_F(UIImageSPXAdditionsViewTest, SnapshotsDrawTheViewAndItsSubviewsAtTheirScale) {
    auto view = std::make_shared<HalfView>(Rect{30, 40, 20, 10});
    view->setOpaque(false);
    auto corner = std::make_shared<View>(Rect{15, 0, 5, 5});
    corner->setBackgroundColor(Color::rgb(1, 0, 0));
    view->addSubview(corner);

    // The 20 x 10 point view becomes 40 x 20 pixels at scale 2. Pixel (2, 10) is point (1, 5) in
    // the blue half, (36, 2) is point (18, 1) inside the corner view, and (24, 15) is point (12,
    // 7.5), right of the blue and below the corner. The frame's origin (30, 40) must not shift the
    // drawing.
    auto image = UIImageSPXAdditions::imageFromView(view);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (platform::graphics::Size{20, 10}));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(pixel(image, 2, 10), 0xFF0000FFu);   // drawn half
    EXPECT_EQ(pixel(image, 36, 2), 0xFFFF0000u);   // subview
    EXPECT_EQ(pixel(image, 24, 15), 0u);           // nothing there

    // The size in points is unchanged while the density doubles: 20 points at scale 4 give 80
    // pixels.
    auto twice = UIImageSPXAdditions::image2XFromView(view);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->CGImage()->width(), 80);
    EXPECT_EQ(twice->scale(), 4);

    // The thumbnail is 65 x 65 points although the view is 20 x 10.
    auto thumbnail = UIImageSPXAdditions::thumbnailImageFromView(view);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->size(), (platform::graphics::Size{65, 65}));
}

TEST_F(UIImageSPXAdditionsViewTest, NilForNoViewOrNoArea) {
    EXPECT_EQ(UIImageSPXAdditions::imageFromView(nullptr), nullptr);
    EXPECT_EQ(UIImageSPXAdditions::thumbnailImageFromView(nullptr), nullptr);
    snapora::testing::LogCapture capture;
    EXPECT_EQ(UIImageSPXAdditions::imageFromView(std::make_shared<View>(Rect{0, 0, 0, 10})), nullptr);
    EXPECT_TRUE(capture.contains("without area"));
}

}  // namespace
