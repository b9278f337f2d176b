// Settings' pages served from outside, as a person opens them from home's settings button under
// the project's servers: Notices (the notice service's board), Help (its help pages) and Special
// Thanks (the help site's font credits) each show their page, not an error answer or a blank one.
// A notice and a help entry tapped in their lists open their own pages.
// The rating and other-app rows: at a desktop with a browser each hands its link to it (the
// store's review page as its web page); at one without, each says the link cannot be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/FileLines.h"
#include "support/TestSupport.h"
#include "tools/content-server/ContentServer.h"

using snapora::roads::Road;
using snapora::roads::Picture;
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
// A web page's area under the top bar, and the first link of the notice board's and the help's
// lists.
constexpr snapora::roads::Region kSettingsPageArea{0, 64, 320, 300};
constexpr steps::Place kNoticeFirstEntry{100, 160};
constexpr steps::Place kHelpFirstEntry{90, 160};
constexpr snapora::roads::Region kSettingsEntryFoot{20, 420, 280, 120};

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

// The rating row ("Rate it now!") and the other camera app's row below it, on the unscrolled list.
constexpr steps::Place kSettingsRateRow{160, 496};
constexpr steps::Place kSettingsOtherAppRow{160, 541};
// The list's top rows, outside the box of a message: the message dims them.
constexpr snapora::roads::Region kSettingsTopRows{0, 70, 320, 150};
// The button of a one-button message in the middle of the screen.
constexpr steps::Place kMessageButton{160, 311};

double settingsBrightness(const snapora::roads::Picture& picture) {
    const auto m = picture.meanColour();
    return (m[0] + m[1] + m[2]) / 3;
}

// The desktop the app sees: its applications from `dataDirs` only, none of the user's or the
// machine's choices.
Road::Options settingsDesktop(const std::string& dataDirs, const std::filesystem::path& inbox) {
    Road::Options options;
    options.environment["XDG_DATA_DIRS"] = dataDirs;
    options.environment["XDG_DATA_HOME"] = "/nonexistent/snapora-road-xdg-data";
    options.environment["XDG_CONFIG_HOME"] = "/nonexistent/snapora-road-xdg-config";
    options.environment["XDG_CONFIG_DIRS"] = "/nonexistent/snapora-road-xdg-config-dirs";
    options.environment["SNAPORA_SHARE_RECEIVED"] = inbox.string();
    return options;
}

bool openSettingsRoot(Road& road) {
    if (!steps::launchToHome(road)) return false;
    steps::tap(road, steps::kHomeSettingsButton);
    road.waitForIdle();
    return road.waitForStill(steps::kWholeScreen, 30, 1);
}

}  // namespace

namespace {

// How far a list moved up between two screens: the shift, 0 to `most` points, that best lays the
// band of `before` around y onto `after`, with how well it fits (mean channel difference).
std::pair<int, double> settingsListShift(const snapora::roads::Picture& before, const snapora::roads::Picture& after,
                                         int y, int most) {
    std::pair<int, double> best{0, 255};
    for (int shift = 0; shift <= most; ++shift) {
        double sum = 0;
        int count = 0;
        for (int row = y - 30; row < y + 30; ++row) {
            if (row - shift < 70) continue;  // under the top bar
            for (int x = 0; x < before.width; x += 2) {
                const std::uint32_t p = before.at(x, row), q = after.at(x, row - shift);
                for (int channel : {16, 8, 0}) sum += std::abs(int((p >> channel) & 0xFF) - int((q >> channel) & 0xFF));
                count += 3;
            }
        }
        if (count > 0 && sum / count < best.second) best = {shift, sum / count};
    }
    return best;
}

}  // namespace

// A person with a mouse presses a row, rests on it past the list's touch delay, then draws the
// list up: the list follows the pointer, on the Language page and on Settings, and the row opens
// nothing (the rows stand as they were, unlit, the top bar keeps its title).
TEST(SettingsRoads, AListDrawnFromARowThatWasRestedOnScrolls) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openSettingsRoot(road));
    constexpr snapora::roads::Region kTopBar{60, 20, 200, 44};
    constexpr steps::Place kLanguageRow{160, 190};
    const struct {
        const char* name;
        int fromY, toY;
    } lists[] = {
        {"language", 480, 240},
        {"settings", 500, 200},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        if (std::string(list.name) == "language") {
            steps::tap(road, kLanguageRow);
        } else {
            steps::tap(road, steps::kSettingsBackButton);
        }
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step(std::string(list.name) + "-list");
        const auto before = road.screen();
        const auto topBar = road.picture(kTopBar);

        road.press(160, list.fromY);
        road.waitForIdle();
        // The person's rest on the row, once the app has the press: twice the list's touch delay,
        // so the row's button has the touch before the pointer moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        road.moveTo(160, list.fromY, 160, list.toY);
        road.waitForIdle();
        // Still before lifting, so the list does not fling on.
        road.waitForStill(steps::kWholeScreen, 20, 0.4);
        road.release();
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step(std::string(list.name) + "-drawn");

        const int drawn = list.fromY - list.toY;
        const auto [shift, fit] = settingsListShift(before, road.screen(), list.fromY, drawn);
        EXPECT_GE(shift, drawn * 8 / 10) << "the list did not follow the pointer";
        EXPECT_LT(fit, 1.5) << "the drawn rows do not look as they did (lit, or another page)";
        road.expectPicture(kTopBar, topBar, 1);  // no page opened
    }
    EXPECT_TRUE(road.isRunning());
}

