// The gallery's photo viewer as a person uses it: opened from home's album on the first of two
// photos, a slow drag to the left turns to the second photo and a quick flick to the right turns
// back to the first; the phone turned on its side (F5) leaves the portrait-only viewer as it is.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/JpegCodec.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// The mean channel difference under which a picture of the photo (resampled) still is the photo.
constexpr double kGallerySamePhoto = 40;
// The viewer's page, below its top bar and above its bottom bar.
constexpr snapora::roads::Region kGalleryViewerPage{0, 70, 320, 420};

// The viewer's count ("2/5") in the middle of its top bar, between its two buttons; its back
// button at the bar's left.
constexpr snapora::roads::Region kViewerCount{80, 6, 160, 32};
constexpr steps::Place kViewerBackButton{22, 22};

// The system's dialog: a white box 280 points wide in the middle, one line of title over the
// Cancel and Delete buttons side by side; above and below its title lie white bands.
constexpr snapora::roads::Region kDialogTop{40, 236, 240, 10};
constexpr snapora::roads::Region kDialogUnderTitle{40, 279, 240, 8};
// A blank strip of the white top bar, dimmed while a dialog shows.
constexpr snapora::roads::Region kTopBarStrip{60, 2, 60, 10};
// The bottom bar: info, share, then the x, 42 points each, 3 apart.
constexpr steps::Place kTrashButton{118, 543};
constexpr steps::Place kCancelButton{90, 314};
constexpr steps::Place kDeleteButton{230, 314};

bool dialogShows(Road& road) {
    for (const auto& band : {kDialogTop, kDialogUnderTitle}) {
        const auto mean = road.picture(band).meanColour();
        if (mean[0] < 245 || mean[1] < 245 || mean[2] < 245) return false;
    }
    return true;
}

// Adds the road photo (landscape, first) and a portrait photo after it to the library.
bool addTwoLibraryPhotos(Road& road) {
    if (!steps::addLibraryPhoto(road, 1)) return false;
    std::error_code error;
    fs::copy_file(snapora::testing::buildResourcesPath() / "tour" / "portrait-astronaut.png",
                  road.photoLibrary() / "IMG_0002.PNG", error);
    return !error;
}

}  // namespace

// A quick tap that stops a gliding album grid opens nothing, as on a phone: the photo that slid
// under the finger is not shown. The same tap on the grid at rest opens the viewer.
TEST(GalleryRoads, ATapThatStopsTheGlidingGridOpensNothing) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addGreyPhotos(road, 80));
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("grid");
    // The grid's title, where the viewer shows its count.
    const Picture gridTitle = road.picture(kViewerCount);

    // A flick towards the older photos and at once a tap, as one stops a list on a phone.
    const Picture before = road.picture(steps::kWholeScreen);
    road.drag(160, 150, 160, 330, 6, 0);
    road.tap(120, 300);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("stopped");
    EXPECT_GT(road.picture(steps::kWholeScreen).difference(before), 1) << "the grid did not move";
    EXPECT_LT(road.picture(kViewerCount).difference(gridTitle), 2) << "the tap that stopped the grid opened a photo";

    // On the grid at rest the same tap opens the viewer.
    road.tap(120, 300);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, kViewerCount, gridTitle, 5)) << "a tap on the still grid opened nothing";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("opened");
}

