// The brush tool as a person uses it: a library photo opened in the editor, brush mode, two
// strokes drawn with the mouse (the second with a bigger brush), the second undone, Next: the
// saved photo holds the kept stroke and not the undone one. And from the stamp menu's Draw
// button, a stamp drawn on the maker and placed on the photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr double kSaveLimit = Road::kHangLimit;
// The editor's segment bar after it is scrolled to its end: the stamp and the brush segments.
constexpr steps::Place kStampSegment = steps::kEditorStampSegmentAfterScroll;
constexpr steps::Place kBrushSegment{kStampSegment.x + 53, kStampSegment.y};
// The brush bar's undo button and the size menu's largest size.
constexpr steps::Place kBrushUndoButton{217, 458};
constexpr steps::Place kBrushSize6{294, 386};
// The stamp menu's Draw button; the maker's Done button.
constexpr steps::Place kStampDrawButton{159, 458};
constexpr steps::Place kMakerDoneButton{272, 541};
// The zoom-in half of the maker's zoom control (top right).
constexpr steps::Place kMakerZoomInButton{294, 23};
// The maker's Background button (top left), the photo's choice in its opened menu, and the inside
// of the swatch the closed button shows (after the title's text, so it moves with the font's widths).
constexpr steps::Place kMakerBackgroundButton{40, 23};
constexpr steps::Place kMakerPhotoChoice{213, 23};
constexpr snapora::roads::Region kMakerSwatch{92, 13, 22, 20};

bool openEditor(Road& road) {
    if (!steps::addLibraryPhoto(road, 1) || !steps::launchToHome(road)) return false;
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    steps::tap(road, steps::kEditorLooksSegment);
    road.waitForIdle();
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    return true;
}

fs::path saveWithNext(Road& road) {
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    return saved;
}

// The mean of a small square of the saved photo around a point given as fractions of it.
double meanAt(const Picture& picture, double fx, double fy, int channelShift) {
    const int cx = static_cast<int>(picture.width * fx), cy = static_cast<int>(picture.height * fy);
    double sum = 0;
    int count = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            sum += (picture.pixels[static_cast<std::size_t>(y) * picture.width + x] >> channelShift) & 0xFF;
            ++count;
        }
    return sum / count;
}

}  // namespace

TEST(BrushRoads, TwoStrokesOneUndoneAndTheKeptOneIsSaved) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openEditor(road));
    steps::tap(road, kBrushSegment);
    road.waitForIdle();
    road.step("brush-mode");
    const auto photoRegion = steps::kEditorLandscapePhoto;
    const Picture plain = road.picture(photoRegion);

    // A white stroke across the photo's upper third.
    const int y1 = photoRegion.y + photoRegion.height / 3, y2 = photoRegion.y + photoRegion.height * 2 / 3;
    road.drag(40, y1, 280, y1, 24, 0.1);
    EXPECT_TRUE(road.waitForChange(photoRegion, plain, 0.3)) << "the first stroke drew nothing";
    road.step("first-stroke");
    // The biggest size, a second stroke across the lower third, then undone.
    steps::tap(road, kBrushSize6);
    road.waitForIdle();
    const Picture one = road.picture(photoRegion);
    road.drag(40, y2, 280, y2, 24, 0.1);
    EXPECT_TRUE(road.waitForChange(photoRegion, one, 0.3)) << "the second stroke drew nothing";
    road.step("second-stroke");
    const Picture two = road.picture(photoRegion);
    steps::tap(road, kBrushUndoButton);
    EXPECT_TRUE(road.waitForChange(photoRegion, two, 0.3)) << "undo changed nothing";
    road.step("undone");

    const fs::path saved = saveWithNext(road);
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    const auto original = Picture::loadImageFile(road.libraryPhotos().front());
    ASSERT_TRUE(original);
    const Picture photo = original->scaled(pixels->width, pixels->height);
    // The kept stroke: white in every channel where it crossed; the undone one left the photo.
    for (double fx : {0.3, 0.5, 0.7}) {
        for (int shift : {0, 8, 16}) EXPECT_GT(meanAt(*pixels, fx, 1.0 / 3, shift), 235) << fx;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(meanAt(*pixels, fx, 2.0 / 3, shift), meanAt(photo, fx, 2.0 / 3, shift), 30) << fx;
    }
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BrushRoads, AStampDrawnOnTheMakerIsPlacedOnThePhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openEditor(road));
    steps::tap(road, kStampSegment);
    road.waitForIdle();
    steps::tap(road, kStampDrawButton);
    road.waitForIdle();
    road.step("maker");
    // A black stroke on the maker's white board, then Done.
    const Picture board = road.picture({0, 100, 320, 200});
    road.drag(80, 200, 240, 230, 24, 0.1);
    EXPECT_TRUE(road.waitForChange({0, 100, 320, 200}, board, 0.3)) << "the maker drew nothing";
    road.step("maker-stroke");
    const Picture beforeDone = road.screen();
    steps::tap(road, kMakerDoneButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, beforeDone, 1)) << "Done did not close the maker";
    road.step("stamp-placed");
    const fs::path saved = saveWithNext(road);
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels);
    // The stamp, a dark line, lies somewhere in the photo's middle band.
    double darkest = 255;
    for (double fx = 0.25; fx <= 0.75; fx += 0.05)
        for (double fy = 0.2; fy <= 0.8; fy += 0.02) darkest = std::min(darkest, meanAt(*pixels, fx, fy, 8));
    EXPECT_LT(darkest, 40) << "no dark stroke of the stamp in the saved photo";
    steps::expectNoUnavailableBuiltScreens(road);
}

