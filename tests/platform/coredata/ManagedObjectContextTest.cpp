/*
 * Drives managed object contexts through a coordinator and its store, and checks what comes back
 * out. The usual path is to build a one-entity model, open a context on a file or in memory,
 * insert notes, save and fetch again. Opening the same path a second time makes a new coordinator
 * and a new context, so whatever is read then must have come from the file. Saving and adding a
 * store return an error or nothing, which is why success is asserted as false.
 */
#include "platform/coredata/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/coredata/PersistentStoreCoordinator.h"
#include "platform/dispatch/RunLoop.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::coredata;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// The two forms differ by one integer attribute. That is enough for a store written with one form
// to be incompatible with the other, which the migration test relies on.
EntityDescription noteEntity(bool withRating) {
    EntityDescription entity{"Note", "TestNote", {{"title", AttributeType::String}, {"count", AttributeType::Integer},
                                                   {"weight", AttributeType::Double}, {"when", AttributeType::Date}}, {}};
    if (withRating) entity.attributes.push_back({"rating", AttributeType::Integer});
    return entity;
}

// Each call builds a separate model object, so two results can match only by their content, not by
// identity.
std::shared_ptr<const ManagedObjectModel> noteModel(bool withRating = false) {
    return std::make_shared<const ManagedObjectModel>(std::vector<EntityDescription>{noteEntity(withRating)});
}

// Both options are on together. Without them a store of another model is refused, as the strict
// coordinator in the migration test shows.
const Dictionary kMigrate{{kMigratePersistentStoresAutomaticallyOption, Value(true)},
                          {kInferMappingModelAutomaticallyOption, Value(true)}};

// A confinement context on a new coordinator of the store at `path` (memory when empty).
std::shared_ptr<ManagedObjectContext> openContext(const std::string& path,
                                                  std::shared_ptr<const ManagedObjectModel> model = noteModel(),
                                                  const Dictionary& options = {}) {
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
    auto error = coordinator->addPersistentStore(path.empty() ? kInMemoryStoreType : kSQLiteStoreType, path, options);
    // EXPECT rather than ASSERT, because the fatal macros need a function that returns void. After
    // a failure the caller still gets a context, but one without its store.
    EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
    auto context = ManagedObjectContext::create(ConcurrencyType::Confinement);
    // The local reference to the coordinator ends on return, so the tests count on the context to
    // keep it alive.
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

// The note stays a pending insert until the caller saves. Without a count the attribute is set to
// a null value, which reads back as null and sorts before any number.
std::shared_ptr<ManagedObject> addNote(ManagedObjectContext& context, const char* title, Value count = Value()) {
    auto note = context.insertNewObjectForEntityForName("Note");
    note->setValueForKey(Value(title), "title");
    note->setValueForKey(count, "count");
    return note;
}

// The braces of a request read: entity name, values that must match, sort keys with true for
// ascending, and a limit where 0 means none. A failed fetch gives an empty list here, so it looks
// the same as a fetch without matches.
std::vector<std::string> titles(ManagedObjectContext& context, const FetchRequest& request) {
    std::vector<std::string> result;
    for (const auto& object : context.executeFetchRequest(request).value_or(std::vector<std::shared_ptr<ManagedObject>>{}))
        result.push_back(object->valueForKey("title").stringValue());
    return result;
}

std::string storeFile() { return (snapora::testing::makeTempDir("store") / "Notes.sqlite").string(); }

}  // namespace

TEST(ManagedObjectContextTest, SavedObjectsOfEveryTypeReadBackAfterReopening) {
    const std::string path = storeFile();
    // 123456.5 and the weight 2.25 are exact in binary, so the round trip can be checked with
    // plain equality.
    const Date when = Date::withTimeIntervalSinceReferenceDate(123456.5);
    {
        // The inner scope ends this context before the path is opened again, so no live object can
        // stand in for the saved row.
        auto context = openContext(path);
        auto note = addNote(*context, "Ünïcode \"quoted\"", Value(42));
        note->setValueForKey(Value(2.25), "weight");
        note->setValueForKey(Value(when), "when");
        addNote(*context, "bare");
        // The ID is 0 while the note is only pending, and becomes positive once a save has given
        // it a row.
        EXPECT_EQ(note->objectID(), 0);
        EXPECT_TRUE(context->hasChanges());
        ASSERT_FALSE(context->save());
        EXPECT_GT(note->objectID(), 0);
        EXPECT_FALSE(note->isInserted());
        EXPECT_FALSE(context->hasChanges());
    }
    auto context = openContext(path);
    // Texts sort by their UTF-8 bytes: "Ü" after "b".
    const auto notes = context->executeFetchRequest({"Note", {}, {{"title", false}}, 0});
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    // Descending order puts 0xC3, the first byte of "Ü", ahead of 0x62 for "b". Index 0 is
    // therefore the full note and index 1 the bare one.
    const auto& full = (*notes)[0];
    EXPECT_EQ(full->valueForKey("title"), Value("Ünïcode \"quoted\""));
    EXPECT_EQ(full->valueForKey("count").integerValue(), 42);
    EXPECT_EQ(full->valueForKey("weight").doubleValue(), 2.25);
    ASSERT_TRUE(full->valueForKey("when").isDate());
    EXPECT_EQ(*full->valueForKey("when").asDate(), when);
    EXPECT_EQ(full->className(), "TestNote");
    EXPECT_TRUE((*notes)[1]->valueForKey("count").isNull());
    // A row is one object in its context.
    EXPECT_EQ(context->executeFetchRequest({"Note", {{"title", Value("bare")}}, {}, 0})->front(), (*notes)[1]);
}

