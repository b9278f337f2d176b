// The camera's stamp picker as a person meets it: the stamp menu's sticker button opens the
// picker on its first pack tab; a tap on SHOP shows the shop front with its header (the promotion
// banners and a button per store) although the store overview arrived while the pack tab showed.
// A store button brings the store's page over the whole window, showing the store's cover picture
// (fetched from the content server into the disk cache) and its message; the page's back button
// takes it away again. (How the pages slide is judged by the picker's unit tests, on a clock
// driven by hand.) On a pack tab, a pack's menu closes on a tap on the list beside it.
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

// The camera's bottom bar: its "more" button opens the second row, whose first button is the
// stamp mode; the stamp menu's first button (the sticker) opens the picker.
constexpr steps::Place kCameraMoreButton{290, 497};
constexpr steps::Place kCameraStampButton{32, 448};
constexpr steps::Place kStampMenuStickerButton{39, 458};
// The picker's tab menu under its bar: SHOP is the second tab, KIRAKIRA the fourth.
constexpr steps::Place kPickerShopTab{73, 66};
constexpr steps::Place kPickerKirakiraTab{172, 66};
// The shop header under the tab menu: two banners, then the store buttons, the first store's
// (its banner picture, drawn in the store's colour 0x2050A0) first.
constexpr Region kLeftBanner{60, 120, 40, 30};
constexpr Region kRightBanner{214, 120, 40, 30};
constexpr Region kBannerGap{158, 110, 4, 80};
constexpr Region kFirstStoreButton{20, 226, 280, 50};
constexpr steps::Place kFirstStoreButtonCentre{160, 252};
// The store page: the cover picture under its bar (its left edge, before its title) and the
// cover's message (white text on the right of the cover).
constexpr Region kCoverLeft{2, 50, 22, 130};
constexpr Region kCoverMessage{140, 110, 170, 36};
constexpr steps::Place kStorePageBack{27, 22};
// The first pack of KIRAKIRA (automatic): its menu button at the right of its header, the menu
// it opens below the button, a row's left margin beside the thumbnails.
constexpr steps::Place kFirstPackMenuButton{298, 106};
constexpr Region kPackMenu{228, 114, 86, 76};
constexpr steps::Place kListMargin{3, 200};

bool isStoreBlue(const std::vector<double>& mean) { return mean[2] > mean[0] + 60 && mean[2] > 120; }

int whitePixels(const Picture& picture) {
    int count = 0;
    for (auto pixel : picture.pixels)
        if (((pixel >> 16) & 0xFF) > 235 && ((pixel >> 8) & 0xFF) > 235 && (pixel & 0xFF) > 235) ++count;
    return count;
}

// The bar across the top of the window: the picker's (its close button, the frame and stamp
// switch) on the shop front, the store's own colours with the page's back button on its page.
constexpr Region kBar{0, 0, 320, 40};
// The store page in its final place: the page's back button (a white chevron on the bar) and its
// cover reaching both sides of the window. A page standing short of its place, or past it,
// shows the page under it at one side.
constexpr Region kStorePageBackChevron{17, 10, 20, 26};
constexpr Region kCoverRight{296, 50, 22, 40};

}  // namespace