// Holding the maker's zoom-in button zooms the drawing in while it is held: the stroke shows
// larger, with the zoom factor written large over it.
TEST(BrushRoads, TheMakersPhotoBackgroundShowsOnTheBoardAndInTheSwatch) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openEditor(road));
    steps::tap(road, kStampSegment);
    road.waitForIdle();
    steps::tap(road, kStampDrawButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const snapora::roads::Region board{0, 60, 320, 280};
    const Picture whiteBoard = road.picture(board), whiteSwatch = road.picture(kMakerSwatch);
    steps::tap(road, kMakerBackgroundButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("maker-backgrounds");
    steps::tap(road, kMakerPhotoChoice);
    road.waitForIdle();
    // The photo is read and drawn off the main thread.
    EXPECT_TRUE(road.waitForPicture(board, [&](const Picture& seen) { return seen.difference(whiteBoard) > 30; }))
        << "the board does not show the photo";
    // The menu's title closes it: the button's swatch now shows the photo, in its colours.
    steps::tap(road, kMakerBackgroundButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("maker-photo-background");
    EXPECT_TRUE(road.waitForPicture(kMakerSwatch, [&](const Picture& seen) { return seen.difference(whiteSwatch) > 30; }))
        << "the swatch still shows white";
    road.waitForStill(kMakerSwatch);
    const Picture swatch = road.picture(kMakerSwatch);
    const auto seen = swatch.meanColour(), photo = steps::roadPhoto().meanColour();
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], photo[c], 40) << "channel " << c;
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BrushRoads, HoldingTheMakersZoomButtonZoomsTheDrawing) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openEditor(road));
    steps::tap(road, kStampSegment);
    road.waitForIdle();
    steps::tap(road, kStampDrawButton);
    road.waitForIdle();
    const Picture board = road.picture({0, 100, 320, 200});
    road.drag(80, 200, 240, 230, 24, 0.1);
    ASSERT_TRUE(road.waitForChange({0, 100, 320, 200}, board, 0.3)) << "the maker drew nothing";
    road.waitForIdle();
    const Picture drawn = road.picture({0, 60, 320, 300});
    // A press that stays on the zoom-in button for a second.
    road.drag(kMakerZoomInButton.x, kMakerZoomInButton.y, kMakerZoomInButton.x, kMakerZoomInButton.y, 1, 1.0);
    EXPECT_TRUE(road.waitForChange({0, 60, 320, 300}, drawn, 0.5)) << "holding zoom-in did not zoom the drawing";
    road.step("maker-zoomed");
    steps::expectNoUnavailableBuiltScreens(road);
}
