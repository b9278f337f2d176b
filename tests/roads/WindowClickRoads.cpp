// A person's slow double click in the window: two clicks 0.45 s apart, within the desktop's
// double-click time, are a double tap wherever the app answers one: the gallery viewer zooms its
// photo, and a photo moved in its collage space goes back, with no space menu opened. Each road
// judges only a double click the X server stamped within the double-click time, and is made again
// when it did not.
// And the collage tip's x: the next tap on a space opens the space's menu at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/JpegCodec.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr double kClickRoadsSlowDoubleClick = 0.45;
// The mean channel difference under which a picture of the photo (resampled) still is the photo.
constexpr double kClickRoadsSamePhoto = 40;
// The viewer's count in the middle of its top bar: it hides and shows again with single taps.
constexpr Region kClickRoadsViewerTopBar{80, 6, 160, 32};

// Home's Collage tile and the collage's stage above the layout strip.
constexpr steps::Place kClickRoadsHomeCollage{220, 397};
constexpr Region kClickRoadsCollageStage{0, 0, 320, 420};

}  // namespace

// The viewer: a double click on the photo zooms it in; its bars stay.
TEST(WindowClickRoads, ASlowDoubleClickZoomsTheViewersPhoto) {
    steps::whileTheDoubleClickFails([](bool& doubleClicked) {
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
        ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kClickRoadsSamePhoto))
            << "the viewer did not open on the photo";
        road.step("viewer");
        const Picture whole = road.picture(steps::kViewerLandscapePhoto);
        const Picture bar = road.picture(kClickRoadsViewerTopBar);

        doubleClicked = road.doubleTap(160, 284, kClickRoadsSlowDoubleClick);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        EXPECT_TRUE(steps::untilDiffers(road, steps::kViewerLandscapePhoto, whole, 20)) << "the photo was not zoomed";
        EXPECT_LT(road.picture(kClickRoadsViewerTopBar).difference(bar), 2) << "the viewer's bars did not stay";
    });
}

// The desktop's double-click time (XSETTINGS, 800 ms, with no SDL hint set) is the app's: a
// double click 0.7 s apart on the viewer's photo zooms it.
TEST(WindowClickRoads, TheDesktopsSlowerDoubleClickZoomsTheViewersPhoto) {
    constexpr double kDesktopDoubleClickTime = 0.8;
    steps::whileTheDoubleClickFails([&](bool& doubleClicked) {
        Road::Options options;
        options.environment["SDL_MOUSE_DOUBLE_CLICK_TIME"] = "";
        options.environment["SDL_MOUSE_DOUBLE_CLICK_RADIUS"] = "";
        Road road(options);
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(road.publishDesktopSettings({{"Net/DoubleClickTime", 800}}));
        const Picture photo = steps::roadPhoto();
        ASSERT_FALSE(photo.empty());
        ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
        ASSERT_TRUE(steps::launchToHome(road));
        steps::tap(road, steps::kHomeAlbumButton);
        road.waitForIdle();
        steps::tap(road, steps::kGalleryFirstThumbnail);
        road.waitForIdle();
        ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kClickRoadsSamePhoto))
            << "the viewer did not open on the photo";
        road.step("viewer");
        const Picture whole = road.picture(steps::kViewerLandscapePhoto);
        doubleClicked = road.doubleTap(160, 284, 0.7, kDesktopDoubleClickTime);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        EXPECT_TRUE(steps::untilDiffers(road, steps::kViewerLandscapePhoto, whole, 20)) << "the photo was not zoomed";
    });
}

namespace {

// The editor's transform tool, which it opens on: the ratio button at the left of its menu, the
// ratio pop-up's six entries above it (1:1, 3:4, 4:3, FULL, Cover, FREE), and the stage with the
// photo in its crop frame.
constexpr steps::Place kClickRoadsRatioButton{38, 460};
constexpr int kClickRoadsRatioEntryX = 38;
constexpr int kClickRoadsRatioFirstEntryY = 178;
constexpr int kClickRoadsRatioEntryStep = 45;
constexpr Region kClickRoadsStage{0, 40, 320, 360};
constexpr Region kClickRoadsToolMenu{0, 432, 320, 60};

}  // namespace

