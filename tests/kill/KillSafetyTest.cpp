// Files the app keeps must survive the process being killed at any moment: a child process saves
// a photo's metadata, a property list, a keyed archive and the user defaults in a loop, reporting
// each completed round through a pipe; it is killed with SIGKILL at random moments once it has
// saved every file once (a file never written is not a file lost, and on a busy machine the first
// round can take seconds), and after each kill every file is read by readers we did not write
// (exiftool, plistutil) and by our own. None may be half-written, and none may hold less than the
// last round reported saved.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "support/TestSupport.h"

using namespace platform::foundation;
using platform::graphics::ImageMetadata;
namespace fs = std::filesystem;

namespace {

struct Files {
    fs::path photo, plist, archive;
};

// The child's loop: every round rewrites each file with the round's number (and a body whose
// size changes, so a torn write cannot look whole), then reports the round. Never returns.
[[noreturn]] void saveForever(const Files& files, int reportFd) {
    auto& defaults = UserDefaults::standardUserDefaults();
    for (std::int64_t round = 1;; ++round) {
        const std::string padding(static_cast<std::size_t>(round % 7) * 900, 'x');
        bool saved = !ImageMetadata::writeFile(files.photo, {{"{TIFF}", Dictionary{{"Software", "round " + std::to_string(round)}}},
                                                             {"{Exif}", Dictionary{{"UserComment", padding}}}});
        const Value body(Dictionary{{"round", round}, {"padding", padding}});
        saved = PropertyListSerialization::writeToFile_atomically(body, files.plist.string(), true, PropertyListFormat::Binary) && saved;
        saved = KeyedArchiver::archiveRootObject_toFile(body, files.archive.string()) && saved;
        defaults.setObject(Value(round), "round");
        defaults.setObject(Value(padding), "padding");
        saved = defaults.synchronize() && saved;
        if (!saved) ::_exit(3);
        if (::write(reportFd, &round, sizeof round) != sizeof round) ::_exit(4);
    }
}

std::int64_t lastReported(int fd) {
    std::int64_t round = 0, next = 0;
    while (::read(fd, &next, sizeof next) == sizeof next) round = next;
    return round;
}

// Waits for the child's first report (its first round saved every file); 0 when none came
// within the limit, which only bounds a hang.
std::int64_t firstReport(int fd) {
    constexpr int kHangLimitMs = 120000;
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, kHangLimitMs) != 1) return 0;
    std::int64_t round = 0;
    return ::read(fd, &round, sizeof round) == sizeof round ? round : 0;
}

std::int64_t roundIn(const std::optional<Value>& value) { return value ? (*value)["round"].integerValue() : -1; }

fs::path defaultsFile() {
    for (const auto& entry : fs::directory_iterator(fs::path(Sandbox::current().home()) / "Library/Preferences")) {
        if (entry.path().extension() == ".plist") return entry.path();
    }
    return {};
}

// plistutil must read the file whole; a torn binary list fails its trailer check.
void expectPlistutilReads(const fs::path& file) {
    const auto result = snapora::testing::runCommand("plistutil -i '" + file.string() + "' -f xml -o /dev/null 2>&1");
    EXPECT_EQ(result.status, 0) << file << ": " << result.output;
}

}  // namespace

TEST(KillSafetyTest, FilesSavedInALoopSurviveSIGKILLAtRandomMoments) {
    const fs::path folder = snapora::testing::makeTempDir("kill");
    const Files files{folder / "photo.jpg", folder / "state.plist", folder / "model.archive"};
    const auto jpeg = platform::graphics::JpegCodec::encode(*platform::graphics::Bitmap::createFilled(32, 24, 0xFF336699u), 0.8);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(FileManager::defaultManager().writeDataAtomically(files.photo.string(), *jpeg));

    std::mt19937 random(20151212);
    // A round takes some milliseconds (every file reaches the disk before it counts as saved): a
    // kill up to 250 ms after the first round falls anywhere in the rounds that follow.
    std::uniform_int_distribution<int> delay(0, 250);
    constexpr int kKills = 50;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            saveForever(files, report[1]);
        }
        ::close(report[1]);
        const std::int64_t first = firstReport(report[0]);
        if (first > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself with " << WEXITSTATUS(status);
        const std::int64_t saved = std::max(first, lastReported(report[0]));
        ::close(report[0]);
        ASSERT_GT(saved, 0) << "the saving child finished no round";

        // Each file is whole and holds at least the last round reported saved.
        const auto photo = snapora::testing::runCommand("exiftool -q -q -s3 -Software '" + files.photo.string() + "' 2>&1");
        EXPECT_EQ(photo.status, 0) << photo.output;
        const auto read = ImageMetadata::readFile(files.photo);
        ASSERT_TRUE(read);
        const std::string software = Value(*read)["{TIFF}"]["Software"].stringValue();
        ASSERT_TRUE(software.starts_with("round ")) << software;
        EXPECT_GE(std::stoll(software.substr(6)), saved);
        EXPECT_EQ(photo.output.substr(0, photo.output.find('\n')), software);
        expectPlistutilReads(files.plist);
        expectPlistutilReads(files.archive);
        EXPECT_GE(roundIn(PropertyListSerialization::propertyListWithData(*FileManager::defaultManager().contentsAtPath(files.plist.string()))), saved);
        EXPECT_GE(roundIn(KeyedUnarchiver::unarchiveValueWithFile(files.archive.string())), saved);
        const fs::path defaults = defaultsFile();
        ASSERT_FALSE(defaults.empty());
        expectPlistutilReads(defaults);
        EXPECT_GE(roundIn(PropertyListSerialization::propertyListWithData(*FileManager::defaultManager().contentsAtPath(defaults.string()))), saved);
        // No temporary file is left where a reader of the folder would take it for a photo.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.starts_with(".") || name == "photo.jpg" || name == "state.plist" || name == "model.archive") << name;
        }
    }
    // The next start clears what the killed writes left (aged here past the bound that spares a
    // live process's write), and only that: the saved files stay and read as before.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    std::set<fs::path> leftoverFiles;  // the test folder may lie inside the home
    for (const fs::path& place : {folder, fs::path(Sandbox::current().home())}) {
        for (const auto& entry : fs::recursive_directory_iterator(place)) {
            if (entry.is_regular_file() &&
                entry.path().filename().string().find(FileManager::kAtomicWriteMarker) != std::string::npos) {
                fs::last_write_time(entry.path(), old);
                leftoverFiles.insert(fs::weakly_canonical(entry.path()));
            }
        }
    }
    const std::size_t leftovers = leftoverFiles.size();
    std::printf("temporary files left by %d kills: %zu\n", kKills, leftovers);
    const std::size_t removed = FileManager::defaultManager().removeAbandonedAtomicWriteFiles(folder.string()) +
                                FileManager::defaultManager().removeAbandonedAtomicWriteFiles(Sandbox::current().home());
    EXPECT_EQ(removed, leftovers);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"model.archive", "photo.jpg", "state.plist"}));
    EXPECT_GE(roundIn(PropertyListSerialization::propertyListWithData(*FileManager::defaultManager().contentsAtPath(files.plist.string()))), 1);
    EXPECT_TRUE(ImageMetadata::readFile(files.photo));
}

