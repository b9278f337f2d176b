// The soak: one app process used for many rounds of the whole road (the camera, a shot, home, the
// gallery, a photo in the editor with a look and a catalogue stamp, saved, the share page's return
// to home, the camera again). The resident memory of the last rounds stays within 50 MB of the
// rounds up to round 10 (medians of five rounds), the open file descriptors and threads do not
// grow, and every round's shot and saved photo reach the library. Each round prints its figures, with
// the memory on home after the camera and after the editor have closed.
// SNAPORA_SOAK_ROUNDS sets the number of rounds (default 100). Run by scripts/soak.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

// A shot or a save reaching the library: a bound on a hang only (a shot's GPU passes on the software
// rasteriser take well over 10 s on a loaded machine).
constexpr double kFileLimit = Road::kHangLimit;
constexpr long kMemoryGrowthKB = 50 * 1024;
constexpr int kSettledRound = 10;        // caches and pools have filled by then
constexpr std::size_t kWindow = 5;       // rounds whose median resident memory is compared
// The editor's picture, a portrait shot's or a landscape photo's, where a placed stamp shows.
constexpr snapora::roads::Region kEditorPhoto{0, 64, 320, 380};
// The share page's return button, below its before and after thumbnails.
constexpr steps::Place kShareReturnButton{160, 269};

struct Usage {
    long residentKB = -1;
    // Its parts: the heap and other private memory, mapped files, and freed pages the kernel may
    // take back (counted as resident until it does).
    long anonymousKB = -1;
    long fileKB = -1;
    long lazyFreeKB = -1;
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
    const auto field = [](const std::string& line, const char* name, long& value) {
        const std::size_t length = std::char_traits<char>::length(name);
        if (line.compare(0, length, name) == 0) value = std::strtol(line.c_str() + length, nullptr, 10);
    };
    for (std::string line; std::getline(status, line);) {
        field(line, "VmRSS:", usage.residentKB);
        field(line, "RssAnon:", usage.anonymousKB);
        field(line, "RssFile:", usage.fileKB);
    }
    std::ifstream rollup(base + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) field(line, "LazyFree:", usage.lazyFreeKB);
    usage.descriptors = entries(base + "/fd");
    usage.threads = entries(base + "/task");
    return usage;
}

