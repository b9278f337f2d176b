#include "platform/coredata/PersistentStoreCoordinator.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/SQLiteGuard.h"
#include "platform/foundation/UUID.h"

namespace platform::coredata {

using foundation::Dictionary;
using foundation::Error;
using foundation::Value;
namespace sqliteguard = foundation::sqliteguard;

namespace {

constexpr const char* kStoreTypeKey = "NSStoreType";
constexpr const char* kStoreUUIDKey = "NSStoreUUID";

Error storeError(std::int64_t code, const std::string& reason) {
    return Error(kCocoaErrorDomain, code, {{foundation::kLocalizedDescriptionKey, reason}});
}

std::string upper(std::string_view name) {
    std::string text(name);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Tables and columns are named as the phone's SQLite store names them: "Z" and the name in
// capitals; quoted, so that no name can break the statement.
std::string unquotedTableName(const EntityDescription& entity) { return "Z" + upper(entity.name); }
std::string tableName(const EntityDescription& entity) { return "\"" + unquotedTableName(entity) + "\""; }
std::string columnName(std::string_view attribute) { return "\"Z" + upper(attribute) + "\""; }

const char* columnType(AttributeType type) {
    switch (type) {
        case AttributeType::String: return "VARCHAR";
        case AttributeType::Integer: return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date: return "TIMESTAMP";
    }
    return "";
}

class Statement {
public:
    // The statement's time starts here: each is made just before its first step.
    Statement(sqlite3* db, const std::string& sql) {
        sqliteguard::startStatementClock(db);
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bind(int index, const Value& value) {
        switch (value.type()) {
            case Value::Type::String: {
                const std::string text = value.stringValue();
                sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case Value::Type::Boolean:
            case Value::Type::Integer: sqlite3_bind_int64(stmt_, index, value.integerValue()); break;
            case Value::Type::Real: sqlite3_bind_double(stmt_, index, value.doubleValue()); break;
            case Value::Type::Date:
                sqlite3_bind_double(stmt_, index, value.asDate()->timeIntervalSinceReferenceDate());
                break;
            default: sqlite3_bind_null(stmt_, index); break;
        }
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool execute(sqlite3* db, const std::string& sql) {
    sqliteguard::startStatementClock(db);
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Value columnValue(sqlite3_stmt* row, int column, AttributeType type) {
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return Value();
    switch (type) {
        case AttributeType::String: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
            return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))));
        }
        case AttributeType::Integer: return Value(static_cast<long long>(sqlite3_column_int64(row, column)));
        case AttributeType::Double: return Value(sqlite3_column_double(row, column));
        case AttributeType::Date:
            return Value(foundation::Date::withTimeIntervalSinceReferenceDate(sqlite3_column_double(row, column)));
    }
    return Value();
}

// The error of a failed SQLite call, by what went wrong: another process's lock, a damaged file
// and a row over the cap each have their own code; anything else gets `code`.
Error sqliteError(sqlite3* db, std::int64_t code, const std::string& what) {
    const int rc = sqlite3_extended_errcode(db);
    // A file of the store refused by the guard (a side file that is a link, a FIFO, a folder) is
    // the reason, whatever SQLite answered after it: the store is not used, and is not called
    // damaged, read-only or no store.
    if (const auto refused = sqliteguard::refusal(db))
        return storeError(code, "the store cannot be used: " + *refused + "; it is left as it is");
    const std::string reason = what + ": " + sqliteguard::describe(db);
    if (rc == SQLITE_READONLY_DBMOVED)
        return storeError(code, what + ": the store's file was replaced or moved while open; it is opened again at the next call");
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return storeError(kPersistentStoreTimeoutError,
                              reason + " (the store stayed locked by another process for " +
                                  std::to_string(kBusyTimeoutMilliseconds) + " ms)");
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return storeError(kFileReadCorruptFileError, reason + " (the file is damaged)");
        case SQLITE_INTERRUPT:
            return storeError(code, reason + " (a statement ran past " +
                                        std::to_string(sqliteguard::statementTimeLimit().count()) +
                                        " ms: the store's schema runs a query without end)");
        case SQLITE_TOOBIG:
            return storeError(code, reason + " (a row may hold at most " + std::to_string(kMaxRowBytes) + " bytes)");
        default: return storeError(code, reason);
    }
}

// Looks at what is at a store's path before SQLite opens it, to tell a damaged file from a
// refused one: opened as the guard opens every file (never through a link, without blocking,
// checked with fstat), so a link, a FIFO or a device there is refused instead of waited on; the
// header of a regular file is checked so that a file cut short is found damaged at once, not at
// some later read. What SQLite opens beside the store (its journal, its write-ahead log) is
// refused by the guard at the moment SQLite opens it (platform/foundation/SQLiteGuard.h).
enum class StoreFile { Missing, Regular, Damaged, Refused };
StoreFile probeStoreFile(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return StoreFile::Missing;
        struct stat link{};
        if (error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            reason = "cannot open the store: " + path + " is not a regular file (a symbolic link)";
            return StoreFile::Refused;
        }
        reason = "cannot open the store " + path + ": " + std::strerror(error);
        return StoreFile::Refused;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "cannot open the store: " + path + " is not a regular file";
        return StoreFile::Refused;
    }
    unsigned char header[100];
    const ssize_t got = st.st_size ? ::pread(fd, header, sizeof header, 0) : 0;
    ::close(fd);
    if (st.st_size == 0) return StoreFile::Regular;  // SQLite makes a new store in an empty file
    static const char kMagic[] = "SQLite format 3";   // with its NUL: 16 bytes
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        reason = "the store " + path + " is no SQLite database (the file is damaged)";
        return StoreFile::Damaged;
    }
    auto be32 = [&header](int at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
               (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    const std::uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536u : (std::uint32_t{header[16]} << 8) | header[17];
    // The page count in the header is kept only while the change counter matches its copy. A
    // journal beside the file may still restore it: then SQLite judges.
    const std::uint32_t pages = be32(24) == be32(92) ? be32(28) : 0;
    struct stat journal{};
    const bool journalled = ::lstat((path + "-journal").c_str(), &journal) == 0 || ::lstat((path + "-wal").c_str(), &journal) == 0;
    if (!journalled && pages && static_cast<std::uint64_t>(st.st_size) < std::uint64_t{pageSize} * pages) {
        reason = "the store " + path + " holds " + std::to_string(st.st_size) + " bytes of the " +
                 std::to_string(std::uint64_t{pageSize} * pages) + " its header counts (the file is damaged)";
        return StoreFile::Damaged;
    }
    return StoreFile::Regular;
}

// Whether this process may write the file and the folder it is in (the journal is made there).
bool isWritable(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

// A store's file is outside bytes: it is opened on the guarded layer, whose connection trusts its
// schema with nothing and lets no value exceed the row cap.
sqliteguard::Settings storeSettings(int flags) {
    sqliteguard::Settings settings;
    settings.flags = flags;
    settings.maxValueBytes = kMaxRowBytes;
    settings.busyTimeoutMilliseconds = kBusyTimeoutMilliseconds;
    return settings;
}

// The predicate's equalities, each value bound in order; IS matches an unset value as the
// contexts do.
std::string whereClause(const std::vector<std::pair<std::string, Value>>& predicate) {
    std::string sql;
    for (std::size_t i = 0; i < predicate.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + columnName(predicate[i].first) + " IS ?";
    return sql;
}

bool hasTable(sqlite3* db, const std::string& name) {
    Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!query) return false;
    query.bind(1, Value(name));
    return sqlite3_step(query.get()) == SQLITE_ROW;
}

bool hasMetadataTable(sqlite3* db) { return hasTable(db, "Z_METADATA"); }

// What in the metadata's table, or a trigger or view, is not as this app writes it, or nullopt.
// The other tables are the model's, which this reader does not know and does not read.
std::optional<std::string> metadataTableRefusal(sqlite3* db, int& rc) {
    sqliteguard::ExpectedSchema schema;
    schema.onlyListed = true;
    schema.tables.push_back({"Z_METADATA", {"Z_KEY VARCHAR PRIMARY KEY", "Z_VALUE VARCHAR"}, true});
    return sqliteguard::schemaRefusal(db, schema, rc);
}

// The store's metadata; nullopt when it cannot be read whole (a damaged page among others), the
// reason then in SQLite's error of the connection.
std::optional<Dictionary> readMetadata(sqlite3* db) {
    Dictionary metadata;
    Statement query(db, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA");
    if (!query) return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 1));
        if (key && value) metadata[key] = Value(std::string(value));
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return metadata;
}

// Reads the whole file without writing: whatever a write would meet later is found now, while
// the file is still as it came. An empty answer when it is sound.
std::optional<Error> checkBeforeWriting(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check) return sqliteError(db, kPersistentStoreOpenError, "cannot check the store");
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return sqliteError(db, kPersistentStoreOpenError, "cannot check the store");
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    const std::string verdict = text ? text : "";
    if (verdict == "ok") return std::nullopt;
    return storeError(kFileReadCorruptFileError, "the store is damaged (" + verdict + ")");
}

bool writeMetadata(sqlite3* db, const Dictionary& metadata) {
    if (!execute(db, "CREATE TABLE IF NOT EXISTS Z_METADATA (Z_KEY VARCHAR PRIMARY KEY, Z_VALUE VARCHAR)")) return false;
    for (const auto& [key, value] : metadata) {
        Statement insert(db, "INSERT OR REPLACE INTO Z_METADATA (Z_KEY, Z_VALUE) VALUES (?, ?)");
        if (!insert) return false;
        insert.bind(1, Value(key));
        insert.bind(2, value);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return false;
    }
    return true;
}

std::set<std::string> columnsOfTable(sqlite3* db, const std::string& table) {
    std::set<std::string> columns;
    Statement query(db, "PRAGMA table_info(" + table + ")");
    while (query && sqlite3_step(query.get()) == SQLITE_ROW)
        if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 1))) columns.insert(name);
    return columns;
}