// With a browser (the fixture's link opener stands for it), the rating row opens the store's
// review page of the app as its web page and the other-app row the campaign link that leads to
// the other app's store page; neither leaves a message behind.
TEST(SettingsRoads, TheRatingAndOtherAppRowsOpenTheirPagesInTheBrowser) {
    const auto inbox = snapora::testing::makeTempDir("settings-browser");
    Road road(settingsDesktop(snapora::testing::fixturePath("share/xdg").string(), inbox));
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openSettingsRoot(road));
    const double listBrightness = settingsBrightness(road.picture(kSettingsTopRows));
    const struct {
        const char* name;
        steps::Place row;
        const char* start;
        const char* part;
    } rows[] = {
        {"rating", kSettingsRateRow, "https://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews?",
         "&id=1000000000"},
        {"other app", kSettingsOtherAppRow, "https://campaign.snapora.example/redirect?tid=", "&cm=beauty_popup"},
    };
    std::size_t expected = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        steps::tap(road, row.row);
        ++expected;
        EXPECT_TRUE(road.waitUntil([&] { return snapora::testing::completeLines(inbox / "urls.log").size() >= expected; }))
            << "the browser was handed nothing";
        const auto handed = snapora::testing::completeLines(inbox / "urls.log");
        ASSERT_EQ(handed.size(), expected);
        EXPECT_EQ(handed.back().rfind(row.start, 0), 0u) << handed.back();
        EXPECT_NE(handed.back().find(row.part), std::string::npos) << handed.back();
        road.waitForIdle();
        EXPECT_TRUE(road.waitForPicture(kSettingsTopRows,
                                        [&](const Picture& seen) { return std::abs(settingsBrightness(seen) - listBrightness) <= 5; }))
            << "a message covers the list";
    }
    road.expectNoLogLine("no application opens");
    EXPECT_TRUE(road.isRunning());
}

// Without a browser or a store, each row says its link cannot be opened, and the message's button
// leads back to the list.
TEST(SettingsRoads, TheRatingAndOtherAppRowsSayWhenNothingOpensTheirLinks) {
    const auto inbox = snapora::testing::makeTempDir("settings-no-browser");
    Road road(settingsDesktop("/nonexistent/snapora-road-xdg-data-dirs", inbox));
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openSettingsRoot(road));
    const auto list = road.picture(kSettingsTopRows);
    const double listBrightness = settingsBrightness(list);
    const struct {
        const char* name;
        steps::Place row;
        const char* logged;
    } rows[] = {
        {"rating", kSettingsRateRow, "no application opens itms-apps://"},
        {"other app", kSettingsOtherAppRow, "no application opens https://campaign\\.snapora\\.example/redirect"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        steps::tap(road, row.row);
        ASSERT_TRUE(road.waitForChange(kSettingsTopRows, list)) << "the tap showed nothing";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step(std::string(row.name) + "-message");
        // The message dims the whole screen around its box (fading in, and out again).
        EXPECT_TRUE(road.waitForPicture(kSettingsTopRows, [&](const Picture& seen) { return settingsBrightness(seen) < listBrightness * 0.7; }))
            << "no message covers the list";
        EXPECT_TRUE(road.logHas(row.logged));
        steps::tap(road, kMessageButton);
        road.waitForIdle();
        EXPECT_TRUE(road.waitForPicture(kSettingsTopRows,
                                        [&](const Picture& seen) { return std::abs(settingsBrightness(seen) - listBrightness) <= 5; }))
            << "the message did not go";
    }
    EXPECT_FALSE(std::filesystem::exists(inbox / "urls.log"));
    EXPECT_TRUE(road.isRunning());
}

TEST(SettingsRoads, NoticesHelpAndSpecialThanksShowTheirPages) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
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

// The notice board's first entry and the help's first topic, tapped in their lists: the app asks
// the notice service for that entry, and its own page replaces the list.
TEST(SettingsRoads, ANoticeAndAHelpEntryOpenTheirOwnPages) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openSettingsRoot(road));
    road.drag(160, 500, 160, 200, 12, 0.4);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    const struct {
        const char* name;
        steps::Place row;
        SettingsRgb background;
        steps::Place entry;  // the list's first link
        const char* parameter;
    } lists[] = {
        {"notices", kSettingsNoticesRow, {230, 255, 230}, kNoticeFirstEntry, "documentId"},
        {"help", kSettingsHelpRow, {255, 240, 204}, kHelpFirstEntry, "contentId"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        steps::tap(road, list.row);
        road.waitForIdle();
        ASSERT_TRUE(untilSettingsPageColour(road, kSettingsPageBody, list.background)) << "the list did not show";
        road.step(std::string(list.name) + "-list");
        const auto listPage = road.picture(kSettingsPageArea);
        steps::tap(road, list.entry);
        const auto asked = [&] {
            for (const auto& request : road.noticeService()->requests())
                if (request.queryValue(list.parameter)) return true;
            return false;
        };
        for (const auto start = std::chrono::steady_clock::now();
             !asked() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);)
            road.waitForIdle(1);
        EXPECT_TRUE(asked()) << "the entry was not asked for";
        EXPECT_TRUE(road.waitForChange(kSettingsPageArea, listPage)) << "the entry's page did not replace the list";
        road.waitForIdle();
        // Still the service's page (not an error answer): its background below the entry's text.
        EXPECT_TRUE(untilSettingsPageColour(road, kSettingsEntryFoot, list.background));
        road.step(list.name);
        steps::tap(road, steps::kSettingsBackButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
    }
    EXPECT_TRUE(road.isRunning());
}
