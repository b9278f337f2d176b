// The camera's own roads: a photo picked from the camera's album opens in the editor, from the
// direct camera and from the camera opened from home; a tap on
// the preview shows the focus mark there, and once the phone moves (F4) focus goes back to
// continuous, its mark at the preview's centre; the vignetting button darkens the preview's
// corners and a second tap takes it off; turning the phone on its side (F5) turns the bars'
// icons and the zoom label, and turning it back turns them back; a camera switch during the
// self-timer's countdown shoots nothing; a double click on the filter button picks no look in
// the menu its first click opens. (A shot's thumbnail on the recent-photo button is ShotRoad's.)
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kSamePhoto = 40;  // as the editor road: a resampled picture of the photo

// The largest difference from `before` the region shows within `seconds`, looked at as often as
// the window can be read: for a mark that must not come (a busy machine can only hide one that
// did, never show one that did not).
double mostChange(Road& road, const Region& region, const Picture& before, double seconds) {
    double most = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
        most = std::max(most, road.picture(region).difference(before));
    return most;
}

// The top bar's more and camera-switch buttons, and the timer in the row the more button opens.
constexpr steps::Place kMoreButton{298, 28}, kToggleButton{255, 28}, kTimerButton{133, 25};
// The filter button's icon on the bottom bar.
constexpr Region kFilterIcon{steps::kCameraFilterButton.x - 12, steps::kCameraFilterButton.y - 12, 24, 24};
// The zoom slider's thumb at zoom 1, and its label once the thumb was drawn 30 points right.
constexpr int kZoomSliderX = 107, kZoomSliderY = 400, kZoomLabelX = 123, kZoomLabelY = 374;
// Which way the phone's turn to its side (F5) turns what the user reads on the screen.
constexpr bool kTurnClockwise = true;

// The mean brightness of a region, 0 to 255.
double brightness(const Picture& picture) {
    const auto mean = picture.meanColour();
    return (mean[0] + mean[1] + mean[2]) / 3;
}

}  // namespace

// Both ways into the camera: the direct camera of the first launch opens the editor itself; the
// camera opened from home (start type 1) hands the picked photo to its own crop step first, which
// passes it on when it is big enough.
TEST(CameraRoads, APhotoPickedFromTheCamerasAlbumOpensInTheEditor) {
    for (const bool fromHome : {false, true}) {
        SCOPED_TRACE(fromHome ? "camera opened from home" : "direct camera");
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        const Picture photo = steps::roadPhoto();
        ASSERT_FALSE(photo.empty());
        ASSERT_TRUE(steps::addLibraryPhoto(road, 6));
        if (fromHome) {
            ASSERT_TRUE(steps::launchToHome(road));
            steps::tap(road, steps::kHomeCameraButton);
            road.waitForIdle();
            ASSERT_TRUE(steps::cameraShows(road));
        } else {
            ASSERT_TRUE(steps::launchToCamera(road));
        }

        // The recent-photo button opens the album on the newest photo, upright in the viewer.
        steps::tap(road, steps::kCameraRecentPhoto);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(fromHome ? "home-camera-album" : "album");
        // The viewer decodes the photo off the main thread: it is judged once it shows.
        steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto);
        const auto viewer = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
        EXPECT_TRUE(viewer.isUpright(kSamePhoto)) << "the album does not show the newest photo upright: " << viewer.upright
                                                  << " upright, " << viewer.bestOther << " another way";

        steps::tap(road, steps::kViewerDesignButton);
        road.waitForIdle();
        steps::tap(road, steps::kEditorLooksSegment);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(fromHome ? "home-camera-editor" : "editor");
        steps::untilShowsPhoto(road, steps::kEditorLandscapePhoto, photo, kSamePhoto);
        const auto editor = steps::uprightness(road.picture(steps::kEditorLandscapePhoto), photo);
        EXPECT_TRUE(editor.isUpright(kSamePhoto)) << "the editor does not show the picked photo: " << editor.upright
                                                  << " upright, " << editor.bestOther << " another way";
        steps::expectNoUnavailableBuiltScreens(road);
    }
}