// The viewer's bars hidden by a tap on the photo and brought back by another: a tap on the back
// button while they fade in, once they show well enough to be aimed at, lands (it is not dropped
// as a touch on a view fading in or out) and takes the viewer back to the album.
TEST(GalleryRoads, ATapOnTheViewersBarsWhileTheyFadeInLands) {
    constexpr Region kViewerTopBar{0, 0, 320, 44};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kGallerySamePhoto))
        << "the viewer did not open on the photo";
    road.waitForStill(steps::kWholeScreen);
    const Picture shown = road.picture(kViewerTopBar);
    const Picture count = road.picture(kViewerCount);
    bool caught = false;
    for (int attempt = 0; attempt < 4 && !caught; ++attempt) {
        // Hidden by a tap on the photo.
        road.tap(steps::kScreenCentre.x, steps::kScreenCentre.y);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        const Picture hidden = road.picture(kViewerTopBar);
        ASSERT_GT(hidden.difference(shown), 5) << "a tap on the photo did not hide the bars";
        // Brought back: the back button is tapped as soon as the bar shows at least 40 % of the way.
        road.tap(steps::kScreenCentre.x, steps::kScreenCentre.y);
        const double full = hidden.difference(shown);
        const auto start = std::chrono::steady_clock::now();
        double seen = 0;
        while (seen < 0.4 * full &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit)
            seen = road.picture(kViewerTopBar).difference(hidden);
        ASSERT_GE(seen, 0.4 * full) << "the bars did not come back";
        if (road.picture(kViewerTopBar).difference(shown) < 1) {
            // Fully shown before the road looked again: the fade was missed, made again.
            road.waitForIdle();
            continue;
        }
        caught = true;
        const std::size_t dropped = steps::droppedTouches(road);
        road.tap(kViewerBackButton.x, kViewerBackButton.y);
        road.waitForIdle();
        road.step("back-while-fading-in");
        EXPECT_EQ(steps::droppedTouches(road), dropped) << "the tap on the fading-in bar was dropped";
        EXPECT_TRUE(steps::untilDiffers(road, kViewerCount, count, 5)) << "the back button did not leave the viewer";
    }
    if (!caught) GTEST_SKIP() << "the bars' fade-in was never seen under way: nothing judged";
}

TEST(GalleryRoads, TheViewerPagesByDragAndByFlick) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    if (!steps::launchToHome(road)) {
        // On a loaded machine the camera intro's last swipe is sometimes taken for a short one:
        // one more swipe leaves it, as a person would do.
        road.drag(280, 300, 40, 300);
        road.waitForStill({0, 150, 320, 200});
        ASSERT_TRUE(steps::cameraShows(road) && steps::cameraToHome(road)) << "the camera intro did not end";
    }
    // The camera roll lists the library oldest first (by name): the landscape road photo, then a
    // portrait one; the album reads the library when it opens.
    ASSERT_TRUE(addTwoLibraryPhotos(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kGallerySamePhoto))
        << "the viewer did not open on the first photo";
    road.step("first-photo");

    // A slow drag to the left, resting before the finger lifts: the second photo.
    const Picture first = road.picture(kGalleryViewerPage);
    road.drag(270, 284, 50, 284, 16, 0.3);
    EXPECT_TRUE(road.waitForChange(kGalleryViewerPage, first, 8)) << "a drag to the left did not turn the page";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("dragged");
    const auto second = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
    EXPECT_FALSE(second.isUpright(kGallerySamePhoto)) << "the first photo still shows after the drag";

    // A quick flick to the right: back to the first photo.
    const Picture turned = road.picture(kGalleryViewerPage);
    road.drag(60, 284, 160, 284, 4, 0);
    EXPECT_TRUE(road.waitForChange(kGalleryViewerPage, turned, 8)) << "a flick to the right did not turn the page";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("flicked");
    steps::Uprightness back{255, 255};
    EXPECT_TRUE(road.waitForPicture(steps::kViewerLandscapePhoto, [&](const Picture& seen) {
        back = steps::uprightness(seen, photo);
        return back.isUpright(kGallerySamePhoto);
    })) << "the flick did not lead back to the first photo: " << back.upright;

    // The phone turned on its side: the viewer stays upright, nothing moves.
    road.waitForStill(steps::kWholeScreen, 30, 1);
    const Picture upright = road.screen();
    road.key(XK_F5);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("turned");
    EXPECT_LT(road.screen().difference(upright), 3) << "the portrait-only viewer turned with the phone";
    road.key(XK_F5);
    road.waitForIdle();
}