// The schema this app's own code writes for the model: each entity's table as made and migrated
// (its key, then a column per attribute, added by later migrations), the metadata's table, and
// SQLite's sequence of keys.
sqliteguard::ExpectedSchema expectedSchemaOf(const ManagedObjectModel& model) {
    sqliteguard::ExpectedSchema schema;
    schema.sequence = true;
    for (const auto& entity : model.entities()) {
        sqliteguard::ExpectedTable table{unquotedTableName(*entity), {"Z_PK INTEGER PRIMARY KEY AUTOINCREMENT"}, false};
        for (const auto& attribute : entity->attributes)
            table.columns.push_back(columnName(attribute.name) + " " + columnType(attribute.type));
        schema.tables.push_back(std::move(table));
    }
    schema.tables.push_back({"Z_METADATA", {"Z_KEY VARCHAR PRIMARY KEY", "Z_VALUE VARCHAR"}, true});
    return schema;
}

}  // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() {
    if (db_) sqlite3_close(db_);
}

bool PersistentStoreCoordinator::hasStore() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

bool PersistentStoreCoordinator::isReadOnly() const {
    std::lock_guard lock(mutex_);
    return db_ && readOnly_;
}

std::optional<Error> PersistentStoreCoordinator::addPersistentStore(std::string_view type, const std::string& path,
                                                                     const Dictionary& options) {
    std::lock_guard lock(mutex_);
    if (db_) return storeError(kPersistentStoreOpenError, "the coordinator already has a store");
    if (type != kInMemoryStoreType && type != kSQLiteStoreType)
        return storeError(kPersistentStoreOpenError, "unknown store type " + std::string(type));
    auto option = [&options](const char* key) {
        const auto it = options.find(key);
        return it != options.end() && it->second.boolValue();
    };
    StoreRequest request{std::string(type), path,
                         option(kMigratePersistentStoresAutomaticallyOption) && option(kInferMappingModelAutomaticallyOption)};
    pending_.reset();
    openError_ = openLocked(request);
    // Another process's lock passes: the store is opened again at the next fetch or save.
    if (openError_ && openError_->code == kPersistentStoreTimeoutError) pending_ = std::move(request);
    return openError_;
}

