#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "decorations/SPXStickerManager.h"
#include "foundation/NSManagedObjectContextSPXAdditions.h"
#include "foundation/NSManagedObjectSPXAdditions.h"
#include "foundation/SPXDataManager.h"
#include "foundation/SPXHistory.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform::coredata;
using platform::foundation::Date;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::Sandbox;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

class SPXDataManagerStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(Sandbox::current().documents() + "/Marlo");
        SPXDataManager::resetForTesting();
    }
    void TearDown() override {
        SPXDataManager::resetForTesting();
        DeviceProfile::resetForTesting();
    }

    static std::shared_ptr<SPXHistory> record(ManagedObjectContext& context, Dictionary json, const char* url) {
        return SPXHistory::insertNewHistoryWithJSONDictionary_url_inManagedObjectContext(
            json, url ? std::optional<std::string>(url) : std::nullopt, context);
    }
};

TEST_F(SPXDataManagerStoreTest, HistoryIsStoredInMarloSqliteAndReadBackAfterReopening) {
    const Date before = Date::now();
    {
        auto context = SPXDataManager::sharedManager()->managedObjectContext();
        ASSERT_EQ(context->concurrencyType(), ConcurrencyType::MainQueue);
        record(*context, {{"type", Value("stamp")}, {"version", Value("1.9")}}, "http://cdn/stamp19.json");
        record(*context, {{"type", Value("stamp")}, {"version", Value("1.10")}}, "http://cdn/stamp110.json");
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
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("stamp", "2.0", *context));
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("brush", std::nullopt, *context));
}

TEST_F(SPXDataManagerStoreTest, MemoryContextKeepsItsHistoryOutOfTheFile) {
    auto manager = SPXDataManager::sharedManager();
    auto memory = manager->memoryMOC();
    ASSERT_EQ(memory->concurrencyType(), ConcurrencyType::PrivateQueue);
    EXPECT_NE(memory->persistentStoreCoordinator(), manager->persistentStoreCoordinator());
    EXPECT_EQ(manager->memoryPSC(), memory->persistentStoreCoordinator());

    std::shared_ptr<SPXHistory> found;
    NSManagedObjectContextSPXAdditions::performBlockAndWaitIfPossible(*memory, [&] {
        record(*memory, {{"type", Value("filter")}, {"version", Value("2")}}, "u");
        ASSERT_FALSE(memory->save());
        found = SPXHistory::historyAtType_version_inManagedObjectContext("filter", std::nullopt, *memory);
    });
    ASSERT_TRUE(found);
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("filter", std::nullopt,
                                                                          *manager->managedObjectContext()));
}

TEST_F(SPXDataManagerStoreTest, ContextsAreConfinedBelowSystemFive) {
    DeviceProfile::update([](DeviceProfile& p) { p.systemVersion = "4.3.5"; });
    auto manager = SPXDataManager::sharedManager();
    auto context = manager->managedObjectContext();
    EXPECT_EQ(context->concurrencyType(), ConcurrencyType::Confinement);
    EXPECT_EQ(manager->memoryMOC()->concurrencyType(), ConcurrencyType::Confinement);

    // The category runs the block at once where the context has no queue of its own.
    bool ran = false;
    NSManagedObjectContextSPXAdditions::performBlockIfPossible(*context, [&] { ran = true; });
    EXPECT_TRUE(ran);
    NSManagedObjectContextSPXAdditions::performBlockAndWaitIfPossible(*context, [&] { ran = false; });
    EXPECT_FALSE(ran);
}

TEST_F(SPXDataManagerStoreTest, PerformBlockIfPossibleUsesTheQueueOfAQueueContext) {
    auto context = SPXDataManager::sharedManager()->managedObjectContext();
    std::atomic<bool> ran{false};
    NSManagedObjectContextSPXAdditions::performBlockIfPossible(*context, [&] { ran = true; });
    EXPECT_FALSE(ran);  // queued on the main queue
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return ran.load(); }, 10));
}

TEST_F(SPXDataManagerStoreTest, MigrationIsRequiredOnlyForAStoreOfAnotherModel) {
    auto manager = SPXDataManager::sharedManager();
    EXPECT_FALSE(manager->isMigrationRequired());  // no store yet
    {
        // The store as an earlier model, without the url attribute, wrote it.
        EntityDescription older = SPXHistory::entityDescription();
        older.attributes.erase(older.attributes.begin() + 2);
        PersistentStoreCoordinator coordinator(
            std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{older}));
        ASSERT_FALSE(coordinator.addPersistentStore(kSQLiteStoreType, SPXDataManager::storePath()));
    }
    EXPECT_TRUE(manager->isMigrationRequired());
    // Opening migrates: the store then matches the model and takes the new attribute.
    auto context = manager->managedObjectContext();
    record(*context, {{"type", Value("stamp")}, {"version", Value("1")}}, "http://cdn/1");
    ASSERT_FALSE(context->save());
    EXPECT_FALSE(manager->isMigrationRequired());
}