// A double click on an entry of the crop ratio pop-up (0.2, 0.3 and 0.45 s) chooses that ratio,
// exactly as a single click does: the stage shows what the single click showed (the stage's own
// double tap, which switches between Fit and Fill, takes neither click).
TEST(WindowClickRoads, ADoubleClickOnACropRatioChoosesItAndLeavesTheStageAsItWas) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("editor");
    const auto choose = [&](int entry, double doubleClick) {
        steps::tap(road, kClickRoadsRatioButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        const int y = kClickRoadsRatioFirstEntryY + entry * kClickRoadsRatioEntryStep;
        bool doubled = true;
        if (doubleClick > 0)
            doubled = road.doubleTap(kClickRoadsRatioEntryX, y, doubleClick);
        else
            road.tap(kClickRoadsRatioEntryX, y);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        return doubled;
    };
    for (int entry = 0; entry < 6; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const int other = entry == 5 ? 0 : 5;
        choose(other, 0);
        choose(entry, 0);
        road.step("entry-" + std::to_string(entry));
        const Picture stage = road.picture(kClickRoadsStage);
        const Picture menu = road.picture(kClickRoadsToolMenu);
        for (double apart : {0.2, 0.3, 0.45}) {
            SCOPED_TRACE(std::to_string(apart) + " s");
            for (int attempt = 0; attempt < 4; ++attempt) {
                choose(other, 0);
                if (choose(entry, apart)) break;
                // The server stamped the two presses too far apart: made again.
            }
            EXPECT_LT(road.picture(kClickRoadsStage).difference(stage), 2) << "the stage is not as the click left it";
            EXPECT_LT(road.picture(kClickRoadsToolMenu).difference(menu), 2) << "the tool's menu is not as the click left it";
        }
    }
}

namespace {

const std::uint32_t kClickRoadsColours[] = {0xd02828, 0x28b040, 0x2840d0, 0xe0b020};

// A 1200 x 900 photo of one colour with a dark band along its left edge.
bool addClickRoadsPhoto(Road& road, int index) {
    const auto context = platform::graphics::BitmapContext::createImageContext({1200, 900}, true, 1);
    context->setFillColor(platform::graphics::Color::rgbHex(kClickRoadsColours[index]));
    context->fillRect({0, 0, 1200, 900});
    context->setFillColor(platform::graphics::Color::rgbHex(0x101010));
    context->fillRect({0, 0, 150, 900});
    const auto jpeg = platform::graphics::JpegCodec::encode(*context->makeImage(), 0.95f);
    if (!jpeg) return false;
    std::error_code error;
    fs::create_directories(road.photoLibrary(), error);
    snapora::testing::writeFile(road.photoLibrary() / ("IMG_010" + std::to_string(index) + ".JPG"),
                                std::string(jpeg->begin(), jpeg->end()));
    return true;
}

// The collage's plus button and its menu's Album row; the gallery's check boxes (80-point
// thumbnails from 82 points down) and its Add button.
constexpr steps::Place kClickRoadsCollagePlus{296, 25};
constexpr steps::Place kClickRoadsAlbumRow{257, 111};
constexpr steps::Place kClickRoadsGalleryAdd{280, 535};
// With the road's seed the four photos lie on a grid whose first space holds the top left.
constexpr Region kClickRoadsFirstSpace{20, 20, 120, 100};
constexpr steps::Place kClickRoadsFirstSpaceMiddle{80, 70};

}  // namespace

// A collage space: its photo drawn aside, a slow double click puts it back, and no space menu
// opens over the stage.
TEST(WindowClickRoads, ASlowDoubleClickPutsACollagePhotoBackWithoutItsMenu) {
    steps::whileTheDoubleClickFails([](bool& doubleClicked) {
        Road::Options options;
        options.environment["SNAPORA_RANDOM_SEED"] = "7";
        Road road(options);
        ASSERT_TRUE(road.error().empty()) << road.error();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(addClickRoadsPhoto(road, i));
        ASSERT_TRUE(steps::launchToHome(road));
        const Picture home = road.screen();
        steps::tap(road, kClickRoadsHomeCollage);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
        road.waitForIdle();
        steps::tap(road, kClickRoadsCollagePlus);
        road.waitForIdle();
        const Picture menu = road.screen();
        steps::tap(road, kClickRoadsAlbumRow);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
        road.waitForIdle();
        for (int i = 0; i < 4; ++i) {
            road.tap(80 * (i + 1) - 14, 82 + 14);
            road.waitForIdle();
        }
        const Picture picked = road.screen();
        steps::tap(road, kClickRoadsGalleryAdd);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step("collage");
        const Picture placed = road.picture(kClickRoadsCollageStage);
        const Picture placedSpace = road.picture(kClickRoadsFirstSpace);

        // The photo drawn to the right inside its space: the dark band along its left edge shows.
        road.drag(kClickRoadsFirstSpaceMiddle.x, kClickRoadsFirstSpaceMiddle.y, kClickRoadsFirstSpaceMiddle.x + 50, kClickRoadsFirstSpaceMiddle.y, 12, 0.3);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("moved");
        ASSERT_GT(road.picture(kClickRoadsFirstSpace).difference(placedSpace), 5) << "the drag did not move the photo in its space";

        doubleClicked = road.doubleTap(kClickRoadsFirstSpaceMiddle.x, kClickRoadsFirstSpaceMiddle.y, kClickRoadsSlowDoubleClick);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        EXPECT_TRUE(steps::untilWithin(road, kClickRoadsCollageStage, placed, 0.5))
            << "the photo did not go back, or a menu opened: " << road.picture(kClickRoadsCollageStage).difference(placed);
    });
}