std::optional<Error> PersistentStoreCoordinator::ensureStoreLocked() {
    // A file replaced or moved while open: what is at the path now is opened, as at any open.
    if (db_ && opened_ && opened_->type == kSQLiteStoreType && sqliteguard::storeMoved(db_)) {
        foundation::log("PersistentStoreCoordinator: the store " + opened_->path +
                        " was replaced or moved while open; what is at its path now is opened");
        sqlite3_close_v2(db_);
        db_ = nullptr;
        readOnly_ = false;
        pending_ = std::move(*opened_);
        opened_.reset();
    }
    // A schema changed under the open store (by another program) is checked again before
    // anything runs on it: SQLite would run whatever the new one computes.
    if (db_ && opened_ && opened_->type == kSQLiteStoreType) {
        const int version = sqliteguard::schemaVersion(db_);
        if (version != -1 && version != checkedSchemaVersion_) {
            int rc = SQLITE_OK;
            std::optional<std::string> foreign = schemaBeyondModel();
            if (foreign) *foreign += ", which this model lacks";
            if (!foreign) foreign = sqliteguard::schemaRefusal(db_, expectedSchemaOf(*model_), rc);
            if (foreign) {
                foundation::log("PersistentStoreCoordinator: the schema of the store " + opened_->path +
                                " changed while open and now holds " + *foreign + "; the store is closed and left as it is");
                sqlite3_close_v2(db_);
                db_ = nullptr;
                readOnly_ = false;
                openError_ = storeError(kPersistentStoreIncompatibleVersionHashError,
                                        "the store's schema changed while open and holds " + *foreign +
                                            ", which no store of this model has; it is left as it is");
                opened_.reset();
                pending_.reset();
                return openError_;
            }
            if (rc == SQLITE_OK) checkedSchemaVersion_ = version;
        }
    }
    if (db_) return std::nullopt;
    // Every later call answers why the store could not be opened.
    if (!pending_) return openError_ ? *openError_ : storeError(kPersistentStoreOpenError, "the coordinator has no store");
    openError_ = openLocked(*pending_);
    if (!openError_ || openError_->code != kPersistentStoreTimeoutError) pending_.reset();
    return openError_;
}

