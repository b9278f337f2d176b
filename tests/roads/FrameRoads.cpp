// The editor's frame tool as a person uses it: a library photo opened in the editor, the frame
// segment, a frame of the catalogue tapped on the strip (composed from the content server's
// parts), Next: the saved photo carries the frame's border, and exiftool finds the file valid.
// The camera's frame mode likewise: a frame in the shot; a frame held on the strip previews it
// until the finger lifts; a hue set in the Detail panel is the border's colour in the shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <map>

#include "platform/foundation/PropertyListSerialization.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr steps::Place kEditorFrameSegment{225, 541};
// The strip's first frame: after the no-frame thumbnail and the shop and sponsor heads.
constexpr steps::Place kStripFirstSponsorFrame{300, 464};
// The left edge of the editor's picture, where a frame's border lies.
constexpr Region kEditorPhotoLeftEdge{0, 97, 16, 213};

Picture crop(const Picture& picture, int x, int y, int w, int h) {
    Picture part;
    part.width = w;
    part.height = h;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column) part.pixels.push_back(picture.at(column, row));
    return part;
}

// Whether a slot of the frame list shows a thumbnail: the thumbnails come from the content server
// and are drawn when they arrive, filling the slot in their pack's colours (the fixture's frames
// are all strongly coloured); before that the slot shows the list's light grey ground.
bool thumbnailDrawn(const Picture& slot) {
    if (slot.empty()) return false;
    const auto ground = [](std::uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return std::min({r, g, b}) > 200 && std::max({r, g, b}) - std::min({r, g, b}) < 16;
    };
    return std::count_if(slot.pixels.begin(), slot.pixels.end(), ground) < static_cast<long>(slot.pixels.size() / 2);
}

// The slot once its thumbnail is drawn and stands still (as a person waits for the picture
// before comparing it with another).
Picture drawnThumbnail(Road& road, const Region& slot) {
    road.waitForPicture(slot, thumbnailDrawn);
    road.waitForStill(slot);
    return road.picture(slot);
}

bool hasFile(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error))
        if (it->path().filename() == name) return true;
    return false;
}

}  // namespace

TEST(FrameRoads, AFrameChosenInTheEditorIsInTheSavedPhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();

    steps::tap(road, kEditorFrameSegment);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    road.step("frame-strip");
    const Picture plain = road.picture(kEditorPhotoLeftEdge);
    steps::tap(road, kStripFirstSponsorFrame);
    EXPECT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, plain, 5)) << "no frame came over the photo";
    road.waitForIdle();
    road.step("frame-applied");

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    // The border (a twelfth of the frame's side) covers the photo's edges; the middle is the photo.
    const auto photo = steps::roadPhoto().scaled(pixels->width, pixels->height);
    const int band = pixels->width / 40;
    const int w = pixels->width, h = pixels->height;
    EXPECT_GT(crop(*pixels, 0, h / 3, band, h / 3).difference(crop(photo, 0, h / 3, band, h / 3)), 20)
        << "the saved photo's edge shows no frame";
    EXPECT_LT(crop(*pixels, w / 3, h / 3, w / 3, h / 3).difference(crop(photo, w / 3, h / 3, w / 3, h / 3)), 30)
        << "the frame's clear middle hides the photo";
    const auto validate = snapora::testing::runCommand("exiftool -validate -warning -a '" + saved.string() + "'");
    EXPECT_EQ(validate.status, 0) << validate.output;
    EXPECT_NE(validate.output.find("Validate"), std::string::npos) << validate.output;
    EXPECT_EQ(validate.output.find("Error"), std::string::npos) << validate.output;
    EXPECT_TRUE(hasFile(road.home(), "frame_history.dat")) << "the frame history was not written";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

constexpr steps::Place kCameraMoreButton{288, 497};
constexpr steps::Place kCameraFrameButton{96, 448};
// In the frame menu (3:4 thumbnails): after the no-frame picture and the shop and sponsor heads.
constexpr steps::Place kCameraStripFirstSponsorFrame{298, 476};
constexpr steps::Place kCameraToastClose{160, 548};

// The strip shows the first sponsor frame's green thumbnail. The strip fills from the frame
// catalogue, which can come after the menu has stood still on a busy machine, so a road waits for
// this before it touches the frame.
bool stripShowsSponsorFrame(const Road& road) {
    const auto mean = road.picture({290, 470, 24, 30}).meanColour();
    return mean.size() == 3 && mean[1] > 100 && mean[1] > mean[0] + 40;
}

// The row of extra buttons that More slides in between the preview and the bottom bar.
constexpr Region kCameraExtraRow{0, 432, 320, 32};

