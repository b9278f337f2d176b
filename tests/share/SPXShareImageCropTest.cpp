// The square crop for the photo-sharing application and its menu: the composed square and its
// bands, fill and fit, the pinch's resting point and limits, the edge magnet, the watermark's
// place, the menu's layout on the two screen heights and the logo strip's reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "decorations/text/SPXStaticTextColorSelView.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "share/SPXShareImageColorPickerView.h"
#include "share/SPXShareImageCropMenuView.h"
#include "share/SPXShareImageCropViewController.h"
#include "share/SPXShareLogoSelectionView.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Size;

namespace {

using ImagePtr = std::shared_ptr<platform::graphics::Image>;

ImagePtr solid(float width, float height, const Color& color) {
    platform::graphics::ImageContextScope scope({width, height}, true, 1);
    scope.context()->setFillColor(color);
    scope.context()->fillRect({0, 0, width, height});
    return scope.image();
}

// The pixel as 0xAARRGGBB.
std::uint32_t pixel(const platform::graphics::Bitmap& bitmap, int x, int y) {
    // The row offset uses bytesPerRow because rows may be padded beyond width * 4. The four bytes
    // are copied with memcpy to avoid an unaligned read; x and y must lie inside the bitmap.
    std::uint32_t value = 0;
    std::memcpy(&value, bitmap.data() + static_cast<std::size_t>(y) * bitmap.bytesPerRow() + static_cast<std::size_t>(x) * 4, 4);
    return value;
}

// Keeps the reported names in order. A report without a name is stored as "nil", so choosing no
// watermark can be told apart from no report at all.
class LogoRecorder : public SPXShareLogoSelectionViewDelegate {
public:
    std::vector<std::string> names;
    void shareLogoSelectionView_didSelectLogo(SPXShareLogoSelectionView*, const std::optional<std::string>& name) override {
        names.push_back(name.value_or("nil"));
    }
};

// The screens read shared settings, a device profile and a clock, and the tests change all three.
// TearDown puts them back, so no test starts with another's colour, watermark or screen size.
class ShareCropTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        TapsyTracker::resetForTesting();
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        TapsyTracker::resetForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
        SPXSettings::resetForTesting();
    }
    // Changes the screen size, then resets SPXUtility and SPXSettings so that neither keeps values
    // from the earlier size. This also clears settings already written, so a test must call it
    // before it sets a watermark and before show().
    static void useScreen(float width, float height) {
        platform::foundation::DeviceProfile profile;
        profile.screenWidth = width;
        profile.screenHeight = height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        SPXSettings::resetForTesting();
    }
    // Makes the crop screen the window's root and runs 0.1 s, so its views are laid out before a
    // test reads frames. Settings the screen should start from have to be written before the call.
    std::shared_ptr<SPXShareImageCropViewController> show(const ImagePtr& photo) {
        auto crop = std::make_shared<SPXShareImageCropViewController>(photo);
        window->setRootViewController(crop);
        run(0.1);
        return crop;
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace

// The square takes the longer side, 3000, and the 2000 rows of the photo sit in its middle: (3000
// - 2000) / 2 = 500 rows of background above and below. The photo fills rows 500 to 2499.
TEST_F(ShareCropTest, AFittedLandscapePhotoIsSquaredWithBandsAboveAndBelow) {
    SPXSettings::setInstagramBGColor_isSync(Color::whiteColor(), true);
    // Index 0 stands for no watermark, so the whole square holds just photo and background.
    SPXSettings::setInstagramLogoIndex_isSync(0, true);
    auto crop = show(solid(3000, 2000, Color::rgb(1, 0, 0)));
    EXPECT_TRUE(crop->logoImageView()->isHidden());
    // compose() is static and works from the value composition() returns, so the picture is built
    // without the controller itself.
    auto square = SPXShareImageCropViewController::compose(crop->composition());
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), Size(3000, 3000));
    const auto& bitmap = *square->CGImage();
    ASSERT_EQ(bitmap.width(), 3000);
    constexpr std::uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;
    // Samples stay 10 rows off the borders at 500 and 2500, so blending at an edge cannot upset
    // the exact colour comparison.
    for (int y : {0, 250, 490}) EXPECT_EQ(pixel(bitmap, 1500, y), kWhite) << "row " << y;
    for (int y : {510, 1500, 2490}) EXPECT_EQ(pixel(bitmap, 1500, y), kRed) << "row " << y;
    for (int y : {2510, 2999}) EXPECT_EQ(pixel(bitmap, 1500, y), kWhite) << "row " << y;
    // The photo reaches the first and the last column: a landscape photo gets no bands at the
    // sides.
    EXPECT_EQ(pixel(bitmap, 0, 1500), kRed);
    EXPECT_EQ(pixel(bitmap, 2999, 1500), kRed);
}