std::optional<Error> PersistentStoreCoordinator::openLocked(const StoreRequest& request) {
    const bool inMemory = request.type == kInMemoryStoreType;
    const std::string& path = request.path;
    bool readOnly = false;
    if (!inMemory) {
        std::string reason;
        switch (probeStoreFile(path, reason)) {
            case StoreFile::Refused: return storeError(kPersistentStoreOpenError, reason);
            case StoreFile::Damaged: return storeError(kFileReadCorruptFileError, reason);
            case StoreFile::Regular: readOnly = !isWritable(path); break;
            case StoreFile::Missing: break;
        }
    }
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    std::string openReason;
    if (const int rc = sqliteguard::open(inMemory ? ":memory:" : path, storeSettings(flags), &db, openReason); rc != SQLITE_OK)
        return storeError(sqliteguard::isDamage(rc) ? kFileReadCorruptFileError : kPersistentStoreOpenError,
                          "cannot open the store " + path + ": " + openReason);
    db_ = db;
    readOnly_ = readOnly;
    if (auto error = prepareSchema(request.mayMigrate)) {
        sqlite3_close(db_);
        db_ = nullptr;
        readOnly_ = false;
        return error;
    }
    opened_ = request;
    checkedSchemaVersion_ = inMemory ? -1 : sqliteguard::schemaVersion(db_);
    return std::nullopt;
}

std::optional<Error> PersistentStoreCoordinator::prepareSchema(bool mayMigrate) {
    // A file that is not a database fails at its first read; so does one locked by another process.
    Statement schema(db_, "SELECT count(*) FROM sqlite_master");
    if (!schema || sqlite3_step(schema.get()) != SQLITE_ROW) return sqliteError(db_, kPersistentStoreOpenError, "the file is no store");
    const bool empty = sqlite3_column_int(schema.get(), 0) == 0;
    if (empty) {
        if (readOnly_) return storeError(kPersistentStoreOpenError, "the store is empty and cannot be written");
        if (auto damage = checkBeforeWriting(db_)) return damage;
        return writeSchema({});
    }
    if (!hasMetadataTable(db_)) return storeError(kPersistentStoreOpenError, "the file is a database but no store");
    // An inferred migration only adds: a store that holds what this model lacks was written by a
    // newer or different model, and rewriting it would lose that model's data for good; used as
    // it is, its columns would be read by no one and filled by nothing.
    if (const auto beyond = schemaBeyondModel())
        return storeError(kMigrationMissingSourceModelError, "the store was written by a newer or different model (it holds " +
                                                                 *beyond + " that this model lacks); it is left as it is");
    // No store of any model has anything else: a trigger or a view would run at every fetch or
    // save (a trigger deleting what a save wrote, a view that never ends), a generated column, a
    // CHECK, a DEFAULT or an index of its own would call functions at every read or write (one
    // long call, which no statement clock interrupts), so such a file is not used.
    int rc = SQLITE_OK;
    if (const auto foreign = sqliteguard::schemaRefusal(db_, expectedSchemaOf(*model_), rc))
        return storeError(kPersistentStoreIncompatibleVersionHashError,
                          "the store holds " + *foreign + ", which no store of this model has; it is left as it is");
    if (rc != SQLITE_OK) return sqliteError(db_, kPersistentStoreOpenError, "cannot read the store's schema");

    // A store of this model is used as it is: opening it writes nothing.
    auto read = readMetadata(db_);
    if (!read) return sqliteError(db_, kPersistentStoreOpenError, "cannot read the store's metadata");
    Dictionary metadata = std::move(*read);
    if (model_->isConfigurationCompatibleWithStoreMetadata(metadata)) return std::nullopt;
    if (!mayMigrate)
        return storeError(kPersistentStoreIncompatibleVersionHashError,
                          "the store was written with another model and migration was not asked for");
    if (readOnly_) return storeError(kPersistentStoreOpenError, "the store needs migrating and cannot be written");
    // Damage met halfway through the migration would be rolled back, yet the file would not be
    // what it was (SQLite rounds it to whole pages): it is looked for first.
    if (auto damage = checkBeforeWriting(db_)) return damage;
    return writeSchema(std::move(metadata));
}

