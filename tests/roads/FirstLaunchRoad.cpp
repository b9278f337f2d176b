// A new user's first launch: the welcome page, the skin chooser and the camera intro (left by
// swiping past its end), then the live camera; no built screen's slot reported empty.
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

TEST(FirstLaunchRoad, WelcomeSkinChooserAndCameraIntroLeadToTheLiveCamera) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road)) << "the live camera did not show after the intro";
    steps::expectNoUnavailableBuiltScreens(road);
    EXPECT_TRUE(road.quit());
}

// The camera is the first screen again on the next launch: the welcome page, chooser and intro
// are shown once.
TEST(FirstLaunchRoad, TheSecondLaunchGoesStraightToTheCamera) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    ASSERT_TRUE(road.quit());
    ASSERT_TRUE(road.launch()) << road.error();
    EXPECT_TRUE(steps::cameraShows(road));
    steps::expectNoUnavailableBuiltScreens(road);
}
