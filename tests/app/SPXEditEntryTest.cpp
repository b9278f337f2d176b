// Editor entry: the initial canvas of a picked photo and the two square letterboxes, checked
// pixel by pixel against a CPU reference; the editor's images and the stack after an entry.
#include "AppTestSupport.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Bitmap.h"
#include "support/Waits.h"

namespace {

using apptest::RouterTest;
using platform::graphics::Point;
using platform::graphics::Rect;

void useScreen(float width, float height, float scale) {
    platform::foundation::DeviceProfile::update([=](auto& profile) {
        profile.screenWidth = width;
        profile.screenHeight = height;
        profile.screenScale = scale;
    });
    SPXUtility::resetForTesting();
}

TEST(SPXEditEntry, InitialCanvasIsTheLargestRectOfTheImageRatioCentredOnTheScreen) {
    useScreen(375, 667, 2);
    struct Case {
        float width, height;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {4000, 3000, {0, 192.875f, 375, 281.25f}},
        {3000, 4000, {0, 83.5f, 375, 500}},
        {1000, 4000, {104.125f, 0, 166.75f, 667}},
    };
    for (const auto& c : cases) {
        const Rect rect = SPXNavigationController::initialCanvasRectForImageSize({c.width, c.height});
        EXPECT_NEAR(rect.origin.x, c.expected.origin.x, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(rect.origin.y, c.expected.origin.y, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(rect.size.width, c.expected.size.width, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(rect.size.height, c.expected.size.height, 1e-3) << c.width << "x" << c.height;
    }
    platform::foundation::DeviceProfile::resetForTesting();
}

// Every pixel of the letterbox: red inside the image rectangle (pixels), grey 0x666666 outside.
void expectLetterbox(const std::shared_ptr<platform::graphics::Image>& image, int side, Rect imagePixels) {
    ASSERT_NE(image, nullptr);
    auto bitmap = image->CGImage();
    ASSERT_EQ(bitmap->width(), side);
    ASSERT_EQ(bitmap->height(), side);
    int mismatches = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inside = x >= imagePixels.origin.x && x < imagePixels.origin.x + imagePixels.size.width &&
                                y >= imagePixels.origin.y && y < imagePixels.origin.y + imagePixels.size.height;
            const std::uint32_t expected = inside ? 0xFFFF0000u : 0xFF666666u;
            const std::uint32_t actual = bitmap->pixelAt(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = (actual >> shift) & 0xFF;
                const int e = (expected >> shift) & 0xFF;
                if (std::abs(a - e) > 2) {
                    if (++mismatches <= 3) ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SPXEditEntry, SquareLetterboxesMatchTheirReference) {
    useScreen(320, 568, 2);
    // The working image: a 320-point square at the screen's scale.
    expectLetterbox(SPXNavigationController::makeValidEditImage(apptest::solidImage(1000, 500)), 640,
                    {0, 160, 640, 320});
    // A square image counts as portrait: full height, no offset.
    expectLetterbox(SPXNavigationController::makeValidEditImage(apptest::solidImage(300, 300)), 640, {0, 0, 640, 640});
    // The source image: at most four screen widths, at the image's own scale, rounded outward.
    expectLetterbox(SPXNavigationController::makeValidSourceImage(apptest::solidImage(3000, 2000)), 1280,
                    {0, 213, 1280, 854});
    expectLetterbox(SPXNavigationController::makeValidSourceImage(apptest::solidImage(600, 900)), 900,
                    {150, 0, 600, 900});
    EXPECT_EQ(SPXNavigationController::makeValidEditImage(nullptr), nullptr);
    platform::foundation::DeviceProfile::resetForTesting();
}

TEST_F(RouterTest, AnExternalEditWithoutCropGetsTheSquareImagesAndReplacesTheStack) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(10, true);
    startRouter();
    ASSERT_NE(router->cameraViewController(), nullptr);
    auto image = apptest::solidImage(1000, 500);
    router->launchWithEditImage_needCrop_adjustImageToSquare(image, false, true);
    ASSERT_EQ(router->viewControllers().size(), 2u);
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isStartPreload()) << "the first editor after launch starts the preload";
    EXPECT_FALSE(router->isStartPreload());
    EXPECT_EQ(editor->cropImage()->size().width, editor->cropImage()->size().height);
    EXPECT_EQ(editor->initialCanvasRect().size.height, 568.0f - 160.0f);
    // The source square is made off the main thread and handed over on the main queue.
    ASSERT_TRUE(apptest::waitReally([&] { return editor->saveSourceImage() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(editor->saveSourceImage()->size().width, 1000.0f);
    EXPECT_EQ(router->cameraViewController(), nullptr);

    // A nil image opens nothing.
    router->launchWithEditImage_needCrop_adjustImageToSquare(nullptr, true, false);
    EXPECT_EQ(router->topViewController(), editor);
}

// The two short entries: the first crops (the picked-photo road: the canvas by the image's
// ratio), the second fits the photo to a square when it does not crop.
TEST_F(RouterTest, TheShortExternalEntriesCropOrSquareThePhoto) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(10, true);
    startRouter();
    const auto image = apptest::solidImage(1000, 500);
    router->launchWithEditImage(image);
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->initialCanvasRect(), Rect(0, 204, 320, 160)) << "not the picked-photo road";

    router->launchWithEditImage_needCrop(image, false);
    auto squared = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    ASSERT_NE(squared, nullptr);
    ASSERT_NE(squared, editor);
    EXPECT_EQ(squared->cropImage()->size().width, squared->cropImage()->size().height) << "not fitted to a square";
    EXPECT_EQ(squared->initialCanvasRect().origin, Point(0, 0));
}

}  // namespace
