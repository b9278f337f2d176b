// The editor's floating controls and what it hands its neighbours, as a person meets them: the
// tools' new marks show as the editor opens; the zoom box wears the close button's rounded plate
// and stays above the canvas while a stamp is dragged and trashed; a look chosen in the editor is on the photo the beauty screen shows; a
// stamp shop link that arrives while the editor shows opens the editor's stamp list.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace editorshell {

// The zoom box at the top right (76.5 x 32 points, 83 from the right edge) and the close button
// at the top left; their left ends are plate only (the icons sit further in).
constexpr Region kZoomBox{237, 7, 76, 32};
constexpr Region kZoomBoxLeftEnd{237, 7, 8, 32};
constexpr Region kCloseLeftEnd{7, 7, 8, 32};
// The stamp menu's trash button, the fifth of its row.
constexpr steps::Place kStampTrashButton{280, 458};
// Where the picker puts a stamp: the photo's centre; the editor's beauty button.
constexpr steps::Place kPlacedStamp{160, 203};
constexpr steps::Place kBeautyButton{22, 541};
// The beauty screen's stage: the whole photo on it; its close button.
constexpr Region kBeautyStage{0, 80, 320, 250};
constexpr steps::Place kBeautyCloseButton{25, 541};
// The text segment's new mark (a red "N" at its top left) once the bar is scrolled to the stamp
// segment; the decoration picker's close button and its tab bar.
constexpr Region kTextSegmentMark{219, 515, 20, 20};
constexpr steps::Place kPickerClose{25, 22};
constexpr Region kPickerTabs{0, 0, 320, 90};

void settle(Road& road, steps::Place place) {
    steps::tap(road, place);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

// Home, the gallery's first photo, its Design button: the editor.
void openFirstPhotoInEditor(Road& road) {
    settle(road, steps::kHomeAlbumButton);
    settle(road, steps::kGalleryFirstThumbnail);
    settle(road, steps::kViewerDesignButton);
}

// How many of the region's pixels are the new mark's red.
int redPixels(const Picture& picture) {
    int count = 0;
    for (const std::uint32_t p : picture.pixels) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 180 && g < 90 && b < 90) ++count;
    }
    return count;
}


}  // namespace editorshell

using namespace editorshell;

TEST(EditorShellRoads, TheZoomBoxKeepsItsPlateAboveADraggedAndTrashedStamp) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openFirstPhotoInEditor(road);

    // The stamp segment (the bar scrolled to it), a stamp from the picker's first pack.
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    // The tools checked their new marks as the editor opened: the catalogue's new texts are marked.
    EXPECT_TRUE(road.waitUntil([&] { return redPixels(road.picture(kTextSegmentMark)) > 20; }))
        << "no new mark on the text segment after the opening";
    settle(road, steps::kEditorStampSegmentAfterScroll);
    settle(road, steps::kEditorStampButton);
    settle(road, steps::kPickerFirstPackTab);
    const Picture empty = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, steps::kPickerSecondStamp);
    ASSERT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, empty, 0.3)) << "no stamp was placed";
    road.waitForStill(steps::kWholeScreen);
    road.step("stamp-placed");

    // The zoom box shows, on the same rounded plate as the close button.
    const Picture box = road.picture(kZoomBox);
    EXPECT_LT(road.picture(kZoomBoxLeftEnd).difference(road.picture(kCloseLeftEnd)), 12)
        << "the zoom box is not drawn on the close button's plate";

    // The stamp dragged to the screen's centre: the canvas comes forward, the zoom box stays on it.
    const Picture placed = road.picture(steps::kEditorLandscapePhoto);
    road.drag(kPlacedStamp.x, kPlacedStamp.y, steps::kScreenCentre.x, steps::kScreenCentre.y);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, placed, 0.3)) << "the stamp did not move";
    road.waitForStill(steps::kWholeScreen);
    road.step("stamp-dragged");
    EXPECT_LT(road.picture(kZoomBox).difference(box), 6) << "the zoom box went under the canvas after the drag";

    // The trash: the stamp goes, the zoom box stays.
    const Picture dragged = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, kStampTrashButton);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, dragged, 0.3)) << "the trash left the stamp";
    road.waitForStill(steps::kWholeScreen);
    road.step("stamp-trashed");
    EXPECT_LT(road.picture(kZoomBox).difference(box), 6) << "the zoom box went under the canvas after the trash";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The beauty screen opened on the plain photo, closed, then opened again after a look was chosen
