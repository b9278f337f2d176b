/*
 * Checks an alert that covers the window with a half-black layer and centres a box 265 points wide
 * in it. The tests create an alert, show it through one of its show methods, find labels and
 * buttons by their text, and compare frames, colours and stored actions. The window keeps a shown
 * alert alive, so the lifetime tests drop their own pointers and watch a weak one. Alerts shown
 * without animation leave at once on a tap, while animated ones need run() to carry the clock past
 * the bounce and the fade.
 */
#include <memory>
#include <string>
#include <vector>

#include "PanelsTestSupport.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomAlertView.h"

using namespace panelstest;
using platform::graphics::Color;
using platform::graphics::TextAlignment;
using platform::ui::Button;
using platform::ui::Label;

namespace spx_custom_alert_view_test {

class SPXCustomAlertViewTest : public PanelsTest {
protected:
    // Shows a two-button alert with actions that log "left" and "right".
    std::shared_ptr<SPXCustomAlertView> showQuestion(bool animated, std::int32_t style = 0) {
        auto alert = SPXCustomAlertView::initWithStyle(style);
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            "Discard the changes?", "Cancel", [log = log] { log->push_back("left"); }, "Discard",
            [log = log] { log->push_back("right"); }, animated);
        return alert;
    }

    // Shared rather than a plain member: the actions copy this pointer, so a stored action can
    // still append to the log whatever becomes of the fixture.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

}  // namespace spx_custom_alert_view_test
using namespace spx_custom_alert_view_test;

