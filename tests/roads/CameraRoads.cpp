// The camera's own roads: a photo picked from the camera's album opens in the editor, from the
// direct camera and from the camera opened from home; a tap on
// the preview shows the focus mark there, and once the phone moves (F4) focus goes back to
// continuous, its mark at the preview's centre; the vignetting button darkens the preview's
// corners and a second tap takes it off. (A shot's thumbnail on the recent-photo button is
// ShotRoad's.)
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kSamePhoto = 40;  // as the editor road: a resampled picture of the photo

// The largest difference from `before` the region shows within `seconds`, looked at as often as
// the window can be read (the focus mark closes in and blinks for about two seconds).
double mostChange(Road& road, const Region& region, const Picture& before, double seconds) {
    double most = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
        most = std::max(most, road.picture(region).difference(before));
    return most;
}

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
            ASSERT_TRUE(steps::firstLaunchToHome(road));
            steps::tap(road, steps::kHomeCameraButton);
            road.waitForIdle();
            ASSERT_TRUE(steps::cameraShows(road));
        } else {
            ASSERT_TRUE(steps::firstLaunchToCamera(road));
        }

        // The recent-photo button opens the album on the newest photo, upright in the viewer.
        steps::tap(road, steps::kCameraRecentPhoto);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(fromHome ? "home-camera-album" : "album");
        const auto viewer = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
        EXPECT_TRUE(viewer.isUpright(kSamePhoto)) << "the album does not show the newest photo upright: " << viewer.upright
                                                  << " upright, " << viewer.bestOther << " another way";

        steps::tap(road, steps::kViewerDesignButton);
        road.waitForIdle();
        steps::tap(road, steps::kEditorLooksSegment);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(fromHome ? "home-camera-editor" : "editor");
        const auto editor = steps::uprightness(road.picture(steps::kEditorLandscapePhoto), photo);
        EXPECT_TRUE(editor.isUpright(kSamePhoto)) << "the editor does not show the picked photo: " << editor.upright
                                                  << " upright, " << editor.bestOther << " another way";
        steps::expectNoUnavailableBuiltScreens(road);
    }
}

TEST(CameraRoads, ATapFocusesThereAndAMovedPhoneFocusesContinuouslyAgain) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    road.waitForStill(steps::kWholeScreen);

    // The preview shows a still scene: what changes around a point is the focus mark.
    const Region atTap{30, 100, 100, 100}, atCentre{110, 163, 100, 100};
    const Picture tapBefore = road.picture(atTap), centreBefore = road.picture(atCentre);
    road.tap(80, 150);
    EXPECT_GT(mostChange(road, atTap, tapBefore, 2), 1.0) << "no focus mark where the preview was tapped";
    road.step("tap-focus");
    EXPECT_LT(road.picture(atCentre).difference(centreBefore), 0.5) << "a mark at the centre after a tap elsewhere";

    // The mark goes; focus stays locked on the tapped point while the phone is still.
    road.waitForStill(atTap, 10, 1.0);
    EXPECT_LT(road.picture(atTap).difference(tapBefore), 0.5) << "the tap's focus mark stayed";
    EXPECT_LT(mostChange(road, atCentre, centreBefore, 1.5), 0.5) << "focus went back to continuous by itself";

    // The phone moves: continuous focus again, its mark at the preview's centre.
    road.key(XK_F4);
    EXPECT_GT(mostChange(road, atCentre, centreBefore, 2), 1.0) << "moving the phone did not bring continuous focus back";
    road.step("continuous-focus");
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(CameraRoads, TheVignettingButtonDarkensThePreviewsCorners) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));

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
