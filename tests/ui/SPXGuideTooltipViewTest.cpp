#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TooltipTestSupport.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "ui/SPXGuideTooltipView.h"

using platform::ui::View;
using tooltiptest::Rect;

namespace spx_guide_tooltip_view_test {

class SPXGuideTooltipViewTest : public tooltiptest::TooltipTest {
protected:
    void SetUp() override {
        TooltipTest::SetUp();
        useResources(
            {
                {"take_top_more_flash_on", {30, 30}},
                {"take_top_more_flash_off", {30, 30}},
                {"take_bottom_more_blur_circle", {30, 30}},
            },
            {
                {"tooltip_flash_on", "Flash on"},
                {"tooltip_flash_off", "Flash off"},
                // Two lines of the bold 15-point font in the room beside the icon.
                {"tooltip_blur_circle", "Blur around a circle in the middle of the picture"},
            });
        parent = addScreen();
    }

    std::vector<std::shared_ptr<SPXGuideTooltipView>> guideTooltips() const {
        std::vector<std::shared_ptr<SPXGuideTooltipView>> found;
        for (const auto& subview : parent->subviews())
            if (subview->tag() == SPXGuideTooltipView::kGuideTooltipTag)
                found.push_back(std::dynamic_pointer_cast<SPXGuideTooltipView>(subview));
        return found;
    }

    static float shownAlpha(const std::shared_ptr<View>& view) { return view->layer()->presentationLayer()->opacity(); }

    std::shared_ptr<View> parent;
};

}  // namespace spx_guide_tooltip_view_test
using namespace spx_guide_tooltip_view_test;

TEST_F(SPXGuideTooltipViewTest, ASecondOptionWithinASecondLeavesOnlyTheNewerTooltip) {
    SPXGuideTooltipView::showTooltip_view(SPXGuideTooltipTypeFlashOn, parent);
    run(0.5);
    SPXGuideTooltipView::showTooltip_view(SPXGuideTooltipTypeFlashOff, parent);
    auto shown = guideTooltips();
    ASSERT_EQ(shown.size(), 1u);
    auto newer = shown.front();
    EXPECT_EQ(newer->tooltipString(), "Flash off");
    ASSERT_TRUE(newer->tooltipIconView());

    run(0.6);  // the older one's countdown has run out; it must not touch the newer one
    ASSERT_EQ(guideTooltips().size(), 1u);
    EXPECT_FLOAT_EQ(shownAlpha(newer), 1.0f);

    run(0.45);  // one second after the newer one appeared it fades
    EXPECT_LT(shownAlpha(newer), 1.0f);
    EXPECT_EQ(newer->superview(), parent);
    run(0.3);
    EXPECT_TRUE(guideTooltips().empty());
    EXPECT_EQ(newer->superview(), nullptr);
}

TEST_F(SPXGuideTooltipViewTest, ATextTooLongForOneLineWrapsAndTheBoxGrowsAroundIt) {
    auto shortOne = std::make_shared<SPXGuideTooltipView>();
    shortOne->setTooltip(SPXGuideTooltipTypeFlashOn);
    auto longOne = std::make_shared<SPXGuideTooltipView>();
    longOne->setTooltip(SPXGuideTooltipTypeBlurCircle);

    const float lineHeight = shortOne->stringLabel()->bounds().size.height;
    const Rect label = longOne->stringLabel()->bounds();
    EXPECT_GT(label.size.height, 1.5f * lineHeight);
    EXPECT_LT(label.size.height, 2.5f * lineHeight);
    EXPECT_LE(label.size.width, 320 - (30 + 10 + 3 + 5 + 5));
    EXPECT_EQ(longOne->stringLabel()->numberOfLines(), 2);

    for (const auto& tooltip : {shortOne, longOne}) {
        const Rect box = tooltip->bounds();
        const Rect text = tooltip->stringLabel()->frame();
        EXPECT_FLOAT_EQ(box.size.height, text.size.height + 16);
        EXPECT_FLOAT_EQ(box.size.width, 30 + 5 + 3 + text.size.width + 5);
        EXPECT_FLOAT_EQ(text.origin.x, 30 + 5 + 3) << "the text starts right of the icon";
        const Rect icon = tooltip->tooltipIconView()->frame();
        EXPECT_FLOAT_EQ(icon.origin.x, 5);
        EXPECT_FLOAT_EQ(icon.origin.y + icon.size.height / 2, box.size.height / 2);
        ASSERT_TRUE(tooltip->backgroundView());
        EXPECT_EQ(tooltip->backgroundView()->frame(), box);
        EXPECT_EQ(tooltip->subviews().front(), tooltip->backgroundView()) << "the box is behind icon and text";
    }
}

TEST_F(SPXGuideTooltipViewTest, TopMenuTypesSitBelowTheTopMenuAndBottomMenuTypesAboveTheBottomMenu) {
    const Rect top = SPXCameraViewLayout::topMenuViewFrame();
    const Rect bottom = SPXCameraViewLayout::bottomMenuViewFrame();
    for (std::uint32_t ratio : {0u, 1u, 2u}) {
        SPXCameraStatusManager::sharedInstance()->setCameraRatio(ratio);
        const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio);
        const float topY = std::max(top.size.height, preview.origin.y + 10) + 17;
        const float bottomY = std::min(bottom.origin.y - 15, preview.origin.y + preview.size.height - 10) - 17;
        for (std::int32_t type : {0, 3, 11, 18, 19, 23, 26}) {
            SCOPED_TRACE("ratio " + std::to_string(ratio) + " type " + std::to_string(type));
            auto tooltip = std::make_shared<SPXGuideTooltipView>();
            tooltip->setTooltip(type);
            EXPECT_FLOAT_EQ(tooltip->center().x, 160);
            EXPECT_FLOAT_EQ(tooltip->center().y, type <= 18 ? topY : bottomY);
        }
    }
    // Split shooting always shows the 3:4 preview.
    SPXCameraStatusManager::sharedInstance()->setCameraRatio(2);
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(1);
    auto tooltip = std::make_shared<SPXGuideTooltipView>();
    tooltip->setTooltip(SPXGuideTooltipTypeFlashOn);
    const Rect preview34 = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1);
    EXPECT_FLOAT_EQ(tooltip->center().y, std::max(top.size.height, preview34.origin.y + 10) + 17);
}

TEST_F(SPXGuideTooltipViewTest, AnUnknownTypeGivesAnEmptyBoxAtTheParentsOriginThatStillFades) {
    for (std::int32_t type : {27, -1}) {
        SCOPED_TRACE(type);
        SPXGuideTooltipView::showTooltip_view(type, parent);
        auto shown = guideTooltips();
        ASSERT_EQ(shown.size(), 1u);
        auto tooltip = shown.front();
        EXPECT_EQ(tooltip->frame(), (Rect{-6.5f, -8, 13, 16}));
        EXPECT_FALSE(tooltip->tooltipIconView());
        EXPECT_TRUE(tooltip->tooltipString().empty());
        run(1.0 + 0.35);
        EXPECT_TRUE(guideTooltips().empty());
    }
    SPXGuideTooltipView::showTooltip_view(SPXGuideTooltipTypeFlashOn, nullptr);  // no parent: nothing
}