// More, then Frame once the row has come to rest (a tap while it slides in finds no button), then
// the strip filled from the frame catalogue: the camera's frame menu ready to be touched.
::testing::AssertionResult openCameraFrameStrip(Road& road) {
    const Picture noRow = road.picture(kCameraExtraRow);
    steps::tap(road, kCameraMoreButton);
    if (!road.waitForChange(kCameraExtraRow, noRow, 3)) return ::testing::AssertionFailure() << "More showed no row";
    road.waitForStill(kCameraExtraRow);
    road.waitForIdle();
    steps::tap(road, kCameraFrameButton);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    if (!road.waitUntil([&] { return stripShowsSponsorFrame(road); }))
        return ::testing::AssertionFailure() << "the strip shows no sponsor frame";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FrameRoads, AFrameChosenInTheCameraIsInTheShot) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(openCameraFrameStrip(road));
    road.step("camera-frames");
    const Picture bare = road.picture(steps::kCameraPreview);
    steps::tap(road, kCameraStripFirstSponsorFrame);
    EXPECT_TRUE(road.waitForChange(steps::kCameraPreview, bare, 3)) << "no frame came over the preview";
    road.waitForIdle();
    road.step("camera-framed");
    // The frame's green border covers the preview's left edge.
    const auto edge = road.picture({2, 200, 8, 150}).meanColour();
    EXPECT_GT(edge[1], edge[0] + 20) << "the preview's edge does not show the frame";

    steps::tap(road, kCameraToastClose);
    road.waitForIdle();
    steps::tap(road, steps::kCameraShutter);
    const auto start = std::chrono::steady_clock::now();
    while (road.libraryPhotos().empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit)
        road.waitForIdle(1);
    road.step("camera-shot");
    ASSERT_EQ(road.libraryPhotos().size(), 1u) << "the shot did not reach the library";
    const auto shot = Picture::loadImageFile(road.libraryPhotos().front());
    ASSERT_TRUE(shot);
    const int w = shot->width, h = shot->height;
    const auto shotEdge = crop(*shot, 1, h / 3, w / 60, h / 3).meanColour();
    EXPECT_GT(shotEdge[1], shotEdge[0] + 20) << "the shot's edge does not show the frame";
    const auto validate = snapora::testing::runCommand("exiftool -validate -warning -a '" + road.libraryPhotos().front().string() + "'");
    EXPECT_EQ(validate.output.find("Error"), std::string::npos) << validate.output;
    EXPECT_TRUE(hasFile(road.home(), "frame_history.dat")) << "the shot's frame did not reach the history";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The strip's sponsor head (before its first frame) opens the frame list at the sponsor tab.
constexpr steps::Place kStripSponsorHead{238, 464};
// In the frame list: the first pack's first thumbnail, under the tab menu and the pack's header.
constexpr steps::Place kListFirstThumbnail{47, 172};
// The preview panel's Apply button, at the panel's right end.
constexpr steps::Place kPreviewApply{290, 24};

}  // namespace

TEST(FrameRoads, AFrameAppliedFromTheFrameListIsInTheSavedPhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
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
    road.step("frame-list");
    steps::tap(road, kListFirstThumbnail);
    road.waitForIdle();
    road.step("frame-list-preview");
    steps::tap(road, kPreviewApply);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, plain, 5)) << "no frame came over the photo after Apply";
    road.waitForIdle();
    road.step("frame-list-applied");

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    const auto photo = steps::roadPhoto().scaled(pixels->width, pixels->height);
    const int band = pixels->width / 40, h = pixels->height;
    EXPECT_GT(crop(*pixels, 0, h / 3, band, h / 3).difference(crop(photo, 0, h / 3, band, h / 3)), 20)
        << "the saved photo's edge shows no frame";
    EXPECT_TRUE(hasFile(road.home(), "frame_history.dat")) << "the frame history was not written";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The frame list's tab menu (under the 44-point bar, 49-point tabs) and its edit button.
constexpr steps::Place kListSimpleTab{220, 66};
constexpr steps::Place kListHistoryTab{24, 66};
constexpr steps::Place kListSponsorTab{171, 66};
constexpr steps::Place kListShopTab{73, 66};
// The shop tab's left promotion banner.
constexpr Region kShopLeftBanner{10, 98, 146, 121};
constexpr steps::Place kListEditButton{300, 22};
constexpr steps::Place kListCloseButton{22, 22};
// The first pack's first thumbnail, under its 37-point header.
constexpr Region kListFirstPackThumbnail{23, 140, 49, 65};
// The order editor: 66-point rows under a 45-point guide; the reorder grips at the right.
constexpr steps::Place kEditorFirstRowGrip{300, 122};
constexpr steps::Place kEditorThirdRowGrip{300, 254};
constexpr steps::Place kEditorDoneButton{290, 22};

