// The one door for reads of the app's own files: what is no regular file with one name at such a
// file's name is never read nor waited on, it is set aside whole with one log line and the file
// reads as missing; the removal of a damaged file takes only such a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::Sandbox;
using snapora::testing::LogCapture;
using snapora::testing::readFile;
using snapora::testing::writeFile;

const std::string kPersonsBytes = "login=me@example.org tax-id-123-45 PIN 4711";

// A folder of the person's beside the home, holding the person's file.
fs::path personsFolder() {
    const fs::path folder = snapora::testing::testHome().parent_path() / "persons-reads";
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "notes.txt", kPersonsBytes);
    return folder;
}

// What may stand at an app file's name, made by `make` at the path.
struct Kind {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& persons)> make;
};

const Kind kKinds[] = {
    {"absolute link to a person's file", [](const fs::path& at, const fs::path& persons) { fs::create_symlink(persons / "notes.txt", at); }},
    {"relative link to a person's file",
     [](const fs::path& at, const fs::path& persons) { fs::create_symlink(fs::relative(persons / "notes.txt", at.parent_path()), at); }},
    {"dangling link", [](const fs::path& at, const fs::path& persons) { fs::create_symlink(persons / "none", at); }},
    {"hard link to a person's file", [](const fs::path& at, const fs::path& persons) { fs::create_hard_link(persons / "notes.txt", at); }},
    {"FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"folder", [](const fs::path& at, const fs::path&) {
         fs::create_directories(at / "inner");
         writeFile(at / "inner" / "letter.txt", "the person's letter");
     }},
};

// The one entry set aside beside `at`, or an empty path.
fs::path setAsideBeside(const fs::path& at) {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(at.parent_path())) {
        if (entry.path().filename().string().starts_with(at.filename().string() + ".set-aside-")) {
            EXPECT_TRUE(found.empty()) << "one entry set aside";
            found = entry.path();
        }
    }
    return found;
}

void expectKeptWhole(const Kind& kind, const fs::path& aside, const fs::path& persons) {
    EXPECT_EQ(readFile(persons / "notes.txt"), kPersonsBytes) << "the person's file keeps every byte";
    EXPECT_FALSE(fs::exists(fs::symlink_status(persons / "none"))) << "nothing made through a dangling link";
    if (std::string(kind.name) == "folder") {
        EXPECT_EQ(readFile(aside / "inner" / "letter.txt"), "the person's letter") << "the folder is kept whole";
    }
}

TEST(AppFileReadTest, WhatIsNoFileOfTheAppsAtItsNameIsSetAsideAndReadsAsMissing) {
    const fs::path persons = personsFolder();
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const fs::path folder = fs::path(Sandbox::current().caches()) / "reads";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path at = folder / "Tallo.data";
        kind.make(at, persons);

        LogCapture log;
        Error error;
        EXPECT_FALSE(FileManager::defaultManager().contentsOfRegularFileAtPath(at.string(), 1 << 20, &error));
        EXPECT_EQ(error.code, platform::foundation::kFileReadNoSuchFileError) << "read as missing";
        EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << "the name is free for the app's own file";
        const fs::path aside = setAsideBeside(at);
        ASSERT_FALSE(aside.empty());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("App files: " + at.string() + " was "));
        expectKeptWhole(kind, aside, persons);

        // The app's own file written there afterwards is read as ever.
        ASSERT_TRUE(FileManager::defaultManager().writeDataAtomically(at.string(), Data{'o', 'k'}));
        EXPECT_EQ(FileManager::defaultManager().contentsAtPath(at.string()), (Data{'o', 'k'}));
    }
    fs::remove_all(persons);
}

TEST(AppFileReadTest, ALinkOnTheWayIsNotFollowedAndOutsideTheAppsFoldersLinksStillLeadToTheFile) {
    const fs::path persons = personsFolder();
    // A link standing for one of the app's folders: the file behind it is not read.
    const fs::path linked = fs::path(Sandbox::current().caches()) / "reads-linked";
    fs::remove_all(linked);
    fs::create_directory_symlink(persons, linked);
    EXPECT_FALSE(FileManager::defaultManager().contentsAtPath((linked / "notes.txt").string()));
    EXPECT_TRUE(fs::is_symlink(linked)) << "the read sets no folder aside";
    fs::remove(linked);

    // Outside the home (a resource, a file handed over) a link leads to its file as before.
    const fs::path outside = persons / "resource-link";
    fs::create_symlink(persons / "notes.txt", outside);
    const auto read = FileManager::defaultManager().contentsAtPath(outside.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), kPersonsBytes);
    fs::remove_all(persons);
}

TEST(AppFileReadTest, ADamagedFileIsRemovedOnlyWhenItIsTheAppsOwnFile) {
    const fs::path persons = personsFolder();
    const fs::path folder = fs::path(Sandbox::current().caches()) / "damaged";
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path at = folder / "overview.archive";
        kind.make(at, persons);
        EXPECT_TRUE(platform::foundation::removeOwnFile(at.string()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
        const fs::path aside = setAsideBeside(at);
        ASSERT_FALSE(aside.empty()) << "set aside, never removed";
        expectKeptWhole(kind, aside, persons);
    }
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "overview.archive", "damaged");
    EXPECT_TRUE(platform::foundation::removeOwnFile((folder / "overview.archive").string()));
    EXPECT_TRUE(fs::is_empty(folder)) << "the app's own damaged file goes";
    EXPECT_TRUE(platform::foundation::removeOwnFile((folder / "overview.archive").string())) << "missing is free";
    fs::remove_all(persons);
}

// A library that opens files by name is handed the file checked, not what stands at the name later.
TEST(AppFileReadTest, ACheckedFileNamesTheFileCheckedEvenWhenItsNameIsSwappedForALink) {
    const fs::path persons = personsFolder();
    const fs::path at = fs::path(Sandbox::current().tmp()) / "download.zip";
    fs::create_directories(at.parent_path());
    writeFile(at, "the app's package");
    const platform::foundation::CheckedFile file(at.string());
    ASSERT_TRUE(file.isOpen());
    fs::remove(at);
    fs::create_symlink(persons / "notes.txt", at);
    EXPECT_EQ(readFile(file.name()), "the app's package");

    const platform::foundation::CheckedFile refused(at.string());
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refused.failure(), ENOENT);
    EXPECT_TRUE(refused.name().empty());
    EXPECT_EQ(readFile(persons / "notes.txt"), kPersonsBytes);
    fs::remove_all(persons);
}

}  // namespace
