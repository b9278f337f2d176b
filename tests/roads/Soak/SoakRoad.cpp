// The soak: one app process used for many rounds of the whole road (the camera, a shot, home, the
// gallery, a photo in the editor with a look, saved, back to home, the camera again). The
// resident memory after the last round stays within 50 MB of round 10, the open file descriptors
// and threads do not grow, and every round's shot and saved photo reach the library.
// SNAPORA_SOAK_ROUNDS sets the number of rounds (default 100). Run by scripts/soak.
#include <gtest/gtest.h>
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kFileLimit = 20;        // seconds for a shot or a save to reach the library
constexpr long kMemoryGrowthKB = 50 * 1024;
constexpr int kSettledRound = 10;        // caches and pools have filled by then

struct Usage {
    long residentKB = -1;
    int descriptors = -1;
    int threads = -1;
};

int entries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    return count;
}

Usage usageOf(pid_t pid) {
    Usage usage;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) usage.residentKB = std::strtol(line.c_str() + 6, nullptr, 10);
    usage.descriptors = entries(base + "/fd");
    usage.threads = entries(base + "/task");
    return usage;
}

bool untilLibraryHas(Road& road, std::size_t count, const snapora::roads::Region& moving) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kFileLimit) {
        if (road.libraryPhotos().size() >= count) return true;
        road.waitForStill(moving, 0.5, 0.1);
    }
    return road.libraryPhotos().size() >= count;
}

}  // namespace

TEST(SoakRoad, HundredRoundsInOneProcessLevelOff) {
    const char* given = std::getenv("SNAPORA_SOAK_ROUNDS");
    const int rounds = given && std::atoi(given) > 0 ? std::atoi(given) : 100;
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::firstLaunchToCamera(road));
    const Picture homeButtonEnabled = road.picture(steps::kCameraHomeButtonIcon);
    Usage settled;
    Usage last;
    std::size_t photos = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A shot, once the camera's buttons have come in enabled (they fade while the camera
        // opens, as after a shot, and take no taps then).
        ASSERT_TRUE(steps::untilLooksLike(road, steps::kCameraHomeButtonIcon, homeButtonEnabled))
            << "the camera's buttons stayed faded after it opened";
        steps::tap(road, steps::kCameraShutter);
        ASSERT_TRUE(untilLibraryHas(road, ++photos, steps::kCameraBottomBar)) << "the shot did not reach the library";
        // The file can land before the camera has finished with the shot: its buttons stay faded
        // and take no taps until then, so the home button is tapped once it looks enabled again.
        ASSERT_TRUE(steps::untilLooksLike(road, steps::kCameraHomeButtonIcon, homeButtonEnabled))
            << "the camera's home button stayed faded after the shot";
        // Home, the gallery, the newest photo in the editor with a look, saved.
        ASSERT_TRUE(steps::cameraToHome(road)) << "home did not show";
        steps::tap(road, steps::kHomeAlbumButton);
        road.waitForIdle();
        steps::tap(road, steps::kGalleryFirstThumbnail);
        road.waitForIdle();
        steps::tap(road, steps::kViewerDesignButton);
        road.waitForIdle();
        // The editor's segment bar slides in: its looks segment is tapped once it has stopped.
        road.waitForStill({0, 520, 320, 48}, 5, 0.3);
        steps::tap(road, steps::kEditorLooksSegment);
        road.waitForIdle();
        // The camera's shots are portrait: their look strip is laid out tighter than a landscape
        // photo's, and this place holds a look in both.
        road.tap(240, steps::kEditorSecondLook.y);
        road.waitForIdle();
        steps::tap(road, steps::kEditorNextButton);
        ASSERT_TRUE(untilLibraryHas(road, ++photos, steps::kWholeScreen)) << "the edited photo was not saved";
        road.waitForIdle();
        steps::tap(road, steps::kEditorCloseButton);
        road.waitForIdle();
        steps::tap(road, steps::kGalleryCloseButton);
        road.waitForIdle();
        // The camera again, by home's direct camera button, once home has come back.
        ASSERT_TRUE(steps::homeShows(road)) << "closing the editor and the gallery did not lead back to home";
        steps::tap(road, steps::kHomeDirectCameraButton);
        road.waitForIdle();
        ASSERT_TRUE(steps::cameraShows(road)) << "the camera did not show again";
        last = usageOf(road.pid());
        if (round == kSettledRound) settled = last;
        std::printf("round %d: %ld kB resident, %d descriptors, %d threads\n", round, last.residentKB, last.descriptors, last.threads);
        std::fflush(stdout);
    }
    EXPECT_EQ(road.libraryPhotos().size(), photos);
    if (rounds > kSettledRound) {
        EXPECT_LE(last.residentKB - settled.residentKB, kMemoryGrowthKB) << "the resident memory kept growing";
        EXPECT_LE(last.descriptors, settled.descriptors) << "file descriptors leak";
        EXPECT_LE(last.threads, settled.threads) << "threads pile up";
    }
    steps::expectNoUnavailableBuiltScreens(road);
}