// The catalogue's packs in the frame pack states, by stored row ("sectionRow").
std::map<std::int64_t, std::int64_t> storedRows(const fs::path& home) {
    std::map<std::int64_t, std::int64_t> rows;
    std::error_code error;
    for (fs::recursive_directory_iterator it(home, error), end; it != end; it.increment(error)) {
        if (it->path().filename() != "frame_section_state.plist") continue;
        const auto value = platform::foundation::PropertyListSerialization::propertyListWithContentsOfFile(it->path().string());
        if (!value) continue;
        if (const auto* records = (*value)["sections"].asArray())
            for (const auto& record : *records) rows[record["sectionId"].integerValue()] = record["sectionRow"].integerValue();
    }
    return rows;
}

// From home to the editor's frame tool on the library photo.
void openEditorFrameTool(Road& road) {
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    steps::tap(road, kEditorFrameSegment);
    road.waitForIdle();
    // On a busy machine the editor may still be opening its first tool when the segment is
    // tapped; the tap again does nothing on the frame tool itself.
    steps::tap(road, kEditorFrameSegment);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
}

}  // namespace

TEST(FrameRoads, APackMovedInTheOrderEditorKeepsItsPlaceAfterARelaunch) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    steps::tap(road, kListSimpleTab);
    road.waitForIdle();
    road.step("frame-list-simple");
    const Picture firstBefore = drawnThumbnail(road, kListFirstPackThumbnail);

    steps::tap(road, kListEditButton);
    road.waitForIdle();
    road.step("frame-order-editor");
    road.drag(kEditorFirstRowGrip.x, kEditorFirstRowGrip.y, kEditorThirdRowGrip.x, kEditorThirdRowGrip.y, 16, 0.3);
    road.waitForIdle();
    road.step("frame-order-moved");
    steps::tap(road, kEditorDoneButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kListFirstPackThumbnail,
                                    [&](const Picture& seen) { return thumbnailDrawn(seen) && seen.difference(firstBefore) > 5; }))
        << "the list still shows the moved pack first";
    road.step("frame-list-reordered");
    const Picture firstAfterDone = drawnThumbnail(road, kListFirstPackThumbnail);

    // The order is stored: SIMPLE's three packs hold rows 0 to 2, the first one now last.
    const auto rows = storedRows(road.home());
    std::vector<std::int64_t> placed;
    for (const auto& [id, row] : rows)
        if (row >= 0) placed.push_back(row);
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::int64_t>{0, 1, 2}));

    steps::tap(road, kListCloseButton);
    road.waitForIdle();
    ASSERT_TRUE(road.quit()) << "SIGTERM did not end the app with status 0";
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    road.step("relaunched");
    openEditorFrameTool(road);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    steps::tap(road, kListSimpleTab);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kListFirstPackThumbnail, [&](const Picture& seen) { return seen.difference(firstAfterDone) < 3; }))
        << "the new order was lost at the relaunch";
    road.step("frame-list-after-relaunch");
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {
// The history tab's first and second thumbnails (one used frame fills only the first).
constexpr Region kHistoryFirstThumbnail{23, 140, 49, 65};
constexpr Region kHistorySecondThumbnail{98, 140, 49, 65};
// The switcher's selected category icon, left of the strip: it opens the list.
constexpr steps::Place kSwitcherIconAfterApply{27, 463};
}  // namespace

TEST(FrameRoads, TheHistoryTabShowsTheFrameUsedLast) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);

    // Before any frame is used the history tab is empty.
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    steps::tap(road, kListHistoryTab);
    road.waitForIdle();
    road.waitForStill(kHistoryFirstThumbnail);
    road.step("history-empty");
    const Picture empty = road.picture(kHistoryFirstThumbnail);
    const Picture plainBanner = road.picture(kShopLeftBanner);

    // The shop tab shows its promotion banners over the shop's packs.
    steps::tap(road, kListShopTab);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kShopLeftBanner, [&](const Picture& seen) { return seen.difference(plainBanner) > 20; }))
        << "the shop tab shows no banner";
    road.step("shop");

    // A sponsor frame previewed and applied from the list.
    steps::tap(road, kListSponsorTab);
    road.waitForIdle();
    const Picture sponsorFrame = drawnThumbnail(road, kListFirstPackThumbnail);
    steps::tap(road, kListFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, kPreviewApply);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    road.step("frame-applied");

    // The strip now stands at the applied frame; the switcher's icon opens the list again.
    steps::tap(road, kSwitcherIconAfterApply);
    road.waitForIdle();
    steps::tap(road, kListHistoryTab);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kHistoryFirstThumbnail, [&](const Picture& seen) { return seen.difference(empty) > 20; }))
        << "the history tab shows no frame";
    road.waitForStill(kHistoryFirstThumbnail);
    road.step("history-with-frame");
    EXPECT_LT(road.picture(kHistoryFirstThumbnail).difference(sponsorFrame), 8) << "the history shows another frame";
    EXPECT_LT(road.picture(kHistorySecondThumbnail).difference(empty), 3) << "one frame used, one thumbnail";
    steps::expectNoUnavailableBuiltScreens(road);
}