TEST_F(SPXDataManagerStoreTest, ClearingAllDataEmptiesTheFoldersAndStartsANewStore) {
    auto manager = SPXDataManager::sharedManager();
    for (const char* kind : SPXDataManager::kDataKinds) {
        EXPECT_TRUE(std::filesystem::is_directory(SPXDataManager::thumbnailsDirectoryWithKind(kind))) << kind;
        EXPECT_EQ(SPXDataManager::dataDirectoryWithKind(kind), Sandbox::current().documents() + "/Marlo/" + kind);
    }
    EXPECT_EQ(SPXDataManager::temporaryFiltersDirectory(), Sandbox::current().tmp() + "/Marlo/Filters");
    EXPECT_TRUE(std::filesystem::is_directory(SPXDataManager::temporaryFiltersDirectory()));

    auto& defaults = UserDefaults::standardUserDefaults();
    manager->install();
    EXPECT_EQ(defaults.stringForKey("_marlo_module_version"), "4");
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
    EXPECT_NE(fresh, context);
    EXPECT_FALSE(SPXHistory::historyAtType_version_inManagedObjectContext("stamp", std::nullopt, *fresh));
    record(*fresh, {{"type", Value("frame")}, {"version", Value("2")}}, "http://cdn/2");
    ASSERT_FALSE(fresh->save());
    SPXDataManager::resetForTesting();
    EXPECT_TRUE(SPXHistory::historyAtType_version_inManagedObjectContext(
        "frame", std::nullopt, *SPXDataManager::sharedManager()->managedObjectContext()));
    EXPECT_FALSE(manager->isInstallRequired());
    EXPECT_FALSE(manager->isUpgradeRequired());
}

TEST_F(SPXDataManagerStoreTest, BaseManagersHandOutTheDataManagersContexts) {
    SPXStickerManager stickers;
    auto manager = SPXDataManager::sharedManager();
    EXPECT_EQ(stickers.managedObjectContext(), manager->managedObjectContext());
    EXPECT_EQ(stickers.memoryMOC(), manager->memoryMOC());
}

// The class shortcuts on a model of their own: counts, single and listed fetches, aggregates.
TEST(NSManagedObjectSPXAdditionsTest, ClassShortcutsFetchCountAndAggregate) {
    EntityDescription score{"Score", "TestScore", {{"player", AttributeType::String}, {"points", AttributeType::Integer},
                                                   {"when", AttributeType::Date}}, {}};
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(
        std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{score}));
    ASSERT_FALSE(coordinator->addPersistentStore(kInMemoryStoreType, {}));
    auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
    context->setPersistentStoreCoordinator(coordinator);

    using namespace NSManagedObjectSPXAdditions;
    EXPECT_EQ(entityName("TestScore", *context), "Score");
    EXPECT_FALSE(entityName("SPXHistory", *context));
    EXPECT_EQ(insertInManagedObjectContext("Unknown", *context), nullptr);
    const struct {
        const char* player;
        int points;
        double when;
    } rows[] = {{"ann", 3, 10}, {"bob", 8, 30}, {"ann", 5, 20}};
    for (const auto& row : rows) {
        auto object = insertInManagedObjectContext("TestScore", *context);
        object->setValueForKey(Value(row.player), "player");
        object->setValueForKey(Value(row.points), "points");
        object->setValueForKey(Value(Date::withTimeIntervalSinceReferenceDate(row.when)), "when");
    }
    insertInManagedObjectContext("TestScore", *context)->setValueForKey(Value("eve"), "player");  // no points
    ASSERT_FALSE(context->save());

    const Predicate ann{{"player", Value("ann")}};
    EXPECT_EQ(countInManagedObjectContext("TestScore", ann, *context), 2u);
    EXPECT_EQ(countInManagedObjectContext("TestScore", {}, *context), 4u);
    EXPECT_EQ(singleObjectInManagedObjectContext("TestScore", ann, {{"points", false}}, *context)->valueForKey("points"),
              Value(5));
    EXPECT_EQ(objectsInManagedObjectContext("TestScore", {}, {{"points", false}}, 2, *context).size(), 2u);
    EXPECT_FALSE(singleObjectInManagedObjectContext("TestScore", {{"player", Value("zed")}}, {}, *context));

    // Objects without the attribute are left out of every aggregate.
    EXPECT_EQ(aggregateOperation("max:", "points", "TestScore", {}, *context), Value(8));
    EXPECT_EQ(aggregateOperation("min:", "points", "TestScore", {}, *context), Value(3));
    EXPECT_EQ(aggregateOperation("sum:", "points", "TestScore", ann, *context)->doubleValue(), 8.0);
    EXPECT_EQ(aggregateOperation("average:", "points", "TestScore", {}, *context)->doubleValue(), 16.0 / 3);
    EXPECT_EQ(aggregateOperation("max:", "when", "TestScore", ann, *context),
              Value(Date::withTimeIntervalSinceReferenceDate(20)));
    EXPECT_EQ(aggregateOperation("min:", "player", "TestScore", {}, *context), Value("ann"));
    EXPECT_FALSE(aggregateOperation("sum:", "player", "TestScore", {}, *context));
    EXPECT_FALSE(aggregateOperation("median:", "points", "TestScore", {}, *context));
    EXPECT_FALSE(aggregateOperation("max:", "points", "TestScore", {{"player", Value("eve")}}, *context));
}

}  // namespace
