// Shots by the shutter button and by the volume key (F2): each reaches the photo library, and the
// recent-photo button shows the new shot at once; the button opens the shot in the viewer as
// sharp and centred as the album's grid does. A shot into a photos folder that cannot be written
// is told, and reaches the library once the folder can be written again. A shot taken just before
// the window closes is never lost. A staging folder that is a link to a folder of the person's is
// never followed by a shot.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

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
    ASSERT_TRUE(steps::launchToCamera(road));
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
    ASSERT_TRUE(steps::launchToCamera(road));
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
    ASSERT_TRUE(steps::launchToCamera(road));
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

namespace {

// The camera's bottom bar right of the recent-photo button (which shows each shot's thumbnail).
constexpr snapora::roads::Region kBarBesideThumbnail{64, 440, 256, 128};

double brightness(const Picture& picture) {
    const auto mean = picture.meanColour();
    return (mean[0] + mean[1] + mean[2]) / 3;
}

}  // namespace

// A shot into a photos folder the app cannot write: the person is told at once with the alert
// the editor shows for a save that failed, nothing reaches the folder, and the photo the app kept
// goes in before the next shot once the folder can be written again.
TEST(ShotRoad, AShotIntoAReadOnlyLibraryIsToldAndReachesItOnceItCanBeWritten) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(road.libraryPhotos().empty());
    steps::ReadOnlyFolder readOnly(road.photoLibrary());
    if (!readOnly.error().empty()) GTEST_SKIP() << readOnly.error();
    road.waitForStill(kBarBesideThumbnail);
    const double bar = brightness(road.picture(kBarBesideThumbnail));

    road.key(XK_F2);
    // The alert dims the whole screen under it (black at half alpha).
    EXPECT_TRUE(road.waitForPicture(kBarBesideThumbnail, [&](const Picture& seen) { return brightness(seen) < bar * 0.7; }))
        << "the shot that could not be saved was not told";
    road.waitForStill(steps::kSaveFailureAlertBox);  // its entrance bounce over
    road.step("told");
    EXPECT_TRUE(road.logHas("the photo was not saved"));
    EXPECT_TRUE(road.libraryPhotos().empty());
    const auto kept = road.home() / "Library/Caches/velmo";
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::is_empty(kept, ec)) << "the shot was not kept";

    steps::tap(road, steps::kSaveFailureAlertOKButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kBarBesideThumbnail, [&](const Picture& seen) { return brightness(seen) > bar * 0.9; }))
        << "OK did not take the alert away";
    road.step("dismissed");

    readOnly.makeWritable();
    road.key(XK_F2);
    EXPECT_TRUE(untilLibraryHas(road, 2)) << "the kept shot and the new one did not both reach the library";
    EXPECT_TRUE(road.waitUntil([&] { return std::filesystem::is_empty(kept, ec); })) << "a kept shot is still waiting";
    road.step("saved");
    EXPECT_EQ(road.libraryPhotos().size(), 2u);
    EXPECT_TRUE(steps::cameraShows(road));
}

// A photo index that another version of the app or another program wrote (one column more than
// the library's): the shot is saved and shown as with no index, no alert comes, nothing waits in
// the app's keeping, and the other index is kept beside, byte for byte.
TEST(ShotRoad, AShotBesideAnIndexOfAnotherVersionIsSavedAndTheIndexKeptAside) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto index = road.photoLibrary() / ".snapora-library.sqlite";
    const auto made = snapora::testing::runCommand(
        "sqlite3 '" + index.string() +
        "' 'CREATE TABLE files(path TEXT PRIMARY KEY, id TEXT NOT NULL, album TEXT NOT NULL, media_type INTEGER, "
        "width INTEGER, height INTEGER, orientation INTEGER, uti TEXT, size INTEGER, stamp INTEGER, created REAL, "
        "modified REAL, latitude REAL, longitude REAL, altitude REAL, rating INTEGER); "
        "CREATE TABLE albums(path TEXT PRIMARY KEY, id TEXT NOT NULL); "
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);' 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string before = snapora::testing::readFile(index);
    ASSERT_TRUE(steps::launchToCamera(road));
    road.waitForStill(kBarBesideThumbnail);
    const double bar = brightness(road.picture(kBarBesideThumbnail));

    std::error_code ec;
    auto setAside = [&] {
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(road.photoLibrary(), ec)) {
            if (entry.path().filename().string().rfind(".snapora-library.sqlite.foreign-", 0) == 0) aside.push_back(entry.path());
        }
        return aside;
    };

    road.key(XK_F2);
    // The shot's file appears in the folder before the save is done (and goes again when the
    // save fails): the save is done once the other index is aside, or told by the alert.
    bool dimmed = false;
    road.waitUntil([&] {
        dimmed = brightness(road.picture(kBarBesideThumbnail)) < bar * 0.7;
        return dimmed || (road.libraryPhotos().size() >= 2 && !setAside().empty());
    });
    EXPECT_FALSE(dimmed) << "an alert came";
    road.waitForStill(kBarBesideThumbnail);
    road.step("saved");
    EXPECT_EQ(road.libraryPhotos().size(), 2u) << "the shot did not reach the library";
    EXPECT_GT(brightness(road.picture(kBarBesideThumbnail)), bar * 0.7) << "an alert came";
    const auto kept = road.home() / "Library/Caches/velmo";
    EXPECT_TRUE(!std::filesystem::exists(kept, ec) || std::filesystem::is_empty(kept, ec)) << "the shot waits in the app's keeping";
    std::vector<std::string> aside;
    for (const auto& file : setAside()) aside.push_back(snapora::testing::readFile(file));
    ASSERT_EQ(aside.size(), 1u) << "the other index is not kept beside";
    EXPECT_EQ(aside[0], before) << "the other index is not kept byte for byte";
    EXPECT_TRUE(steps::cameraShows(road));
}