// Without a title the box is a simple stack, and its height follows from the two measured label
// heights. The heights are read from the labels because they depend on the skin's font.
TEST_F(SPXCustomAlertViewTest, OneButtonAlertWithoutTitleStacksMarginsMessageAndButtonInTheMiddle) {
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_withButtonText_action_animated("Saved.", "Close", nullptr, false);

    ASSERT_EQ(alert->superview(), window);
    EXPECT_EQ(alert->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(alert->backgroundColor(), Color::black().withAlpha(0.5f));

    auto message = labelWithText(alert, "Saved.");
    auto buttonLabel = labelWithText(alert, "Close");
    // Stops the test here when a label is missing, because the lines below dereference both.
    ASSERT_TRUE(message && buttonLabel);
    const float h = message->frame().size.height;
    const float b = buttonLabel->frame().size.height;
    EXPECT_GT(h, 0);
    EXPECT_LE(h, 20) << "a one-row message";
    EXPECT_EQ(message->frame(), (Rect{20, 20, 225, h}));
    EXPECT_EQ(message->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(buttonLabel->frame(), (Rect{20, 18, 225, b}));

    // Margin 20, message, gap 20, then the button: its label plus 18 above and 18 below. With h =
    // 17 and b = 17 the height is 110, so the box starts at (568 - 110) / 2 = 229 and at (320 -
    // 265) / 2 = 27.5 from the left.
    const float boxHeight = 20 + h + 20 + b + 36;
    EXPECT_EQ(alert->alertView()->frame(), (Rect{27.5f, (568 - boxHeight) / 2, 265, boxHeight}));
    auto button = buttonWithText(alert, "Close");
    ASSERT_TRUE(button);
    // The button spans the full box width and ends at the box's bottom edge: with the same numbers
    // it runs from 57 to 57 + 53 = 110.
    EXPECT_EQ(button->frame(), (Rect{0, 20 + h + 20, 265, b + 36}));
}

TEST_F(SPXCustomAlertViewTest, MessageIsCentredOnlyWhenTitleAndMessageAreOneRowEach) {
    const std::string longText =
        "This text is long enough to wrap onto several rows inside the two hundred and twenty five point "
        "column of the alert box, whatever font the skin chooses for it.";
    struct Case {
        const char* note;
        std::optional<std::string> title;
        std::string message;
        TextAlignment expected;
    };
    // One long text, in either place, is enough to turn the message to left alignment. A missing
    // title counts like a one-row title.
    const Case cases[] = {
        {"short title, short message", "Notice", "One row.", TextAlignment::Center},
        {"no title, short message", std::nullopt, "One row.", TextAlignment::Center},
        {"short title, long message", "Notice", longText, TextAlignment::Left},
        {"long title, short message", longText, "One row.", TextAlignment::Left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        auto alert = SPXCustomAlertView::init();
        alert->showTitle_message_withButtonText_action_animated(c.title, c.message, "OK", nullptr, false);
        auto message = labelWithText(alert, c.message);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->textAlignment(), c.expected);
        if (c.title) {
            // With a title the margins are 15 and the message starts 37 below the title's height.
            auto title = labelWithText(alert, *c.title);
            ASSERT_TRUE(title);
            const float t = title->frame().size.height;
            EXPECT_EQ(title->frame(), (Rect{20, 18, 225, t}));
            // A title 20 high puts the message at 15 + 20 + 37 = 72, against 20 when there is no
            // title.
            EXPECT_FLOAT_EQ(message->frame().origin.y, 15 + t + 37);
        }
        // These alerts are not animated and nobody taps them, so they would pile up in the window
        // from case to case.
        alert->hideAlerView();
    }
}

TEST_F(SPXCustomAlertViewTest, TitleTakesTheGivenRgbColourOrTheSkinColour) {
    auto coloured = SPXCustomAlertView::init();
    // The colour argument is a packed RGB number and overrides the skin. The show method without
    // that argument falls back to skin colour key 57, as the second alert proves.
    coloured->showTitle_titleColor_message_withButtonText_action_animated("Title", 0x336699, "Text", "OK", nullptr, false);
    EXPECT_EQ(labelWithText(coloured, "Title")->textColor(), UIColorSPXAdditions::colorWithRGB(0x336699));

    auto skinned = SPXCustomAlertView::init();
    skinned->showTitle_message_withButtonText_action_animated("Title", "Text", "OK", nullptr, false);
    EXPECT_EQ(labelWithText(skinned, "Title")->textColor(), SPXSkinManager::colorFromColorKey(57));
}

TEST_F(SPXCustomAlertViewTest, StyleColoursOnlyTheRightButtonText) {
    const auto c57 = SPXSkinManager::colorFromColorKey(57);
    const auto c10 = SPXSkinManager::colorFromColorKey(10);
    const auto c67 = SPXSkinManager::colorFromColorKey(67);
    // The comparison below means something only if the skin gives styles 1 and 2 a colour other
    // than the default one.
    ASSERT_NE(c57, c10);
    ASSERT_NE(c57, c67);
    // Styles 1 and 2 select their own colour keys. Values outside 0 to 2, here 3 and -1, get the
    // same colour as style 0 instead of failing.
    const std::pair<std::int32_t, std::optional<Color>> cases[] = {{0, c57}, {1, c10}, {2, c67}, {3, c57}, {-1, c57}};
    for (const auto& [style, expected] : cases) {
        SCOPED_TRACE(style);
        auto alert = showQuestion(false, style);
        EXPECT_EQ(labelWithText(alert, "Discard")->textColor(), expected);
        EXPECT_EQ(labelWithText(alert, "Cancel")->textColor(), c57);
        alert->hideAlerView();
    }
}

// The 265-point width divides into 132 for the left button, 0.5 for the separator and 132.5 for
// the right button. The row's top is read from the left button, and the other frames are checked
// against it.
TEST_F(SPXCustomAlertViewTest, TwoButtonsSplitTheBottomWithASeparatorBetweenThem) {
    auto alert = showQuestion(false);
    auto left = buttonWithText(alert, "Cancel");
    auto right = buttonWithText(alert, "Discard");
    ASSERT_TRUE(left && right);
    const float b = labelWithText(alert, "Cancel")->frame().size.height;
    const float y = left->frame().origin.y;
    EXPECT_EQ(left->frame(), (Rect{0, y, 132, b + 36}));
    EXPECT_EQ(right->frame(), (Rect{132.5f, y, 132.5f, b + 36}));
    auto rightLabel = labelWithText(alert, "Discard");
    // The label leaves 5 points on both sides of its button: 132.5 - 10 = 122.5. A longer text
    // shrinks to fit, down to 5/7 of its font size.
    EXPECT_EQ(rightLabel->frame(), (Rect{5, 18, 122.5f, b}));
    EXPECT_TRUE(rightLabel->adjustsFontSizeToFitWidth());
    EXPECT_NEAR(rightLabel->minimumScaleFactor(), 5.0 / 7.0, 1e-6);
    EXPECT_FLOAT_EQ(alert->alertView()->frame().size.height, y + b + 36);

    bool separatorFound = false;
    // The separator has no text to search by, so it is recognised by its frame: it starts where
    // the left button ends and is one point shorter than the buttons.
    for (const auto& sub : alert->alertView()->subviews())
        if (sub->frame() == (Rect{132, y, 0.5f, b + 35})) separatorFound = true;
    EXPECT_TRUE(separatorFound);
}

// Follows one tap through its stages: the action runs during the tap, both stored actions are
// cleared, the alert stays in the window while it fades, and then it is removed and released.
TEST_F(SPXCustomAlertViewTest, LeftTapRunsOnlyTheLeftActionOnceAndTheAlertIsGoneAfterItsFade) {
    // A button of the screen below, under the alert's left button.
    auto beneathTaps = std::make_shared<int>(0);
    auto beneath = countingButton(Rect{0, 0, 320, 568}, beneathTaps);
    window->addSubview(beneath);

    std::weak_ptr<SPXCustomAlertView> weakAlert;
    std::shared_ptr<Button> left;
    {
        // Lives only inside this block, so that afterwards the window is what keeps the alert
        // alive. The button is kept separately for the two taps.
        auto alert = showQuestion(true);
        weakAlert = alert;
        left = buttonWithText(alert, "Cancel");
    }
    run(0.4);  // the bounce ends
    tapView(left);
    EXPECT_EQ(*log, std::vector<std::string>{"left"});
    auto alert = weakAlert.lock();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->superview(), window) << "fading, not removed yet";
    EXPECT_FALSE(alert->leftButtonActionBlock());
    EXPECT_FALSE(alert->rightButtonActionBlock()) << "the other action is dropped unrun";

    // A quick second tap during the fade runs nothing and does not reach the screen below.
    tapView(left);
    EXPECT_EQ(*log, std::vector<std::string>{"left"});
    EXPECT_EQ(*beneathTaps, 0);
    alert->tapRightButton();  // even a direct call finds no action left
    EXPECT_EQ(*log, std::vector<std::string>{"left"});

    // Half a second is enough for the fade to end and for the removal that follows it.
    run(0.5);
    EXPECT_EQ(alert->superview(), nullptr);
    // The test's own pointer has to go first. The button in left is still held at this point, so
    // the check also shows that a button does not keep its alert alive.
    alert.reset();
    EXPECT_TRUE(weakAlert.expired()) << "nobody holds the alert after its removal";
    tapView(beneath);
    EXPECT_EQ(*beneathTaps, 1) << "the screen below takes touches again";
}

TEST_F(SPXCustomAlertViewTest, DimmingLayerSwallowsTouchesOutsideTheBox) {
    auto beneathTaps = std::make_shared<int>(0);
    window->addSubview(countingButton(Rect{0, 0, 320, 60}, beneathTaps));
    auto alert = showQuestion(false);
    // The point is the centre of the button below and lies above the box: the box is centred, so
    // it would have to be 508 points high to reach y = 30.
    platform::ui::EventInjector::tap(Point{160, 30}, window);
    EXPECT_EQ(*beneathTaps, 0);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(alert->superview(), window);
}

TEST_F(SPXCustomAlertViewTest, AnimatedAlertBouncesAndPlainOneGoesAtOnce) {
    auto animated = showQuestion(true);
    auto bounce = animated->alertView()->layer()->animationForKey(SPXCustomAlertView::kBouncingAnimationKey);
    ASSERT_TRUE(bounce);
    EXPECT_DOUBLE_EQ(bounce->duration(), 0.3);
    // Takes the first alert away without a tap, so its actions stay out of the log and the single
    // entry expected below comes from the second alert.
    animated->hideAlerView();

    auto plain = showQuestion(false);
    EXPECT_FALSE(plain->alertView()->layer()->animationForKey(SPXCustomAlertView::kBouncingAnimationKey));
    tapView(buttonWithText(plain, "Discard"));
    EXPECT_EQ(*log, std::vector<std::string>{"right"});
    EXPECT_EQ(plain->superview(), nullptr) << "removed at once, no fade";
}

TEST_F(SPXCustomAlertViewTest, SingleButtonWithoutActionOnlyDismisses) {
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(std::nullopt, false);
    auto ok = buttonWithText(alert, "OK");
    ASSERT_TRUE(ok) << "the button reads the localised \"OK\"";
    // A missing message becomes an empty text, which is why the label can be found by "". It still
    // exists in the box, but takes no height.
    auto message = labelWithText(alert, "");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->frame().size.height, 0) << "a nil message is 0 high";
    tapView(ok);
    EXPECT_EQ(alert->superview(), nullptr);
}

