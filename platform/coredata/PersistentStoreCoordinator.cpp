#include "platform/coredata/PersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <cctype>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"

namespace platform::coredata {

using foundation::Dictionary;
using foundation::Error;
using foundation::Value;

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
std::string tableName(const EntityDescription& entity) { return "\"Z" + upper(entity.name) + "\""; }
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
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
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

bool hasMetadataTable(sqlite3* db) {
    Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Z_METADATA'");
    return query && sqlite3_step(query.get()) == SQLITE_ROW;
}

Dictionary readMetadata(sqlite3* db) {
    Dictionary metadata;
    Statement query(db, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA");
    while (query && sqlite3_step(query.get()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 1));
        if (key && value) metadata[key] = Value(std::string(value));
    }
    return metadata;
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

std::optional<Error> PersistentStoreCoordinator::addPersistentStore(std::string_view type, const std::string& path,
                                                                     const Dictionary& options) {
    std::lock_guard lock(mutex_);
    if (db_) return storeError(kPersistentStoreOpenError, "the coordinator already has a store");
    const bool inMemory = type == kInMemoryStoreType;
    if (!inMemory && type != kSQLiteStoreType)
        return storeError(kPersistentStoreOpenError, "unknown store type " + std::string(type));

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(inMemory ? ":memory:" : path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return storeError(kPersistentStoreOpenError, "cannot open the store " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db, 2000);
    db_ = db;

    auto option = [&options](const char* key) {
        const auto it = options.find(key);
        return it != options.end() && it->second.boolValue();
    };
    if (auto error = prepareSchema(option(kMigratePersistentStoresAutomaticallyOption) &&
                                   option(kInferMappingModelAutomaticallyOption))) {
        sqlite3_close(db_);
        db_ = nullptr;
        return error;
    }
    return std::nullopt;
}

std::optional<Error> PersistentStoreCoordinator::prepareSchema(bool mayMigrate) {
    // A file that is not a database fails at its first read.
    Statement schema(db_, "SELECT count(*) FROM sqlite_master");
    if (!schema || sqlite3_step(schema.get()) != SQLITE_ROW)
        return storeError(kPersistentStoreOpenError, std::string("the file is no store: ") + sqlite3_errmsg(db_));
    const bool empty = sqlite3_column_int(schema.get(), 0) == 0;
    if (!empty && !hasMetadataTable(db_)) return storeError(kPersistentStoreOpenError, "the file is a database but no store");

    Dictionary metadata = empty ? Dictionary{} : readMetadata(db_);
    if (!empty && !model_->isConfigurationCompatibleWithStoreMetadata(metadata) && !mayMigrate)
        return storeError(kPersistentStoreIncompatibleVersionHashError,
                          "the store was written with another model and migration was not asked for");

    // New entities and attributes become tables and columns: a new store's whole schema, or a
    // migration inferred from the model.
    if (!execute(db_, "BEGIN IMMEDIATE"))
        return storeError(kPersistentStoreOpenError, std::string("cannot prepare the store: ") + sqlite3_errmsg(db_));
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
    const Error error = storeError(kPersistentStoreOpenError, std::string("cannot prepare the store: ") + sqlite3_errmsg(db_));
    execute(db_, "ROLLBACK");
    return error;
}

std::optional<Dictionary> PersistentStoreCoordinator::metadataForPersistentStoreOfType_URL(std::string_view type,
                                                                                           const std::string& path) {
    if (type != kSQLiteStoreType) return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<Dictionary> metadata;
    if (hasMetadataTable(db)) metadata = readMetadata(db);
    sqlite3_close(db);
    return metadata;
}

std::optional<std::vector<PersistentStoreCoordinator::Row>> PersistentStoreCoordinator::rowsOfEntity(
    const EntityDescription& entity, Error* error) const {
    std::lock_guard lock(mutex_);
    auto fail = [error](const std::string& reason) -> std::optional<std::vector<Row>> {
        if (error) *error = storeError(kPersistentStoreOpenError, reason);
        return std::nullopt;
    };
    if (!db_) return fail("the coordinator has no store");
    std::string sql = "SELECT Z_PK";
    for (const auto& attribute : entity.attributes) sql += ", " + columnName(attribute.name);
    Statement query(db_, sql + " FROM " + tableName(entity) + " ORDER BY Z_PK");
    if (!query) return fail(std::string("cannot read ") + entity.name + ": " + sqlite3_errmsg(db_));

    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        Row row;
        row.objectID = sqlite3_column_int64(query.get(), 0);
        for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
            Value value = columnValue(query.get(), static_cast<int>(i) + 1, entity.attributes[i].type);
            if (!value.isNull()) row.values[entity.attributes[i].name] = std::move(value);
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) return fail(std::string("cannot read ") + entity.name + ": " + sqlite3_errmsg(db_));
    return rows;
}

std::optional<std::vector<std::int64_t>> PersistentStoreCoordinator::applyChanges(const std::vector<Change>& changes,
                                                                                   Error* error) {
    std::lock_guard lock(mutex_);
    auto fail = [&](const std::string& reason) -> std::optional<std::vector<std::int64_t>> {
        if (error) *error = storeError(kPersistentStoreSaveError, reason);
        return std::nullopt;
    };
    if (!db_) return fail("the coordinator has no store");
    if (!execute(db_, "BEGIN IMMEDIATE")) return fail(std::string("cannot save: ") + sqlite3_errmsg(db_));

    std::vector<std::int64_t> inserted;
    for (const auto& change : changes) {
        const auto& attributes = change.entity->attributes;
        std::string sql;
        switch (change.kind) {
            case Change::Kind::Insert: {
                sql = "INSERT INTO " + tableName(*change.entity) + " (Z_PK";
                std::string marks = "NULL";
                for (const auto& attribute : attributes) sql += ", " + columnName(attribute.name), marks += ", ?";
                sql += ") VALUES (" + marks + ")";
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
            if (change.kind != Change::Kind::Insert) statement.bind(index, Value(static_cast<long long>(change.objectID)));
            done = sqlite3_step(statement.get()) == SQLITE_DONE;
        }
        if (!done) {
            const std::string reason = std::string("cannot save ") + change.entity->name + ": " + sqlite3_errmsg(db_);
            execute(db_, "ROLLBACK");
            return fail(reason);
        }
        if (change.kind == Change::Kind::Insert) inserted.push_back(sqlite3_last_insert_rowid(db_));
    }
    if (!execute(db_, "COMMIT")) {
        const std::string reason = std::string("cannot save: ") + sqlite3_errmsg(db_);
        execute(db_, "ROLLBACK");
        return fail(reason);
    }
    return inserted;
}

}  // namespace platform::coredata
