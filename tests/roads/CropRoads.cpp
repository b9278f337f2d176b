// The photo-stamp road as a person takes it: a library photo opened in the editor, the stamp
// segment's Photo button, the same photo picked in the gallery and its viewer's Select, the
// heart in the shape list, Next, the border step's Done, and the editor's Next saving the photo
// with the heart-shaped stamp on it. The saved photo differs from the source under the stamp and
// matches it away from it; no spinner is left turning and no crop screen is reported missing.
// Then the stamp trashed, and chosen again in the photo-stamp history that the gallery offers.
// And a library photo stored on its side chosen as the home background in Home Design: moved to
// the left on the crop page, home shows the photo's left side, upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// The editor's stamp menu: its five 47 x 59-point buttons from the left (sticker, Photo, draw,
// undo, trash), 60 points apart at 320 points across.
constexpr steps::Place kStampMenuPhotoButton{99, 458};
// The gallery viewer's bottom bar: Select sits where Design does for the editor's own pick.
constexpr steps::Place kViewerSelectButton = steps::kViewerDesignButton;
// The shape crop and the border step share their bottom bar (53 points high): Cancel on the
// left, Next or Done on the right.
constexpr steps::Place kCropBarRightButton{271, 542};
// The shape list: 51-point rows running left to right over a 107-point strip above the bar, with
// 5.5 points before the first row and after the last.
constexpr Region kShapeStrip{0, 408, 320, 107};
constexpr int kShapeStripMiddle = 461;
constexpr double kShapeRow = 51;
constexpr double kShapeInset = 5.5;
constexpr int kHeartRow = 8;
// How far the list is drawn to bring the heart to the screen's middle.
constexpr int kShapeScroll = 240;
// The photo on the shape crop, above the strip.
constexpr Region kShapeCropPhoto{0, 60, 320, 340};
// Where the activity spinner turns: the screen's centre.
constexpr Region kSpinnerBox{110, 234, 100, 100};
constexpr double kSaveLimit = Road::kHangLimit;  // seconds from Next to the file in the library

// A part of a picture, given in fractions of its width and height.
Picture part(const Picture& picture, double left, double top, double right, double bottom) {
    Picture out;
    const int x0 = int(left * picture.width), y0 = int(top * picture.height);
    out.width = std::max(1, int(right * picture.width) - x0);
    out.height = std::max(1, int(bottom * picture.height) - y0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(picture.at(x0 + x, y0 + y));
    return out;
}

// Home's album, the photo, Design: the editor on its stamp segment; Photo, the same photo, Select;
// the heart in the shape list, Next and Done (double-clicked `doubleClickDone` seconds apart when
// given, as a person with a mouse may; `doubleClicked` then tells whether the window took them for
// a double click, and nothing after them is looked at when it did not): the heart-shaped stamp
// placed in the editor.
::testing::AssertionResult placeAHeartStamp(Road& road, std::optional<double> doubleClickDone = std::nullopt,
                                            bool* doubleClicked = nullptr) {
    // Home's album, the photo, Design: the editor; its segment bar scrolled to the stamp segment.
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
    steps::tap(road, steps::kEditorStampSegmentAfterScroll);
    road.waitForIdle();
    road.step("stamp-menu");

    // Photo: the gallery again; the photo, and Select in its viewer.
    const Picture editor = road.screen();
    steps::tap(road, kStampMenuPhotoButton);
    if (!road.waitForChange(steps::kWholeScreen, editor, 5)) return ::testing::AssertionFailure() << "Photo opened nothing";
    road.waitForIdle();
    road.step("stamp-gallery");
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    road.step("stamp-viewer");
    const Picture viewer = road.screen();
    steps::tap(road, kViewerSelectButton);
    if (!road.waitForChange(steps::kWholeScreen, viewer, 5)) return ::testing::AssertionFailure() << "Select opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("shape-crop");

    // The heart is off screen at first: the list drawn left by a finger that stops before it
    // lifts, so the list stays where the finger left it.
    road.drag(280, kShapeStripMiddle, 280 - kShapeScroll, kShapeStripMiddle, 60, 0.4);
    road.waitForStill(kShapeStrip);
    road.step("shapes-scrolled");
    const int heartX = int(kShapeInset + kHeartRow * kShapeRow + kShapeRow / 2 - kShapeScroll);
    const Picture firstShape = road.picture(kShapeCropPhoto);
    road.tap(heartX, kShapeStripMiddle);
    if (!road.waitForChange(kShapeCropPhoto, firstShape, 0.3))
        return ::testing::AssertionFailure() << "the heart did not replace the first shape";
    road.step("heart");

    // Next: the border step; Done: back in the editor with the stamp placed.
    const Picture shapes = road.screen();
    steps::tap(road, kCropBarRightButton);
    if (!road.waitForChange(steps::kWholeScreen, shapes, 5))
        return ::testing::AssertionFailure() << "Next did not open the border step";
    road.waitForIdle();
    road.step("border");
    const Picture border = road.screen();
    if (doubleClickDone) {
        const bool taken = road.doubleTap(kCropBarRightButton.x, kCropBarRightButton.y, *doubleClickDone);
        if (doubleClicked) *doubleClicked = taken;
        if (!taken) return ::testing::AssertionSuccess();
    } else {
        steps::tap(road, kCropBarRightButton);
    }
    if (!road.waitForChange(steps::kWholeScreen, border, 5))
        return ::testing::AssertionFailure() << "Done did not leave the border step";
    road.waitForIdle();
    road.step("stamp-placed");
    if (!road.waitForStill(kSpinnerBox, Road::kHangLimit, 1.0))
        return ::testing::AssertionFailure() << "a spinner is still turning over the editor";
    return ::testing::AssertionSuccess();
}

// Next, clicked once in the editor, saves one photo: the source with the stamp at its centre.
void expectNextSavesTheStampedPhoto(Road& road, const Picture& photo, const std::vector<fs::path>& before) {
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    // The stamp is placed at the photo's centre: there the saved photo is not the source; along
    // the left and right edges, away from it, it still is.
    // Compared small, so the wood's grain resampled twice does not count as a change.
    const Picture savedSmall = pixels->scaled(photo.width / 16, photo.height / 16);
    const Picture sourceSmall = photo.scaled(photo.width / 16, photo.height / 16);
    const double underStamp =
        part(savedSmall, 0.4, 0.4, 0.6, 0.6).difference(part(sourceSmall, 0.4, 0.4, 0.6, 0.6));
    const double awayLeft = part(savedSmall, 0, 0, 0.08, 1).difference(part(sourceSmall, 0, 0, 0.08, 1));
    const double awayRight = part(savedSmall, 0.92, 0, 1, 1).difference(part(sourceSmall, 0.92, 0, 1, 1));
    EXPECT_LT(awayLeft, 16) << "the saved photo is not the source away from the stamp";
    EXPECT_LT(awayRight, 16) << "the saved photo is not the source away from the stamp";
    EXPECT_GT(underStamp, std::max(awayLeft, awayRight) + 8)
        << "the saved photo shows no stamp: " << underStamp << " under it, " << awayLeft << " and " << awayRight << " away";

    EXPECT_TRUE(road.waitForStill(kSpinnerBox, Road::kHangLimit, 1.0)) << "a spinner is still turning after the save";
    EXPECT_EQ(road.libraryPhotos().size(), before.size() + 1) << "more than one photo was saved";
}

}  // namespace