TEST(ManagedObjectContextTest, FetchesSeePendingChangesSortAndLimit) {
    auto context = openContext(storeFile());
    addNote(*context, "b", Value(2));
    auto gone = addNote(*context, "d", Value(4));
    ASSERT_FALSE(context->save());
    addNote(*context, "a", Value(2));  // pending insert
    auto unset = addNote(*context, "c");
    context->deleteObject(gone);       // pending delete

    // The store holds b and d, the context adds a and c and hides d. Ascending counts put the
    // unset c first, then a and b tie at 2 and the descending title puts b ahead of a.
    EXPECT_EQ(titles(*context, {"Note", {}, {{"count", true}, {"title", false}}, 0}),
              (std::vector<std::string>{"c", "b", "a"}));  // unset first, ties by the next key
    EXPECT_EQ(titles(*context, {"Note", {{"count", Value(2)}}, {{"title", true}}, 0}), (std::vector<std::string>{"a", "b"}));
    // The limit applies to the merged result: c, b, a without d, cut to two. Cutting the saved
    // rows first would spend a place on the deleted d.
    EXPECT_EQ(titles(*context, {"Note", {}, {{"title", false}}, 2}), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(context->countForFetchRequest({"Note", {{"count", Value(2)}}, {}, 0}), 2u);

    // A pending change moves an object in and out of a predicate; deleting a pending insert
    // leaves nothing to save for it.
    unset->setValueForKey(Value(2), "count");
    EXPECT_EQ(context->countForFetchRequest({"Note", {{"count", Value(2)}}, {}, 0}), 3u);
    // Here c is still an unsaved insert, so the save that follows only has to add a and remove d.
    context->deleteObject(unset);
    ASSERT_FALSE(context->save());
    EXPECT_EQ(titles(*context, {"Note", {}, {{"title", true}}, 0}), (std::vector<std::string>{"a", "b"}));

    // The store matches the saved values; a saved object changed here is judged by its new ones.
    const auto b = context->executeFetchRequest({"Note", {{"title", Value("b")}}, {}, 0});
    ASSERT_TRUE(b && b->size() == 1);
    // From here the row of b still holds 2 in the store while the object holds 5. The fetch for 2
    // must drop a row the store matches, and the fetch for 5 must add one it does not.
    b->front()->setValueForKey(Value(5), "count");
    EXPECT_EQ(titles(*context, {"Note", {{"count", Value(2)}}, {}, 0}), std::vector<std::string>{"a"});
    EXPECT_EQ(titles(*context, {"Note", {{"count", Value(5)}}, {}, 0}), std::vector<std::string>{"b"});
    EXPECT_EQ(context->countForFetchRequest({"Note", {{"count", Value(2)}}, {}, 0}), 1u);
    EXPECT_EQ(context->countForFetchRequest({"Note", {{"count", Value(5)}}, {}, 0}), 1u);
    // The counts are now 2 for a and 5 for b, so a null value in the predicate finds no note.
    EXPECT_EQ(context->countForFetchRequest({"Note", {{"count", Value()}}, {}, 0}), 0u);
}

TEST(ManagedObjectContextTest, ErrorsOfUnknownEntitiesMissingStoresAndForeignFiles) {
    auto context = openContext("");
    platform::foundation::Error error;
    // A failed fetch returns no list at all and fills in the error, unlike a fetch that merely
    // matches nothing.
    EXPECT_FALSE(context->executeFetchRequest({"Missing", {}, {}, 0}, &error));
    EXPECT_EQ(error.domain, kCocoaErrorDomain);
    EXPECT_EQ(context->insertNewObjectForEntityForName("Missing"), nullptr);
    // An attribute the entity lacks is refused.
    auto note = addNote(*context, "x");
    note->setValueForKey(Value(1), "nope");
    EXPECT_TRUE(note->valueForKey("nope").isNull());

    auto lonely = ManagedObjectContext::create(ConcurrencyType::Confinement);
    // Without a coordinator the context has no model to look the entity up in, so even a known
    // name gives null.
    EXPECT_EQ(lonely->insertNewObjectForEntityForName("Note"), nullptr);

    const std::string foreign = storeFile();
    snapora::testing::writeFile(foreign, std::string(4096, 'x'));
    PersistentStoreCoordinator coordinator(noteModel());
    const auto opened = coordinator.addPersistentStore(kSQLiteStoreType, foreign);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->code, kFileReadCorruptFileError) << "reported as damaged, for the owner to move aside";
    // A refused file must not stay attached to the coordinator.
    EXPECT_FALSE(coordinator.hasStore());
    EXPECT_EQ(snapora::testing::readFile(foreign), std::string(4096, 'x')) << "left as it is";
    platform::foundation::Error unread;
    EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, foreign, &unread));
    EXPECT_EQ(unread.code, kFileReadCorruptFileError);
}

