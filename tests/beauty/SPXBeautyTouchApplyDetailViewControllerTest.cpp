// The size and strength page of a touch tool: its layout on a 320-point screen, size steps from
// the selector's x (and what lies outside it), the strength presets it reports, the page without
// a strength slider, and its single help popup.
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "ui/SPXPinSlider.h"

namespace {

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

std::shared_ptr<SPXBeautyTouchApplyDetailViewController> openPage(int mode, bool strength,
                                                                   const std::shared_ptr<Recorder>& recorder,
                                                                   const std::shared_ptr<platform::ui::View>& host) {
    auto page = std::make_shared<SPXBeautyTouchApplyDetailViewController>();
    page->setCurrentBeautyTouchMode(mode);
    page->setShowApplyStrength(strength);
    page->setApplyRangeValue(2);
    page->setApplyStrengthValue(20);
    page->setDelegate(recorder);
    page->setPopupHostView(host);
    page->loadViewIfNeeded();
    host->addSubview(page->view());
    return page;
}

class SPXBeautyTouchApplyDetailViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, 320)
            << "the positions below are the 320-point screen's";
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<platform::ui::View> host = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, 320, 568});
};

}  // namespace

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, SizeTrackAndCirclesOnA320PointScreen) {
    auto page = openPage(0, true, recorder, host);
    EXPECT_EQ(page->rangeGestureView()->frame(), (platform::graphics::Rect{79, 19, 225, 22}));
    const float xs[] = {79, 130, 181, 232, 283};
    for (unsigned step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_FLOAT_EQ(page->rangeCircle(step)->frame().origin.x, xs[step - 1]);
        EXPECT_EQ(page->rangeCircle(step)->isHidden(), step != 2) << "only the current step's circle";
    }
    EXPECT_FALSE(page->okButton()->isEnabled()) << "Done waits for the first touch";
    page->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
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
    for (const Case& c : {Case{-15, 0}, Case{-14, 1}, Case{0, 1}, Case{36, 1}, Case{36.5f, 2}, Case{87, 2},
                          Case{88, 3}, Case{138, 3}, Case{189, 4}, Case{190, 5}, Case{240, 5}, Case{241, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SPXBeautyTouchApplyDetailViewController::rangeForTrackX_screenWidth(c.x, 320), c.step);
    }
}

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, ASizeStepMovesTheStrengthToItsPresetAndReportsBoth) {
    auto page = openPage(0, true, recorder, host);
    page->selectRangeAtTrackX(100, true);  // step 3 of the slim tool
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].range, 3u);
    EXPECT_EQ(recorder->reports[0].strength, 30);
    EXPECT_EQ(page->applyStrengthSlider()->value(), 30);
    // Outside the track the step stays; the preset is reported again.
    page->selectRangeAtTrackX(300, false);
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].range, 3u);
    EXPECT_TRUE(page->rangeCircle(2)->isHidden());
    EXPECT_FALSE(page->rangeCircle(3)->isHidden());

    // Enlarge eyes has no strength slider: the size row moves down and every change reports 0.
    auto eyes = openPage(1, false, recorder, host);
    EXPECT_FALSE(eyes->applyStrengthSlider());
    EXPECT_EQ(eyes->rangeGestureView()->frame().origin.y, 42);
    eyes->selectRangeAtTrackX(230, true);
    EXPECT_EQ(recorder->reports.back().range, 5u);
    EXPECT_EQ(recorder->reports.back().strength, 0);
}

TEST_F(SPXBeautyTouchApplyDetailViewControllerTest, OneHelpPopupAtATime) {
    auto page = openPage(4, true, recorder, host);
    const auto before = host->subviews().size();
    page->showHelpAnimationPopup(true);
    page->showHelpAnimationPopup(true);  // a second tap while it shows does nothing
    EXPECT_EQ(host->subviews().size(), before + 1);
    EXPECT_EQ(recorder->shown, 1);
    ASSERT_TRUE(page->isHelpPopupShown());
    EXPECT_EQ(page->helpPopupBgView()->superview(), host);
    // The blemish tool's frame animation: 12 pictures, 25 tenths of a second in all.
    const auto animation = page->animationImageView();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->animationImages().size(), 25u);
    EXPECT_FLOAT_EQ(animation->animationDuration(), 2.5f);
    EXPECT_TRUE(animation->isAnimating());
    page->tapHelpOkButton();
    EXPECT_FALSE(animation->isAnimating());
    EXPECT_FALSE(page->isHelpPopupShown());
    EXPECT_EQ(host->subviews().size(), before);
    EXPECT_EQ(recorder->removed, 1);
}
