// platform::coredata::PersistentStoreCoordinator: stands in for the phone's store coordinator
// (NSPersistentStoreCoordinator) with its SQLite and in-memory stores.
// Reproduced: one store per coordinator, a SQLite file or memory; each entity a table of its
//   attributes (texts, integers, reals, dates as seconds since 2001) keyed by the row's
//   identifier; the store's metadata (type, identifier, the model's version hash), read also
//   without opening (`metadataForPersistentStoreOfType_URL`); a store written with another model
//   is refused, unless automatic migration with an inferred mapping is asked for, which adds the
//   model's new entities and attributes to the store. A store that holds tables or columns the
//   model does not know was written by a newer or different model: it is refused and left as it
//   is, never relabelled.
// Hostile files: a SQLite store is opened on the guarded layer under both of the app's stores
//   (platform/foundation/SQLiteGuard.h), so the rule holds whenever SQLite touches a file: only
//   the store's own file, its journal, write-ahead log and shared memory and nameless temporary
//   files are opened, each without following a link or blocking, and what is not a regular file
//   (a folder, a FIFO, a device, a link) is refused at that moment with the reason in the error,
//   whenever it appears (at the open or at a later fetch or save); no other file is read, waited
//   on or deleted, and a journal that names a super-journal is set aside once, untouched, the
//   store read as it is. A store path that is itself a link is refused (its folder is resolved
//   once, at the open). A file that is no SQLite database, or shorter than its header says, is
//   reported as damaged (kFileReadCorruptFileError) for the owner to move aside; a store whose
//   schema is not exactly this model's (a trigger, a view, an index of its own, a generated
//   column, a CHECK, a DEFAULT or any other clause) is refused as not this model's and left as
//   it is, and one that holds tables or columns the model lacks as a newer or different model's;
//   a schema changed by another program while the store is open is checked again at the next
//   fetch or save, and refused the same way, before anything runs on it; before anything writes
//   to an existing file (a migration, a first schema) the whole file is checked read-only, so
//   damage is reported with the file untouched; damage met later by a fetch or save closes the
//   store and is handed to the owner's damage handler (which moves the file aside: the next call
//   opens a fresh store); a store whose file was replaced or moved while open is opened again at
//   the path at the next fetch or save (never answered as "readonly"); a file or folder that
//   cannot be written is opened read-only and answers its rows; a lock held by another process
//   is waited for up to kBusyTimeoutMilliseconds, and a store that could not be opened for that
//   reason is opened again at the next fetch or save; no value of a row may exceed kMaxRowBytes
//   (SQLite's length limit on the connection, so no function call in a statement runs over more):
//   a row past it is refused on saving and skipped (with a log line) on reading, the other rows
//   answered; every statement is stopped past sqliteguard::kStatementTimeLimit, and at once once
//   the app ends its stores' waits (sqliteguard::endWaits, at SIGTERM); a table whose keys
//   reached the largest 64-bit key takes new rows at the smallest free key.
// Left out: several stores per coordinator, binary and XML stores, mapping models, relationships.
// Thread-safe: every store access holds the coordinator's lock, so contexts on different queues
//   may share it. Tests: tests/platform/coredata/ManagedObjectContextTest.cpp; the hostile files
//   through the older local store: tests/foundation/SPXDataManagerStoreTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
inline constexpr std::int64_t kPersistentStoreTimeoutError = 134090;             // locked by another process
inline constexpr std::int64_t kMigrationMissingSourceModelError = 134130;       // a newer or different model
inline constexpr std::int64_t kFileReadCorruptFileError = 259;                  // no store, or damaged
// How long a store access waits for another process's lock before it fails.
inline constexpr int kBusyTimeoutMilliseconds = 2000;
// The most bytes a row may hold, written or read. The stores of this app keep short records
// (the older store's history rows are a type, a version, a URL and a date: well under 10 KB);
// 1 MiB is a hundred times that, and a row past it is refused instead of read whole into memory.
inline constexpr int kMaxRowBytes = 1 << 20;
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

    // Whether the store was opened read-only (its file or folder cannot be written).
    bool isReadOnly() const;

    // The metadata of the SQLite store at the path, without opening it for use; nullopt when
    // there is no such file or it holds no store. What is there but cannot be read (not a
    // regular file, damaged, locked) also answers nullopt, with the reason in `error`.
    static std::optional<foundation::Dictionary> metadataForPersistentStoreOfType_URL(
        std::string_view type, const std::string& path, foundation::Error* error = nullptr);

    // ---- Used by the contexts ----
    struct Row {
        std::int64_t objectID = 0;
        foundation::Dictionary values;
    };
    // Every saved row of the entity; with a predicate (one matchesInStore accepts), only the
    // rows whose saved values equal it, the others left unread.
    using Predicate = std::vector<std::pair<std::string, foundation::Value>>;
    [[nodiscard]] std::optional<std::vector<Row>> rowsOfEntity(const EntityDescription& entity,
                                                               foundation::Error* error,
                                                               const Predicate& predicate = {});
    // The identifiers of the saved rows of the entity whose attributes equal the predicate's
    // values, read without the rows' other values. Only for a predicate matchesInStore accepts.
    [[nodiscard]] std::optional<std::vector<std::int64_t>> objectIDsOfEntity(const EntityDescription& entity,
                                                                             const Predicate& predicate,
                                                                             foundation::Error* error);
    // Whether the store compares the predicate as a context does: every key an attribute, every
    // value unset or of the attribute's kind.
    static bool matchesInStore(const EntityDescription& entity, const Predicate& predicate);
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

    // Told when a fetch or save of an opened SQLite store meets damage (the file's pages, not its
    // header): the store is closed first. A handler that moves the file aside answers true, and
    // the next call opens a fresh store; otherwise every later call answers the damage. Runs
    // under the coordinator's lock: it must not call the coordinator.
    using DamageHandler = std::function<bool(const std::string& path, const foundation::Error& damage)>;
    void setDamageHandler(DamageHandler handler);

private:
    struct StoreRequest {
        std::string type;
        std::string path;
        bool mayMigrate = false;
    };
    std::optional<foundation::Error> openLocked(const StoreRequest& request);
    // Opens the store again when an earlier open found it locked; the error when it still cannot.
    std::optional<foundation::Error> ensureStoreLocked();
    std::optional<foundation::Error> prepareSchema(bool mayMigrate);
    // What the store holds beyond the model ("the table X", "the column X.Y"), or nullopt.
    std::optional<std::string> schemaBeyondModel() const;
    std::optional<foundation::Error> writeSchema(foundation::Dictionary metadata);
    // The key of a row to insert: 0 while SQLite may pick it (`automatic`), else the smallest
    // free key; nullopt with the reason when there is none.
    std::optional<std::int64_t> keyForInsertLocked(const EntityDescription& entity, bool& automatic,
                                                   foundation::Error& error);
    // Closes the store when the error says its file is damaged; answers the error.
    foundation::Error closeIfDamagedLocked(foundation::Error error);

    std::shared_ptr<const ManagedObjectModel> model_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    // The store to open again at the next access, after an open that met another process's lock.
    std::optional<StoreRequest> pending_;
    // Why the last open failed, answered by the fetches and saves without a store.
    std::optional<foundation::Error> openError_;
    // How the open store was opened.
    std::optional<StoreRequest> opened_;
    // The schema's version when it was last found to be this model's (sqliteguard::schemaVersion).
    int checkedSchemaVersion_ = -1;
    DamageHandler damageHandler_;
};

}  // namespace platform::coredata
