// The editor's out-focus step menu: its layout, the exclusive out-focus pair, the random
// vignetting look that never repeats on the next switch-on, and which changes reach the delegate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/SPXStaticFXMenuView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Rect;

namespace {

// Taps the step menu's buttons through their own actions and checks what the menu then holds and
// what it reports. The recorder writes each report with the type read from the menu at that
// moment, so a report sent before the state changed would give a wrong string. Each test gets a
// fresh menu and recorder from the fixture. Setters are checked by the recorder's list keeping its
// length.
class Recorder : public SPXStaticFXMenuViewDelegate {
public:
    std::vector<std::string> calls;
    void staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView* menu) override {
        calls.push_back("circle " + std::to_string(menu->outFocusingType()));
    }
    void staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView* menu) override {
        calls.push_back("linear " + std::to_string(menu->outFocusingType()));
    }
    void staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                 const std::shared_ptr<platform::ui::Button>& button) override {
        calls.push_back(std::string("vignetting ") + (button->isSelected() ? "on " : "off ") +
                        std::to_string(menu->vignettingType()));
    }
};

// Sends the action straight to the button. The fixture never adds the menu to the window, so no
// touch or hit test is involved.
void tap(const std::shared_ptr<platform::ui::Button>& button) {
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

class SPXStaticFXMenuViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Reset before create, so the menu is not built on skin state left by an earlier test.
        SPXSkinManager::resetForTesting();
        menu = SPXStaticFXMenuView::create(Rect(0, 0, 320, 80));
        menu->setDelegate(recorder);
    }

    std::shared_ptr<SPXStaticFXMenuView> menu;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXStaticFXMenuViewTest, LaysOutThreeButtonsAndTheDividerOverSixGaps) {
    struct Row {
        Rect frame;
        float vignetting, divider, circle, linear, top;
    };
    // One gap is (width - 142) / 6: 178 / 6 = 29.6667 at 320 and -12 / 6 = -2 at 130. The divider
    // then starts at 29.6667 + 47 + 29.6667 = 106.3333, and two gaps separate the circle from the
    // linear button. The top is (height - 59) / 2, so 10.5 and 0.
    const Row rows[] = {
        {Rect(0, 0, 320, 80), 29.6667f, 106.3333f, 136.5f, 243.3333f, 10.5f},
        {Rect(0, 0, 130, 59), -2, 43, 41.5f, 85, 0},  // narrower than 142: overlapping, as laid out
    };
    for (const auto& row : rows) {
        menu->alignButtonsWithFrame(row.frame);
        EXPECT_NEAR(menu->vignettingButton()->frame().minX(), row.vignetting, 1e-3);
        EXPECT_NEAR(menu->vignettingDivider()->frame().minX(), row.divider, 1e-3);
        EXPECT_NEAR(menu->outFocusCircleButton()->frame().minX(), row.circle, 1e-3);
        EXPECT_NEAR(menu->outFocusLinearButton()->frame().minX(), row.linear, 1e-3);
        EXPECT_NEAR(menu->outFocusLinearButton()->frame().minY(), row.top, 1e-3);
        EXPECT_EQ(menu->outFocusLinearButton()->frame().size, (platform::graphics::Size{47, 59}));
        EXPECT_FLOAT_EQ(menu->vignettingDivider()->frame().width(), 0.5f);
    }
}

TEST_F(SPXStaticFXMenuViewTest, OutFocusButtonsAreExclusiveAndEachTapReportsOnce) {
    EXPECT_EQ(menu->outFocusingType(), -1);
    EXPECT_EQ(menu->vignettingType(), -1);
    EXPECT_FALSE(menu->isVignetteOutFocusApplied());

    // Left on, so the next tap must clear it without a report of its own.
    tap(menu->outFocusLinearButton());
    tap(menu->outFocusCircleButton());  // switches straight over
    EXPECT_TRUE(menu->outFocusCircleButton()->isSelected());
    EXPECT_FALSE(menu->outFocusLinearButton()->isSelected());
    tap(menu->outFocusCircleButton());  // off again
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"linear 1", "circle 0", "circle -1"}));
    EXPECT_FALSE(menu->isVignetteOutFocusApplied());

    // Setters and resets are silent; type 2 (the camera's own) selects neither button here.
    menu->setOutFocusingType(1);
    EXPECT_EQ(menu->outFocusingType(), 1);
    // Type 1 was on just before, so reading -1 next proves that 2 clears the pair and is not
    // merely ignored.
    menu->setOutFocusingType(2);
    EXPECT_EQ(menu->outFocusingType(), -1);
    menu->setVignettingType(3);
    EXPECT_TRUE(menu->vignettingButton()->isSelected());
    EXPECT_TRUE(menu->isVignetteOutFocusApplied());
    menu->setVignettingType(-1);
    EXPECT_FALSE(menu->vignettingButton()->isSelected());
    EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(SPXStaticFXMenuViewTest, VignettingDrawsANewLookAtEverySwitchOn) {
    int previous = -1;
    // Forty rounds, because a plain draw from ten would pass all 39 comparisons with a chance of
    // only about 1.6 % (0.9 to the power 39).
    for (int i = 0; i < 40; ++i) {
        tap(menu->vignettingButton());  // on
        const int look = menu->vignettingType();
        ASSERT_GE(look, 1);
        ASSERT_LE(look, 10);
        ASSERT_NE(look, previous) << "switch-on " << i;
        EXPECT_EQ(menu->previousVignettingType(), look);
        tap(menu->vignettingButton());  // off
        EXPECT_EQ(menu->vignettingType(), -1);
        EXPECT_EQ(menu->previousVignettingType(), look) << "kept while off";
        previous = look;
    }
    // Two reports a round, on and off; entry 1 is the first switch-off.
    EXPECT_EQ(recorder->calls.size(), 80u);
    EXPECT_EQ(recorder->calls[1], "vignetting off -1");

    // Switched on first, so that the reset has a look to clear.
    tap(menu->vignettingButton());
    menu->resetVignetting();
    EXPECT_EQ(menu->vignettingType(), -1);
    EXPECT_FALSE(menu->vignettingButton()->isSelected());
}

}  // namespace