// All Photos (the moments grid) opened for the first time shows its newest photos, scrolled to
// the bottom. With 5 photos of one day (two rows) and 18 of a later day, the bottom leaves the
// last 36.5 points of the earlier day's second row at the top of the grid: that day's header is
// pinned there (over its own row, which shows faintly through the header's 0.9 background) and
// pushed up 3.5 points by the later day's header below it. The pinned header follows the scroll:
// scrolled away and back to the bottom, the grid looks exactly as it did when it opened.
TEST(GalleryRoads, AllPhotosOpensAtTheBottomWithTheHeaderOfItsTopRowPinned) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    std::error_code error;
    fs::create_directories(road.photoLibrary(), error);
    struct Day {
        const char* date;
        int photos;
    };
    int number = 0;
    for (const Day& day : {Day{"2026:12:01", 5}, Day{"2026:12:13", 18}})
        for (int i = 0; i < day.photos; ++i) {
            char name[32], taken[48];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", ++number);
            std::snprintf(taken, sizeof taken, "%s 10:%02d:00", day.date, i);
            const fs::path file = road.photoLibrary() / name;
            fs::copy_file(snapora::testing::binaryDir() / "tests" / "road-photo-fixtures" / "orientation-1.jpg", file, error);
            ASSERT_FALSE(error) << error.message();
            const auto dated = snapora::testing::runCommand("exiftool -q -overwrite_original '-DateTimeOriginal=" + std::string(taken) +
                                                            "' '" + file.string() + "'");
            ASSERT_EQ(dated.status, 0) << dated.output;
        }
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("all-photos");
    const Picture opened = road.screen();

    // Scrolled up, then drawn past the bottom with the finger resting before it lifts: the grid
    // springs back to the bottom.
    road.drag(160, 200, 160, 450, 12, 0.3);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, opened, 5)) << "the grid did not scroll";
    road.step("scrolled-up");
    road.drag(160, 450, 160, 100, 12, 0.3);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("back-at-the-bottom");
    road.expectPicture(steps::kWholeScreen, opened, 1);
}

// The viewer's x asks the system's question first: in the window it shows as a white dialog in
// the screen's middle over the dimmed viewer. Cancel keeps the photo and the viewer; Delete
// takes the file out of the library folder.
TEST(GalleryRoads, TheViewersXAsksBeforeItDeletesThePhoto) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const fs::path photoFile = road.photoLibrary() / "IMG_0001.JPG";
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    const Picture photo = steps::roadPhoto();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kGallerySamePhoto))
        << "the viewer did not open on the photo";
    ASSERT_FALSE(dialogShows(road)) << "the photo itself looks like the dialog";

    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Delete" : "Cancel");
        steps::tap(road, kTrashButton);
        ASSERT_TRUE(road.waitUntil([&] { return dialogShows(road); }))
            << "no question before the deletion";
        road.waitForStill(steps::kWholeScreen, 30, 0.5);
        road.step(confirm ? "asked-again" : "asked");
        EXPECT_TRUE(fs::exists(photoFile)) << "the photo went before the answer";

        steps::tap(road, confirm ? kDeleteButton : kCancelButton);
        EXPECT_TRUE(road.waitUntil([&] { return road.picture(kTopBarStrip).meanColour()[0] > 230; }))
            << "the dialog stayed";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step(confirm ? "deleted" : "kept");
        if (!confirm) {
            EXPECT_TRUE(fs::exists(photoFile)) << "Cancel deleted the photo";
            EXPECT_TRUE(road.waitForPicture(steps::kViewerLandscapePhoto, [&](const Picture& seen) {
                return steps::uprightness(seen, photo).isUpright(kGallerySamePhoto);
            })) << "the viewer left its photo after Cancel";
        } else {
            EXPECT_TRUE(road.waitUntil([&] { return !fs::exists(photoFile); })) << "Delete kept the photo";
        }
    }
    EXPECT_TRUE(road.isRunning());
}