// A full disk while saving: each writer reports the failure and the file it would have replaced
// keeps what it held; no temporary file is left taking the space. The disk is a tmpfs of 1 MB,
// mounted where the machine lets the test mount one (as root), filled up with a filler file.
TEST(KillSafetyTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    const fs::path folder = snapora::testing::makeTempDir("full-disk");
    if (::geteuid() != 0 || snapora::testing::runCommand("mount -t tmpfs -o size=1m tmpfs '" + folder.string() + "' 2>&1").status != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        fs::path folder;
        ~Unmount() { snapora::testing::runCommand("umount '" + folder.string() + "'"); }
    } unmount{folder};

    const Files files{folder / "photo.jpg", folder / "state.plist", folder / "model.archive"};
    const auto jpeg = platform::graphics::JpegCodec::encode(*platform::graphics::Bitmap::createFilled(32, 24, 0xFF336699u), 0.8);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(FileManager::defaultManager().writeDataAtomically(files.photo.string(), *jpeg));
    const Value first(Dictionary{{"round", std::int64_t{1}}, {"padding", std::string(100, 'x')}});
    ASSERT_FALSE(ImageMetadata::writeFile(files.photo, {{"{TIFF}", Dictionary{{"Software", "round 1"}}}}));
    ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(first, files.plist.string(), true, PropertyListFormat::Binary));
    ASSERT_TRUE(KeyedArchiver::archiveRootObject_toFile(first, files.archive.string()));

    // The rest of the disk taken, but for a few hundred bytes.
    {
        std::FILE* filler = std::fopen((folder / ".filler").c_str(), "wb");
        ASSERT_TRUE(filler);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        fs::resize_file(folder / ".filler", fs::file_size(folder / ".filler") - 512);
    }

    const std::string big(64 * 1024, 'y');
    const Value second(Dictionary{{"round", std::int64_t{2}}, {"padding", big}});
    EXPECT_TRUE(ImageMetadata::writeFile(files.photo, {{"{TIFF}", Dictionary{{"Software", "round 2"}}},
                                                       {"{Exif}", Dictionary{{"UserComment", big}}}}))
        << "the photo's metadata write reported success on a full disk";
    EXPECT_FALSE(PropertyListSerialization::writeToFile_atomically(second, files.plist.string(), true, PropertyListFormat::Binary));
    EXPECT_FALSE(KeyedArchiver::archiveRootObject_toFile(second, files.archive.string()));

    // Every file still holds round 1, whole, for the readers we did not write too.
    const auto photo = snapora::testing::runCommand("exiftool -q -q -s3 -Software '" + files.photo.string() + "' 2>&1");
    EXPECT_EQ(photo.status, 0) << photo.output;
    EXPECT_EQ(photo.output.substr(0, photo.output.find('\n')), "round 1");
    expectPlistutilReads(files.plist);
    expectPlistutilReads(files.archive);
    EXPECT_EQ(roundIn(PropertyListSerialization::propertyListWithData(*FileManager::defaultManager().contentsAtPath(files.plist.string()))), 1);
    EXPECT_EQ(roundIn(KeyedUnarchiver::unarchiveValueWithFile(files.archive.string())), 1);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".filler" || name == "photo.jpg" || name == "state.plist" || name == "model.archive")
            << "left behind: " << name;
    }
}