std::optional<std::string> PersistentStoreCoordinator::schemaBeyondModel() const {
    auto unquoted = [](const std::string& name) { return name.substr(1, name.size() - 2); };
    Statement tables(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables && sqlite3_step(tables.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0));
        const std::string table = text ? text : "";
        if (table == "Z_METADATA" || table.rfind("sqlite_", 0) == 0) continue;
        const EntityDescription* entity = nullptr;
        for (const auto& candidate : model_->entities())
            if (unquoted(tableName(*candidate)) == table) entity = candidate.get();
        if (!entity) return "the table " + table;
        Statement columns(db_, "PRAGMA table_info(" + tableName(*entity) + ")");
        while (columns && sqlite3_step(columns.get()) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 2));
            const std::string column = name ? name : "";
            if (column == "Z_PK") continue;
            const AttributeDescription* attribute = nullptr;
            for (const auto& candidate : entity->attributes)
                if (unquoted(columnName(candidate.name)) == column) attribute = &candidate;
            if (!attribute || !type || upper(type) != columnType(attribute->type)) return "the column " + table + "." + column;
        }
    }
    return std::nullopt;
}

std::optional<Error> PersistentStoreCoordinator::writeSchema(Dictionary metadata) {
    // New entities and attributes become tables and columns: a new store's whole schema, or a
    // migration inferred from the model.
    if (!execute(db_, "BEGIN IMMEDIATE")) return sqliteError(db_, kPersistentStoreOpenError, "cannot prepare the store");
    bool done = true;
    for (const auto& entity : model_->entities()) {
        const std::string table = tableName(*entity);
        done = done && execute(db_, "CREATE TABLE IF NOT EXISTS " + table + " (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT)");
        const auto columns = columnsOfTable(db_, table);
        for (const auto& attribute : entity->attributes) {
            const std::string column = columnName(attribute.name);
            if (columns.count(column.substr(1, column.size() - 2))) continue;
            done = done && execute(db_, "ALTER TABLE " + table + " ADD COLUMN " + column + " " + columnType(attribute.type));
        }
    }
    if (!metadata.count(kStoreUUIDKey)) metadata[kStoreUUIDKey] = Value(foundation::UUID::create().UUIDString());
    metadata[kStoreTypeKey] = Value(kSQLiteStoreType);
    metadata[ManagedObjectModel::kVersionHashKey] = Value(model_->versionHash());
    done = done && writeMetadata(db_, metadata) && execute(db_, "COMMIT");
    if (done) return std::nullopt;
    const Error error = sqliteError(db_, kPersistentStoreOpenError, "cannot prepare the store");
    execute(db_, "ROLLBACK");
    return error;
}

std::optional<Dictionary> PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(std::string_view type,
                                                                                           const std::string& path,
                                                                                           Error* error) {
    if (type != kSQLiteStoreType) return std::nullopt;
    std::string reason;
    switch (probeStoreFile(path, reason)) {
        case StoreFile::Missing: return std::nullopt;
        case StoreFile::Refused:
            if (error) *error = storeError(kPersistentStoreOpenError, reason);
            return std::nullopt;
        case StoreFile::Damaged:
            if (error) *error = storeError(kFileReadCorruptFileError, reason);
            return std::nullopt;
        case StoreFile::Regular: break;
    }
    sqlite3* db = nullptr;
    std::string openReason;
    if (const int rc = sqliteguard::open(path, storeSettings(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX), &db, openReason);
        rc != SQLITE_OK) {
        if (error) *error = storeError(sqliteguard::isDamage(rc) ? kFileReadCorruptFileError : kPersistentStoreOpenError,
                                       "cannot open the store " + path + ": " + openReason);
        return std::nullopt;
    }
    std::optional<Dictionary> metadata;
    {
        Statement schema(db, "SELECT count(*) FROM sqlite_master");
        // Only the metadata's table is read, and only when it is exactly as this app writes it.
        int rc = SQLITE_OK;
        std::optional<std::string> foreign;
        if (!schema || sqlite3_step(schema.get()) != SQLITE_ROW) {
            if (error) *error = sqliteError(db, kPersistentStoreOpenError, "cannot read the store " + path);
        } else if (!hasMetadataTable(db)) {
        } else if ((foreign = metadataTableRefusal(db, rc)) || rc != SQLITE_OK) {
            if (error)
                *error = foreign ? storeError(kPersistentStoreIncompatibleVersionHashError,
                                              "the store " + path + " holds " + *foreign + ", which no store has")
                                 : sqliteError(db, kPersistentStoreOpenError, "cannot read the store's schema " + path);
        } else {
            metadata = readMetadata(db);
            if (!metadata && error) *error = sqliteError(db, kPersistentStoreOpenError, "cannot read the store's metadata " + path);
        }
    }
    sqlite3_close(db);
    return metadata;
}

