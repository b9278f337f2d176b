// A photo is in the library once, whatever ends the app. A child process saves a shot through the
// photo writer (as the camera does), or imports a kept photo (as the camera's opening does), and
// is killed with SIGKILL at the very step of the library's import: its file placed in the library
// folder with no row in the index yet, or the row committed before the writer could remove its
// own file. Another child is the next start: it imports what was kept. After it every photo ever
// asked for is in the library exactly once, in its folder and in its index, and nothing is left
// kept. The parent touches no library itself: each start is a process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "../platform/photos/PhotoFixtures.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXPHAssetWriter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoStore.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::photos::PhotoStore;
using snapora::testing::photos::makeJpeg;

// Every photo's width is its own: 16 + its number.
constexpr int kHeight = 8;

// Runs the body in a child process and answers how it ended (waitpid's status). The wait only
// bounds a hang: a child still running after it is killed and the test fails.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot fork";
        return -1;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "a child process hung";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// In the child: the process ends itself with SIGKILL when the library's import reaches the step.
void killAt(PhotoStore::ImportStep step) {
    PhotoStore::setImportStepHookForTesting([step](PhotoStore::ImportStep reached) {
        if (reached == step) ::kill(::getpid(), SIGKILL);
    });
}

// In the child: waits (bounded) for a completion that a kill is to forestall. 0 when it came.
int awaitCompletion(std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(60)) == std::future_status::ready ? 0 : 5;
}

// In the child: the next start, which imports the kept photos and answers how many photos the
// library's index lists.
int nextStart() {
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    std::promise<void> imported;
    auto done = imported.get_future();
    writer->importKeptPhotos([&](std::size_t) { imported.set_value(); });
    if (awaitCompletion(done) != 0) return 250;
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
    return static_cast<int>(PhotoStore::shared()->assets().size());
}

// The library folder's photos by width, with how many files hold each.
std::map<int, int> photosByWidth() {
    std::map<int, int> widths;
    for (const auto& name : snapora::testing::photos::filesBelow(PhotoStore::defaultRoot())) {
        if (name.front() == '.') continue;
        const std::string bytes = snapora::testing::readFile(PhotoStore::defaultRoot() / name);
        auto info = platform::graphics::JpegCodec::readInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++widths[info ? info->width : -1];
    }
    return widths;
}

}  // namespace

TEST(PhotoOnceTest, APhotoKilledAtTheLibrarysStepIsInTheLibraryOnceAfterTheNextStart) {
    struct Way {
        const char* name;
        bool keptFirst;  // the photo is kept first and killed in the import of kept photos
    };
    constexpr int kKills = 20;
    int photos = 0;
    for (const Way way : {Way{"a shot's save", false}, Way{"a kept photo's import", true}}) {
        for (int kill = 0; kill < kKills; ++kill) {
            const auto step = kill % 2 == 0 ? PhotoStore::ImportStep::Placed : PhotoStore::ImportStep::Committed;
            SCOPED_TRACE(std::string(way.name) + ", kill " + std::to_string(kill) +
                         (step == PhotoStore::ImportStep::Placed ? " (placed)" : " (committed)"));
            const int width = 16 + photos++;
            if (way.keptFirst) {
                const int kept = inChild([width] {
                    return SPXAssetWriter::keepPhotoForNextStart(makeJpeg(width, kHeight), std::nullopt) ? 0 : 6;
                });
                ASSERT_TRUE(WIFEXITED(kept) && WEXITSTATUS(kept) == 0) << "the photo was not kept: " << kept;
            }
            const int killed = inChild([&way, step, width] {
                killAt(step);
                auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
                std::promise<void> completed;
                auto done = completed.get_future();
                if (way.keptFirst) {
                    writer->importKeptPhotos([&](std::size_t) { completed.set_value(); });
                } else {
                    writer->savePhotoData_metaData_photoKey_completion(makeJpeg(width, kHeight), std::nullopt, "key",
                                                                       [&](const auto&, const auto&) { completed.set_value(); });
                }
                return awaitCompletion(done);
            });
            ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "the import never reached its step: " << killed;

            const int listed = inChild(nextStart);
            ASSERT_TRUE(WIFEXITED(listed)) << listed;
            EXPECT_EQ(WEXITSTATUS(listed), photos) << "the index does not list every photo once";
            std::map<int, int> expected;
            for (int n = 0; n < photos; ++n) expected[16 + n] = 1;
            ASSERT_EQ(photosByWidth(), expected) << "a photo is in the library folder twice, or lost";
            EXPECT_TRUE(snapora::testing::photos::filesBelow(SPXPHAssetWriter::stagingFolder()).empty())
                << "a photo in the library is still kept";
        }
    }
}

