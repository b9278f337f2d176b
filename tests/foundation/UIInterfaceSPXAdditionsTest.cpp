// Small interface helpers: status-bar style for a colour, the text button, containment, the
// waiting dismissal, the anchor move, the web page size, the time checker.
#include <gtest/gtest.h>

#include "foundation/SPXTimeChecker.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTestSupport.h"
#include "platform/ui/WebView.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Application;
using platform::ui::StatusBarStyle;

class UIInterfaceSPXAdditionsTest : public viewtest::UITest {};

TEST_F(UIInterfaceSPXAdditionsTest, StatusBarStyleFollowsTheBackgroundColour) {
    struct Case {
        Color color;
        StatusBarStyle style;
    };
    // The greys 0.5 and 0.49 pin the limit, with 0.5 itself counting as bright. Pure red averages
    // only 1/3 yet must give Default, so a mean tested against the same limit would fail; the
    // largest component, 1 for red and 0.4 for the last colour, fits all four cases.
    for (const Case& c : {Case{Color::white(0.5), StatusBarStyle::Default}, Case{Color::white(0.49), StatusBarStyle::LightContent},
                          Case{Color::rgb(1, 0, 0), StatusBarStyle::Default}, Case{Color::rgb(0.2, 0.3, 0.4), StatusBarStyle::LightContent}}) {
        UIApplicationSPXAdditions::setStatusBarColorWithBaseBackgroundColor(c.color);
        EXPECT_EQ(Application::sharedApplication().statusBarStyle(), c.style);
    }
    // White lies on the Default side of the limit, yet the next call, which hides the bar without
    // naming a colour, has to end on LightContent.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(false, Color::white(1));
    UIApplicationSPXAdditions::setStatusBarHidden(true);
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
    EXPECT_TRUE(Application::sharedApplication().isStatusBarHidden());
}

TEST_F(UIInterfaceSPXAdditionsTest, TextButtonWrapsItsTitleInTwoLinesBelowTheIcon) {
    auto button = UIButtonSPXAdditions::createTextButton();
    EXPECT_EQ(button->contentVerticalAlignment(), platform::ui::ControlContentVerticalAlignment::Top);
    EXPECT_EQ(button->titleEdgeInsets().top, 39);
    EXPECT_EQ(button->titleEdgeInsets().left, 1);
    EXPECT_EQ(button->titleLabel()->numberOfLines(), 2);
    // At 60 points wide the nine words need more than two lines, so the line limit is really
    // exercised. Layout has to run before the label's frame is read, as the frame is its result.
    button->setFrame(Rect{0, 0, 60, 90});
    button->setTitle_forState("one two three four five six seven eight nine", platform::ui::kControlStateNormal);
    button->layoutIfNeeded();
    const auto lineHeight = button->titleLabel()->font()->lineHeight();
    // One point of slack allows for rounding of the label's height; the next check keeps the title
    // from rising above the 39 point top inset.
    EXPECT_LE(button->titleLabel()->frame().size.height, 2 * lineHeight + 1);
    EXPECT_GE(button->titleLabel()->frame().origin.y, 39);
}

TEST_F(UIInterfaceSPXAdditionsTest, ContainmentAndTheWaitingDismissal) {
    auto parent = std::make_shared<platform::ui::ViewController>();
    auto child = std::make_shared<platform::ui::ViewController>();
    // Adding has to link two trees, the controllers' and the views', and removing has to undo
    // both; a child left in just one of them would fail here.
    UIViewControllerSPXAdditions::containerAddChildViewController(*parent, child);
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(child->view()->superview(), parent->view());
    UIViewControllerSPXAdditions::containerRemoveChildViewController(*parent, child);
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->view()->superview(), nullptr);

    // The parent is put in the window first so that the modal is presented from a controller that
    // is on screen.
    window->setRootViewController(parent);
    auto modal = std::make_shared<platform::ui::ViewController>();
    parent->presentViewController_animated_completion(modal, false);
    // No run() follows this call, so the dismissal must be complete when it returns: the checks
    // right after it expect both the presentation link and the modal's view to be gone.
    UIViewControllerSPXAdditions::dismissViewControllerWaitUntilDone(*parent);
    EXPECT_EQ(parent->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // Nothing presented: returns once the platform has run the completion.
    UIViewControllerSPXAdditions::dismissViewControllerWaitUntilDone(*parent);
    SUCCEED();
}

TEST_F(UIInterfaceSPXAdditionsTest, AnchorMovesToTheCentreWithoutMovingTheLayer) {
    // The layer gets a superlayer because position and frame are expressed in the superlayer's
    // coordinates.
    auto super = platform::ui::Layer::layer();
    auto layer = platform::ui::Layer::layer();
    super->addSublayer(layer);
    layer->setBounds(Rect{0, 0, 40, 20});
    layer->setAnchorPoint(Point{0, 0});
    layer->setPosition(Point{10, 10});
    // With the anchor at the top-left corner, position (10, 10) is that corner. Moving the anchor
    // to the middle of the 40 x 20 bounds needs position (10 + 20, 10 + 10) = (30, 20) for the
    // frame to stay at (10, 10).
    CALayerSPXAdditions::changeAnchorPointToCenter(*layer);
    EXPECT_EQ(layer->anchorPoint(), (Point{0.5, 0.5}));
    EXPECT_EQ(layer->position(), (Point{30, 20}));
    EXPECT_EQ(layer->frame(), (Rect{10, 10, 40, 20}));
    CALayerSPXAdditions::changeAnchorPointToCenter(*layer);  // already centred: nothing changes
    EXPECT_EQ(layer->position(), (Point{30, 20}));

    // A centre landing on x = 0 leaves the position as it was.
    layer->setAnchorPoint(Point{0, 0});
    // Here the centre would be x = -20 + 20 = 0 and y = 5 + 10 = 15. The expected (-20, 5) shows
    // that y is left alone too, not just the coordinate that came to zero.
    layer->setPosition(Point{-20, 5});
    CALayerSPXAdditions::changeAnchorPointToCenter(*layer);
    EXPECT_EQ(layer->position(), (Point{-20, 5}));
}

TEST_F(UIInterfaceSPXAdditionsTest, WebPageSizeAndGestureCancelAndTimeChecker) {
    auto web = std::make_shared<platform::ui::WebView>(Rect{0, 0, 300, 400});
    // No page has been loaded, so the window size is simply the view's 300 x 400 and the scroll
    // offset is zero.
    EXPECT_EQ(UIWebViewAdditions::windowSize(*web), (platform::graphics::Size{300, 400}));
    EXPECT_EQ(UIWebViewAdditions::scrollOffset(*web), (Point{0, 0}));

    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    // Cancelling must leave the enabled flag as it found it. Both states are tried because a
    // cancel that simply ended by enabling the recognizer would pass the first check and fail the
    // second.
    UIGestureRecognizerSPXAdditions::cancel(*tap);
    EXPECT_TRUE(tap->isEnabled());
    tap->setEnabled(false);
    UIGestureRecognizerSPXAdditions::cancel(*tap);
    EXPECT_FALSE(tap->isEnabled());

    // Addresses are compared, so both calls must return the very same object and not two equal
    // ones.
    EXPECT_EQ(&SPXTimeChecker::sharedObject(), &SPXTimeChecker::sharedObject());
    EXPECT_EQ(SPXTimeChecker::sharedObject().dateFormatter().dateFormat(), "yy-MM-dd HH:mm:ss");
}

}  // namespace