bool PersistentStoreCoordinator::matchesInStore(const EntityDescription& entity, const Predicate& predicate) {
    for (const auto& [key, value] : predicate) {
        const auto* attribute = entity.attributeNamed(key);
        if (!attribute) return false;
        if (value.isNull()) continue;
        const bool sameKind = attribute->type == AttributeType::String ? value.isString()
                              : attribute->type == AttributeType::Date ? value.isDate()
                                                                       : value.isNumber();
        if (!sameKind) return false;
    }
    return true;
}

std::optional<std::vector<std::int64_t>> PersistentStoreCoordinator::objectIDsOfEntity(const EntityDescription& entity,
                                                                                       const Predicate& predicate,
                                                                                       Error* error) {
    std::lock_guard lock(mutex_);
    auto fail = [this, error](Error reason) -> std::optional<std::vector<std::int64_t>> {
        if (error) *error = closeIfDamagedLocked(std::move(reason));
        return std::nullopt;
    };
    if (auto opened = ensureStoreLocked()) return fail(*opened);
    // Only the key: a row's values, however large, stay on the disk.
    Statement query(db_, "SELECT Z_PK FROM " + tableName(entity) + whereClause(predicate) + " ORDER BY Z_PK");
    if (!query) return fail(sqliteError(db_, kPersistentStoreOpenError, std::string("cannot read ") + entity.name));
    for (std::size_t i = 0; i < predicate.size(); ++i) query.bind(static_cast<int>(i) + 1, predicate[i].second);
    std::vector<std::int64_t> identifiers;
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) identifiers.push_back(sqlite3_column_int64(query.get(), 0));
    if (rc != SQLITE_DONE) return fail(sqliteError(db_, kPersistentStoreOpenError, std::string("cannot read ") + entity.name));
    return identifiers;
}

