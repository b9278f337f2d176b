/*
 * Checks the pop-up menu view of the camera: its geometry, the order of its callbacks on showing
 * and hiding, and where touches land. A test fills in the fake controller, has make() build the
 * view around it, then shows, hides or touches the menu. Controller and owner write into one
 * shared journal, so the order of calls between the two can be compared as a single list. The
 * expected frames depend on the 320 x 568 screen that the fixture sets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/SPXCameraToastMenuView.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::View;
using Calls = std::vector<std::string>;

namespace {

struct Journal {
    Calls calls;
};

// Stands in for a menu's controller. Extra buttons and strip start out empty, which gives a plain
// menu with the view's own close button; a test sets them before make(), because the view is laid
// out by the time that returns.
class MenuController : public SPXCameraToastMenuAppliable {
public:
    explicit MenuController(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    std::shared_ptr<View> menuView() override { return menu; }
    std::uint32_t toastMenuName() const override { return name_; }
    void setToastMenuName(std::uint32_t name) override { name_ = name; }
    std::optional<std::vector<std::shared_ptr<Button>>> menuExraButtonArray() override { return extraButtons; }
    std::shared_ptr<View> buttonAreaView() override { return strip; }
    void menuWillAppear() override { journal_->calls.push_back("controller will appear"); }
    void menuWillDisAppear() override { journal_->calls.push_back("controller will disappear"); }
    void menuDidAppear() override { journal_->calls.push_back("controller did appear"); }
    void menuDidDisAppear() override { journal_->calls.push_back("controller did disappear"); }

    std::shared_ptr<View> menu = std::make_shared<View>(Rect(0, 0, 300, 60));
    std::optional<std::vector<std::shared_ptr<Button>>> extraButtons;
    std::shared_ptr<View> strip;

private:
    std::shared_ptr<Journal> journal_;
    std::uint32_t name_ = 0;
};

class Owner : public SPXCameraToastMenuViewDelegate {
public:
    explicit Owner(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void toastMenuView_willShowMenu(SPXCameraToastMenuView&, std::uint32_t name) override {
        journal_->calls.push_back("owner will show " + std::to_string(name));
    }
    void toastMenuView_willHideMenu(SPXCameraToastMenuView&, std::uint32_t name) override {
        journal_->calls.push_back("owner will hide " + std::to_string(name));
    }
    void toastMenuView_didHideMenu(SPXCameraToastMenuView&, std::uint32_t name) override {
        journal_->calls.push_back("owner did hide " + std::to_string(name));
    }
    // Touches are counted apart from the journal, so they do not disturb the lists of callbacks
    // that the tests compare.
    void toastMenuView_didTouched_point(SPXCameraToastMenuView&, platform::ui::Event*, Point) override { ++touches; }
    int touches = 0;

private:
    std::shared_ptr<Journal> journal_;
};

class ToastMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clock and screen size are both in place before a test calls make(), whose hiddenFrame()
        // depends on the screen.
        Clock::setClock(std::make_shared<ManualClock>());
        platform::foundation::DeviceProfile profile;
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
    }
    void TearDown() override {
        platform::foundation::DeviceProfile::resetForTesting();
        Clock::resetForTesting();
    }
    // Made in the owner's order of calls.
    std::shared_ptr<SPXCameraToastMenuView> make() {
        auto view = std::make_shared<SPXCameraToastMenuView>(SPXCameraToastMenuView::hiddenFrame());
        view->setDelegate(owner);
        view->setMenuController_forToastMenuName(controller, 2);
        // Comes last, once the delegate and the controller are known: the close strip and the
        // extra buttons come from the controller.
        view->initView();
        return view;
    }
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>(journal);
    std::shared_ptr<MenuController> controller = std::make_shared<MenuController>(journal);
};

// The fixed height of 30 enters the expected button centres; only the width varies.
std::shared_ptr<Button> buttonOfWidth(float width) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(Rect(0, 0, width, 30));
    return button;
}

}  // namespace

// On a 320 x 568 screen the menu is 142 high: the panel, the close strip and the hidden frame;
// extra buttons line up from x 5 with their bottoms 5 points above the panel.
TEST_F(ToastMenuTest, GeometryAndExtraButtonsOnTheSmallScreen) {
    controller->extraButtons = std::vector<std::shared_ptr<Button>>{buttonOfWidth(40), buttonOfWidth(60), buttonOfWidth(40)};
    auto view = make();
    EXPECT_EQ(controller->toastMenuName(), 2u);
    // The panel's 102 and the strip's 40 make up the 142 by which the hidden frame is moved down,
    // which leaves 568 - 142 = 426 for its height.
    EXPECT_EQ(view->frame(), Rect(0, 142, 320, 426));
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->containerView()->frame(), Rect(0, 426, 320, 102));
    EXPECT_EQ(view->buttonAreaView()->frame(), Rect(0, 528, 320, 40));
    EXPECT_TRUE(std::dynamic_pointer_cast<Button>(view->buttonAreaView())) << "the close button";
    ASSERT_TRUE(view->extraButtonAreaView());
    const auto& buttons = *controller->extraButtons;
    // The panel starts at y 426, so the buttons end at 421 and have their centres 15 higher, at
    // 406. Along x the first covers 5 to 45, the second 50 to 110 and the third 115 to 155: 5
    // points lie between neighbours.
    EXPECT_EQ(buttons[0]->center(), Point(25, 406));
    EXPECT_EQ(buttons[1]->center(), Point(80, 406));
    EXPECT_EQ(buttons[2]->center(), Point(135, 406));
}

// Showing places the menu once and slides the container in; hiding calls back in the stated
// order; showing a shown menu (or hiding a hidden one) does nothing at all.
TEST_F(ToastMenuTest, ShowAndHideCallBackInOrder) {
    // Deliberately of another size than the close strip, to show that the view stretches it to 320
    // x 40.
    controller->strip = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto view = make();
    EXPECT_EQ(view->buttonAreaView(), controller->strip) << "the controller's strip replaces the close button";
    EXPECT_EQ(view->buttonAreaView()->frame(), Rect(0, 528, 320, 40));
    int completions = 0;
    view->showMenuWithAnimation_completion(true, [&](bool) { ++completions; });
    RunLoop::main().runFor(0.3);
    EXPECT_TRUE(view->isMenuShow());
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(controller->menu->superview(), view->containerView());
    // The 300 x 60 menu is centred in the 320 x 102 container.
    EXPECT_EQ(controller->menu->center(), Point(160, 51));
    view->showMenuWithAnimation_completion(true, [&](bool) { ++completions; });
    EXPECT_EQ(completions, 1);

    // Drops the entries from showing, so that the lists below hold the hide alone.
    journal->calls.clear();
    view->hideMenuWithAnimation_completion(true, [&](bool) { journal->calls.push_back("completion"); });
    // These two calls come at once, before the slide has run. The owner hears of a hide first and,
    // after the controller and the completion, last.
    EXPECT_EQ(journal->calls, (Calls{"owner will hide 2", "controller will disappear"}));
    EXPECT_FALSE(view->isHidden()) << "hidden only at the end of the slide";
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(journal->calls, (Calls{"owner will hide 2", "controller will disappear", "controller did disappear",
                                     "completion", "owner did hide 2"}));
    EXPECT_TRUE(view->isHidden());
    journal->calls.clear();
    // Without animation there is no slide to wait for, so a callback would already be in the
    // journal at the next line.
    view->hideMenuWithAnimation_completion(false, [&](bool) { journal->calls.push_back("completion"); });
    EXPECT_TRUE(journal->calls.empty());
}

// Touches on the container's own background pass through unreported; the extra-button area's
// background is reported and passes through; a button keeps its touch.
TEST_F(ToastMenuTest, TouchesAboveThePanelReachTheCamera) {
    auto plain = make();
    // Shown without animation, so the hit tests can follow straight away.
    plain->showMenuWithAnimation_completion(false, [](bool) {});
    EXPECT_EQ(plain->hitTest_withEvent({160, 200}, nullptr), nullptr);
    EXPECT_EQ(owner->touches, 0);
    // The centred menu covers x 10 to 310 and y 447 to 507. This point misses it and lands on the
    // container, the next one hits the menu, and together they bring the owner's count to 2.
    EXPECT_EQ(plain->hitTest_withEvent({5, 430}, nullptr), plain->containerView());
    EXPECT_EQ(plain->hitTest_withEvent({160, 470}, nullptr), controller->menu);
    EXPECT_EQ(owner->touches, 2);

    owner->touches = 0;
    // make() uses the fixture's controller, so the second view gets a new one with its own menu
    // view rather than the one already placed in the first.
    controller = std::make_shared<MenuController>(journal);
    controller->extraButtons = std::vector<std::shared_ptr<Button>>{buttonOfWidth(40)};
    auto extra = make();
    extra->showMenuWithAnimation_completion(false, [](bool) {});
    // The same point as in the plain menu. The extra-button area now lies there, so the owner
    // hears of the touch although it still passes through.
    EXPECT_EQ(extra->hitTest_withEvent({160, 200}, nullptr), nullptr);
    EXPECT_EQ(owner->touches, 1);
    EXPECT_EQ(extra->hitTest_withEvent({25, 406}, nullptr), (*controller->extraButtons)[0]);
}
