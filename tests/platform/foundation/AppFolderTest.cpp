// The folder rule: an app folder's name that is not a real folder is set aside (a link removed,
// never what it points to), removal never goes through a link, and the person's own places stay
// usable through links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::foundation::FileManager;
using platform::foundation::Sandbox;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::writeFile;

fs::path caches() { return Sandbox::current().caches(); }

// A folder of the person's outside the home, holding one file.
fs::path personsFolder(const std::string& name) {
    const fs::path folder = snapora::testing::testHome().parent_path() /
                            (snapora::testing::testHome().filename().string() + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "keep.dat", "the person's bytes");
    return folder;
}

bool isRealFolder(const fs::path& path) {
    const auto status = fs::symlink_status(path);
    return fs::is_directory(status) && !fs::is_symlink(status);
}

TEST(AppFolderTest, WhatStandsAtAnAppFoldersNameIsSetAsideAndARealFolderMade) {
    const fs::path outside = personsFolder("outside");
    struct Case {
        const char* kind;
        std::function<void(const fs::path&)> make;
        bool keptBeside;  // renamed beside (not a link) rather than removed
    };
    const Case cases[] = {
        {"link to a folder", [&](const fs::path& at) { fs::create_directory_symlink(outside, at); }, false},
        {"dangling link", [&](const fs::path& at) { fs::create_symlink(outside / "none", at); }, false},
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(outside / "keep.dat", at); }, false},
        {"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
        {"file", [](const fs::path& at) { writeFile(at, "a file"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path folder = caches() / "rule" / c.kind / "inner";
        fs::create_directories(folder.parent_path());
        c.make(folder.parent_path() / "inner");
        LogCapture log;
        ASSERT_TRUE(platform::foundation::ensureAppFolder(folder.string()));
        EXPECT_TRUE(isRealFolder(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("App folders: " + folder.string()));
        int beside = 0;
        for (const auto& entry : fs::directory_iterator(folder.parent_path())) beside += entry.path() != folder;
        EXPECT_EQ(beside, c.keptBeside ? 1 : 0);
        EXPECT_EQ(readFile(outside / "keep.dat"), "the person's bytes");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        // A second look finds the folder it made and says nothing.
        LogCapture again;
        ASSERT_TRUE(platform::foundation::ensureAppFolder(folder.string()));
        EXPECT_TRUE(again.lines().empty());
    }
    fs::remove_all(outside);
}

TEST(AppFolderTest, RemovalNeverGoesThroughALink) {
    const fs::path outside = personsFolder("removal");
    auto& files = FileManager::defaultManager();

    // A link at an app folder's name on the way: refused, the person's file kept.
    const fs::path linked = caches() / "linkedTrash";
    fs::create_directory_symlink(outside, linked);
    EXPECT_FALSE(files.removeItemAtPath((linked / "keep.dat").string()));
    // The same a level deeper, the link in the middle of the path.
    EXPECT_FALSE(files.removeItemAtPath((linked / "keep.dat" / "x").string()));
    EXPECT_EQ(readFile(outside / "keep.dat"), "the person's bytes");

    // The link itself goes as a link.
    EXPECT_TRUE(files.removeItemAtPath(linked.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));

    // A tree holding links: the links go, their targets stay.
    const fs::path tree = caches() / "tree";
    fs::create_directories(tree / "sub");
    fs::create_directory_symlink(outside, tree / "sub" / "toFolder");
    fs::create_symlink(outside / "keep.dat", tree / "toFile");
    writeFile(tree / "sub" / "own.dat", "x");
    EXPECT_TRUE(files.removeItemAtPath(tree.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(readFile(outside / "keep.dat"), "the person's bytes");
    fs::remove_all(outside);
}

TEST(AppFolderTest, ThePersonsOwnPlacesStayUsableThroughLinks) {
    // Documents a link to the person's folder: the app makes, fills and removes its folder there.
    const fs::path personsDocuments = personsFolder("documents");
    const fs::path documents = Sandbox::current().documents();
    fs::remove_all(documents);
    fs::create_directory_symlink(personsDocuments, documents);
    auto& files = FileManager::defaultManager();
    const fs::path own = documents / "HomeBackground";
    ASSERT_TRUE(files.createDirectoryAtPath(own.string(), true));
    writeFile(own / "image.dat", "x");
    EXPECT_TRUE(fs::exists(personsDocuments / "HomeBackground" / "image.dat"));
    EXPECT_TRUE(files.removeItemAtPath((own / "image.dat").string()));
    EXPECT_TRUE(files.removeItemAtPath(own.string()));
    EXPECT_TRUE(fs::is_symlink(documents)) << "the person's link stays";
    EXPECT_EQ(readFile(personsDocuments / "keep.dat"), "the person's bytes");
    fs::remove(documents);
    fs::create_directories(documents);
    fs::remove_all(personsDocuments);

    // A folder outside the home reached through a link: only the named last folder is the app's.
    const fs::path place = personsFolder("place");
    const fs::path through = snapora::testing::makeTempDir("via") / "link";
    fs::create_directory_symlink(place, through);
    ASSERT_TRUE(platform::foundation::ensureAppFolder((through / ".work").string()));
    EXPECT_TRUE(isRealFolder(place / ".work"));
    EXPECT_TRUE(files.removeItemAtPath((through / ".work").string()));
    EXPECT_EQ(readFile(place / "keep.dat"), "the person's bytes");
    fs::remove_all(place);
}

}  // namespace
