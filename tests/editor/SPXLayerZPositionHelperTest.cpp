// The z-order control on a 568-point-high screen: its collapsed and expanded geometry, the
// enabled states from the canvas's answers, taps, and holding UP or DOWN until the end or until
// the finger lifts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorStageTestSupport.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

using namespace editorstage;
using platform::ui::EventInjector;

namespace {

// A canvas of `count` layers with the selected one at `index` (0 is the bottom); like the real
// client, it has the control refresh after each finished step.
class StackCanvas : public SPXLayerZPositionHelperProtocol {
public:
    int count = 5;
    // With five layers this starts the selection on top, so UP is unavailable and four DOWN steps
    // remain.
    int index = 4;
    std::vector<std::string> steps;
    // Weak, so the canvas does not keep the control alive once TearDown resets the fixture's
    // pointer.
    std::weak_ptr<SPXLayerZPositionHelper> helper;

    bool isSelectedLayerTop() override { return index == count - 1; }
    bool isSelectedLayerBottom() override { return index == 0; }
    // Any direction other than "UP" counts as down, and the index is not clamped: a step sent past
    // either end would leave the range 0 to count - 1 and show up in the assertions.
    void sendSelectingLayerOfZPositionTo(const std::string& direction) override {
        steps.push_back(direction);
        index += direction == "UP" ? 1 : -1;
        // Runs after the index has moved, so the control's queries during the refresh see the new
        // position.
        if (auto control = helper.lock()) control->refreshLayerZPositionButton();
    }
};

class SPXLayerZPositionHelperTest : public EditorUITest {
protected:
    // The context needs its view controller before the control is created from it, and the canvas
    // is attached before setupButtons.
    void SetUp() override {
        EditorUITest::SetUp();
        owner = std::make_shared<platform::ui::ViewController>();
        owner->view()->setFrame(window->bounds());
        window->addSubview(owner->view());
        context = std::make_shared<SPXImageEditContext>();
        context->setViewController(owner);
        helper = SPXLayerZPositionHelper::create(context);
        canvas->helper = helper;
        helper->setProtocol(canvas);
        helper->setupButtons();
    }

    void TearDown() override {
        helper.reset();
        context->clear();
        EditorUITest::TearDown();
    }

    // The injector is given this point together with the window, so the centre of the view's own
    // bounds is converted out of its local coordinates first.
    Point centre(const std::shared_ptr<platform::ui::View>& view) {
        const Rect b = view->bounds();
        return view->convertPoint_toView({b.midX(), b.midY()}, nullptr);
    }

    // Waits between touch down and touch up, so repeated steps can happen while the finger is
    // still on the view.
    void hold(const std::shared_ptr<platform::ui::View>& view, double seconds) {
        auto touches = EventInjector::touchDown({centre(view)}, window);
        EventInjector::wait(seconds);
        EventInjector::touchUp(touches);
    }

    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<StackCanvas> canvas = std::make_shared<StackCanvas>();
    std::shared_ptr<SPXLayerZPositionHelper> helper;
};

TEST_F(SPXLayerZPositionHelperTest, CollapsedAndExpandedGeometryGrowsUpwards) {
    const auto& container = helper->layerZPositionButtonView();
    EXPECT_EQ(container->superview(), owner->view());
    EXPECT_TRUE(container->isHidden());
    helper->showLayerZPositionButton(true);
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(container->frame(), Rect(2, 364, 42, 42));

    EventInjector::tap(centre(helper->layerZPositionBaseButton()), window);
    run(0.1);
    // The bottom edge stays at 406 (364 + 42 and 286 + 120). The container grows by 78, so the
    // base button moves to y 78 inside it and keeps its place on screen.
    EXPECT_EQ(container->frame(), Rect(2, 286, 42, 120));
    EXPECT_EQ(helper->layerZPositionBaseButton()->frame().origin.y, 78);
    EXPECT_EQ(helper->baseButtonBackground()->frame().origin.y, 83);
    EXPECT_FALSE(helper->layerZPositionBackground()->isHidden());
    EXPECT_FALSE(helper->layerZPositionUpButton()->isEnabled());  // already on top
    EXPECT_TRUE(helper->layerZPositionDownButton()->isEnabled());

    // Shown again while expanded: collapsed.
    helper->showLayerZPositionButton(true);
    EXPECT_EQ(container->frame(), Rect(2, 364, 42, 42));
    EXPECT_TRUE(helper->layerZPositionUpButton()->isHidden());
    helper->showLayerZPositionButton(false);
    EXPECT_TRUE(container->isHidden());
}

TEST_F(SPXLayerZPositionHelperTest, HoldingDownStepsEveryThreeTenthsUntilTheBottom) {
    helper->showLayerZPositionButton(true);
    helper->tapLayerZPositionBaseButton();
    // At 0.3 second intervals the four steps are done after 1.2 seconds. The finger stays down
    // until 2.5, so the repeat has to end by itself at the bottom.
    hold(helper->layerZPositionDownButton(), 2.5);
    run(1);
    EXPECT_EQ(canvas->steps, (std::vector<std::string>{"DOWN", "DOWN", "DOWN", "DOWN"}));
    EXPECT_EQ(canvas->index, 0);
    EXPECT_FALSE(helper->layerZPositionDownButton()->isEnabled());
}

TEST_F(SPXLayerZPositionHelperTest, LiftingTheFingerStopsTheRepeatAndATapStepsOnce) {
    // Nine steps up are available, so reaching the top cannot be what ends the repeat.
    canvas->count = 10;
    canvas->index = 0;
    helper->showLayerZPositionButton(true);
    helper->tapLayerZPositionBaseButton();
    hold(helper->layerZPositionUpButton(), 0.7);  // steps at 0.3 and 0.6
    // Long enough for six more intervals, so a repeat that survived the lift would add steps.
    run(2);
    EXPECT_EQ(canvas->steps.size(), 2u);

    EventInjector::tap(centre(helper->layerZPositionUpButton()), window);
    run(0.5);
    // The total is cumulative: two steps from the hold and one from the tap.
    EXPECT_EQ(canvas->steps.size(), 3u);
}

TEST_F(SPXLayerZPositionHelperTest, WithoutACanvasBothButtonsStayEnabledAndStepsSendNothing) {
    // Shares the context but gets no protocol. The fixture's canvas has its top layer selected, so
    // UP would be disabled if this control consulted it.
    auto other = SPXLayerZPositionHelper::create(context);
    other->setupButtons();
    other->showLayerZPositionButton(true);
    other->tapLayerZPositionBaseButton();
    EXPECT_TRUE(other->layerZPositionUpButton()->isEnabled());
    EXPECT_TRUE(other->layerZPositionDownButton()->isEnabled());
    other->handleLayerZPosition(other->layerZPositionUpButton());
    run(1);
    other->handleLayerZPosition(other->layerZPositionBaseButton());  // not a step button
    EXPECT_TRUE(canvas->steps.empty());
}

}  // namespace
