// The touch panels' menus and controllers: the tool buttons' places at two screen widths, a tap
// reaching the controller as the tool's mode (with the touch menu's click, none on skin care),
// each panel's tab recording its click and asking the screen for its edit mode, and the two
// controllers keeping their own sizes and strengths.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautySkinCareController.h"
#include "beauty/SPXBeautySkinCareMenuView.h"
#include "beauty/SPXBeautyTouchCorrectionController.h"
#include "beauty/SPXBeautyTouchCorrectionMenuView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "stats/TapsyTracker.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;

namespace spx_beauty_touch_menus_test {

// One object stands in for the edit view behind the context, for the delegate of both controllers
// and for the delegate of bare menus, so a test sees each route's calls in the order they came.
// The empty overrides take calls these tests don't check.
struct ModeRecorder : SPXBeautyImageEditViewDelegate, SPXBeautyTouchCorrectionControllerDelegate,
                      SPXBeautyTouchCorrectionMenuDelegate {
    // Kept apart because the same number means different things: editModes holds the screen's edit
    // modes, where 5 is the touch panel, while chosen and tapped hold tool modes, where 5 is the
    // dark-circle tool. The chosen list is filled by a controller, the tapped list by a menu view
    // directly.
    std::vector<int> editModes, chosen, tapped;
    void setEditMode(SPXBeautyEditMode mode) override { editModes.push_back(mode); }
    void bringEditMenuViewToFront() override {}
    void setBeautyFilteredImage_completion(const std::shared_ptr<platform::graphics::Image>&,
                                           std::function<void()>) override {}
    void beautyTouchControllerDidChangeTouchMode(int) override {}
    void beautyTouchControllerDidCancelTouchMode(int) override {}
    void beautyTouchControllerDidFinishTouchMode(int) override {}
    void beautyController_didSelectBeautyControllerMode(SPXBeautyController&, int) override {}
    void beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController&, int mode) override {
        chosen.push_back(mode);
    }
    void beautyTouchCorrectionMenuView_didTapButton(SPXBeautyBaseMenuView&, int mode) override { tapped.push_back(mode); }
};

class SPXBeautyTouchMenusTest : public ::testing::Test {
protected:
    // Clears the shared tracker and its file first, so the click counts start from nothing
    // whatever ran before.
    void SetUp() override {
        TapsyTracker::resetForTesting();
        // With an error code, remove doesn't throw, and a file that isn't there is no reason to
        // fail.
        std::error_code ignored;
        std::filesystem::remove(TapsyTracker::talloFilePath(), ignored);
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        // The panels' requests for an edit mode reach the recorder through this context;
        // setDelegate on a controller covers only the controller's own calls.
        context->setEditViewDelegate(recorder);
    }
    // The tracker and the device profile are shared by the whole process, so a width set by one
    // test would otherwise carry over into the next.
    void TearDown() override {
        TapsyTracker::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    // Changes the width alone and keeps the rest of the current profile. Call it before creating
    // the menus whose layout is to be checked.
    static void useWidth(float width) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = width;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
    }
    // Counts the recorded lines that hold the key as a whole, not its occurrences. Waits for the
    // tracker to go idle first, as a click might otherwise not be in the array yet.
    static int clicks(const std::string& key) {
        auto tracker = TapsyTracker::sharedInstance();
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        int count = 0;
        for (const auto& line : tracker->clickArray()) {
            const auto at = line.find(key);
            // The key must end the line or be followed by '&', so a longer key isn't taken for a
            // shorter one: "_tch" doesn't match a line with "_tch.nosebutton". Only the first
            // place the key is found in a line is looked at.
            if (at != std::string::npos && (at + key.size() == line.size() || line[at + key.size()] == '&')) ++count;
        }
        return count;
    }

    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<ModeRecorder> recorder = std::make_shared<ModeRecorder>();
};

}  // namespace spx_beauty_touch_menus_test
using namespace spx_beauty_touch_menus_test;

