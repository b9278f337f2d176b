// platform::foundation::sqliteguard: what the app's SQLite stores (the object store's file and
// the photo library's index) do before trusting a database file that outside hands may have
// written.
// - The files SQLite opens beside a database (its "-journal", "-wal" and "-shm") are looked at
//   with lstat before the database is opened: one that exists and is not a regular file (a FIFO,
//   a folder, a device, a symbolic link) is refused, because SQLite would wait on it for good.
// - Every statement's time is bounded: a schema can hold views and triggers that run a query
//   without end, and a statement past kStatementTimeLimit is interrupted (SQLITE_INTERRUPT).
// - A store's own schema holds tables and indexes only; a trigger or a view is named so that the
//   store can be refused, never run.
// Stateless but for the time limit a test may shorten; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct sqlite3;

namespace platform::foundation::sqliteguard {

// How long one statement may run. The stores' statements read or write a few thousand short
// rows at most (well under a second on a busy machine); a statement past this runs a query
// that a crafted schema made endless.
inline constexpr std::chrono::milliseconds kStatementTimeLimit{10000};

// Why the database at the path cannot be opened safely: a file SQLite opens beside it that is
// there but not a regular file; nullopt when every one is missing or a regular file.
std::optional<std::string> sideFileRefusal(const std::string& databasePath);

// Starts the time of the statements the connection runs from now: call it before each
// statement's first step (or before sqlite3_exec). A statement that then runs past the limit
// is interrupted.
void startStatementClock(sqlite3* db);

// The limit startStatementClock gives, kStatementTimeLimit unless a test shortened it (a zero
// restores the default).
std::chrono::milliseconds statementTimeLimit();
void setStatementTimeLimitForTesting(std::chrono::milliseconds limit);

// The first trigger or view in the database's schema ("the trigger X", "the view Y"), or
// nullopt; an error reading the schema answers nullopt with `rc` set to SQLite's code.
std::optional<std::string> triggerOrView(sqlite3* db, int& rc);

// Whether an SQLite result code says the file is damaged.
bool isDamage(int rc);

}  // namespace platform::foundation::sqliteguard