std::optional<std::vector<PersistentStoreCoordinator::Row>> PersistentStoreCoordinator::rowsOfEntity(
    const EntityDescription& entity, Error* error, const Predicate& predicate) {
    std::lock_guard lock(mutex_);
    auto fail = [this, error](Error reason) -> std::optional<std::vector<Row>> {
        if (error) *error = closeIfDamagedLocked(std::move(reason));
        return std::nullopt;
    };
    if (auto opened = ensureStoreLocked()) return fail(*opened);
    std::string columns = "SELECT Z_PK";
    for (const auto& attribute : entity.attributes) columns += ", " + columnName(attribute.name);
    columns += " FROM " + tableName(entity);
    auto readRow = [&entity](sqlite3_stmt* query) {
        Row row;
        row.objectID = sqlite3_column_int64(query, 0);
        for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
            Value value = columnValue(query, static_cast<int>(i) + 1, entity.attributes[i].type);
            if (!value.isNull()) row.values[entity.attributes[i].name] = std::move(value);
        }
        return row;
    };
    auto cannotRead = [&] { return sqliteError(db_, kPersistentStoreOpenError, std::string("cannot read ") + entity.name); };

    std::vector<Row> rows;
    {
        Statement query(db_, columns + whereClause(predicate) + " ORDER BY Z_PK");
        if (!query) return fail(cannotRead());
        for (std::size_t i = 0; i < predicate.size(); ++i) query.bind(static_cast<int>(i) + 1, predicate[i].second);
        int rc;
        while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) rows.push_back(readRow(query.get()));
        if (rc == SQLITE_DONE) return rows;
        // A value past the row cap stops the read (SQLITE_TOOBIG) before it is loaded; the rest
        // is read below, row by row.
        if (rc != SQLITE_TOOBIG) return fail(cannotRead());
    }
    // A row over the cap is skipped, and the sound rows answered: the keys past the last row
    // read are listed without their values, and each row is read on its own.
    const std::int64_t last = rows.empty() ? std::numeric_limits<std::int64_t>::min() : rows.back().objectID;
    const bool fromFirst = rows.empty();
    Statement keys(db_, "SELECT Z_PK FROM " + tableName(entity) + (fromFirst ? "" : " WHERE Z_PK > ?") + " ORDER BY Z_PK");
    std::string one = columns + " WHERE Z_PK = ?";
    for (const auto& [key, value] : predicate) one += " AND " + columnName(key) + " IS ?";
    Statement row(db_, one);
    if (!keys || !row) return fail(cannotRead());
    if (!fromFirst) keys.bind(1, Value(static_cast<long long>(last)));
    int rc;
    while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
        const std::int64_t key = sqlite3_column_int64(keys.get(), 0);
        sqlite3_reset(row.get());
        row.bind(1, Value(static_cast<long long>(key)));
        for (std::size_t i = 0; i < predicate.size(); ++i) row.bind(static_cast<int>(i) + 2, predicate[i].second);
        sqliteguard::startStatementClock(db_);
        const int found = sqlite3_step(row.get());
        if (found == SQLITE_ROW) {
            rows.push_back(readRow(row.get()));
        } else if (found == SQLITE_TOOBIG) {
            foundation::log("PersistentStoreCoordinator: the row " + std::to_string(key) + " of " + entity.name +
                            " holds more than the " + std::to_string(kMaxRowBytes) +
                            " bytes a row may hold; it is left unread");
        } else if (found != SQLITE_DONE) {
            return fail(cannotRead());
        }
    }
    if (rc != SQLITE_DONE) return fail(cannotRead());
    return rows;
}

std::optional<std::int64_t> PersistentStoreCoordinator::keyForInsertLocked(const EntityDescription& entity,
                                                                           bool& automatic, Error& error) {
    const std::string table = tableName(entity);
    if (automatic) {
        // SQLite's next key is one past the largest ever given; past the largest 64-bit key it
        // fails every insert ("database or disk is full"). Only then is a free key looked for.
        // The sequence SQLite keeps for the table, when it keeps one (a table of this model's
        // making does), and the largest key in it.
        const bool sequenced = hasTable(db_, "sqlite_sequence");
        Statement largest(db_, "SELECT (SELECT max(Z_PK) FROM " + table + ")" +
                                   (sequenced ? ", (SELECT seq FROM sqlite_sequence WHERE name = ?)" : ""));
        if (!largest) {
            error = sqliteError(db_, kPersistentStoreSaveError, "cannot save " + entity.name);
            return std::nullopt;
        }
        if (sequenced) largest.bind(1, Value(unquotedTableName(entity)));
        if (sqlite3_step(largest.get()) != SQLITE_ROW) {
            error = sqliteError(db_, kPersistentStoreSaveError, "cannot save " + entity.name);
            return std::nullopt;
        }
        auto atEnd = [&largest](int column) {
            return sqlite3_column_type(largest.get(), column) == SQLITE_INTEGER &&
                   sqlite3_column_int64(largest.get(), column) == std::numeric_limits<std::int64_t>::max();
        };
        if (!atEnd(0) && !(sequenced && atEnd(1))) return 0;
        automatic = false;
    }
    // The smallest key from 1 up that no row holds.
    Statement unused(db_, "SELECT k FROM (SELECT 1 AS k UNION ALL SELECT Z_PK + 1 FROM " + table +
                              " WHERE Z_PK >= 1 AND Z_PK < 9223372036854775807) WHERE k NOT IN (SELECT Z_PK FROM " +
                              table + ") ORDER BY k LIMIT 1");
    const int rc = unused ? sqlite3_step(unused.get()) : SQLITE_ERROR;
    if (rc == SQLITE_ROW) return sqlite3_column_int64(unused.get(), 0);
    error = rc == SQLITE_DONE ? storeError(kPersistentStoreSaveError, "cannot save " + entity.name + ": every key is taken")
                              : sqliteError(db_, kPersistentStoreSaveError, "cannot save " + entity.name);
    return std::nullopt;
}

