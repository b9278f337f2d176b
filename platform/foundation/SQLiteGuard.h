// platform::foundation::sqliteguard: the one layer under the app's SQLite stores (the older local
// store's coordinator and the photo library's index), whose files outside hands may have written.
// Both stores open their database through open() below, which puts SQLite on a VFS of its own
// ("snapora-guarded", registered with sqlite3_vfs_register over the default unix VFS), so the rule
// holds at the moment each file is touched, not at a check before:
// - SQLite may open a store's own file, its "-journal", "-wal" and "-shm" and nameless temporary
//   files, nothing else: any other name it opens is refused (SQLITE_CANTOPEN), any other name it
//   asks about is answered as absent, and it may delete only a store's own "-journal" and "-wal".
//   So a super-journal that a journal names is never read, waited on or deleted.
// - Every file SQLite opens in this process (through the unix VFS's system-call table, the
//   store's "-shm" included) is opened with O_NOFOLLOW|O_NONBLOCK and refused at that moment
//   unless it is a regular file: a FIFO, a folder, a device or a link, whenever it appears, is
//   refused without waiting, with the reason logged once and answered by refusal(). (Folders are
//   opened read-only for SQLite's folder sync, and /dev/urandom and /dev/null as SQLite asks.)
//   A store opened with Settings::setAsideOddSideFiles (one whose rows can be rebuilt) has such a
//   side file set aside instead, as one with a second name below, and made afresh.
// - At the same open, a file of a store with a second name (a hard link: more than one link on
//   the descriptor opened) is not used, since what SQLite writes into it (a journal, log frames,
//   the shared-memory index, which even a read in a write-ahead log's mode writes) would change
//   the file behind the other name: a "-journal", "-wal" or "-shm" is set aside as
//   "<file>.foreign-<yyyyMMdd-HHmmss>" (a rename: the other name keeps every byte), logged once,
//   and made afresh; the store's own file is refused ("... has a second name (2 links) ...").
// - A store's path is taken once, at open(): its folder resolved to its real path (a folder that
//   is a link is followed then, once), its own name never followed. Every file of the store is
//   that resolved folder and name plus its suffix, so a store whose own name is a link is refused
//   (the link is never followed, whatever it points at), and no side file is looked for beside a
//   link's target.
// - A rollback journal that names a super-journal (a multi-file commit, which this app never
//   writes) is not the app's own: when SQLite opens it, it is set aside as
//   "<store>-journal.foreign-<yyyyMMdd-HHmmss>" untouched, logged once, and the store is read as
//   it is, never rolled back from that journal. The app's own journals hold no such name: an
//   interrupted save is rolled back from its journal as before.
// - Each connection is set up as SQLite's advice for untrusted files says: defensive mode, an
//   untrusted schema, triggers and views off, cell size checks, no value longer than the caller's
//   bound (sqlite3_limit(SQLITE_LIMIT_LENGTH)), small limits on SQL, columns and expressions; a
//   lock held by another process is waited for in short steps up to the caller's bound; and
//   every statement is interrupted past kStatementTimeLimit (or at once when endWaits() was
//   called). A length bound makes one long function call short as well: no argument may exceed it.
// - A schema that is not exactly the store's own (schemaRefusal): another table or index, a
//   trigger, a view, a column beyond the model, a generated column, a CHECK, a DEFAULT, a
//   collation or any other clause, is named so that the store can answer it: the local store
//   refuses it and leaves it as it is, the photo index (which a scan of the folder rebuilds)
//   sets it aside whole and writes a fresh one.
// - storeMoved() tells whether the store's path names another file than the one open (replaced
//   or moved while open) or the file was cut to 0 bytes under it, for the store to open again
//   rather than write to the old file or read an empty one.
// Any thread. Tests: tests/foundation/SPXDataManagerStoreTest.cpp, tests/platform/photos/PhotoStoreTest.cpp,
//   tests/fuzz/fuzz_storejournal.cpp.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform::foundation::sqliteguard {

// The name the guarded VFS is registered under.
inline constexpr const char* kVfsName = "snapora-guarded";

// How long one statement may run. The stores' statements read or write a few thousand short
// rows at most (well under a second on a busy machine); a statement past this runs a query
// that a crafted schema made endless.
inline constexpr std::chrono::milliseconds kStatementTimeLimit{10000};