// The library's staging folder a symbolic link to a folder of the person's, as an unpacked
// archive leaves it, holding files named as the library's own leftovers: the launch and a shot
// read, write and remove nothing there; the shot is saved with no alert, and a real staging
// folder takes the link's place.
TEST(ShotRoad, AShotBesideAStagingLinkToThePersonsFolderIsSavedAndTheFolderUntouched) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto taxes = road.home() / "Documents" / "Taxes";
    std::filesystem::create_directories(taxes);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const char* name : {"import-2025.csv", "delete-after-2030.pdf"}) {
        snapora::testing::writeFile(taxes / name, std::string("the person's ") + name);
        std::filesystem::last_write_time(taxes / name, old);
    }
    const auto staging = road.photoLibrary() / ".staging";
    std::filesystem::create_symlink(taxes, staging);
    ASSERT_TRUE(steps::launchToCamera(road));
    road.waitForStill(kBarBesideThumbnail);
    const double bar = brightness(road.picture(kBarBesideThumbnail));

    road.key(XK_F2);
    bool dimmed = false;
    road.waitUntil([&] {
        dimmed = brightness(road.picture(kBarBesideThumbnail)) < bar * 0.7;
        return dimmed || road.libraryPhotos().size() >= 2;
    });
    EXPECT_FALSE(dimmed) << "an alert came";
    road.waitForStill(kBarBesideThumbnail);
    road.step("saved");
    EXPECT_EQ(road.libraryPhotos().size(), 2u) << "the shot did not reach the library";
    for (const char* name : {"import-2025.csv", "delete-after-2030.pdf"})
        EXPECT_EQ(snapora::testing::readFile(taxes / name), std::string("the person's ") + name) << name;
    std::error_code ec;
    std::size_t inTaxes = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(taxes, ec)) ++inTaxes;
    EXPECT_EQ(inTaxes, 2u) << "nothing is staged in the person's folder";
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(staging, ec))) << "a real staging folder";
    EXPECT_TRUE(steps::cameraShows(road));
}

// F2 and at once the window's close (SIGTERM), each time on a camera just opened (its first shot
// takes longest): the window leaves the screen at once, while the app goes on finishing the shot,
// and the app ends only once the shot is in the library or kept for the next start, ten times out
// of ten, however long a busy machine makes that take, and says of no shot that it ended without it.
TEST(ShotRoad, AShotJustBeforeTheWindowClosesIsNeverLost) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    const auto keepingFolder = road.home() / "Library/Caches/velmo";
    auto keptShots = [&] {
        std::size_t count = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(keepingFolder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".JPG" && it->file_size(ec) > 0) ++count;
        return count;
    };
    constexpr std::size_t kTries = 10;
    for (std::size_t shots = 1; shots <= kTries; ++shots) {
        SCOPED_TRACE(shots);
        if (shots > 1) {
            ASSERT_TRUE(road.launch()) << road.error();
            ASSERT_TRUE(steps::cameraShows(road));
        }
        road.key(XK_F2);
        ASSERT_TRUE(road.quit()) << "the app did not end with status 0";
        EXPECT_TRUE(road.windowLeftBeforeTheEnd()) << "the window stayed on the screen until the app ended";
        EXPECT_EQ(road.libraryPhotos().size() + keptShots(), shots) << "the shot taken just before the close was lost";
    }
    road.expectNoLogLine("ending without them");
}

