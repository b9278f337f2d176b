// The beauty tool hub: the bottom menu's layout at the screen widths it depends on, tab changes
// with their slide and touch block, Done and Close following renders and changes, moving the
// menu aside, the first-use slide of the strip, the language-dependent tab captions and the
// zoom of an edit step.
#include "beauty/SPXBeautyStaticController.h"
#include "editkit/SPXCanvasScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyMenu.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "ui/SPXOverlyScrollView.h"

using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::ui::Application;

namespace {

// Plays the hub's owner. Notifications go into one list with their mode number, so "pre2" before
// "changed2" proves the order. The two questions are answered from the flags and leave no entry,
// so an empty list means no tab change was announced.
class RecordingOwner : public SPXBeautyStaticControllerDelegate {
public:
    std::vector<std::string> calls;
    bool edited = false;
    bool allowChange = true;
    void beautyStaticControllerDidTapDoneButton(SPXBeautyStaticController&) override { calls.push_back("done"); }
    void beautyStaticControllerDidTapCloseButton(SPXBeautyStaticController&) override { calls.push_back("close"); }
    bool beautyStaticController_canChangeMode(SPXBeautyStaticController&, int) override { return allowChange; }
    void beautyStaticController_handleEditMenuPreprocessing(SPXBeautyStaticController&, int mode) override {
        calls.push_back("pre" + std::to_string(mode));
    }
    void beautyStaticController_handleEditMenuChanged(SPXBeautyStaticController&, int mode) override {
        calls.push_back("changed" + std::to_string(mode));
    }
    bool beautyStaticControllerIsBeautyEdited(SPXBeautyStaticController&) override { return edited; }
};

// Zooms the canvas's one content view, as the beauty screen's stage does.
class StageZoom : public platform::ui::ScrollViewDelegate {
public:
    std::shared_ptr<platform::ui::View> stage;
    // A scroll view scales whatever view its delegate returns here, so the zoom test has to set
    // `stage` before it changes the scale.
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView&) override {
        return stage;
    }
};

// Builds the hub in a real window over a chosen screen, with the clock under the test's control.
// The screen, language and visit flag have to be set before the hub is built, as the menu is laid
// out during its set-up.
class SPXBeautyStaticControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        useScreen(320, 568);
    }
    void TearDown() override {
        // The hub and the window go first, while the application, the animations and the run loop
        // they use still hold their state.
        hub.reset();
        window.reset();
        SPXSettings::setUserLanguage_isSync(std::nullopt, true);
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    // Changes the profile alone. A window or hub that already exists keeps its size, so build()
    // has to follow.
    void useScreen(float width, float height) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = width;
        profile.screenHeight = height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
    }
    // A hub over a window of the current screen, with a plain panel for every tab.
    void build(bool firstVisit = false) {
        const Rect screen = Rect{0, 0, platform::foundation::DeviceProfile::current().screenWidth,
                                 platform::foundation::DeviceProfile::current().screenHeight};
        window = std::make_shared<platform::ui::Window>(screen);
        window->makeKeyAndVisible();
        // Stored before the hub is set up, because the strip's opening position depends on it.
        status->setFirstBeautifying(firstVisit);
        context->setCanvasScrollView(std::make_shared<SPXCanvasScrollView>(Rect{0, 0, screen.size.width, 400}));
        context->canvasScrollView()->setMaximumZoomScale(4);
        hub = std::make_shared<SPXBeautyStaticController>(context, status);
        hub->setDelegate(owner);
        hub->setupMenuInView(window);
        // build() can run several times in a test. Emptying the list keeps each panel's index
        // equal to its mode, on which the checks of panels[2] and the like depend.
        panels.clear();
        for (int mode = 0; mode < SPXBeautyStaticController::kModeCount; ++mode) {
            panels.push_back(std::make_shared<platform::ui::View>(Rect{0, 0, screen.size.width, 107}));
            hub->setSubMenuView_forMode(panels.back(), mode);
        }
    }
    // Goes through the button's own event, so the owner's permission and the segment's selection
    // take part, unlike a direct changeSubMenu call.
    void tapTab(int index) {
        hub->mainMenu()->buttonAtSegmentIndex(index)->sendActionsForControlEvents(
            platform::ui::kControlEventTouchUpInside);
    }
    int ignoreCount() { return Application::sharedApplication().ignoringInteractionEventsCountForTesting(); }
    void run(double seconds) { RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<SPXBeautyStatusManager> status = std::make_shared<SPXBeautyStatusManager>();
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<SPXBeautyStaticController> hub;
    std::vector<std::shared_ptr<platform::ui::View>> panels;
};

