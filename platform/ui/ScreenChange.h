// platform::ui::ScreenChange: what the touch routing and the window know of screens sliding.
// Every animated push, pop, presentation and dismissal (NavigationController, ViewController)
// tells began() with its length, kTransitionDuration (0.35 s), and ended() once its end (the
// completion that puts the screens in their places) has run, standing in for the phone's rule
// that no touch is delivered while screens slide: a touch that begins before the change has
// ended is dropped by Application's touch routing like an ignored one (sequences under way go
// on). The change lasts until its end has run, however late a busy main loop runs it, and never
// less than its nominal length. The touch is judged by its own time stamp, so one read late (a
// busy main loop) that was made during the change is dropped too. Changes without animation have
// no such time.
// A change whose end never runs must not freeze the app: kHangBound seconds past its nominal end
// it is said in the log and counts as ended.
// (The desktop window's double click needs nothing from here: platform/host/WindowHost gives a
// later click only to the view the first click reached.)
// Times are on the dispatch clock the change was timed on; a clock installed since knows nothing
// of it. Main thread only; Application::resetForTesting forgets it.
// Tests: tests/platform/ui/ScreenChangeTouchTest.cpp
#pragma once

#include <cstdint>

namespace platform::ui {

class ScreenChange {
public:
    using Id = std::uint64_t;

    // How long past its nominal end a change whose end has not run still holds touches back.
    static constexpr double kHangBound = 5.0;

    // An animated screen change starts now, nominally `duration` seconds long; answers the id to
    // hand to ended() when its end has run (0 for a duration of 0 or less: nothing began).
    static Id began(double duration);
    // The change's end has run (0, or a change already over or forgotten: nothing).
    static void ended(Id id);
    // Whether a touch that begins at `timestamp` (dispatch clock) lands while a change runs.
    static bool covers(double timestamp);
    // Whether a change still runs now (the app's "the screen stood still" waits for it).
    static bool isRunning();
    static void resetForTesting();
};

}  // namespace platform::ui