// in the editor: the second time it shows the photo with the look, changed about as much as the
// editor's picture (the screen's own retouch is the same both times).
TEST(EditorShellRoads, TheBeautyScreenShowsThePhotoWithTheChosenLook) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openFirstPhotoInEditor(road);
    settle(road, kBeautyButton);
    road.step("beauty-plain");
    const Picture beautyPlain = road.picture(kBeautyStage);
    settle(road, kBeautyCloseButton);

    settle(road, steps::kEditorLooksSegment);
    const Picture plain = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, steps::kEditorSecondLook);
    ASSERT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, plain, 0.5)) << "the look changed nothing";
    road.waitForStill(steps::kWholeScreen);
    road.step("look");
    const double lookChange = road.picture(steps::kEditorLandscapePhoto).difference(plain);

    settle(road, kBeautyButton);
    road.step("beauty-look");
    // The stage draws the photo once its passes have run, long after the push on a busy machine.
    double beautyChange = 0;
    EXPECT_TRUE(road.waitForPicture(kBeautyStage, [&](const Picture& seen) {
        beautyChange = seen.difference(beautyPlain);
        return beautyChange > lookChange / 2;
    })) << "the beauty screen shows the photo without the look (it changed " << beautyChange << ", the editor's picture "
        << lookChange << ")";
    steps::expectNoUnavailableBuiltScreens(road);
}

// Another app opens a stamp shop link while the editor shows (the app's script holds the link
// until the road says so): the stamp list opens over the editor, as the stamp button opens it.
TEST(EditorShellRoads, AStampShopLinkWhileTheEditorShowsOpensItsStampList) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto linkNow = road.directory() / "link-now";
    const auto script = road.directory() / "link.script";
    {
        std::ofstream out(script);
        out << "until-file " << linkNow.string() << "\nopen-url snapora://stamp/category/SHOP\n";
    }
    road.setArguments({"--script", script.string()});
    ASSERT_TRUE(steps::launchToHome(road));
    openFirstPhotoInEditor(road);
    road.step("editor");
    const Picture editor = road.screen();

    road.beforeOutsideChange();
    std::ofstream(linkNow).put('\n');
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, editor, 10)) << "the link opened nothing over the editor";
    // The list came by the link: its close waits for the app's idle line after it (the list's
    // presentation done and its touches taken), not for a still moment a starved app also gives.
    road.waitForIdle(Road::kHangLimit);
    road.waitForStill(steps::kWholeScreen);
    road.step("linked-list");
    const Picture linked = road.picture(kPickerTabs);

    // The same picker as the stamp segment's own button opens. The list came without a tap of
    // the road's, so no idle line speaks for it: its close may come while the picker's slide
    // still holds the touches (a busy machine draws the slide's end before its completion runs),
    // and a close the app dropped leaves the picker up for the taps below.
    ASSERT_TRUE(steps::tapUntilTaken(road, kPickerClose)) << "the linked list's close was never taken";
    road.waitForStill(steps::kWholeScreen);
    road.step("linked-list-closed");
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    road.step("bar-scrolled");
    settle(road, steps::kEditorStampSegmentAfterScroll);
    road.step("stamp-segment");
    settle(road, steps::kEditorStampButton);
    road.step("button-list");
    EXPECT_LT(road.picture(kPickerTabs).difference(linked), 12) << "the link opened another list than the editor's";
    steps::expectNoUnavailableBuiltScreens(road);
}

