// System alerts drawn by the platform: button indices, presses through real taps with the
// delegate calls in order, the overlay window that holds them, waiting alerts, and the class
// registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

// Keeps the callbacks of an alert's whole life in one ordered list. The present calls carry the
// title, because several alerts share one delegate and must be told apart; the button calls carry
// only the index.
class RecordingDelegate : public AlertViewDelegate {
public:
    std::vector<std::string> calls;
    void alertView_clickedButtonAtIndex(AlertView&, int index) override { note("clicked", index); }
    // The title is dereferenced without a check, so an alert using this delegate must have one.
    // makeAlert sets it for each alert it builds.
    void willPresentAlertView(AlertView& alert) override { calls.push_back("willPresent " + *alert.title()); }
    void didPresentAlertView(AlertView& alert) override { calls.push_back("didPresent " + *alert.title()); }
    void alertView_willDismissWithButtonIndex(AlertView&, int index) override { note("willDismiss", index); }
    void alertView_didDismissWithButtonIndex(AlertView&, int index) override { note("didDismiss", index); }

private:
    void note(const char* what, int index) { calls.push_back(std::string(what) + " " + std::to_string(index)); }
};

class AlertViewTest : public viewtest::UITest {
protected:
    // A shown or queued alert lives in state behind static functions. Without the reset, an alert
    // left showing at the end of one test could hold up those of the next.
    void TearDown() override {
        AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }

    // Builds an alert on the fixture's delegate without showing it. Passing nullopt for cancel
    // gives an alert with no cancel button, whose other buttons then start at index 0 instead of
    // 1.
    std::shared_ptr<AlertView> makeAlert(const std::string& title, std::optional<std::string> cancel,
                                         std::vector<std::string> others) {
        auto alert = std::make_shared<AlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(title, "Something happened.", delegate,
                                                                               std::move(cancel), others);
        return alert;
    }