TEST_F(ShareCropTest, TheWatermarkIsDrawnIntoTheSquare) {
    // Background and photo are both black, so a pixel of another colour can come only from the
    // watermark.
    SPXSettings::setInstagramBGColor_isSync(Color::black(), true);
    SPXSettings::setInstagramLogoIndex_isSync(1, true);
    auto crop = show(solid(640, 640, Color::black()));
    ASSERT_FALSE(crop->logoImageView()->isHidden());
    EXPECT_FALSE(crop->zoomInButton()) << "a square photo has no fit and fill buttons";
    const auto frame = crop->logoImageView()->frame();
    auto square = SPXShareImageCropViewController::compose(crop->composition());
    ASSERT_TRUE(square);
    const auto& bitmap = *square->CGImage();
    // Somewhere in the watermark's rectangle the picture is not black; outside it, it is.
    const float k = 640.0f / 320.0f;
    bool marked = false;
    // With k = 640 / 320 = 2, frame points become pixels, and a step of 2 takes one sample per
    // screen point.
    for (int y = static_cast<int>(frame.origin.y * k); y < static_cast<int>((frame.origin.y + frame.size.height) * k); y += 2)
        for (int x = static_cast<int>(frame.origin.x * k); x < static_cast<int>((frame.origin.x + frame.size.width) * k); x += 2)
            marked = marked || pixel(bitmap, x, y) != 0xFF000000;
    EXPECT_TRUE(marked) << "no watermark in the composed square";
    // Pixel (10, 10) is screen point (5, 5), far from the watermark's corner, so it must have
    // stayed black.
    EXPECT_EQ(pixel(bitmap, 10, 10), 0xFF000000u);
}

// handleZoomOutButton enlarges the photo until it fills the square, and handleZoomInButton brings
// it back to the fitted size. Only the button for the change still possible is shown, so the two
// swap after each press.
TEST_F(ShareCropTest, FillThenFit) {
    auto crop = show(solid(2000, 3000, Color::rgb(0, 0, 1)));
    // The height is the longer side and becomes 320, so the width is 320 * 2000 / 3000 = 213.3.
    // Filling then needs 3000 / 2000 = 1.5.
    EXPECT_FLOAT_EQ(crop->fitImageSize().width, 320.0f * 2000 / 3000);
    ASSERT_TRUE(crop->zoomOutButton());
    EXPECT_TRUE(crop->zoomInButton()->isHidden());
    crop->handleZoomOutButton();
    run(0.3);
    EXPECT_NEAR(crop->photoScale(), 1.5, 1e-4) << "a portrait photo fills by h / w";
    EXPECT_TRUE(crop->zoomOutButton()->isHidden());
    EXPECT_FALSE(crop->zoomInButton()->isHidden());
    // Moved off centre on purpose: fitting must bring the photo back to (160, 160), the middle of
    // the 320-point square, as well as to scale 1.
    crop->shareImageView()->setCenter(Point(100, 90));
    crop->handleZoomInButton();
    run(0.2);
    EXPECT_FLOAT_EQ(crop->photoScale(), 1);
    EXPECT_EQ(crop->shareImageView()->center(), Point(160, 160));
    EXPECT_FALSE(crop->zoomOutButton()->isHidden());
}

