// platform::coredata::ManagedObjectContext: stands in for the phone's object context
// (NSManagedObjectContext).
// Reproduced: the three concurrency types: a main-queue context runs its blocks on the main
//   queue, a private-queue context on a serial queue of its own, and a confinement context has
//   no queue (performBlock raises, as on the phone); inserting objects, fetching (pending
//   inserts, changes and deletes included, one object per row of the store), counting,
//   deleting, saving all changes in one transaction, `hasChanges`.
// Left out: undo, merging other contexts' saves, parent contexts, faults (objects are read
//   whole).
// An object and its context are used on the context's queue; the coordinator may be shared.
// Tests: tests/platform/coredata/ManagedObjectContextTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::coredata {

class PersistentStoreCoordinator;

// A sort by one attribute: texts in byte order, numbers and dates by value, unset values first.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

// platform::coredata::FetchRequest: stands in for the phone's fetch request (NSFetchRequest).
// The predicate is a conjunction of equalities ("key == value"); an empty one matches every
// object. A limit of 0 means none.
struct FetchRequest {
    std::string entityName;
    std::vector<std::pair<std::string, foundation::Value>> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::size_t fetchLimit = 0;
};

enum class ConcurrencyType { Confinement, PrivateQueue, MainQueue };

class ManagedObjectContext : public foundation::Object {
public:
    using Block = std::function<void()>;

    static std::shared_ptr<ManagedObjectContext> create(ConcurrencyType type);
    ~ManagedObjectContext() override;

    ConcurrencyType concurrencyType() const { return type_; }
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const { return coordinator_; }
    void setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);

    // Runs the block later on the context's queue; throws std::logic_error on a confinement
    // context, which has none.
    void performBlock(Block block);
    // Runs the block on the context's queue and waits for it; at once when already there.
    // Throws std::logic_error on a confinement context.
    void performBlockAndWait(const Block& block);

    // A new object of the entity, inserted; nullptr when the model has no such entity or the
    // context no coordinator.
    std::shared_ptr<ManagedObject> insertNewObjectForEntityForName(std::string_view entityName);
    // nullopt with the error when the entity is unknown or the store cannot be read.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequest(const FetchRequest& request,
                                                                                   foundation::Error* error = nullptr);
    // The number of objects a fetch would answer. When the store can match the predicate, only
    // the matching rows' keys are read, never their values.
    std::optional<std::size_t> countForFetchRequest(const FetchRequest& request, foundation::Error* error = nullptr);
    // Marks the object deleted; an object never saved is simply forgotten.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    bool hasChanges() const;
    // Writes every insert, change and delete in one transaction; nothing is written when it fails.
    [[nodiscard]] std::optional<foundation::Error> save();

private:
    explicit ManagedObjectContext(ConcurrencyType type);

    std::shared_ptr<ManagedObject> makeObject(const std::shared_ptr<const EntityDescription>& entity);
    std::shared_ptr<const EntityDescription> entityNamed(std::string_view name, foundation::Error* error) const;

    ConcurrencyType type_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    // Objects of saved rows by entity and row, so that a row is one object in this context.
    std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<ManagedObject>> registered_;
    std::vector<std::shared_ptr<ManagedObject>> inserted_;
    std::vector<std::shared_ptr<ManagedObject>> deleted_;
};

}  // namespace platform::coredata
