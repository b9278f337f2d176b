// Touches across screen changes: a touch that begins while an animated push, pop, presentation
// or dismissal runs (until its end has run, or past the hang bound) reaches no screen (the phone
// delivers none while the screens slide), judged by the touch's own time stamp; a touch already
// down goes on, and one after the change, or after a change without animation, reaches the new
// screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"

namespace screen_change_touch_test {

using platform::ui::EventInjector;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using viewtest::Point;
using viewtest::Rect;
using Log = std::shared_ptr<std::vector<std::string>>;
using Lines = std::vector<std::string>;

// A screen whose whole view writes the touches it gets into the log, under the screen's name.
class LogScreen : public ViewController {
public:
    LogScreen(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
    void loadView() override { setView(std::make_shared<viewtest::TouchLogView>(name_, Rect{0, 0, 320, 568}, log_)); }

private:
    std::string name_;
    Log log_;
};

constexpr Point kSpot{280, 535};  // where both clicks of a double click land
constexpr double kSecondClick = 0.14;

class ScreenChangeTouchTest : public viewtest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        root = screen("R");
        navigation = NavigationController::initWithRootViewController(root);
        navigation->setNavigationBarHidden(true);
        window->setRootViewController(navigation);
        run(0);
    }
    std::shared_ptr<LogScreen> screen(const std::string& name) { return std::make_shared<LogScreen>(name, log); }
    Lines take() {
        auto lines = *log;
        log->clear();
        return lines;
    }
    // A fresh set-up, made ready for a change by `before` (none: the root alone), the log empty.
    void afresh(const std::function<void(ScreenChangeTouchTest&, NavigationController&)>& before) {
        TearDown();
        SetUp();
        if (before) before(*this, *navigation);
        run(0);
        take();
    }

    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<LogScreen> root;
    std::shared_ptr<NavigationController> navigation;
};

// Each change as the first click's action would make it, with the screen that shows after it.
struct Change {
    const char* name;
    std::function<void(ScreenChangeTouchTest&, NavigationController&)> before;  // unanimated set-up
    std::function<void(ScreenChangeTouchTest&, NavigationController&, bool animated)> change;
    const char* shown;
};

// The four changes, each made from a fresh set-up.
std::vector<Change> allChanges() {
    return {
        {"push", nullptr, [](auto& t, auto& n, bool a) { n.pushViewController_animated(t.screen("S"), a); }, "S"},
        {"pop", [](auto& t, auto& n) { n.pushViewController_animated(t.screen("S"), false); },
         [](auto&, auto& n, bool a) { n.popViewControllerAnimated(a); }, "R"},
        {"present", nullptr,
         [](auto& t, auto& n, bool a) { n.presentViewController_animated_completion(t.screen("P"), a); }, "P"},
        {"dismiss", [](auto& t, auto& n) { n.presentViewController_animated_completion(t.screen("P"), false); },
         [](auto&, auto& n, bool a) { n.dismissViewControllerAnimated_completion(a); }, "R"},
    };
}

}  // namespace screen_change_touch_test
using namespace screen_change_touch_test;

TEST_F(ScreenChangeTouchTest, TheSecondClickOfADoubleClickReachesNoScreenWhileAChangeRuns) {
    for (const auto& change : allChanges()) {
        SCOPED_TRACE(change.name);
        afresh(change.before);

        change.change(*this, *navigation, true);
        EventInjector::wait(kSecondClick);
        EventInjector::tap(kSpot);
        EXPECT_EQ(take(), Lines{}) << "a click 0.14 s into the change reached a screen";

        // Once the change has run its course the next click reaches the screen it brought up.
        EventInjector::wait(ViewController::kTransitionDuration - kSecondClick + 0.01);
        EventInjector::tap(kSpot);
        const std::string shown = change.shown;
        EXPECT_EQ(take(), (Lines{shown + " began 1", shown + " ended 1"}));

        // A change without animation has nothing to wait for on the phone either.
        afresh(change.before);
        change.change(*this, *navigation, false);
        EventInjector::wait(kSecondClick);
        EventInjector::tap(kSpot);
        EXPECT_EQ(take(), (Lines{shown + " began 1", shown + " ended 1"})) << "without animation";
    }
}

