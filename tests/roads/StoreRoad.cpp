// From the editor's stamp picker (it opens on the shop front), a pack that is not downloaded yet: its detail page, Download,
// the progress page, "Download Complete", and the pack's stamps in the picker, one placed on the
// photo. The package comes from the content server on 127.0.0.1 as a zip and is unpacked and
// installed by the app.
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PngCodec.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

// The picker's first pack tab lists package packs with a download button on their row.
// The second pack of the first pack tab is a package pack: its row's download button.
constexpr steps::Place kPickerDownloadRow{267, 515};
// The page's Download button, under the size line (whole, on one line at Helvetica's widths).
constexpr steps::Place kDetailDownloadButton{160, 232};
// The sponsor mission's button in the panel over the page, and the in-app browser's close button.
constexpr steps::Place kMissionButton{160, 104};
constexpr steps::Place kBrowserClose{303, 36};
constexpr steps::Place kCompleteOK{160, 350};
// After the download the picker shows the pack's stamps at its top; its first stamp.
constexpr steps::Place kDownloadedPackFirstStamp{52, 125};
// The store page's second pack row, and the pager's next arrow.
constexpr steps::Place kStorePageSecondPack{200, 345};
constexpr Region kStorePageRows{0, 180, 320, 330};
constexpr steps::Place kPagerNextArrow{297, 22};
constexpr Region kPagerNextArrowRegion{282, 4, 30, 36};
constexpr steps::Place kPagerClose{25, 22};
// The pack's state as the app saved it.
// The pack states as the app saved them, read by another program (plistutil), as XML.
std::string savedStates(const Road& road) {
    const auto file = road.home() / "Documents" / "stamp_section_info" / "section_state.plist";
    return snapora::testing::runCommand("plistutil -f xml -i '" + file.string() + "' -o - 2>/dev/null").output;
}

// From home to the editor's stamp picker, which opens on the shop front.
// Each screen is waited for until it has come and stands still: on a busy machine it comes after
// the app's idle line, and the next tap must land on it.
void openShopFront(Road& road) {
    for (const steps::Place place : {steps::kHomeAlbumButton, steps::kGalleryFirstThumbnail, steps::kViewerDesignButton}) {
        const Picture before = road.screen();
        steps::tap(road, place);
        road.waitForIdle();
        EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, before, 3))
            << "the tap at " << place.x << "," << place.y << " brought no new screen";
        road.waitForStill(steps::kWholeScreen, Road::kHangLimit);
    }
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    steps::tap(road, steps::kEditorStampSegmentAfterScroll);
    road.waitForIdle();
    steps::tap(road, steps::kEditorStampButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

}  // namespace

TEST(StoreRoad, APackIsDownloadedFromThePickerAndItsStampPlaced) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openShopFront(road);
    road.step("shop-tab");
    steps::tap(road, steps::kPickerFirstPackTab);
    road.waitForIdle();
    // The tab's rows come in from the catalogue: the download row takes a tap once they stand.
    road.waitForStill(steps::kWholeScreen, Road::kHangLimit);
    road.step("pack-tab");

    // The pack's row: its download button opens the pack's page.
    const Picture tab = road.picture(steps::kWholeScreen);
    steps::tap(road, kPickerDownloadRow);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, tab, 10)) << "the pack's page did not open";
    road.step("detail");

    // The pack is given for a look at its sponsor's page: the mission panel holds Download until
    // the page was opened in the app's browser, which is closed again.
    road.waitForStill(steps::kWholeScreen);
    road.step("mission");
    const Picture mission = road.picture(steps::kWholeScreen);
    steps::tap(road, kMissionButton);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, mission, 10)) << "the mission opened no browser";
    road.waitForStill(steps::kWholeScreen);
    road.step("sponsor-page");
    steps::tap(road, kBrowserClose);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("mission-done");

    // Download: the progress page, then "Download Complete" once the zip is installed.
    const Picture detail = road.picture(steps::kWholeScreen);
    steps::tap(road, kDetailDownloadButton);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, detail, 10)) << "Download opened no progress page";
    road.step("progress");
    road.waitUntil([&] {
        return road.log().find("Download Complete") != std::string::npos ||
               savedStates(road).find("<integer>2</integer>") != std::string::npos;
    });
    road.waitForIdle();
    road.step("complete");
    EXPECT_NE(savedStates(road).find("<key>downloadStatus</key>\n\t\t\t<integer>2</integer>"), std::string::npos)
        << "no pack saved as downloaded";
    const auto log = road.log();
    EXPECT_EQ(log.find("unzipArchive failure"), std::string::npos);
    EXPECT_EQ(log.find("Downloaded invalid data"), std::string::npos);

    // OK: back in the picker at the pack, whose stamps now show; one goes onto the photo.
    const Picture complete = road.picture(steps::kWholeScreen);
    // The box came with the download's end, not a tap: its OK is made again if it was dropped.
    ASSERT_TRUE(steps::tapUntilTaken(road, kCompleteOK)) << "OK's tap was never taken";
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, complete, 10)) << "OK did not lead back to the picker";
    road.waitForStill(steps::kWholeScreen);
    road.step("picker-after");
    const Picture before = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, kDownloadedPackFirstStamp);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, before, 0.3)) << "no stamp of the pack was placed";
    road.step("stamp-placed");
    steps::expectNoUnavailableBuiltScreens(road);
}