TEST(CropRoads, APhotoStampCutAsAHeartIsPlacedAndSaved) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(placeAHeartStamp(road));

    expectNextSavesTheStampedPhoto(road, photo, road.libraryPhotos());
    road.expectNoLogLine("(SPXImageShapeCropViewController|SPXBorderViewController|SPXImageCropViewController) is not available yet");
    steps::expectNoUnavailableBuiltScreens(road);
}

// The border step's Done double-clicked: the first click places the stamp, and the second must
// not reach the editor's Next under it, whether it lands while the border step goes or after the
// editor has come back (0.45 s, within the desktop's double-click time): nothing is saved, no
// share page opens, and Next clicked afterwards saves the one stamped photo. Judged only when the
// X server stamped the two clicks within the double-click time; made again when it did not.
void expectDoubleClickedDonePlacesTheStampAndSavesNothing(double interval) {
    steps::whileTheDoubleClickFails([interval](bool& doubleClicked) {
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        const Picture photo = steps::roadPhoto();
        ASSERT_FALSE(photo.empty());
        ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
        ASSERT_TRUE(steps::launchToHome(road));
        const auto before = road.libraryPhotos();
        ASSERT_TRUE(placeAHeartStamp(road, interval, &doubleClicked));
        if (!doubleClicked) return;
        road.waitForStill(steps::kWholeScreen);
        EXPECT_EQ(road.libraryPhotos(), before) << "the double click on Done saved a photo";
        expectNextSavesTheStampedPhoto(road, photo, before);
    });
}

TEST(CropRoads, TheBorderStepsDoneDoubleClickedPlacesTheStampAndSavesNothing) {
    expectDoubleClickedDonePlacesTheStampAndSavesNothing(0.14);
}

TEST(CropRoads, TheBorderStepsDoneDoubleClickedSlowlyPlacesTheStampAndSavesNothing) {
    expectDoubleClickedDonePlacesTheStampAndSavesNothing(0.45);
}

namespace {

// The stamp menu's trash, and the stamp's place: the photo's middle, under the canvas's centre.
constexpr steps::Place kStampMenuTrashButton{279, 458};
constexpr Region kStampPlace{130, 190, 60, 60};
// The gallery's bottom bar when a photo stamp is in the history: History at its right end.
constexpr steps::Place kGalleryHistoryButton{268, 541};
// The first photo stamp of the photo-stamp history screen.
constexpr steps::Place kHistoryFirstStamp{52, 82};

}  // namespace

