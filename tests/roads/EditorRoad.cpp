// A library photo taken with the phone held each way (EXIF orientations 1, 3, 6 and 8) picked in
// the gallery from home, shown upright in the viewer and the editor, given a look and a catalogue
// stamp (placed, moved and scaled) and saved with
// the editor's Next: the saved file is upright, with its EXIF PixelXDimension and
// PixelYDimension equal to its pixels; back in the gallery it is the newest photo, upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PngCodec.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// The mean channel difference under which a picture of the photo (resampled, a look applied)
// still is the photo.
constexpr double kSamePhoto = 40;
constexpr double kSaveLimit = Road::kHangLimit;  // seconds from Next to the file in the library

// exiftool's numeric value of a tag of the file; -1 when absent. (exiftool names EXIF's
// PixelXDimension and PixelYDimension ExifImageWidth and ExifImageHeight.)
long exifNumber(const fs::path& file, const std::string& tag) {
    const auto result = snapora::testing::runCommand("exiftool -s3 -n -" + tag + " '" + file.string() + "'");
    if (result.status != 0 || result.output.empty()) return -1;
    return std::strtol(result.output.c_str(), nullptr, 10);
}

class EditorRoad : public ::testing::TestWithParam<int> {};

// The editor on its transform segment: the Turn button, and inside the left half of a 3:2
// landscape photo fitted to the stage.
constexpr snapora::roads::AppSteps::Place kEditorTurnButton{98, 460};
constexpr snapora::roads::Region kEditorTransparentHalf{30, 130, 110, 150};

// Writes a width x height PNG into the library folder: the left half fully transparent, the
// right half green at half alpha.
bool writeHalfTransparentPng(const fs::path& file, int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) {
            bytes[(static_cast<std::size_t>(y) * width + x) * 4 + 1] = 128;  // G, premultiplied
            bytes[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 128;  // A
        }
    auto bitmap = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, std::move(bytes));
    auto png = bitmap ? platform::graphics::PngCodec::encode(*bitmap) : std::nullopt;
    if (!png) return false;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size())));
}

// Home's album, its first photo, the viewer's Design button: the editor, standing still.
void openFirstLibraryPhotoInEditor(Road& road) {
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
}

}  // namespace

TEST_P(EditorRoad, APickedPhotoIsEditedAndSavedUpright) {
    const int orientation = GetParam();
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, orientation));
    ASSERT_TRUE(steps::launchToHome(road));

    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    road.step("gallery");
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    // The photo is decoded off the main thread: which way up it shows is judged once it shows.
    steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto);
    road.step("viewer");
    const auto viewer = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
    EXPECT_TRUE(viewer.isUpright(kSamePhoto)) << "the viewer shows the photo turned or mirrored: " << viewer.upright << " upright, "
                                              << viewer.bestOther << " another way";

    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    steps::tap(road, steps::kEditorLooksSegment);
    road.waitForIdle();
    steps::untilShowsPhoto(road, steps::kEditorLandscapePhoto, photo, kSamePhoto);
    road.step("editor");
    const auto editor = steps::uprightness(road.picture(steps::kEditorLandscapePhoto), photo);
    EXPECT_TRUE(editor.isUpright(kSamePhoto)) << "the editor shows the photo turned or mirrored: " << editor.upright << " upright, "
                                              << editor.bestOther << " another way";

    // A look: the editor's picture changes.
    const Picture plain = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, steps::kEditorSecondLook);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, plain, 0.5)) << "the look changed nothing";
    road.step("look");

    // A catalogue stamp from the picker's first pack, placed, moved to the screen's centre and
    // made smaller there by a pinch: each step changes the picture.
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    steps::tap(road, steps::kEditorStampSegmentAfterScroll);
    road.waitForIdle();
    steps::tap(road, steps::kEditorStampButton);
    road.waitForIdle();
    steps::tap(road, steps::kPickerFirstPackTab);
    road.waitForIdle();
    road.step("picker");
    const Picture withLook = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, steps::kPickerSecondStamp);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, withLook, 0.3)) << "no stamp was placed";
    road.step("stamp-placed");
    const Picture placed = road.picture(steps::kEditorLandscapePhoto);
    road.drag(160, 203, steps::kScreenCentre.x, steps::kScreenCentre.y);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, placed, 0.3)) << "the stamp did not move";
    road.step("stamp-moved");
    const Picture moved = road.picture(steps::kEditorLandscapePhoto);
    road.pinch(45, 20);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, moved, 0.3)) << "the pinch did not scale the stamp";
    road.step("stamp-scaled");

    // Next saves at once.
    const auto before = road.libraryPhotos();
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
    const long stored = exifNumber(saved, "Orientation");
    EXPECT_TRUE(stored == -1 || stored == 1) << "the saved photo is stored turned (EXIF orientation " << stored << ")";
    EXPECT_EQ(exifNumber(saved, "ExifImageWidth"), pixels->width);
    EXPECT_EQ(exifNumber(saved, "ExifImageHeight"), pixels->height);
    const auto file = steps::uprightness(*pixels, photo);
    EXPECT_TRUE(file.isUpright(kSamePhoto)) << "the saved photo is turned or mirrored: " << file.upright << " upright, "
                                            << file.bestOther << " another way";
    // The original is still in the library.
    EXPECT_EQ(road.libraryPhotos().size(), before.size() + 1);

    // The share page follows the save (on by default); its back button returns to the editor.
    // Closed, the editor leads back through the gallery to home, whose gallery shows the saved
    // photo, upright, as the newest: after the original in the camera roll's oldest-first grid.
    road.waitForIdle();
    road.step("share-page");
    steps::tap(road, steps::kShareBackButton);
    road.waitForIdle();
    steps::tap(road, steps::kEditorCloseButton);
    road.waitForIdle();
    road.step("editor-closed");
    steps::tap(road, steps::kGalleryCloseButton);
    road.waitForIdle();
    road.step("gallery-closed");
    EXPECT_TRUE(steps::homeShows(road)) << "closing the editor and the gallery did not lead back to home";
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    road.step("gallery-after-save");
    steps::tap(road, steps::kGallerySecondThumbnail);
    road.waitForIdle();
    steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto);
    road.step("viewer-after-save");
    const auto newest = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
    EXPECT_TRUE(newest.isUpright(kSamePhoto)) << "the gallery's newest photo is not the saved photo upright: " << newest.upright
                                              << " upright, " << newest.bestOther << " another way";
    steps::expectNoUnavailableBuiltScreens(road);
}