// How the store's connection is set up.
struct Settings {
    int flags = 0;                    // SQLITE_OPEN_READONLY, or READWRITE | CREATE
    int maxValueBytes = 1 << 20;      // the longest string or blob a statement may make or read
    int busyTimeoutMilliseconds = 2000;  // how long another process's lock is waited for
    // A side file ("-journal", "-wal", "-shm") found to be no regular file (a symbolic link,
    // dangling or not, a FIFO, a folder) is set aside under a name beside (only that name is
    // moved: nothing a link points to is read, written or removed), logged once and made afresh,
    // as one with a second name is; false: it is refused. For a store that can be rebuilt.
    bool setAsideOddSideFiles = false;
};

// Opens the store's database at `path` on the guarded VFS and sets the connection up. SQLite's
// result code; on failure *db is closed and null, and `reason` says why (the guard's own reason
// when it refused a file, else SQLite's message).
int open(const std::string& path, const Settings& settings, sqlite3** db, std::string& reason);

// The store's path as the guard resolved it at open() (its folder's real path and its name), or
// `path` itself when the folder cannot be resolved.
std::string resolvedPath(const std::string& path);

// Why the guard last refused a file of the connection's store ("<path> is not a regular file (a
// FIFO)"), or nullopt; cleared by open() and by clearRefusal().
std::optional<std::string> refusal(sqlite3* db);
void clearRefusal(sqlite3* db);
// The guard's refusal when it refused a file since the statement began (whatever SQLite made of
// it: "attempt to write a readonly database", "disk I/O error"), else sqlite3_errmsg.
std::string describe(sqlite3* db);

// Whether the store's path now names no file or another file than the one the connection has
// open, or the file open is 0 bytes long: the store was replaced, moved or cut to nothing while
// open. Asked of a store whose schema was written (an empty file is then a truncated one).
bool storeMoved(sqlite3* db);

// Renames the file at `path` to a name beside it that nothing has,
// "<path>.foreign-<yyyyMMdd-HHmmss>" (then "-2"...), never replacing a file; answers the name, or
// nullopt when it cannot be moved (it then stays). Names set aside so do not pile up: beyond the
// newest kSetAsideKept of `path`, older ones (with the "-journal", "-wal" and "-shm" kept beside
// them) are removed, each as the name it is (a link removed as a link; a folder is left).
std::optional<std::string> setAside(const std::string& path);
inline constexpr int kSetAsideKept = 3;

// Starts the time of the statements the connection runs from now: call it before each
// statement's first step (or before sqlite3_exec). A statement that then runs past the limit
// is interrupted.
void startStatementClock(sqlite3* db);

// The limit startStatementClock gives, kStatementTimeLimit unless a test shortened it (a zero
// restores the default).
std::chrono::milliseconds statementTimeLimit();
void setStatementTimeLimitForTesting(std::chrono::milliseconds limit);

// From now on no store waits: a statement running (or blocked on another process's lock) stops
// with SQLITE_INTERRUPT or SQLITE_BUSY within milliseconds, and later statements do not wait for
// locks. The app calls it when it is told to end (SIGTERM), so that a store's lock held by a
// background read is given up at once. Tests undo it with resumeWaitsForTesting().
void endWaits();
bool waitsEnded();
void resumeWaitsForTesting();

// The tables a store may hold, each with the column definitions it may have, as this app's own
// code writes them ("Z_PK INTEGER PRIMARY KEY AUTOINCREMENT", "\"ZTYPE\" VARCHAR").
struct ExpectedTable {
    std::string name;
    std::vector<std::string> columns;
    bool allColumns = true;  // every column must be there (false: a migration may add those missing)
};
struct ExpectedSchema {
    std::vector<ExpectedTable> tables;
    bool sequence = false;  // SQLite's sqlite_sequence (kept for AUTOINCREMENT) may be there
    bool onlyListed = false;  // other tables (and their indexes) are not looked at, for a reader of
                              // the listed ones only; triggers and views are refused all the same
};
// What in the database's schema is not exactly the expected one ("the trigger X", "the view Y",
// "the table T", "the column definition T: ...", "the index I"), or nullopt. Tables that are
// missing are not named (the store makes them). An error reading the schema answers nullopt
// with `rc` set to SQLite's code.
std::optional<std::string> schemaRefusal(sqlite3* db, const ExpectedSchema& schema, int& rc);

// The schema's version (SQLite's schema cookie, which every change of the schema moves), or -1
// when it cannot be read. A store checks its schema again when it moved: another program may
// change the schema of an open store, and SQLite then runs the new one without asking.
int schemaVersion(sqlite3* db);

// Whether an SQLite result code says the file is damaged.
bool isDamage(int rc);

// The journal's super-journal name when the bytes end with a super-journal record (as SQLite
// reads it), else nullopt. For the fuzz target and the tests.
std::optional<std::string> superJournalNamed(const std::string& journalTail);

}  // namespace platform::foundation::sqliteguard