TEST(CropRoads, APhotoStampChosenInTheGallerysHistoryIsPlacedAgain) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(placeAHeartStamp(road));
    const Picture withStamp = road.picture(kStampPlace);

    // The trash takes the placed stamp away; the photo-stamp history keeps it.
    steps::tap(road, kStampMenuTrashButton);
    ASSERT_TRUE(road.waitForChange(kStampPlace, withStamp, 3)) << "the trash left the stamp";
    road.waitForIdle();
    road.step("stamp-trashed");
    const Picture bare = road.picture(kStampPlace);

    // Photo again: the gallery now offers the history; its stamp comes back to the editor.
    const Picture editor = road.screen();
    steps::tap(road, kStampMenuPhotoButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, editor, 5)) << "Photo opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("gallery-with-history");
    const Picture gallery = road.screen();
    steps::tap(road, kGalleryHistoryButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, gallery, 5)) << "History opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("photo-stamp-history");
    steps::tap(road, kHistoryFirstStamp);
    ASSERT_TRUE(road.waitForChange(kStampPlace, bare, 3)) << "the stamp chosen in the history was not placed";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("stamp-from-history");
    EXPECT_LT(road.picture(kStampPlace).difference(withStamp), 8) << "the placed stamp is not the heart";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// Home design: its button at home's bottom right; the menu's background row, and in the
// background panel the album cell (second of the grid's first row).
constexpr steps::Place kHomeDesignButton{238, 540};
constexpr steps::Place kHomeDesignBackgroundRow{160, 400};
constexpr steps::Place kBackgroundAlbumCell{92, 368};
// The crop page in its single-Done mode: Done at the right of the bottom bar.
constexpr steps::Place kCropDoneButton{277, 542};
// The home design panels' back button, at the left of their title row.
constexpr steps::Place kHomeDesignBackButton{27, 294};
// A home background cut at the home ratio (320 x 548) from a 3:2 photo takes this much of its width.
constexpr double kCutWidth = 320.0 / 548 * 400 / 600;
// Where home's background shows between its buttons: the margins beside the button panel.
constexpr Region kHomeMargins[] = {{0, 100, 45, 360}, {275, 100, 45, 360}};

Picture part(const Picture& picture, const Region& region) {
    return part(picture, double(region.x) / picture.width, double(region.y) / picture.height,
                double(region.x + region.width) / picture.width, double(region.y + region.height) / picture.height);
}

}  // namespace

// A phone photo taken upright is stored on its side (EXIF orientation 6). Chosen as the home
// background and cropped at its left side, the background is the photo's left side, upright.
TEST(CropRoads, ASidewaysPhotoCroppedAtItsLeftIsTheHomeBackground) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 6));
    ASSERT_TRUE(steps::launchToHome(road));

    const Picture home = road.screen();
    steps::tap(road, kHomeDesignButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Home design opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("home-design");
    steps::tap(road, kHomeDesignBackgroundRow);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("backgrounds");
    const Picture backgrounds = road.screen();
    steps::tap(road, kBackgroundAlbumCell);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, backgrounds, 5)) << "the album cell opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("gallery");
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("picked");
    const Picture viewer = road.screen();
    steps::tap(road, steps::kViewerDesignButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, viewer, 5)) << "Select opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("crop");
    road.drag(160, 280, 20, 280, 20);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("crop-moved");
    const Picture crop = road.screen();
    steps::tap(road, kCropDoneButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, crop, 5)) << "Done left nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("design-with-photo");
    // Back twice: the design menu, then home.
    for (const char* name : {"design-menu", "home-with-photo"}) {
        const Picture before = road.screen();
        steps::tap(road, kHomeDesignBackButton);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, before, 5)) << "Back did nothing";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(name);
    }
    Picture shown = road.screen();
    const auto differenceFrom = [&](const Picture& background) {
        const Picture expected = background.scaled(320, 568);
        double sum = 0;
        for (const Region& margin : kHomeMargins)
            sum += part(shown, margin).difference(part(expected, margin));
        return sum / std::size(kHomeMargins);
    };
    // Home draws its new background once it has read it: looked at again until it shows the
    // left side (or the limit passes, and the checks below say what it shows).
    const Picture leftSide = part(photo, 0, 0, kCutWidth, 1);
    road.waitUntil([&] {
        shown = road.screen();
        return differenceFrom(leftSide) < 45;
    });
    const double left = differenceFrom(leftSide);
    const double middle = differenceFrom(part(photo, 0.5 - kCutWidth / 2, 0, 0.5 + kCutWidth / 2, 1));
    const double right = differenceFrom(part(photo, 1 - kCutWidth, 0, 1, 1));
    // Home dims its background a little: the left cut is near, the middle and the right far.
    EXPECT_LT(left, 45) << "home's background is not the photo's left side, upright";
    EXPECT_LT(left + 20, std::min(middle, right))
        << "the background is as near another part of the photo: left " << left << ", middle " << middle
        << ", right " << right;
    steps::expectNoUnavailableBuiltScreens(road);
}
