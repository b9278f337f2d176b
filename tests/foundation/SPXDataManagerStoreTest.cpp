/*
 * Exercises the history store behind SPXDataManager with real files in the sandbox, and the
 * NSManagedObject shortcuts on an in-memory model. Most tests save a row, reset the manager so
 * that the store is closed, change the file or what stands beside it, and then read and save again
 * through the same public calls. They judge the outcome by the returned error, the captured log,
 * and the bytes, times and names left in the folder. The manager, the Marlo folder and the device
 * profile are shared by the whole process, so every case has to start from a removed folder and a
 * reset manager.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "decorations/SPXStickerManager.h"
#include "foundation/NSManagedObjectContextSPXAdditions.h"
#include "foundation/NSManagedObjectSPXAdditions.h"
#include "foundation/SPXDataManager.h"
#include "foundation/SPXHistory.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/SQLiteGuard.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "support/SQLiteJournals.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::coredata;
using platform::foundation::Date;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::Sandbox;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// GoogleTest runs SetUp once per test, so tests that loop over cases call it again themselves to
// give each case an empty folder and a closed store.
class SPXDataManagerStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(Sandbox::current().documents() + "/Marlo");
        SPXDataManager::resetForTesting();
    }
    void TearDown() override {
        SPXDataManager::resetForTesting();
        // One test lowers the system version, which would otherwise carry over into the tests that
        // follow.
        DeviceProfile::resetForTesting();
    }

    // Only inserts: the row reaches the store when the caller saves the context. A null url
    // becomes an absent value, which is different from an empty text.
    static std::shared_ptr<SPXHistory> record(ManagedObjectContext& context, Dictionary json, const char* url) {
        return SPXHistory::insertNewHistoryWithJSONDictionary_url_inManagedObjectContext(
            json, url ? std::optional<std::string>(url) : std::nullopt, context);
    }
};

TEST_F(SPXDataManagerStoreTest, HistoryIsStoredInMarloSqliteAndReadBackAfterReopening) {
    // Taken before the first insert, so that the stored timestamp can be held between this moment
    // and the time of the check.
    const Date before = Date::now();
    {
        // The block drops this context before the manager is reset, so the later reads cannot be
        // answered from objects still held in memory.
        auto context = SPXDataManager::sharedManager()->managedObjectContext();
        ASSERT_EQ(context->concurrencyType(), ConcurrencyType::MainQueue);
        record(*context, {{"type", Value("stamp")}, {"version", Value("1.9")}}, "http://cdn/stamp19.json");
        record(*context, {{"type", Value("stamp")}, {"version", Value("1.10")}}, "http://cdn/stamp110.json");
        // Covers two conversions at once: a version given as a number, and a row without a url.
        record(*context, {{"type", Value("frame")}, {"version", Value(3)}}, nullptr);
        ASSERT_FALSE(context->save());
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(Sandbox::current().documents() + "/Marlo/Marlo.sqlite"));

    SPXDataManager::resetForTesting();  // as a new run does
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    // The last by version text: "1.9" sorts after "1.10".
    auto latest = SPXHistory::historyAtType_version_inManagedObjectContext("stamp", std::nullopt, *context);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version(), "1.9");
    EXPECT_EQ(latest->url(), "http://cdn/stamp19.json");
    ASSERT_TRUE(latest->timestamp());
    EXPECT_GE(*latest->timestamp(), before);
    EXPECT_LE(*latest->timestamp(), Date::now());

    auto exact = SPXHistory::historyAtType_version_inManagedObjectContext("stamp", "1.10", *context);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->url(), "http://cdn/stamp110.json");
    auto frame = SPXHistory::historyAtType_version_inManagedObjectContext("frame", std::nullopt, *context);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->version(), "3");  // a number in the JSON becomes its text
    EXPECT_FALSE(frame->url());
    // A version that was not stored and a type that was not stored both answer nothing, and
    // neither falls back to another row.
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("stamp", "2.0", *context));
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("brush", std::nullopt, *context));
}

TEST_F(SPXDataManagerStoreTest, MemoryContextKeepsItsHistoryOutOfTheFile) {
    auto manager = SPXDataManager::sharedManager();
    auto memory = manager->memoryMOC();
    ASSERT_EQ(memory->concurrencyType(), ConcurrencyType::PrivateQueue);
    // The two contexts must not share a coordinator, since it is the coordinator that decides
    // which store a save reaches.
    EXPECT_NE(memory->persistentStoreCoordinator(), manager->persistentStoreCoordinator());
    EXPECT_EQ(manager->memoryPSC(), memory->persistentStoreCoordinator());

    std::shared_ptr<SPXHistory> found;
    // A private-queue context may be used only on its own queue. The call waits for the block, so
    // the captured references stay valid; an ASSERT inside leaves just the block, which is why the
    // result is checked again outside.
    NSManagedObjectContextSPXAdditions::performBlockAndWaitIfPossible(*memory, [&] {
        record(*memory, {{"type", Value("filter")}, {"version", Value("2")}}, "u");
        ASSERT_FALSE(memory->save());
        found = SPXHistory::historyAtType_version_inManagedObjectContext("filter", std::nullopt, *memory);
    });
    ASSERT_TRUE(found);
    // The same query on the main context finds nothing, which shows that the saved row stayed in
    // the memory store.
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("filter", std::nullopt,
                                                                          *manager->managedObjectContext()));
}

TEST_F(SPXDataManagerStoreTest, ContextsAreConfinedBelowSystemFive) {
    // The version has to change before the contexts are made, because their concurrency type is
    // chosen from it.
    DeviceProfile::update([](DeviceProfile& p) { p.systemVersion = "4.3.5"; });
    auto manager = SPXDataManager::sharedManager();
    auto context = manager->managedObjectContext();
    EXPECT_EQ(context->concurrencyType(), ConcurrencyType::Confinement);
    EXPECT_EQ(manager->memoryMOC()->concurrencyType(), ConcurrencyType::Confinement);

    // The category runs the block at once where the context has no queue of its own.
    bool ran = false;
    NSManagedObjectContextSPXAdditions::performBlockIfPossible(*context, [&] { ran = true; });
    EXPECT_TRUE(ran);
    // The waiting form must also run its block on the calling thread here, as there is no queue to
    // hand it to.
    NSManagedObjectContextSPXAdditions::performBlockAndWaitIfPossible(*context, [&] { ran = false; });
    EXPECT_FALSE(ran);
}

TEST_F(SPXDataManagerStoreTest, PerformBlockIfPossibleUsesTheQueueOfAQueueContext) {
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    std::atomic<bool> ran{false};
    NSManagedObjectContextSPXAdditions::performBlockIfPossible(*context, [&] { ran = true; });
    // The test occupies the main thread and has not yet run its loop, so a queued block cannot
    // have run at this point.
    EXPECT_FALSE(ran);  // queued on the main queue
    // Running the main loop is what lets the block execute. The limit turns a block that never
    // comes into a failed test and not a hang.
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return ran.load(); }, snapora::testing::kHangLimit));
}

TEST_F(SPXDataManagerStoreTest, MigrationIsRequiredOnlyForAStoreOfAnotherModel) {
    auto manager = SPXDataManager::sharedManager();
    EXPECT_FALSE(manager->isMigrationRequired());  // no store yet
    {
        // The store as an earlier model, without the url attribute, wrote it.
        EntityDescription older = SPXHistory::entityDescription();
        // The index relies on the order of the attributes in the entity description: url is the
        // third. Inserting an attribute before it would make this remove the wrong one.
        older.attributes.erase(older.attributes.begin() + 2);
        // The coordinator lives only in this block, so the file is closed before the manager looks
        // at it.
        PersistentStoreCoordinator coordinator(
            std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{older}));
        ASSERT_FALSE(coordinator.addPersistentStore(kSQLiteStoreType, SPXDataManager::storePath()));
    }
    // The check only reports: the store is still of the earlier model afterwards, and it is the
    // opening below that changes it.
    EXPECT_TRUE(manager->isMigrationRequired());
    // Opening migrates: the store then matches the model and takes the new attribute.
    auto context = manager->managedObjectContext();
    record(*context, {{"type", Value("stamp")}, {"version", Value("1")}}, "http://cdn/1");
    ASSERT_FALSE(context->save());
    EXPECT_FALSE(manager->isMigrationRequired());
}

TEST_F(SPXDataManagerStoreTest, ClearingAllDataEmptiesTheFoldersAndStartsANewStore) {
    auto manager = SPXDataManager::sharedManager();
    // Asking for a kind's thumbnails folder also has to create it, because the fixture has just
    // removed everything under Marlo.
    for (const char* kind : SPXDataManager::kDataKinds) {
        EXPECT_TRUE(std::filesystem::is_directory(SPXDataManager::thumbnailsDirectoryWithKind(kind))) << kind;
        EXPECT_EQ(SPXDataManager::dataDirectoryWithKind(kind), Sandbox::current().documents() + "/Marlo/" + kind);
    }
    EXPECT_EQ(SPXDataManager::temporaryFiltersDirectory(), Sandbox::current().tmp() + "/Marlo/Filters");
    EXPECT_TRUE(std::filesystem::is_directory(SPXDataManager::temporaryFiltersDirectory()));

    auto& defaults = UserDefaults::standardUserDefaults();
    manager->install();
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "4");
    // Any value other than the one install writes will do: if the second install wrote again, the
    // 7 would turn back into a 4.
    defaults.setObject(Value("7"), "_marlo_module_version");
    manager->install();  // an existing version stays
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "7");

    auto context = manager->managedObjectContext();
    record(*context, {{"type", Value("stamp")}, {"version", Value("1")}}, "http://cdn/1");
    ASSERT_FALSE(context->save());

    manager->clearAllData();
    EXPECT_FALSE(defaults.objectForKey("_marlo_module_version"));
    EXPECT_TRUE(std::filesystem::is_empty(Sandbox::current().documents() + "/Marlo"));
    // What is saved now reaches a new store file, not the removed one.
    auto fresh = manager->managedObjectContext();
    // The earlier context is still held here, so the two cannot compare different or equal by
    // accident of a reused address.
    EXPECT_NE(fresh, context);
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("stamp", std::nullopt, *fresh));
    record(*fresh, {{"type", Value("frame")}, {"version", Value("2")}}, "http://cdn/2");
    ASSERT_FALSE(fresh->save());
    // The reset forces the next read to come from the file, so finding the frame row proves that
    // it was written there.
    SPXDataManager::resetForTesting();
    EXPECT_TRUE(SPXHistory::historyAtType_version_inManagedObjectContext(
        "frame", std::nullopt, *SPXDataManager::sharedManager()->managedObjectContext()));
    EXPECT_FALSE(manager->isInstallRequired());
    EXPECT_FALSE(manager->isUpgradeRequired());
}

// ---- Hostile files at the store's path ----

namespace fs = std::filesystem;

// Runs the call on a thread of its own; one that has not returned within the bound hangs for good
// (nothing can unwind it), so the test process stops there with the reason.
void withinDeadline(const std::string& what, const std::function<void()>& call) {
    // A packaged task catches an exception thrown by the call and keeps it in the future, where it
    // would otherwise end the process from the worker thread.
    std::packaged_task<void()> task(call);
    auto finished = task.get_future();
    std::thread worker(std::move(task));
    // A future that is not ready after the wait means that the call is still running. It may hold
    // references to the test's local variables, so the test cannot simply carry on.
    if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within 30 s\n", what.c_str());
        std::fflush(stderr);
        // Leaves without running destructors or exit handlers: destroying a thread that is still
        // joinable would call std::terminate, and cleaning up could wait on whatever the stuck
        // call holds.
        std::_Exit(1);
    }
    worker.join();
    // Rethrows on the test's own thread what the call threw, so that it is reported as a failure
    // of this test.
    finished.get();
}

// Makes the Marlo folder, or the store in it, read-only for one test: by their modes where this
// process is bound by them, else (as root) by a file system mounted over the folder and remounted
// read-only. Everything is put back when it goes.
class ReadOnlyMarlo {
public:
    // The effective user decides the method, because permission bits do not stop root from
    // writing.
    ReadOnlyMarlo() : marlo_(Sandbox::current().documents() + "/Marlo"), root_(::geteuid() == 0) {}
    // A copy would put the modes back or unmount a second time, so there is exactly one owner of
    // the change.
    ReadOnlyMarlo(const ReadOnlyMarlo&) = delete;
    ReadOnlyMarlo& operator=(const ReadOnlyMarlo&) = delete;
    ~ReadOnlyMarlo() {
        // Restoring the modes matters beyond this test, since the next SetUp could not delete
        // entries from a folder without write permission.
        if (undo_) undo_();
        if (mounted_) {
            SPXDataManager::resetForTesting();  // closes the store, so that the mount can go
            // The second command detaches the mount lazily when the first one fails, for example
            // because something still uses it.
            snapora::testing::runCommand("umount '" + marlo_.string() + "' || umount -l '" + marlo_.string() + "'");
        }
    }
    bool asRoot() const { return root_; }
    const fs::path& folder() const { return marlo_; }
    // Before the store is made: as root, mounts the file system that can later turn read-only.
    bool prepare() {
        // Without root nothing needs preparing: the modes are changed later, once the store has
        // been written.
        if (!root_) return true;
        fs::create_directories(marlo_);
        // The mount hides what the folder held, so it has to come before the store is made. Its
        // success is remembered, and the destructor unmounts only what was mounted here.
        mounted_ = snapora::testing::runCommand("mount -t tmpfs -o size=4m tmpfs '" + marlo_.string() + "' 2>&1").status == 0;
        return mounted_;
    }
    // The folder read-only (as root the whole file system); the store must be closed first.
    bool makeFolderReadOnly() {
        // The kernel refuses to remount a file system read-only while a file on it is open for
        // writing, hence the rule that the store is closed first.
        if (root_) return snapora::testing::runCommand("mount -o remount,ro '" + marlo_.string() + "' 2>&1").status == 0;
        // Reading and entering stay allowed, so the store can still be found and opened, but no
        // file such as a journal can be created beside it.
        fs::permissions(marlo_, fs::perms::owner_read | fs::perms::owner_exec);
        undo_ = [marlo = marlo_] { fs::permissions(marlo, fs::perms::owner_all); };
        return true;
    }
    // Only the store file read-only (where modes bind this process).
    void makeStoreReadOnly() {
        const fs::path store = marlo_ / "Marlo.sqlite";
        // The folder stays writable, so this covers the case where only writing to the store
        // itself is refused.
        fs::permissions(store, fs::perms::owner_read);
        undo_ = [store] { fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write); };
    }

private:
    fs::path marlo_;
    bool root_;
    bool mounted_ = false;
    // Empty unless modes were changed. The functions stored here capture their paths by value and
    // so do not depend on the object's other members.
    std::function<void()> undo_;
};

// Bytes and modification time together also catch a file rewritten with the same content, which
// comparing the bytes alone would miss.
struct FileState {
    std::string bytes;
    fs::file_time_type modified;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const fs::path& path) {
    return {snapora::testing::readFile(path), fs::last_write_time(path)};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified. Sorting lets tests compare whole lists,
    // and it puts Marlo.sqlite before any longer name that starts with it.
    std::sort(names.begin(), names.end());
    return names;
}

// The history the store's own calls answer for `type`, or nullptr.
std::shared_ptr<SPXHistory> latest(const char* type) {
    // Goes through the shared manager on every call, so the first one after a reset is what opens
    // the store. Without a version it answers the row whose version text sorts last.
    return SPXHistory::historyAtType_version_inManagedObjectContext(
        type, std::nullopt, *SPXDataManager::sharedManager()->managedObjectContext());
}

// Saves one history row through the store's own calls; the save's error, if any.
std::optional<platform::foundation::Error> saveHistory(const char* type, const std::string& url = "http://cdn/1") {
    // An empty result means that the row was saved, so a test expecting success writes
    // ASSERT_FALSE. Every row has version 1; tests that need to tell rows apart use a different
    // type for each.
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    auto history = SPXHistory::insertNewHistoryWithJSONDictionary_url_inManagedObjectContext(
        {{"type", Value(type)}, {"version", Value("1")}}, url, *context);
    auto error = context->save();
    if (error) context->deleteObject(history);  // so that the next save does not carry it
    return error;
}

TEST_F(SPXDataManagerStoreTest, AFolderOrFifoAtTheStorePathIsRefusedWithoutWaiting) {
    // Each case brings its own check, because proving that the object was left alone differs: a
    // FIFO by its type, a folder by a file kept in it.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        std::function<bool(const fs::path&)> stillThere;
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [](const fs::path& path) { return fs::is_fifo(path); }},
        {"folder",
         [](const std::string& path) {
             fs::create_directory(path);
             snapora::testing::writeFile(fs::path(path) / "keep.txt", "mine");
         },
         [](const fs::path& path) { return snapora::testing::readFile(path / "keep.txt") == "mine"; }},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        // SetUp has just removed the Marlo folder, and making the FIFO or the folder below needs
        // it to exist again once the path has been asked for.
        const std::string path = SPXDataManager::storePath();
        hostile.make(path);
        snapora::testing::LogCapture log;
        // Opening a FIFO for reading waits until a writer comes, so a store that simply opened the
        // path would hang here and not fail.
        withinDeadline(std::string("the store's calls on a ") + hostile.name, [&] {
            auto manager = SPXDataManager::sharedManager();
            // With no store that can be read there is nothing to migrate, so the answer is no and
            // not an error.
            EXPECT_FALSE(manager->isMigrationRequired());
            EXPECT_FALSE(latest("stamp"));
            const auto error = saveHistory("stamp");
            ASSERT_TRUE(error);
            EXPECT_NE(error->localizedDescription().find("not a regular file"), std::string::npos)
                << error->localizedDescription();
        });
        EXPECT_TRUE(log.contains("is not a regular file"));
        EXPECT_TRUE(hostile.stillThere(path)) << "what is not the store's stays as it was";
        // A single name in the folder also rules out a journal made on the way and a copy moved
        // aside.
        EXPECT_EQ(namesIn(SPXDataManager::dataDirectory()), std::vector<std::string>{"Marlo.sqlite"});
    }
}

TEST_F(SPXDataManagerStoreTest, AStoreOfANewerModelIsRefusedAndLeftByteForByte) {
    {
        // A later model with one more attribute wrote the store.
        EntityDescription newer = SPXHistory::entityDescription();
        // The extra attribute is what makes this store newer: the model in use has no place for
        // it, so opening could not carry it over without losing data.
        newer.attributes.push_back({"checksum", AttributeType::String});
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(
            std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{newer}));
        ASSERT_FALSE(coordinator->addPersistentStore(kSQLiteStoreType, SPXDataManager::storePath()));
        auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
        context->setPersistentStoreCoordinator(coordinator);
        // The row is filled by key and not through SPXHistory, whose model lacks the checksum
        // attribute.
        auto row = context->insertNewObjectForEntityForName("History");
        row->setValueForKey(Value("stamp"), "type");
        row->setValueForKey(Value("abc"), "checksum");
        ASSERT_FALSE(context->save());
    }
    const fs::path path = SPXDataManager::storePath();
    const FileState before = stateOf(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that any rewrite shows in the time too

    snapora::testing::LogCapture log;
    withinDeadline("the store's calls on a newer store", [&] {
        auto manager = SPXDataManager::sharedManager();
        // The check sees that the models differ, but it does not say that a migration is possible:
        // the calls that follow are refused.
        EXPECT_TRUE(manager->isMigrationRequired());
        EXPECT_FALSE(latest("stamp"));
        const auto error = saveHistory("frame");
        ASSERT_TRUE(error);
    });
    EXPECT_TRUE(log.contains("newer or different model")) << "the refusal says why";
    // The distinction matters because a store taken for damaged is moved aside, which would make a
    // newer version's data vanish from its path.
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_EQ(stateOf(path), before) << "the newer store is neither migrated nor relabelled";
    EXPECT_EQ(namesIn(SPXDataManager::dataDirectory()), std::vector<std::string>{"Marlo.sqlite"});
}

TEST_F(SPXDataManagerStoreTest, ClearingAllDataRemovesLinksAndNeverWhatTheyPointAt) {
    const fs::path documents = Sandbox::current().documents();
    const fs::path marlo = documents / "Marlo";
    const struct {
        const char* name;
        fs::path link;  // where the link to the outside folder stands
    } cases[] = {{"the Marlo folder itself", marlo}, {"a folder inside Marlo", marlo / "Stickers"}};
    // The two places differ in what clearing meets first: the root of the deletion itself, or an
    // entry found while going through it.
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        const fs::path outside = snapora::testing::makeTempDir("outside");
        snapora::testing::writeFile(outside / "photo.jpg", "not the app's");
        // A nested folder is included because a recursive delete that followed the link would show
        // in there as well as at the top level.
        fs::create_directory(outside / "album");
        snapora::testing::writeFile(outside / "album" / "a.txt", "nor this");
        // For the first case this is just the documents folder; for the second it creates a real
        // Marlo folder to hold the link.
        fs::create_directories(hostile.link.parent_path());
        fs::create_directory_symlink(outside, hostile.link);
        const FileState photo = stateOf(outside / "photo.jpg");

        withinDeadline("clearAllData", [] { SPXDataManager::sharedManager()->clearAllData(); });
        EXPECT_FALSE(fs::is_symlink(hostile.link)) << "the link goes";
        EXPECT_EQ(stateOf(outside / "photo.jpg"), photo);
        EXPECT_EQ(snapora::testing::readFile(outside / "album" / "a.txt"), "nor this");
        // Either nothing is left at the path or it is a real folder. The status is read without
        // following links, since a link to a folder would otherwise pass.
        EXPECT_FALSE(fs::exists(marlo) && !fs::is_directory(fs::symlink_status(marlo)));
        // The store works again in a folder of its own.
        ASSERT_FALSE(saveHistory("stamp"));
        EXPECT_TRUE(fs::is_regular_file(marlo / "Marlo.sqlite"));
        // A save that followed a link left in place would have created its store here.
        EXPECT_FALSE(fs::exists(outside / "Marlo.sqlite"));
    }
}

// Makes the store read-only: by its mode or its folder's where this process is bound by them,
// else (as root) by a read-only file system mounted over the Marlo folder.
TEST_F(SPXDataManagerStoreTest, AReadOnlyStoreOpensReadOnlyAndAnswersItsRows) {
    const bool root = ::geteuid() == 0;
    // Root ignores permission bits, so those two cases would be writable for it, and the mounted
    // file system takes their place.
    std::vector<std::string> kinds = root ? std::vector<std::string>{"read-only file system"}
                                          : std::vector<std::string>{"read-only file", "read-only folder"};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind);
        SetUp();
        // Declared inside the loop, so that its destructor makes the folder writable again before
        // the next case's SetUp deletes it.
        ReadOnlyMarlo readOnly;
        if (!readOnly.prepare()) GTEST_SKIP() << "no file system can be mounted here to be made read-only";
        // The row has to be written and the store closed while writing is still possible.
        // Everything after this point sees the store as a new run would.
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();  // as a new run
        const fs::path store = readOnly.folder() / "Marlo.sqlite";
        if (kind == "read-only file")
            readOnly.makeStoreReadOnly();
        else
            ASSERT_TRUE(readOnly.makeFolderReadOnly());
        const FileState before = stateOf(store);

        withinDeadline("the store's calls on a read-only store", [&] {
            auto found = latest("stamp");
            ASSERT_TRUE(found) << "the rows are answered";
            EXPECT_EQ(found->url(), "http://cdn/1");
            // Opening falls back to reading only and does not fail, so the rows stay available,
            // and callers can ask the coordinator about it.
            EXPECT_TRUE(SPXDataManager::sharedManager()->persistentStoreCoordinator()->isReadOnly());
            EXPECT_EQ(NSManagedObjectSPXAdditions::countInManagedObjectContext(
                          "SPXHistory", {}, *SPXDataManager::sharedManager()->managedObjectContext()),
                      1u);
            // The refusal comes at the save: inserting into the context works, because that
            // touches memory only.
            const auto error = saveHistory("frame");
            ASSERT_TRUE(error);
            EXPECT_NE(error->localizedDescription().find("read-only"), std::string::npos) << error->localizedDescription();
        });
        EXPECT_EQ(stateOf(store), before);
    }
}

TEST_F(SPXDataManagerStoreTest, AStoreLockedByAnotherProcessIsWaitedForAndOpenedAtTheNextCall) {
    ASSERT_FALSE(saveHistory("stamp"));
    // The connection is closed before the fork as well, since SQLite does not allow an open
    // connection to be carried into a child process.
    SPXDataManager::resetForTesting();  // as a new run

    // A second process holds the store's write lock, which keeps readers out too, until told.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const std::string path = SPXDataManager::storePath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child uses only SQLite and the pipes and leaves through _exit, so that the copied test
    // framework neither reports results nor runs its destructors twice.
    if (child == 0) {
        sqlite3* db = nullptr;
        // An exclusive transaction shuts out readers too while the store uses a rollback journal.
        // A plain write transaction would let the parent's read through.
        const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const char report = held ? 'y' : 'n';
        (void)!::write(locked[1], &report, 1);
        char go;
        (void)!::read(release[0], &go, 1);
        // Reached only after the parent's byte has arrived. Ending the transaction and closing the
        // connection release the lock.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(held ? 0 : 1);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char report = 0;
    // Blocks until the child reports. The parent has closed its own writing end, so a child that
    // dies early gives an end of file, and the test fails here and does not wait.
    ASSERT_EQ(::read(locked[0], &report, 1), 1);
    ASSERT_EQ(report, 'y') << "the child could not lock the store";

    snapora::testing::LogCapture log;
    // The lock is held for the whole call, so the fetch has to give up after its own wait. The
    // outer deadline of 30 s proves that this wait is bounded.
    withinDeadline("a fetch of a locked store", [] { EXPECT_FALSE(latest("stamp")) << "the lock outlasts the wait"; });
    EXPECT_TRUE(log.contains("locked by another process"));

    ASSERT_EQ(::write(release[1], "g", 1), 1);
    int status = 0;
    // Waiting for the child's exit guarantees that the lock is gone before the store is tried
    // again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(locked[0]);
    ::close(release[1]);

    // The next call opens the store: the lock did not leave it unusable.
    withinDeadline("a fetch once the lock is gone", [] {
        // There is no reset in between: the same manager has to try opening again and must not
        // remember the earlier failure.
        auto found = latest("stamp");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url(), "http://cdn/1");
        EXPECT_FALSE(saveHistory("frame"));
    });
}

TEST_F(SPXDataManagerStoreTest, ADamagedStoreIsMovedAsideOnceAndAFreshOneMade) {
    // A sound store to cut short: its header counts more pages than the file keeps.
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();
    const std::string whole = snapora::testing::readFile(SPXDataManager::storePath());
    // Two whole pages of 4096 bytes are the least that the truncated case needs. It keeps 4096 +
    // 100 bytes, so the first page with its header survives and the second breaks off.
    ASSERT_GT(whole.size(), 4096u * 2);
    std::string random(8192, '\0');
    unsigned state = 12345;
    // A small generator with a fixed seed, so that the bytes look random yet are the same in every
    // run. Unsigned arithmetic wraps on overflow by definition.
    for (char& c : random) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", whole.substr(0, 4096 + 100)},
        {"random bytes", random},
        {"no database", "{\"history\": []}\n"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        // Called for its effect: it brings back the folder that SetUp removed, into which the
        // damaged file is written next.
        SPXDataManager::dataDirectory();
        snapora::testing::writeFile(SPXDataManager::storePath(), hostile.bytes);

        snapora::testing::LogCapture log;
        withinDeadline("the store's calls on a damaged store", [] {
            // This first call meets the damage and moves the file aside; the save after it already
            // works on the new store.
            EXPECT_FALSE(latest("stamp"));
            EXPECT_FALSE(saveHistory("frame")) << "a fresh store takes the save";
        });
        ASSERT_TRUE(latest("frame"));
        std::size_t told = 0;
        // Each comparison adds 0 or 1, so the sum is the number of matching lines. One line for
        // several calls shows that the damage was not met again.
        for (const auto& line : log.lines()) told += line.find("SPXDataManager") != std::string::npos;
        EXPECT_EQ(told, 1u) << "one log line";
        EXPECT_TRUE(log.contains("moved aside"));
        const auto names = namesIn(SPXDataManager::dataDirectory());
        // Exactly two files: the fresh store and the one moved aside. Sorted, the shorter name
        // comes first, which the indices below rely on.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "Marlo.sqlite");
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix and leaves the rest of the name free.
        EXPECT_EQ(names[1].rfind("Marlo.sqlite.damaged-", 0), 0u) << names[1];
        EXPECT_EQ(snapora::testing::readFile(fs::path(SPXDataManager::dataDirectory()) / names[1]), hostile.bytes)
            << "the damaged bytes are kept as they were";
    }
}

TEST_F(SPXDataManagerStoreTest, RowsOverTheCapAreRefusedAndSkippedWhenRead) {
    // Written through the store: refused before anything is written.
    ASSERT_FALSE(saveHistory("stamp"));
    // The url alone is one byte over the cap, so the row is too large whatever its other columns
    // hold.
    const auto refused = saveHistory("stamp", std::string(kMaxRowBytes + 1, 'u'));
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->localizedDescription().find("a row may hold"), std::string::npos) << refused->localizedDescription();
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    // The refused row is neither in the file nor pending in the context, because saveHistory
    // deletes it after a failed save.
    EXPECT_EQ(NSManagedObjectSPXAdditions::countInManagedObjectContext("SPXHistory", {}, *context), 1u);

    // Written by someone else: an 8 MB row of its own type, between two sound rows of that type.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SPXDataManager::storePath().c_str(), &db), SQLITE_OK);
        // The middle url is a blob of 4194304 zero bytes written as hex, two characters a byte,
        // which makes 8388608 characters. Plain SQL is not bound by the cap that the store's own
        // saves apply.
        EXPECT_EQ(sqlite3_exec(db,
                               "INSERT INTO ZHISTORY (ZTYPE, ZVERSION, ZURL) VALUES ('brush', '1', 'http://cdn/b1');"
                               "INSERT INTO ZHISTORY (ZTYPE, ZVERSION, ZURL) VALUES ('brush', '2', hex(zeroblob(4194304)));"
                               "INSERT INTO ZHISTORY (ZTYPE, ZVERSION, ZURL) VALUES ('brush', '3', 'http://cdn/b3');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Reopens the store, so that the rows are met as a new run would find them and not through a
    // context that saw them missing.
    SPXDataManager::resetForTesting();
    context = SPXDataManager::sharedManager()->managedObjectContext();
    snapora::testing::LogCapture log;
    withinDeadline("the store's calls beside a huge row", [&] {
        using NSManagedObjectSPXAdditions::countInManagedObjectContext;
        // Counting reads keys only: the huge row is counted, never read.
        EXPECT_EQ(countInManagedObjectContext("SPXHistory", {}, *context), 4u);
        EXPECT_EQ(countInManagedObjectContext("SPXHistory", {{"type", Value("brush")}}, *context), 3u);
        ASSERT_TRUE(latest("stamp"));
        // Reading its type skips it, and answers the sound rows around it, with or without a
        // predicate.
        for (const auto& predicate :
             {PersistentStoreCoordinator::Predicate{{"type", Value("brush")}}, PersistentStoreCoordinator::Predicate{}}) {
            platform::foundation::Error error;
            // Asks for ascending versions with no limit, so the skipped row would have stood
            // between the two that are expected.
            const auto rows = context->executeFetchRequest({"History", predicate, {{"version", true}}, 0}, &error);
            ASSERT_TRUE(rows) << error.localizedDescription();
            std::vector<std::string> versions;
            for (const auto& row : *rows)
                if (row->valueForKey("type") == Value("brush")) versions.push_back(row->valueForKey("version").stringValue());
            EXPECT_EQ(versions, (std::vector<std::string>{"1", "3"}));
            // Five rows' worth of logic in two numbers: of the four rows stored, the unfiltered
            // read returns stamp, brush 1 and brush 3, and the filtered read only the last two.
            EXPECT_EQ(rows->size(), predicate.empty() ? 3u : 2u);
        }
        ASSERT_TRUE(latest("brush"));
        // The newest version is still found although the row before it cannot be read, so skipping
        // does not end the read early.
        EXPECT_EQ(latest("brush")->url(), "http://cdn/b3");
    });
    EXPECT_TRUE(log.contains("it is left unread")) << "the skipped row is told";
}

// Runs SQL on the store's file through a connection of its own, as another program would.
void runOnStore(const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only and not from the test that called it, which
    // then goes on with the store unchanged.
    ASSERT_EQ(sqlite3_open(SPXDataManager::storePath().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // SQLite allocates the message, so it has to be released with SQLite's own function, which
    // accepts null when there was no error.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Zeroes the page that holds the root of the named table or index of the store.
void zeroRootPage(const std::string& name) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(SPXDataManager::storePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    // The schema table lists tables and indexes alike, each with the number of its first page. The
    // page size is read from the file because one test uses pages of 512 bytes.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = ?",
                                 -1, &query, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(query, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW) << name;
    const long page = sqlite3_column_int(query, 0), size = sqlite3_column_int(query, 1);
    sqlite3_finalize(query);
    // The connection has to be closed before the file is rewritten below, so that SQLite neither
    // holds a lock on it nor writes to it in between.
    sqlite3_close(db);
    // Page 1 holds the file header and the schema table. Zeroing it would make the file no
    // database at all, which is a different case from one damaged page.
    ASSERT_GT(page, 1);
    std::string bytes = snapora::testing::readFile(SPXDataManager::storePath());
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(page * size));
    // Pages are numbered from 1: page 3 at 4096 bytes starts at (3 - 1) x 4096 = 8192 and is
    // zeroed up to byte 12287.
    std::fill_n(bytes.begin() + (page - 1) * size, size, '\0');
    snapora::testing::writeFile(SPXDataManager::storePath(), bytes);
}

TEST_F(SPXDataManagerStoreTest, WhatIsNotARegularFileBesideTheStoreIsRefusedWithoutWaiting) {
    const fs::path elsewhere = snapora::testing::makeTempDir("fifo");
    enum class Kind { Fifo, LinkToFifo, LinkToFile, DanglingLink, Folder };
    // The suffix selects which of SQLite's side files the object stands in for, since SQLite finds
    // them by appending it to the store's name.
    const struct {
        const char* name;
        const char* suffix;
        Kind kind;
    } cases[] = {{"a FIFO as the journal", "-journal", Kind::Fifo},
                 {"a FIFO as the write-ahead log", "-wal", Kind::Fifo},
                 {"a link to a FIFO as the journal", "-journal", Kind::LinkToFifo},
                 {"a link to a file as the journal", "-journal", Kind::LinkToFile},
                 {"a dangling link as the journal", "-journal", Kind::DanglingLink},
                 {"a folder as the journal", "-journal", Kind::Folder}};
    const fs::path notes = elsewhere / "notes.txt";
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();  // as a new run
        const fs::path store = SPXDataManager::storePath();
        const fs::path beside = store.string() + hostile.suffix;
        // A direct FIFO stands beside the store itself; a linked one stands in another folder, and
        // only the link is beside the store.
        const fs::path fifo = hostile.kind == Kind::LinkToFifo ? elsewhere / "pipe" : beside;
        std::error_code ignored;
        // The pipe lies outside the Marlo folder, so SetUp does not remove the one an earlier case
        // left, and making it again would fail.
        fs::remove(elsewhere / "pipe", ignored);
        snapora::testing::writeFile(notes, "the person's notes");
        switch (hostile.kind) {
            case Kind::Fifo:
            case Kind::LinkToFifo:
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                if (hostile.kind == Kind::LinkToFifo) fs::create_symlink(fifo, beside);
                break;
            // Here the danger is not waiting but writing: SQLite following the link would treat
            // the notes as its journal. Their text is compared at the end.
            case Kind::LinkToFile: fs::create_symlink(notes, beside); break;
            // Opening a dangling link for creation makes its target, so the absence of that file
            // is checked afterwards.
            case Kind::DanglingLink: fs::create_symlink(elsewhere / "never-made", beside); break;
            case Kind::Folder: fs::create_directory(beside); break;
        }
        const FileState before = stateOf(store);

        snapora::testing::LogCapture log;
        withinDeadline(std::string("the store's calls beside ") + hostile.name, [&] {
            auto manager = SPXDataManager::sharedManager();
            EXPECT_FALSE(manager->isMigrationRequired());
            EXPECT_FALSE(latest("stamp"));
            const auto error = saveHistory("frame");
            ASSERT_TRUE(error);
            // The error has to name the side file and not the store, so that whoever reads it
            // knows what to remove.
            EXPECT_NE(error->localizedDescription().find(beside.string() + " is not a regular file"), std::string::npos)
                << error->localizedDescription();
        });
        EXPECT_TRUE(log.contains("is not a regular file"));
        EXPECT_FALSE(log.contains("damaged"));
        // The true reason, not what SQLite made of the refusal.
        EXPECT_FALSE(log.contains("readonly")) << "the store is not read-only";
        EXPECT_FALSE(log.contains("no store")) << "the file is a store";
        EXPECT_FALSE(log.contains("disk I/O error"));
        EXPECT_EQ(stateOf(store), before);
        // The type is read from the entry itself. Following the link would report the FIFO or the
        // file behind it, and a replaced link would go unnoticed.
        EXPECT_EQ(fs::symlink_status(beside).type(), hostile.kind == Kind::Fifo     ? fs::file_type::fifo
                                                     : hostile.kind == Kind::Folder ? fs::file_type::directory
                                                                                    : fs::file_type::symlink)
            << "what is not the store's stays as it was";
        if (hostile.kind == Kind::LinkToFifo) {
            EXPECT_TRUE(fs::is_fifo(fifo));
        }
        EXPECT_EQ(snapora::testing::readFile(notes), "the person's notes");
        EXPECT_FALSE(fs::exists(elsewhere / "never-made"));
        fs::remove(beside);
    }
}

TEST_F(SPXDataManagerStoreTest, AStoreWithTriggersOrViewsIsRefusedAndLeftAsItIs) {
    // A recursive query without a LIMIT that counts 1, 2, 3 and so on without end. Creating a view
    // of it is quick; any statement that reads the view to its end does not return.
    const char* kEndless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n";
    // The last field is the text that the save's error must contain, naming the object found. In
    // the third case, which has both a view and a trigger, the view is the one expected.
    const struct {
        const char* name;
        std::string sql;
        const char* told;
    } cases[] = {
        {"a trigger deleting what a save writes",
         "CREATE TRIGGER gone AFTER INSERT ON ZHISTORY BEGIN DELETE FROM ZHISTORY; END", "the trigger gone"},
        {"an endless view in place of the table",
         std::string("DROP TABLE ZHISTORY; CREATE VIEW ZHISTORY AS SELECT x AS Z_PK, 'stamp' AS ZTYPE, NULL AS ZVERSION, "
                     "NULL AS ZURL, NULL AS ZTIMESTAMP FROM (") + kEndless + ")",
         "the view ZHISTORY"},
        {"a trigger running an endless query",
         std::string("CREATE VIEW endless AS ") + kEndless +
             "; CREATE TRIGGER spin BEFORE INSERT ON ZHISTORY BEGIN SELECT count(*) FROM endless; END",
         "the view endless"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();
        // Run on the closed store through a separate connection, so the manager first meets the
        // changed schema when it opens the file.
        runOnStore(hostile.sql);
        const fs::path store = SPXDataManager::storePath();
        const FileState before = stateOf(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that any rewrite shows in the time too

        snapora::testing::LogCapture log;
        withinDeadline(std::string("the store's calls on ") + hostile.name, [&] {
            // A trigger or a view does not alter the recorded model version, so the check sees no
            // need to migrate; the refusal comes at opening.
            EXPECT_FALSE(SPXDataManager::sharedManager()->isMigrationRequired());
            EXPECT_FALSE(latest("stamp"));
            const auto error = saveHistory("frame");
            // With the deleting trigger SQLite itself would report success for the insert while
            // the row was already gone, so an error is the only honest answer.
            ASSERT_TRUE(error) << "no save is reported done on such a store";
            EXPECT_NE(error->localizedDescription().find(hostile.told), std::string::npos) << error->localizedDescription();
        });
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ(stateOf(store), before) << "neither rewritten nor deleted";
        EXPECT_EQ(namesIn(SPXDataManager::dataDirectory()), std::vector<std::string>{"Marlo.sqlite"});
    }
}

TEST_F(SPXDataManagerStoreTest, AStatementPastTheTimeLimitIsStoppedWithAClearError) {
    // A store of many rows; the limit is shortened, once the store is open, so that reading them
    // all runs past it without the test waiting out the one a sound store is given.
    struct Restore {
        ~Restore() { platform::foundation::sqliteguard::setStatementTimeLimitForTesting({}); }
    } restore;
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();
    // The LIMIT ends the recursion after 300000 rows, and a single statement inserts them all,
    // which is far quicker than as many saves.
    runOnStore("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 300000) "
               "INSERT INTO ZHISTORY (ZTYPE, ZVERSION) SELECT 'brush', x FROM n");
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    // This read makes sure that opening, with its own checks, is finished before the limit is
    // shortened.
    ASSERT_TRUE(latest("stamp"));
    platform::foundation::sqliteguard::setStatementTimeLimitForTesting(std::chrono::milliseconds(1));
    withinDeadline("a count past the limit", [&] {
        platform::foundation::Error error;
        // No row has the type frame, so the count cannot stop early and has to pass over all the
        // rows.
        const auto count = context->countForFetchRequest({"History", {{"type", Value("frame")}}, {}, 0}, &error);
        ASSERT_FALSE(count);
        EXPECT_NE(error.localizedDescription().find("ran past 1 ms"), std::string::npos) << error.localizedDescription();
    });
    // The usual limit returns before the last read, which then shows that the stopped statement
    // left the connection usable.
    platform::foundation::sqliteguard::setStatementTimeLimitForTesting({});
    EXPECT_TRUE(latest("stamp")) << "the store works on";
}

// Another program changes the schema of the open store: an endless view in place of the table, a
// trigger running an endless query at every save, a column computed by one long call. The next
// call checks the schema again before anything runs on it: refused at once, never run.
TEST_F(SPXDataManagerStoreTest, ASchemaChangedUnderTheOpenStoreIsRefusedBeforeItRuns) {
    const std::string endless =
        "CREATE VIEW endless AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n;";
    const struct {
        const char* name;
        std::string sql;
    } cases[] = {
        {"an endless view in place of the table",
         endless + "DROP TABLE ZHISTORY; CREATE VIEW ZHISTORY AS SELECT x AS Z_PK, 'stamp' AS ZTYPE, NULL AS ZVERSION, "
                   "NULL AS ZURL, NULL AS ZTIMESTAMP FROM endless"},
        {"a save running an endless trigger",
         endless + "CREATE TRIGGER spin BEFORE INSERT ON ZHISTORY BEGIN SELECT count(*) FROM endless; END"},
        {"a column computed by a long call",
         "ALTER TABLE ZHISTORY RENAME TO old; CREATE TABLE \"ZHISTORY\" (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, "
         "\"ZTYPE\" VARCHAR, \"ZVERSION\" VARCHAR, \"ZURL\" VARCHAR GENERATED ALWAYS AS "
         "(instr(ZVERSION, substr(ZVERSION, 400000) || 'b')), \"ZTIMESTAMP\" TIMESTAMP); "
         "INSERT INTO ZHISTORY (Z_PK, ZTYPE, ZVERSION) SELECT Z_PK, ZTYPE, replace(hex(zeroblob(500000)), '0', 'a') FROM old; "
         "DROP TABLE old"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        // There is no reset after this save, unlike in the other schema tests: the store has to
        // stay open while its schema changes.
        ASSERT_FALSE(saveHistory("stamp"));
        // Fetched before the change, so that the first call below goes through the connection that
        // was already open.
        auto context = SPXDataManager::sharedManager()->managedObjectContext();
        // A second connection changes the file. SQLite keeps a schema counter in the file, by
        // which an open connection can notice that what it knows is out of date.
        runOnStore(hostile.sql);
        snapora::testing::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        withinDeadline(hostile.name, [&] {
            platform::foundation::Error countError;
            // Fetches rows despite the variable's name. On the endless view a fetch that ran would
            // not come back, so reaching the next line already says something.
            const auto count = context->executeFetchRequest({"History", {{"type", Value("stamp")}}, {}, 0}, &countError);
            const auto saveError = saveHistory("frame");
            ASSERT_TRUE(saveError) << "no save is reported done";
            EXPECT_FALSE(count) << "no rows are answered";
            // The two messages differ because the calls meet different states: the fetch finds the
            // open store changed, and the save after it finds a schema that does not fit the
            // model.
            EXPECT_NE(countError.localizedDescription().find("changed while open"), std::string::npos)
                << countError.localizedDescription();
            EXPECT_NE(saveError->localizedDescription().find("which no store of this model has"), std::string::npos)
                << saveError->localizedDescription();
        });
        // The 3 s are much shorter than the 30 s deadline, to tell a refusal from a query that ran
        // for a while and was then stopped.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "refused at once";
        EXPECT_TRUE(log.contains("changed while open"));
    }
}

TEST_F(SPXDataManagerStoreTest, DamageMetAfterOpeningIsMovedAsideOnceAndAFreshStoreTakesOver) {
    const struct {
        // The second field is the table whose root page is zeroed. The header stays whole in both
        // cases, so the file still looks like a database when it is opened.
        const char* name;
        const char* page;
        bool migrationRequired;  // what a check of the version answers before the damage is met
    } cases[] = {{"the history table's page", "ZHISTORY", false}, {"the metadata's page", "Z_METADATA", false}};
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();
        // The store is closed by the reset above, because the helper rewrites the whole file
        // behind SQLite's back.
        zeroRootPage(hostile.page);
        const std::string damaged = snapora::testing::readFile(SPXDataManager::storePath());

        snapora::testing::LogCapture log;
        withinDeadline("the store's calls on a damaged page", [&] {
            // Asked first on purpose: the answer has to come without moving the file, and the
            // single log line counted below covers this call too.
            EXPECT_EQ(SPXDataManager::sharedManager()->isMigrationRequired(), hostile.migrationRequired);
            EXPECT_FALSE(latest("stamp"));
            EXPECT_FALSE(saveHistory("frame")) << "a fresh store takes the save";
            EXPECT_TRUE(latest("frame"));
        });
        std::size_t told = 0;
        for (const auto& line : log.lines()) told += line.find("moved aside") != std::string::npos;
        EXPECT_EQ(told, 1u);
        const auto names = namesIn(SPXDataManager::dataDirectory());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1].rfind("Marlo.sqlite.damaged-", 0), 0u) << names[1];
        // The copy moved aside is compared with the bytes read after the page was zeroed, so it
        // must hold the damage exactly as it was met.
        EXPECT_EQ(snapora::testing::readFile(fs::path(SPXDataManager::dataDirectory()) / names[1]), damaged);
        // The next run finds the fresh store.
        SPXDataManager::resetForTesting();
        // The first read must find the row saved above, which shows that the damaged file is not
        // picked up again.
        EXPECT_TRUE(latest("frame"));
        EXPECT_FALSE(saveHistory("brush"));
    }
}

TEST_F(SPXDataManagerStoreTest, AnOlderStoreDamagedPastItsHeaderIsMovedAsideUntouched) {
    SPXDataManager::dataDirectory();
    // The page size can be set only before a database has content. Creating and dropping a table
    // makes SQLite write the file with 512-byte pages, which the store made next then keeps.
    runOnStore("PRAGMA page_size = 512; CREATE TABLE t (x); DROP TABLE t");  // small pages: a small cache
    {
        // An earlier model (without the url attribute) wrote the store.
        EntityDescription older = SPXHistory::entityDescription();
        older.attributes.erase(older.attributes.begin() + 2);
        PersistentStoreCoordinator coordinator(
            std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{older}));
        ASSERT_FALSE(coordinator.addPersistentStore(kSQLiteStoreType, SPXDataManager::storePath()));
    }
    // Added through plain SQL, since SPXHistory describes the current model and this store lacks
    // its url column. The row gives a migration something to carry over.
    runOnStore("INSERT INTO ZHISTORY (ZTYPE, ZVERSION) VALUES ('stamp', '1')");
    // The metadata's key index is damaged, where a migration writes only after it changed the
    // schema; the header asks for a cache of one page, so that the change reaches the file before
    // the damage is met; and the file ends in part of a page, which a rolled-back write rounds up.
    zeroRootPage("sqlite_autoindex_Z_METADATA_1");
    // The 100 extra bytes leave the file's length no multiple of 512. SQLite works in whole pages,
    // so a rollback that sets the length would cut them off and show.
    std::string bytes = snapora::testing::readFile(SPXDataManager::storePath()) + std::string(100, 'x');
    // The header keeps this number in four bytes with the highest first, so 0, 0, 0, 1 is one
    // page.
    bytes[48] = bytes[49] = bytes[50] = 0;
    bytes[51] = 1;
    snapora::testing::writeFile(SPXDataManager::storePath(), bytes);
    const FileState before = stateOf(SPXDataManager::storePath());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    snapora::testing::LogCapture log;
    withinDeadline("the store's calls on a damaged older store", [] {
        EXPECT_FALSE(latest("stamp"));
        EXPECT_FALSE(saveHistory("frame")) << "a fresh store takes the save";
    });
    EXPECT_TRUE(log.contains("moved aside"));
    const auto names = namesIn(SPXDataManager::dataDirectory());
    ASSERT_EQ(names.size(), 2u);
    // Renaming keeps a file's modification time, so equality here covers both the bytes and the
    // moment of the last write, even though the file has a new name.
    EXPECT_EQ(stateOf(fs::path(SPXDataManager::dataDirectory()) / names[1]), before)
        << "nothing wrote to the damaged store before it was moved aside";
}

// ---- What SQLite itself opens, reads and deletes beside the store ----

// The store's size in pages, as a journal's header gives it.
std::uint32_t storePages() {
    // Correct only for a store with pages of 4096 bytes. A part of a page at the end is dropped by
    // the division.
    return static_cast<std::uint32_t>(fs::file_size(SPXDataManager::storePath()) / 4096);
}

// What a file outside the store is, to hold it unchanged: its bytes and time, or that it is a FIFO.
std::string describeFile(const fs::path& path) {
    // Looks at the entry itself and does not follow a link. The error code keeps a missing file
    // from throwing, so that a deletion shows as a changed description.
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return "missing";
    // Has to come before the read below: opening a FIFO for reading would wait for a writer that
    // never comes.
    if (fs::is_fifo(status)) return "a FIFO";
    const auto time = fs::last_write_time(path).time_since_epoch().count();
    return snapora::testing::readFile(path) + "@" + std::to_string(time);
}

std::size_t linesWith(const snapora::testing::LogCapture& log, const std::string& text) {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
    return count;
}

// A hot journal beside a sound store names a super-journal: another file (a photo beside the
// store, a file outside the home) or a FIFO. SQLite on its own would read that file, wait on the
// FIFO and delete the file; the store's layer sets the journal aside, logs it once, and reads
// the store as it is.
TEST_F(SPXDataManagerStoreTest, AJournalNamingASuperJournalTouchesNothingOutsideTheStore) {
    const fs::path outside = snapora::testing::makeTempDir("outside");
    const struct {
        const char* name;
        // Makes the file and returns its path, which is then written into the journal.
        std::function<fs::path()> make;
    } cases[] = {
        {"a file outside the home",
         [&outside] {
             snapora::testing::writeFile(outside / "sentinel.txt", "not the app's");
             return outside / "sentinel.txt";
         }},
        {"a file beside the store",
         [] {
             // This file lies inside the Marlo folder, which shows that a file of the app's own is
             // left alone just as one outside is.
             const fs::path kept = fs::path(SPXDataManager::dataDirectory()) / "Stickers" / "sticker.png";
             snapora::testing::writeFile(kept, "a sticker");
             return kept;
         }},
        {"a FIFO",
         [&outside] {
             fs::remove(outside / "pipe");
             EXPECT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
             return outside / "pipe";
         }},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();  // as a new run
        // Made after SetUp, which would delete the case that lies inside the Marlo folder.
        const fs::path named = hostile.make();
        const std::string before = describeFile(named);
        const fs::path journal = SPXDataManager::storePath() + "-journal";
        // The page count has to be that of the store at rest, since a rollback would set the file
        // to the length that the journal gives.
        snapora::testing::writeFile(journal, snapora::testing::journalNamingSuperJournal(named.string(), storePages()));

        snapora::testing::LogCapture log;
        withinDeadline(std::string("the store's calls beside a journal naming ") + hostile.name, [] {
            // The stamp row was saved before the journal appeared, so reading it shows that
            // nothing was rolled back from the journal.
            EXPECT_TRUE(latest("stamp")) << "the store is read as it is";
            EXPECT_FALSE(saveHistory("frame"));
            EXPECT_TRUE(latest("frame"));
        });
        EXPECT_EQ(describeFile(named), before) << "the file the journal names is neither read away nor deleted";
        EXPECT_EQ(linesWith(log, "names a super-journal"), 1u) << "told once";
        // Checked without following links, so that even a dangling link left under this name would
        // count as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
        std::size_t keptAside = 0;
        for (const auto& name : namesIn(SPXDataManager::dataDirectory()))
            keptAside += name.rfind("Marlo.sqlite-journal.foreign-", 0) == 0;
        // Exactly one copy for three calls: the journal is set aside at the first one, and the
        // calls after it find nothing more to move.
        EXPECT_EQ(keptAside, 1u) << "the journal is set aside, not deleted";
        SPXDataManager::resetForTesting();
        EXPECT_TRUE(latest("frame")) << "the next run finds the save";
    }
}

// The store's own name is a link (to a sound store elsewhere, beside which a FIFO stands as the
// journal): a link is never followed, so nothing beside its target is opened or waited on.
TEST_F(SPXDataManagerStoreTest, AStoreThatIsALinkIsRefusedAndNothingBesideItsTargetIsTouched) {
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();
    const fs::path elsewhere = snapora::testing::makeTempDir("target");
    const fs::path target = elsewhere / "store.sqlite";
    // The real store moves out of the Marlo folder with its row, so a call that did follow the
    // link would succeed and find the stamp.
    fs::rename(SPXDataManager::storePath(), target);
    fs::create_symlink(target, SPXDataManager::storePath());
    // SQLite resolves a link before it names the journal, so the FIFO has to stand beside the
    // target to be the one that SQLite would open.
    ASSERT_EQ(::mkfifo((target.string() + "-journal").c_str(), 0600), 0);
    const FileState before = stateOf(target);

    snapora::testing::LogCapture log;
    withinDeadline("the store's calls through a link", [] {
        // The answer is no although the target is a sound store, because the link is not looked
        // through even for reading the version.
        EXPECT_FALSE(SPXDataManager::sharedManager()->isMigrationRequired());
        EXPECT_FALSE(latest("stamp"));
        const auto error = saveHistory("frame");
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find("is not a regular file (a symbolic link)"), std::string::npos)
            << error->localizedDescription();
    });
    EXPECT_TRUE(log.contains("symbolic link"));
    EXPECT_EQ(stateOf(target), before);
    EXPECT_TRUE(fs::is_fifo(target.string() + "-journal"));
    EXPECT_TRUE(fs::is_symlink(SPXDataManager::storePath()));
    EXPECT_EQ(namesIn(SPXDataManager::dataDirectory()), std::vector<std::string>{"Marlo.sqlite"});
}

// A person's file (a movie: its first byte 0, so that SQLite takes it for an empty journal) with a
// second name beside the store: as its shared-memory index (read in a write-ahead log's mode, by
// an empty log beside it or by the header's bytes), its journal or its log (at a save), or as the
// store itself (the movie then a second name of the store). SQLite would write into the movie
// through that name. The side file is set aside with one line and made afresh, the store refused
// with the reason; the movie keeps every byte.
TEST_F(SPXDataManagerStoreTest, AFileWithASecondNameIsNeverWrittenThrough) {
    // emptyLog puts a write-ahead log of no bytes beside the store; walHeader switches the store
    // itself to that mode. Either one makes SQLite use the shared-memory index.
    const struct {
        const char* name;
        const char* suffix;  // the store's own file when empty
        bool emptyLog;
        bool walHeader;
    } cases[] = {{"the shared-memory index beside an empty log", "-shm", true, false},
                 {"the shared-memory index of a store in the log's mode", "-shm", false, true},
                 {"the journal", "-journal", false, false},
                 {"the write-ahead log", "-wal", false, false},
                 {"the store", "", false, false}};
    // A hard link cannot cross file systems, so the movie lies in the documents folder that also
    // holds Marlo and not in a temporary one.
    const fs::path movie = Sandbox::current().documents() + "/movie.mp4";
    // The literal is split after \x18 because a hex escape takes every hex digit that follows, and
    // the f of ftyp is one. The length of 12 is given because the text starts with zero bytes.
    const std::string movieBytes = std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(20000, '\x5a');
    for (const auto& linked : cases) {
        SCOPED_TRACE(linked.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();  // as a new run
        const std::string store = SPXDataManager::storePath();
        if (linked.walHeader) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
            // This mode is recorded in the file and survives closing. Bytes 18 and 19 of the
            // header then hold 2, which the line after the close verifies.
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            ASSERT_EQ(snapora::testing::readFile(store).substr(18, 2), std::string("\2\2", 2));
        }
        const fs::path name = store + linked.suffix;
        // Separates the two expected outcomes: a linked side file is set aside and the store works
        // on, while a linked store is refused.
        const bool side = *linked.suffix != '\0';
        fs::remove(movie);
        if (side) {
            snapora::testing::writeFile(movie, movieBytes);
            // A second name for the same file and not a copy: writing through either name changes
            // both, unlike with a symbolic link, where the entry itself shows that it is one.
            fs::create_hard_link(movie, name);
        } else {
            fs::create_hard_link(store, movie);  // the store's second name, a copy kept by hand
        }
        if (linked.emptyLog) snapora::testing::writeFile(store + "-wal", "");
        const FileState before = stateOf(movie);

        snapora::testing::LogCapture log;
        withinDeadline(std::string("the store's calls beside ") + linked.name, [&] {
            EXPECT_EQ(static_cast<bool>(latest("stamp")), side) << "a read";
            // Checked between the read and the save as well, so that a failure tells which of the
            // two wrote into the movie.
            EXPECT_EQ(stateOf(movie), before) << "the read leaves the movie as it was";
            const auto error = saveHistory("frame");
            if (side) {
                // GoogleTest evaluates what is streamed only when the expectation fails, that is
                // when the error exists, so reading through it here is in order.
                EXPECT_FALSE(error) << error->localizedDescription();
                EXPECT_TRUE(latest("frame"));
            } else {
                ASSERT_TRUE(error) << "the store is refused";
                EXPECT_NE(error->localizedDescription().find(store + " has a second name (2 links)"), std::string::npos)
                    << error->localizedDescription();
            }
        });
        EXPECT_EQ(stateOf(movie), before) << "the movie keeps every byte";
        // For a side file the line names the refused file first and then the reason; for the store
        // itself the reason follows the prefix directly.
        EXPECT_EQ(linesWith(log, "SQLite guard: " + std::string(side ? "" : "refused a file of the store " + name.string() + ": ") +
                                     name.string() + " has a second name"),
                  1u)
            << "told once, naming the file";
        if (side) {
            std::size_t keptAside = 0;
            for (const auto& entry : namesIn(SPXDataManager::dataDirectory()))
                keptAside += entry.rfind("Marlo.sqlite" + std::string(linked.suffix) + ".foreign-", 0) == 0;
            EXPECT_EQ(keptAside, 1u) << "the second name is set aside, not written or removed";
            SPXDataManager::resetForTesting();
            // A new run must not pick up the file set aside, and the comparison after it shows
            // that this run leaves the movie alone too.
            EXPECT_TRUE(latest("frame")) << "the next run finds the save";
        }
        EXPECT_EQ(stateOf(movie), before);
        // Closes the store while the movie still exists, so that the next case begins without a
        // connection to a file about to be removed.
        SPXDataManager::resetForTesting();
    }
    fs::remove(movie);
}

// A FIFO (or a link to one) made beside the store after it was opened: the next call that
// touches it is refused at that moment, and the store works again once it is gone.
TEST_F(SPXDataManagerStoreTest, WhatAppearsBesideAnOpenStoreIsRefusedWhenItIsTouched) {
    const fs::path elsewhere = snapora::testing::makeTempDir("fifo");
    const struct {
        const char* name;
        const char* suffix;
        bool viaLink;
    } cases[] = {{"a FIFO as the journal", "-journal", false},
                 {"a FIFO as the write-ahead log", "-wal", false},
                 {"a link to a FIFO as the journal", "-journal", true}};
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));  // the store is open
        auto context = SPXDataManager::sharedManager()->managedObjectContext();
        const fs::path beside = SPXDataManager::storePath() + hostile.suffix;
        // For a direct case the FIFO is the side file itself; for the linked one it is a pipe in
        // the other folder, left over from no earlier case once it has been removed below.
        const fs::path fifo = hostile.viaLink ? elsewhere / "pipe" : beside;
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (hostile.viaLink) fs::create_symlink(fifo, beside);

        snapora::testing::LogCapture log;
        withinDeadline(std::string("the store's next calls beside ") + hostile.name, [&] {
            platform::foundation::Error countError;
            const auto count = context->countForFetchRequest({"History", {}, {}, 0}, &countError);
            const auto error = saveHistory("frame");
            ASSERT_TRUE(error) << "no save is reported done";
            EXPECT_NE(error->localizedDescription().find(beside.string() + " is not a regular file"), std::string::npos)
                << error->localizedDescription();
            // A count only reads and may succeed if it has no need of the side file. If it does
            // fail, it has to give this same reason and no other.
            if (!count) {
                EXPECT_NE(countError.localizedDescription().find("is not a regular file"), std::string::npos)
                    << countError.localizedDescription();
            }
        });
        EXPECT_TRUE(log.contains("is not a regular file"));
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_TRUE(fs::is_fifo(fifo)) << "what is not the store's stays as it was";
        // Removes the link or the FIFO that was refused; nothing resets the manager, so the calls
        // below show that the open store recovers by itself.
        fs::remove(beside);
        if (hostile.viaLink) fs::remove(fifo);
        withinDeadline("the store's calls once it is gone", [] {
            EXPECT_FALSE(saveHistory("brush"));
            // The row saved before the refusal is still there, so the store was not replaced by a
            // fresh one.
            EXPECT_TRUE(latest("stamp"));
            EXPECT_TRUE(latest("brush"));
        });
    }
}

// A store whose schema is not exactly this model's: a column computed by a long function call
// (instr over a megabyte: one call, one step of SQLite's machine, which no statement clock
// interrupts), a CHECK or a DEFAULT that calls functions, a column or an index of its own. It is
// refused at once and left byte for byte.
TEST_F(SPXDataManagerStoreTest, AStoreWhoseSchemaIsNotExactlyTheModelsIsRefusedAtOnce) {
    // Rebuilds the history table as `definition`, keeping its rows.
    auto rebuilt = [](const std::string& definition) {
        // The copy leaves ZURL out, since SQLite does not allow a value to be inserted into a
        // generated column. The new table keeps the old name, so only its definition gives it
        // away.
        return "ALTER TABLE ZHISTORY RENAME TO old; CREATE TABLE \"ZHISTORY\" (" + definition +
               "); INSERT INTO ZHISTORY (Z_PK, ZTYPE, ZVERSION, ZTIMESTAMP) SELECT Z_PK, ZTYPE, ZVERSION, ZTIMESTAMP FROM old; "
               "DROP TABLE old;";
    };
    // 500000 zero bytes make 1000000 hex digits, all turned into a. The generated column then
    // looks for the last 600001 of them followed by a b, which never occurs, so almost every
    // comparison runs its full length before it fails.
    const std::string big = "UPDATE ZHISTORY SET ZVERSION = replace(hex(zeroblob(500000)), '0', 'a');";
    // The expected text depends on what differs: an extra column reads as another model, an extra
    // index is named, and a changed definition is reported as one that no store of this model has.
    const struct {
        const char* name;
        std::string sql;
        const char* told;
    } cases[] = {
        {"a column generated by a long call",
         rebuilt("Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, \"ZTYPE\" VARCHAR, \"ZVERSION\" VARCHAR, \"ZURL\" VARCHAR "
                 "GENERATED ALWAYS AS (instr(ZVERSION, substr(ZVERSION, 400000) || 'b')), \"ZTIMESTAMP\" TIMESTAMP") + big,
         "which no store of this model has"},
        {"a CHECK calling a function",
         rebuilt("Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, \"ZTYPE\" VARCHAR CHECK (instr(ZTYPE, 'x') = 0), "
                 "\"ZVERSION\" VARCHAR, \"ZURL\" VARCHAR, \"ZTIMESTAMP\" TIMESTAMP"),
         "which no store of this model has"},
        {"a DEFAULT calling a function",
         rebuilt("Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, \"ZTYPE\" VARCHAR, \"ZVERSION\" VARCHAR, "
                 "\"ZURL\" VARCHAR DEFAULT (hex(randomblob(16))), \"ZTIMESTAMP\" TIMESTAMP"),
         "which no store of this model has"},
        {"a column of its own", "ALTER TABLE ZHISTORY ADD COLUMN ZEXTRA VARCHAR", "newer or different model"},
        {"an index of its own", "CREATE INDEX slow ON ZHISTORY (instr(ZTYPE, ZVERSION))", "the index slow"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));
        SPXDataManager::resetForTesting();
        // Only the definition is changed here and the stored model version is not, so comparing
        // versions alone would accept these stores.
        runOnStore(hostile.sql);
        const fs::path store = SPXDataManager::storePath();
        const FileState before = stateOf(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

        snapora::testing::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        withinDeadline(std::string("the store's calls on ") + hostile.name, [&] {
            EXPECT_FALSE(latest("stamp"));
            const auto error = saveHistory("frame");
            ASSERT_TRUE(error) << "no save is reported done on such a store";
            EXPECT_NE(error->localizedDescription().find(hostile.told), std::string::npos) << error->localizedDescription();
        });
        // The limit on a statement is checked between steps and could not stop the one long call,
        // so a quick refusal shows that the column was not computed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "refused at once";
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ(stateOf(store), before) << "neither rewritten nor deleted";
    }
}

// The journal of a save of the app's own, cut short at its commit (every page written, the
// journal still there, as a kill leaves it): the next run rolls the store back from it, as
// SQLite does, and nothing is set aside.
TEST_F(SPXDataManagerStoreTest, AnInterruptedSaveIsRolledBackFromItsOwnJournal) {
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();
    const std::string store = SPXDataManager::storePath();
    std::string journal;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        // With synchronous off SQLite writes a journal header that is complete from the start.
        // Otherwise it is filled in at the sync before the commit, and a copy taken now could not
        // be rolled back.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE; UPDATE ZHISTORY SET ZTYPE = 'brush'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Has to be read before the commit, which deletes the journal. It holds the pages as they
        // were when the row was still a stamp.
        journal = snapora::testing::readFile(store + "-journal");
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_FALSE(journal.empty());
    // Putting the journal back beside the committed file gives the state of a kill between writing
    // the last page and deleting the journal.
    snapora::testing::writeFile(store + "-journal", journal);

    snapora::testing::LogCapture log;
    withinDeadline("the store's calls beside its own journal", [] {
        // The file itself says brush at this point; the stamp can come only from the pages
        // restored out of the journal.
        EXPECT_TRUE(latest("stamp")) << "the save is rolled back";
        EXPECT_FALSE(latest("brush"));
        EXPECT_FALSE(saveHistory("frame"));
    });
    EXPECT_FALSE(log.contains("super-journal"));
    // The rollback also removes the journal, and the folder holds no copy set aside, so the
    // journal was accepted as the store's own.
    EXPECT_EQ(namesIn(SPXDataManager::dataDirectory()), std::vector<std::string>{"Marlo.sqlite"});
}

// The store's file replaced (another copy renamed over it), moved away or cut to 0 bytes while it
// is open: the next call opens what is at the path now, and no call fails as "readonly" or on a
// missing table.
TEST_F(SPXDataManagerStoreTest, AStoreReplacedOrMovedWhileOpenIsOpenedAgain) {
    for (const char* change : {"replaced", "moved", "truncated"}) {
        SCOPED_TRACE(change);
        const bool replaced = change == std::string("replaced");
        SetUp();
        ASSERT_FALSE(saveHistory("stamp"));  // the store is open
        const fs::path store = SPXDataManager::storePath();
        const fs::path other = store.string() + ".other";
        if (change == std::string("truncated")) {
            // The file keeps its identity and loses its content, so noticing a different file at
            // the path would not be enough for this case.
            fs::resize_file(store, 0);
        } else if (replaced) {
            fs::copy_file(store, other);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "UPDATE ZHISTORY SET ZTYPE = 'frame'", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            // The copy is changed first and then renamed over the path. The open connection still
            // refers to the former file, which no longer has a name.
            fs::rename(other, store);
        } else {
            // Nothing is left at the path, so the next call has to make a new store there and not
            // write on into the moved file.
            fs::rename(store, other);
        }
        snapora::testing::LogCapture log;
        withinDeadline("the store's calls after the file changed", [&] {
            // The save comes first on purpose: written through the old connection, the row would
            // end up in a file that is no longer at the path.
            const auto error = saveHistory("brush");
            EXPECT_FALSE(error) << error->localizedDescription();
            EXPECT_TRUE(latest("brush"));
            // Only the replacement holds a frame row. After a move or a cut the store is a new one
            // that contains nothing but the brush.
            EXPECT_EQ(static_cast<bool>(latest("frame")), replaced) << "the rows are the new file's";
            // In the replacement every row was turned into a frame, and the other two cases start
            // empty, so a stamp could come only from the former file.
            EXPECT_FALSE(latest("stamp"));
        });
        EXPECT_FALSE(log.contains("readonly"));
        EXPECT_FALSE(log.contains("no such table"));
        EXPECT_TRUE(log.contains("replaced or moved while open"));
        SPXDataManager::resetForTesting();
        EXPECT_TRUE(latest("brush")) << "the save reached the file at the path";
        // The moved store is removed by hand; the replacement was renamed away, and for the
        // truncated case there is no such file, which remove accepts.
        if (!replaced) fs::remove(other);
    }
}

TEST_F(SPXDataManagerStoreTest, ARowAtTheLargestKeyLeavesSavesWorking) {
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();
    // This is 2^63 - 1, the largest key SQLite can store. Taking the highest key and adding one
    // therefore has no valid result, and a new row needs a free key elsewhere.
    runOnStore("INSERT INTO ZHISTORY (Z_PK, ZTYPE, ZVERSION) VALUES (9223372036854775807, 'brush', '1')");
    withinDeadline("saves beside the largest key", [] {
        ASSERT_FALSE(saveHistory("frame"));
        // A second save, so that the key found for the first one is not simply used again.
        ASSERT_FALSE(saveHistory("filter"));
    });
    SPXDataManager::resetForTesting();
    for (const char* type : {"stamp", "brush", "frame", "filter"}) EXPECT_TRUE(latest(type)) << type;
    // Four types with one row each: no save replaced an earlier row by reusing its key.
    EXPECT_EQ(NSManagedObjectSPXAdditions::countInManagedObjectContext(
                  "SPXHistory", {}, *SPXDataManager::sharedManager()->managedObjectContext()),
              4u);
}

// The store's folder turned read-only: the store cannot go, and clearing says so.
TEST_F(SPXDataManagerStoreTest, ClearingAllDataSaysWhatItCannotRemove) {
    ReadOnlyMarlo readOnly;
    if (!readOnly.prepare()) GTEST_SKIP() << "no file system can be mounted here to be made read-only";
    const fs::path marlo = readOnly.folder();
    ASSERT_FALSE(saveHistory("stamp"));
    SPXDataManager::resetForTesting();  // closes the store, so that the file system can turn read-only
    ASSERT_TRUE(readOnly.makeFolderReadOnly());
    snapora::testing::LogCapture log;
    // The call returns nothing that is looked at here; the log is where the failure shows.
    SPXDataManager::sharedManager()->clearAllData();
    EXPECT_TRUE(fs::exists(marlo / "Marlo.sqlite"));
    EXPECT_TRUE(log.contains("cannot remove " + (marlo / "Marlo.sqlite").string())) << "the failure is told";
}

TEST_F(SPXDataManagerStoreTest, BaseManagersHandOutTheDataManagersContexts) {
    SPXStickerManager stickers;
    auto manager = SPXDataManager::sharedManager();
    // Compares the contexts themselves and not their content: a manager with a context of its own
    // would not see unsaved rows of the others.
    EXPECT_EQ(stickers.managedObjectContext(), manager->managedObjectContext());
    EXPECT_EQ(stickers.memoryMOC(), manager->memoryMOC());
}

// The class shortcuts on a model of their own: counts, single and listed fetches, aggregates.
TEST(NSManagedObjectSPXAdditionsTest, ClassShortcutsFetchCountAndAggregate) {
    // The entity is called Score and its class TestScore. The shortcuts take the class name and
    // look the entity up in the context's model, which the different names make visible.
    EntityDescription score{"Score", "TestScore", {{"player", AttributeType::String}, {"points", AttributeType::Integer},
                                                   {"when", AttributeType::Date}}, {}};
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(
        std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{score}));
    // An in-memory store needs no path, so this test leaves the sandbox alone and can do without
    // the fixture.
    ASSERT_FALSE(coordinator->addPersistentStore(kInMemoryStoreType, {}));
    auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
    context->setPersistentStoreCoordinator(coordinator);

    using namespace NSManagedObjectSPXAdditions;
    EXPECT_EQ(entityName("TestScore", *context), "Score");
    // A class that exists in the program but not in this context's model has no entity here, and
    // inserting an unknown one gives null.
    EXPECT_FALSE(entityName("SPXHistory", *context));
    EXPECT_EQ(insertInManagedObjectContext("Unknown", *context), nullptr);
    const struct {
        const char* player;
        int points;
        // Seconds since the reference date. The dates are not in the order of the rows, so the
        // order of insertion cannot pass for the right answer.
        double when;
    } rows[] = {{"ann", 3, 10}, {"bob", 8, 30}, {"ann", 5, 20}};
    for (const auto& row : rows) {
        auto object = insertInManagedObjectContext("TestScore", *context);
        object->setValueForKey(Value(row.player), "player");
        object->setValueForKey(Value(row.points), "points");
        object->setValueForKey(Value(Date::withTimeIntervalSinceReferenceDate(row.when)), "when");
    }
    // Eve has neither points nor a date; she counts as a row but must not count in an aggregate.
    insertInManagedObjectContext("TestScore", *context)->setValueForKey(Value("eve"), "player");  // no points
    ASSERT_FALSE(context->save());

    const Predicate ann{{"player", Value("ann")}};
    EXPECT_EQ(countInManagedObjectContext("TestScore", ann, *context), 2u);
    EXPECT_EQ(countInManagedObjectContext("TestScore", {}, *context), 4u);
    // The false asks for descending order, so of ann's 3 and 5 the higher comes first.
    EXPECT_EQ(singleObjectInManagedObjectContext("TestScore", ann, {{"points", false}}, *context)->valueForKey("points"),
              Value(5));
    // Four rows match and the limit cuts them to two.
    EXPECT_EQ(objectsInManagedObjectContext("TestScore", {}, {{"points", false}}, 2, *context).size(), 2u);
    EXPECT_FALSE(singleObjectInManagedObjectContext("TestScore", {{"player", Value("zed")}}, {}, *context));

    // Objects without the attribute are left out of every aggregate.
    EXPECT_EQ(aggregateOperation("max:", "points", "TestScore", {}, *context), Value(8));
    EXPECT_EQ(aggregateOperation("min:", "points", "TestScore", {}, *context), Value(3));
    // Ann's rows only: 3 + 5 = 8.
    EXPECT_EQ(aggregateOperation("sum:", "points", "TestScore", ann, *context)->doubleValue(), 8.0);
    // (3 + 8 + 5) / 3. Counting eve as zero would divide by four and give 4.
    EXPECT_EQ(aggregateOperation("average:", "points", "TestScore", {}, *context)->doubleValue(), 16.0 / 3);
    // Ann's dates are 10 and 20. Bob's 30 would win if the predicate were ignored.
    EXPECT_EQ(aggregateOperation("max:", "when", "TestScore", ann, *context),
              Value(Date::withTimeIntervalSinceReferenceDate(20)));
    EXPECT_EQ(aggregateOperation("min:", "player", "TestScore", {}, *context), Value("ann"));
    // Text can be ordered, so a minimum exists, but it cannot be added up. A sum over it, like an
    // unknown operation, gives no value.
    EXPECT_FALSE(aggregateOperation("sum:", "player", "TestScore", {}, *context));
    EXPECT_FALSE(aggregateOperation("median:", "points", "TestScore", {}, *context));
    // The only matching row has no points, so the answer is absent and not zero.
    EXPECT_FALSE(aggregateOperation("max:", "points", "TestScore", {{"player", Value("eve")}}, *context));
}

}  // namespace