// A store link given on the command line: the store's page opens at launch with the store's
// packs; a pack opens in the pager, whose next arrow steps to the store's next pack; closing the
// pager leads back to the store page.
TEST(StoreRoad, AStoreLinkOpensTheStorePageAndItsPacksInThePager) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(road.quit());
    road.setArguments({"--url", "snapora://stamp/store/501"});
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("store-page");
    const Picture storePage = road.picture(steps::kWholeScreen);
    const Picture storeRows = road.picture(kStorePageRows);

    // The page came by the link, with no tap of the road's before it: a tap the app dropped
    // while the page still came in is made again.
    ASSERT_TRUE(steps::tapUntilTaken(road, kStorePageSecondPack)) << "the pack's tap was never taken";
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, storePage, 10)) << "the pack did not open in the pager";
    road.waitForStill(steps::kWholeScreen);
    road.step("pager");
    const Picture second = road.picture(steps::kWholeScreen);
    const Picture arrow = road.picture(kPagerNextArrowRegion);

    steps::tap(road, kPagerNextArrow);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, second, 3)) << "the next arrow did not step";
    EXPECT_TRUE(steps::untilDiffers(road, kPagerNextArrowRegion, arrow, 1)) << "the last pack's next arrow is still enabled";
    road.waitForStill(steps::kWholeScreen);
    road.step("pager-next");

    steps::tap(road, kPagerClose);
    road.waitForIdle();
    // The banners are drawn again at random; the rows stay.
    EXPECT_TRUE(steps::untilWithin(road, kStorePageRows, storeRows, 2)) << "closing the pager did not lead back to the store";
    road.waitForStill(steps::kWholeScreen);
    road.step("store-page-again");
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The frame set page: its Download button under the info box.
constexpr steps::Place kFrameDetailDownloadButton{160, 282};
constexpr steps::Place kEditorFrameSegment{225, 541};
// The strip's sponsor head opens the frame list at the sponsor tab, where the downloaded pack
// follows the sponsor's own pack; the preview's Apply.
constexpr steps::Place kStripSponsorHead{238, 464};
constexpr steps::Place kListSecondPackFirstThumbnail{47, 295};
constexpr steps::Place kPreviewApply{290, 24};
constexpr Region kEditorPhotoLeftEdge{0, 97, 16, 213};

}  // namespace