INSTANTIATE_TEST_SUITE_P(ExifOrientations, EditorRoad, ::testing::Values(1, 3, 6, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "Orientation" + std::to_string(info.param); });

// The editor opens on its transform tool, whose stage is drawn at 0.9 about the canvas's centre:
// a 3:4 portrait photo's crop frame then has its top-left corner handle under the close X (the
// X at (7, 7, 32 x 32), the handle centred at (22, 20)). The X wears its rounded plate, so it
// looks the same over the photo as over the empty canvas above a landscape photo; a tap on it
// closes the editor, and a drag that starts on it takes the handle and draws the crop frame.
TEST(EditorRoads, TheCloseButtonStandsOutOverThePhotoAndTheHandleUnderItStillDrags) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    // The library: the landscape road photo, then a 3:4 portrait cut from it.
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    Picture portrait{photo.height * 3 / 4, photo.height, {}};
    for (int y = 0; y < portrait.height; ++y)
        for (int x = 0; x < portrait.width; ++x) portrait.pixels.push_back(photo.at(x, y));
    ASSERT_TRUE(portrait.savePNG(road.photoLibrary() / "IMG_0002.PNG"));
    ASSERT_TRUE(steps::launchToHome(road));
    constexpr snapora::roads::Region kCloseButton{7, 7, 32, 32};
    auto openInEditor = [&](steps::Place thumbnail) {
        steps::tap(road, steps::kHomeAlbumButton);
        road.waitForIdle();
        steps::tap(road, thumbnail);
        road.waitForIdle();
        steps::tap(road, steps::kViewerDesignButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
    };

    // The landscape photo: the X over the empty canvas; the X closes the editor.
    openInEditor(steps::kGalleryFirstThumbnail);
    road.step("landscape");
    const Picture overCanvas = road.picture(kCloseButton);
    const Picture landscape = road.screen();
    steps::tap(road, steps::kEditorCloseButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, landscape, 5)) << "the close X did not close the editor";
    road.waitForIdle();
    road.step("closed");
    // The viewer closes back to home.
    steps::tap(road, steps::kGalleryCloseButton);
    road.waitForIdle();
    ASSERT_TRUE(steps::homeShows(road));

    // The portrait photo: the X over the photo looks as it did over the canvas.
    openInEditor(steps::kGallerySecondThumbnail);
    road.step("portrait");
    const Picture overPhoto = road.picture(kCloseButton);
    EXPECT_LT(overPhoto.difference(overCanvas), 20) << "the close X is drawn without its plate: it looks different over the photo";

    // A drag that starts on the X takes the handle under it: while the finger rests inside the
    // photo the crop frame's corner follows it. The cover then hides the photo left of the finger,
    // and the photo inside the frame stays where it was (a drag that missed the handle would pan
    // the photo instead).
    constexpr snapora::roads::Region kLeftOfNewCorner{30, 60, 40, 60};
    constexpr snapora::roads::Region kInsideNewFrame{180, 240, 50, 60};
    const Picture left = road.picture(kLeftOfNewCorner), inside = road.picture(kInsideNewFrame);
    road.press(23, 23);
    road.moveTo(23, 23, 110, 160, 16);
    // A starved app may stand still for half a second before it draws the finger's last moves.
    EXPECT_TRUE(road.waitForPicture(kLeftOfNewCorner, [&](const Picture& seen) { return seen.difference(left) > 30; }))
        << "the drag from the X did not draw the crop frame's corner";
    road.waitForStill(kLeftOfNewCorner, 10, 0.5);
    road.step("handle-dragged");
    EXPECT_LT(road.picture(kInsideNewFrame).difference(inside), 15) << "the drag from the X moved the photo, not the crop frame";
    road.release();
    road.waitForIdle();
}

