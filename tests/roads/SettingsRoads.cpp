// Settings' pages served from outside, as a person opens them from home's settings button under
// the project's servers: Notices (the notice service's board), Help (its help pages) and Special
// Thanks (the help site's font credits) each show their page, not an error answer or a blank one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

struct SettingsRgb {
    double r, g, b;
};

// The root's rows once the list is dragged up from 500 to 200 (a drag that rests before it lifts
// moves the list with the finger, from the move that began it): Notices, Help and Special Thanks.
constexpr steps::Place kSettingsNoticesRow{160, 331};
constexpr steps::Place kSettingsHelpRow{160, 375};
constexpr steps::Place kSettingsSpecialThanksRow{160, 548};
// Below the page's top bar and title.
constexpr snapora::roads::Region kSettingsPageBody{20, 260, 280, 200};

// Waits until the region's mean colour is the page's background (the web process paints a page
// once it has loaded, which on a busy machine comes late); answers whether it did.
bool untilSettingsPageColour(Road& road, const snapora::roads::Region& region, SettingsRgb page) {
    const auto near = [&](const std::vector<double>& m) {
        return std::abs(m[0] - page.r) <= 12 && std::abs(m[1] - page.g) <= 12 && std::abs(m[2] - page.b) <= 12;
    };
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
        road.waitForStill(region, 2, 0.3);
        if (near(road.picture(region).meanColour())) return true;
    }
    return false;
}

}  // namespace

TEST(SettingsRoads, NoticesHelpAndSpecialThanksShowTheirPages) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    const struct {
        const char* name;
        steps::Place row;
        SettingsRgb background;
    } pages[] = {
        {"notices", kSettingsNoticesRow, {230, 255, 230}},
        {"help", kSettingsHelpRow, {255, 240, 204}},
        {"special thanks", kSettingsSpecialThanksRow, {255, 224, 240}},
    };
    steps::tap(road, steps::kHomeSettingsButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    // The list dragged up once; it keeps its place while its pages open and close.
    road.drag(160, 500, 160, 200, 12, 0.4);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        road.step(std::string(page.name) + "-row");
        const auto list = road.screen();
        steps::tap(road, page.row);
        EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, list)) << "the row opened nothing";
        road.waitForIdle();
        const bool shown = untilSettingsPageColour(road, kSettingsPageBody, page.background);
        road.step(page.name);
        EXPECT_TRUE(shown) << "the page did not show";
        steps::tap(road, steps::kSettingsBackButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
    }
    EXPECT_TRUE(road.isRunning());
}