TEST(CameraRoads, ATapFocusesThereAndAMovedPhoneFocusesContinuouslyAgain) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    road.waitForStill(steps::kWholeScreen);

    // The preview shows a still scene: what changes around a point is the focus mark.
    const Region atTap{30, 100, 100, 100}, atCentre{110, 163, 100, 100};
    // The centre's right part, clear of the tap's mark even at its first, widest frame (96
    // points about the tap, to x 128), where a mark about the centre shows its right corners.
    const Region centreClearOfTheTap{132, 163, 78, 100};
    const Picture tapBefore = road.picture(atTap), centreBefore = road.picture(atCentre);
    const Picture centreClearBefore = road.picture(centreClearOfTheTap);
    // The mark closes in and blinks until the camera hides it, 2.25 s after the app took the tap
    // in: the road looks until it shows, however late a busy app takes the tap, rather than for
    // a fixed time after the tap.
    road.tap(80, 150);
    EXPECT_TRUE(road.waitForPicture(atTap, [&](const Picture& seen) { return seen.difference(tapBefore) > 1.0; }))
        << "no focus mark where the preview was tapped";
    road.step("tap-focus");
    EXPECT_LT(road.picture(centreClearOfTheTap).difference(centreClearBefore), 0.5) << "a mark at the centre after a tap elsewhere";

    // The mark goes; focus stays locked on the tapped point while the phone is still.
    // (Gone for good: the preview as before, and still so once it has stood still half a second,
    // which a blink's dark moment does not.)
    const auto asBefore = [&](const Picture& seen) { return seen.difference(tapBefore) < 0.5; };
    EXPECT_TRUE(road.waitForPicture(atTap, [&](const Picture& seen) {
        return asBefore(seen) && road.waitForStill(atTap, 2, 0.5) && asBefore(road.picture(atTap));
    })) << "the tap's focus mark stayed";
    EXPECT_LT(mostChange(road, atCentre, centreBefore, 1.5), 0.5) << "focus went back to continuous by itself";

    // The phone moves: continuous focus again, its mark at the preview's centre.
    road.key(XK_F4);
    EXPECT_TRUE(road.waitForPicture(atCentre, [&](const Picture& seen) { return seen.difference(centreBefore) > 1.0; }))
        << "moving the phone did not bring continuous focus back";
    road.step("continuous-focus");
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(CameraRoads, TheVignettingButtonDarkensThePreviewsCorners) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));

    // The bar's last button opens the second row; vignetting is its last button.
    constexpr steps::Place kSubMenuButton{290, 497}, kVignettingButton{287, 448};
    steps::tap(road, kSubMenuButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("sub-menu");

    // The corners of the preview (clear of the top buttons and the sliders) and its middle. The
    // app picks one of its ten vignette images at random: most darken the corners round a clear
    // middle, one darkens from the top edge down. Whichever it is, a corner loses more of its
    // light than the middle does, and nothing gets brighter.
    const Region corners[] = {{0, 60, 40, 40}, {0, 330, 40, 40}};
    const Region middle{120, 180, 80, 80};
    double plainCorners[std::size(corners)];
    for (std::size_t i = 0; i < std::size(corners); ++i) plainCorners[i] = brightness(road.picture(corners[i]));
    const double plainMiddle = brightness(road.picture(middle));
    // The share of its plain light the darkest corner keeps.
    auto darkestCornerShare = [&] {
        double darkest = 1;
        for (std::size_t i = 0; i < std::size(corners); ++i)
            darkest = std::min(darkest, brightness(road.picture(corners[i])) / plainCorners[i]);
        return darkest;
    };

    // The live preview takes the effect once its filter is ready, which on a busy machine can
    // come after the screen stood still: wait for the preview's left edge (every vignette
    // darkens some of it; the reset button and the sliders lie elsewhere) to change, then for
    // the preview to stand still.
    const Region leftEdge{0, 60, 40, 310};
    const Picture edgeBefore = road.picture(leftEdge);
    steps::tap(road, kVignettingButton);
    road.waitForIdle();
    road.waitForChange(leftEdge, edgeBefore);
    road.waitForStill(steps::kCameraPreview, 20, 1.0);
    road.step("vignetting");
    const double cornerShare = darkestCornerShare();
    const double middleShare = brightness(road.picture(middle)) / plainMiddle;
    EXPECT_LT(cornerShare, 0.92) << "the vignetting did not darken the corners";
    EXPECT_LT(cornerShare, middleShare - 0.05) << "the vignetting darkened the middle as much as the corners";
    EXPECT_LT(middleShare, 1.02) << "the vignetting lightened the middle";

    const Picture edgeDark = road.picture(leftEdge);
    steps::tap(road, kVignettingButton);
    road.waitForIdle();
    road.waitForChange(leftEdge, edgeDark);
    road.waitForStill(steps::kCameraPreview, 20, 1.0);
    road.step("vignetting-off");
    for (std::size_t i = 0; i < std::size(corners); ++i)
        EXPECT_NEAR(brightness(road.picture(corners[i])), plainCorners[i], 4) << "a second tap did not take the vignetting off";
    EXPECT_NEAR(brightness(road.picture(middle)), plainMiddle, 4) << "a second tap did not take the vignetting off";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The picture turned a quarter, clockwise or counter-clockwise (a square picture keeps its size).
Picture quarterTurn(const Picture& picture, bool clockwise) {
    Picture turned;
    turned.width = picture.height;
    turned.height = picture.width;
    turned.pixels.resize(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int tx = clockwise ? picture.height - 1 - y : y;
            const int ty = clockwise ? x : picture.width - 1 - x;
            turned.pixels[static_cast<std::size_t>(ty) * turned.width + tx] = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        }
    }
    return turned;
}

}  // namespace

