// Image views: frame animations on the run loop's clock, the highlighted image, and how content
// modes and resizable images draw.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Drawn at scale 1, so a size in points is the same in pixels. Each call makes a new image, which
// lets the tests tell images apart by pointer even when their sizes match.
std::shared_ptr<Image> solid(Color color, Size size) {
    platform::graphics::ImageContextScope scope(size, false, 1);
    scope.context()->setFillColor(color);
    scope.context()->fillRect(Rect(0, 0, size.width, size.height));
    return scope.image();
}

using ImageViewTest = viewtest::UITest;

}  // namespace

TEST_F(ImageViewTest, AnimationShowsEachImageInTurnThenTheStillImage) {
    std::vector<std::shared_ptr<Image>> frames;
    for (float grey : {0.1f, 0.3f, 0.5f, 0.7f}) frames.push_back(solid(Color::white(grey), {10, 10}));
    auto still = solid(Color::rgb(1, 0, 0), {10, 10});
    auto view = std::make_shared<ImageView>(still);
    window->addSubview(view);
    view->setAnimationImages(frames);
    // The duration covers one round of all the frames: 0.4 seconds over four frames is 0.1 each,
    // and two rounds end at 0.8.
    view->setAnimationDuration(0.4);
    view->setAnimationRepeatCount(2);

    view->startAnimating();
    ASSERT_TRUE(view->isAnimating());
    std::vector<std::shared_ptr<Image>> seen;
    for (int step = 0; step < 8; ++step) {
        // The short first step puts the samples at 0.05, 0.15 and so on up to 0.75, in the middle
        // of each frame and away from the moments when frames change.
        run(step == 0 ? 0.05 : 0.1);
        seen.push_back(view->displayedImage());
        // What the layer shows is the frame too.
        EXPECT_EQ(view->layer()->contents(), view->displayedImage()->CGImage());
    }
    // Compares shared pointers, so each entry must be the very image that was passed in, not one
    // that looks like it.
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<Image>>{frames[0], frames[1], frames[2], frames[3], frames[0],
                                                          frames[1], frames[2], frames[3]}));
    // Brings the time to 0.85, just past the end of the second round, so the animation has
    // finished without a call to stop it.
    run(0.1);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), still);

    // Stopping by hand and a repeat count of 0 (forever).
    view->setAnimationRepeatCount(0);
    view->startAnimating();
    // Five seconds is more than twelve rounds of 0.4, well past the two rounds that ended the
    // first run.
    run(5);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimating();
    // Checked without running the loop again: stopping must put the still image back on the layer
    // at once.
    EXPECT_EQ(view->layer()->contents(), still->CGImage());
}

TEST_F(ImageViewTest, HighlightedImageShowsWhileHighlighted) {
    auto normal = solid(Color::rgb(1, 0, 0), {10, 10});
    auto lit = solid(Color::rgb(0, 1, 0), {10, 10});
    auto view = std::make_shared<ImageView>(normal, lit);
    // No frame was given, so the view takes its size from the normal image.
    EXPECT_EQ(view->bounds().size, (Size{10, 10}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), lit);
    // The view is still highlighted here; with no highlighted image to show, it falls back to the
    // normal one.
    view->setHighlightedImage(nullptr);
    EXPECT_EQ(view->displayedImage(), normal);
}

TEST_F(ImageViewTest, ContentModeAndCapInsetsDecideWhereThePixelsGo) {
    window->setBackgroundColor(Color::whiteColor());
    auto centred = std::make_shared<ImageView>(Rect(0, 100, 100, 60));
    // Centred unscaled in the 100 x 60 view at (0, 100), the image covers x 40 to 60 and y 120 to
    // 140. The sample at (50, 130) is therefore red and the one at (5, 105) shows the window's
    // white.
    centred->setImage(solid(Color::rgb(1, 0, 0), {20, 20}));
    centred->setContentMode(ContentMode::Center);
    window->addSubview(centred);

    // A 10-point image with 4-point blue caps around a green middle, stretched to 100 x 60.
    platform::graphics::ImageContextScope scope({10, 10}, false, 1);
    scope.context()->setFillColor(Color::rgb(0, 0, 1));
    scope.context()->fillRect(Rect(0, 0, 10, 10));
    scope.context()->setFillColor(Color::rgb(0, 1, 0));
    scope.context()->fillRect(Rect(4, 4, 2, 2));
    auto stretched = std::make_shared<ImageView>(Rect(150, 100, 100, 60));
    // The insets leave the 2 x 2 green middle to stretch to 92 x 52, while the corners stay 4 x 4.
    // The samples at (152, 102) and (247, 157) fall in opposite corners, and (200, 130) is the
    // centre.
    stretched->setImage(scope.image()->resizableImageWithCapInsets({4, 4, 4, 4}, platform::graphics::ImageResizingMode::Stretch));
    window->addSubview(stretched);

    // At scale 1 a window point is one pixel, so the sample positions below can be read straight
    // from the frames above.
    auto shot = window->snapshotImage(1);
    ASSERT_NE(shot, nullptr);
    const auto& bitmap = *shot->CGImage();
    EXPECT_TRUE(uitest::colorNear(bitmap, 50, 130, {255, 0, 0, 255}, 2));
    EXPECT_TRUE(uitest::colorNear(bitmap, 5, 105, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(uitest::colorNear(bitmap, 152, 102, {0, 0, 255, 255}, 2));
    EXPECT_TRUE(uitest::colorNear(bitmap, 200, 130, {0, 255, 0, 255}, 2));
    EXPECT_TRUE(uitest::colorNear(bitmap, 247, 157, {0, 0, 255, 255}, 2));
}