std::optional<std::vector<std::int64_t>> PersistentStoreCoordinator::applyChanges(const std::vector<Change>& changes,
                                                                                   Error* error) {
    std::lock_guard lock(mutex_);
    auto fail = [&](Error reason) -> std::optional<std::vector<std::int64_t>> {
        if (error) *error = closeIfDamagedLocked(std::move(reason));
        return std::nullopt;
    };
    if (auto opened = ensureStoreLocked()) return fail(*opened);
    if (readOnly_) return fail(storeError(kPersistentStoreSaveError, "cannot save: the store is read-only"));
    // A row past the cap is refused before anything is written.
    for (const auto& change : changes) {
        std::size_t bytes = 0;
        for (const auto& [key, value] : change.values) bytes += value.isString() ? value.stringValue().size() : 8;
        if (bytes > static_cast<std::size_t>(kMaxRowBytes))
            return fail(storeError(kPersistentStoreSaveError, "cannot save " + change.entity->name + ": a row of " +
                                                                  std::to_string(bytes) + " bytes is over the " +
                                                                  std::to_string(kMaxRowBytes) + " a row may hold"));
    }
    if (!execute(db_, "BEGIN IMMEDIATE")) return fail(sqliteError(db_, kPersistentStoreSaveError, "cannot save"));

    std::vector<std::int64_t> inserted;
    // Per entity, whether SQLite may still pick the inserted rows' keys.
    std::map<std::string, bool> automaticKeys;
    for (const auto& change : changes) {
        const auto& attributes = change.entity->attributes;
        std::string sql;
        Value key(static_cast<long long>(change.objectID));
        std::optional<Error> failure;
        switch (change.kind) {
            case Change::Kind::Insert: {
                sql = "INSERT INTO " + tableName(*change.entity) + " (";
                std::string marks;
                for (const auto& attribute : attributes) sql += columnName(attribute.name) + ", ", marks += "?, ";
                sql += "Z_PK) VALUES (" + marks + "?)";
                // The largest key is looked at once a save; SQLite picks the keys until it is the
                // largest there is.
                const auto [automatic, first] = automaticKeys.try_emplace(change.entity->name, true);
                Error reason;
                const auto chosen = first || !automatic->second
                                        ? keyForInsertLocked(*change.entity, automatic->second, reason)
                                        : std::optional<std::int64_t>(0);
                if (!chosen) failure = reason;
                key = automatic->second ? Value() : Value(static_cast<long long>(chosen.value_or(0)));
                break;
            }
            case Change::Kind::Update: {
                sql = "UPDATE " + tableName(*change.entity) + " SET Z_PK = Z_PK";
                for (const auto& attribute : attributes) sql += ", " + columnName(attribute.name) + " = ?";
                sql += " WHERE Z_PK = ?";
                break;
            }
            case Change::Kind::Delete: sql = "DELETE FROM " + tableName(*change.entity) + " WHERE Z_PK = ?"; break;
        }
        if (!failure) {
            Statement statement(db_, sql);
            bool done = static_cast<bool>(statement);
            if (done) {
                int index = 1;
                if (change.kind != Change::Kind::Delete) {
                    for (const auto& attribute : attributes) {
                        const auto value = change.values.find(attribute.name);
                        statement.bind(index++, value == change.values.end() ? Value() : value->second);
                    }
                }
                statement.bind(index, key);
                done = sqlite3_step(statement.get()) == SQLITE_DONE;
            }
            if (!done) failure = sqliteError(db_, kPersistentStoreSaveError, "cannot save " + change.entity->name);
        }
        if (failure) {
            execute(db_, "ROLLBACK");
            return fail(*failure);
        }
        if (change.kind == Change::Kind::Insert) inserted.push_back(sqlite3_last_insert_rowid(db_));
    }
    if (!execute(db_, "COMMIT")) {
        const Error reason = sqliteError(db_, kPersistentStoreSaveError, "cannot save");
        execute(db_, "ROLLBACK");
        return fail(reason);
    }
    return inserted;
}

Error PersistentStoreCoordinator::closeIfDamagedLocked(Error error) {
    if (error.code != kFileReadCorruptFileError || !db_ || !opened_ || opened_->type == kInMemoryStoreType) return error;
    // Statements still open finish with the connection: closed once the last is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    readOnly_ = false;
    const StoreRequest request = std::move(*opened_);
    opened_.reset();
    openError_ = error;
    if (damageHandler_ && damageHandler_(request.path, error)) pending_ = request;
    return error;
}

void PersistentStoreCoordinator::setDamageHandler(DamageHandler handler) {
    std::lock_guard lock(mutex_);
    damageHandler_ = std::move(handler);
}

}  // namespace platform::coredata
