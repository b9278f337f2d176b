// The desktop's rule for the later clicks of a double click: they reach the view the first click
// reached (or one that was inside it), and nothing else the first click brought up or took away.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/ClickRow.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ScreenChange.h"

namespace click_row_test {

using platform::ui::ClickRow;
using platform::ui::EventInjector;
using viewtest::Point;
using viewtest::Rect;
using Lines = std::vector<std::string>;

class ClickRowTest : public viewtest::UITest {
public:
    using viewtest::UITest::window;  // for the cases' changes
    // A click as the desktop window makes one: through the rule, then down, a short hold, up.
    void click(Point at) {
        const double now = platform::dispatch::Clock::now();
        auto touches = EventInjector::touchDown({at}, nullptr, now, clicks.press(at, now));
        clicks.made(touches);
        EventInjector::wait(0.05);
        EventInjector::touchUp(touches);
    }
    std::shared_ptr<viewtest::TouchLogView> logView(const std::string& name, Rect frame) {
        return std::make_shared<viewtest::TouchLogView>(name, frame, log);
    }

    ClickRow clicks;
    platform::ui::ScreenChange::Id change = 0;  // a slide a case begins
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<platform::ui::Window> keep;  // a window a case puts in front
};

// Two clicks at (100, 100) and the second at `second`, `interval` seconds after the first; what
// the first click does runs between them. "A" is under the first click, with "inner" inside it
// (away from the first click, near enough for a double click).
TEST_F(ClickRowTest, TheSecondClickReachesTheFirstClicksViewOrNothing) {
    struct Case {
        const char* name;
        std::function<void(ClickRowTest&, viewtest::TouchLogView& a)> change;
        double interval;
        Point second;
        Lines reached;  // by the second click
    } cases[] = {
        {"nothing changes (a double tap)", nullptr, 0.45, {100, 100}, {"A began 1", "A ended 1"}},
        {"a view that was inside the first", nullptr, 0.45, {125, 125}, {"inner began 1", "inner ended 1"}},
        {"a view put up over the first", [](ClickRowTest& t, viewtest::TouchLogView&) {
             t.window->addSubview(t.logView("B", Rect{0, 0, 320, 568}));
         }, 0.45, {100, 100}, {}},
        {"a view put up inside the first", [](ClickRowTest& t, viewtest::TouchLogView& a) {
             a.addSubview(t.logView("B", Rect{0, 0, 200, 200}));
         }, 0.45, {100, 100}, {}},
        {"a view put up away from the pointer", [](ClickRowTest& t, viewtest::TouchLogView&) {
             t.window->addSubview(t.logView("B", Rect{0, 400, 320, 100}));
         }, 0.45, {100, 100}, {"A began 1", "A ended 1"}},
        {"the first view taken out of the window", [](ClickRowTest&, viewtest::TouchLogView& a) { a.removeFromSuperview(); },
         0.45, {100, 100}, {}},
        {"the first view hidden over another", [](ClickRowTest& t, viewtest::TouchLogView& a) {
             t.window->insertSubview_atIndex(t.logView("B", Rect{0, 0, 320, 568}), 0);
             a.setHidden(true);
         }, 0.45, {100, 100}, {}},
        {"a window in front", [](ClickRowTest& t, viewtest::TouchLogView&) {
             auto front = std::make_shared<platform::ui::Window>();
             front->setWindowLevel(t.window->windowLevel() + 1);
             front->addSubview(t.logView("B", Rect{0, 0, 320, 568}));
             front->setHidden(false);
             t.keep = front;
         }, 0.45, {100, 100}, {}},
        {"after the double-click time: a click of its own", [](ClickRowTest& t, viewtest::TouchLogView&) {
             t.window->addSubview(t.logView("B", Rect{0, 0, 320, 568}));
         }, 0.5, {100, 100}, {"B began 1", "B ended 1"}},
        {"farther than the distance: a click of its own", [](ClickRowTest& t, viewtest::TouchLogView&) {
             t.window->addSubview(t.logView("B", Rect{0, 0, 320, 568}));
         }, 0.45, {133, 100}, {"B began 1", "B ended 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        clicks = ClickRow();
        log->clear();
        auto a = logView("A", Rect{0, 0, 320, 300});
        a->addSubview(logView("inner", Rect{120, 120, 40, 40}));
        window->addSubview(a);
        click({100, 100});
        ASSERT_EQ(*log, (Lines{"A began 1", "A ended 1"}));
        log->clear();
        if (c.change) c.change(*this, *a);
        EventInjector::wait(c.interval - 0.05);
        click(c.second);
        EXPECT_EQ(*log, c.reached);
        keep.reset();
    }
}

// A press that reached nothing begins no row: a click 0.3 s after a dropped one is a click of its
// own and lands, however the first was dropped.
TEST_F(ClickRowTest, AClickAfterOneThatReachedNothingLands) {
    struct Case {
        const char* name;
        std::function<void(ClickRowTest&)> dropping;  // runs before the first click
        std::function<void(ClickRowTest&)> over;      // runs once the first click is in
    } cases[] = {
        {"dropped while a screen slides",
         [](ClickRowTest& t) { t.change = platform::ui::ScreenChange::began(0.2); },
         [](ClickRowTest& t) {
             EventInjector::wait(0.2);
             platform::ui::ScreenChange::ended(t.change);
         }},
        {"on a window that takes no touches", [](ClickRowTest& t) { t.window->setUserInteractionEnabled(false); },
         [](ClickRowTest& t) { t.window->setUserInteractionEnabled(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        platform::ui::ScreenChange::resetForTesting();
        clicks = ClickRow();
        log->clear();
        window->addSubview(logView("A", Rect{0, 0, 320, 568}));
        const double first = platform::dispatch::Clock::now();
        c.dropping(*this);
        click({100, 100});
        ASSERT_EQ(*log, Lines{}) << "the first click was not dropped";
        c.over(*this);
        EventInjector::wait(first + 0.3 - platform::dispatch::Clock::now());
        click({100, 100});
        EXPECT_EQ(*log, (Lines{"A began 1", "A ended 1"}));
    }
}

// A later click of a row that reached nothing keeps the row: the next click is judged against the
// row's first view.
TEST_F(ClickRowTest, ARowIsJudgedByItsFirstPress) {
    auto a = logView("A", Rect{0, 0, 320, 568});
    window->addSubview(a);
    click({100, 100});
    EventInjector::wait(0.2);
    click({100, 100});
    window->addSubview(logView("B", Rect{0, 0, 320, 568}));
    EventInjector::wait(0.2);
    click({100, 100});
    EventInjector::wait(0.2);
    click({100, 100});
    EXPECT_EQ(*log, (Lines{"A began 1", "A ended 1", "A began 1", "A ended 1"}));
}

}  // namespace click_row_test