namespace {

// In a child process: drops root for the nobody user, so that a folder of mode 0555 refuses its
// writes as it does for a person (root writes through any mode). False when it cannot.
bool asPerson() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

// Gives the test's home to the nobody user (as root), so its children can use it.
void giveHomeToPerson() {
    if (::geteuid() != 0) return;
    const fs::path top = fs::path(platform::foundation::Sandbox::current().home()).parent_path();
    ASSERT_EQ(::lchown(top.c_str(), 65534, 65534), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
}

}  // namespace

// A keeping folder the app cannot write (mode 0555, as a tar archive brings it back) holding one
// kept photo: three launches put it into the library once, the folder is set aside whole (never
// changed) and made afresh, and the next shot is saved.
TEST(PhotoOnceTest, AReadOnlyKeepingFolderIsSetAsideSoItsPhotoIsTakenOnceAndSavesGoOn) {
    giveHomeToPerson();
    const fs::path folder = SPXPHAssetWriter::stagingFolder();
    const int kept = inChild([] { return asPerson() && SPXAssetWriter::keepPhotoForNextStart(makeJpeg(40, kHeight), std::nullopt) ? 0 : 6; });
    ASSERT_TRUE(WIFEXITED(kept) && WEXITSTATUS(kept) == 0) << kept;
    const auto keptFiles = snapora::testing::photos::filesBelow(folder);
    ASSERT_EQ(keptFiles.size(), 1u);
    const std::string keptBytes = snapora::testing::readFile(folder / keptFiles[0]);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const int listed = inChild([] { return asPerson() ? nextStart() : 251; });
        ASSERT_TRUE(WIFEXITED(listed)) << listed;
        EXPECT_EQ(WEXITSTATUS(listed), 1) << "the kept photo is not in the library once";
    }
    const int shot = inChild([] {
        if (!asPerson()) return 251;
        auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
        std::promise<bool> completed;
        auto done = completed.get_future();
        writer->savePhotoData_metaData_photoKey_completion(makeJpeg(41, kHeight), std::nullopt, "key",
                                                           [&](const auto&, const auto& error) { completed.set_value(!error); });
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return 5;
        return done.get() ? 0 : 7;
    });
    EXPECT_TRUE(WIFEXITED(shot) && WEXITSTATUS(shot) == 0) << "the next shot was not saved: " << shot;
    EXPECT_EQ(photosByWidth(), (std::map<int, int>{{40, 1}, {41, 1}}));

    // The person's folder is kept whole, as it was, beside the new one.
    std::vector<fs::path> asides;
    for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
        if (entry.path().filename().string().starts_with("velmo.set-aside-")) asides.push_back(entry.path());
    }
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(snapora::testing::photos::filesBelow(asides[0]), keptFiles);
    EXPECT_EQ(snapora::testing::readFile(asides[0] / keptFiles[0]), keptBytes);
    EXPECT_EQ(fs::status(asides[0]).permissions() & fs::perms::all, fs::perms(0555));
    EXPECT_TRUE(snapora::testing::photos::filesBelow(folder).empty());
}