// The collage tip of a first collage ("Tap a space to add a photo."): after its x, the first tap
// on a space opens the space's menu (Camera, Album).
TEST(WindowClickRoads, TheFirstTapAfterTheCollageTipsCloseOpensTheSpacesMenu) {
    // Ten fresh homes; the space is tapped as soon as a person does after the x: 0.2-0.4 s later,
    // while the tip fades away and within the desktop's double-click time.
    for (int run = 0; run < 10; ++run) {
        const double after = 0.2 + 0.2 * run / 9;
        SCOPED_TRACE("run " + std::to_string(run) + ", the space tapped " + std::to_string(after) + " s after the x");
        Road::Options options;
        options.environment["SNAPORA_RANDOM_SEED"] = "7";  // two spaces side by side, the tip over the left one
        Road road(options);
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(steps::launchToHome(road));
        const Picture home = road.screen();
        steps::tap(road, kClickRoadsHomeCollage);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
        road.waitForIdle();
        // The tip's box (white, over the left space's green) with its x at the right end.
        constexpr Region kTipBox{20, 166, 140, 24};
        constexpr steps::Place kTipClose{193, 178};
        const auto white = [](const Picture& seen) {
            const auto mean = seen.meanColour();
            return mean[0] > 240 && mean[1] > 240 && mean[2] > 240;
        };
        ASSERT_TRUE(road.waitForPicture(kTipBox, white)) << "no tip over the collage";
        road.waitForStill(kTipBox);
        road.step("tip");
        // The right space: its menu comes up around the tap.
        constexpr steps::Place kRightSpace{235, 300};
        constexpr Region kMenuAround{175, 200, 120, 100};
        const Picture bare = road.picture(kMenuAround);
        road.tap(kTipClose.x, kTipClose.y);
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        road.tap(kRightSpace.x, kRightSpace.y);
        road.waitForIdle();
        road.step("tapped");
        EXPECT_TRUE(steps::untilDiffers(road, kMenuAround, bare, 10)) << "the tap after the tip's x opened nothing";
        EXPECT_EQ(steps::droppedTouches(road), 0u);
    }
}

namespace {

// The editor's stamp menu's Photo button, once its segment bar is drawn to the stamp segment; the
// gallery viewer's Select where Design is for the editor's own pick.
constexpr steps::Place kClickRoadsStampPhoto{99, 458};
// The shape crop: the photo with the shape's frame over it, above the shape list; the frame's
// lower handle, and a point inside the frame.
constexpr Region kClickRoadsShapeCropPhoto{0, 60, 320, 340};
constexpr steps::Place kClickRoadsFrameHandle{160, 311};
constexpr steps::Place kClickRoadsInsideFrame{160, 200};

}  // namespace

// The shape crop: the shape's frame made smaller by its handle, a slow double click inside it
// gives the shape its frame back.
TEST(WindowClickRoads, ASlowDoubleClickResetsTheShapeCropsFrame) {
    steps::whileTheDoubleClickFails([](bool& doubleClicked) {
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
        ASSERT_TRUE(steps::launchToHome(road));
        // The photo in the editor, its segment bar drawn to the stamp segment; Photo, the same
        // photo, Select: the shape crop.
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
        const Picture editor = road.screen();
        steps::tap(road, kClickRoadsStampPhoto);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, editor, 5)) << "Photo opened nothing";
        road.waitForIdle();
        steps::tap(road, steps::kGalleryFirstThumbnail);
        road.waitForIdle();
        const Picture viewer = road.screen();
        steps::tap(road, steps::kViewerDesignButton);
        ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, viewer, 5)) << "Select opened nothing";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("shape-crop");
        const Picture framed = road.picture(kClickRoadsShapeCropPhoto);

        road.drag(kClickRoadsFrameHandle.x, kClickRoadsFrameHandle.y, kClickRoadsFrameHandle.x, kClickRoadsFrameHandle.y - 60, 12, 0.3);
        road.waitForIdle();
        road.waitForStill(kClickRoadsShapeCropPhoto);
        road.step("frame-smaller");
        ASSERT_GT(road.picture(kClickRoadsShapeCropPhoto).difference(framed), 1) << "the handle did not change the frame";

        doubleClicked = road.doubleTap(kClickRoadsInsideFrame.x, kClickRoadsInsideFrame.y, kClickRoadsSlowDoubleClick);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(kClickRoadsShapeCropPhoto);
        road.step("double-clicked");
        EXPECT_TRUE(steps::untilWithin(road, kClickRoadsShapeCropPhoto, framed, 1))
            << "the frame did not come back: " << road.picture(kClickRoadsShapeCropPhoto).difference(framed);
    });
}
