// The gallery helper's checks: the 200-pixel minimum (with its alert), the 16:9 ratio limit, and
// the screen-sized picture that the minimum judges.
#include <gtest/gtest.h>

#include "gallery/SPXGalleryHelper.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomAlertView.h"

namespace {

std::shared_ptr<platform::graphics::Image> image(float width, float height, float scale = 1) {
    platform::graphics::ImageContextScope scope({width, height}, true, scale);
    return scope.image();
}

int customAlerts() {
    int count = 0;
    for (const auto& window : platform::ui::Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view)) ++count;
    return count;
}

TEST(SPXGalleryHelper, SizeCheckCountsPixelsAndAlertsWhenTooSmall) {
    platform::ui::Application::sharedApplication().resetForTesting();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    struct Case {
        float width, height, scale;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {199, 400, 1, false}, {400, 199, 1, false}, {200, 200, 1, true}, {100, 100, 2, true}, {99.5f, 300, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.scale));
        const int before = customAlerts();
        EXPECT_EQ(SPXGalleryHelper::checkSizeOfImage(image(c.width, c.height, c.scale)), c.accepted);
        EXPECT_EQ(customAlerts() - before, c.accepted ? 0 : 1);
    }
    EXPECT_FALSE(SPXGalleryHelper::checkSizeOfImage(nullptr));
    platform::ui::Application::sharedApplication().resetForTesting();
}

TEST(SPXGalleryHelper, RatioLimitIsBeyond16To9EitherWay) {
    struct Case {
        float width, height;
        bool exceeds;
    };
    const std::vector<Case> cases = {
        {1600, 900, false}, {1601, 900, true}, {900, 1600, false}, {900, 1601, true}, {1000, 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SPXGalleryHelper::isExceedLimitRatio(image(c.width, c.height)), c.exceeds) << c.width << "x" << c.height;
    EXPECT_FALSE(SPXGalleryHelper::isExceedLimitRatio(nullptr));
}

// The screen-sized picture of a photo is what the size rule judges: it passes exactly when the
// photo itself is at least 200 pixels on both sides, a panorama either way included, and it is
// never larger than the screen for an ordinary photo nor than a full-resolution picture's pixels.
TEST(SPXGalleryHelper, TheScreenSizedPictureKeepsAPanoramasShortSideForTheSizeRule) {
    const auto screen = platform::ui::Screen::mainScreen();
    const float screenLong = std::max(screen->bounds().size.width, screen->bounds().size.height) * screen->scale();
    struct Case {
        int width, height;
    };
    const std::vector<Case> cases = {{6000, 1500}, {1500, 6000}, {4000, 3000}, {40, 40},  {6000, 199},
                                     {200, 3000},  {12000, 900}, {640, 200},   {199, 5000}, {3000, 3000}, {30000, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto target = SPXGalleryHelper::fullscreenTargetSizeForPixelSize(c.width, c.height);
        const bool photoBigEnough = std::min(c.width, c.height) >= 200;
        EXPECT_EQ(std::min(target.width, target.height) >= SPXGalleryHelper::kMinimumPixelSize, photoBigEnough);
        EXPECT_LE(target.width * target.height,
                  SPXGalleryHelper::fullResolutionLength() * SPXGalleryHelper::fullResolutionLength() * 1.01f);
        EXPECT_LE(target.width, static_cast<float>(c.width));
        EXPECT_NEAR(target.width / target.height, static_cast<float>(c.width) / static_cast<float>(c.height),
                    0.02 * c.width / c.height);
    }
    // An ordinary photo keeps the plain fit into the screen.
    const auto plain = SPXGalleryHelper::fullscreenTargetSizeForPixelSize(4000, 3000);
    EXPECT_LE(std::max(plain.width, plain.height), screenLong);
}

}  // namespace
