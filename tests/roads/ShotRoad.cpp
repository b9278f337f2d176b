// Shots by the shutter button and by the volume key (F2): each reaches the photo library, and the
// recent-photo button shows the new shot at once; the button opens the shot in the viewer as
// sharp and centred as the album's grid does.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kShotLimit = Road::kHangLimit;  // seconds from the press to the photo in the library

// The recent-photo button's picture, inside its rounded frame.
constexpr snapora::roads::Region kRecentThumbnail{steps::kCameraRecentPhoto.x - 12, steps::kCameraRecentPhoto.y - 12, 24, 24};

bool untilLibraryHas(Road& road, std::size_t count) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kShotLimit) {
        if (road.libraryPhotos().size() >= count) return true;
        road.waitForStill(steps::kCameraBottomBar, 0.5, 0.1);
    }
    return road.libraryPhotos().size() >= count;
}

long exifOrientation(const std::filesystem::path& file) {
    const auto result = snapora::testing::runCommand("exiftool -s3 -n -Orientation '" + file.string() + "'");
    if (result.status != 0 || result.output.empty()) return -1;
    return std::strtol(result.output.c_str(), nullptr, 10);
}

}  // namespace

TEST(ShotRoad, ShutterAndVolumeKeyShotsReachTheLibraryAndTheRecentPhotoButton) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    ASSERT_TRUE(road.libraryPhotos().empty());
    const Picture empty = road.picture(kRecentThumbnail);

    struct Press {
        const char* name;
        std::function<void()> press;
    } presses[] = {
        {"shutter", [&] { steps::tap(road, steps::kCameraShutter); }},
        {"F2", [&] { road.key(XK_F2); }},
    };
    std::size_t expected = 0;
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        press();
        ++expected;
        EXPECT_TRUE(untilLibraryHas(road, expected)) << "the shot did not reach the library within " << kShotLimit << " s";
        // The button shows the new shot (the camera's warm picture) without leaving the camera.
        // The first shot replaces the empty button; a second shot of the same still scene may
        // give the same thumbnail, so from then on only its picture is checked.
        if (expected == 1) {
            EXPECT_TRUE(road.waitForChange(kRecentThumbnail, empty, 5, kShotLimit)) << "the recent-photo button kept its picture";
        }
        EXPECT_TRUE(road.waitForPicture(kRecentThumbnail, [](const Picture& seen) {
            const auto mean = seen.meanColour();
            return mean[0] > mean[2] + 20;
        })) << "the recent-photo button does not show the shot";
        road.step(std::string("shot-") + name);
    }
    EXPECT_EQ(road.libraryPhotos().size(), 2u);
    EXPECT_TRUE(steps::cameraShows(road));
    steps::expectNoUnavailableBuiltScreens(road);
}

// A shot taken with the phone on its side is stored as taken, with the turn that shows it upright:
// home button left (F5) is a right turn, EXIF 6; home button right (F6) a left turn, EXIF 8.
TEST(ShotRoad, AShotTakenTurnedCarriesItsTurn) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    struct Turn {
        unsigned long key;
        long orientation;
    } turns[] = {{XK_F5, 6}, {XK_F6, 8}, {XK_F6, 1}};  // the last F6 brings the phone upright
    std::size_t expected = 0;
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.orientation);
        const auto before = road.libraryPhotos();
        road.key(turn.key);
        // The camera reads the accelerometer every tenth of a second and smooths a few readings.
        road.waitForStill(steps::kCameraBottomBar, 2, 1);
        road.key(XK_F2);
        ++expected;
        ASSERT_TRUE(untilLibraryHas(road, expected)) << "the shot did not reach the library within " << kShotLimit << " s";
        const std::set<std::filesystem::path> old(before.begin(), before.end());
        for (const auto& photo : road.libraryPhotos()) {
            if (!old.count(photo)) { EXPECT_EQ(exifOrientation(photo), turn.orientation) << photo; }
        }
    }
}

// The recent-photo button opens the viewer on the newest photo alone, then moves it onto the
// album behind (here the third photo). The page must still end with the photo itself, fitted
// and centred: the shot's own pixels, not its small thumbnail blown up or a picture moved up
// under the top bar.
TEST(ShotRoad, TheRecentPhotoButtonShowsTheShotSharpAndCentred) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::addLibraryPhoto(road, 6));
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    steps::tap(road, steps::kCameraShutter);
    ASSERT_TRUE(untilLibraryHas(road, 3)) << "the shot did not reach the library within " << kShotLimit << " s";
    const auto file = road.libraryPhotos().back();
    const auto shot = Picture::loadImageFile(file);
    ASSERT_TRUE(shot) << file;
    ASSERT_EQ(shot->width * 4, shot->height * 3) << "a portrait 3:4 shot is expected";
    // The button takes taps again once the shot is processed.
    road.waitForStill(steps::kCameraBottomBar, kShotLimit, 1);

    steps::tap(road, steps::kCameraRecentPhoto);
    road.waitForIdle();
    // A 3:4 photo fitted to the 320 x 568 page: 320 x 426.7 points, 70.7 points from the top.
    const snapora::roads::Region page{0, 71, 320, 426};
    const Picture expected = shot->scaled(page.width, page.height);
    double seen = 255;
    road.waitUntil([&] {
        seen = road.picture(page).difference(expected);
        return seen < 6;
    });
    road.step("viewer");
    // The photo itself, fitted, differs by under 2; the blown-up thumbnail moved up under the top
    // bar that this road was written against differed by 54.
    EXPECT_LT(seen, 6) << "the viewer does not show the shot sharp and centred";
}
