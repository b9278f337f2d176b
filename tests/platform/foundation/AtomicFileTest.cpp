#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "support/TestSupport.h"

using namespace platform::foundation;
namespace fs = std::filesystem;
using snapora::testing::makeTempDir;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int openFolder(const fs::path& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

// A link at the file's name (to a person's file) is replaced by the file; what it points to keeps
// its bytes, and no temporary is left, whether the write succeeds or fails.
TEST(AtomicFileTest, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
    const fs::path folder = makeTempDir("door");
    const fs::path persons = makeTempDir("door-persons") / "letter.odt";
    writeFile(persons, "the person's letter");
    fs::create_symlink(persons, folder / "state.plist");
    const int fd = openFolder(folder);
    ASSERT_GE(fd, 0);

    EXPECT_EQ(writeFileAt(fd, "state.plist", "new", 3, 0644, true), 0);
    EXPECT_EQ(readFile(persons), "the person's letter");
    EXPECT_FALSE(fs::is_symlink(folder / "state.plist"));
    EXPECT_EQ(readFile(folder / "state.plist"), "new");

    // A folder at the name: the rename fails, the temporary goes, the folder stays.
    fs::create_directory(folder / "taken");
    EXPECT_NE(writeFileAt(fd, "taken", "x", 1, 0644, false), 0);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"state.plist", "taken"}));
    // A name that leaves no room for the temporary's is refused before anything is made.
    EXPECT_EQ(writeFileAt(fd, std::string(250, 'n').c_str(), "x", 1, 0644, false), ENAMETOOLONG);
    ::close(fd);
}

// The write goes into the folder that was opened: its name swapped for a link to another folder
// afterwards does not redirect it.
TEST(AtomicFileTest, TheWriteStaysInTheOpenedFolderWhenItsNameIsSwappedForALink) {
    const fs::path root = makeTempDir("door-swap");
    const fs::path elsewhere = makeTempDir("door-swap-persons");
    Error error;
    const int fd = openAppFolderForWriting((root / "thumbnails").string(), &error);
    ASSERT_GE(fd, 0) << error.localizedDescription();
    fs::rename(root / "thumbnails", root / "thumbnails-moved");
    fs::create_directory_symlink(elsewhere, root / "thumbnails");

    EXPECT_EQ(writeFileAt(fd, "a.thumb", "jpeg", 4, 0644, false), 0);
    ::close(fd);
    EXPECT_TRUE(namesIn(elsewhere).empty());
    EXPECT_EQ(readFile(root / "thumbnails-moved" / "a.thumb"), "jpeg");

    // Opened afresh, the link at the folder's name is set aside and a real folder made.
    const int again = openAppFolderForWriting((root / "thumbnails").string(), &error);
    ASSERT_GE(again, 0) << error.localizedDescription();
    ::close(again);
    EXPECT_FALSE(fs::is_symlink(root / "thumbnails"));
    EXPECT_TRUE(namesIn(elsewhere).empty());
}

// A file written in steps: nothing is left when it is dropped uncommitted, and a commit that must
// not replace keeps the file already there.
TEST(AtomicFileTest, AnUncommittedFileLeavesNothingAndANoReplaceCommitKeepsTheFile) {
    const fs::path folder = makeTempDir("door-steps");
    const std::string path = (folder / "download.zip").string();
    {
        auto file = AtomicFile::begin(path, 0644);
        ASSERT_TRUE(file);
        ASSERT_EQ(::write(file->descriptor(), "half", 4), 4);
    }
    EXPECT_TRUE(namesIn(folder).empty());

    writeFile(folder / "download.zip", "first");
    auto file = AtomicFile::begin(path, 0644);
    ASSERT_TRUE(file);
    ASSERT_EQ(::write(file->descriptor(), "second", 6), 6);
    Error error;
    EXPECT_FALSE(file->commit(false, &error, false));
    EXPECT_EQ(readFile(folder / "download.zip"), "first");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"download.zip"});
}

TEST(AtomicFileTest, TemporaryNamesAreToldApartByTheMarker) {
    const fs::path folder = makeTempDir("door-names");
    const int fd = openFolder(folder);
    ASSERT_GE(fd, 0);
    char first[kTemporaryNameCapacity];
    char second[kTemporaryNameCapacity];
    const int a = createTemporaryAt(fd, "queue", first, sizeof first, 0600);
    const int b = createTemporaryAt(fd, "queue", second, sizeof second, 0600);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ::close(a);
    ::close(b);
    ::close(fd);
    EXPECT_NE(std::string(first), std::string(second)) << "each temporary is fresh";
    EXPECT_TRUE(isAtomicFileTemporaryName(first, "queue")) << first;
    EXPECT_FALSE(isAtomicFileTemporaryName(first, "queu")) << first;

    const std::string marker(kAtomicFileMarker);
    struct Case {
        std::string name;
        bool isTemporary;
    };
    const Case cases[] = {
        {".a" + marker + "Ab12Cd", true},   {".state.plist" + marker + "000000", true},
        {"a" + marker + "Ab12Cd", false},   {".a" + marker + "Ab12C", false},
        {".a" + marker + "Ab12C-", false},  {marker + "Ab12Cd", false},
        {".a.atomic-write-Ab12Cd", false},  {".pending.tmp", false},
        {"trip.tmp-backup", false},         {".incoming.Ab12Cd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAtomicFileTemporaryName(c.name), c.isTemporary) << c.name;
}