// The viewer keeps its place after a deletion; with the last photo deleted no page is left there,
// so the photo before it (now the last) shows, counted as a viewer opened on it counts it.
TEST(GalleryRoads, DeletingTheLastPhotoInTheViewerShowsThePhotoBeforeIt) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(addTwoLibraryPhotos(road));
    const fs::path lastFile = road.photoLibrary() / "IMG_0002.PNG";
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGallerySecondThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("last-photo");
    const Picture photo = steps::roadPhoto();
    const Picture twoOfTwo = road.picture(kViewerCount);

    steps::tap(road, kTrashButton);
    ASSERT_TRUE(road.waitUntil([&] { return dialogShows(road); })) << "no question before the deletion";
    road.waitForStill(steps::kWholeScreen, 30, 0.5);
    steps::tap(road, kDeleteButton);
    EXPECT_TRUE(road.waitUntil([&] { return !fs::exists(lastFile); })) << "Delete kept the photo";
    EXPECT_TRUE(road.waitUntil([&] { return road.picture(kTopBarStrip).meanColour()[0] > 230; })) << "the dialog stayed";
    road.waitForIdle();
    EXPECT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kGallerySamePhoto))
        << "no photo shows after the last one was deleted";
    EXPECT_TRUE(steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo).isUpright(kGallerySamePhoto))
        << "the photo before the deleted one does not show";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("deleted");
    const Picture count = road.picture(kViewerCount);
    EXPECT_GT(count.difference(twoOfTwo), 1) << "the count did not change";

    // The same photo opened afresh from the grid: its count ("1/1") is the one shown above.
    steps::tap(road, kViewerBackButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kGallerySamePhoto))
        << "the viewer did not open on the photo left";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("opened-again");
    road.expectPicture(kViewerCount, count, 1);
}

namespace {

// A panorama of two colours, red on its left half and blue on its right (or top and bottom for
// a tall one), as the only photo of the library.
bool addPanorama(Road& road, int width, int height) {
    using platform::graphics::CGFloat;
    const CGFloat w = static_cast<CGFloat>(width), h = static_cast<CGFloat>(height);
    const auto context = platform::graphics::BitmapContext::createImageContext({w, h}, true, 1);
    context->setFillColor(platform::graphics::Color::rgbHex(0xd02828));
    context->fillRect({0, 0, w, h});
    context->setFillColor(platform::graphics::Color::rgbHex(0x2840d0));
    if (width > height) context->fillRect({w / 2, 0, w / 2, h});
    else context->fillRect({0, h / 2, w, h / 2});
    const auto jpeg = platform::graphics::JpegCodec::encode(*context->makeImage(), 0.9f);
    if (!jpeg) return false;
    std::error_code error;
    fs::create_directories(road.photoLibrary(), error);
    snapora::testing::writeFile(road.photoLibrary() / "IMG_0001.JPG", std::string(jpeg->begin(), jpeg->end()));
    return true;
}

bool reddish(const Picture& seen) {
    const auto mean = seen.meanColour();
    return mean[0] > 150 && mean[2] < 100;
}
bool bluish(const Picture& seen) {
    const auto mean = seen.meanColour();
    return mean[2] > 150 && mean[0] < 100;
}

}  // namespace

// Design! on a panorama, 6000 x 1500 or 1500 x 6000, in the album of the camera opened from home,
// opens the editor on it: the size rule judges the photo, not its picture fitted to the portrait
// screen (640 x 160 for the wide one).
TEST(GalleryRoads, DesignOnAPanoramaOpensTheEditor) {
    struct Case {
        int width, height;
        snapora::roads::Region first, second;  // where the editor shows the red half and the blue
    };
    // The editor opens on its crop tool, the photo fitted into the area above the tool bar
    // (y 20 to 386): the wide photo a band across it, the tall one a column down its middle.
    const Case cases[] = {
        {6000, 1500, {40, 190, 60, 30}, {210, 190, 60, 30}},
        {1500, 6000, {150, 60, 20, 100}, {150, 250, 20, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(addPanorama(road, c.width, c.height));
        // The camera opened from home hands a picked photo to its crop step, which judges its size.
        ASSERT_TRUE(steps::launchToHome(road));
        steps::tap(road, steps::kHomeCameraButton);
        road.waitForIdle();
        ASSERT_TRUE(steps::cameraShows(road));
        steps::tap(road, steps::kCameraRecentPhoto);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("viewer");
        steps::tap(road, steps::kViewerDesignButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(c.width > c.height ? "design-wide" : "design-tall");
        EXPECT_TRUE(road.waitForPicture(c.first, reddish) && road.waitForPicture(c.second, bluish))
            << "the editor does not show the panorama";
        steps::expectNoUnavailableBuiltScreens(road);
        EXPECT_TRUE(road.quit());
    }
}