// A PNG with transparent parts, picked in the album, shows white where it is transparent in the
// editor (its stage's background) and is saved that way: Design!, Turn, then the check mark.
// The saved JPEG is white where the photo is transparent and light green (the half-transparent
// green over white) where it is half transparent, not black and dark green.
TEST(EditorRoads, APngWithTransparencyIsSavedAsTheEditorShowedIt) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    // 600 x 400: the left half fully transparent, the right half green at half alpha.
    ASSERT_TRUE(writeHalfTransparentPng(road.photoLibrary() / "IMG_0001.PNG", 600, 400));
    ASSERT_TRUE(steps::launchToHome(road));

    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("viewer");
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("editor");
    // The editor shows the transparent half white.
    const auto shown = road.picture(kEditorTransparentHalf).meanColour();
    for (double c : shown) EXPECT_GT(c, 235) << "the editor does not show the transparent half white";

    const Picture unturned = road.screen();
    steps::tap(road, kEditorTurnButton);
    EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, unturned, 1)) << "Turn turned nothing";
    road.waitForIdle();
    road.step("turned");

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    EXPECT_TRUE(road.waitUntil([&] {
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
        return !saved.empty();
    })) << "the check mark saved no photo into the library";
    road.waitForIdle();
    road.step("saved");
    ASSERT_FALSE(saved.empty());
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    // Turned a quarter counter-clockwise: the transparent left half is now the bottom half, the
    // green right half the top. Each sample stays clear of the seam.
    const auto cut = [&](int top, int bottom) {
        Picture part{pixels->width / 2, bottom - top, {}};
        for (int y = top; y < bottom; ++y)
            for (int x = pixels->width / 4; x < pixels->width / 4 + part.width; ++x) part.pixels.push_back(pixels->at(x, y));
        return part.meanColour();
    };
    const auto green = cut(pixels->height / 8, pixels->height * 3 / 8);
    const auto clear = cut(pixels->height * 5 / 8, pixels->height * 7 / 8);
    // Within JPEG's error: white is 255; green at half alpha over white is (127, 255, 127), over
    // black (0, 128, 0).
    for (double c : clear) EXPECT_GT(c, 245) << "the transparent part is not saved white";
    EXPECT_NEAR(green[0], 127, 10) << "the half-transparent part is not saved light green";
    EXPECT_GT(green[1], 245) << "the half-transparent part is not saved light green";
    EXPECT_NEAR(green[2], 127, 10) << "the half-transparent part is not saved light green";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The check mark into a photos folder that cannot be written: the failure is told; OK, the folder
// writable again, the check mark again: the library holds the original and one saved photo, not
// the photo kept at the failure and a second copy.
TEST(EditorRoads, TheCheckMarkAgainAfterARefusedSaveGivesOnePhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    openFirstLibraryPhotoInEditor(road);
    const Picture unturned = road.screen();
    steps::tap(road, kEditorTurnButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, unturned, 1)) << "Turn turned nothing";
    road.waitForIdle();
    const std::size_t before = road.libraryPhotos().size();

    steps::ReadOnlyFolder readOnly(road.photoLibrary());
    if (!readOnly.error().empty()) GTEST_SKIP() << readOnly.error();
    const Picture editing = road.picture(steps::kSaveFailureAlertBox);
    steps::tap(road, steps::kEditorNextButton);
    ASSERT_TRUE(road.waitUntil([&] { return road.logHas("the photo library refused"); })) << "the save was not refused";
    EXPECT_TRUE(road.waitForChange(steps::kSaveFailureAlertBox, editing, 5)) << "the refused save was not told";
    road.waitForStill(steps::kSaveFailureAlertBox);  // its entrance bounce over
    road.step("told");
    steps::tap(road, steps::kSaveFailureAlertOKButton);
    road.waitForIdle();
    road.step("dismissed");

    readOnly.makeWritable();
    steps::tap(road, steps::kEditorNextButton);
    // A kept photo goes into the library before the new one: once the new one is there, a second
    // copy would be too.
    EXPECT_TRUE(road.waitUntil([&] { return road.libraryPhotos().size() > before; })) << "the check mark saved nothing";
    road.waitForIdle();
    road.step("saved");
    EXPECT_EQ(road.libraryPhotos().size(), before + 1) << "the refused photo and the new save both reached the library";
    std::error_code ec;
    const auto kept = road.home() / "Library/Caches/velmo";
    EXPECT_TRUE(!fs::exists(kept, ec) || fs::is_empty(kept, ec)) << "a photo still waits in the app's keeping";
}

