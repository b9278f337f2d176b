// A new user's first launch: the welcome page, the skin chooser and the camera intro (left by
// swiping past its end), then the live camera; no built screen's slot reported empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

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

// Terms and Privacy on the welcome page show their pages, served by the project's terms server
// (pale blue pages), over the welcome page, which stays until a tap elsewhere closes it.
TEST(FirstLaunchRoad, TermsAndPrivacyLinksShowTheirPages) {
    const steps::Place links[] = {steps::kWelcomeTerms, steps::kWelcomePrivacy};
    for (const steps::Place link : links) {
        SCOPED_TRACE(link.x);
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(road.launch()) << road.error();
        road.waitForStill({0, 440, 320, 128});
        road.step("welcome");
        const auto before = road.screen();
        road.tap(link.x, link.y);
        road.waitForChange(steps::kWholeScreen, before);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("link page");
        // The page's body below the browser's top bar: pale blue (230, 240, 255). The web process
        // paints it once the page has loaded, which on a busy machine can come after the browser
        // stood still: look again until it shows or the time is up.
        const snapora::roads::Region body{20, 200, 280, 200};
        const auto paleBlue = [](const std::vector<double>& m) {
            return std::abs(m[0] - 230) <= 12 && std::abs(m[1] - 240) <= 12 && std::abs(m[2] - 255) <= 12;
        };
        auto mean = road.picture(body).meanColour();
        for (const auto start = std::chrono::steady_clock::now();
             !paleBlue(mean) && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(Road::kHangLimit);) {
            road.waitForStill(body, 2, 0.3);
            mean = road.picture(body).meanColour();
        }
        EXPECT_NEAR(mean[0], 230, 12);
        EXPECT_NEAR(mean[1], 240, 12);
        EXPECT_NEAR(mean[2], 255, 12);
        EXPECT_TRUE(road.isRunning());
        steps::expectNoUnavailableBuiltScreens(road);
    }
}

// The terms server stops before the link is tapped: the browser comes up and settles on its
// error view (no page, no endless spinner, not a blank page), and the app keeps running.
TEST(FirstLaunchRoad, TermsLinkWithItsServerGoneSettlesOnTheErrorView) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForStill({0, 440, 320, 128});
    road.stopServers();
    const auto welcome = road.screen();
    steps::tap(road, steps::kWelcomeTerms);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, welcome)) << "nothing came up for the link";
    road.waitForIdle();
    EXPECT_TRUE(road.waitForStill(steps::kWholeScreen, Road::kHangLimit, 1)) << "the screen never settled (a spinner that does not stop?)";
    // A still "Loading..." page is the web process still at work on a busy machine: wait for the
    // error view's red badge (checked below) as long as a hang allows.
    road.waitUntil([&] {
        const auto badge = road.picture({150, 235, 20, 20}).meanColour();
        return badge[0] > badge[2] + 80;
    });
    road.step("link error");
    const auto body = road.picture({20, 120, 280, 300});
    const auto mean = body.meanColour();
    EXPECT_FALSE(std::abs(mean[0] - 230) < 12 && std::abs(mean[1] - 240) < 12 && std::abs(mean[2] - 255) < 12)
        << "the page showed although its server was gone";
    // Not a blank page: the error view's red badge in the middle of the page.
    const auto badge = road.picture({150, 235, 20, 20}).meanColour();
    EXPECT_GT(badge[0], badge[2] + 80) << "no error view where the page would be";
    EXPECT_TRUE(road.isRunning());
    steps::expectNoUnavailableBuiltScreens(road);
}