// A frame pack link opens the pack's page; Download fetches and installs its zip, "Download
// Complete" closes the page, and in the editor a frame of the pack, applied from the frame list,
// borders the saved photo in the pack's colour.
TEST(StoreRoad, AFramePackIsDownloadedFromItsPageAndItsFrameSaved) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(road.quit());
    road.setArguments({"--url", "snapora://frame/detail/3001"});
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-detail");
    const Picture detail = road.picture(steps::kWholeScreen);

    ASSERT_TRUE(steps::tapUntilTaken(road, kFrameDetailDownloadButton)) << "Download's tap was never taken";
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, detail, 10)) << "Download opened no progress page";
    road.step("frame-progress");
    road.waitUntil([&] { return road.log().find("Download Complete") != std::string::npos; });
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-complete");
    // The box came with the download's end, not a tap: its OK is made again if it was dropped.
    ASSERT_TRUE(steps::tapUntilTaken(road, kCompleteOK)) << "OK's tap was never taken";
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-page-closed");
    const auto file = road.home() / "Documents" / "frame_section_info" / "frame_section_state.plist";
    const auto states = snapora::testing::runCommand("plistutil -f xml -i '" + file.string() + "' -o - 2>/dev/null").output;
    EXPECT_NE(states.find("<integer>3001</integer>"), std::string::npos) << states;

    // Closing the page leads back home.
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    steps::tap(road, kEditorFrameSegment);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    const Picture plain = road.picture(kEditorPhotoLeftEdge);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-list");
    steps::tap(road, kListSecondPackFirstThumbnail);
    road.waitForIdle();
    road.step("frame-list-preview");
    steps::tap(road, kPreviewApply);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, plain, 5)) << "no frame came over the photo after Apply";
    road.waitForIdle();
    road.step("frame-of-pack");

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    std::filesystem::path saved;
    road.waitUntil([&] {
        for (const auto& photo : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), photo) == before.end()) saved = photo;
        return !saved.empty();
    });
    road.step("frame-saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    // The pack's border colour (0x70D130) on the photo's left edge; the sponsor's own pack is
    // 0x309070.
    Picture edge;
    edge.width = std::max(1, pixels->width / 60);
    edge.height = pixels->height / 3;
    for (int y = pixels->height / 3; y < pixels->height / 3 + edge.height; ++y)
        for (int x = 0; x < edge.width; ++x) edge.pixels.push_back(pixels->at(x, y));
    const auto colour = edge.meanColour();
    EXPECT_GT(colour[1], 170) << "the saved photo's edge is not the downloaded pack's frame";
    EXPECT_LT(colour[2], 90) << "the saved photo's edge is not the downloaded pack's frame";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The shop front's store buttons (60 points high, 7 apart, under the promotion banners), and the
// store page's back button.
constexpr steps::Place kShopStoreButtons[] = {{160, 236}, {160, 303}, {160, 370}};
constexpr steps::Place kStorePageBack{27, 22};
// The three store buttons together (the banners above them are drawn again at random).
constexpr Region kShopStoreButtonArea{0, 205, 320, 195};
// Under the store's cover: the list, or the error panel with its red mark in the middle.
constexpr Region kStorePageList{0, 195, 320, 373};

// The share of the region's pixels that are of the colour.
double shareOf(const Picture& picture, bool (*colour)(std::uint32_t)) {
    if (picture.pixels.empty()) return 0;
    return static_cast<double>(std::count_if(picture.pixels.begin(), picture.pixels.end(), colour)) / picture.pixels.size();
}
// The orange of a pack row's "LIMITED" badge.
bool badgeOrange(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 220 && g > 110 && g < 200 && b < 90;
}

// A store page's rows stand under its cover, and under the store's promotion banners when it has
// any, each with its "LIMITED" badge (up to 68 points wide) at its top left. Below a badge's top
// lies the row's large thumbnail place, and in its middle the pack's first shop stamp: an
// 80-pixel picture drawn at 40 points, looked for a few points up and down of where it lies.
constexpr int kBadgeWidth = 60;
constexpr int kRightOfBadge = 100;
constexpr Region kRowThumbnail{35, 36, 40, 40};
constexpr int kThumbnailSearch = 6;

// The tops of the badges in a picture of the list, top to bottom.
std::vector<int> badgeTops(const Picture& list) {
    std::vector<int> tops;
    bool inBadge = false;
    for (int y = 0; y < list.height; ++y) {
        int orange = 0;
        for (int x = 0; x < kBadgeWidth; ++x) orange += badgeOrange(list.at(x, y));
        // A banner of an orange pack reaches further right than a badge.
        const bool badge = orange > kBadgeWidth / 3 && !badgeOrange(list.at(kRightOfBadge, y));
        if (badge && !inBadge) tops.push_back(y);
        inBadge = badge;
    }
    return tops;
}

Picture crop(const Picture& picture, const Region& region) {
    Picture part{region.width, region.height, {}};
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x) part.pixels.push_back(picture.at(x, y));
    return part;
}
// A thumbnail matches a pack's picture when their mean difference (scaled alike) is below this.
constexpr double kSameThumbnail = 25;
constexpr int kThumbnailCompareSize = 32;