// A PNG with transparent parts larger than the editor's working image (1600 x 1200), picked in
// the album: the stage tapped to black shows its clear half black, a look is applied, and the
// check mark saves it as the editor showed it: the clear half dark as on the stage, not the white
// of the source file written when the editor opened.
TEST(EditorRoads, ALargePngWithTransparencyOnABlackStageIsSavedBlackWithALook) {
    // The left half of a 4:3 landscape photo fitted to the stage, and a point on its right half.
    constexpr snapora::roads::Region kClearHalf{30, 150, 100, 100};
    constexpr snapora::roads::AppSteps::Place kOnThePhoto{240, 203};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(writeHalfTransparentPng(road.photoLibrary() / "IMG_0001.PNG", 1600, 1200));
    ASSERT_TRUE(steps::launchToHome(road));

    openFirstLibraryPhotoInEditor(road);
    road.step("editor");
    for (double c : road.picture(kClearHalf).meanColour()) EXPECT_GT(c, 235) << "the editor does not show the clear half white";

    const Picture white = road.picture(kClearHalf);
    steps::tap(road, kOnThePhoto);
    EXPECT_TRUE(road.waitForChange(kClearHalf, white, 20)) << "the tap on the stage did not turn it black";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("black-stage");
    for (double c : road.picture(kClearHalf).meanColour()) EXPECT_LT(c, 40) << "the stage does not show the clear half black";

    steps::tap(road, steps::kEditorLooksSegment);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    steps::tap(road, steps::kEditorSecondLook);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("look");
    const auto shown = road.picture(kClearHalf).meanColour();
    for (double c : shown) EXPECT_LT(c, 90) << "the stage does not show the clear half dark with the look";

    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    EXPECT_TRUE(road.waitUntil([&] {
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
        return !saved.empty();
    })) << "the check mark saved no photo into the library";
    road.waitForIdle();
    road.step("saved");
    ASSERT_FALSE(saved.empty());
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    // The middle of the clear left half, clear of the seam.
    Picture part{pixels->width / 4, pixels->height / 2, {}};
    for (int y = pixels->height / 4; y < pixels->height / 4 + part.height; ++y)
        for (int x = pixels->width / 8; x < pixels->width / 8 + part.width; ++x) part.pixels.push_back(pixels->at(x, y));
    const auto clear = part.meanColour();
    for (std::size_t c = 0; c < clear.size(); ++c) {
        EXPECT_LT(clear[c], 90) << "the clear half is not saved dark as the stage showed it";
        EXPECT_NEAR(clear[c], shown[c], 25) << "the clear half is saved otherwise than the stage showed it";
    }
    steps::expectNoUnavailableBuiltScreens(road);
}

// The editor's check mark on a photo given a look, then the window's close (SIGTERM) 0.05 to
// 0.5 s later, ten times, beside a load on the machine: the app ends only once the decorated
// photo is written or kept, and after the next start (the camera it opens on takes in what was
// kept) every decorated photo is in the library, each once.
TEST(EditorRoads, TheCheckMarkJustBeforeTheWindowClosesKeepsEveryDecoratedPhotoOnce) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    const steps::SpinningLoad load;
    constexpr int kTries = 10;
    steps::checkMarkThenClose(road, kTries, [&] {
        openFirstLibraryPhotoInEditor(road);
        steps::tap(road, steps::kEditorLooksSegment);
        road.waitForIdle();
        const Picture plain = road.picture(steps::kEditorLandscapePhoto);
        steps::tap(road, steps::kEditorSecondLook);
        const bool changed = road.waitForChange(steps::kEditorLandscapePhoto, plain, 0.5);
        road.waitForIdle();
        return changed;
    });
    if (HasFatalFailure()) return;
    steps::expectEveryPhotoOnceAfterTheNextStart(road, 1 + kTries);
}
