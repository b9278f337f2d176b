// platform::ui::ScreenChange: what the touch routing and the window know of screens sliding.
// Every animated push, pop, presentation and dismissal (NavigationController, ViewController)
// tells began() with its length, kTransitionDuration (0.35 s), standing in for the phone's rule
// that no touch is delivered while screens slide: a touch that begins before the change has run
// its course is dropped by Application's touch routing like an ignored one (sequences under way
// go on). The touch is judged by its own time stamp, so one read late (a busy main loop) that was
// made during the change is dropped too. Changes without animation have no such time.
// (The desktop window's double click needs nothing from here: platform/host/WindowHost gives a
// later click only to the view the first click reached.)
// Times are on the dispatch clock the change was timed on; a clock installed since knows nothing
// of it. Main thread only; Application::resetForTesting forgets it.
// Tests: tests/platform/ui/ScreenChangeTouchTest.cpp
#pragma once

namespace platform::ui {

class ScreenChange {
public:
    // An animated screen change starts now and runs `duration` seconds (0 or less: nothing; a
    // later change that ends sooner shortens nothing).
    static void began(double duration);
    // Whether a touch that begins at `timestamp` (dispatch clock) lands while a change runs.
    static bool covers(double timestamp);
    // Whether a change still runs now (the app's "the screen stood still" waits for it).
    static bool isRunning();
    static void resetForTesting();
};

}  // namespace platform::ui