// A "frame/category/SHAPE" link at launch: the decoration picker opens on the frame list at the
// SHAPE tab, its tab menu scrolled 23 points so that the last tab shows whole.
TEST(FrameRoads, AFrameCategoryLinkOpensTheListAtThatTab) {
    // With the menu scrolled by 23 points the tabs sit 23 points further left.
    constexpr steps::Place kScrolledSponsorTab{148, 66};
    constexpr steps::Place kScrolledShapeTab{295, 66};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(road.quit());
    road.setArguments({"--url", "snapora://frame/category/SHAPE"});
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    road.step("frame-list-shape");
    const Picture shape = drawnThumbnail(road, kListFirstPackThumbnail);

    // The list came by the link, with no tap of the road's before it.
    ASSERT_TRUE(steps::tapUntilTaken(road, kScrolledSponsorTab)) << "the sponsor tab's tap was never taken";
    EXPECT_TRUE(road.waitForPicture(kListFirstPackThumbnail,
                                    [&](const Picture& seen) { return thumbnailDrawn(seen) && seen.difference(shape) > 5; }))
        << "the sponsor tab shows the same pack";
    road.step("frame-list-sponsor");

    steps::tap(road, kScrolledShapeTab);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kListFirstPackThumbnail, [&](const Picture& seen) { return seen.difference(shape) < 3; }))
        << "the link did not open the SHAPE tab";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The camera frame menu's Detail button, in the row of extra buttons above the menu.
constexpr steps::Place kCameraDetailButton{22, 401};
// In the Detail panel: the hue slider's thumb at 0 and its track's right end, and Done.
constexpr steps::Place kCameraHueSliderThumb{79, 457};
constexpr steps::Place kCameraHueSliderEnd{150, 457};
constexpr steps::Place kCameraDetailDone{299, 548};

}  // namespace

TEST(FrameRoads, HoldingAFrameInTheCameraPreviewsItAndADetailChangeIsInTheShot) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(openCameraFrameStrip(road));
    const Region edgeRegion{2, 200, 8, 150};
    const auto bareEdge = road.picture(edgeRegion);

    // Held, the frame shows over the preview; lifted, the preview is bare again.
    road.press(kCameraStripFirstSponsorFrame.x, kCameraStripFirstSponsorFrame.y);
    EXPECT_TRUE(road.waitForChange(edgeRegion, bareEdge, 10)) << "holding a frame did not preview it";
    road.step("camera-frame-held");
    const auto held = road.picture(edgeRegion).meanColour();
    EXPECT_GT(held[1], held[0] + 20) << "the held frame's green border is not over the preview";
    road.release();
    road.waitForIdle();
    road.waitForStill(edgeRegion);
    road.step("camera-frame-released");
    EXPECT_LT(road.picture(edgeRegion).difference(bareEdge), 5) << "the preview kept the frame after the finger lifted";

    steps::tap(road, kCameraStripFirstSponsorFrame);
    EXPECT_TRUE(road.waitForChange(edgeRegion, bareEdge, 10)) << "no frame came over the preview";
    road.waitForIdle();
    road.step("camera-framed");
    const auto framedEdge = road.picture(edgeRegion);

    // The Detail panel: the hue slider drawn to its end turns the border's colour; Done keeps it.
    steps::tap(road, kCameraDetailButton);
    road.waitForIdle();
    road.step("camera-detail");
    road.drag(kCameraHueSliderThumb.x, kCameraHueSliderThumb.y, kCameraHueSliderEnd.x, kCameraHueSliderEnd.y, 12, 0.2);
    EXPECT_TRUE(road.waitForChange(edgeRegion, framedEdge, 15)) << "the hue slider did not change the frame's colour";
    road.waitForStill(edgeRegion);
    road.waitForIdle();
    road.step("camera-detail-hue");
    const auto adjusted = road.picture(edgeRegion).meanColour();
    steps::tap(road, kCameraDetailDone);
    road.waitForIdle();
    steps::tap(road, kCameraToastClose);
    road.waitForIdle();
    road.step("camera-detail-kept");
    const auto kept = road.picture(edgeRegion).meanColour();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(kept[channel], adjusted[channel], 10) << "Done dropped the Detail change, channel " << channel;

    steps::tap(road, steps::kCameraShutter);
    const auto start = std::chrono::steady_clock::now();
    while (road.libraryPhotos().empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit)
        road.waitForIdle(1);
    road.step("camera-detail-shot");
    ASSERT_EQ(road.libraryPhotos().size(), 1u) << "the shot did not reach the library";
    const auto shot = Picture::loadImageFile(road.libraryPhotos().front());
    ASSERT_TRUE(shot);
    const int w = shot->width, h = shot->height;
    const auto shotEdge = crop(*shot, 1, h / 3, w / 60, h / 3).meanColour();
    // The shot's border has the adjusted colour, not the frame's own green.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(shotEdge[channel], adjusted[channel], 25) << "channel " << channel;
    const auto green = framedEdge.meanColour();
    EXPECT_GT(std::abs(shotEdge[0] - green[0]) + std::abs(shotEdge[1] - green[1]) + std::abs(shotEdge[2] - green[2]), 40)
        << "the shot's border kept the frame's own colour";
    const auto validate = snapora::testing::runCommand("exiftool -validate -warning -a '" + road.libraryPhotos().front().string() + "'");
    EXPECT_EQ(validate.output.find("Error"), std::string::npos) << validate.output;
    EXPECT_TRUE(hasFile(road.home(), "frame_detail_info.plist")) << "Done did not save the Detail values";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The camera strip's sponsor head, before its first frame.
