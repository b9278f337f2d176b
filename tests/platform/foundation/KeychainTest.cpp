/*
 * Checks the keychain calls SecItemAdd, SecItemCopyMatching, SecItemUpdate and SecItemDelete,
 * first by their status codes and answers, then by what they leave on disk. Small helpers build
 * the queries and read an item's data back through the same public calls, so a test sees what an
 * app would see. No keychain object is passed around: the state the calls share is the store file
 * at Keychain::storePath(), its neighbours in the folder and the environment that picks the path.
 * Tests reuse account names such as "UUID" and count on starting without those items.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::foundation;
namespace fs = std::filesystem;

namespace {

// Copies the characters alone, with no terminating zero, so bytes("x") is one byte long.
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// Class, service and account together name one item. The service has a default, so a test that
// passes only an account stays within one service.
Dictionary query(std::string_view account, std::string_view service = "com.example.snapora") {
    return Dictionary{{kSecClass, kSecClassGenericPassword}, {kSecAttrService, service}, {kSecAttrAccount, account}};
}

// Takes the dictionary by value, so the caller's copy stays as it was. Assigning through the key
// replaces an entry that is already there, which lets a test swap one attribute of a complete
// item, such as its data or its class.
Dictionary with(Dictionary base, std::string_view key, Value value) {
    base[std::string(key)] = std::move(value);
    return base;
}

// The data stored for the account, or nullopt with the status in `status`.
std::optional<Data> storedData(std::string_view account, OSStatus* status = nullptr) {
    // The status goes out before the result is judged, so a caller can tell a missing item from
    // another failure. A successful answer that is not data gives nullopt too.
    Value result;
    const OSStatus s = SecItemCopyMatching(with(query(account), kSecReturnData, true), &result);
    if (status) *status = s;
    if (s != errSecSuccess || !result.isData()) return std::nullopt;
    return *result.asData();
}

}  // namespace

TEST(KeychainTest, ItemLifecycleWithThePhonesStatusCodes) {
    const auto item = with(with(query("UUID"), kSecValueData, bytes("first")), kSecAttrAccessible,
                           kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(SecItemAdd(item), errSecSuccess);
    // The data is not part of an item's identity: the same class, service and account with other
    // data is still a duplicate. The refused add must also leave "first" in place, which the next
    // line reads back.
    EXPECT_EQ(SecItemAdd(with(item, kSecValueData, bytes("second"))), errSecDuplicateItem);
    EXPECT_EQ(storedData("UUID"), bytes("first"));

    // Another account or service is another item.
    EXPECT_EQ(SecItemAdd(with(query("other"), kSecValueData, bytes("x"))), errSecSuccess);
    EXPECT_EQ(SecItemAdd(with(query("UUID", "com.example.other"), kSecValueData, bytes("y"))), errSecSuccess);

    // The first dictionary selects the item and the second holds only what changes. The read of
    // "other" below shows that the update went no further than the account it named.
    EXPECT_EQ(SecItemUpdate(query("UUID"), Dictionary{{kSecValueData, bytes("changed")}}), errSecSuccess);
    EXPECT_EQ(storedData("UUID"), bytes("changed"));
    EXPECT_EQ(storedData("other"), bytes("x"));

    EXPECT_EQ(SecItemDelete(query("UUID")), errSecSuccess);
    OSStatus status = 0;
    EXPECT_FALSE(storedData("UUID", &status));
    EXPECT_EQ(status, errSecItemNotFound);
    // Deleting or updating an item that is gone reports it as not found. The update in particular
    // must not create the item.
    EXPECT_EQ(SecItemDelete(query("UUID")), errSecItemNotFound);
    EXPECT_EQ(SecItemUpdate(query("UUID"), Dictionary{{kSecValueData, bytes("z")}}), errSecItemNotFound);
}

TEST(KeychainTest, QueriesMatchEveryAttributeTheyName) {
    ASSERT_EQ(SecItemAdd(with(with(query("UUID"), kSecValueData, bytes("v")), kSecAttrAccessible,
                              kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly)),
              errSecSuccess);
    Value result;
    // A search naming another accessibility finds nothing; that is why callers take it out.
    EXPECT_EQ(SecItemCopyMatching(with(query("UUID"), kSecAttrAccessible, kSecAttrAccessibleWhenUnlocked), &result),
              errSecItemNotFound);
    // The answer is asked for without any return key here, so only the status counts.
    EXPECT_EQ(SecItemCopyMatching(with(query("UUID"), kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly), &result),
              errSecSuccess);
    // The secret data in a query is not matched.
    EXPECT_EQ(SecItemCopyMatching(with(query("UUID"), kSecValueData, bytes("not it")), nullptr), errSecSuccess);

    // Answers shaped by the return keys.
    ASSERT_EQ(SecItemCopyMatching(with(query("UUID"), kSecReturnAttributes, true), &result), errSecSuccess);
    EXPECT_EQ(result[kSecAttrAccount].stringValue(), "UUID");
    EXPECT_EQ(result[kSecAttrAccessible].stringValue(), kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    // Attributes alone were asked for, so the secret must stay out of the answer. The creation
    // date was never given to SecItemAdd; the keychain adds it itself.
    EXPECT_TRUE(result[kSecValueData].isNull());
    EXPECT_TRUE(result[kSecAttrCreationDate].isDate());

    ASSERT_EQ(SecItemAdd(with(query("second"), kSecValueData, bytes("w"))), errSecSuccess);
    // The query names no account, so it matches both items of the service. With the limit set to
    // all, the answer is an array, and the two return keys together make each entry a dictionary
    // holding attributes and data.
    const Dictionary everyItem{{kSecClass, kSecClassGenericPassword}, {kSecAttrService, "com.example.snapora"},
                               {kSecMatchLimit, kSecMatchLimitAll}, {kSecReturnData, true}, {kSecReturnAttributes, true}};
    ASSERT_EQ(SecItemCopyMatching(everyItem, &result), errSecSuccess);
    // Stops the test on a wrong count, because the next check indexes the second entry. That entry
    // is expected to be the item added last.
    ASSERT_EQ(result.count(), 2u);
    EXPECT_EQ(*result.at(1)[kSecValueData].asData(), bytes("w"));
}

TEST(KeychainTest, MalformedCallsChangeNothing) {
    ASSERT_EQ(SecItemAdd(with(query("a"), kSecValueData, bytes("1"))), errSecSuccess);
    ASSERT_EQ(SecItemAdd(with(query("b"), kSecValueData, bytes("2"))), errSecSuccess);
    // Each call below has one thing wrong with it. Account "c" is used for the adds so that the
    // last check can prove that none of them stored an item.
    Dictionary noClass = query("c");
    noClass.erase(kSecClass);
    EXPECT_EQ(SecItemAdd(noClass), errSecParam);
    EXPECT_EQ(SecItemAdd(with(query("c"), kSecValueData, "text is not data")), errSecParam);
    EXPECT_EQ(SecItemAdd(with(query("c"), kSecAttrAccessible, "sometimes")), errSecParam);
    EXPECT_EQ(SecItemAdd(with(query("c"), kSecAttrGeneric, Array{1})), errSecParam);
    // Here with replaces the class that query put in. A class the keychain does not support gets a
    // status of its own, apart from the one for malformed attributes.
    EXPECT_EQ(SecItemAdd(with(query("c"), kSecClass, "inet")), errSecUnimplemented);
    // The class may not appear among the changes, even with the value the item already has.
    EXPECT_EQ(SecItemUpdate(query("a"), Dictionary{{kSecClass, kSecClassGenericPassword}}), errSecParam);
    // Renaming "a" to "b" would make two equal items.
    EXPECT_EQ(SecItemUpdate(query("a"), Dictionary{{kSecAttrAccount, "b"}}), errSecDuplicateItem);
    // Both items must still hold their first data after the refused rename, so neither was
    // overwritten, dropped or merged.
    EXPECT_EQ(storedData("a"), bytes("1"));
    EXPECT_EQ(storedData("b"), bytes("2"));
    EXPECT_FALSE(storedData("c"));
}

TEST(KeychainTest, StoreLivesOutsideTheHomeAndIsPrivate) {
    // Taken before the environment changes at the end of the test, since storePath follows the
    // variables as they stand at each call.
    const std::string path = Keychain::storePath();
    EXPECT_EQ(path, std::getenv("SNAPORA_KEYCHAIN"));
    ASSERT_EQ(SecItemAdd(with(query("UUID"), kSecValueData, bytes("kept"))), errSecSuccess);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Deleting the app's home, as a reinstall does, keeps the item.
    fs::remove_all(snapora::testing::testHome());
    EXPECT_EQ(storedData("UUID"), bytes("kept"));

    // No temporary files are left beside the store.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }

    // With the variable gone the path falls back to a fixed file name under XDG_DATA_HOME. This
    // comes last because the store used above can no longer be found through storePath, and only
    // the path is computed, so nothing is touched under /var/xdg.
    unsetenv("SNAPORA_KEYCHAIN");
    setenv("XDG_DATA_HOME", "/var/xdg", 1);
    EXPECT_EQ(Keychain::storePath(), "/var/xdg/snapora-keychain.plist");
}

// Each damaged store is kept under a name of its own, a second one within the same second too.
TEST(KeychainTest, DamagedStoreIsSetAsideWithOneLogLine) {
    const fs::path path = Keychain::storePath();
    const std::vector<std::string> damaged = {"this is not a property list", "nor is this"};
    // The second pass writes to the same path as the first, so both texts survive only if the
    // first damaged file was moved away under a name the second does not reuse.
    for (const auto& bytesOnDisk : damaged) {
        SCOPED_TRACE(bytesOnDisk);
        snapora::testing::writeFile(path, bytesOnDisk);
        // A new capture for each pass, begun after the write, so the single line counted below
        // belongs to this pass's read.
        snapora::testing::LogCapture log;
        EXPECT_FALSE(storedData("UUID"));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("damaged; moved to"));
    }

    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with(path.filename().string() + ".damaged-"))
            aside.push_back(snapora::testing::readFile(entry.path()));
    }
    // Directory order is unspecified, so the contents are sorted before they are compared with a
    // list in alphabetical order.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"nor is this", "this is not a property list"}));
    // Setting the damaged files aside must leave a keychain that can store and answer again.
    EXPECT_EQ(SecItemAdd(with(query("UUID"), kSecValueData, bytes("fresh"))), errSecSuccess);
    EXPECT_EQ(storedData("UUID"), bytes("fresh"));
}

// A process killed mid-save leaves its temporary beside the store; the next access clears it and
// nothing else of the folder.
TEST(KeychainTest, AKilledSavesTemporaryIsClearedAtTheNextAccess) {
    const fs::path path = Keychain::storePath();
    ASSERT_EQ(SecItemAdd(with(query("UUID"), kSecValueData, bytes("kept"))), errSecSuccess);
    const fs::path leftover = path.string() + ".tmp-Ab12Cd";
    // Near misses that must survive: a suffix of four characters where the leftover has six, a
    // temporary name built on the lock's name instead of the store's, and an unrelated file.
    const std::vector<fs::path> others = {path.string() + ".tmp-Ab12", path.string() + ".lock.tmp-Ab12Cd",
                                          path.parent_path() / "notes.txt"};
    snapora::testing::writeFile(leftover, "<plist>half");
    for (const auto& other : others) snapora::testing::writeFile(other, "mine");
    // A plain read is enough to trigger the clearing, and the half-written temporary must not
    // affect the item that was saved before it.
    EXPECT_EQ(storedData("UUID"), bytes("kept"));
    EXPECT_FALSE(fs::exists(leftover));
    for (const auto& other : others) EXPECT_TRUE(fs::exists(other)) << other;
}

// What is no file of the keychain's at the store's or the lock's name (a link to a person's file,
// a dangling link, a FIFO, a folder holding the person's files) is never read, created through nor
// waited on: it is set aside whole and the keychain goes on with a fresh store.
TEST(KeychainTest, WhatIsNoFileOfItsOwnAtTheStoreOrTheLockIsSetAsideAndTheCallsGoOn) {
    const fs::path store = Keychain::storePath();
    const fs::path persons = store.parent_path() / "persons";
    // One row is one obstacle: its label for the trace, the name it stands at, and the function
    // that puts it there.
    struct Case {
        const char* kind;
        fs::path at;
        std::function<void(const fs::path&)> make;
    };
    const fs::path lock = store.string() + ".lock";
    // A failed ASSERT returns from this lambda only, not from the test, and needs a function
    // returning void.
    const auto fifo = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const auto folder = [&](const fs::path& at) {
        fs::create_directories(at);
        snapora::testing::writeFile(at / "letter.txt", "the person's letter");
    };
    const auto linkToPersons = [&](const fs::path& at) { fs::create_symlink(persons / "secrets.plist", at); };
    // The target does not exist, so opening this link with permission to create would make a file
    // in the person's folder. The check on that name below catches it.
    const auto dangling = [&](const fs::path& at) { fs::create_symlink(persons / "made-through-the-link", at); };
    const Case cases[] = {
        {"store a link to a person's keychain", store, linkToPersons},
        {"store a FIFO", store, fifo},
        {"store a folder", store, folder},
        {"lock a dangling link", lock, dangling},
        {"lock a FIFO", lock, fifo},
        {"lock a folder", lock, folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The keychain's own names and the person's folder only: the sandbox home is beside them.
        std::vector<fs::path> old;
        // Names are gathered first and removed afterwards, because changing a directory while
        // iterating over it leaves it unspecified what the iterator sees. The prefix also covers
        // the lock and whatever earlier cases set aside, since those names begin with the store's.
        for (const auto& entry : fs::directory_iterator(store.parent_path())) {
            if (entry.path().filename().string().starts_with(store.filename().string())) old.push_back(entry.path());
        }
        // For a symbolic link remove_all takes away the link and leaves its target alone.
        for (const auto& entry : old) fs::remove_all(entry);
        fs::remove_all(persons);
        fs::create_directories(persons);
        // The person's own store, with an item the app would answer if it read the file.
        const std::string personsStore =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>items</key><array><dict>"
            "<key>class</key><string>genp</string><key>svce</key><string>com.example.snapora</string>"
            "<key>acct</key><string>UUID</string><key>v_Data</key><data>cGVyc29u</data></dict></array></dict></plist>";
        // The item in it has the service and account that storedData("UUID") asks for, so
        // following the link would show up as an answer instead of as not found.
        snapora::testing::writeFile(persons / "secrets.plist", personsStore);
        c.make(c.at);

        // Run aside: an open that waits on the FIFO is released (and fails the case) at the limit.
        std::atomic<bool> done{false};
        OSStatus found = 0;
        OSStatus added = 0;
        std::optional<Data> answered;
        // The read comes first and must find nothing; the add then proves that a new store can be
        // written. The results are plain variables, and the main thread looks at them only after
        // the join.
        std::thread call([&] {
            answered = storedData("UUID", &found);
            added = SecItemAdd(with(query("UUID"), kSecValueData, bytes("fresh")));
            done = true;
        });
        // Kept before the release loop below starts, so a call that had to be freed still counts
        // as having waited.
        const bool returned = snapora::testing::sleepUntil([&] { return done.load(); });
        // Opening a FIFO for writing without blocking fails while nobody reads it, and succeeds
        // once a reader is waiting, which also lets that reader's open return. It is repeated up
        // to 100 times, 10 ms apart, as the call may open the name more than once.
        for (int n = 0; !done && n < 100; ++n) {
            const int writer = ::open(c.at.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        call.join();
        EXPECT_TRUE(returned) << "the call waited on what stood at the name";
        EXPECT_FALSE(answered) << "the person's store is never read";
        EXPECT_EQ(found, errSecItemNotFound);
        EXPECT_EQ(added, errSecSuccess);
        EXPECT_EQ(storedData("UUID"), bytes("fresh"));
        EXPECT_EQ(snapora::testing::readFile(persons / "secrets.plist"), personsStore);
        // symlink_status looks at the name itself, so even a dangling link there would count as
        // something made.
        EXPECT_FALSE(fs::exists(fs::symlink_status(persons / "made-through-the-link"))) << "nothing made through a link";
        // Set aside beside itself, whole.
        int aside = 0;
        // The name must begin with that of the obstacle, so a lock set aside is not counted for
        // the store. A folder must still hold its letter, which shows that it was moved and not
        // emptied.
        for (const auto& entry : fs::directory_iterator(store.parent_path())) {
            if (!entry.path().filename().string().starts_with(c.at.filename().string() + ".set-aside-")) continue;
            ++aside;
            if (fs::is_directory(fs::symlink_status(entry.path()))) {
                EXPECT_EQ(snapora::testing::readFile(entry.path() / "letter.txt"), "the person's letter");
            }
        }
        // Exactly one, although three keychain calls have run by now: the later ones found proper
        // files and had nothing to move.
        EXPECT_EQ(aside, 1);
    }
    fs::remove_all(persons);
}