TEST(StampShopRoad, TheCamerasPickerShowsTheShopHeaderAndAStorePageWithItsCover) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    steps::tap(road, kCameraMoreButton);
    road.waitForStill(steps::kCameraBottomBar);
    road.step("camera-more");
    steps::tap(road, kCameraStampButton);
    road.waitForStill(steps::kCameraBottomBar);
    road.step("stamp-menu");
    steps::tap(road, kStampMenuStickerButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("picker-default-tab");

    // SHOP: the header's banners and store buttons above the packs.
    const Picture packTab = road.picture(steps::kWholeScreen);
    steps::tap(road, kPickerShopTab);
    road.waitForIdle();
    EXPECT_TRUE(road.waitUntil([&] {
        road.waitForStill(steps::kWholeScreen, 2, 0.3);
        return isStoreBlue(road.picture(kFirstStoreButton).meanColour());
    })) << "no store button in the shop front's header";
    road.step("shop-front");
    EXPECT_GT(road.picture(steps::kWholeScreen).difference(packTab), 10);
    // The banners are two of the shop packs' pictures, drawn by chance: tiles of their own
    // colours left and right of the header's background, drawn as their pictures come in.
    const auto colourDistance = [&](const Region& a, const Region& b) {
        const auto x = road.picture(a).meanColour(), y = road.picture(b).meanColour();
        return std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]);
    };
    EXPECT_TRUE(road.waitUntil([&] { return colourDistance(kLeftBanner, kBannerGap) > 30; })) << "no left banner";
    EXPECT_TRUE(road.waitUntil([&] { return colourDistance(kRightBanner, kBannerGap) > 30; })) << "no right banner";

    // The first store's page, pushed over the whole window with its cover and message. How the
    // pages slide (in from the right in 0.35 s, out to the right in 0.3 s, touches off meanwhile)
    // is the picker's unit tests' to judge, on a clock driven by hand: a slide lasts a few tenths
    // of a second, and a starved app may draw none of its frames while the road looks. The road
    // judges where each push ends, as a person meets it: the app's idle line after the tap (the
    // slide has run its course and its completion has given the touches back), then the page
    // standing still in its final place.
    const Picture frontBar = road.picture(kBar);
    steps::tap(road, kFirstStoreButtonCentre);
    EXPECT_TRUE(road.waitForIdle(Road::kHangLimit)) << "the app did not come to rest after the store button";
    EXPECT_TRUE(road.waitForPicture(kCoverLeft, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); }))
        << "no cover picture at the window's left side";
    EXPECT_TRUE(road.waitForPicture(kCoverMessage, [](const Picture& seen) { return whitePixels(seen) > 20; })) << "no cover message";
    road.waitForStill(steps::kWholeScreen);
    road.step("store-page");
    EXPECT_TRUE(isStoreBlue(road.picture(kCoverRight).meanColour())) << "the cover does not reach the window's right side";
    EXPECT_GT(whitePixels(road.picture(kStorePageBackChevron)), 10) << "no back button at the page's top left";
    EXPECT_GT(road.picture(kBar).difference(frontBar), 30) << "the picker's bar still shows";

    // Back: the page goes, and the shop front stands where it stood, its bar as before the push.
    steps::tap(road, kStorePageBack);
    EXPECT_TRUE(road.waitForIdle(Road::kHangLimit)) << "the app did not come to rest after the back button";
    EXPECT_TRUE(road.waitForPicture(kFirstStoreButton, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); }))
        << "the shop front did not come back";
    road.waitForStill(steps::kWholeScreen);
    road.step("shop-front-again");
    EXPECT_LT(road.picture(kBar).difference(frontBar), 2) << "the shop front's bar is not back in its place";

    // A pack tab: a pack's menu, then a tap on the list beside the thumbnails closes it.
    steps::tap(road, kPickerKirakiraTab);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture closed = road.picture(kPackMenu);
    steps::tap(road, kFirstPackMenuButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("pack-menu");
    EXPECT_GT(road.picture(kPackMenu).difference(closed), 10) << "no pack menu opened";
    steps::tap(road, kListMargin);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("pack-menu-closed");
    EXPECT_LT(road.picture(kPackMenu).difference(closed), 1) << "the pack menu stayed open";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The store page's back double-clicked (0.45 s apart, within the desktop's double-click time):
// the first click closes the page and the picker's shop front comes back under the pointer, with
// its own close button there; the second click must not reach it. The picker stays on its shop
// front. Judged only when the X server stamped the two clicks within the double-click time; made
// again when it did not.
TEST(StampShopRoad, TheStorePagesBackDoubleClickedLeavesThePickerOnItsShopFront) {
    steps::whileTheDoubleClickFails([](bool& doubleClicked) {
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(steps::launchToCamera(road));
        steps::tap(road, kCameraMoreButton);
        road.waitForStill(steps::kCameraBottomBar);
        steps::tap(road, kCameraStampButton);
        road.waitForStill(steps::kCameraBottomBar);
        steps::tap(road, kStampMenuStickerButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        steps::tap(road, kPickerShopTab);
        road.waitForIdle();
        ASSERT_TRUE(road.waitForPicture(kFirstStoreButton, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); }))
            << "no store button in the shop front's header";
        steps::tap(road, kFirstStoreButtonCentre);
        ASSERT_TRUE(road.waitForPicture(kCoverLeft, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); }))
            << "the store page did not open";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("store-page");

        doubleClicked = road.doubleTap(kStorePageBack.x, kStorePageBack.y, 0.45);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        EXPECT_TRUE(isStoreBlue(road.picture(kFirstStoreButton).meanColour()))
            << "the picker's shop front is gone: the second click closed the picker";
    });
}