TEST_F(SPXBeautyTouchMenusTest, ToolButtonsSitInOneRowAtEachWidth) {
    struct Case {
        float width;
        std::vector<float> touchX;
        float blemishesX, darkCircleX;
    };
    // 320: gap 26, thirds 75; 375: gap 37, thirds 93.33.
    const Case cases[] = {{320, {27, 100, 173, 246}, 79, 194},
                          {375, {38, 122, 206, 290}, 97.333336f, 230.66667f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        useWidth(c.width);
        auto touch = SPXBeautyTouchCorrectionMenuView::create(Rect{0, 0, c.width, 107});
        auto care = SPXBeautySkinCareMenuView::create(Rect{0, 0, c.width, 107});
        for (int i = 0; i < 4; ++i) {
            const auto& button = touch->buttons()[i];
            EXPECT_EQ(button->frame(), (Rect{c.touchX[i], 24, 47, 59}));
            // The tag is 100 plus the tool's mode, which is how a tap is turned back into a mode;
            // dark circle, mode 5, therefore carries 105 on the other menu.
            EXPECT_EQ(button->tag(), 100 + i);
            EXPECT_EQ(button->superview().get(), static_cast<platform::ui::View*>(touch.get()));
        }
        EXPECT_FLOAT_EQ(care->blemishesButton()->frame().minX(), c.blemishesX);
        EXPECT_FLOAT_EQ(care->darkCircleButton()->frame().minX(), c.darkCircleX);
        EXPECT_EQ(care->darkCircleButton()->tag(), 105);
        EXPECT_EQ(care->blemishesButton()->titleEdgeInsets(), (EdgeInsets{39, -16, 0, -17})) << "in every language";
        EXPECT_EQ(touch->slimmingButton()->titleEdgeInsets(), (EdgeInsets{39, 1, 0, 0}));
    }
}

TEST_F(SPXBeautyTouchMenusTest, ATapReachesTheDelegateAsTheModeWithTheTouchMenusClickOnly) {
    auto touch = SPXBeautyTouchCorrectionMenuView::create(Rect{0, 0, 320, 107});
    auto care = SPXBeautySkinCareMenuView::create(Rect{0, 0, 320, 107});
    touch->setDelegate(recorder);
    care->setDelegate(recorder);
    touch->noseReshapingButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    care->darkCircleButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    touch->tapButton(104);  // a tag past the touch tools: no click, still reported
    // Tags 103, 105 and 104 less 100, in the order of the taps.
    EXPECT_EQ(recorder->tapped, (std::vector<int>{3, 5, 4}));
    EXPECT_EQ(clicks("_tch.nosebutton"), 1);
    EXPECT_EQ(clicks("_tch"), 0) << "only the nose tap is counted";
}

TEST_F(SPXBeautyTouchMenusTest, EachPanelsTabRecordsItsClickAndAsksForItsEditMode) {
    auto container = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 160});
    auto other = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 107});
    // A sibling already in the container gives the menus something to be placed behind.
    container->addSubview(other);
    auto touch = std::make_shared<SPXBeautyTouchCorrectionController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                                      std::weak_ptr<SPXBeautyCommonControlDelegate>{});
    auto care = std::make_shared<SPXBeautySkinCareController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                              std::weak_ptr<SPXBeautyCommonControlDelegate>{});
    touch->setDelegate(recorder);
    care->setDelegate(recorder);
    touch->setupView(container);
    // Set up last, so its menu ends up behind the touch menu too and is the container's first
    // subview, the one furthest back.
    care->setupView(container);
    ASSERT_TRUE(touch->touchCorrectionMenuView());
    ASSERT_TRUE(care->skinCareMenuView());
    EXPECT_EQ(care->subMenuView(), care->skinCareMenuView());
    for (const auto& menu : {touch->subMenuView(), care->subMenuView()}) {
        EXPECT_TRUE(menu->isHidden());
        EXPECT_EQ(menu->frame(), (Rect{0, 0, 320, 107}));
    }
    EXPECT_EQ(container->subviews().front().get(), care->subMenuView().get()) << "sent to the back";

    touch->handleEditMenuChanged();
    care->handleEditMenuChanged();
    // These come through the context's edit view delegate, not through the controllers' own
    // delegate.
    EXPECT_EQ(recorder->editModes, (std::vector<int>{5, 7}));
    EXPECT_EQ(clicks("_mnu.touchbutton"), 1);
    EXPECT_EQ(clicks("_mnu.skincarebutton"), 1);

    // A menu's tap chooses the tool on its own controller.
    care->skinCareMenuView()->blemishesButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    touch->touchCorrectionMenuView()->volumizeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // The recorder isn't the menus' delegate here: each tap goes from the button through its menu
    // to the controller, which then reports the chosen tool.
    EXPECT_EQ(recorder->chosen, (std::vector<int>{4, 2}));
    EXPECT_EQ(care->currentBeautyTouchMode(), 4);
    EXPECT_EQ(touch->currentBeautyTouchMode(), 2);

    // Each keeps its own size and strength: a change on skin care leaves the touch panel's.
    care->didValueChangedRange_strength(5, 20);
    EXPECT_EQ(care->rangeForMode(4), 5u);
    EXPECT_EQ(care->strengthForMode(4), 20);
    // Both controllers hold values for mode 4, though the touch panel's current tool is 2. Its
    // size 2 and strength 90 are that mode's defaults, untouched by the 5 and 20 set on skin care.
    EXPECT_EQ(touch->rangeForMode(4), 2u);
    EXPECT_EQ(touch->strengthForMode(4), 90);
}