    // Taps the middle of an alert's button, in the overlay window.
    static void tapButton(AlertView& alert, int index) {
        auto button = alert.buttonAtIndex(index);
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_NE(button, nullptr);
        Rect b = button->bounds();
        // The null view asks for window coordinates, which is what the injector takes.
        Point center = button->convertPoint_toView({b.midX(), b.midY()}, nullptr);
        // An alert must be on screen here, since the target is whichever overlay is current at the
        // time of the call.
        EventInjector::tap(center, AlertOverlayWindow::current());
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace

// Follows one alert from show to removal. The delegate calls come in two parts each way:
// willPresent and willDismiss at once, didPresent and didDismiss only after the animation has had
// time to run.
TEST_F(AlertViewTest, TappedButtonTellsTheDelegateThenTheAlertGoes) {
    auto alert = makeAlert("Title", "Cancel", {"OK"});
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");

    alert->show();
    auto overlay = AlertOverlayWindow::current();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->className(), "_UIAlertOverlayWindow");
    // The overlay is last in the window list, yet the application's window stays key: showing an
    // alert must not move key status.
    EXPECT_EQ(Application::sharedApplication().windows().back(), overlay);
    EXPECT_EQ(Application::sharedApplication().keyWindow(), window);
    EXPECT_EQ(alert->superview(), overlay);
    // Compared before the run loop turns, so willPresent must come from within show itself.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"willPresent Title"});
    run(0.3);
    EXPECT_EQ(delegate->calls.back(), "didPresent Title");
    EXPECT_TRUE(alert->isVisible());
    // Two buttons side by side, the cancel button on the left.
    EXPECT_FLOAT_EQ(alert->buttonAtIndex(0)->frame().minX(), 0);
    // Two buttons split the width evenly, so the second one starts at half of it.
    EXPECT_FLOAT_EQ(alert->buttonAtIndex(1)->frame().minX(), AlertView::kWidth / 2);

    delegate->calls.clear();
    tapButton(*alert, 1);
    // Both calls have arrived when the tap returns, the click before the dismissal it causes.
    // didDismiss must not be among them yet.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked 1", "willDismiss 1"}));
    EXPECT_FALSE(alert->isVisible());
    run(0.3);
    EXPECT_EQ(delegate->calls.back(), "didDismiss 1");
    EXPECT_EQ(AlertOverlayWindow::current(), nullptr);
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_TRUE(overlay->isHidden());
    // The test's own pointer is let go first, so that it cannot be what keeps the overlay alive
    // when the window list is read.
    overlay.reset();
    EXPECT_EQ(Application::sharedApplication().windows().back(), window);
}

TEST_F(AlertViewTest, AlertsWaitTheirTurnAndDismissOnce) {
    auto first = makeAlert("First", std::nullopt, {"A", "B", "C"});
    auto second = makeAlert("Second", "Cancel", {});
    // Without a cancel title the cancel index is -1 and "A" takes index 0.
    EXPECT_EQ(first->cancelButtonIndex(), -1);
    EXPECT_EQ(first->firstOtherButtonIndex(), 0);
    first->show();
    // One alert is on screen at a time. The second waits, and its willPresent comes only when the
    // first has gone.
    second->show();
    run(0.3);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    // The way the system clears an alert: index -1, no animation, done at once.
    delegate->calls.clear();
    first->dismissWithClickedButtonIndex_animated(-1, false);
    // The repeated call must add nothing to the list, neither a second pair of dismiss calls nor
    // another start of the waiting alert.
    first->dismissWithClickedButtonIndex_animated(-1, false);
    // The whole sequence is there without running the loop: the next alert is presented from
    // inside the dismissal of the first, after its didDismiss.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willDismiss -1", "didDismiss -1", "willPresent Second"}));
    run(0.3);
    EXPECT_TRUE(second->isVisible());

    // A queued alert can be dismissed before it shows.
    auto third = makeAlert("Third", "Cancel", {});
    third->show();
    // Animation is requested, but a waiting alert has nothing on screen to fade, so it leaves the
    // queue at once and the visible alert is not disturbed.
    third->dismissWithClickedButtonIndex_animated(0, true);
    EXPECT_FALSE(AlertOverlayWindow::isPresentedOrQueued(third.get()));
    EXPECT_TRUE(second->isVisible());
}

TEST_F(AlertViewTest, AlertTakesTouchesAwayFromTheWindowBelow) {
    auto below = std::make_shared<Button>(Rect(0, 0, 320, 100));
    window->addSubview(below);
    int taps = 0;
    below->addTarget_action_forControlEvents({}, "tap:", [&](Control&, Event*) { ++taps; }, kControlEventTouchUpInside);
    auto alert = makeAlert("Title", "OK", {});
    alert->show();
    run(0.3);
    // Tapped once with no window named and once aimed straight at the application's window. The
    // alert has to block both routes.
    EventInjector::tap({50, 50});
    EventInjector::tap({50, 50}, window);
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(alert->isVisible());

    // One button, across the whole width, cancel.
    tapButton(*alert, 0);
    run(0.3);
    // The same tap now gets through, which proves that the zero above came from the alert and not
    // from a button that never worked.
    EventInjector::tap({50, 50});
    EXPECT_EQ(taps, 1);
}

// While the app ignores interaction events its own alert takes no tap; the system's dialog (a
// question the platform asks while the app waits for the answer) still does.
TEST_F(AlertViewTest, OnlyTheSystemsDialogTakesTapsWhileTheAppIgnoresThem) {
    auto& application = Application::sharedApplication();
    // This state belongs to the shared application object, so it must be balanced by the end call
    // below or later tests would lose their taps.
    application.beginIgnoringInteractionEvents();
    // The application's alert goes first and the system dialog second, both under the same
    // ignoring state.
    for (const bool system : {false, true}) {
        SCOPED_TRACE(system ? "system" : "app");
        auto alert = makeAlert(system ? "System" : "App", "Cancel", {"Delete"});
        alert->setSystemDialog(system);
        alert->show();
        run(0.3);
        delegate->calls.clear();
        tapButton(*alert, 1);
        if (system) {
            EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked 1", "willDismiss 1"}));
        } else {
            EXPECT_TRUE(delegate->calls.empty());
            EXPECT_TRUE(alert->isVisible());
            // The ignored tap left this alert showing. It has to be dismissed from code, or the
            // system dialog of the next round would wait behind it.
            alert->dismissWithClickedButtonIndex_animated(-1, false);
        }
        run(0.3);
    }
    application.endIgnoringInteractionEvents();
}

TEST_F(AlertViewTest, AlertIsDrawnLegiblyOverTheDimmedScreen) {
    window->setBackgroundColor(Color::whiteColor());
    auto alert = makeAlert("Title", "Cancel", {"OK"});
    alert->show();
    run(0.3);
    // The screen: the application's window, then the overlay over it.
    platform::graphics::ImageContextScope screen({320, 568}, true, 1);
    // The order is the stacking order: the application's window is painted first and the overlay
    // blends over it. The cast gives both list entries the same pointer type.
    for (const auto& shown : {window, std::static_pointer_cast<Window>(AlertOverlayWindow::current())}) {
        // The layers are rendered directly here, so pending layout is done first.
        shown->layoutIfNeeded();
        shown->layer()->renderInContext(*screen.context());
    }
    auto shot = screen.image();
    ASSERT_NE(shot, nullptr);
    const auto& bitmap = *shot->CGImage();
    Rect box = alert->frame();
    // Dimmed outside the box (white under 40 % black), light inside it, dark title ink near its top.
    EXPECT_TRUE(uitest::colorNear(bitmap, 5, 5, {153, 153, 153, 255}, 3));
    // Sampled 5 points inside the left edge at half height. The value is just short of white, so
    // the box hides nearly all of the dimming behind it.
    EXPECT_TRUE(uitest::colorNear(bitmap, static_cast<int>(box.minX()) + 5, static_cast<int>(box.midY()),
                                  {247, 247, 247, 255}, 3));
    int ink = 0;
    // Scans the full width of the box from 15 to 44 points below its top and counts pixels dark
    // enough to be text.
    for (int y = static_cast<int>(box.minY()) + 15; y < static_cast<int>(box.minY()) + 45; ++y)
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x)
            if (uitest::rgbaAt(bitmap, x, y).r < 100) ++ink;
    EXPECT_GT(ink, 20);
}

TEST_F(AlertViewTest, AlertClassesAreFoundByName) {
    auto plain = AlertView::alertViewWithClassName("UIAlertView");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->className(), "UIAlertView");
    EXPECT_EQ(AlertView::alertViewWithClassName("NoSuchAlert"), nullptr);

    // Overrides show so that it only sets a flag; the flag tells whether the call reached the
    // registered class.
    class QuietAlert : public AlertView {
    public:
        void show() override { shown = true; }
        bool shown = false;
    };
    // The registry keeps a factory under the name, so a lookup can build an object of a class that
    // AlertView itself does not know.
    AlertView::registerAlertViewClass("QuietAlert", [] { return std::make_shared<QuietAlert>(); });
    auto quiet = AlertView::alertViewWithClassName("QuietAlert");
    ASSERT_NE(quiet, nullptr);
    quiet->show();
    EXPECT_TRUE(std::static_pointer_cast<QuietAlert>(quiet)->shown);
    // The override never calls the base show, so no overlay may have appeared.
    EXPECT_EQ(AlertOverlayWindow::current(), nullptr);
}
