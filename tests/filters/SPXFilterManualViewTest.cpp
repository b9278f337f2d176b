// The filter step's manual colour panel on a 320-point screen: its layout, the reset flag that
// follows any panel's notifications, and hiding that keeps the values.
#include <gtest/gtest.h>

#include <memory>

#include "filters/SPXFilterManualView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;

namespace {

// Every test starts from a panel 320 points wide and 159 high in the test window, which the
// expected frames below are worked out from.
class SPXFilterManualViewTest : public viewtest::UITest {
protected:
    // The screen profile is overridden and the skin manager reset before the panel is created, so
    // that nothing measured for another screen size enters its layout.
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXSkinManager::resetForTesting();
        UITest::SetUp();
        panel = SPXFilterManualView::create(Rect(0, 300, 320, 159));
        window->addSubview(panel);
    }

    std::shared_ptr<SPXFilterManualView> panel;
};

TEST_F(SPXFilterManualViewTest, LaysOutThreeTitledSlidersUnderHiddenButtons) {
    // The top 34 points belong to the reset and close buttons, and the slider area takes the rest:
    // 159 - 34 = 125.
    EXPECT_EQ(panel->bcsMenuView()->frame(), Rect(0, 34, 320, 125));
    // The sliders are 39 points apart (16.5, 55.5, 94.5) and end at 86 + 224 = 310, which leaves
    // 10 points at the right edge.
    EXPECT_EQ(panel->brightnessSlider()->frame(), Rect(86, 16.5f, 224, 10));
    EXPECT_EQ(panel->contrastSlider()->frame(), Rect(86, 55.5f, 224, 10));
    EXPECT_EQ(panel->saturationSlider()->frame(), Rect(86, 94.5f, 224, 10));
    EXPECT_FLOAT_EQ(panel->contrastSlider()->minimumValue(), -100);
    EXPECT_FLOAT_EQ(panel->contrastSlider()->maximumValue(), 100);
    // The titles step by 39 and then 38 points, so the last one cannot be derived from the slider
    // spacing.
    const float titleY[] = {15, 54, 92};
    for (std::int64_t tag = 52; tag <= 54; ++tag) {
        // The cast gives null both for a missing tag and for a view that is not a label, and the
        // assertion after it stops the test before the label is used.
        auto label = std::dynamic_pointer_cast<platform::ui::Label>(panel->bcsMenuView()->viewWithTag(tag));
        ASSERT_NE(label, nullptr) << tag;
        EXPECT_FLOAT_EQ(label->frame().minY(), titleY[tag - 52]);
        EXPECT_FALSE(label->text().empty());
    }
    EXPECT_TRUE(panel->manualResetButton()->isHidden());
    EXPECT_TRUE(panel->manualCloseButton()->isHidden());
    EXPECT_EQ(panel->manualResetButton()->tag(), 51);
    // The button ends flush with the right edge, 257 + 63 = 320, and fills the 34-point strip
    // above the sliders.
    EXPECT_EQ(panel->manualCloseButton()->frame(), Rect(257, 0, 63, 34));
}

TEST_F(SPXFilterManualViewTest, ResetFlagFollowsEveryPanelsNotifications) {
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    EXPECT_FALSE(panel->isResetButtonEnabled());
    // Only the address matters. It differs from the panel's own, so the flag can change only if
    // the panel listens without filtering by sender.
    const int other = 0;  // another panel as the sender
    center.post(SPXFilterManualView::kResetButtonEnabledNotification, &other);
    EXPECT_TRUE(panel->isResetButtonEnabled());
    center.post(SPXFilterManualView::kResetButtonDisabledNotification, &other);
    EXPECT_FALSE(panel->isResetButtonEnabled());
}

TEST_F(SPXFilterManualViewTest, HidingTakesTheSlidersOutAndKeepsTheirValues) {
    panel->updateBcsSliderWithBirghtness_contrast_saturation(30, -20, 55.5f);
    panel->setHidden(true);
    // Hiding detaches the slider from its parent rather than just marking it hidden, so code that
    // walks the subviews will not find it meanwhile.
    EXPECT_EQ(panel->brightnessSlider()->superview(), nullptr);
    panel->setHidden(false);
    EXPECT_EQ(panel->saturationSlider()->superview(), panel->bcsMenuView());
    // Showing again adds the saturation slider last, which puts it at the end of the subview
    // order.
    EXPECT_EQ(panel->bcsMenuView()->subviews().back(), panel->saturationSlider());
    // The panel keeps the same slider objects while they are detached, so their values need no
    // separate storage.
    EXPECT_FLOAT_EQ(panel->brightnessSlider()->value(), 30);
    EXPECT_FLOAT_EQ(panel->contrastSlider()->value(), -20);
    EXPECT_FLOAT_EQ(panel->saturationSlider()->value(), 55.5f);
}

}  // namespace
