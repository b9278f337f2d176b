// platform::ui::ScreenChange: what the touch routing and the window know of screens coming and
// going. Every push, pop, presentation, dismissal, root change and dialog shown or taken away
// (NavigationController, ViewController, Window, AlertOverlayWindow) tells began(), animated or
// not; the app's own slides and fades come with one of those (a layer transition over an
// unanimated change), so they are counted too. A view put in front of a screen in answer to a
// click (alert boxes, menus, pop-ups; see coverScreenWith) tells began(0) as it comes into sight
// and as it leaves it.
// - An animated change stands in for the phone's rule that no touch is delivered while screens
//   slide: a touch that begins before it has run its course (kTransitionDuration, 0.35 s) is
//   dropped by Application's touch routing like an ignored one (sequences under way go on). The
//   touch is judged by its own time stamp, so one read late (a busy main loop) that was made
//   during the change is dropped too. Changes without animation have no such time.
// - count() numbers every change, animated or not: the desktop window (platform/host/WindowHost)
//   lets no second click of a double click reach a screen that came after the first click, however
//   long after the change it is made or read.
// Times are on the dispatch clock the change was timed on; a clock installed since knows nothing
// of it. Main thread only; Application::resetForTesting forgets it.
// Tests: tests/platform/ui/ScreenChangeTouchTest.cpp, tests/platform/host/WindowHostTest.cpp
#pragma once

#include <cstdint>

namespace platform::ui {

class View;

class ScreenChange {
public:
    // A screen change starts now and, animated, runs `duration` seconds (0: without animation; a
    // later change that ends sooner shortens nothing).
    static void began(double duration);
    // Whether a touch that begins at `timestamp` (dispatch clock) lands while a change runs.
    static bool covers(double timestamp);
    // Whether a change still runs now (the app's "the screen stood still" waits for it).
    static bool isRunning();
    // How many changes have begun so far, with or without animation.
    static std::uint64_t count();
    // Marks a view put in front of a screen in answer to a click (an alert box, a menu, a
    // pop-up), which takes the screen's clicks while it is in sight: from now on its coming into
    // sight (into a window, shown, alpha above 0) and its leaving it (out of the window, hidden,
    // a fade to 0 as it starts) are screen changes, as a push or a dialog are, so the second
    // click of a double click never reaches what the first one brought up or took away. Kept
    // until the view goes or is unmarked (covers false).
    static void coverScreenWith(const View& view, bool covers = true);
    static bool coversScreen(const View& view);
    static void resetForTesting();
};

}  // namespace platform::ui