constexpr steps::Place kCameraStripSponsorHead{238, 464};
// The decoration picker's title switch over the frame list: its "Stamp" half.
constexpr steps::Place kPickerStampTitle{196, 22};
// The camera preview's middle, where a stamp placed at the centre lands.
constexpr Region kCameraPreviewMiddle{100, 150, 120, 150};
// The camera's top bar (home, flash, camera switch), where the picker's title bar lies while it shows.
constexpr Region kCameraTopBar{0, 0, 320, 44};
// The decoration picker's list, under its title and tabs.
constexpr Region kPickerList{0, 90, 320, 478};
// The picker's title bar beside its close button: plain light grey (over the camera it is the
// live picture).
constexpr Region kPickerTitleBar{40, 2, 40, 8};
// The title's stamp half: dark grey when the stamp list is chosen, white when the frame list is.
constexpr Region kPickerStampHalf{168, 12, 50, 20};

bool pickerTitleShows(const Road& road) {
    const auto mean = road.picture(kPickerTitleBar).meanColour();
    return mean.size() == 3 && mean[0] > 215 && mean[1] > 215 && mean[2] > 215 &&
           std::abs(mean[0] - mean[2]) < 12;
}

bool stampHalfChosen(const Road& road) {
    const auto mean = road.picture(kPickerStampHalf).meanColour();
    return pickerTitleShows(road) && mean.size() == 3 && mean[0] < 170 && mean[1] < 170 && mean[2] < 170;
}

}  // namespace

TEST(FrameRoads, TheCamerasFrameListSwitchesToStampsAndAStampChosenThereIsOnThePreview) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(openCameraFrameStrip(road));
    steps::tap(road, kCameraToastClose);
    road.waitForIdle();
    road.waitForStill(steps::kCameraPreview);
    const Picture bare = road.picture(kCameraPreviewMiddle);
    const Picture cameraTop = road.picture(kCameraTopBar);
    steps::tap(road, kCameraFrameButton);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);

    // The sponsor head opens the frame list inside the decoration picker. Each tap below waits
    // until the screen looks as the tap should leave it: the picker opens and switches lists after
    // loading its catalogue, which on a busy machine outlasts the app's first still moment, and a
    // tap sent before the list is there lands on what is under it. (A change alone is no sign:
    // the camera's bar lies over the live picture, and a tapped button flashes.)
    steps::tap(road, kCameraStripSponsorHead);
    ASSERT_TRUE(road.waitUntil([&] { return pickerTitleShows(road); })) << "the sponsor head opened no frame list";
    road.waitForStill(steps::kWholeScreen);
    road.step("camera-frame-list");
    const Picture frameList = road.picture(steps::kWholeScreen);
    // Its title's stamp half switches the picker to the stamp list. The list came after the
    // sponsor head's idle line, and the taps below after a fade: the app may still hold the
    // touches when the screen first looks done, so each is made again when the app dropped it.
    ASSERT_TRUE(steps::tapUntilTaken(road, kPickerStampTitle)) << "the title's stamp half was never taken";
    EXPECT_TRUE(road.waitUntil([&] { return stampHalfChosen(road); })) << "the title's stamp half did not switch the picker";
    road.waitForStill(steps::kWholeScreen);
    road.step("camera-frame-list-stamps");
    EXPECT_GT(road.picture(steps::kWholeScreen).difference(frameList), 3) << "the title's stamp half did not switch the picker";
    const Picture shopFront = road.picture(kPickerList);
    ASSERT_TRUE(steps::tapUntilTaken(road, steps::kPickerFirstPackTab)) << "the first pack's tab was never taken";
    ASSERT_TRUE(road.waitForChange(kPickerList, shopFront, 3)) << "the first pack's tab showed no pack";
    road.waitForStill(kPickerList);
    road.step("camera-stamp-pack");
    // A stamp chosen there goes to the camera's stamp mode: the picker closes, the stamp is over the preview.
    ASSERT_TRUE(steps::tapUntilTaken(road, steps::kPickerSecondStamp)) << "the stamp was never taken";
    const auto start = std::chrono::steady_clock::now();
    while (road.picture(kCameraTopBar).difference(cameraTop) > 3 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit)
        road.waitForIdle(1);
    road.waitForStill(steps::kCameraPreview);
    road.step("camera-stamp-placed");
    EXPECT_LE(road.picture(kCameraTopBar).difference(cameraTop), 3) << "the picker stayed over the camera";
    EXPECT_GT(road.picture(kCameraPreviewMiddle).difference(bare), 5) << "no stamp came over the preview";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// In the frame list with the preview panel open (it pushes the list 180 points down): the first