// The camera stays upright when the phone turns and turns what the user reads instead: held on
// its side (F5, home button left), the bars' icons and the zoom slider's label show a quarter
// turned, so that they read upright for the user; upright again (F5), they turn back.
TEST(CameraRoads, TurningThePhoneTurnsTheBarIconsAndTheZoomLabel) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    road.waitForStill(steps::kWholeScreen);

    // The zoom label shows while the slider is held: a tap on the preview brings the slider, a
    // finger put on it and moved a little keeps it there. The label is drawn in the slider's
    // accent colour, as its thumb is, over the photo: the box of those pixels above the thumb is
    // wider than tall while it reads upright and taller than wide when turned a quarter.
    constexpr steps::Place kZoomSliderStart{kZoomSliderX, kZoomSliderY};
    steps::tap(road, steps::kScreenCentre);
    road.press(kZoomSliderStart.x, kZoomSliderStart.y);
    road.moveTo(kZoomSliderStart.x, kZoomSliderStart.y, kZoomSliderStart.x + 30, kZoomSliderStart.y);
    road.waitForIdle();
    const Region zoomLabel{kZoomLabelX - 20, kZoomLabelY - 22, 40, 36};  // clear of the thumb below
    road.waitForStill(zoomLabel, 20, 1.0);
    const std::uint32_t accent = road.picture({kZoomLabelX, kZoomSliderY, 1, 1}).at(0, 0);
    struct Box {
        int width = 0, height = 0;
    };
    auto labelBox = [&] {
        const Picture seen = road.picture(zoomLabel);
        int left = seen.width, right = -1, top = seen.height, bottom = -1;
        for (int y = 0; y < seen.height; ++y) {
            for (int x = 0; x < seen.width; ++x) {
                const std::uint32_t p = seen.at(x, y);
                int distance = 0;
                for (int shift : {16, 8, 0}) distance += std::abs(int((p >> shift) & 0xFF) - int((accent >> shift) & 0xFF));
                if (distance > 90) continue;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        return right < 0 ? Box{} : Box{right - left + 1, bottom - top + 1};
    };

    // The icons are compared whole with their upright picture turned a quarter.
    struct Turned {
        const char* name;
        Region region;
    } const turned[] = {
        {"home button", steps::kCameraHomeButtonIcon},
        {"filter button", kFilterIcon},
    };
    std::vector<Picture> upright;
    for (const auto& item : turned) upright.push_back(road.picture(item.region));
    const Box labelUpright = labelBox();
    road.step("upright");
    ASSERT_GT(labelUpright.width, labelUpright.height) << "no zoom label over the held slider";

    road.key(XK_F5);
    ASSERT_TRUE(road.waitForChange(steps::kCameraHomeButtonIcon, upright[0])) << "the home button's icon did not turn";
    for (const auto& item : turned) road.waitForStill(item.region, 20, 1.0);
    road.waitForStill(zoomLabel, 20, 1.0);
    road.step("sideways");
    for (std::size_t i = 0; i < std::size(turned); ++i) {
        SCOPED_TRACE(turned[i].name);
        const Picture seen = road.picture(turned[i].region);
        const double asBefore = seen.difference(upright[i]);
        const double turnedRight = seen.difference(quarterTurn(upright[i], kTurnClockwise));
        EXPECT_LT(turnedRight, asBefore / 2) << "not turned a quarter: " << turnedRight << " against " << asBefore << " unturned";
    }
    const Box labelSideways = labelBox();
    EXPECT_GT(labelSideways.height, labelSideways.width) << "the zoom label did not turn: " << labelSideways.width << " x "
                                                         << labelSideways.height;

    const Picture homeSideways = road.picture(steps::kCameraHomeButtonIcon);
    road.key(XK_F5);
    ASSERT_TRUE(road.waitForChange(steps::kCameraHomeButtonIcon, homeSideways)) << "the home button's icon did not turn back";
    for (const auto& item : turned) road.waitForStill(item.region, 20, 1.0);
    road.waitForStill(zoomLabel, 20, 1.0);
    road.step("upright-again");
    for (std::size_t i = 0; i < std::size(turned); ++i)
        EXPECT_LT(road.picture(turned[i].region).difference(upright[i]), 3.0) << turned[i].name << " did not turn back";
    const Box labelBack = labelBox();
    EXPECT_GT(labelBack.width, labelBack.height) << "the zoom label did not turn back";
    road.release();
    steps::expectNoUnavailableBuiltScreens(road);
}

// A countdown is a promise to shoot when it ends; switching the camera during it takes the
// promise back: nothing is shot behind the user's back, and the shutter counts down and shoots
// as before once pressed again.
TEST(CameraRoads, ASwitchDuringTheCountdownShootsNothing) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    road.waitForStill(steps::kWholeScreen);

    // The ten-second timer: the more button opens the row of options, the timer is its third and
    // steps 3, 5, 10 seconds; a touch on the preview folds the row.
    steps::tap(road, kMoreButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    for (int i = 0; i < 3; ++i) {
        steps::tap(road, kTimerButton);
        road.waitForIdle();
    }
    steps::tap(road, steps::kScreenCentre);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("timer-set");

    // The shutter starts the countdown on its own face: 10 (the timer's mode), 9, 8 ...
    const Region shutterFace{steps::kCameraShutter.x - 25, steps::kCameraShutter.y - 25, 50, 50};
    const Picture ten = road.picture(shutterFace);
    steps::tap(road, steps::kCameraShutter);
    ASSERT_TRUE(road.waitForChange(shutterFace, ten, 1, Road::kHangLimit)) << "no countdown";
    road.step("countdown");
    steps::tap(road, kToggleButton);
    road.waitForIdle();
    // The switch closes the curtain, turns to the other camera and opens it again. A countdown
    // left running would change the digit every second and shoot when it ends: the shutter's
    // face standing still for longer than a few of its seconds, and no photo, say it stopped.
    ASSERT_TRUE(road.waitForStill(shutterFace, Road::kHangLimit, 4.5)) << "the countdown ran on";
    road.step("switched");
    EXPECT_TRUE(road.libraryPhotos().empty()) << "a photo was taken behind the user's back";

    steps::tap(road, steps::kCameraShutter);
    EXPECT_TRUE(road.waitUntil([&] { return road.libraryPhotos().size() == 1; })) << "the shutter no longer shoots";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The filter button double-clicked (0.45 s apart, within the desktop's double-click time): the
// first click opens the filter menu, whose strip of looks now lies under the pointer, and the
// second, meant for the button, picks none of them. Closed by a tap on the preview, the camera
// looks as before: no look on the preview, no reset button. Judged only when the X server
// stamped the two clicks within the double-click time; made again when it did not.
TEST(CameraRoads, TheFilterButtonDoubleClickedPicksNoLook) {
    steps::whileTheDoubleClickFails([](bool& doubleClicked) {
        Road road;
        ASSERT_TRUE(road.error().empty()) << road.error();
        ASSERT_TRUE(steps::launchToCamera(road));
        road.waitForStill(steps::kWholeScreen);
        const Picture plainPreview = road.picture(steps::kCameraPreview);
        const Picture plainBar = road.picture(steps::kCameraBottomBar);

        doubleClicked = road.doubleTap(steps::kCameraFilterButton.x, steps::kCameraFilterButton.y, 0.45);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        EXPECT_GT(road.picture(steps::kCameraBottomBar).difference(plainBar), 5) << "the first click opened no filter menu";
        EXPECT_TRUE(road.logHas("a double click reaches nothing but the view the first one reached"))
            << "the window did not keep the second click from the filter menu";

        steps::tap(road, steps::kScreenCentre);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("menu-closed");
        road.expectPicture(steps::kCameraPreview, plainPreview, 3);
        road.expectPicture(steps::kCameraBottomBar, plainBar, 3);
    });
}
