// Home as a person uses it: Settings opened and closed leaves home as it was; the home button
// (F1) twice comes back to the same screen; Launcher Mode set to Home makes the next launch start
// on home; the campaign tile opens its page.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

TEST(HomeRoad, SettingsOpenedAndClosedLeavesHomeAsItWas) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    const auto steady = steps::homeSteadyPictures(road);
    const Picture home = road.screen();
    steps::tap(road, steps::kHomeSettingsButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5));
    road.step("settings");
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForChange(steps::kWholeScreen, road.screen(), 5);
    road.waitForIdle();
    road.step("home-again");
    EXPECT_TRUE(steps::homeShows(road));
    steps::expectHomeAsBefore(road, steady);
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(HomeRoad, TheHomeButtonTwiceComesBackWhereItWas) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    const auto steady = steps::homeSteadyPictures(road);
    const Picture home = road.screen();
    road.key(XK_F1);
    // The window shows the last frame darkened while the app is in the background.
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5));
    const auto dark = road.screen().meanColour();
    const auto lit = home.meanColour();
    EXPECT_LT(dark[0] + dark[1] + dark[2], lit[0] + lit[1] + lit[2]);
    road.key(XK_F1);
    road.waitForChange(steps::kWholeScreen, road.screen(), 5);
    road.waitForIdle();
    EXPECT_TRUE(steps::homeShows(road));
    steps::expectHomeAsBefore(road, steady);
}

// The router keeps the last entry used as the start type: with Launcher Mode on Home and the app
// ended on home, the next launch shows home.
TEST(HomeRoad, LauncherModeHomeStartsTheNextLaunchOnHome) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    steps::tap(road, steps::kHomeSettingsButton);
    road.waitForIdle();
    steps::tap(road, steps::kSettingsLauncherModeRow);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("launcher-mode");
    steps::tap(road, steps::kLauncherModeHomeRow);
    road.waitForIdle();
    road.step("launcher-mode-home");
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    EXPECT_TRUE(steps::homeShows(road));
    ASSERT_TRUE(road.quit()) << "SIGTERM did not end the app with status 0";
    ASSERT_TRUE(road.launch()) << road.error();
    road.step("relaunched");
    EXPECT_TRUE(steps::homeShows(road)) << "the next launch did not start on home";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The campaign tile (the panel's first row, right) opens the campaign's page from the content
// server in the browser (a pale blue-violet page, 224, 232, 255), not an address on a port where
// nothing listens.
TEST(HomeRoad, TheCampaignTileOpensItsPage) {
    constexpr steps::Place kCampaignTile{220, 150};
    const snapora::roads::Region body{20, 200, 280, 200};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    road.waitForStill(steps::kHomePanel, 30, 1);
    road.step("home");
    const Picture home = road.screen();
    steps::tap(road, kCampaignTile);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "the campaign tile opened nothing";
    road.waitForIdle();
    auto mean = road.picture(body).meanColour();
    const auto page = [](const std::vector<double>& m) {
        return std::abs(m[0] - 224) <= 12 && std::abs(m[1] - 232) <= 12 && std::abs(m[2] - 255) <= 12;
    };
    for (const auto start = std::chrono::steady_clock::now();
         !page(mean) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
        road.waitForStill(body, 2, 0.3);
        mean = road.picture(body).meanColour();
    }
    road.step("campaign-page");
    EXPECT_TRUE(page(mean)) << "the campaign's page did not show: " << mean[0] << ", " << mean[1] << ", " << mean[2];
}
