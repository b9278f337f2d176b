// The vignette and out-focus intensity panel on a 320-point screen: its layout, the rounding rule
// that decides "changed" and the close button's look that follows it, and the reports of reset,
// close and slider moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/SPXVignetteOutFocusIntensityView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;

namespace {

// Turns the delegate's reports into short words in the order they arrive, so a test can check
// order, number and kind of the reports by comparing one list.
class Recorder : public SPXVignetteOutFocusIntensityViewDelegate {
public:
    std::vector<std::string> calls;
    // Sampled inside the close report, so it tells whether the panel was already hidden when the
    // delegate was called, not what became of it later.
    bool hiddenWhenClosed = false;
    void vignetteOutFocusIntensityViewDidTapCloseButton(SPXVignetteOutFocusIntensityView& view) override {
        hiddenWhenClosed = view.isHidden();
        calls.push_back("close");
    }
    void vignetteOutFocusIntensityViewDidChangeSlider(SPXVignetteOutFocusIntensityView&) override {
        calls.push_back("change");
    }
    void vignetteOutFocusIntensityViewDidFinishChangingSlider(SPXVignetteOutFocusIntensityView&) override {
        calls.push_back("finish");
    }
};

// Copies the bitmap's bytes so that two images are compared by content rather than by pointer. A
// missing image or bitmap gives an empty vector, and two missing images would therefore compare
// equal.
std::vector<std::uint8_t> pixels(const std::shared_ptr<platform::graphics::Image>& image) {
    return image && image->CGImage() ? image->CGImage()->copyData() : std::vector<std::uint8_t>{};
}

class SPXVignetteOutFocusIntensityViewTest : public viewtest::UITest {
protected:
    // The screen profile and the skin are set before the panel is made, because the tests compare
    // its frames with fixed numbers that hold for a screen 320 points wide.
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXSkinManager::resetForTesting();
        UITest::SetUp();
        panel = SPXVignetteOutFocusIntensityView::create(Rect(0, 300, 320, 152));
        panel->setDelegate(recorder);
        window->addSubview(panel);
    }

    std::shared_ptr<SPXVignetteOutFocusIntensityView> panel;
    // Made anew with the fixture for each test, so the list of calls starts empty.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXVignetteOutFocusIntensityViewTest, LaysOutTwoRowsUnderTheButtonStrip) {
    // 257 + 63 = 320, so the button ends flush with the panel's right edge.
    EXPECT_EQ(panel->closeButton()->frame(), Rect(257, 0, 63, 34));
    EXPECT_EQ(panel->resetButton()->frame().origin.x, 5);
    EXPECT_GT(panel->resetButton()->frame().size.width, 27);
    // 86 + 224 = 310 leaves 10 points on the right, the same margin the label below has on the
    // left. The second row lies 39 points lower, from 50.5 to 89.5.
    EXPECT_EQ(panel->vignetteSlider()->frame(), Rect(86, 50.5f, 224, 10));
    EXPECT_EQ(panel->outFocusSlider()->frame(), Rect(86, 89.5f, 224, 10));
    EXPECT_EQ(panel->vignetteLabel()->frame().origin.y, 49);
    EXPECT_EQ(panel->outFocusLabel()->frame(), Rect(10, 89.5f, 69, 10));
    EXPECT_FLOAT_EQ(panel->vignetteSlider()->value(), 80);
    EXPECT_FLOAT_EQ(panel->outFocusSlider()->value(), 80);
    // The last subview is the topmost one, so the close button starts above the sliders.
    EXPECT_EQ(panel->subviews().back(), panel->closeButton());
}

TEST_F(SPXVignetteOutFocusIntensityViewTest, ChangedMeansARoundedValueOffTheDefaultAndStylesClose) {
    const auto closeIcon = pixels(panel->closeButton()->imageForState(platform::ui::kControlStateNormal));
    // Without this check a missing icon would give empty bytes on both sides, and the comparisons
    // below would say nothing about the look.
    ASSERT_FALSE(closeIcon.empty());
    struct Row {
        float vignette, outFocus;
        bool changed;
    };
    // Halves round up: 80.5 becomes 81 and counts as changed, while 79.5 becomes 80 and does not.
    // Rounding halves to the even number would give 80 for 80.5 and fail the second row. The last
    // two rows move only the out-focus slider, which is enough on its own.
    const Row rows[] = {{80.4f, 80, false}, {80.5f, 80, true}, {79.5f, 80, false},
                        {79.4f, 80, true},  {80, 0, true},     {80, 100, true}};
    for (const auto& row : rows) {
        panel->vignetteSlider()->setValue(row.vignette);
        panel->outFocusSlider()->setValue(row.outFocus);
        EXPECT_EQ(panel->isSliderValueChanged(), row.changed) << row.vignette << " " << row.outFocus;
        panel->updateDetailMenuCloseButton();
        const auto icon = pixels(panel->closeButton()->imageForState(platform::ui::kControlStateNormal));
        // Checked in both directions: a changed value must alter the icon, and the third row,
        // coming after a changed one, must bring the first icon back.
        EXPECT_EQ(icon == closeIcon, !row.changed) << row.vignette << " " << row.outFocus;
    }
}

TEST_F(SPXVignetteOutFocusIntensityViewTest, ResetCloseAndSliderMovesReport) {
    // Reset at the defaults still reports a change, never a finish.
    panel->resetButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"change"});

    // Setting the value in code adds no report of its own; the list at the end has room only for
    // the event sent next.
    panel->outFocusSlider()->setValue(30);
    panel->outFocusSlider()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_EQ(panel->subviews().front(), panel->closeButton()) << "behind the sliders while one moves";
    // Lifting the finger outside the slider ends the move too: it gives the "finish" report and
    // brings the close button back to the top.
    panel->outFocusSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpOutside);
    EXPECT_EQ(panel->subviews().back(), panel->closeButton());

    panel->resetButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(panel->outFocusSlider()->value(), 80);
    EXPECT_FALSE(panel->isSliderValueChanged());

    panel->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // In order: the reset at the defaults, the slider move, its end, the second reset, and the
    // close. The second reset moves the slider from 30 to 80 and still gives just one "change".
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"change", "change", "finish", "change", "close"}));
    EXPECT_TRUE(recorder->hiddenWhenClosed);
}

}  // namespace