TEST_F(SPXCustomAlertViewTest, ActionThatShowsANewAlertPutsItAboveTheFadingOne) {
    std::shared_ptr<SPXCustomAlertView> second;
    auto first = SPXCustomAlertView::init();
    // Captures by reference, which holds because the action runs inside tapView below, while
    // second is still in scope.
    first->showMessage_withButtonText_action_animated("First", "Next", [&] {
        second = SPXCustomAlertView::init();
        second->showMessage_animated("Second", true);
    }, true);
    run(0.4);
    tapView(buttonWithText(first, "Next"));
    ASSERT_TRUE(second);
    // The last subview is the topmost one. The first alert is still fading when the second is
    // added, so the order matters for what the user sees and can tap.
    auto subviews = window->subviews();
    ASSERT_GE(subviews.size(), 2u);
    EXPECT_EQ(subviews.back(), second);
    run(0.5);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), window);
}

TEST_F(SPXCustomAlertViewTest, HideAllRemovesOnlyAlertsDirectlyInTheTopWindowAndRunsNoAction) {
    auto onTop = showQuestion(true);
    auto container = std::make_shared<View>(Rect{0, 0, 320, 568});
    window->addSubview(container);
    auto nested = SPXCustomAlertView::init();
    // Added by hand and never shown, so its parent is the container. The sweep looks at the
    // window's direct children and does not descend into them.
    container->addSubview(nested);

    SPXCustomAlertView::hideAllCustomAlertView();
    EXPECT_EQ(onTop->superview(), nullptr);
    EXPECT_EQ(nested->superview(), container);
    EXPECT_TRUE(log->empty());
    // Unlike a tap, which clears both actions, hiding leaves them in place and does not run them.
    EXPECT_TRUE(onTop->leftButtonActionBlock()) << "hiding keeps the stored actions";
}

