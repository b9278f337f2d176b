// Shots by the shutter button and by the volume key (F2): each reaches the photo library, and the
// recent-photo button shows the new shot at once.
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
        if (expected == 1)
            EXPECT_TRUE(road.waitForChange(kRecentThumbnail, empty, 5, kShotLimit)) << "the recent-photo button kept its picture";
        const auto mean = road.picture(kRecentThumbnail).meanColour();
        EXPECT_GT(mean[0], mean[2] + 20) << "the recent-photo button does not show the shot";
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
            if (!old.count(photo)) EXPECT_EQ(exifOrientation(photo), turn.orientation) << photo;
        }
    }
}
