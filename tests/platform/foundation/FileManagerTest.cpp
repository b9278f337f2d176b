/*
 * Exercises path string helpers and the default FileManager against a real file system. The path
 * tests compare returned strings only, while the FileManager tests work in temporary folders,
 * prepare files with writeFile or std::filesystem, call the manager, then check the result, the
 * Error code and what is left on disk. Much of the code pins down atomic writes: replacement,
 * permissions, concurrent readers, and the removal of temporaries that an interrupted write
 * leaves. The umask and the DeviceProfile override are shared by the whole process, so the tests
 * that change them put them back at their end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::foundation;
namespace fs = std::filesystem;
using snapora::testing::makeTempDir;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

FileManager& files() { return FileManager::defaultManager(); }

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// Lists hidden entries too, since directory_iterator skips only "." and "..", so a dot-named
// temporary left by a write would show up in the comparison. It does not descend into subfolders.
// Sorting is needed because the iteration order is unspecified.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PathUtilitiesTest, FollowThePhoneRulesForSlashesAndHiddenFiles) {
    using Fn = std::function<std::string(std::string_view)>;
    // The wrappers give the four helpers one common type, so a single table can drive them all.
    // Row stores a reference to its Fn, so these objects must be declared before the table and
    // outlive it.
    const Fn last = [](std::string_view p) { return lastPathComponent(p); };
    const Fn parent = [](std::string_view p) { return stringByDeletingLastPathComponent(p); };
    const Fn extension = [](std::string_view p) { return pathExtension(p); };
    const Fn stem = [](std::string_view p) { return stringByDeletingPathExtension(p); };
    struct Row {
        const char* name;
        const Fn& fn;
        const char* input;
        const char* expected;
    } rows[] = {
        {"last of file", last, "/tmp/scratch.tiff", "scratch.tiff"},
        {"last with trailing slash", last, "/tmp/", "tmp"},
        {"last of doubled slashes", last, "scratch///", "scratch"},
        {"last of root", last, "/", "/"},
        {"last of empty", last, "", ""},
        {"parent of file", parent, "/tmp/scratch.tiff", "/tmp"},
        {"parent with trailing slash", parent, "/tmp/lock/", "/tmp"},
        {"parent of top folder", parent, "/tmp", "/"},
        {"parent of root", parent, "/", "/"},
        {"parent of bare name", parent, "scratch.tiff", ""},
        {"extension", extension, "/tmp/scratch.tiff", "tiff"},
        {"last extension only", extension, "a.tar.gz", "gz"},
        {"hidden file has none", extension, "/home/.profile", ""},
        {"hidden file with one", extension, ".scratch.tiff", "tiff"},
        {"dot in folder is not one", extension, "/a.b/c", ""},
        {"folder with trailing slash", extension, "skin.bundle/", "bundle"},
        {"stem of file", stem, "/tmp/scratch.tiff", "/tmp/scratch"},
        {"stem keeps hidden file", stem, "/home/.profile", "/home/.profile"},
        {"stem drops trailing slash", stem, "/tmp/", "/tmp"},
        {"stem of root", stem, "/", "/"},
    };
    // The trace prints the row's name with a failure; without it a mismatch would not say which
    // row it came from, as all rows share one assertion.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.fn(row.input), row.expected);
    }
}

TEST(PathUtilitiesTest, AppendingJoinsWithOneSlashAndRefusesBadExtensions) {
    EXPECT_EQ(stringByAppendingPathComponent("/tmp", "a.png"), "/tmp/a.png");
    // Slashes on both sides of the joint collapse into one: "/tmp/" and "/a.png" give
    // "/tmp/a.png". An empty base adds no slash, so a relative name stays relative, and an empty
    // component only drops the base's trailing slash.
    EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "/a.png"), "/tmp/a.png");
    EXPECT_EQ(stringByAppendingPathComponent("/", "a.png"), "/a.png");
    EXPECT_EQ(stringByAppendingPathComponent("", "a.png"), "a.png");
    EXPECT_EQ(stringByAppendingPathComponent("/tmp/", ""), "/tmp");
    EXPECT_EQ(stringByAppendingPathExtension("/tmp/scratch.old", "tiff"), "/tmp/scratch.old.tiff");
    // The trailing slash goes before the extension is added, so the result is "/tmp.tiff" and not
    // "/tmp/.tiff". Root and the empty path have no name to extend, and an extension holding a
    // slash would add a path component, so these give nullopt.
    EXPECT_EQ(stringByAppendingPathExtension("/tmp/", "tiff"), "/tmp.tiff");
    EXPECT_EQ(stringByAppendingPathExtension("/", "tiff"), std::nullopt);
    EXPECT_EQ(stringByAppendingPathExtension("", "tiff"), std::nullopt);
    EXPECT_EQ(stringByAppendingPathExtension("a", "b/c"), std::nullopt);
}

TEST(PathUtilitiesTest, TildeExpandsToTheApplicationHome) {
    const std::string home = Sandbox::current().home();
    EXPECT_EQ(stringByExpandingTildeInPath("~"), home);
    EXPECT_EQ(stringByExpandingTildeInPath("~/Documents/"), home + "/Documents");
    // A name straight after the tilde selects that user's home, here root's, which the test
    // expects at /root. An unknown user leaves the path as it was, and a tilde that is not the
    // first character has no special meaning.
    EXPECT_EQ(stringByExpandingTildeInPath("~root/x"), "/root/x");
    EXPECT_EQ(stringByExpandingTildeInPath("~no-such-user-here/x"), "~no-such-user-here/x");
    EXPECT_EQ(stringByExpandingTildeInPath("/a/~b"), "/a/~b");
}

TEST(FileManagerTest, CreatingFoldersWithAndWithoutIntermediates) {
    const fs::path root = makeTempDir("mkdir");
    const std::string nested = (root / "a/b/c").string();
    Error error;

    // Without intermediates a missing parent is an error. It reports the full requested path, not
    // the first missing folder, and keeps the system's ENOENT as the underlying error. Nothing may
    // be created on the way, so even "a" must be absent afterwards.
    EXPECT_FALSE(files().createDirectoryAtPath(nested, false, &error));
    EXPECT_EQ(error.domain, kCocoaErrorDomain);
    EXPECT_EQ(error.code, kFileNoSuchFileError);
    EXPECT_EQ(error.userInfo[kFilePathErrorKey].stringValue(), nested);
    EXPECT_EQ(error.userInfo[kUnderlyingErrorKey]["code"].integerValue(), ENOENT);
    EXPECT_FALSE(fs::exists(root / "a"));

    EXPECT_TRUE(files().createDirectoryAtPath(nested, true, &error));
    bool isDirectory = false;
    EXPECT_TRUE(files().fileExistsAtPath(nested, &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(files().createDirectoryAtPath(nested, true)) << "an existing folder is fine";

    // The flag also decides what an existing folder means: with intermediates the call succeeds,
    // without them the same path is a file-exists error.
    EXPECT_FALSE(files().createDirectoryAtPath(nested, false, &error));
    EXPECT_EQ(error.code, kFileWriteFileExistsError);

    writeFile(root / "file", "x");
    EXPECT_FALSE(files().createDirectoryAtPath((root / "file").string(), true, &error)) << "a file is in the way";
    // Here the file stands where a parent folder is needed. The checks that follow make sure that
    // neither refused call turned the file into a folder.
    EXPECT_FALSE(files().createDirectoryAtPath((root / "file/sub").string(), true, &error));
    EXPECT_TRUE(files().fileExistsAtPath((root / "file").string(), &isDirectory));
    EXPECT_FALSE(isDirectory);
}

TEST(FileManagerTest, MoveNeverReplacesAnExistingTarget) {
    const fs::path root = makeTempDir("move");
    writeFile(root / "source.txt", "source");
    writeFile(root / "target.txt", "target");
    Error error;

    // A plain POSIX rename would silently replace the target file, so the refusal has to come from
    // the manager. Both files are read back to show that neither side was touched.
    EXPECT_FALSE(files().moveItemAtPath_toPath((root / "source.txt").string(), (root / "target.txt").string(), &error));
    EXPECT_EQ(error.code, kFileWriteFileExistsError);
    EXPECT_EQ(readFile(root / "source.txt"), "source");
    EXPECT_EQ(readFile(root / "target.txt"), "target");

    // A folder moves with its contents.
    writeFile(root / "folder/inner/file.txt", "inner");
    EXPECT_TRUE(files().moveItemAtPath_toPath((root / "folder").string(), (root / "moved").string(), &error));
    EXPECT_EQ(readFile(root / "moved/inner/file.txt"), "inner");
    EXPECT_FALSE(fs::exists(root / "folder"));

    // A missing source gives kFileNoSuchFileError, as removing a missing item does. Listing a
    // folder or reading attributes gives kFileReadNoSuchFileError instead, so callers must not
    // treat the two codes as one.
    EXPECT_FALSE(files().moveItemAtPath_toPath((root / "missing").string(), (root / "x").string(), &error));
    EXPECT_EQ(error.code, kFileNoSuchFileError);
}

TEST(FileManagerTest, CopyRemoveAndListWholeTrees) {
    const fs::path root = makeTempDir("tree");
    writeFile(root / "src/a.txt", "a");
    writeFile(root / "src/sub/b.txt", "b");
    Error error;

    ASSERT_TRUE(files().copyItemAtPath_toPath((root / "src").string(), (root / "copy").string(), &error));
    EXPECT_EQ(readFile(root / "copy/sub/b.txt"), "b");
    // Copying follows the same rule as moving: a target that exists is an error and is not
    // overwritten.
    EXPECT_FALSE(files().copyItemAtPath_toPath((root / "src/a.txt").string(), (root / "copy/a.txt").string(), &error));
    EXPECT_EQ(error.code, kFileWriteFileExistsError);

    auto names = files().contentsOfDirectoryAtPath((root / "copy").string());
    ASSERT_TRUE(names);
    // The manager's listing is sorted before comparing, so the test does not depend on the order
    // in which entries come back. Only direct children are expected: "sub" is there, but not
    // "sub/b.txt".
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_FALSE(files().contentsOfDirectoryAtPath((root / "none").string(), &error));
    EXPECT_EQ(error.code, kFileReadNoSuchFileError);

    EXPECT_TRUE(files().removeItemAtPath((root / "src").string(), &error));
    EXPECT_FALSE(fs::exists(root / "src"));
    // Removing is not idempotent: a second call on the same path fails, so a caller that does not
    // mind a missing item has to accept this code.
    EXPECT_FALSE(files().removeItemAtPath((root / "src").string(), &error));
    EXPECT_EQ(error.code, kFileNoSuchFileError);
}

TEST(FileManagerTest, AttributesReportSizeTimesAndFreeSpace) {
    const fs::path root = makeTempDir("attributes");
    const std::string path = (root / "file.bin").string();
    ASSERT_TRUE(files().createFileAtPath(path, nullptr));
    ASSERT_TRUE(files().writeDataAtomically(path, bytes("12345")));

    // The half second checks that the fraction survives the trip through the file's modification
    // time; 400000000.5 is exact in a double, so no rounding comes from the number itself.
    const Date past = Date::withTimeIntervalSinceReferenceDate(400000000.5);
    // The date is set after the content is written, because a write would give the file a new
    // modification time.
    ASSERT_TRUE(files().setAttributes_ofItemAtPath({{kFileModificationDate, Value(past)}}, path));
    auto attributes = files().attributesOfItemAtPath(path);
    ASSERT_TRUE(attributes);
    EXPECT_EQ((*attributes)[kFileSize].integerValue(), 5);
    EXPECT_EQ((*attributes)[kFileType].stringValue(), kFileTypeRegular);
    ASSERT_TRUE((*attributes)[kFileModificationDate].asDate());
    EXPECT_DOUBLE_EQ((*attributes)[kFileModificationDate].asDate()->timeIntervalSinceReferenceDate(), 400000000.5);

    Error error;
    EXPECT_FALSE(files().attributesOfItemAtPath((root / "none").string(), &error));
    EXPECT_EQ(error.code, kFileReadNoSuchFileError);
    EXPECT_FALSE(files().setAttributes_ofItemAtPath({{kFileModificationDate, Value(past)}}, (root / "none").string()));

    auto system = files().attributesOfFileSystemForPath(root.string());
    ASSERT_TRUE(system);
    EXPECT_GT((*system)[kFileSystemSize].integerValue(), 0);
    EXPECT_LE((*system)[kFileSystemFreeSize].integerValue(), (*system)[kFileSystemSize].integerValue());

    // The device profile's free-space override is what every file system reports.
    for (const std::uint64_t pretended : {std::uint64_t{19'500'000}, std::uint64_t{1} << 60}) {
        // The first value is a nearly full disk, the second is 2^60 bytes, far beyond an ordinary
        // one. The reported total must never be below the reported free space, so it has to grow
        // with the second value. Both fit in the signed 64-bit integer used for the comparison.
        platform::foundation::DeviceProfile profile;
        profile.freeDiskBytes = pretended;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        auto small = files().attributesOfFileSystemForPath(root.string());
        ASSERT_TRUE(small);
        EXPECT_EQ((*small)[kFileSystemFreeSize].integerValue(), static_cast<std::int64_t>(pretended));
        EXPECT_GE((*small)[kFileSystemSize].integerValue(), static_cast<std::int64_t>(pretended));
    }
    // The override holds for the whole process, so leaving it set would change the free space seen
    // by tests that run later.
    platform::foundation::DeviceProfile::resetForTesting();
}

TEST(FileManagerTest, ReadingAnswersNothingForFoldersAndMissingFiles) {
    const fs::path root = makeTempDir("read");
    // The explicit length is needed because the first byte is NUL: built from the bare literal,
    // the string would be empty.
    writeFile(root / "data", std::string("\0\1\2", 3));
    EXPECT_EQ(files().contentsAtPath((root / "data").string()), (Data{0, 1, 2}));
    EXPECT_EQ(files().contentsAtPath(root.string()), std::nullopt);
    EXPECT_EQ(files().contentsAtPath((root / "none").string()), std::nullopt);
}

// What is not a file is refused at once with the reason: a folder, a FIFO (which a plain open
// would wait on for ever, as no writer comes) and a file over the caller's bound, here a sparse
// 3 GB one, refused before a byte is read.
TEST(FileManagerTest, ReadingARegularFileRefusesWhatIsNotOneWithoutWaiting) {
    const fs::path root = makeTempDir("regular");
    writeFile(root / "data", "12345");
    Error error;
    // The bound is inclusive: five bytes pass with a limit of 5 and are refused with a limit of 4.
    EXPECT_EQ(files().contentsOfRegularFileAtPath((root / "data").string(), 5, &error), bytes("12345"));

    EXPECT_FALSE(files().contentsOfRegularFileAtPath((root / "data").string(), 4, &error));
    EXPECT_EQ(error.code, kFileReadTooLargeError);

    // The limit of 1 MiB is generous, so the refusal is about the kind of item and not its size.
    // The message must carry the system's reason, which is why the text is checked besides the
    // general error code.
    EXPECT_FALSE(files().contentsOfRegularFileAtPath(root.string(), 1 << 20, &error));
    EXPECT_EQ(error.code, kFileReadUnknownError);
    EXPECT_NE(error.localizedDescription().find("Is a directory"), std::string::npos) << error.localizedDescription();

    const fs::path sparse = root / "huge.jpg";
    writeFile(sparse, "\xFF\xD8\xFF");
    // Growing the file this way sets its length to 3221225472 bytes without writing them, so the
    // test stays quick and needs little disk. The limit passed below is 134217728 bytes, which the
    // length alone exceeds.
    fs::resize_file(sparse, 3ull << 30);
    EXPECT_FALSE(files().contentsOfRegularFileAtPath(sparse.string(), 128u << 20, &error));
    EXPECT_EQ(error.code, kFileReadTooLargeError);
    EXPECT_NE(error.localizedDescription().find("too large"), std::string::npos) << error.localizedDescription();

    const fs::path fifo = root / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reads run on another thread so that the test can stop waiting for them. The second read
    // runs only if the first one was refused, and the pair is true only when both were; the
    // message returned belongs to the first.
    auto read = std::async(std::launch::async, [&] {
        Error fifoError;
        const bool refused = !files().contentsOfRegularFileAtPath(fifo.string(), 1 << 20, &fifoError) &&
                             !files().contentsAtPath(fifo.string());
        return std::pair{refused, fifoError.localizedDescription()};
    });
    // The bound only ends a hang: a reader that waits on the FIFO is let go by a writer's close.
    if (read.wait_for(snapora::testing::kHangTime) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO waited for a writer";
        for (int i = 0; i < 2; ++i) {
            // O_NONBLOCK makes opening a FIFO for writing fail at once when no reader has it open,
            // so this release step cannot hang itself. Closing the descriptor then gives a waiting
            // reader its end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    // get blocks until the thread has finished, so the release above must come before it.
    const auto [refused, why] = read.get();
    EXPECT_TRUE(refused);
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

// A killed process leaves its writer's temporary beside the target; the next start removes those
// old enough to be no live write's, and nothing else: not the files themselves, not a young
// temporary, not files with look-alike names (other programs' temporaries, the person's own), not
// what lies behind a link in the walked folder.
TEST(FileManagerTest, AbandonedAtomicWriteFilesAreRemovedAndNothingElse) {
    const fs::path root = makeTempDir("leftovers");
    const fs::path outside = makeTempDir("leftovers-outside");
    fs::create_directories(root / "Library/Preferences");
    const std::string marker(FileManager::kAtomicWriteMarker);
    // These show the accepted shape: a leading dot, a file name, the marker, then exactly six
    // letters or digits at the end. They lie at two depths below the root, so the walk has to
    // enter real subfolders.
    const std::vector<std::string> leftovers = {"." + std::string("state.plist") + marker + "a1B2c3",
                                                "Library/Preferences/.defaults.plist" + marker + "Zz09xY",
                                                "Library/.x" + marker + "000000"};
    // Most of these differ from a leftover in one detail: "notes" lacks the leading dot, one
    // suffix has five characters instead of six, and another is followed by ".jpg". The ".young"
    // entry has a fully valid name and is spared only by its age.
    const std::vector<std::string> kept = {"state.plist", ".state.plist.a1B2c3", "notes" + marker + "a1B2c3",
                                           ".photo.jpg" + marker + "a1B2c", ".photo.jpg" + marker + "a1B2c3.jpg",
                                           ".young" + marker + "abcdef", ".notes.atomic-write-a1B2c3",
                                           "trip.tmp-backup", "keychain.plist.tmp-Ab12Cd", ".pending.tmp",
                                           ".incoming.Ab12Cd", std::string(40, 'a') + ".thumb.part",
                                           std::string(64, 'f') + ".partial", marker + "a1B2c3"};
    for (const auto& name : leftovers) writeFile(root / name, "partial");
    for (const auto& name : kept) writeFile(root / name, "mine");
    // Behind a link in the walked folder: never entered.
    const std::string behindLink = ".report" + marker + "Ab12Cd";
    writeFile(outside / behindLink, "mine");
    fs::create_directory_symlink(outside, root / "Library/linked");
    // The times are set back after all the content is written, since writing would make the files
    // young again. Five minutes must therefore be enough to count as abandoned.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& name : leftovers) fs::last_write_time(root / name, old);
    for (const auto& name : kept) {
        // The young file keeps the time of its creation a moment ago, so it stands for the
        // temporary of a write still in progress.
        if (name != ".young" + marker + "abcdef") fs::last_write_time(root / name, old);
    }
    fs::last_write_time(outside / behindLink, old);

    // The return value counts the files removed, three here, so a look-alike deleted by mistake
    // would show in the count as well as in the checks below.
    EXPECT_EQ(files().removeAbandonedAtomicWriteFiles(root.string()), leftovers.size());
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(root / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(root / name)) << name;
    EXPECT_TRUE(fs::exists(outside / behindLink));

    // A folder that is itself a link is not walked at all.
    EXPECT_EQ(files().removeAbandonedAtomicWriteFiles((root / "Library/linked").string()), 0u);
    EXPECT_TRUE(fs::exists(outside / behindLink));
}

// Among the person's own files only the temporaries of the one named file go.
TEST(FileManagerTest, AbandonedTemporariesOfOneFileAreRemovedByItsNameOnly) {
    const fs::path folder = makeTempDir("persons-folder");
    const std::string marker(FileManager::kAtomicWriteMarker);
    const std::string mine = ".queue" + marker + "Ab12Cd";
    // Each entry tests one limit of the match: the file itself, another file's temporary, a longer
    // name that begins with "queue", the right name one folder down, and a suffix without the
    // marker. So the name must match in full and the search must not descend.
    const std::vector<std::string> kept = {"queue", ".notes" + marker + "Ab12Cd", ".queue2" + marker + "Ab12Cd",
                                           "sub/.queue" + marker + "Ab12Cd", ".queue.crash-tmp"};
    writeFile(folder / mine, "partial");
    for (const auto& name : kept) writeFile(folder / name, "mine");
    // All files get the same old time, so those that stay are kept for their name or place and not
    // for their age.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(folder / mine, old);
    for (const auto& name : kept) fs::last_write_time(folder / name, old);

    // The argument is the path of the target file, not of a temporary or a folder; the folder to
    // search and the name to match both follow from it.
    EXPECT_EQ(files().removeAbandonedTemporariesOf((folder / "queue").string()), 1u);
    EXPECT_FALSE(fs::exists(folder / mine));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST(FileManagerTest, AtomicWriteReplacesTheFileAndLeavesNothingBehind) {
    const fs::path root = makeTempDir("atomic");
    const std::string path = (root / "state.plist").string();
    ASSERT_TRUE(files().writeDataAtomically(path, bytes("first")));
    // The second content is longer than the first and is compared whole; the listing then shows
    // that no temporary stayed beside the file after two writes.
    ASSERT_TRUE(files().writeDataAtomically(path, bytes("second, longer")));
    EXPECT_EQ(readFile(path), "second, longer");
    EXPECT_EQ(sortedNames(root), std::vector<std::string>{"state.plist"});

    Error error;
    // A write does not create missing parent folders; the caller has to make them first.
    EXPECT_FALSE(files().writeDataAtomically((root / "missing/state.plist").string(), bytes("x"), &error));
    EXPECT_EQ(error.code, kFileNoSuchFileError);
    EXPECT_FALSE(files().writeDataAtomically(root.string(), bytes("x"), &error)) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(root));

    // A read-only folder: the write fails, the old file is untouched and no temporary is left.
    if (geteuid() != 0) {
        // Replacing a file needs write permission on its folder, not on the file, so taking that
        // away makes the write fail. The block is skipped for root, whom these permission bits do
        // not stop. Read and search rights stay, and full rights are restored before the folder is
        // examined.
        fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(files().writeDataAtomically(path, bytes("third"), &error));
        EXPECT_EQ(error.code, kFileWriteNoPermissionError);
        fs::permissions(root, fs::perms::owner_all);
        EXPECT_EQ(readFile(path), "second, longer");
        EXPECT_EQ(sortedNames(root), std::vector<std::string>{"state.plist"});
    }
}

// The temporary file of an atomic write is made owner-only; a new file ends with the permissions
// the umask gives any new file (a saved picture others of the person's programs open), a
// replaced one keeps its own.
TEST(FileManagerTest, AtomicWritesGiveNewFilesThePermissionsTheUmaskGives) {
    const fs::path root = makeTempDir("modes");
    // A failed stat answers 07777, a mode none of the cases expects, so a missing file shows up as
    // a mismatch.
    const auto modeOf = [](const fs::path& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    // umask returns the old mask only while setting a new one, so the previous value is saved here
    // to be put back after the loop.
    const mode_t before = ::umask(022);
    // A new file gets 0666 with the mask's bits cleared: 0666 without 022 is 0644, without 077 it
    // is 0600 and without 002 it is 0664.
    const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};  // umask, mode
    for (const auto& [mask, mode] : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << mask);
        ::umask(mask);
        EXPECT_EQ(FileManager::modeForNewFiles(), mode);
        // Each mask gets its own file name, because replacing an existing file would keep the old
        // mode and hide the effect of the mask. The number is written in decimal, so 022 gives
        // "new-18.jpg".
        const fs::path path = root / ("new-" + std::to_string(mask) + ".jpg");
        // The result is held in a variable so that the mask is back at 022 before an assertion can
        // leave the test.
        const bool written = files().writeDataAtomically(path.string(), bytes("picture"));
        ::umask(022);
        ASSERT_TRUE(written);
        EXPECT_EQ(modeOf(path), mode);
    }
    ::umask(before);

    const fs::path kept = root / "kept.jpg";
    ASSERT_TRUE(files().writeDataAtomically(kept.string(), bytes("first")));
    // 0640 differs from what any of the masks above would give a new file, so finding it after the
    // second write shows that the mode was taken from the replaced file.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(files().writeDataAtomically(kept.string(), bytes("second")));
    EXPECT_EQ(modeOf(kept), 0640u);
}

TEST(FileManagerTest, DeferredWritesReplaceAtomicallyAndOneFlushMakesThemDurable) {
    const fs::path root = makeTempDir("deferred");
    const std::string path = (root / "entry.png").string();
    using Durability = FileManager::Durability;
    // Deferred leaves out the wait for durable storage but keeps the other promises: the file is
    // replaced whole, no temporary remains, and a missing folder gives the same error as the
    // default mode.
    ASSERT_TRUE(files().writeDataAtomically(path, bytes("first"), nullptr, Durability::Deferred));
    ASSERT_TRUE(files().writeDataAtomically(path, bytes("second"), nullptr, Durability::Deferred));
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(sortedNames(root), std::vector<std::string>{"entry.png"}) << "no temporary left";
    Error error;
    EXPECT_FALSE(files().writeDataAtomically((root / "missing/entry.png").string(), bytes("x"), &error, Durability::Deferred));
    EXPECT_EQ(error.code, kFileNoSuchFileError);

    // One call covers the file system that holds the path, so a batch of deferred writes can share
    // a single flush. The path must exist, or the call fails with the read variant of the
    // missing-file code.
    EXPECT_TRUE(files().syncFileSystemAtPath(root.string()));
    EXPECT_FALSE(files().syncFileSystemAtPath((root / "missing").string(), &error));
    EXPECT_EQ(error.code, kFileReadNoSuchFileError);
}

TEST(FileManagerTest, ReadersNeverSeeAPartlyWrittenFile) {
    const fs::path root = makeTempDir("readers");
    const std::string path = (root / "big.dat").string();
    const std::size_t size = 256 * 1024;
    // The file must exist before the reader starts, so that it has a complete version to find from
    // the first pass on.
    ASSERT_TRUE(files().writeDataAtomically(path, Data(size, 'a')));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            auto data = files().contentsAtPath(path);
            if (!data) continue;
            ++reads;
            // Every version holds 256 KiB of one letter, so a mixture of old and new content, or a
            // short file, is recognised from the data alone. The size is compared first, which
            // keeps front() from being called on empty data.
            const bool uniform = data->size() == size && std::all_of(data->begin(), data->end(),
                                                                     [&](std::uint8_t b) { return b == data->front(); });
            if (!uniform) ++torn;
        }
    });
    // The letters alternate, even passes writing 'a' and odd ones 'b', so neighbouring versions
    // differ and a mix of the two cannot pass as uniform.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(files().writeDataAtomically(path, Data(size, i % 2 ? 'b' : 'a')));
    done = true;
    reader.join();
    // Without a successful read the torn count would be zero for no reason, so at least one is
    // required.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(sortedNames(root), std::vector<std::string>{"big.dat"});
}

TEST(FileManagerTest, UniqueTemporaryFilesNeverCollide) {
    const fs::path root = makeTempDir("unique");
    std::set<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        // The call creates the file and does not merely propose a name, which is what reserves it
        // against the next call. The set drops duplicates, so 20 entries at the end mean 20
        // different paths.
        auto path = files().createUniqueTemporaryFile(root.string(), "photo-", ".jpg");
        ASSERT_TRUE(path);
        EXPECT_TRUE(lastPathComponent(*path).starts_with("photo-"));
        EXPECT_EQ(pathExtension(*path), "jpg");
        EXPECT_TRUE(fs::is_regular_file(*path));
        paths.insert(*path);
    }
    EXPECT_EQ(paths.size(), 20u);
    Error error;
    EXPECT_FALSE(files().createUniqueTemporaryFile((root / "none").string(), "x", "", &error));
    EXPECT_EQ(error.domain, kCocoaErrorDomain);
}
