// Home as a person uses it: Settings opened and closed leaves home as it was; the home button
// (F1) twice comes back to the same screen; Launcher Mode set to Home makes the next launch start
// on home; the campaign tile opens its page and is still there after a relaunch; a skin chosen
// in Home Design carries the only check of the skin list; Home Design's boxes are outlined; the
// skin list draws no lines between its rows; the first campaign comes into its tile whole.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr steps::Place kHomeDesignButton{238, 540}, kSkinRow{160, 355};

// How near (mean channel levels) the middle of the campaign tile at rest lies to its campaign's
// picture stretched by the road: 6 seen, the page behind lies 125 or more away, so a tile 10%
// short of whole is 18 away.
constexpr double kWholeCampaign = 12;

// How far the colours of two pixels lie apart (the sum of the channels' differences).
int apart(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

// Home -> Home Design (the palette button) -> Skin, each screen waited for until it stands still.
void openSkinList(Road& road) {
    steps::tap(road, kHomeDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    steps::tap(road, kSkinRow);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
}

}  // namespace

TEST(HomeRoad, SettingsOpenedAndClosedLeavesHomeAsItWas) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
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
    ASSERT_TRUE(steps::launchToHome(road));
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
    ASSERT_TRUE(steps::launchToHome(road));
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
    // The browser loads and draws the page in its own processes, long after the push on a busy
    // machine.
    std::vector<double> mean(3, 0);
    const bool shown = road.waitForPicture(body, [&](const Picture& seen) {
        mean = seen.meanColour();
        return std::abs(mean[0] - 224) <= 12 && std::abs(mean[1] - 232) <= 12 && std::abs(mean[2] - 255) <= 12;
    });
    road.step("campaign-page");
    EXPECT_TRUE(shown) << "the campaign's page did not show: " << mean[0] << ", " << mean[1] << ", " << mean[2];
}

// The next launch asks for the campaign list with the stored ETag and the server answers that
// nothing changed; home still shows the campaign tile, drawn from the stored list and its cached
// picture, instead of an empty place for the whole run.
TEST(HomeRoad, TheCampaignTileIsStillThereAfterARelaunch) {
    const snapora::roads::Region tile{170, 97, 100, 100};
    const snapora::roads::Region emptyStrip{0, 470, 200, 40};
    // How far the tile's mean colour lies from the page's plain background.
    const auto standsOut = [&](Road& road) {
        const auto shown = road.picture(tile).meanColour(), plain = road.picture(emptyStrip).meanColour();
        return std::abs(shown[0] - plain[0]) + std::abs(shown[1] - plain[1]) + std::abs(shown[2] - plain[2]);
    };
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    ASSERT_TRUE(road.waitUntil([&] { return standsOut(road) > 30; })) << "no campaign tile on the first launch";
    road.step("home");

    ASSERT_TRUE(road.quit()) << "SIGTERM did not end the app with status 0";
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    if (!steps::homeShows(road)) { ASSERT_TRUE(steps::cameraShows(road) && steps::cameraToHome(road)); }
    road.waitForStill(steps::kHomePanel, 30, 1);
    // The server's answer to the second launch's list request has come by then.
    ASSERT_TRUE(road.waitUntil([&] {
        const auto requests = road.contentRequests();
        return std::count(requests.begin(), requests.end(), std::string("GET /campaign/overview")) >= 2;
    }));
    // Its picture comes from the cache, read off the main thread.
    EXPECT_TRUE(road.waitUntil([&] { return standsOut(road) > 30; })) << "the campaign tile is missing after a relaunch";
    road.step("home-relaunched");
}

// Home Design (the palette button) -> Skin: the list shows the current skin (the first row)
// checked; a tap on the second row moves the check there, and the first row's check goes.
TEST(HomeRoad, AChosenSkinIsTheOnlyOneChecked) {
    constexpr steps::Place kSecondSkin{160, 398};
    // The check places of the first three rows, at the right end of each row.
    const snapora::roads::Region checks[] = {{272, 345, 24, 20}, {272, 388, 24, 20}, {272, 433, 24, 20}};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
    openSkinList(road);
    road.step("skin-list");
    // The third row is never checked here: what a row without a check shows.
    const Picture unchecked = road.picture(checks[2]);
    ASSERT_GT(road.picture(checks[0]).difference(unchecked), 2.5) << "the current skin shows no check";
    EXPECT_LT(road.picture(checks[1]).difference(unchecked), 1);

    steps::tap(road, kSecondSkin);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("skin-chosen");
    EXPECT_TRUE(road.waitForPicture(checks[1], [&](const Picture& seen) { return seen.difference(unchecked) > 2.5; }))
        << "the chosen skin shows no check";
    EXPECT_LT(road.picture(checks[0]).difference(unchecked), 1) << "the skin left keeps its check";
}

