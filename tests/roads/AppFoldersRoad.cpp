// The app's own folders under its home made symbolic links to folders of the person's outside the
// home, as a GNU tar archive unpacked over the home leaves them: the trash (emptied at every entry
// to the background) and the photo thumbnails (trimmed, oldest first, past 256 MB). The person's
// files there are older, larger and named as the app's own. A launch, a shot, the album, the
// background and back, and a quit leave every one of them with every byte and its name.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../platform/photos/PhotoFixtures.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// A file of the person's: its head names it, its length is `size` (the rest a hole, so a folder
// past the thumbnails' bound costs no disk), last touched in 2001.
void writePersonsFile(const fs::path& file, std::uintmax_t size) {
    fs::create_directories(file.parent_path());
    std::string head;
    while (head.size() < 64 * 1024) head += file.filename().string() + " belongs to the person. ";
    snapora::testing::writeFile(file, head);
    if (size > head.size()) fs::resize_file(file, size);
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

// Every file below the folder by its path inside it: its kind, size, time and a digest of its
// bytes (FNV-1a, read in pieces).
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        std::uint64_t digest = 1469598103934665603ull;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<char> piece(1 << 20);
        while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i) {
                digest ^= static_cast<unsigned char>(piece[static_cast<std::size_t>(i)]);
                digest *= 1099511628211ull;
            }
        }
        found[fs::relative(it->path(), folder).string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                                                          " bytes, " + std::to_string(st.st_mtim.tv_sec) + " s, " +
                                                          std::to_string(digest);
    }
    return found;
}

}  // namespace

TEST(AppFoldersRoad, LinksUnpackedOverTheAppsFoldersLeaveThePersonsFilesWhole) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    // The home as a first launch left it; the archive is unpacked over it while the app is away.
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(road.quit());

    const fs::path trash = road.home() / "Library/Caches/tempTrash";
    const fs::path thumbnails = road.home() / "Library/Caches/PhotoThumbnails";
    const fs::path work = road.directory() / "Work";
    const fs::path archive = road.directory() / "Archive";
    writePersonsFile(work / "beautyTrash700000000/beautyTempImage0.dat", 2u << 20);
    writePersonsFile(work / "collageTrash700000001/bg.dat", 1u << 20);
    writePersonsFile(work / "notes.odt", 128 * 1024);
    // Past the thumbnails' 256 MB bound together, so a trim would take the oldest of them.
    writePersonsFile(archive / "0123456789abcdef0123456789abcdef01234567.thumb", 140u << 20);
    writePersonsFile(archive / "89abcdef0123456789abcdef0123456789abcdef.thumb", 140u << 20);
    writePersonsFile(archive / "scan-2001.pdf", 256 * 1024);
    const auto workBefore = filesBelow(work);
    const auto archiveBefore = filesBelow(archive);
    ASSERT_EQ(workBefore.size(), 3u);
    ASSERT_EQ(archiveBefore.size(), 3u);

    const fs::path stage = road.directory() / "stage";
    fs::create_directories(stage / "Library/Caches");
    fs::create_directory_symlink(work, stage / "Library/Caches/tempTrash");
    fs::create_directory_symlink(archive, stage / "Library/Caches/PhotoThumbnails");
    std::error_code ignored;
    fs::remove_all(trash, ignored);
    fs::remove_all(thumbnails, ignored);
    const auto unpacked = snapora::testing::runCommand(
        "tar -cf '" + road.directory().string() + "/links.tar' -C '" + stage.string() +
        "' Library/Caches/tempTrash Library/Caches/PhotoThumbnails && tar -xf '" + road.directory().string() +
        "/links.tar' -C '" + road.home().string() + "'");
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    ASSERT_TRUE(fs::is_symlink(trash) && fs::is_symlink(thumbnails));

    // Launch, a shot by the volume key, home, the album (its grid writes thumbnails).
    ASSERT_TRUE(road.launch());
    ASSERT_TRUE(steps::cameraShows(road));
    road.key(XK_F2);
    ASSERT_TRUE(road.waitUntil([&] { return road.libraryPhotos().size() >= 1; })) << "the shot did not reach the library";
    road.waitForStill(steps::kCameraBottomBar);
    ASSERT_TRUE(steps::cameraToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitUntil([&] {
        std::error_code ec;
        if (fs::is_symlink(thumbnails, ec)) return false;
        for (const auto& entry : fs::directory_iterator(thumbnails, ec))
            if (entry.path().extension() == ".thumb") return true;
        return false;
    })) << "the album wrote no thumbnail into a real folder";
    road.step("album");

    // The background (the trash is emptied) and back.
    const auto album = road.screen();
    road.key(XK_F1);
    EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, album, 5)) << "the app did not go to the background";
    EXPECT_TRUE(road.waitUntil([&] { return road.logHas("App folders: .*tempTrash was a symbolic link"); }))
        << "the trash's link was not set aside";
    road.key(XK_F1);
    road.waitForChange(steps::kWholeScreen, road.screen(), 5);
    road.waitForIdle();
    EXPECT_TRUE(road.quit()) << "the app did not end cleanly on SIGTERM";

    EXPECT_EQ(filesBelow(work), workBefore) << "the person's files behind the trash's link";
    EXPECT_EQ(filesBelow(archive), archiveBefore) << "the person's files behind the thumbnails' link";
    EXPECT_FALSE(fs::is_symlink(trash));
    EXPECT_FALSE(fs::is_symlink(thumbnails));
    EXPECT_TRUE(road.logHas("App folders: .*PhotoThumbnails was a symbolic link"));
}