TEST(ManagedObjectContextTest, AnotherModelIsRefusedUnlessMigrationIsInferred) {
    const std::string path = storeFile();
    // The path has been named but no file written yet, so there is no metadata to return.
    EXPECT_FALSE(PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, path));
    {
        auto context = openContext(path);
        addNote(*context, "old", Value(1));
        ASSERT_FALSE(context->save());
    }
    const auto newModel = noteModel(true);
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, path);
    ASSERT_TRUE(metadata);
    EXPECT_TRUE(noteModel()->isConfigurationCompatibleWithStoreMetadata(*metadata));
    EXPECT_FALSE(newModel->isConfigurationCompatibleWithStoreMetadata(*metadata));

    // No options are passed, so the mismatch is an error. The refusal must leave the file usable,
    // since the migration below still expects the old row in it.
    PersistentStoreCoordinator strict(newModel);
    const auto refused = strict.addPersistentStore(kSQLiteStoreType, path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, kPersistentStoreIncompatibleVersionHashError);

    // Migrated: the old row keeps its values and the new attribute can be stored.
    {
        auto context = openContext(path, newModel, kMigrate);
        auto old = context->executeFetchRequest({"Note", {}, {}, 0});
        ASSERT_TRUE(old);
        ASSERT_EQ(old->size(), 1u);
        EXPECT_EQ(old->front()->valueForKey("count").integerValue(), 1);
        EXPECT_TRUE(old->front()->valueForKey("rating").isNull());
        old->front()->setValueForKey(Value(5), "rating");
        ASSERT_FALSE(context->save());
    }
    EXPECT_TRUE(newModel->isConfigurationCompatibleWithStoreMetadata(
        *PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(kSQLiteStoreType, path)));
    // Opened without migration options: this succeeds only because the migration also brought the
    // store's metadata up to the new model.
    auto context = openContext(path, newModel);
    EXPECT_EQ(context->executeFetchRequest({"Note", {}, {}, 0})->front()->valueForKey("rating").integerValue(), 5);
}

TEST(ManagedObjectContextTest, MemoryStoresAreTheirCoordinatorsOwn) {
    auto context = openContext("");
    addNote(*context, "kept");
    ASSERT_FALSE(context->save());
    EXPECT_EQ(context->countForFetchRequest({"Note", {}, {}, 0}), 1u);
    // The first context is still alive with its saved note, yet the same empty path gives the
    // second coordinator an empty store.
    EXPECT_EQ(openContext("")->countForFetchRequest({"Note", {}, {}, 0}), 0u);
}

TEST(ManagedObjectContextTest, BlocksRunOnTheContextsQueue) {
    auto confined = ManagedObjectContext::create(ConcurrencyType::Confinement);
    // A confinement context has no queue to run blocks on, so both calls throw instead of running
    // the block on the caller's thread.
    EXPECT_THROW(confined->performBlock([] {}), std::logic_error);
    EXPECT_THROW(confined->performBlockAndWait([] {}), std::logic_error);

    auto privateContext = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
    std::thread::id ranOn;
    // The call returns only after the block has ended, so the plain variable `ranOn` can be read
    // afterwards without a lock.
    privateContext->performBlockAndWait([&] {
        ranOn = std::this_thread::get_id();
        // Waiting again from the queue itself runs at once instead of deadlocking.
        bool nested = false;
        privateContext->performBlockAndWait([&] { nested = true; });
        EXPECT_TRUE(nested);
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());

    auto mainContext = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    std::atomic<bool> ran{false};
    // Posting from the main thread still does not run the block inline. It waits until the loop is
    // driven below, and that also ends its use of the captured `ran`.
    mainContext->performBlock([&] { ran = platform::dispatch::isMainThread(); });
    EXPECT_FALSE(ran);  // later, on the main queue
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return ran.load(); }, snapora::testing::kHangLimit));
}