TEST_F(SPXBeautyStaticControllerTest, TheBottomMenuIsLaidOutForTheScreenWidth) {
    struct Case {
        // `side` is the width of Close and of Done, and `strip` is what they leave: 320 - 2 * 51 =
        // 218. `content` is six tabs, 6 * 49 = 294, so at 320 and 375 the tabs are wider than the
        // strip and it scrolls.
        float width, height, side, tab, strip, content;
    };
    // 320 and 375: 49-point tabs on a strip that scrolls; 414: 52-point tabs filling it;
    // wider than 500: 110-point Close and Done.
    for (const Case c : {Case{320, 568, 51, 49, 218, 294}, Case{375, 667, 51, 49, 273, 294},
                         Case{414, 736, 51, 52, 312, 312}, Case{768, 1024, 110, 548.0f / 6, 548, 548}}) {
        SCOPED_TRACE(c.width);
        useScreen(c.width, c.height);
        build();
        EXPECT_EQ(hub->editMenuView()->frame(), (Rect{0, c.height - 160, c.width, 160}));
        EXPECT_EQ(hub->closeButton()->frame(), (Rect{0, 107, c.side, 53}));
        EXPECT_EQ(hub->doneButton()->frame(), (Rect{c.width - c.side, 107, c.side, 53}));
        EXPECT_FALSE(hub->doneButton()->isEnabled()) << "Done starts disabled";
        EXPECT_EQ(hub->mainMenu()->frame(), (Rect{c.side, 107, c.strip, 53}));
        const auto& strip = hub->mainMenu()->scrollMenuView();
        // Compared with a tolerance because 548 / 6 has no exact float value, and its error grows
        // when multiplied by five for the last tab.
        EXPECT_NEAR(strip->contentSize().width, c.content, 0.01);
        EXPECT_NEAR(hub->mainMenu()->buttons()[5]->frame().origin.x, 5 * c.tab, 0.01);
        EXPECT_NEAR(hub->mainMenu()->buttons()[5]->frame().size.width, c.tab, 0.01);
        // The hairline over the row, and the warning marks of the face and eyes tabs.
        bool hairline = false;
        // The line is looked for by its frame among the subviews. It is half a point high and ends
        // at 107, exactly where the row of tabs begins.
        for (const auto& v : hub->editMenuView()->subviews())
            hairline |= v->frame() == Rect{0, 106.5f, c.width, 0.5f};
        EXPECT_TRUE(hairline);
        for (unsigned tab : {1u, 2u}) {
            // The marks carry the tag of their tab plus 200, so 201 for the face and 202 for the
            // eyes.
            auto mark = hub->mainMenu()->buttons()[tab]->viewWithTag(tab + 200);
            ASSERT_TRUE(mark);
            hub->setWarningIcon_isShow(tab, true);
            EXPECT_FALSE(mark->isHidden());
        }
    }
}

TEST_F(SPXBeautyStaticControllerTest, ATabTapSlidesItsPanelInWhileTouchesWait) {
    build();
    hub->selectFirstTab();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"pre0", "changed0"}));
    // Lets the first tab's slide end, so the touch block counted after the next tap belongs to
    // that tap.
    run(0.4);
    EXPECT_EQ(ignoreCount(), 0);
    owner->calls.clear();

    tapTab(2);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"pre2", "changed2"}));
    EXPECT_EQ(hub->currentBeautyControllerMode(), 2);
    EXPECT_EQ(hub->currentSubMenuView(), panels[2]);
    EXPECT_EQ(ignoreCount(), 1) << "touches wait for the 0.3 s slide";
    // Checked right after the tap, with no run of the loop: a view's frame takes its final value
    // when the animation begins, and just the drawing lags behind.
    EXPECT_EQ(panels[2]->frame(), (Rect{0, 0, 320, 107}));
    EXPECT_FALSE(panels[2]->isHidden());
    EXPECT_EQ(panels[0]->frame(), (Rect{0, 107, 320, 107})) << "the old panel sinks behind the row";
    EXPECT_TRUE(panels[0]->isHidden());
    run(0.4);
    EXPECT_EQ(ignoreCount(), 0);

    owner->calls.clear();
    tapTab(2);
    EXPECT_TRUE(owner->calls.empty()) << "the open tab again changes nothing";
    // From here on the owner refuses. A refused tap must leave no trace: no announcement, the old
    // segment selected and no touch block, which nothing would end.
    owner->allowChange = false;
    tapTab(4);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(hub->mainMenu()->selectedIndex(), 2) << "a refused change keeps the open tab selected";
    EXPECT_EQ(ignoreCount(), 0);

    // The owner still refuses at this point, yet the panel changes. Permission is asked for taps;
    // this direct call goes ahead without it.
    hub->changeSubMenu_animated(5, false);
    EXPECT_EQ(ignoreCount(), 0) << "no slide, no wait";
    EXPECT_FALSE(panels[5]->isHidden());
    EXPECT_TRUE(panels[2]->isHidden());
    hub->changeSubMenu_animated(7, false);
    EXPECT_FALSE(hub->currentSubMenuView()) << "a mode past the tone tab has no panel";
}