// Steps multiply into a running scale that goes on while the photo rests at 1: 1.04 alone rests,
// but 1.04 * 1.02 = 1.0608 shows in full. The result is held between 0.5 and 2. A pinch that has
// left the five per cent is not caught again on its way back: 1.2 * 0.84 = 1.008 stays as it is.
TEST_F(ShareCropTest, PinchRestsAtTheFitSizeWithinFivePerCentAndStaysWithinItsLimits) {
    struct Case {
        const char* name;
        std::vector<float> steps;  // the first begins the pinch
        float scale;
    };
    const std::vector<Case> cases = {
        {"to 1.04", {1.02f, 1.02f}, 1.0f},
        {"past 1.05", {1.04f, 1.02f}, 1.04f * 1.02f},
        {"towards 3", {1.2f, 1.5f, 1.5f, 1.5f}, 2.0f},
        {"towards 0.2", {0.8f, 0.5f, 0.5f}, 0.5f},
        {"back within five per cent", {1.2f, 0.84f}, 1.2f * 0.84f},
    };
    auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the identity transform. The flag on the first step begins a new
        // pinch, so the running scale of the case before does not carry over.
        crop->shareImageView()->setTransform({});
        for (std::size_t i = 0; i < c.steps.size(); ++i) crop->pinchBy(c.steps[i], i == 0);
        EXPECT_NEAR(crop->photoScale(), c.scale, 1e-4);
    }
}

// An edge closer than 7 points to the square's edge is pulled onto it, from inside or outside. The
// two axes are judged apart, so one can snap while the other follows the finger.
TEST_F(ShareCropTest, EdgesSnapWithinSevenPoints) {
    // A 3:2 photo fitted: 320 x 213 points, its left edge at 0; the finger starts on it.
    struct Case {
        float dx, dy;
        Point center;
    };
    // The fitted height is 213.3, so a centred photo has its top at (320 - 213.3) / 2 = 53.3. A
    // drag of -50 leaves 3.3, which snaps to 0 and puts the centre at 213.3 / 2 = 106.7.
    const float ph = 320.0f * 2 / 3;
    const std::vector<Case> cases = {
        {5, 0, Point(160, 160)},          // left edge 5 from the square's: back to 0
        {7, 0, Point(167, 160)},          // exactly 7: no snap
        {-6, 0, Point(160, 160)},         // left edge 6 outside the square: snaps back
        {0, -50, Point(160, ph / 2)},     // top edge 3.3 from the square's top: snaps
        {12, -50, Point(172, ph / 2)},    // top snaps alone
        {3, -50, Point(160, ph / 2)},     // both edges snap
    };
    auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        crop->shareImageView()->setCenter(Point(160, 160));
        // The flag marks the start of a drag, and (150, 150) lies on the photo, which covers y
        // from 53.3 to 266.7. The second call passes the finger's new position, not a distance.
        crop->panAt(Point(150, 150), true);
        crop->panAt(Point(150 + c.dx, 150 + c.dy), false);
        EXPECT_NEAR(crop->shareImageView()->center().x, c.center.x, 1e-3);
        EXPECT_NEAR(crop->shareImageView()->center().y, c.center.y, 1e-3);
    }
    // A finger off the photo moves nothing.
    crop->shareImageView()->setCenter(Point(160, 160));
    // A start at y = 20 is above the photo's top at 53.3, so the drag never takes hold and the
    // later move is ignored too.
    crop->panAt(Point(150, 20), true);
    crop->panAt(Point(190, 30), false);
    EXPECT_EQ(crop->shareImageView()->center(), Point(160, 160));
}

