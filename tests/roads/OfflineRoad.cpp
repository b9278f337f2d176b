// With no server at all (scripts/app --offline): the first launch still reaches the live camera
// and home, and the app keeps running.
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

TEST(OfflineRoad, FirstLaunchReachesTheCameraAndHomeWithNoServer) {
    Road road(Road::Options{.servers = false});
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    EXPECT_TRUE(steps::cameraToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    EXPECT_TRUE(road.isRunning());
    steps::expectNoUnavailableBuiltScreens(road);
    EXPECT_TRUE(road.quit());
}