// The camera's kept photos folder a link to a folder of the person's holding photos named as kept
// ones, back before every launch (an archive unpacked again). Three launches to the camera set the
// link aside each time before anything is listed: none of those photos reaches the library, and
// each keeps every byte.
TEST(AppFoldersRoad, PhotosBehindALinkAtTheKeptPhotosFolderAreNeverImported) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::launchToCamera(road));
    ASSERT_TRUE(road.quit());

    const fs::path shots = road.directory() / "Shots";
    // Photos the library takes, were they offered to it.
    for (const auto& [name, width] : {std::pair{"velmo20240101120000.JPG", 24}, std::pair{"velmo20240101120001.JPG", 25}}) {
        const auto photo = snapora::testing::photos::makeJpeg(width, 16);
        snapora::testing::writeFile(shots / name, std::string(photo.begin(), photo.end()));
    }
    const auto shotsBefore = filesBelow(shots);
    const auto libraryBefore = road.libraryPhotos();
    const fs::path kept = road.home() / "Library/Caches/velmo";
    const auto linksSetAside = [&] {
        const std::string log = road.log();
        int count = 0;
        for (std::size_t at = log.find("velmo was a symbolic link"); at != std::string::npos;
             at = log.find("velmo was a symbolic link", at + 1))
            ++count;
        return count;
    };

    for (int launch = 1; launch <= 3; ++launch) {
        std::error_code ignored;
        fs::remove_all(kept, ignored);
        fs::create_directory_symlink(shots, kept);
        ASSERT_TRUE(road.launch());
        ASSERT_TRUE(steps::cameraShows(road));
        EXPECT_TRUE(road.waitUntil([&] { return linksSetAside() >= launch; }))
            << "launch " << launch << ": the camera did not set the link aside";
        ASSERT_TRUE(road.quit());
        EXPECT_FALSE(fs::is_symlink(kept));
    }
    EXPECT_EQ(filesBelow(shots), shotsBefore) << "the person's photos behind the link";
    EXPECT_EQ(road.libraryPhotos(), libraryBefore) << "photos behind the link reached the library";
    road.expectNoLogLine("velmo20240101");
}
