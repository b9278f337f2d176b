// First launch as a new user meets it: the welcome page, the skin chooser and the camera intro,
// then the live camera.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "roads/driver/Road.h"

using snapora::roads::Road;

TEST(FirstLaunchRoad, Explore) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(road.launch()) << road.error();
    road.step("launched");
    road.waitForStill({0, 0, 320, 568}, 20, 1.0);
    road.step("still");
    road.tap(160, 300);
    road.waitForIdle();
    road.step("after-welcome-tap");
    road.waitForStill({0, 0, 320, 568}, 20, 1.0);
    road.step("chooser");
    road.tap(160, 522);
    road.waitForIdle();
    road.waitForStill({0, 0, 320, 568}, 20, 1.0);
    road.step("after-select");
    for (int i = 0; i < 4; ++i) {
        road.drag(280, 300, 40, 300);
        road.waitForStill({0, 0, 320, 568}, 20, 1.0);
        road.step("swipe");
    }
    std::printf("%s\n", road.log().c_str());
}