// pack's fold arrow under its title.
constexpr steps::Place kListFirstPackThirdThumbnail{197, 172};
constexpr steps::Place kPreviewedListFirstPackFold{160, 205};

// The newest photo of the library once the editor's Next has saved one (empty when none came).
fs::path awaitSavedPhoto(Road& road, const std::vector<fs::path>& before) {
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 20) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    return saved;
}

}  // namespace

// A frame of a pack that is folded (here folded in the list while its frame is previewed; the
// strip shares the pack's fold) is the frame applied: the pack's third frame, with its yellow
// corner stickers, not the pack's first.
TEST(FrameRoads, AFrameChosenFromAFoldedPackIsTheFrameInTheSavedPhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    road.waitForStill(kListFirstPackThumbnail);
    steps::tap(road, kListFirstPackThirdThumbnail);
    road.waitForIdle();
    const Picture unfolded = road.picture({0, 216, 320, 96});
    steps::tap(road, kPreviewedListFirstPackFold);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilDiffers(road, {0, 216, 320, 96}, unfolded, 3)) << "the pack did not fold";
    road.step("frame-list-folded-while-previewed");
    steps::tap(road, kPreviewApply);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    road.step("folded-pack-frame-applied");

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    const fs::path saved = awaitSavedPhoto(road, before);
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    // The third frame's sticker (a yellow disc) sits on the top-left corner; the first frame
    // has only its green border there.
    const int w = pixels->width, h = pixels->height;
    const auto corner = crop(*pixels, 0, 0, w / 40, h / 30).meanColour();
    EXPECT_GT(corner[0], 150) << "no yellow sticker in the corner: the pack's first frame was applied";
    EXPECT_LT(corner[2], 120);
    const auto edge = crop(*pixels, 0, h / 3, w / 60, h / 3).meanColour();
    EXPECT_GT(edge[1], edge[0] + 20) << "the frame's green border is not on the edge";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The editor's Detail button, above the strip at the right; in its panel the hue slider's thumb
// at 0 and a point near its track's right end.
constexpr steps::Place kEditorDetailButton{271, 384};
constexpr steps::Place kEditorHueThumb{79, 336};
constexpr steps::Place kEditorHueNearEnd{145, 336};
// Once a frame is used the strip starts with the history: its first frame after the head.
constexpr steps::Place kStripFirstHistoryFrame{235, 464};

}  // namespace

// Detail values moved and kept with Next, the panel still open, are the frame's in the next
// edit (a new launch reads them back).
TEST(FrameRoads, DetailValuesKeptWithNextAreThereInTheNextEdit) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    const Picture plain = road.picture(kEditorPhotoLeftEdge);
    steps::tap(road, kStripFirstSponsorFrame);
    ASSERT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, plain, 5)) << "no frame came over the photo";
    road.waitForIdle();
    road.waitForStill(kEditorPhotoLeftEdge);
    const auto green = road.picture({2, 100, 12, 150}).meanColour();
    steps::tap(road, kEditorDetailButton);
    road.waitForIdle();
    const Picture framed = road.picture(kEditorPhotoLeftEdge);
    road.drag(kEditorHueThumb.x, kEditorHueThumb.y, kEditorHueNearEnd.x, kEditorHueNearEnd.y, 12, 0.2);
    EXPECT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, framed, 15)) << "the hue slider did not change the frame";
    road.waitForIdle();
    road.waitForStill(kEditorPhotoLeftEdge);
    road.step("detail-hue-moved");
    // Above the Detail panel's Reset button, which covers the edge's lower part.
    const Region band{2, 100, 12, 150};
    const auto adjusted = road.picture(band).meanColour();
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    ASSERT_FALSE(awaitSavedPhoto(road, before).empty()) << "Next saved no photo into the library";

    ASSERT_TRUE(road.quit()) << "SIGTERM did not end the app with status 0";
    ASSERT_TRUE(road.launch()) << road.error();
    road.waitForIdle();
    openEditorFrameTool(road);
    road.step("next-edit-strip");
    const Picture again = road.picture(kEditorPhotoLeftEdge);
    steps::tap(road, kStripFirstHistoryFrame);
    ASSERT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, again, 5)) << "no frame came over the photo in the next edit";
    road.waitForIdle();
    road.waitForStill(kEditorPhotoLeftEdge);
    road.step("next-edit-frame");
    const auto kept = road.picture(band).meanColour();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(kept[channel], adjusted[channel], 12) << "the Detail change was lost, channel " << channel;
    EXPECT_GT(std::abs(kept[0] - green[0]) + std::abs(kept[1] - green[1]) + std::abs(kept[2] - green[2]), 40)
        << "the frame came back in its own colour";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The switcher's selected category icon, in the middle of its drum left of the strip.