// Home Design's panels draw their rows as the boxes of the settings pages, outlined, not as
// stretched white lenses: along a box's left edge a line of another colour than its inside. The
// first menu's skin row, then the background panel's grid box and its blur row.
TEST(HomeRoad, TheHomeDesignPanelsShowOutlinedBoxes) {
    constexpr steps::Place kBackgroundRow{160, 400};
    // The strongest line among the box's first columns (the box starts at x 9), against the
    // box's inside: the outline is a line of its own colour around the filled box.
    const auto outline = [&](const Picture& screen, int y, int insideX) {
        int strongest = 0;
        for (int x = 9; x <= 11; ++x) strongest = std::max(strongest, apart(screen.at(x, y), screen.at(insideX, y)));
        return strongest;
    };
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, kHomeDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("home-design");
    const Picture menu = road.screen();
    EXPECT_GT(outline(menu, 355, 60), 12) << "the skin row has no outline";

    steps::tap(road, kBackgroundRow);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("background-panel");
    const Picture panel = road.screen();
    EXPECT_GT(outline(panel, 440, 60), 12) << "the grid box has no outline";
    EXPECT_GT(outline(panel, 458, 80), 12) << "the blur row has no outline";
}

// Home Design -> Skin: the rows are boxes with a margin of the panel's colour on each side and no
// line between them. A table's default row lines would show as grey ticks in the right margin at
// every row boundary; the left margin, which they never reach, is the panel's plain colour.
TEST(HomeRoad, TheSkinListShowsNoLinesBetweenItsRows) {
    // The list's first five rows (from 45 to 44 points apart) lie between these lines.
    constexpr int kTop = 340, kBottom = 556;
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
    openSkinList(road);
    road.step("skin-list");
    const Picture screen = road.screen();
    // The rows are there: the boxes stand out from the margins.
    ASSERT_GT(apart(screen.at(160, 400), screen.at(4, 400)), 12) << "no skin list on screen";
    int lines = 0;
    std::string where;
    for (int y = kTop; y <= kBottom; ++y) {
        // Right of the boxes (which end at x 311) against the plain left margin.
        const int strongest = std::max(apart(screen.at(314, y), screen.at(4, y)), apart(screen.at(317, y), screen.at(4, y)));
        if (strongest > 6) {
            ++lines;
            where += " " + std::to_string(y);
        }
    }
    EXPECT_EQ(lines, 0) << "lines in the right margin at y" << where;
}

// The first campaign a person sees on home comes into its tile once the server's list has it. The
// list is empty at first (the tile stays hidden); then it gets the fixture's campaigns, and the
// return to the foreground asks for them: the tile comes to stand showing one campaign's picture
// whole, the rest of home as before. (That it fades in rather than standing there at once is
// judged by home's unit tests at the moment the tile comes out of hiding: the fade lasts half a
// second, and a starved app may draw none of it while a road looks.)
TEST(HomeRoad, TheFirstCampaignComesIntoItsTileWhole) {
    // In home's panel (50, 97): the middle of the campaign tile (its 100 points show the picture
    // stretched; both fixture campaigns are opaque there, a circle and a square) and the draw and
    // collage row, which stands still.
    const snapora::roads::Region panel = steps::kHomePanel;
    const snapora::roads::Region tileMiddle{panel.x + 120 + 25, panel.y + 25, 50, 50}, steadyRow{panel.x, panel.y + 250, 220, 114};
    // The fixture's campaign pictures' middles, as the tile shows them.
    std::vector<Picture> campaigns;
    for (const auto& entry : std::filesystem::directory_iterator(snapora::testing::binaryDir() / "deco-catalogue" / "res" / "campaign")) {
        const auto picture = Picture::loadImageFile(entry.path() / "campaign.png");
        if (!picture) continue;
        Picture middle{picture->width / 2, picture->height / 2, {}};
        for (int y = picture->height / 4; y < picture->height / 4 + middle.height; ++y)
            for (int x = picture->width / 4; x < picture->width / 4 + middle.width; ++x) middle.pixels.push_back(picture->at(x, y));
        campaigns.push_back(middle.scaled(tileMiddle.width, tileMiddle.height));
    }
    ASSERT_EQ(campaigns.size(), 2u) << "the fixture's campaign pictures";
    const auto nearestCampaign = [&](const Picture& seen) {
        double nearest = 255;
        for (const auto& campaign : campaigns) nearest = std::min(nearest, seen.difference(campaign));
        return nearest;
    };
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    road.setContent("/campaign/overview", R"({"result":{"campaigns":[]}})");
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    road.waitForStill(panel, 30, 1);
    road.step("home-without-campaign");
    const Picture behind = road.picture(tileMiddle), steady = road.picture(steadyRow);
    ASSERT_GT(nearestCampaign(behind), kWholeCampaign * 3) << "the page behind the tile looks like a campaign";

    road.setContent("/campaign/overview",
                    snapora::testing::readFile(snapora::testing::binaryDir() / "deco-catalogue" / "campaign" / "overview.json"));
    road.key(XK_F1);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, road.screen(), 5)) << "the app did not go to the background";
    road.key(XK_F1);
    EXPECT_TRUE(road.waitForPicture(tileMiddle, [&](const Picture& seen) { return nearestCampaign(seen) < kWholeCampaign; }))
        << "no campaign's picture stands whole in the tile (" << nearestCampaign(road.picture(tileMiddle)) << " from the nearest)";
    road.waitForStill(panel, 30, 1);
    road.step("home-with-campaign");
    EXPECT_LT(nearestCampaign(road.picture(tileMiddle)), kWholeCampaign) << "the campaign did not stay";
    EXPECT_LT(road.picture(steadyRow).difference(steady), 1.5) << "home did not stand as before";
}
