// A new user's first launch: the welcome page, the skin chooser and the camera intro (left by
// swiping past its end), then the live camera; no built screen's slot reported empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/FileLines.h"
#include "support/TestSupport.h"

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

namespace {

// The desktop the app sees: its applications from `dataDirs` only (the fixture's link opener
// stands for a browser and writes what it is handed to `inbox`/urls.log).
Road::Options welcomeDesktop(const std::string& dataDirs, const std::filesystem::path& inbox) {
    Road::Options options;
    options.environment["XDG_DATA_DIRS"] = dataDirs;
    options.environment["XDG_DATA_HOME"] = "/nonexistent/snapora-road-xdg-data";
    options.environment["XDG_CONFIG_HOME"] = "/nonexistent/snapora-road-xdg-config";
    options.environment["XDG_CONFIG_DIRS"] = "/nonexistent/snapora-road-xdg-config-dirs";
    options.environment["SNAPORA_SHARE_RECEIVED"] = inbox.string();
    return options;
}

double welcomeBrightness(const snapora::roads::Picture& picture) {
    const auto m = picture.meanColour();
    return (m[0] + m[1] + m[2]) / 3;
}

// The welcome page's upper half, outside the box of a message: the message dims it.
constexpr snapora::roads::Region kWelcomeTop{0, 40, 320, 150};
// The button of a one-button message in the middle of the screen.
constexpr steps::Place kWelcomeMessageButton{160, 311};

}  // namespace

// Terms and Privacy on the welcome page hand their pages, served by the project's terms server,
// to the desktop's browser, as the settings rows' links do; the welcome page stays as it was.
TEST(FirstLaunchRoad, TermsAndPrivacyLinksGoToTheBrowser) {
    const auto inbox = snapora::testing::makeTempDir("welcome-browser");
    Road road(welcomeDesktop(snapora::testing::fixturePath("share/xdg").string(), inbox));
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForStill({0, 440, 320, 128});
    road.step("welcome");
    const struct {
        steps::Place link;
        const char* path;
    } links[] = {{steps::kWelcomeTerms, "/terms/en/"}, {steps::kWelcomePrivacy, "/privacy/en/"}};
    std::size_t expected = 0;
    for (const auto& link : links) {
        SCOPED_TRACE(link.path);
        steps::tap(road, link.link);
        ++expected;
        EXPECT_TRUE(road.waitUntil([&] { return snapora::testing::completeLines(inbox / "urls.log").size() >= expected; }))
            << "the browser was handed nothing";
        const auto handed = snapora::testing::completeLines(inbox / "urls.log");
        ASSERT_EQ(handed.size(), expected);
        EXPECT_EQ(handed.back().rfind("https://127.0.0.1:", 0), 0u) << handed.back();
        EXPECT_NE(handed.back().find(link.path), std::string::npos) << handed.back();
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
    }
    // Both links were taken from the page in turn: nothing covered it after the first.
    road.expectNoLogLine("no application opens");
    EXPECT_TRUE(road.isRunning());
    steps::expectNoUnavailableBuiltScreens(road);
}

// Without a browser, each link says that it cannot be opened, and the message's button leads
// back to the welcome page.
TEST(FirstLaunchRoad, WithoutABrowserTheLinksSaySo) {
    const auto inbox = snapora::testing::makeTempDir("welcome-no-browser");
    Road road(welcomeDesktop("/nonexistent/snapora-road-xdg-data-dirs", inbox));
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForStill({0, 440, 320, 128});
    for (const steps::Place link : {steps::kWelcomeTerms, steps::kWelcomePrivacy}) {
        SCOPED_TRACE(link.x);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        const auto page = road.picture(kWelcomeTop);
        const double welcome = welcomeBrightness(page);
        steps::tap(road, link);
        ASSERT_TRUE(road.waitForChange(kWelcomeTop, page)) << "the tap showed nothing";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step("link-message");
        // The message fades in and out.
        EXPECT_TRUE(road.waitForPicture(kWelcomeTop, [&](const Picture& seen) { return welcomeBrightness(seen) < welcome * 0.9; }))
            << "no message dims the page";
        EXPECT_TRUE(road.logHas("welcome: no application opens https://127\\.0\\.0\\.1:"));
        road.waitForStill(kWelcomeTop);
        const double dimmed = welcomeBrightness(road.picture(kWelcomeTop));
        steps::tap(road, kWelcomeMessageButton);
        road.waitForIdle();
        EXPECT_TRUE(road.waitForPicture(kWelcomeTop, [&](const Picture& seen) { return welcomeBrightness(seen) > dimmed * 1.1; }))
            << "the message did not go";
    }
    EXPECT_FALSE(std::filesystem::exists(inbox / "urls.log"));
    EXPECT_TRUE(road.isRunning());
}
