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
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>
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

// The bar across the top of the window. The store pages slide as whole windows (the old page
// pushed out as the new one comes in), so part way through a slide the bar shows the moving
// page's bar moved sideways; a road that looked only for the old bar untouched at one end saw
// the slide's first few hundredths of a second, which a late first frame is past.
constexpr Region kBar{0, 0, 320, 40};

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int bit = 0; bit < 24; bit += 8) sum += std::abs(int((a >> bit) & 0xFF) - int((b >> bit) & 0xFF));
    return sum;
}

// Whether the look shows `bar` part way through a slide: moved right by 8 to 260 points (its
// left 60, the page's back or close button, still in sight). Judged by the bar's ink (its
// pixels away from its most common colour, the plain ground that matches at any shift): at some
// shift, a quarter point's steps between whole ones for a slide drawn between pixels, the look
// there shows each ink pixel within a mean level of 12. A page faded in place, or another page,
// is 30 or more away at every shift.
bool showsBarMoved(const Picture& look, const Picture& bar) {
    std::map<std::uint32_t, int> colours;
    for (const auto pixel : bar.pixels) ++colours[pixel];
    const auto ground = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < bar.width; ++x)
            if (channelDistance(bar.pixels[y * bar.width + x], ground) > 60) ink.emplace_back(x, y);
    for (int shift = 8; shift <= 260; ++shift)
        for (const double part : {0.0, 0.25, 0.5, 0.75}) {
            double sum = 0;
            int count = 0;
            for (const auto& [x, y] : ink) {
                const int at = x + shift;
                if (at + 1 >= look.width) continue;
                const std::uint32_t a = look.pixels[y * look.width + at], b = look.pixels[y * look.width + at + 1];
                const std::uint32_t want = bar.pixels[y * bar.width + x];
                for (int bit = 0; bit < 24; bit += 8) {
                    const double seen = ((a >> bit) & 0xFF) * (1 - part) + ((b >> bit) & 0xFF) * part;
                    sum += std::abs(seen - double((want >> bit) & 0xFF));
                }
                ++count;
            }
            if (count >= 40 && sum / (3.0 * count) < 12) return true;
        }
    return false;
}

// One push or pop watched: the looks at the bar between the page before and the page after, and
// whether one of them showed the moving page's bar part way across.
struct SlideWatch {
    int between = 0;
    bool slid = false;
};

// Watches the bar from a tap until the page after stands in the app's idle screen. `before` is
// the bar before the tap; the page coming in (`in`) or going out is the moving one. A slide
// lasts a few tenths of a second: a loaded machine may give the app no frame in it, or the road
// no look while one shows, and then `between` is 0 and the slide was not seen either way.
SlideWatch watchSlide(Road& road, const Picture& before, bool in) {
    constexpr double kSame = 12;
    std::vector<Picture> looks;
    const auto start = std::chrono::steady_clock::now();
    auto lastChange = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(Road::kHangLimit)) {
        Picture look = road.picture(kBar);
        if (look.empty()) continue;
        if (looks.empty() || look.difference(looks.back()) > 0) {
            looks.push_back(std::move(look));
            lastChange = std::chrono::steady_clock::now();
        } else if (looks.back().difference(before) > kSame &&
                   std::chrono::steady_clock::now() - lastChange > std::chrono::duration<double>(0.6)) {
            break;  // the bar stands as another page (or the slide stalls: the looks so far are judged)
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The page after, once the app is idle: its completion has run and it takes touches.
    road.waitForIdle(Road::kHangLimit);
    road.waitForStill(steps::kWholeScreen);
    const Picture after = road.picture(kBar);
    const Picture& moving = in ? after : before;
    SlideWatch watch;
    for (const auto& look : looks) {
        if (look.difference(before) <= kSame || look.difference(after) <= kSame) continue;
        ++watch.between;
        if (!watch.slid && showsBarMoved(look, moving)) watch.slid = true;
    }
    return watch;
}

// A push or pop whose slide the road saw no look of is made again; the page must be seen
// sliding in this many of those it was seen in between, and a page that never shows between
// (one that comes without a slide) fails after kSlideTries.
constexpr int kSlideAttempts = 3;
constexpr int kSlideTries = 12;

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
    const Picture frontBar = road.picture(kBar);
    bool slidIn = false;
    int judgedIn = 0, triesIn = 0;
    for (; triesIn < kSlideTries && judgedIn < kSlideAttempts && !slidIn; ++triesIn) {
        if (triesIn > 0) backToTheShopFront(road);
        // A plain tap, watched from the press on: the idle line before it says the app takes it.
        steps::tap(road, kFirstStoreButtonCentre);
        const SlideWatch watch = watchSlide(road, frontBar, true);
        if (watch.between > 0) ++judgedIn;
        slidIn = watch.slid;
    }
    EXPECT_TRUE(slidIn) << "the store page did not slide in (" << triesIn << " pushes, " << judgedIn << " seen between the pages)";
    road.waitForIdle();
    road.step("store-page");
    EXPECT_TRUE(road.waitForPicture(kCoverLeft, [](const Picture& seen) { return isStoreBlue(seen.meanColour()); })) << "no cover picture";
    EXPECT_TRUE(road.waitForPicture(kCoverMessage, [](const Picture& seen) { return whitePixels(seen) > 20; })) << "no cover message";

    // Back: the page slides out to the right, the shop front comes back.
    const Picture pageBar = road.picture(kBar);
    bool slidOut = false;
    int judgedOut = 0, triesOut = 0;
    for (; triesOut < kSlideTries && judgedOut < kSlideAttempts && !slidOut; ++triesOut) {
        if (triesOut > 0) {
            steps::tapUntilTaken(road, kFirstStoreButtonCentre);
            road.waitForStill(steps::kWholeScreen);
        }
        steps::tap(road, kStorePageBack);
        const SlideWatch watch = watchSlide(road, pageBar, false);
        if (watch.between > 0) ++judgedOut;
        slidOut = watch.slid;
    }
    EXPECT_TRUE(slidOut) << "the store page did not slide out (" << triesOut << " pops, " << judgedOut << " seen between the pages)";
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