constexpr steps::Place kSwitcherSelectedIcon{27, 463};
// The strip's frames, right of its first thumbnail place.
constexpr Region kStripFrames{130, 436, 190, 56};

}  // namespace

// A pack moved in the list's order editor is in that order on the strip as soon as the list
// closes: the strip, dragged on to SIMPLE, opens the list there from the switcher's icon, and
// SIMPLE's last pack moved first leads SIMPLE on the strip.
TEST(FrameRoads, APackMovedInTheOrderEditorIsInThatOrderOnTheStripAtOnce) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    road.drag(300, 464, 40, 464, 16, 0.3);
    road.waitForIdle();
    road.drag(300, 464, 40, 464, 16, 0.3);
    road.waitForIdle();
    road.waitForStill(kStripFrames);
    road.step("strip-on-simple");
    const Picture before = road.picture(kStripFrames);

    steps::tap(road, kSwitcherSelectedIcon);
    road.waitForIdle();
    road.step("list-from-switcher");
    const Picture firstPack = drawnThumbnail(road, kListFirstPackThumbnail);
    steps::tap(road, kListEditButton);
    road.waitForIdle();
    road.step("order-editor");
    // The third pack (automatic, on the strip) goes first; the second, still to download, is not
    // on the strip.
    road.drag(kEditorThirdRowGrip.x, kEditorThirdRowGrip.y, kEditorFirstRowGrip.x, kEditorFirstRowGrip.y, 16, 0.3);
    road.waitForIdle();
    road.step("order-moved");
    steps::tap(road, kEditorDoneButton);
    road.waitForIdle();
    ASSERT_TRUE(road.waitForPicture(kListFirstPackThumbnail,
                                    [&](const Picture& seen) { return thumbnailDrawn(seen) && seen.difference(firstPack) > 5; }))
        << "the order editor moved nothing";
    road.step("list-reordered");
    steps::tap(road, kListCloseButton);
    road.waitForIdle();
    road.waitForStill(kStripFrames);
    EXPECT_TRUE(steps::untilDiffers(road, kStripFrames, before, 5)) << "the strip kept the old order";
    road.step("strip-after-order");
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {
// The first SIMPLE pack's menu button (at its header's right end) and the menu it opens below it.
constexpr steps::Place kListFirstPackMenuButton{298, 106};
constexpr Region kListFirstPackMenu{230, 112, 84, 44};
// The list's empty space under its last pack.
constexpr steps::Place kListEmptySpace{160, 520};
}  // namespace

TEST(FrameRoads, ATouchOnTheFrameListClosesAnOpenPackMenu) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    steps::tap(road, kListSimpleTab);
    road.waitForIdle();
    road.waitForStill(kListFirstPackThumbnail);
    const Picture closed = road.picture(kListFirstPackMenu);

    steps::tap(road, kListFirstPackMenuButton);
    road.waitForIdle();
    ASSERT_TRUE(road.waitForChange(kListFirstPackMenu, closed, 5)) << "the pack's menu did not open";
    road.waitForStill(kListFirstPackMenu);
    road.step("frame-list-menu-open");

    steps::tap(road, kListEmptySpace);
    road.waitForIdle();
    road.waitForStill(kListFirstPackMenu);
    road.step("frame-list-menu-closed");
    EXPECT_LT(road.picture(kListFirstPackMenu).difference(closed), 3) << "a touch on the list left the pack's menu open";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// After the strip scrolled to a frame, the frame stands first in view, 6 points after the strip's
// left edge; the frames after it follow 74 points apart. Over each, the band where a selected
// frame's check mark shows.
constexpr Region kStripFirstPlaceMarkBand{64, 428, 65, 9};
constexpr Region kStripSecondPlaceMarkBand{139, 428, 65, 9};
constexpr Region kStripThirdPlaceMarkBand{213, 428, 65, 9};
// The top of the first place's thumbnail: the frame's border.
constexpr Region kStripFirstPlaceBorder{66, 440, 60, 2};
// The left border of the first frame of the next pack, after a pack of three and its fold button.
constexpr Region kStripNextPackBorder{313, 464, 3, 18};
// The photo's left edge under a frame: the frame's own border colour.
constexpr Region kEditorPhotoFrameEdge{2, 120, 8, 150};

