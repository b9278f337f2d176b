// A photo in the library that cannot be read (its file cut short): the gallery and the viewer
// show what they can, the app keeps running, and the readable photo beside it is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(BadPhotoRoad, AnUnreadablePhotoInTheLibraryCrashesNothingAndLosesNothing) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto good = road.photoLibrary() / "IMG_0001.JPG";
    const std::string goodBytes = bytesOf(good);
    ASSERT_GT(goodBytes.size(), 4096u);
    // The same photo cut after its first 2 KB.
    const auto broken = road.photoLibrary() / "IMG_0002.JPG";
    {
        std::ofstream out(broken, std::ios::binary);
        out.write(goodBytes.data(), 2048);
    }

    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForStill(steps::kWholeScreen, Road::kHangLimit, 1)) << "the gallery never settled";
    road.step("gallery");
    // The gallery lists the readable photo first and the unreadable one, as a grey square,
    // second: the viewer opens on it.
    steps::tap(road, steps::kGallerySecondThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("viewer");
    ASSERT_TRUE(road.isRunning()) << "the app ended on the unreadable photo";
    // Design! on it: the editor has no picture to open; the app goes on.
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("design");
    EXPECT_TRUE(road.isRunning());
    EXPECT_EQ(bytesOf(good), goodBytes) << "the readable photo changed";
    EXPECT_TRUE(std::filesystem::exists(broken));
    steps::expectNoUnavailableBuiltScreens(road);
    EXPECT_TRUE(road.quit()) << "the app did not end cleanly on SIGTERM";
}
