// The camera's stamp picker as a person meets it: the stamp menu's sticker button opens the
// picker on its first pack tab; a tap on SHOP shows the shop front with its header (the promotion
// banners and a button per store) although the store overview arrived while the pack tab showed.
// A store button slides the store's page in from the right, showing the store's cover picture
// (fetched from the content server into the disk cache) and its message; the page's back button
// slides it out again. On a pack tab, a pack's menu closes on a tap on the list beside it.
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

#include <chrono>
#include <cmath>
#include <thread>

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
// The store page: its bar, the cover picture under it (its left edge, before its title) and the
// cover's message (white text on the right of the cover).
constexpr Region kBarLeft{0, 0, 60, 40};
constexpr Region kBarRight{260, 0, 60, 40};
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

// Watches the window while a screen slides sideways from one bar to another: YES once a picture
// held the old bar on one side and the new one on the other. Stops when the new bar covers both
// sides (or at the hang limit).
bool seenSliding(Road& road, const Picture& oldLeft, const Picture& oldRight, bool toTheLeft) {
    constexpr double kSame = 12;
    const auto start = std::chrono::steady_clock::now();
    bool mixed = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(Road::kHangLimit)) {
        const Picture left = road.picture(kBarLeft), right = road.picture(kBarRight);
        const bool leftOld = left.difference(oldLeft) < kSame, rightOld = right.difference(oldRight) < kSame;
        // Sliding in from the right the new screen reaches the right side first; out to the
        // right (the old screen pushed from the left) the left side changes first.
        if (toTheLeft ? (leftOld && !rightOld) : (!leftOld && rightOld)) mixed = true;
        if (!leftOld && !rightOld) {
            road.waitForStill(steps::kWholeScreen);
            return mixed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return mixed;
}

// A slide lasts a few tenths of a second. On a loaded machine the app may draw it in one or two
// late frames and the road, starved too, may look between them, so a slide not seen is made
// again: the page must be seen sliding once in this many pushes (or pops).
constexpr int kSlideAttempts = 3;

// From a store page back to the shop front, the slide not judged.
void backToTheShopFront(Road& road) {
    steps::tap(road, kStorePageBack);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

}  // namespace

TEST(StampShopRoad, TheCamerasPickerShowsTheShopHeaderAndStorePagesSlideWithTheirCover) {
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

    // The first store's page slides in from the right with its cover and message.
    const Picture barLeft = road.picture(kBarLeft), barRight = road.picture(kBarRight);
    bool slidIn = false;
    for (int attempt = 0; attempt < kSlideAttempts && !slidIn; ++attempt) {
        if (attempt > 0) backToTheShopFront(road);
        steps::tap(road, kFirstStoreButtonCentre);
        slidIn = seenSliding(road, barLeft, barRight, true);
    }
    EXPECT_TRUE(slidIn) << "the store page did not slide in";
    road.waitForIdle();
    road.step("store-page");
    EXPECT_TRUE(road.waitForPicture(kCoverLeft, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); })) << "no cover picture";
    EXPECT_TRUE(road.waitForPicture(kCoverMessage, [](const Picture& seen) { return whitePixels(seen) > 20; })) << "no cover message";

    // Back: the page slides out to the right, the shop front comes back.
    const Picture pageLeft = road.picture(kBarLeft), pageRight = road.picture(kBarRight);
    bool slidOut = false;
    for (int attempt = 0; attempt < kSlideAttempts && !slidOut; ++attempt) {
        if (attempt > 0) {
            steps::tap(road, kFirstStoreButtonCentre);
            road.waitForIdle();
            road.waitForStill(steps::kWholeScreen);
        }
        steps::tap(road, kStorePageBack);
        slidOut = seenSliding(road, pageLeft, pageRight, false);
    }
    EXPECT_TRUE(slidOut) << "the store page did not slide out";
    road.waitForIdle();
    road.step("shop-front-again");
    EXPECT_TRUE(road.waitForPicture(kFirstStoreButton, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); }))
        << "the shop front did not come back";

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
