// Touches across screen changes: a touch that begins while an animated push, pop, presentation
// or dismissal runs reaches no screen (the phone delivers none while the screens slide), judged
// by the touch's own time stamp; a touch already down goes on, and one after the change, or after
// a change without animation, reaches the new screen.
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

}  // namespace screen_change_touch_test
using namespace screen_change_touch_test;

TEST_F(ScreenChangeTouchTest, TheSecondClickOfADoubleClickReachesNoScreenWhileAChangeRuns) {
    const std::vector<Change> changes = {
        {"push", nullptr, [](auto& t, auto& n, bool a) { n.pushViewController_animated(t.screen("S"), a); }, "S"},
        {"pop", [](auto& t, auto& n) { n.pushViewController_animated(t.screen("S"), false); },
         [](auto&, auto& n, bool a) { n.popViewControllerAnimated(a); }, "R"},
        {"present", nullptr,
         [](auto& t, auto& n, bool a) { n.presentViewController_animated_completion(t.screen("P"), a); }, "P"},
        {"dismiss", [](auto& t, auto& n) { n.presentViewController_animated_completion(t.screen("P"), false); },
         [](auto&, auto& n, bool a) { n.dismissViewControllerAnimated_completion(a); }, "R"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        TearDown();
        SetUp();
        if (change.before) change.before(*this, *navigation);
        run(0);
        take();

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
        TearDown();
        SetUp();
        if (change.before) change.before(*this, *navigation);
        run(0);
        take();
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