TEST_F(ShareCropTest, ADoubleTapOnThePhotoResetsIt) {
    auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
    crop->handleZoomOutButton();
    run(0.3);
    // At scale 1.5 the enlarged photo is 213.3 * 1.5 = 320 high and covers y = 10, yet the tap
    // there must change nothing: the area that answers is not that of the enlarged photo.
    crop->doubleTapAt(Point(160, 10));  // on the band above the fitted photo: nothing
    run(0.4);
    EXPECT_GT(crop->photoScale(), 1.4f);
    crop->doubleTapAt(Point(160, 160));
    run(0.4);
    // The reset takes the buttons back with the scale: after it the photo can be filled again, so
    // the fill button shows and the fit button hides.
    EXPECT_FLOAT_EQ(crop->photoScale(), 1);
    EXPECT_FALSE(crop->zoomOutButton()->isHidden());
    EXPECT_TRUE(crop->zoomInButton()->isHidden());
}

TEST_F(ShareCropTest, WatermarkSitsBottomRightScaledToTheScreen) {
    for (float width : {320.0f, 375.0f}) {
        SCOPED_TRACE(width);
        // Comes before the watermark is chosen, because useScreen resets the settings.
        useScreen(width, width == 320 ? 568 : 667);
        SPXSettings::setInstagramLogoIndex_isSync(3, true);
        auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
        auto image = crop->logoImageView()->image();
        ASSERT_TRUE(image);
        const float m = crop->logoImageView()->frame().size.width / image->size().width;
        EXPECT_NEAR(m, width / 320 / 1.8, 1e-4);
        if (width == 375) { EXPECT_NEAR(m, 0.651, 1e-3); }
        const auto frame = crop->logoImageView()->frame();
        EXPECT_NEAR(frame.origin.x + frame.size.width, width - 20 * m, 1e-3);
        EXPECT_NEAR(frame.origin.y + frame.size.height, width - 20 * m, 1e-3);
        // Lets the window give up this crop screen before the next pass changes the screen size.
        window->setRootViewController(nullptr);
    }
}

TEST_F(ShareCropTest, MenuLayoutOnBothScreenHeights) {
    struct Case {
        float height;
        float tab, pane;
        bool compact;
    };
    // The menu is as high as its tab row and pane together: 16 + 91 = 107 on the 480 screen and 37
    // + 158 = 195 on the 568 one.
    for (const Case& c : {Case{480, 16, 91, true}, Case{568, 37, 158, false}}) {
        SCOPED_TRACE(c.height);
        useScreen(320, c.height);
        auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
        auto menu = crop->cropMenuView();
        ASSERT_TRUE(menu);
        EXPECT_FLOAT_EQ(menu->frame().size.height, c.tab + c.pane);
        EXPECT_FLOAT_EQ(menu->logoSelectionView()->frame().origin.y, c.tab);
        EXPECT_FLOAT_EQ(menu->logoSelectionView()->frame().size.height, c.pane);
        // The tab button always starts 28 above the pane. On the short screen that is 16 - 28 =
        // -12, so it stands out above the menu's own top edge.
        EXPECT_FLOAT_EQ(menu->logoButton()->frame().origin.y, c.tab - 28);
        EXPECT_EQ(std::dynamic_pointer_cast<SPXShareImageColorPickerView>(menu->colorPickerView()) != nullptr, c.compact);
        EXPECT_TRUE(menu->logoButton()->isSelected());
        EXPECT_FALSE(menu->colorButton()->isSelected());
        window->setRootViewController(nullptr);
    }
    // The tab does not add a fixed margin to its title: a title of 40 gets 39 more points, one of
    // 60 gets 30.
    EXPECT_FLOAT_EQ(SPXShareImageCropMenuView::tabWidthForTitleWidth(40), 79);
    EXPECT_FLOAT_EQ(SPXShareImageCropMenuView::tabWidthForTitleWidth(60), 90);
}