TEST_F(ScreenChangeTouchTest, ATouchIsJudgedByItsOwnTimeAndOneAlreadyDownGoesOn) {
    // A finger down before the push lifts during it: its screen hears the whole touch.
    auto down = EventInjector::touchDown({kSpot});
    navigation->pushViewController_animated(screen("S"), true);
    const double changed = platform::dispatch::Clock::now();
    EventInjector::wait(0.1);
    EventInjector::touchUp(down);
    EXPECT_EQ(take(), (Lines{"R began 1", "R ended 1"}));

    // Read late, after the change ended, a click made during it still reaches nothing; one made
    // after the change is delivered, however late it is read.
    EventInjector::wait(1);
    auto during = EventInjector::touchDown({kSpot}, nullptr, changed + kSecondClick);
    EventInjector::touchUp(during, changed + kSecondClick + 0.05);
    EXPECT_EQ(take(), Lines{});
    const double after = changed + ViewController::kTransitionDuration + 0.01;
    auto later = EventInjector::touchDown({kSpot}, nullptr, after);
    EventInjector::touchUp(later, after + 0.05);
    EXPECT_EQ(take(), (Lines{"S began 1", "S ended 1"}));
}

// A new touch the app drops is said in its log with why (the roads read it to tap again, as a
// person does when nothing answers); a touch that lands says nothing.
TEST_F(ScreenChangeTouchTest, ADroppedTouchIsSaidInTheLogWithWhy) {
    auto& application = platform::ui::Application::sharedApplication();
    struct Case {
        const char* name;
        std::function<void(ScreenChangeTouchTest&)> before;
        const char* line;  // empty: the touch lands
    };
    const std::vector<Case> cases = {
        {"ignored", [&](auto&) { application.beginIgnoringInteractionEvents(); }, "a new touch is dropped: interaction events are ignored"},
        {"change", [](auto& t) { t.navigation->pushViewController_animated(t.screen("S"), true); }, "a new touch is dropped: a screen change runs"},
        {"lands", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before(*this);
        take();
        snapora::testing::LogCapture logs;
        EventInjector::tap(kSpot);
        const std::string line = c.line;
        if (line.empty()) {
            EXPECT_EQ(take(), (Lines{"R began 1", "R ended 1"}));
            EXPECT_FALSE(logs.contains("a new touch is dropped"));
        } else {
            EXPECT_EQ(take(), Lines{});
            EXPECT_TRUE(logs.contains(line));
        }
        if (application.isIgnoringInteractionEvents()) application.endIgnoringInteractionEvents();
        TearDown();
        SetUp();
    }
}

// On a busy machine a change's end runs later than its time by the clock: until it has run, the
// screen that shows and the one going are not in their places, and a tap made meanwhile (however
// late it is read) reaches neither. The clock is moved on here without turning the main loop, so
// the animation's end has not run yet.
TEST_F(ScreenChangeTouchTest, ATapAfterTheChangesTimeReachesNoScreenUntilItsEndHasRun) {
    using platform::ui::ScreenChange;
    for (const auto& change : allChanges()) {
        SCOPED_TRACE(change.name);
        afresh(change.before);

        change.change(*this, *navigation, true);
        clock->advance(ViewController::kTransitionDuration + 1);
        auto early = EventInjector::touchDown({kSpot});
        EventInjector::touchUp(early, clock->seconds() + 0.05);
        const double made = clock->seconds();
        EXPECT_EQ(take(), Lines{}) << "a tap past the change's time, before its end ran, reached a screen";

        // Its end runs a moment later; a tap made before that, read only now, is still dropped;
        // the next one reaches the screen the change brought up.
        clock->advance(0.2);
        run(0.1);
        auto late = EventInjector::touchDown({kSpot}, nullptr, made);
        EventInjector::touchUp(late, made + 0.05);
        EXPECT_EQ(take(), Lines{});
        EventInjector::tap(kSpot);
        const std::string shown = change.shown;
        EXPECT_EQ(take(), (Lines{shown + " began 1", shown + " ended 1"}));
    }
}

// An end that never runs does not freeze the app: past the hang bound, said in the log, touches
// go through again.
TEST_F(ScreenChangeTouchTest, AChangeWhoseEndNeverRunsHoldsTouchesOnlyUpToTheHangBound) {
    using platform::ui::ScreenChange;
    navigation->presentViewController_animated_completion(screen("P"), true);
    const double start = clock->seconds();
    const double bound = start + ViewController::kTransitionDuration + ScreenChange::kHangBound;
    snapora::testing::LogCapture logs;

    clock->advanceTo(bound - 0.1);
    auto before = EventInjector::touchDown({kSpot});
    EventInjector::touchUp(before);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(logs.contains("has not run"));

    // Which screen takes it is the animations' own rule (a view whose animation has not stopped
    // takes none): the change no longer drops it.
    clock->advanceTo(bound);
    auto after = EventInjector::touchDown({kSpot});
    EventInjector::touchUp(after);
    EXPECT_EQ(take().size(), 2u);
    EXPECT_TRUE(logs.contains("a screen change's end has not run"));
}
