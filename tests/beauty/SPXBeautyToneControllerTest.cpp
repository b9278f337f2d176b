// The tone panel: slider positions to tone, saturation and contrast values, the neutral snap, the
// pins, Reset, and the change-manager comparison.
#include "beauty/SPXBeautyToneController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

namespace {

// Drives the real tone controller and its menu view and checks what comes out at three ends: the
// menu delegate, the edit-view delegate reached through the context, and the click tracker. A test
// moves a slider by setting its value and then sending the event; the menu scales the three slider
// values and hands them on together in one report. Tracker state is shared through a singleton and
// a file, so the fixture clears both before it builds the controller, and click counts can be
// compared exactly.
struct Report {
    float tone, saturation, contrast;
};

class RecordingDelegate : public SPXBeautyToneMenuViewDelegate {
public:
    void beautyToneMenuView_didValueChangedTone_saturation_contrast(SPXBeautyToneMenuView&, float tone,
                                                                     float saturation, float contrast) override {
        reports.push_back({tone, saturation, contrast});
    }
    std::vector<Report> reports;
};

// The screen as the panel reaches it through the edit context: the modes it is asked to present.
struct ScreenRecorder : SPXBeautyImageEditViewDelegate {
    // Kept as plain ints in order of arrival, so a test can compare the whole sequence and notice
    // a repeated or extra mode.
    std::vector<int> editModes;
    void setEditMode(SPXBeautyEditMode mode) override { editModes.push_back(mode); }
    void bringEditMenuViewToFront() override {}
    // The completion is dropped without being run, so code that waits for it would not continue
    // under this recorder.
    void setBeautyFilteredImage_completion(const std::shared_ptr<platform::graphics::Image>&,
                                           std::function<void()>) override {}
    void beautyTouchControllerDidChangeTouchMode(int) override {}
    void beautyTouchControllerDidCancelTouchMode(int) override {}
    void beautyTouchControllerDidFinishTouchMode(int) override {}
    void beautyController_didSelectBeautyControllerMode(SPXBeautyController&, int) override {}
};

class SPXBeautyToneControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TapsyTracker::resetForTesting();
        std::error_code ignored;
        // Done before sharedInstance() is called, so nothing an earlier test left at that path is
        // there to be counted again. The error_code overload keeps a failed removal from throwing
        // out of SetUp.
        std::filesystem::remove(TapsyTracker::talloFilePath(), ignored);
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        const auto bounds = platform::ui::Screen::mainScreen()->bounds();
        screenController->view()->setFrame(bounds);
        host = screenController->view();
        context->setViewController(screenController);
        context->setEditViewDelegate(screen);
        // The height of 160 matters to the Reset button's test: the button's expected position is
        // worked out from a bottom menu of this height.
        container = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, bounds.size.width, 160});
        host->addSubview(container);
        // Both control delegates are empty weak pointers, so locking them gives null and the
        // controller runs here without either one.
        controller = std::make_shared<SPXBeautyToneController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                               std::weak_ptr<SPXBeautyCommonControlDelegate>{});
        controller->setupView(container);
        controller->setMenuDelegate(delegate);
        // Read after setupView, so the tests act on the same view and sliders that the controller
        // holds once it is set up.
        menu = controller->toneMenuView();
    }
    void TearDown() override { TapsyTracker::resetForTesting(); }

    // Moves a slider the way a drag does: the value, then the value-changed event.
    static void drag(const std::shared_ptr<SPXPinSlider>& slider, float value) {
        // The value has to be in place before the event, because the handler reads the slider.
        // Setting the value sends no report by itself; the tests that expect exactly one report
        // per drag rely on that.
        slider->setValue(value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    }
    // Counts the recorded lines that contain the key as a complete value, that is, followed by the
    // end of the line or by '&'. A longer name that merely starts with the key is not counted.
    // Only the first occurrence in a line is looked at, so a line adds at most one.
    static int clicks(const std::string& key) {
        auto tracker = TapsyTracker::sharedInstance();
        // Waits for the tracker to go idle first, since a click still being processed would be
        // missing from the array. EXPECT is used because ASSERT cannot return from a function with
        // a result.
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        int count = 0;
        for (const auto& line : tracker->clickArray()) {
            const auto at = line.find(key);
            if (at != std::string::npos && (at + key.size() == line.size() || line[at + key.size()] == '&')) ++count;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the menu and the
    // controller before the context, the screen recorder and the view controller they were built
    // on.
    std::shared_ptr<platform::ui::ViewController> screenController = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<ScreenRecorder> screen = std::make_shared<ScreenRecorder>();
    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<platform::ui::View> host, container;
    std::shared_ptr<SPXBeautyToneController> controller;
    std::shared_ptr<SPXBeautyToneMenuView> menu;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(SPXBeautyToneControllerTest, SliderPositionsGiveTheScaledValuesAndSmallOnesSnapToNeutral) {
    // slider, position, expected slider value after the snap, expected reported value
    struct Case {
        const char* name;
        std::shared_ptr<SPXPinSlider> slider;
        float position, kept, value;
    };
    // Tone uses a different factor on each side: 30 / 400 = 0.075 for warm, but -30 * 0.003 =
    // -0.09 for cool. Saturation and contrast are 1 + position / 100, so -30 gives 0.7 and -1.5
    // gives 0.985. The 1.4 and 1.5 rows enclose the snap limit: 1.4 goes to 0, while 1.5 is kept
    // and gives 1.5 / 400 = 0.00375.
    const std::vector<Case> cases = {
        {"warm end", menu->toneSlider(), 30, 30, 0.075f},
        {"cool end", menu->toneSlider(), -30, -30, -0.09f},
        {"tone 1.4 snaps", menu->toneSlider(), 1.4f, 0, 0},
        {"tone -1.4 snaps", menu->toneSlider(), -1.4f, 0, 0},
        {"tone 1.5 stays", menu->toneSlider(), 1.5f, 1.5f, 0.00375f},
        {"saturation low end", menu->saturationSlider(), -30, -30, 0.7f},
        {"saturation 1.4 snaps", menu->saturationSlider(), 1.4f, 0, 1},
        {"contrast high end", menu->contrastSlider(), 30, 30, 1.3f},
        {"contrast 1.5 stays", menu->contrastSlider(), -1.5f, -1.5f, 0.985f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three sliders go back to 0 because the cases share one menu, and each report carries
        // all three values.
        for (const auto& s : {menu->toneSlider(), menu->saturationSlider(), menu->contrastSlider()}) s->setValue(0);
        delegate->reports.clear();
        drag(c.slider, c.position);
        EXPECT_FLOAT_EQ(c.slider->value(), c.kept);
        // Exactly one report, even when the snap moves the slider back to 0 during the handling of
        // the event.
        ASSERT_EQ(delegate->reports.size(), 1u);
        const auto& r = delegate->reports[0];
        // The moved slider is found by pointer, which selects the one field of the report that
        // this case is about.
        const float reported = c.slider == menu->toneSlider() ? r.tone
                               : c.slider == menu->saturationSlider() ? r.saturation
                                                                      : r.contrast;
        EXPECT_NEAR(reported, c.value, 1e-6);
        const auto info = controller->getBeautyToneInfo();
        // Compared without a tolerance: the controller must return the very floats it reported,
        // not values computed again in a slightly different way.
        EXPECT_EQ(std::make_tuple(info.tone, info.saturation, info.contrast),
                  std::make_tuple(r.tone, r.saturation, r.contrast));
    }
}

TEST_F(SPXBeautyToneControllerTest, PinsReadTheSideAndRoundedPercent) {
    // Tone shows its side as a word and drops the sign, and 0 counts as Cool. Halves round away
    // from zero here, so 12.5 reads 13%. Saturation and contrast keep the minus sign instead.
    const std::vector<std::tuple<std::shared_ptr<SPXPinSlider>, float, std::string>> cases = {
        {menu->toneSlider(), 0, "Cool 0%"},
        {menu->toneSlider(), -12.6f, "Cool 13%"},
        {menu->toneSlider(), 12.5f, "Warm 13%"},
        {menu->saturationSlider(), -12, "Saturation -12%"},
        {menu->contrastSlider(), 7, "Contrast 7%"},
    };
    for (const auto& [slider, value, text] : cases) {
        slider->setValue(value);
        EXPECT_EQ(menu->pinTextWithValueTrackingSlider(*slider), std::optional<std::string>(text)) << value;
    }
    // A slider that is not one of the menu's three gets no text at all, which differs from an
    // empty one.
    auto other = SPXPinSlider::create();
    EXPECT_EQ(menu->pinTextWithValueTrackingSlider(*other), std::nullopt);
}

TEST_F(SPXBeautyToneControllerTest, ResetReportsNeutralOnceAndTheChangeManagerComparesExactly) {
    SPXImageEditChangeManager fresh;
    EXPECT_FALSE(controller->isBeautyEdited());
    // A default change manager stands for the neutral state, so an untouched panel must not count
    // as changed against it.
    EXPECT_FALSE(controller->isImageChanged(fresh));

    drag(menu->toneSlider(), 20);
    drag(menu->contrastSlider(), -10);
    EXPECT_TRUE(controller->isBeautyEdited());
    EXPECT_TRUE(controller->isImageChanged(fresh));
    SPXImageEditChangeManager saved;
    // Tone 20 is saved as 20 / 400 = 0.05 and contrast -10 as 1 - 0.1 = 0.9. The comparison that
    // follows has to find the same floats again, so saving and comparing must use the same values.
    controller->saveChangeManagerStatus(saved);
    EXPECT_FLOAT_EQ(saved.beautyTone, 0.05f);
    EXPECT_FLOAT_EQ(saved.beautyContrast, 0.9f);
    EXPECT_FALSE(controller->isImageChanged(saved));

    controller->handleEditMenuChanged();
    EXPECT_FALSE(controller->resetButton()->isHidden());
    EXPECT_EQ(controller->resetButton()->superview().get(), host.get()) << "Reset floats over the screen";
    EXPECT_EQ(screen->editModes, std::vector<int>{8}) << "the screen presents the tone panel";
    // Drops the two reports from the drags, so that the count below belongs to Reset alone.
    delegate->reports.clear();
    controller->resetButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Three sliders return to 0 but the delegate hears of it once, with the neutral tone 0 and the
    // factors 1 and 1.
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(std::make_tuple(delegate->reports[0].tone, delegate->reports[0].saturation, delegate->reports[0].contrast),
              std::make_tuple(0.0f, 1.0f, 1.0f));
    for (const auto& s : {menu->toneSlider(), menu->saturationSlider(), menu->contrastSlider()})
        EXPECT_EQ(s->value(), 0);
    EXPECT_FALSE(controller->isBeautyEdited());
    // The saved state still holds tone 0.05 and contrast 0.9, so a neutral panel now differs from
    // it. Change is measured against the manager passed in, not against neutral.
    EXPECT_TRUE(controller->isImageChanged(saved));
    EXPECT_EQ(clicks("_col.resetbutton"), 1);
    EXPECT_EQ(clicks("_mnu.colorbutton"), 1);
    controller->handleEditMenuPreprocessing();
    EXPECT_TRUE(controller->resetButton()->isHidden());
}

TEST_F(SPXBeautyToneControllerTest, EndOfTrackingRecordsTheSliderByIdentity) {
    menu->valueTrackingSlider_didEndTracking(*menu->saturationSlider(), true);
    menu->valueTrackingSlider_didEndTracking(*menu->toneSlider(), false);  // not an end
    // Carries the tone slider's tag but is a different object. The zero count for the tone slider
    // below therefore covers two things: the call that was not an end, and this slider, which a
    // lookup by tag would have accepted.
    auto stranger = SPXPinSlider::create();
    stranger->setTag(SPXBeautyToneMenuView::kToneSliderTag);
    menu->valueTrackingSlider_didEndTracking(*stranger, true);
    EXPECT_EQ(clicks("_col.saturationslider"), 1);
    EXPECT_EQ(clicks("_col.toneslider"), 0);
}

TEST_F(SPXBeautyToneControllerTest, ResetSitsSevenPointsAboveTheBottomMenu) {
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    const auto frame = controller->resetButton()->frame();
    EXPECT_EQ(frame.origin.x, 7);
    // 199 = 160 for the menu + 7 for the gap + 32 for the button. On a 568-point screen the button
    // runs from 369 to 401 and the menu starts at 408. The container sits at y 0 in this fixture,
    // so the position comes from the screen's height and not from the container's origin.
    EXPECT_EQ(frame.origin.y, height - 199);
    EXPECT_EQ(frame.size.height, 32);
    EXPECT_GT(frame.size.width, 20) << "the title's width plus 20";
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(menu->frame().size.height, 107);
}

}  // namespace
