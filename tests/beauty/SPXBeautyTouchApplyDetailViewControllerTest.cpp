// The size and strength page of a touch tool: its layout on a 320-point screen, size steps from
// the selector's x (and what lies outside it), the strength presets it reports, the page without
// a strength slider, and its single help popup.
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"

#include <gtest/gtest.h>

#include <vector>

#include "beauty/SPXBeautyTouchCanvas.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "ui/SPXPinSlider.h"

using platform::dispatch::RunLoop;

namespace spx_beauty_touch_apply_detail_view_controller_test {

// Opens the size and strength page in a plain host view and checks it through its delegate's
// reports, its frames and a manual clock. An x on the size track becomes a step from 1 to 5, the
// step selects the tool's preset strength, and the delegate receives both together. The mappings
// from x to step and from tool to preset are static functions and are tested without a page. The
// help popup lives in the host instead of the page's view, so its arrival and removal show in the
// host's subviews.
struct Recorder : SPXBeautyTouchApplyDetailViewControllerDelegate {
    void beautyTouchApplyDetailViewController_didValueChangedRange_strength(SPXBeautyTouchApplyDetailViewController&,
                                                                           unsigned range, float strength) override {
        reports.push_back({range, strength});
    }
    void beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController&) override { ++oks; }
    void beautyTouchApplyDetailViewController_didCancel(SPXBeautyTouchApplyDetailViewController&) override { ++cancels; }
    void beautyTouchApplyDetailViewControllerWillShowAnimation(SPXBeautyTouchApplyDetailViewController&) override {
        ++shown;
    }
    void beautyTouchApplyDetailViewControllerDidRemoveAnimation(SPXBeautyTouchApplyDetailViewController&) override {
        ++removed;
    }
    struct Report {
        unsigned range;
        float strength;
    };
    std::vector<Report> reports;
    int oks = 0, cancels = 0, shown = 0, removed = 0;
};

// Opens a page at size step 2 and strength 20, the slim tool's preset for that step. The settings
// come before loadViewIfNeeded because the layout depends on them: without a strength slider the
// size row sits elsewhere. A second page opened in the same host is added beside the first.
std::shared_ptr<SPXBeautyTouchApplyDetailViewController> openPage(int mode, bool strength,
                                                                   const std::shared_ptr<Recorder>& recorder,
                                                                   const std::shared_ptr<platform::ui::View>& host) {
    auto page = std::make_shared<SPXBeautyTouchApplyDetailViewController>();
    page->setCurrentBeautyTouchMode(mode);
    page->setShowApplyStrength(strength);
    page->setApplyRangeValue(2);
    page->setApplyStrengthValue(20);
    page->setDelegate(recorder);
    // The popup is attached to this view, so a test that counts subviews has to count the host's,
    // after the page's own view has been added.
    page->setPopupHostView(host);
    page->loadViewIfNeeded();
    host->addSubview(page->view());
    return page;
}

class SPXBeautyTouchApplyDetailViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In place before a page is created, so the popup's growing and shrinking advance only
        // when a test runs the loop.
        platform::dispatch::Clock::setClock(clock);
        // A fatal failure here makes the framework skip the test body, so a screen of another
        // width gives this one message and not a series of wrong positions.
        ASSERT_EQ(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, 320)
            << "the positions below are the 320-point screen's";
    }
    void TearDown() override {
        // Pending animations and run loop work are cleared before the clock is given back, so
        // nothing scheduled in manual time carries over to the next test.
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<platform::ui::View> host = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, 320, 568});
};

}  // namespace spx_beauty_touch_apply_detail_view_controller_test
using namespace spx_beauty_touch_apply_detail_view_controller_test;

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, SizeTrackAndCirclesOnA320PointScreen) {
    auto page = openPage(0, true, recorder, host);
    // The track ends at 79 + 225 = 304, which leaves 16 points to the edge of the 320-point
    // screen.
    EXPECT_EQ(page->rangeGestureView()->frame(), (platform::graphics::Rect{79, 19, 225, 22}));
    // The circles are 51 points apart and the first starts where the track does: step 4 is at 79 +
    // 3 * 51 = 232.
    const float xs[] = {79, 130, 181, 232, 283};
    for (unsigned step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_FLOAT_EQ(page->rangeCircle(step)->frame().origin.x, xs[step - 1]);
        EXPECT_EQ(page->rangeCircle(step)->isHidden(), step != 2) << "only the current step's circle";
    }
    EXPECT_FALSE(page->okButton()->isEnabled()) << "Done waits for the first touch";
    page->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Enabled by hand because this test never touches the size track or the slider, and the button
    // stays disabled until then.
    page->okButton()->setEnabled(true);
    page->okButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_EQ(recorder->oks, 1);
}

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, StepsFromTheSelectorsX) {
    struct Case {
        float x;
        unsigned step;  // 0: outside, the last step stays
    };
    // x is measured from the track's left edge. Each step is 51 points wide and begins 15 points
    // before its circle, with the lower limit excluded and the upper one included: step 1 covers
    // -15 to 36, step 2 covers 36 to 87, and step 5 ends at 240. So 36 is still step 1 while 36.5
    // is step 2, and both -15 and 241 fall outside.
    for (const Case& c : {Case{-15, 0}, Case{-14, 1}, Case{0, 1}, Case{36, 1}, Case{36.5f, 2}, Case{87, 2},
                          Case{88, 3}, Case{138, 3}, Case{189, 4}, Case{190, 5}, Case{240, 5}, Case{241, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::rangeForTrackX_screenWidth(c.x, 320), c.step);
    }
}

TEST(SPXBeautyTouchApplyDetailViewControllerPresets, EachToolsStrengthForEachSizeStep) {
    // Rows are tool modes and columns are size steps, so step 3 of mode 0 is table[0][2] = 30.
    // Mode 0 is the one whose strength changes with the size; the other rows hold one value
    // throughout.
    const int table[6][5] = {{20, 20, 30, 40, 40}, {15, 15, 15, 15, 15}, {50, 50, 50, 50, 50},
                             {50, 50, 50, 50, 50}, {90, 90, 90, 90, 90}, {80, 80, 80, 80, 80}};
    for (int mode = 0; mode < 6; ++mode)
        for (unsigned step = 1; step <= 5; ++step) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " step " << step);
            EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::strengthPresetForMode_range(mode, step),
                      table[mode][step - 1]);
        }
    // Steps count from 1, so 0 is as invalid as 6, and modes end at 5. The answer -1 cannot be
    // mistaken for a strength, and a caller must check for it before using the result.
    EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::strengthPresetForMode_range(0, 0), -1);
    EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::strengthPresetForMode_range(0, 6), -1);
    EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::strengthPresetForMode_range(6, 3), -1);
}

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, ASizeStepMovesTheStrengthToItsPresetAndReportsBoth) {
    auto page = openPage(0, true, recorder, host);
    // 100 lies between 87 and 138, hence step 3, and the preset for mode 0 at that step is 30.
    page->selectRangeAtTrackX(100, true);  // step 3 of the slim tool
    // One report although both the step and the slider changed. Moving the slider to the preset
    // must not send a second report of its own.
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].range, 3u);
    EXPECT_EQ(recorder->reports[0].strength, 30);
    EXPECT_EQ(page->applyStrengthSlider()->value(), 30);
    // Outside the track the step stays; the preset is reported again.
    page->selectRangeAtTrackX(300, false);
    // 300 is beyond the last limit of 240, so no step is found there and step 3 is kept. The call
    // still reports, which means the delegate can receive the same values twice in a row.
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].range, 3u);
    EXPECT_TRUE(page->rangeCircle(2)->isHidden());
    EXPECT_FALSE(page->rangeCircle(3)->isHidden());

    // Enlarge eyes has no strength slider: the size row moves down and every change reports 0.
    auto eyes = openPage(1, false, recorder, host);
    // The slider is not created at all in this case, so code that uses it must be ready for null.
    EXPECT_FALSE(eyes->applyStrengthSlider());
    EXPECT_EQ(eyes->rangeGestureView()->frame().origin.y, 42);
    // 230 lies between 189 and 240, hence step 5. The strength is reported as 0 even though the
    // table has 15 for this tool and the page was opened with 20.
    eyes->selectRangeAtTrackX(230, true);
    EXPECT_EQ(recorder->reports.back().range, 5u);
    EXPECT_EQ(recorder->reports.back().strength, 0);
}

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, OneHelpPopupGrowingFromTheHelpButtonAndShrinkingBack) {
    auto page = openPage(4, true, recorder, host);
    auto canvas = SPXBeautyTouchCanvas::create(platform::graphics::Rect{0, 0, 320, 408});
    // Touches are enabled first, so that the later check for a blocked canvas shows an effect of
    // the popup and not the initial state.
    canvas->setIsGesturesEnabled(true);
    page->setBeautyTouchCanvas(canvas);
    // Taken after openPage has added the page's view, so the difference of one below is the
    // popup's background alone, in spite of the two calls.
    const auto before = host->subviews().size();
    page->showHelpAnimationPopup(true);
    page->showHelpAnimationPopup(true);  // a second tap while it shows does nothing
    EXPECT_EQ(host->subviews().size(), before + 1);
    EXPECT_EQ(recorder->shown, 1);
    ASSERT_TRUE(page->isHelpPopupShown());
    EXPECT_EQ(page->helpPopupBgView()->superview(), host);
    EXPECT_FALSE(canvas->isUserInteractionEnabled()) << "the photo takes no touches under the popup";
    // The growth: a snapshot from the help button's frame to the popup's, the popup hidden.
    const auto& bg = page->helpPopupBgView();
    const auto popup = bg->viewWithTag(9988);
    const auto snapshot = bg->viewWithTag(SPXBeautyTouchApplyDetailViewController::kHelpPopupSnapshotTag);
    ASSERT_TRUE(popup && snapshot);
    // The button's frame is relative to its own superview. Converting its bounds to the host's
    // coordinates makes it comparable with the snapshot's frame.
    const auto helpFrame = page->helpButton()->convertRect_toView(page->helpButton()->bounds(), host.get());
    // While the animation runs, the view's own frame already holds the end value; the presentation
    // layer tells where the snapshot is drawn at this moment. That is why the start is read from
    // the layer and the target from the view.
    EXPECT_EQ(snapshot->layer()->presentationLayer()->frame(), helpFrame);
    EXPECT_EQ(snapshot->frame(), popup->frame()) << "where it grows to";
    EXPECT_TRUE(popup->isHidden());
    const auto animation = page->animationImageView();
    ASSERT_TRUE(animation);
    EXPECT_FALSE(animation->isAnimating()) << "the pictures wait for the growth";
    // The two runs of 0.3 s enclose the end of the growth: at 0.3 s the snapshot is between both
    // sizes, and by 0.6 s the popup has taken its place.
    RunLoop::main().runFor(0.3);
    EXPECT_TRUE(popup->isHidden()) << "still growing";
    const auto halfway = snapshot->layer()->presentationLayer()->frame();
    EXPECT_GT(halfway.size.width, helpFrame.size.width);
    EXPECT_LT(halfway.size.width, popup->frame().size.width);
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(popup->isHidden());
    EXPECT_TRUE(snapshot->isHidden());
    EXPECT_EQ(snapshot->frame(), popup->frame());
    // The blemish tool's frame animation: 12 pictures, 25 tenths of a second in all.
    EXPECT_EQ(animation->animationImages().size(), 25u);
    // 2.5 s for 25 entries shows each one for 0.1 s.
    EXPECT_FLOAT_EQ(animation->animationDuration(), 2.5f);
    EXPECT_TRUE(animation->isAnimating());

    // OK: the pictures stop and the photo takes touches at once; the snapshot shrinks back to
    // the help button in 0.5 s, and only then the popup goes.
    page->tapHelpOkButton();
    // The popup still counts as shown during the shrink, so this second call has to be ignored by
    // some other check; otherwise the delegate's removal count could reach 2.
    page->tapHelpOkButton();  // a second OK while it shrinks does nothing
    EXPECT_FALSE(animation->isAnimating());
    EXPECT_TRUE(animation->image()) << "the picture shown when stopped stays";
    EXPECT_TRUE(canvas->isUserInteractionEnabled());
    EXPECT_FALSE(bg->isUserInteractionEnabled()) << "touches pass the closing popup";
    // The roles are swapped again for the way back: the snapshot does the moving and the popup
    // stays hidden, so its contents need not be laid out at every size in between.
    EXPECT_TRUE(popup->isHidden());
    EXPECT_FALSE(snapshot->isHidden());
    EXPECT_TRUE(page->isHelpPopupShown());
    EXPECT_EQ(recorder->removed, 0);
    // Just past the 0.5 s of the shrink. The removal is reported at the end of the animation, so a
    // delegate that reacts to it finds the popup already gone from the host.
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(snapshot->frame(), helpFrame);
    EXPECT_FALSE(page->isHelpPopupShown());
    EXPECT_EQ(host->subviews().size(), before);
    EXPECT_EQ(recorder->removed, 1);
}