// Waits for the app to go idle and the screen to stop moving (a sliding screen takes no taps
// where it will be): on a loaded machine an animation can outlast the idle trace.
void settle(Road& road) {
    road.waitForIdle(Road::kHangLimit);
    road.waitForStill(steps::kWholeScreen, Road::kHangLimit);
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
    std::vector<Usage> usages;
    std::size_t photos = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A shot, once the camera's buttons have come in enabled (they fade while the camera
        // opens, as after a shot, and take no taps then).
        ASSERT_TRUE(steps::untilLooksLike(road, steps::kCameraHomeButtonIcon, homeButtonEnabled))
            << "the camera's buttons stayed faded after it opened";
        road.step("camera");
        steps::tap(road, steps::kCameraShutter);
        ASSERT_TRUE(untilLibraryHas(road, ++photos, steps::kCameraBottomBar)) << "the shot did not reach the library";
        // The file can land before the camera has finished with the shot: its buttons stay faded
        // and take no taps until then, so the home button is tapped once it looks enabled again.
        ASSERT_TRUE(steps::untilLooksLike(road, steps::kCameraHomeButtonIcon, homeButtonEnabled))
            << "the camera's home button stayed faded after the shot";
        // Home, the gallery, the newest photo in the editor with a look, saved.
        ASSERT_TRUE(steps::cameraToHome(road)) << "home did not show";
        road.step("home");
        // Home once the camera has closed, and again once the editor and the share page have.
        const Usage afterCamera = usageOf(road.pid());
        steps::tap(road, steps::kHomeAlbumButton);
        settle(road);
        road.step("gallery");
        steps::tap(road, steps::kGalleryFirstThumbnail);
        settle(road);
        road.step("viewer");
        steps::tap(road, steps::kViewerDesignButton);
        // The editor slides in: its looks segment is tapped once it has stopped.
        settle(road);
        road.step("editor");
        steps::tap(road, steps::kEditorLooksSegment);
        settle(road);
        const Picture plain = road.picture(kEditorPhoto);
        // The camera's shots are portrait: their look strip is laid out tighter than a landscape
        // photo's, and this place holds a look in both.
        road.tap(240, steps::kEditorSecondLook.y);
        settle(road);
        ASSERT_TRUE(steps::untilDiffers(road, kEditorPhoto, plain, 0.3)) << "the look changed nothing";
        settle(road);
        road.step("look");
        // A catalogue stamp from the picker's first pack, placed on the photo: the photo then
        // differs from the photo with the look alone. Each screen change is waited out, since a
        // tap on a sliding picker lands elsewhere.
        const Picture withLook = road.picture(kEditorPhoto);
        road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
        settle(road);
        steps::tap(road, steps::kEditorStampSegmentAfterScroll);
        settle(road);
        steps::tap(road, steps::kEditorStampButton);
        settle(road);
        steps::tap(road, steps::kPickerFirstPackTab);
        settle(road);
        road.step("picker");
        steps::tap(road, steps::kPickerSecondStamp);
        settle(road);
        ASSERT_TRUE(steps::untilDiffers(road, kEditorPhoto, withLook, 0.3)) << "no stamp was placed";
        road.step("stamp");
        // Next saves at once; the share page follows, and its return button leads back to home
        // (the editor and the gallery dismissed with it).
        steps::tap(road, steps::kEditorNextButton);
        ASSERT_TRUE(untilLibraryHas(road, ++photos, steps::kWholeScreen)) << "the edited photo was not saved";
        settle(road);
        road.step("share-page");
        const Picture sharePage = road.screen();
        steps::tap(road, kShareReturnButton);
        road.waitForIdle();
        ASSERT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, sharePage, 10))
            << "the share page's return button changed nothing";
        settle(road);
        road.step("returned");
        // The camera again, by home's direct camera button, once home has come back.
        ASSERT_TRUE(steps::homeShows(road)) << "the share page's return button did not lead back to home";
        settle(road);
        const Usage afterEditor = usageOf(road.pid());
        steps::tap(road, steps::kHomeDirectCameraButton);
        road.waitForIdle();
        ASSERT_TRUE(steps::cameraShows(road)) << "the camera did not show again";
        const Usage last = usages.emplace_back(usageOf(road.pid()));
        std::printf("round %d: %ld kB resident (%ld anonymous, %ld files, %ld lazily freed), %d descriptors, %d threads; "
                    "home after the camera %ld kB (%ld anonymous), after the editor %ld kB (%ld anonymous)\n",
                    round, last.residentKB, last.anonymousKB, last.fileKB, last.lazyFreeKB, last.descriptors, last.threads,
                    afterCamera.residentKB, afterCamera.anonymousKB, afterEditor.residentKB, afterEditor.anonymousKB);
        std::fflush(stdout);
    }
    EXPECT_EQ(road.libraryPhotos().size(), photos);
    if (rounds > kSettledRound) {
        // The resident memory swings by up to 150 MB from round to round (freed pages the
        // allocator keeps, and the kernel takes back when memory runs short elsewhere): the
        // median of the five rounds up to the settled round is compared with the median of the
        // last five, so one round caught at a swing's top or bottom is not taken for growth.
        const auto medianResident = [&](std::size_t end) {
            std::vector<long> values;
            for (std::size_t i = end - kWindow; i < end; ++i) values.push_back(usages[i].residentKB);
            std::nth_element(values.begin(), values.begin() + kWindow / 2, values.end());
            return values[kWindow / 2];
        };
        const long settledKB = medianResident(kSettledRound);
        const long lastKB = medianResident(usages.size());
        std::printf("resident memory, median of %zu rounds: %ld kB at round %d, %ld kB at round %zu\n", kWindow, settledKB,
                    kSettledRound, lastKB, usages.size());
        EXPECT_LE(lastKB - settledKB, kMemoryGrowthKB) << "the resident memory kept growing";
        // Queues start and end worker threads as work comes: a count is compared as the fewest of
        // the last rounds against the most of the first ones, so a thread that happens to be
        // running at one moment is not taken for growth, while one left behind each round is.
        const auto fewest = [&](int Usage::*count) {
            int value = usages.back().*count;
            for (std::size_t i = usages.size() - kSettledRound; i < usages.size(); ++i) value = std::min(value, usages[i].*count);
            return value;
        };
        const auto most = [&](int Usage::*count) {
            int value = 0;
            for (int i = 0; i < kSettledRound; ++i) value = std::max(value, usages[i].*count);
            return value;
        };
        EXPECT_LE(fewest(&Usage::descriptors), most(&Usage::descriptors)) << "file descriptors leak";
        EXPECT_LE(fewest(&Usage::threads), most(&Usage::threads)) << "threads pile up";
    }
    steps::expectNoUnavailableBuiltScreens(road);
}