TEST_F(SPXBeautyStaticControllerTest, DoneFollowsChangesAndCloseWaitsForRenders) {
    build();
    // A request to enable Done is granted just when the owner reports edits, and here it reports
    // none.
    hub->setDoneButtonEnabled(true);
    EXPECT_FALSE(hub->doneButton()->isEnabled()) << "nothing changed";
    owner->edited = true;
    hub->beautyControllerDidStartApplyingFilter();
    EXPECT_FALSE(hub->doneButton()->isEnabled());
    EXPECT_FALSE(hub->closeButton()->isEnabled());
    // The end of a render is where both buttons come back. Close is freed, and Done follows the
    // owner's answer, now true.
    hub->beautyControllerDidEndApplyingFilter();
    EXPECT_TRUE(hub->doneButton()->isEnabled());
    EXPECT_TRUE(hub->closeButton()->isEnabled());
    // Disables Done although the owner's flag is still true, so this call doesn't depend on the
    // owner having cleared its state first.
    hub->beautyControllerDidResetAllChanges();
    EXPECT_FALSE(hub->doneButton()->isEnabled());

    // Brings Done back after the reset, so that both buttons are enabled when they are tapped.
    hub->beautyControllerDidEndApplyingFilter();
    hub->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    hub->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"done", "close"}));
}

TEST_F(SPXBeautyStaticControllerTest, TheMenuMovesAsideAndBackWhateverTheSecondFlag) {
    build();
    // The two calls in each round together cover all four pairs of flags. The first flag alone
    // decides the place: aside at x -320, one screen width to the left, or back at 0, both at y
    // 568 - 160 = 408.
    for (bool show : {false, true}) {
        hub->transitMainMenuHorizontal_show(true, show);
        EXPECT_EQ(hub->editMenuView()->frame(), (Rect{-320, 408, 320, 160}));
        hub->transitMainMenuHorizontal_show(false, !show);
        EXPECT_EQ(hub->editMenuView()->frame(), (Rect{0, 408, 320, 160}));
    }
}

TEST_F(SPXBeautyStaticControllerTest, TheStripOpensAtItsFarEndOnlyOnAFirstVisitAndSlidesBack) {
    build(true);
    const auto& strip = hub->mainMenu()->scrollMenuView();
    // The far end is the content's width less the visible part: 294 - 218 = 76 points.
    EXPECT_FLOAT_EQ(strip->contentOffset().x, 294 - 218);
    hub->beautyControllerAnimateMainMenu();
    run(0.5);
    EXPECT_FLOAT_EQ(strip->contentOffset().x, 0);
    build(false);
    // Asked for again because build() made a new hub; `strip` belongs to the menu of the first
    // one.
    EXPECT_FLOAT_EQ(hub->mainMenu()->scrollMenuView()->contentOffset().x, 0);
}

TEST_F(SPXBeautyStaticControllerTest, TabCaptionsFollowTheLanguage) {
    struct Case {
        const char* language;
        float touchFont, skinCareFont, skinCareTop;
    };
    // The two captions shrink separately: "hi" and "pt" change just the skin care tab, while "ru"
    // changes both. In "hi" that caption also sits one point lower.
    for (const Case c : {Case{"en", 9, 9, 34}, Case{"hi", 9, 7, 35}, Case{"ru", 7.5f, 7, 34}, Case{"pt", 9, 7, 34}}) {
        SCOPED_TRACE(c.language);
        SPXSettings::setUserLanguage_isSync(std::string(c.language), true);
        build();
        const auto& tabs = hub->mainMenu()->buttons();
        EXPECT_FLOAT_EQ(tabs[3]->titleLabel()->font()->pointSize(), c.touchFont);
        EXPECT_FLOAT_EQ(tabs[4]->titleLabel()->font()->pointSize(), c.skinCareFont);
        EXPECT_FLOAT_EQ(tabs[4]->titleEdgeInsets().top, c.skinCareTop);
        EXPECT_FALSE(tabs[0]->titleForState(platform::ui::kControlStateNormal).value_or("").empty());
    }
}

TEST_F(SPXBeautyStaticControllerTest, AnEditStepZoomsOutOnlyWithoutAFaceOrForVolumize) {
    build();
    const auto& scroll = context->canvasScrollView();
    auto zoom = std::make_shared<StageZoom>();
    zoom->stage = std::make_shared<platform::ui::View>(scroll->bounds());
    // The stage, the content size and the delegate must all be in place before the scale is set,
    // or the scroll view would have nothing to zoom.
    scroll->addSubview(zoom->stage);
    scroll->setContentSize(scroll->bounds().size);
    scroll->setDelegate(zoom);
    scroll->setZoomScale_animated(2, false);
    status->setFaceRecognized(true);
    hub->downZoomScaleTo(0.9f);
    EXPECT_FLOAT_EQ(scroll->minimumZoomScale(), 0.9f);
    // Half of what the smaller picture leaves free: at 0.9 a 320-point canvas is 288 wide, and
    // (320 - 288) / 2 = 16 on each side. The limit and the inset change even when the zoom is
    // kept.
    EXPECT_FLOAT_EQ(scroll->contentInset().left, 16);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 2) << "a known face keeps the zoom";
    // The face is still recognized, so the chosen touch mode alone makes the next call zoom out.
    // The loop runs afterwards because the change is animated.
    hub->beautyController_didSelectBeautyTouchMode(2);
    hub->downZoomScaleTo(0.9f);
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 0.9f);
}

}  // namespace
