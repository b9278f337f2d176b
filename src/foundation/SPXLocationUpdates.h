// SPXLocationUpdates: the application's location updates (for the shot's place in its metadata)
// as the screens below the application layer start and stop them: the camera while it shows.
// The application delegate installs its own start and stop at launch; until then, and in a
// process without one (tests, tools), both do nothing.
// Main thread. Tests: tests/camera/SPXCameraViewControllerTest.cpp
#pragma once

#include <functional>

class SPXLocationUpdates {
public:
    using Handler = std::function<void()>;

    // Replaces both handlers (nullptr: nothing).
    static void setHandlers(Handler start, Handler stop);
    static void start();
    static void stop();
};