// The content server's fixture (tools/deco-catalogue).
std::filesystem::path catalogue() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// The first shop stamp of each pack a catalogue file lists, in its order ("st1004_1", ...).
std::vector<std::string> firstShopStamps(const std::filesystem::path& file) {
    const std::string text = snapora::testing::readFile(file);
    static const std::regex first(R"x("representativeStampsForShop":\s*\[\s*"([^"]+)")x");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), first), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
}

// A stamp's thumbnail from the fixture as the page draws it over its ground, scaled for comparing.
Picture stampThumbnail(const std::string& name, std::uint32_t ground) {
    const std::string pack = name.substr(2, name.find('_') - 2);
    const std::string bytes = snapora::testing::readFile(catalogue() / "res" / "stamp" / pack / (name + "_i.png"));
    auto bitmap = platform::graphics::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!bitmap || bitmap->format() != platform::graphics::Bitmap::Format::ARGB32) return {};
    Picture picture{bitmap->width(), bitmap->height(), {}};
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap->data() + y * bitmap->bytesPerRow());
        for (int x = 0; x < picture.width; ++x) {
            // Premultiplied: the ground shows through by what the pixel leaves uncovered.
            const std::uint32_t p = row[x];
            const int uncovered = 255 - int(p >> 24);
            std::uint32_t out = 0;
            for (int shift : {0, 8, 16})
                out |= std::uint32_t(std::min(255, int((p >> shift) & 0xFF) + (int((ground >> shift) & 0xFF) * uncovered + 127) / 255)) << shift;
            picture.pixels.push_back(out);
        }
    }
    return picture.scaled(kThumbnailCompareSize, kThumbnailCompareSize);
}


}  // namespace

// Each of the shop front's store buttons opens its store's page on the store's own packs, never on
// the error panel nor on another store's packs: the content server the app is started with serves
// every store it lists, each with its own three of the shop's packs.
TEST(StoreRoad, EveryStoreButtonOpensItsStoresPacks) {
    // Every pack the shop sells, by its first shop stamp. The fixture's stores sell three each in
    // the shop's order (the first store the first three, and so on): what each store's page
    // should list, whatever a store's own list on the server says.
    const std::vector<std::string> shopPacks = firstShopStamps(catalogue() / "v2" / "stamp" / "store" / "shop.json");
    ASSERT_GE(shopPacks.size(), 9u);
    const auto ownPack = [&](int store, int row) { return shopPacks[static_cast<std::size_t>(3 * store + row)]; };

    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openShopFront(road);
    road.step("shop-front");
    const Picture shop = road.screen();
    const Picture storeButtons = road.picture(kShopStoreButtonArea);
    for (int store = 0; store < 3; ++store) {
        SCOPED_TRACE("store " + std::to_string(store + 1));
        steps::tap(road, kShopStoreButtons[store]);
        road.waitForIdle();
        EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, shop, 10)) << "the store button opened no page";
        road.waitForStill(steps::kWholeScreen);
        road.step("store-" + std::to_string(store + 1));
        EXPECT_LT(steps::errorPanelRedShare(road), 0.2) << "the store's page shows the error panel";
        // Its packs' rows, each with its badge at the left.
        EXPECT_GT(shareOf(road.picture(kStorePageList), badgeOrange), 0.002) << "the store's page lists no pack";
        // Each row on screen (two at least) shows its own pack's picture, the closest of all the
        // shop's packs; the pictures come from the content server and fade in when they arrive.
        std::string seenRows;
        const bool own = road.waitForPicture(kStorePageList, [&](const Picture& list) {
            seenRows.clear();
            int rows = 0;
            bool all = true;
            for (const int top : badgeTops(list)) {
                if (top + kRowThumbnail.y + kRowThumbnail.height + kThumbnailSearch > list.height || rows >= 3) break;
                std::string closest;
                double closestDifference = 255;
                for (int dy = -kThumbnailSearch; dy <= kThumbnailSearch; ++dy) {
                    const Picture seen = crop(list, {kRowThumbnail.x, top + kRowThumbnail.y + dy, kRowThumbnail.width, kRowThumbnail.height});
                    // The row's ground, at the picture's corner, which no stamp shape reaches.
                    const Picture small = seen.scaled(kThumbnailCompareSize, kThumbnailCompareSize);
                    for (const std::string& pack : shopPacks) {
                        const double difference = small.difference(stampThumbnail(pack, seen.at(0, 0)));
                        if (difference < closestDifference) closestDifference = difference, closest = pack;
                    }
                }
                all = all && closest == ownPack(store, rows) && closestDifference < kSameThumbnail;
                seenRows += " " + closest + " (" + std::to_string(static_cast<int>(closestDifference)) + " apart)";
                ++rows;
            }
            return all && rows >= 2;
        });
        EXPECT_TRUE(own) << "the rows do not show the store's own packs " << ownPack(store, 0) << ", " << ownPack(store, 1) << ", "
                         << ownPack(store, 2) << " but:" << seenRows;
        steps::tap(road, kStorePageBack);
        road.waitForIdle();
        EXPECT_TRUE(steps::untilWithin(road, kShopStoreButtonArea, storeButtons, 2))
            << "the store's page did not lead back to the shop front";
        road.waitForStill(steps::kWholeScreen);
    }
    steps::expectNoUnavailableBuiltScreens(road);
}
