/*
 * Checks the camera screen's top and bottom bars, with its shutter button, bar transparency and
 * recent-photo animation, by building real views and reading their frames, alphas, hit tests and
 * delegate calls. The fixture installs a manual clock and a chosen device profile, and hands one
 * fresh SPXCameraStatusManager to the test and both recording delegates. Screen size, flash and
 * status are set before a bar is built; changes made later need a tap or an explicit update. Taps
 * go from the button to the delegate, which changes the shared state where the camera screen
 * would, and the bar then follows that state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraTakeButton.h"
#include "camera/SPXCameraTopMenuView2.h"
#include "camera/SPXSkinManager+Camera.h"
#include "camera/SPXSplitShootSectionManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/Asset.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoFixtures.h"
#include "platform/ui/Event.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "support/Waits.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::View;

namespace spx_camera_bars_test {

// Plays the camera screen for the top bar and logs each call as a word, so a test can compare the
// whole sequence at once.
struct TopOwner : SPXCameraTopMenuView2Delegate {
    std::vector<std::string> calls;
    std::shared_ptr<SPXCameraStatusManager> state;
    void cameraTopMenuView_didTapHomeButton(SPXCameraTopMenuView2*) override { calls.push_back("home"); }
    void cameraTopMenuView_didTapCameraToggleButton(SPXCameraTopMenuView2*) override { calls.push_back("toggle"); }
    void cameraTopMenuView_didTapMoreButton(SPXCameraTopMenuView2* bar) override {
        // The answer depends on when the bar calls: a tap that unfolds the menu is logged as "more
        // open" because isMoreMenuOpen() is still false at that moment.
        calls.push_back(bar->isMoreMenuOpen() ? "more close" : "more open");
    }
    void cameraTopMenuView_didTapRatioButton(SPXCameraTopMenuView2*) override { calls.push_back("ratio"); }
    void cameraTopMenuView_didTapTimerButton(SPXCameraTopMenuView2*) override { calls.push_back("timer"); }
    // The camera screen's step from on: off.
    void cameraTopMenuView_didTapFlashButton(SPXCameraTopMenuView2*) override {
        calls.push_back("flash");
        // Only mode 1 is stepped to 2; other modes are left alone, so a test can tell whether the
        // bar changed the mode before making this call.
        if (state->flashMode() == 1) state->setFlashMode(2);
    }
    void cameraTopMenuView_didTapGridButton(SPXCameraTopMenuView2*) override { calls.push_back("grid"); }
    void cameraTopMenuView_didTapFlipButton(SPXCameraTopMenuView2*) override { calls.push_back("flip"); }
    void cameraTopMenuView_didTapMuteButton(SPXCameraTopMenuView2*) override { calls.push_back("mute"); }
    void cameraTopMenuView_didTapOneTouchButton(SPXCameraTopMenuView2*) override { calls.push_back("onetouch"); }
    void cameraTopMenuView_didLongPressGesture(SPXCameraTopMenuView2*, platform::ui::GestureRecognizer&) override {}
};

// Plays the camera screen for the bottom bar. Besides the taps it keeps the views reported by hit
// tests, so a test can see which area a passed-through touch fell on.
struct BottomOwner : SPXCameraBottomMenuViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<View>> touched;
    std::shared_ptr<SPXCameraStatusManager> state;
    void bottomMenuView_didTapRecentPhotoButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("recent"); }
    void bottomMenuView_didTapShopButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("shop"); }
    void bottomMenuView_didTapTakeButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("take"); }
    void bottomMenuView_didTapFilterButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("filter"); }
    void bottomMenuView_didTapSubMenuButton(SPXCameraBottomMenuView*, Button&) override {
        // The owner, not the bar, flips the open flag. The bar reads it after this call returns
        // and only then announces the opening or closing, so "sub" is logged ahead of "will open".
        state->setIsBottomSubMenuOpen(!state->isBottomSubMenuOpen());
        calls.push_back("sub");
    }
    void bottomMenuView_willSubMenuOpen(SPXCameraBottomMenuView*, bool open) override {
        calls.push_back(open ? "will open" : "will close");
    }
    void bottomMenuView_didTapStampButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("stamp"); }
    void bottomMenuView_didTapFrameButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("frame"); }
    void bottomMenuView_didTapSplitShootButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("split"); }
    void bottomMenuView_didTapOutFocusButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("outfocus"); }
    void bottomMenuView_didTapVignettingButton(SPXCameraBottomMenuView*, Button&) override { calls.push_back("vignetting"); }
    void bottomMenuView_didTouched_point_event(SPXCameraBottomMenuView*, const std::shared_ptr<View>& view, Point,
                                               platform::ui::Event*) override {
        touched.push_back(view);
    }
    void bottomMenuView_didLongPressGesture(SPXCameraBottomMenuView*, platform::ui::GestureRecognizer&) override {}
    bool bottomMenuView_stampDecorated(SPXCameraBottomMenuView*, Button&) override { return false; }
    bool bottomMenuView_frameDecorated(SPXCameraBottomMenuView*, Button&) override { return false; }
};

class SPXCameraBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>();
        Clock::setClock(clock);
        SPXCameraStatusManager::resetForTesting();
        // The status manager was reset on the line before, so the test and both delegates share
        // the new instance. Fetching it ahead of the reset would leave them on the old one.
        state = topOwner->state = bottomOwner->state = SPXCameraStatusManager::sharedInstance();
        // The default is a 375 by 667 screen with a flash on the back camera only. A test that
        // needs something else calls useDevice again before building a bar.
        useDevice(375, 667, true, false);
    }
    void TearDown() override {
        Clock::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // Must run before a bar is made, because the bar's frame is computed from the screen size at
    // that time. SPXUtility is reset after the override so that it does not go on answering for
    // the previous device.
    static void useDevice(float width, float height, bool backFlash, bool frontFlash) {
        DeviceProfile profile;
        profile.screenWidth = width;
        profile.screenHeight = height;
        profile.cameras = {{CameraDevice::Position::Back, backFlash}, {CameraDevice::Position::Front, frontFlash}};
        DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }
    std::shared_ptr<SPXCameraTopMenuView2> makeTop() {
        auto bar = std::make_shared<SPXCameraTopMenuView2>();
        bar->setFrame(SPXCameraViewLayout::topMenuViewFrame());
        bar->setDelegate(topOwner);
        // setupView comes last, so the buttons are laid out in the final frame and the delegate is
        // already there.
        bar->setupView();
        return bar;
    }
    std::shared_ptr<SPXCameraBottomMenuView> makeBottom() {
        auto bar = std::make_shared<SPXCameraBottomMenuView>();
        bar->setFrame(SPXCameraViewLayout::bottomMenuViewFrame());
        bar->setDelegate(bottomOwner);
        // The section manager must also be in place before setupView builds the buttons.
        bar->setSectionManager(sections);
        bar->setupView();
        return bar;
    }
    void runFor(double seconds) { RunLoop::main().runFor(seconds); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<SPXCameraStatusManager> state;
    std::shared_ptr<TopOwner> topOwner = std::make_shared<TopOwner>();
    std::shared_ptr<BottomOwner> bottomOwner = std::make_shared<BottomOwner>();
    std::shared_ptr<SPXSplitShootSectionManager> sections = std::make_shared<SPXSplitShootSectionManager>();
};

}  // namespace spx_camera_bars_test
using namespace spx_camera_bars_test;

TEST_F(SPXCameraBarsTest, OptionRowShowsWhatTheCameraCanUseSpreadEdgeToEdge) {
    // Position 1 is the back camera and 0 the front. Flash appears only if the camera in use has
    // one, and flip only for the front. In the third row the back camera has a flash but the front
    // one is in use, so flash drops out and flip comes in.
    struct Case {
        float width;
        std::uint32_t position;
        bool backFlash, frontFlash;
        std::vector<std::string> shown;
    } cases[] = {
        {375, 1, false, false, {"ratio", "timer", "onetouch", "mute", "grid"}},
        {375, 1, true, false, {"ratio", "flash", "timer", "onetouch", "mute", "grid"}},
        {375, 0, true, false, {"ratio", "timer", "onetouch", "flip", "mute", "grid"}},
        // All seven on a 320-point screen stay in one row within the edges.
        {320, 0, true, true, {"ratio", "flash", "timer", "onetouch", "flip", "mute", "grid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown.size()) + " options on " + std::to_string(int(c.width)));
        useDevice(c.width, 667, c.backFlash, c.frontFlash);
        // Set before the bar is made, since the order array is read straight after setup with no
        // update in between.
        state->setDevicePositionMode(c.position);
        auto bar = makeTop();
        std::map<const Button*, std::string> names = {
            {bar->ratioButton().get(), "ratio"}, {bar->flashButton().get(), "flash"}, {bar->timerButton().get(), "timer"},
            {bar->oneTouchButton().get(), "onetouch"}, {bar->flipButton().get(), "flip"}, {bar->muteButton().get(), "mute"},
            {bar->gridButton().get(), "grid"}};
        std::vector<std::string> shown;
        // A button missing from the map would come out as an empty name, so an unexpected button
        // makes the comparison fail instead of going unnoticed.
        for (const auto& button : bar->currentButtonOrderArray()) shown.push_back(names[button.get()]);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(bar->flipButton()->isHidden() == (c.position != 0));

        // Without animation the positions and alphas are final as soon as the call returns, so no
        // RunLoop step is needed.
        bar->showMoreMenusWithAnimation(false);
        EXPECT_TRUE(bar->isMoreMenuOpen());
        const auto& row = bar->currentButtonOrderArray();
        // The first and last centres sit 23 points in from the edges. On the 320-point screen that
        // is 23 and 297, which leaves the seven buttons about 45.7 points apart if they are spread
        // evenly.
        EXPECT_FLOAT_EQ(row.front()->center().x, 23);
        EXPECT_FLOAT_EQ(row.back()->center().x, c.width - 23);
        for (const auto& button : row) {
            EXPECT_FLOAT_EQ(button->center().y, 25);
            EXPECT_EQ(button->alpha(), 1);
        }
        EXPECT_EQ(bar->homeButton()->alpha(), 0);
    }
}

TEST_F(SPXCameraBarsTest, ATouchOutsideFoldsTheMenuAndIsSwallowed) {
    auto bar = makeTop();
    // Folding a folded bar changes nothing.
    bar->hideMoreMenusWithAnimation(true);
    EXPECT_FALSE(bar->isMoreMenuOpen());
    EXPECT_EQ(bar->homeButton()->alpha(), 1);

    bar->moreButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(topOwner->calls, std::vector<std::string>{"more open"});
    EXPECT_TRUE(bar->isMoreMenuOpen());
    EXPECT_FALSE(bar->moreButton()->isEnabled());  // no second unfold while open
    // Lets the unfolding finish, so the hit tests below meet the buttons at rest.
    runFor(1.0);

    // An option button takes its touch while the menu is open.
    const Point onTimer = bar->timerButton()->center();
    platform::ui::Event first;
    // The timestamp tells touches apart: hit tests with the same one belong to the same touch.
    // This touch is 5, the folding one is 7 and the last is 9.
    first.setTimestamp(5);
    EXPECT_EQ(bar->hitTest_withEvent(onTimer, &first), bar->timerButton());
    EXPECT_TRUE(bar->isMoreMenuOpen());

    // Outside the buttons: the first hit test folds and answers nothing, later ones of the same
    // touch land on the bar so the preview never gets it.
    const Point empty{SPXCameraViewLayout::topMenuViewFrame().size.width / 2, 50};
    platform::ui::Event touch;
    touch.setTimestamp(7);
    EXPECT_EQ(bar->hitTest_withEvent(empty, &touch), nullptr);
    EXPECT_FALSE(bar->isMoreMenuOpen());
    EXPECT_EQ(bar->hitTest_withEvent(empty, &touch), bar);
    runFor(1.0);
    EXPECT_TRUE(bar->moreButton()->isEnabled());
    platform::ui::Event later;
    later.setTimestamp(9);
    // A new timestamp means a new touch. Only the touch that folded the menu is held back by the
    // bar; this one gets null and passes through to what lies beneath.
    EXPECT_EQ(bar->hitTest_withEvent(empty, &later), nullptr);
}

TEST_F(SPXCameraBarsTest, FlashBadgeShowsTheModeAndItsTapTurnsTheFlashOff) {
    auto bar = makeTop();
    bar->showFlashStatusWithFlashMode(3);
    ASSERT_TRUE(bar->flashStatusView());
    EXPECT_FALSE(bar->flashStatusView()->isHidden());
    EXPECT_FALSE(bar->flashStatusLabel()->text().empty());
    const float lw = bar->flashStatusLabel()->frame().size.width;
    // The badge is sized from its text: the label's width plus 28, and 20 high. Its centre is the
    // middle of the 375-point bar, so a longer text grows equally to both sides.
    EXPECT_EQ(bar->flashStatusView()->bounds(), Rect(0, 0, lw + 28, 20));
    EXPECT_EQ(bar->flashStatusView()->center(), Point(375.f / 2, 30));

    // The owner steps only from 1 to 2. Ending at 2 from a starting mode of 3 therefore means that
    // the badge's tap must move the mode itself, and passing the tap on is not enough.
    state->setFlashMode(3);
    bar->flashStatusView()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(topOwner->calls, std::vector<std::string>{"flash"});
    EXPECT_EQ(state->flashMode(), 2u);
    EXPECT_FALSE(bar->flashButton()->isSelected());
    // Mode 2 is off, so the badge is hidden but the view itself remains.
    bar->showFlashStatusWithFlashMode(2);
    EXPECT_TRUE(bar->flashStatusView()->isHidden());
}

// The flash turned on from the open more menu: its first badge stays folded away over the row,
// so a tap there reaches the one-touch button the user sees, and it shows once the menu folds.
TEST_F(SPXCameraBarsTest, AFlashBadgeMadeWhileTheMenuIsOpenWaitsForTheFold) {
    auto bar = makeTop();
    bar->moreButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    runFor(1.0);
    ASSERT_TRUE(bar->isMoreMenuOpen());
    bar->showFlashStatusWithFlashMode(1);
    ASSERT_TRUE(bar->flashStatusView());
    // The badge exists already but is fully transparent. The hit test below shows that in this
    // state it takes no touches, even at its own centre.
    EXPECT_EQ(bar->flashStatusView()->alpha(), 0);
    platform::ui::Event touch;
    touch.setTimestamp(3);
    EXPECT_NE(bar->hitTest_withEvent(bar->flashStatusView()->center(), &touch), bar->flashStatusView());
    // Folding is what brings the badge back. No second showFlashStatusWithFlashMode call is made,
    // so the badge has to survive the open menu.
    bar->hideMoreMenusWithAnimation(false);
    EXPECT_EQ(bar->flashStatusView()->alpha(), 1);
}

TEST_F(SPXCameraBarsTest, RatioIconFollowsTheDeviceOnlyInThreeFour) {
    // ratioImageName is static and takes the rotation as an argument, so all three orientations
    // can be tried without a bar or a turned device.
    const auto upright = platform::ui::Transform3D::identity();
    const auto sideways = platform::ui::Transform3D::makeRotation(static_cast<float>(M_PI / 2));
    const auto other = platform::ui::Transform3D::makeRotation(static_cast<float>(-M_PI / 2));
    EXPECT_EQ(SPXCameraTopMenuView2::ratioImageName(1, upright), "take_top_more_ratio_rect");
    EXPECT_EQ(SPXCameraTopMenuView2::ratioImageName(1, sideways), "take_top_more_ratio_rect02");
    // A quarter turn either way gives the same picture, so the test on the transform must not
    // depend on the sign of the angle.
    EXPECT_EQ(SPXCameraTopMenuView2::ratioImageName(1, other), "take_top_more_ratio_rect02");
    // Ratios 0 and 2 are asked with the sideways transform too, and still get their single
    // picture.
    EXPECT_EQ(SPXCameraTopMenuView2::ratioImageName(0, sideways), "take_top_more_ratio_square");
    EXPECT_EQ(SPXCameraTopMenuView2::ratioImageName(2, sideways), "take_top_more_ratio_full");
}

TEST_F(SPXCameraBarsTest, TransparencyFollowsTheRatioOrTheSplitSection) {
    state->setCameraRatio(0);
    EXPECT_FALSE(SPXSkinManager::isTransparency());
    state->setCameraRatio(1);
    EXPECT_TRUE(SPXSkinManager::isTransparency());
    // In split mode only a section at the top-left corner lies under the bar, whatever the ratio.
    state->setSplitshootIndex(3);
    state->setVignettingAreaRect(Rect(0, 0, 0.5f, 0.5f));
    EXPECT_TRUE(SPXSkinManager::isTransparency());
    state->setVignettingAreaRect(Rect(0.5f, 0, 0.5f, 0.5f));
    EXPECT_FALSE(SPXSkinManager::isTransparency());

    // A selected button never has a shadow; an unselected one only over the preview.
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Puts the section back in the corner, so the bar is transparent again and an unselected
    // button gets its 0.7 shadow. Selecting the same button then removes it with nothing else
    // changed.
    state->setVignettingAreaRect(Rect(0, 0, 0.5f, 0.5f));
    SPXSkinManager::updateButtonShadow(button);
    EXPECT_FLOAT_EQ(button->layer()->shadowOpacity(), 0.7f);
    button->setSelected(true);
    SPXSkinManager::updateButtonShadow(button);
    EXPECT_EQ(button->layer()->shadowOpacity(), 0);
}

TEST_F(SPXCameraBarsTest, TakeButtonShrinksWhilePressedAndDimsWhenDisabled) {
    auto take = SPXCameraTakeButton::make();
    take->setBounds(Rect(0, 0, 100, 167));
    // The circle is centred from the bounds set after creation, and the odd height of 167 shows
    // that its centre of 83.5 is not rounded to a whole point.
    EXPECT_EQ(take->circleView()->center(), Point(50, 83.5f));
    take->setHighlighted(true);
    EXPECT_EQ(take->circleView()->transform(), platform::graphics::AffineTransform::makeScale(0.9f, 0.9f));
    take->setHighlighted(false);
    // Releasing must restore the identity transform exactly. A scale applied on top of the current
    // one at each press would build up.
    EXPECT_TRUE(take->circleView()->transform().isIdentity());
    take->setEnabled(false);
    EXPECT_EQ(take->alpha(), 0.5f);
    take->setEnabled(true);
    EXPECT_EQ(take->alpha(), 1);
}

TEST_F(SPXCameraBarsTest, SubMenuOpensAndClosesColumnByColumn) {
    auto bar = makeBottom();
    const float D = SPXCameraViewLayout::bottomSubMenuHeightDefault();
    // Closed on a full-size bar: the buttons wait above the clipped row.
    for (std::size_t i = 0; i < 5; ++i) {
        // Each column takes a fifth of the width and the button sits in its middle, at 37.5,
        // 112.5, 187.5, 262.5 and 337.5.
        EXPECT_FLOAT_EQ(bar->subMenuArray()[i]->center().x, 375 * (0.2f * i + 0.1f));
        // Half the row's height plus half a point above the top edge, so a button as tall as the
        // row is entirely outside the clipped area.
        EXPECT_FLOAT_EQ(bar->subMenuArray()[i]->center().y, -D / 2 - 0.5f);
    }
    bar->subMenuButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(bottomOwner->calls, (std::vector<std::string>{"sub", "will open"}));
    EXPECT_TRUE(bar->subMenuButton()->isSelected());
    // Read before any time has passed: the buttons already hold their end positions, and only the
    // visible movement goes on during the following second.
    for (const auto& button : bar->subMenuArray()) EXPECT_FLOAT_EQ(button->center().y, D / 2);
    EXPECT_EQ(bar->btmSubMenuBGView()->frame(), SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(true));
    runFor(1.0);
    // openSubMenu on an open sub-menu does nothing.
    bar->openSubMenu();
    // The count is still two, so the extra call did not announce a second opening either.
    EXPECT_EQ(bottomOwner->calls.size(), 2u);
    // The same button closes the sub-menu, because the owner flips the flag back and the bar
    // follows.
    bar->subMenuButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(state->isBottomSubMenuOpen());
    EXPECT_EQ(bar->btmSubMenuBGView()->frame(), SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(false));
}

TEST_F(SPXCameraBarsTest, OpaqueAndTransparentBarsDifferInDividerAndBacking) {
    state->setCameraRatio(0);
    auto bar = makeBottom();
    EXPECT_EQ(bar->btmMenuDividerLineView()->alpha(), 1);
    EXPECT_EQ(bar->btmSubMenuBGView()->alpha(), 0);
    state->setCameraRatio(2);
    // The ratio changed after the bar was built, so the bar is told to update. Without animation
    // the new alphas can be read at once.
    bar->updateViewWithAnimation(false);
    EXPECT_EQ(bar->btmMenuDividerLineView()->alpha(), 0);
    EXPECT_FLOAT_EQ(bar->btmSubMenuBGView()->alpha(), 0.3f);
    // A transparent bar keeps its backing view but shrinks it to zero height. The next test relies
    // on this when it takes a height above zero as proof of an opaque bar.
    EXPECT_EQ(bar->btmBGView()->frame().size.height, 0);
}

// While a look is on, the filter button shows its selected image untinted: on the opaque bar that
// image must stand out from the bar's own colour (a white shape on the white bar is invisible).
TEST_F(SPXCameraBarsTest, TheSelectedFilterIconStandsOutOnTheOpaqueBar) {
    state->setCameraRatio(0);
    auto bar = makeBottom();
    ASSERT_GT(bar->btmBGView()->frame().size.height, 0) << "the bar is not opaque in 1:1";
    bar->filterButton()->setSelected(true);
    const auto image = bar->filterButton()->imageForState(platform::ui::kControlStateSelected);
    ASSERT_TRUE(image);
    const auto backing = bar->btmBGView()->backgroundColor();
    ASSERT_TRUE(backing);
    const auto bitmap = image->uprightBitmap();
    double largest = 0;  // the largest mean channel distance of an opaque pixel from the bar
    int opaque = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) {
            const std::uint32_t argb = bitmap->pixelAt(x, y);
            const double a = (argb >> 24) / 255.0;
            // Fainter pixels, such as soft edges, are blended with what is behind them, so their
            // own colour says little about how well the icon can be seen. Leaving them out also
            // keeps the division below away from zero.
            if (a < 0.9) continue;
            ++opaque;
            // Dividing by alpha undoes the premultiplied colour. A white pixel with alpha 230 is
            // stored as 230 in each channel, and 230 / (230 / 255) gives back 255; without this
            // step it would look darker than it is.
            const double r = ((argb >> 16) & 0xFF) / a, g = ((argb >> 8) & 0xFF) / a, b = (argb & 0xFF) / a;
            // The backing's channels run from 0 to 1 and are scaled to 255 to match the pixel.
            // White on white gives 0, while black on white gives 255.
            const double distance = (std::abs(r - backing->red() * 255) + std::abs(g - backing->green() * 255) +
                                     std::abs(b - backing->blue() * 255)) / 3;
            largest = std::max(largest, distance);
        }
    // Checked first, because an empty image would also leave the distance at 0 and the failure
    // would then wrongly blame the colour.
    ASSERT_GT(opaque, 0) << "the selected filter icon draws nothing";
    EXPECT_GT(largest, 60) << "the selected filter icon is drawn in the bar's own colour";
}

TEST_F(SPXCameraBarsTest, TouchesBetweenButtonsPassThroughButAreReported) {
    // Set before the bar is built, so it starts with the sub-menu open without a tap, and the
    // owner's log stays empty.
    state->setIsBottomSubMenuOpen(true);
    auto bar = makeBottom();
    runFor(1.0);
    // Between the recent-photo and shop buttons on the main row.
    const auto area = bar->takeButtonAreaView()->frame();
    const auto left = bar->recentPhotoButton()->frame(), right = bar->shopButton()->frame();
    // The test needs a real gap here. If the buttons touched or overlapped, the point computed
    // below would land on one of them.
    ASSERT_LT(left.origin.x + left.size.width, right.origin.x);
    const Point gap{(left.origin.x + left.size.width + right.origin.x) / 2, area.origin.y + area.size.height / 2};
    // Null lets the touch fall through to the view beneath, but the owner must still hear of it
    // exactly once, with the area it fell in.
    EXPECT_EQ(bar->hitTest_withEvent(gap, nullptr), nullptr);
    ASSERT_EQ(bottomOwner->touched.size(), 1u);
    EXPECT_EQ(bottomOwner->touched[0], bar->takeButtonAreaView());
    // On the shutter itself.
    const Point onTake = bar->takeButtonAreaView()->convertPoint_toView(bar->takeButton()->center(), bar.get());
    EXPECT_EQ(bar->hitTest_withEvent(onTake, nullptr), bar->takeButton());
}

TEST_F(SPXCameraBarsTest, TimerCountAndOutFocusIcon) {
    auto bar = makeBottom();
    bar->showTimer_isShow(5, true);
    ASSERT_TRUE(bar->timerCountLabel());
    EXPECT_EQ(bar->timerCountLabel()->text(), "5");
    EXPECT_EQ(bar->timerCountLabel()->alpha(), 1);
    for (int count : {0, -2}) {
        // Shows 5 again before each count, so the alpha of 0 comes from this count and is not left
        // over from the previous round. Zero and negative counts hide the label even though isShow
        // is true.
        bar->showTimer_isShow(5, true);
        bar->showTimer_isShow(count, true);
        EXPECT_EQ(bar->timerCountLabel()->alpha(), 0);
    }
    EXPECT_EQ(SPXCameraBottomMenuView::outFocusImageName(-1), "take_bottom_more_blur_off");
    EXPECT_EQ(SPXCameraBottomMenuView::outFocusImageName(1), "take_bottom_more_blur_horizon");
    EXPECT_EQ(SPXCameraBottomMenuView::outFocusImageName(5), "");
}

TEST_F(SPXCameraBarsTest, PieFadesOutOverFiveTicksAndNeverDoubles) {
    auto bar = makeBottom();
    bar->startRecentPhotoAnimation();
    RunLoop::main().runFor(0.01);
    // Holding the first pie here keeps it alive after it is replaced, so its superview can still
    // be asked for.
    auto first = std::dynamic_pointer_cast<SPXPieAnimationView>(bar->takeButtonAreaView()->viewWithTag(SPXCameraBottomMenuView::kPieTag));
    ASSERT_TRUE(first);
    bar->startRecentPhotoAnimation();
    RunLoop::main().runFor(0.01);
    int pies = 0;
    for (const auto& sub : bar->takeButtonAreaView()->subviews()) pies += sub->tag() == SPXCameraBottomMenuView::kPieTag;
    // The second start takes out the first pie and adds its own. Two pies with the same tag would
    // overlap, and viewWithTag would return just one of them.
    EXPECT_EQ(pies, 1);
    EXPECT_EQ(first->superview(), nullptr);

    auto pie = std::make_shared<SPXPieAnimationView>(Rect(0, 0, 40, 40));
    bar->addSubview(pie);
    pie->startAnimation();
    RunLoop::main().runFor(0.01);
    EXPECT_FLOAT_EQ(pie->currentAlpha(), 0.7f);
    // From here the ticks are made by hand and the RunLoop is not run again, so no timer tick can
    // slip in between the checks.
    pie->tick();
    EXPECT_FLOAT_EQ(pie->progress(), 0.02f);
    // Stopping does not remove the pie; it makes the following ticks fade it. Each takes 0.15 off
    // the alpha: 0.7, 0.55, 0.4, 0.25, 0.1, and then 0 instead of -0.05.
    pie->stopAnimation();
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i) {
        pie->tick();
        alphas.push_back(pie->currentAlpha());
    }
    const std::vector<float> expected = {0.55f, 0.4f, 0.25f, 0.1f, 0};
    // Repeated float subtraction picks up small rounding errors, so the values are compared with a
    // tolerance.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1e-5);
    // The fifth tick reaches zero but leaves the pie attached. Removal and the end of the
    // animation come with the sixth.
    EXPECT_EQ(pie->superview(), bar);
    pie->tick();
    EXPECT_EQ(pie->superview(), nullptr);
    EXPECT_FALSE(pie->isRunning());
}


// The recent-photo button shows a library PNG's transparent parts as the gallery's grid does
// (over its light grey), not over the button's own dark plate: the clear half is the grid's grey,
// the half-transparent green is that grey half covered by green.
TEST_F(SPXCameraBarsTest, TheRecentPhotoShowsTransparentPartsAsTheGridDoes) {
    snapora::testing::photos::EmptyPhotoLibrary library;
    // The picture has to be in the store before the fetch, as the fetch result is expected to hold
    // exactly this one asset.
    snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / "IMG_0001.PNG",
                                         snapora::testing::photos::makeTransparentPng(400, 400));
    auto photos = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(photos->count(), 1u);
    auto bar = makeBottom();
    auto recent = std::make_shared<SPXGalleryRecentAsset>();
    recent->setPhAsset(photos->objectAtIndex(0));
    // The bar is given the asset first, because the load that follows takes its photo from there.
    bar->updateRecentAsset(recent);
    bar->loadRecentPhotoThumbnailFromRecentAsset();
    // The thumbnail arrives later, so the image view is polled until it holds an image or the time
    // limit is reached.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return bar->recentPhotoImageView()->image() != nullptr; }, snapora::testing::kHangLimit));
    auto shown = bar->recentPhotoImageView()->image()->CGImage();
    ASSERT_TRUE(shown);
    const auto grey = SPXGalleryAssetCell::thumbnailBackgroundColor();
    const int g = static_cast<int>(std::lround(grey.red() * 255));
    // Splits a pixel into alpha, red, green and blue in that order, so index 0 is the opacity and
    // 1 to 3 are the colours.
    auto channels = [](std::uint32_t p) {
        return std::vector<int>{int((p >> 24) & 0xFF), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    };
    // Both samples come from the middle column, a quarter and three quarters of the way down. That
    // is well inside the clear and the half-green parts, so scaling at the border between them
    // does not matter.
    const auto clear = channels(shown->pixelAt(shown->width() / 2, shown->height() / 4));
    const auto half = channels(shown->pixelAt(shown->width() / 2, shown->height() * 3 / 4));
    // Full opacity shows that the grey was painted into the thumbnail itself. A matching colour
    // with a lower alpha would still let the plate show.
    EXPECT_EQ(clear[0], 255) << "the clear part lets the plate under the button through";
    for (int c = 1; c < 4; ++c) EXPECT_NEAR(clear[c], g, 2) << "channel " << c << " of the clear part";
    EXPECT_EQ(half[0], 255);
    // Half-transparent green over grey keeps half the grey in each channel and adds about 128 to
    // green. With a grey of 200, for instance, that would be 100, 228, 100. The tolerance allows
    // for rounding in scaling and blending.
    EXPECT_NEAR(half[1], g / 2, 3);
    EXPECT_NEAR(half[2], 128 + g / 2, 3);
    EXPECT_NEAR(half[3], g / 2, 3);
}
