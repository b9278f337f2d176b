// platform::coredata::PersistentStoreCoordinator: stands in for the phone's store coordinator
// (NSPersistentStoreCoordinator) with its SQLite and in-memory stores.
// Reproduced: one store per coordinator, a SQLite file or memory; each entity a table of its
//   attributes (texts, integers, reals, dates as seconds since 2001) keyed by the row's
//   identifier; the store's metadata (type, identifier, the model's version hash), read also
//   without opening (`metadataForPersistentStoreOfType_URL`); a store written with another model
//   is refused, unless automatic migration with an inferred mapping is asked for, which adds the
//   model's new entities and attributes to the store (attributes the model dropped stay unread).
// Left out: several stores per coordinator, binary and XML stores, mapping models, relationships.
// Thread-safe: every store access holds the coordinator's lock, so contexts on different queues
//   may share it. Tests: tests/platform/coredata/ManagedObjectContextTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/ManagedObjectModel.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

struct sqlite3;

namespace platform::coredata {

// The error domain and codes of the object store, as the phone's.
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::int64_t kPersistentStoreOpenError = 134080;
inline constexpr std::int64_t kPersistentStoreIncompatibleVersionHashError = 134100;
inline constexpr std::int64_t kPersistentStoreSaveError = 134030;
// Store types and the options of addPersistentStore.
inline constexpr const char* kSQLiteStoreType = "SQLite";
inline constexpr const char* kInMemoryStoreType = "InMemory";
inline constexpr const char* kMigratePersistentStoresAutomaticallyOption = "NSMigratePersistentStoresAutomaticallyOption";
inline constexpr const char* kInferMappingModelAutomaticallyOption = "NSInferMappingModelAutomaticallyOption";

class PersistentStoreCoordinator {
public:
    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& managedObjectModel() const { return model_; }

    // Opens (or creates) the store of the type at the path (ignored for memory); an error when
    // the file cannot be opened, is no store, or was written with another model that the options
    // do not allow to migrate. A second store is refused.
    [[nodiscard]] std::optional<foundation::Error> addPersistentStore(std::string_view type, const std::string& path,
                                                                      const foundation::Dictionary& options = {});
    bool hasStore() const;

    // The metadata of the SQLite store at the path, without opening it for use; nullopt when
    // there is no such file or it holds no store.
    static std::optional<foundation::Dictionary> metadataForPersistentStoreOfType_URL(std::string_view type,
                                                                                       const std::string& path);

    // ---- Used by the contexts ----
    struct Row {
        std::int64_t objectID = 0;
        foundation::Dictionary values;
    };
    // Every saved row of the entity.
    [[nodiscard]] std::optional<std::vector<Row>> rowsOfEntity(const EntityDescription& entity,
                                                               foundation::Error* error) const;
    struct Change {
        enum class Kind { Insert, Update, Delete } kind;
        std::shared_ptr<const EntityDescription> entity;
        std::int64_t objectID = 0;  // 0 for an insert
        foundation::Dictionary values;
    };
    // Applies the changes in one transaction: all or none. The inserted rows' new identifiers,
    // in the order of the inserts.
    [[nodiscard]] std::optional<std::vector<std::int64_t>> applyChanges(const std::vector<Change>& changes,
                                                                        foundation::Error* error);

private:
    std::optional<foundation::Error> prepareSchema(bool mayMigrate);

    std::shared_ptr<const ManagedObjectModel> model_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace platform::coredata