// Follows a background colour from the menu to the crop view and, after sending, to the settings
// and the picker's history.
TEST_F(ShareCropTest, TheBackgroundTabSlidesBetweenPaletteAndPicker) {
    auto crop = show(solid(300, 200, Color::rgb(0, 1, 0)));
    auto menu = crop->cropMenuView();
    menu->handleColorButton();
    EXPECT_TRUE(menu->logoSelectionView()->isHidden());
    EXPECT_FALSE(menu->colorSelectionView()->isHidden());
    EXPECT_FALSE(menu->colorSelView()->isHidden());
    auto& application = platform::ui::Application::sharedApplication();
    menu->showColorPickerView(true);
    // Checked before any time runs: touches are held back from the moment the slide starts, and
    // the check after 0.4 s shows that they are let through again when it ends.
    EXPECT_TRUE(application.isIgnoringInteractionEvents()) << "touches reach the application during the slide";
    run(0.4);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_EQ(menu->colorMode(), 10);
    EXPECT_TRUE(menu->colorSelView()->isHidden());
    EXPECT_FALSE(menu->colorPickerView()->isHidden());
    const Color picked = Color::rgb(0.2f, 0.4f, 0.6f);
    // The colour is given to the menu but looked for on the crop view, so this also covers the
    // menu's report to the crop screen.
    menu->applySelectedColor_withIndex(picked, 1);
    EXPECT_EQ(crop->cropView()->backgroundColor(), picked);
    crop->handleSendButton();
    EXPECT_EQ(SPXSettings::getInstagramBGColor(), picked);
    // The newest colour stands at the front of the history. The parts are compared with a
    // tolerance, since storing may round them.
    const Color kept = menu->colorPickerView()->rgbColors().front().color();
    EXPECT_NEAR(kept.red(), picked.red(), 1e-3) << "a wheel colour is kept in the history";
    EXPECT_NEAR(kept.green(), picked.green(), 1e-3);
    EXPECT_NEAR(kept.blue(), picked.blue(), 1e-3);
}

// Ten taps give eight reports. Row 1 is already selected and the second tap on row 8 repeats the
// first, so both are silent; row 0 reports no name, and row n from 1 to 8 reports the watermark
// with that number.
TEST_F(ShareCropTest, LogoRowsReportTheirNamesOnce) {
    // Written before the strip is built, because the strip takes its first selection from the
    // settings.
    SPXSettings::setInstagramLogoIndex_isSync(1, true);
    auto strip = std::make_shared<SPXShareLogoSelectionView>(platform::graphics::Rect(0, 0, 320, 158));
    auto recorder = std::make_shared<LogoRecorder>();
    // The delegate is in place before init(), yet the expected list has no entry for the starting
    // row: setting up must not report a choice.
    strip->setDelegate(recorder);
    strip->init();
    window->addSubview(strip);
    EXPECT_EQ(strip->selectedIndex(), 1);
    auto& table = *strip->logoTableView();
    for (int row : {1, 0, 2, 3, 4, 5, 6, 7, 8, 8})
        strip->tableView_didSelectRowAtIndexPath(table, platform::ui::IndexPath::indexPathForRow_inSection(row, 0));
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"nil", "share_watermark_02", "share_watermark_03", "share_watermark_04",
                                                         "share_watermark_05", "share_watermark_06", "share_watermark_07",
                                                         "share_watermark_08"}))
        << "the selected row again must report nothing";
    // Silence belongs to the row selected now, not to rows seen before: row 1 was skipped at the
    // start and reports its name after other rows have been chosen.
    strip->tableView_didSelectRowAtIndexPath(table, platform::ui::IndexPath::indexPathForRow_inSection(1, 0));
    EXPECT_EQ(recorder->names.back(), "share_watermark_01");
    EXPECT_EQ(strip->selectedIndex(), 1);
}
