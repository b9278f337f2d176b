// Shots by the shutter button and by the volume key (F2): each reaches the photo library, and the
// recent-photo button shows the new shot at once.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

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