// The pixels of the check mark's light blue (the strip's background is white, frames are other colours).
int checkMarkPixels(const Picture& picture) {
    int count = 0;
    for (const auto pixel : picture.pixels) {
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        if (b > 180 && b - r > 60 && g > r + 40) ++count;
    }
    return count;
}

}  // namespace

// A frame applied from the list right after its packs were reordered there is the strip's
// selection: the strip stands at it with its check mark, and its pack, moved first, is followed by
// the pack that used to lead. The strip is drawn on to the sponsor frames first: the category
// reordered in the list is then not the one the strip shows when the list hands the frame back,
// and a reload would rebuild the showing category's packs alone.
TEST(FrameRoads, AFrameAppliedFromTheListAfterAReorderIsMarkedOnTheStrip) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    road.drag(300, 464, 40, 464, 16, 0.3);
    road.waitForIdle();
    road.waitForStill(kStripFrames);
    road.step("strip-on-sponsor");

    // SIMPLE's last pack (green frames) moved first, before the pack of teal frames.
    steps::tap(road, kSwitcherSelectedIcon);
    road.waitForIdle();
    road.waitForStill(kListFirstPackThumbnail);
    steps::tap(road, kListSimpleTab);
    road.waitForIdle();
    road.waitForStill(kListFirstPackThumbnail);
    const Picture firstPack = drawnThumbnail(road, kListFirstPackThumbnail);
    steps::tap(road, kListEditButton);
    road.waitForIdle();
    road.drag(kEditorThirdRowGrip.x, kEditorThirdRowGrip.y, kEditorFirstRowGrip.x, kEditorFirstRowGrip.y, 16, 0.3);
    road.waitForIdle();
    steps::tap(road, kEditorDoneButton);
    road.waitForIdle();
    ASSERT_TRUE(road.waitForPicture(kListFirstPackThumbnail,
                                    [&](const Picture& seen) { return thumbnailDrawn(seen) && seen.difference(firstPack) > 5; }))
        << "the order editor moved nothing";
    road.step("list-reordered");

    // The moved pack's first frame, applied from the list.
    const Picture plain = road.picture(kEditorPhotoLeftEdge);
    steps::tap(road, kListFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, kPreviewApply);
    road.waitForIdle();
    ASSERT_TRUE(road.waitForChange(kEditorPhotoLeftEdge, plain, 5)) << "no frame came over the photo after Apply";
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    road.step("applied");

    EXPECT_GT(checkMarkPixels(road.picture(kStripFirstPlaceMarkBand)), 8) << "no check mark over the frame the strip stands at";
    EXPECT_EQ(checkMarkPixels(road.picture(kStripSecondPlaceMarkBand)), 0) << "a check mark over the next frame";
    EXPECT_EQ(checkMarkPixels(road.picture(kStripThirdPlaceMarkBand)), 0) << "a check mark over the third frame";
    // The marked frame is the applied one: its border has the colour of the border on the photo.
    const auto applied = road.picture(kEditorPhotoFrameEdge).meanColour();
    const auto marked = road.picture(kStripFirstPlaceBorder).meanColour();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(marked[channel], applied[channel], 25) << "the strip stands at another frame, channel " << channel;
    // The pack after it is the one that led SIMPLE before: teal frames, not the green of the
    // applied pack nor of the next category.
    const auto next = road.picture(kStripNextPackBorder).meanColour();
    EXPECT_GT(next[2], 120) << "the strip does not show SIMPLE's packs in the new order";
    EXPECT_GT(next[2], applied[2] + 80) << "the strip does not show SIMPLE's packs in the new order";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The SIMPLE tab's second pack (a package pack, not downloaded): its first thumbnail.
constexpr steps::Place kListSecondPackFirstThumbnail{47, 305};
// The pack's page: its Download button in the info box.
constexpr Region kPackPageDownloadButton{30, 232, 260, 26};

}  // namespace

// A frame of a pack that is not downloaded yet, tapped in the frame list: the pack's page opens
// on the pack (its picture, facts and Download button), not on "This item is not available."
TEST(FrameRoads, AFrameOfAPackNotDownloadedOpensThePacksPage) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openEditorFrameTool(road);
    steps::tap(road, kStripSponsorHead);
    road.waitForIdle();
    steps::tap(road, kListSimpleTab);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-list-simple");
    const Picture list = road.screen();
    steps::tap(road, kListSecondPackFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, list, 10)) << "the frame opened no page";
    road.step("frame-pack-page");
    EXPECT_LT(steps::errorPanelRedShare(road), 0.2) << "the pack's page shows the error panel";
    const auto button = road.picture(kPackPageDownloadButton).meanColour();
    EXPECT_GT(button[2] - button[0], 60) << "the pack's page shows no Download button";
    steps::expectNoUnavailableBuiltScreens(road);
}