TEST_F(SPXCustomAlertViewTest, ActionThatHidesEveryAlertDuringItsOwnTapIsSafe) {
    std::weak_ptr<SPXCustomAlertView> weakAlert;
    {
        auto alert = SPXCustomAlertView::init();
        // The action takes its own alert out of the window while the tap is still being handled,
        // so whatever dismissal the tap does must cope with an alert that is already gone.
        alert->showMessage_withButtonText_action_animated("Leave?", "Leave", [] {
            SPXCustomAlertView::hideAllCustomAlertView();
        }, true);
        weakAlert = alert;
    }
    tapView(buttonWithText(weakAlert.lock(), "Leave"));
    run(0.5);
    EXPECT_TRUE(weakAlert.expired());
}

// The constructor alone must be enough: showing has to supply the box, the dimming colour and the
// placement in the window that an alert from the factory gets. Style 2, passed to the constructor,
// still picks colour key 67 for the right button.
TEST_F(SPXCustomAlertViewTest, AlertMadeWithoutItsFactoryBuildsItsBoxOnTheFirstShow) {
    // Made by hand (no init step): the first show used to reach a box that did not exist.
    auto alert = std::make_shared<SPXCustomAlertView>(Rect{0, 0, 320, 568}, 2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        "Delete?", "Keep", nullptr, "Delete", [log = log] { log->push_back("right"); }, false);
    ASSERT_TRUE(alert->alertView());
    EXPECT_EQ(alert->superview(), window);
    EXPECT_EQ(alert->backgroundColor(), Color::black().withAlpha(0.5f));
    EXPECT_EQ(labelWithText(alert, "Delete")->textColor(), SPXSkinManager::colorFromColorKey(67));
    tapView(buttonWithText(alert, "Delete"));
    EXPECT_EQ(*log, std::vector<std::string>{"right"});
    EXPECT_EQ(alert->superview(), nullptr);
}
