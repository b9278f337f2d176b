#include "platform/foundation/SQLiteGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/SetAside.h"

namespace platform::foundation::sqliteguard {

namespace {

std::atomic<std::int64_t> gLimitMilliseconds{kStatementTimeLimit.count()};
// When endWaits() was called (steady-clock milliseconds), or 0.
std::atomic<std::int64_t> gWaitsEndedAt{0};

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- The stores' files ----------------------------------------------------------------------

// What the guard knows of one store: its resolved path, and the last refusal of one of its files.
struct Store {
    std::string path;
    std::string refusal;     // since the last statement or open began
    std::string lastLogged;  // so that a refusal met again and again is logged once
    bool setAsideOddSideFiles = false;  // Settings::setAsideOddSideFiles of its last open
};

// Every store path opened in this process, by its resolved path. Never shrinks: a connection
// closed with sqlite3_close_v2 may still touch its files, and a path costs a few bytes.
std::mutex gStoresMutex;
std::map<std::string, std::shared_ptr<Store>>& stores() {
    static auto* all = new std::map<std::string, std::shared_ptr<Store>>();
    return *all;
}

enum class Kind { None, Main, Journal, Wal, Shm };

constexpr const char* kSuffixes[] = {"-journal", "-wal", "-shm"};

// Which of a store's files the name is, and the store.
Kind classify(const char* name, std::shared_ptr<Store>* store = nullptr) {
    if (!name) return Kind::None;
    const std::string text(name);
    std::lock_guard lock(gStoresMutex);
    auto& all = stores();
    if (auto found = all.find(text); found != all.end()) {
        if (store) *store = found->second;
        return Kind::Main;
    }
    const Kind kinds[] = {Kind::Journal, Kind::Wal, Kind::Shm};
    for (int i = 0; i < 3; ++i) {
        const std::string suffix = kSuffixes[i];
        if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (auto found = all.find(text.substr(0, text.size() - suffix.size())); found != all.end()) {
            if (store) *store = found->second;
            return kinds[i];
        }
    }
    return Kind::None;
}

// Records why a file of a store was refused, logging it when it is news for that store.
void noteRefusal(const std::string& file, const std::string& reason) {
    std::shared_ptr<Store> store;
    if (classify(file.c_str(), &store) == Kind::None) {
        foundation::log("SQLite guard: " + reason);
        return;
    }
    bool news;
    {
        std::lock_guard lock(gStoresMutex);
        news = store->lastLogged != reason;
        store->refusal = store->lastLogged = reason;
    }
    if (news) foundation::log("SQLite guard: refused a file of the store " + store->path + ": " + reason);
}

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// ---- The unix VFS's open, as every file SQLite opens in this process is opened ---------------

using OpenCall = int (*)(const char*, int, int);
OpenCall gRealOpen = nullptr;

// A file of a store (a side file or the store itself) found at its open to have a second name:
// whatever SQLite writes into it would change the file behind that other name too (a movie, a
// photo the side file was linked to). A side file is set aside under a name beside (a rename
// moves only this name: the other file keeps every byte) and -1 with ENOENT answered, so that
// the open makes it afresh when it may create; the store itself is refused.
int secondName(const char* path, Kind kind, nlink_t links) {
    const std::string name(path);
    const std::string linked = name + " has a second name (" + std::to_string(links) +
                               " links): what SQLite writes into it would change another file too";
    if (kind == Kind::Main) {
        noteRefusal(name, linked + "; the store is not used");
        errno = ENXIO;
        return -1;
    }
    const auto keptAs = setAside(name);
    if (!keptAs) {
        noteRefusal(name, linked + ", and it cannot be set aside");
        errno = ENXIO;
        return -1;
    }
    foundation::log("SQLite guard: " + linked + "; it is set aside as " + *keptAs + " untouched and made afresh");
    errno = ENOENT;
    return -1;
}

// A side file of a store that sets such files aside, found to be no regular file (`what`: a
// symbolic link, a FIFO, a folder): only its name is renamed aside (a link's target, a folder's
// files are never touched), with one line, so that the open can make it afresh. False when the
// store refuses such files, or the name is the store's own, or it cannot be moved.
bool setOddSideFileAside(const char* path, const std::string& what) {
    std::shared_ptr<Store> store;
    const Kind kind = classify(path, &store);
    if (kind == Kind::None || kind == Kind::Main || !store) return false;
    {
        std::lock_guard lock(gStoresMutex);
        if (!store->setAsideOddSideFiles) return false;
    }
    const auto keptAs = setAside(path);
    if (!keptAs) return false;
    foundation::log("SQLite guard: " + std::string(path) + " is not a regular file (" + what + "); it is set aside as " +
                    *keptAs + " untouched and made afresh");
    return true;
}

// Never follows a link, never waits (a FIFO opens at once), and keeps only regular files: a
// folder opened read-only (SQLite syncs the folder of a new journal) and the two devices SQLite
// itself opens are let through as well. A store's file with more than one name is not used
// (secondName), decided on the descriptor opened, so no name swapped in after a look is missed;
// a side file set aside is made afresh here when the open may create it.
int guardedOpen(const char* path, int flags, int mode) {
    for (int attempt = 0;; ++attempt) {
        const int fd = gRealOpen(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd < 0) {
            const int error = errno;
            struct stat st{};
            // A link (dangling or not) at the name, or a folder opened to be written.
            const bool odd = (error == ELOOP || error == EISDIR) && ::lstat(path, &st) == 0 &&
                             (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && classify(path) != Kind::None));
            if (odd) {
                if (attempt == 0 && setOddSideFileAside(path, kindOf(st.st_mode))) {
                    if (flags & O_CREAT) continue;
                    errno = ENOENT;
                    return -1;
                }
                noteRefusal(path, std::string(path) + " is not a regular file (" + kindOf(st.st_mode) + ")");
            }
            errno = error;
            return fd;
        }
        struct stat st{};
        if (::fstat(fd, &st) == 0) {
            if (S_ISREG(st.st_mode)) {
                const Kind kind = st.st_nlink > 1 ? classify(path) : Kind::None;
                if (kind == Kind::None) return fd;
                ::close(fd);
                // Linked again at once after it was set aside: someone keeps putting the name
                // there, and the file is refused.
                if (attempt > 0) {
                    noteRefusal(path, std::string(path) + " has a second name again each time it is made afresh");
                    errno = ENXIO;
                    return -1;
                }
                if (secondName(path, kind, st.st_nlink) < 0 && errno == ENOENT && (flags & O_CREAT)) continue;
                return -1;
            }
            // A folder SQLite syncs, never a store's own name.
            if (S_ISDIR(st.st_mode) && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT) && classify(path) == Kind::None)
                return fd;
            if (S_ISCHR(st.st_mode) && (std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0))
                return fd;
        }
        ::close(fd);
        if (attempt == 0 && setOddSideFileAside(path, kindOf(st.st_mode))) {
            if (flags & O_CREAT) continue;
            errno = ENOENT;
            return -1;
        }
        noteRefusal(path, std::string(path) + " is not a regular file (" + kindOf(st.st_mode) + ")");
        errno = ENXIO;
        return -1;
    }
}

// ---- The journal's super-journal record ------------------------------------------------------

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// SQLite reads a super-journal name of at most mxPathname bytes (512 for the unix VFS); a
// record is the name, its length, its checksum and the magic.
constexpr std::size_t kJournalTailBytes = 16 + 1024;

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

namespace {

// The copy a name set aside beside `name` belongs to: for "<name>.foreign-<yyyyMMdd-HHmmss>",
// its "-<n>" and any "-journal", "-wal" or "-shm" after them, the stamp and n (1 without one);
// nullopt for any other name, which is never the guard's.
std::optional<std::pair<std::string, int>> setAsideCopy(const std::string& entry, const std::string& name) {
    const std::string prefix = name + ".foreign-";
    if (entry.size() < prefix.size() + 15 || entry.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = entry.substr(prefix.size());
    for (const char* suffix : kSuffixes) {
        const std::string s = suffix;
        if (rest.size() > s.size() && rest.compare(rest.size() - s.size(), s.size(), s) == 0) {
            rest.resize(rest.size() - s.size());
            break;
        }
    }
    auto digits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string stamp = rest.substr(0, 15);
    if (stamp[8] != '-' || !digits(stamp.substr(0, 8)) || !digits(stamp.substr(9))) return std::nullopt;
    if (rest.size() == 15) return std::make_pair(stamp, 1);
    const std::string number = rest.substr(15);
    if (number.size() < 2 || number.size() > 4 || number[0] != '-' || !digits(number.substr(1))) return std::nullopt;
    return std::make_pair(stamp, std::stoi(number.substr(1)));
}

// Removes the copies of `path` set aside beyond the newest kSetAsideKept. Each name is removed
// as what it is: unlink never follows a link, and a folder (whatever stood at the name) stays.
void removeOldSetAsideCopies(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::map<std::pair<std::string, int>, std::vector<std::string>> copies;
    while (const dirent* entry = ::readdir(dir)) {
        if (auto copy = setAsideCopy(entry->d_name, name)) copies[*copy].push_back(entry->d_name);
    }
    ::closedir(dir);
    if (copies.size() <= static_cast<std::size_t>(kSetAsideKept)) return;
    std::size_t toRemove = copies.size() - static_cast<std::size_t>(kSetAsideKept);
    std::size_t removed = 0;
    for (auto it = copies.begin(); toRemove > 0; ++it, --toRemove) {
        for (const auto& entry : it->second) {
            const std::string file = (folder == "/" ? "" : folder) + "/" + entry;
            struct stat st{};
            if (::lstat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(file.c_str()) == 0) ++removed;
        }
    }
    if (removed > 0)
        foundation::log("SQLite guard: removed " + std::to_string(removed) + " older names set aside beside " + path +
                        ", keeping the newest " + std::to_string(kSetAsideKept));
}

}  // namespace

std::optional<std::string> setAside(const std::string& path) {
    auto target = renameToStampedName(AT_FDCWD, path, "foreign");
    if (target) removeOldSetAsideCopies(path);
    return target;
}

namespace {

// Whether the opened journal ends with a super-journal record.
bool namesSuperJournal(sqlite3_file* file) {
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 16) return false;
    const auto length = static_cast<std::size_t>(std::min<sqlite3_int64>(size, kJournalTailBytes));
    std::string tail(length, '\0');
    if (file->pMethods->xRead(file, tail.data(), static_cast<int>(length), size - static_cast<sqlite3_int64>(length)) != SQLITE_OK)
        return false;
    return superJournalNamed(tail).has_value();
}

// ---- The VFS ---------------------------------------------------------------------------------

sqlite3_vfs* gUnix = nullptr;
sqlite3_vfs gGuarded{};

int guardedXOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    // Nameless temporary files (statement journals, sorts) are the unix VFS's own.
    if (!name) return gUnix->xOpen(gUnix, name, file, flags, outFlags);
    std::shared_ptr<Store> store;
    const Kind kind = classify(name, &store);
    const bool superJournal = (flags & SQLITE_OPEN_SUPER_JOURNAL) != 0;
    if (kind == Kind::None || kind == Kind::Shm || superJournal) {
        noteRefusal(name, std::string("SQLite asked to open ") + name + ", which is none of a store's own files: refused");
        return SQLITE_CANTOPEN;
    }
    int rc = gUnix->xOpen(gUnix, name, file, flags, outFlags);
    if (rc != SQLITE_OK || kind != Kind::Journal || !namesSuperJournal(file)) return rc;
    // A journal of a multi-file commit: not this app's. SQLite would read the super-journal it
    // names (any file), wait on it (a FIFO) and delete it: the journal goes aside instead.
    file->pMethods->xClose(file);
    file->pMethods = nullptr;
    const auto keptAs = setAside(name);
    foundation::log("SQLite guard: the journal " + std::string(name) +
                    " names a super-journal, which no journal of this app does; " +
                    (keptAs ? "it is set aside as " + *keptAs + " and the store read as it is"
                            : std::string("it cannot be set aside, and the store is not used")));
    if (!keptAs) {
        noteRefusal(name, std::string(name) + " names a super-journal and cannot be set aside");
        return SQLITE_CANTOPEN;
    }
    // A journal being made for a new transaction is made afresh; a hot journal looked for is
    // gone (SQLite then reads the store as it is).
    if (flags & SQLITE_OPEN_CREATE) return gUnix->xOpen(gUnix, name, file, flags, outFlags);
    return SQLITE_CANTOPEN;
}

int guardedXDelete(sqlite3_vfs*, const char* name, int syncDir) {
    const Kind kind = classify(name);
    if (kind == Kind::Journal || kind == Kind::Wal) return gUnix->xDelete(gUnix, name, syncDir);
    noteRefusal(name ? name : "", std::string("SQLite asked to delete ") + (name ? name : "") +
                                      ", which is none of a store's side files: refused");
    return SQLITE_IOERR_DELETE;
}

int guardedXAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    *result = 0;
    const Kind kind = classify(name);
    if (kind == Kind::None) {
        // A super-journal a journal names, or any other file: absent.
        foundation::log(std::string("SQLite guard: SQLite asked about ") + (name ? name : "") +
                        ", which is none of a store's own files: answered as absent");
        return SQLITE_OK;
    }
    if (flags == SQLITE_ACCESS_EXISTS) {
        // What is there counts, a link or a FIFO too: opening it is then refused with the reason.
        struct stat st{};
        *result = ::lstat(name, &st) == 0 ? 1 : 0;
        return SQLITE_OK;
    }
    return gUnix->xAccess(gUnix, name, flags, result);
}

// The name as given when absolute, else in the working folder: never resolved through links.
int guardedXFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    std::string full = name;
    if (full.empty() || full.front() != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here)) return SQLITE_CANTOPEN;
        full = std::string(here) + "/" + full;
    }
    if (static_cast<int>(full.size()) >= size) return SQLITE_CANTOPEN;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return SQLITE_OK;
}

void registerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        gUnix = sqlite3_vfs_find("unix");
        gRealOpen = reinterpret_cast<OpenCall>(gUnix->xGetSystemCall(gUnix, "open"));
        gUnix->xSetSystemCall(gUnix, "open", reinterpret_cast<sqlite3_syscall_ptr>(guardedOpen));
        gGuarded = *gUnix;
        gGuarded.zName = kVfsName;
        gGuarded.pNext = nullptr;
        gGuarded.xOpen = guardedXOpen;
        gGuarded.xDelete = guardedXDelete;
        gGuarded.xAccess = guardedXAccess;
        gGuarded.xFullPathname = guardedXFullPathname;
        sqlite3_vfs_register(&gGuarded, 0);
    });
}

// ---- Connections -----------------------------------------------------------------------------

// The statement's start rides in the handler's own argument, so a connection needs no state
// beside it.
int pastDeadline(void* start) {
    const auto began = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(start));
    const std::int64_t ended = gWaitsEndedAt.load();
    if (ended != 0) return 1;
    return nowMilliseconds() > began + gLimitMilliseconds.load() ? 1 : 0;
}

// How many virtual-machine steps pass between two looks at the clock: a few microseconds' work.
constexpr int kStepsBetweenLooks = 1000;
constexpr int kBusyStepMilliseconds = 10;

// Waits for another process's lock in short steps, the bound riding in the argument; gives up at
// once when the waits were ended.
int busyWait(void* bound, int count) {
    if (gWaitsEndedAt.load() != 0) return 0;
    const auto limit = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(bound));
    if (static_cast<std::int64_t>(count) * kBusyStepMilliseconds >= limit) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMilliseconds));
    return gWaitsEndedAt.load() == 0 ? 1 : 0;
}

std::shared_ptr<Store> storeOf(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file) return nullptr;
    std::lock_guard lock(gStoresMutex);
    auto found = stores().find(file);
    return found == stores().end() ? nullptr : found->second;
}

// Splits a CREATE statement into its tokens: words in capitals, quoted names unquoted (in
// capitals: SQLite's names ignore case), and "(", ")" and ",". Anything else (a string, a number,
// an operator, a comment) answers nullopt: no statement of the stores' own holds one.
std::optional<std::vector<std::string>> tokens(const std::string& sql) {
    std::vector<std::string> out;
    std::size_t i = 0;
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')' || c == ',') {
            out.emplace_back(1, c);
            ++i;
        } else if (c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string name;
            ++i;
            for (;;) {
                if (i >= sql.size()) return std::nullopt;
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        name += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i++];
            }
            out.push_back(upper(name));
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
            out.push_back(upper(sql.substr(i, end - i)));
            i = end;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The column definitions of "CREATE TABLE <name> ( def , def ... )", or nullopt when the
// statement is not of that shape (a clause after the list, a parenthesis inside it).
std::optional<std::vector<std::vector<std::string>>> columnDefinitions(const std::string& sql, const std::string& table) {
    auto words = tokens(sql);
    std::string name = table;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!words || words->size() < 6 || (*words)[0] != "CREATE" || (*words)[1] != "TABLE" || (*words)[2] != name ||
        (*words)[3] != "(" || words->back() != ")")
        return std::nullopt;
    std::vector<std::vector<std::string>> definitions(1);
    for (std::size_t i = 4; i + 1 < words->size(); ++i) {
        const std::string& word = (*words)[i];
        if (word == "(" || word == ")") return std::nullopt;
        if (word == ",") {
            definitions.emplace_back();
            continue;
        }
        definitions.back().push_back(word);
    }
    for (const auto& definition : definitions)
        if (definition.empty()) return std::nullopt;
    return definitions;
}

}  // namespace

int open(const std::string& path, const Settings& settings, sqlite3** db, std::string& reason) {
    registerOnce();
    *db = nullptr;
    const bool inMemory = path == ":memory:";
    const std::string resolved = inMemory ? path : resolvedPath(path);
    if (!inMemory) {
        std::lock_guard lock(gStoresMutex);
        auto& entry = stores()[resolved];
        if (!entry) entry = std::make_shared<Store>(Store{resolved, {}, {}});
        entry->refusal.clear();
        entry->lastLogged.clear();
        entry->setAsideOddSideFiles = settings.setAsideOddSideFiles;
    }
    sqlite3* connection = nullptr;
    int rc = sqlite3_open_v2(resolved.c_str(), &connection, settings.flags, kVfsName);
    if (rc == SQLITE_OK) {
        // SQLite's advice for files from elsewhere (its "Defense Against The Dark Arts").
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, settings.maxValueBytes);
        sqlite3_limit(connection, SQLITE_LIMIT_SQL_LENGTH, 100000);
        sqlite3_limit(connection, SQLITE_LIMIT_COLUMN, 100);
        sqlite3_limit(connection, SQLITE_LIMIT_EXPR_DEPTH, 100);
        sqlite3_limit(connection, SQLITE_LIMIT_COMPOUND_SELECT, 3);
        sqlite3_limit(connection, SQLITE_LIMIT_FUNCTION_ARG, 8);
        sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(connection, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50);
        sqlite3_limit(connection, SQLITE_LIMIT_VARIABLE_NUMBER, 100);
        sqlite3_limit(connection, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
        sqlite3_busy_handler(connection, busyWait,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(settings.busyTimeoutMilliseconds)));
        startStatementClock(connection);
        rc = sqlite3_exec(connection, "PRAGMA cell_size_check = ON; PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            *db = connection;
            return SQLITE_OK;
        }
    }
    reason = connection ? describe(connection) : "out of memory";
    // A store file refused at sqlite3_open_v2 leaves the connection without its file name, by
    // which describe() finds the store: the refusal is taken from the store's own entry.
    if (!inMemory && (rc & 0xff) == SQLITE_CANTOPEN) {
        std::lock_guard lock(gStoresMutex);
        if (const auto& store = stores()[resolved]; store && !store->refusal.empty()) reason = store->refusal;
    }
    if (connection && rc == SQLITE_OK) rc = sqlite3_errcode(connection);
    sqlite3_close(connection);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

std::string resolvedPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return (resolved == "/" ? "" : resolved) + "/" + name;
}

std::optional<std::string> refusal(sqlite3* db) {
    const auto store = storeOf(db);
    if (!store) return std::nullopt;
    std::lock_guard lock(gStoresMutex);
    if (store->refusal.empty()) return std::nullopt;
    return store->refusal;
}

void clearRefusal(sqlite3* db) {
    if (const auto store = storeOf(db)) {
        std::lock_guard lock(gStoresMutex);
        store->refusal.clear();
    }
}

std::string describe(sqlite3* db) {
    // A file refused during the statement is why it failed, whatever SQLite made of it (a hot
    // journal it could not open reads as "attempt to write a readonly database" on a read-only
    // connection, as "disk I/O error" or "unable to open database file" elsewhere).
    if (auto reason = refusal(db)) return *reason;
    return sqlite3_errmsg(db);
}

bool storeMoved(sqlite3* db) {
    int moved = 0;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    if (moved != 0) return true;
    // Cut to nothing under the connection: a store asked about holds its schema, so its file
    // has a page at least (in a write-ahead log's mode too: the header that says so is written to
    // the file first). SQLite would read it as a new, empty database and fail every statement
    // on a missing table.
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = -1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK || size != 0)
        return false;
    foundation::log(std::string("SQLite guard: the store ") + sqlite3_db_filename(db, "main") +
                    " was cut to 0 bytes while open; it is answered as a store replaced");
    return true;
}

void startStatementClock(sqlite3* db) {
    clearRefusal(db);
    sqlite3_progress_handler(db, kStepsBetweenLooks, pastDeadline,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(nowMilliseconds())));
}

std::chrono::milliseconds statementTimeLimit() { return std::chrono::milliseconds(gLimitMilliseconds.load()); }

void setStatementTimeLimitForTesting(std::chrono::milliseconds limit) {
    gLimitMilliseconds = limit.count() > 0 ? limit.count() : kStatementTimeLimit.count();
}

void endWaits() {
    std::int64_t expected = 0;
    gWaitsEndedAt.compare_exchange_strong(expected, std::max<std::int64_t>(1, nowMilliseconds()));
}

bool waitsEnded() { return gWaitsEndedAt.load() != 0; }

void resumeWaitsForTesting() { gWaitsEndedAt = 0; }

std::optional<std::string> schemaRefusal(sqlite3* db, const ExpectedSchema& schema, int& rc) {
    sqlite3_stmt* query = nullptr;
    startStatementClock(db);
    rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &query, nullptr);
    if (rc != SQLITE_OK) return std::nullopt;
    auto text = [query](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
        return std::string(value ? value : "");
    };
    std::optional<std::string> found;
    while (!found && (rc = sqlite3_step(query)) == SQLITE_ROW) {
        const std::string type = text(0), name = text(1), table = text(2), sql = text(3);
        const bool noSql = sqlite3_column_type(query, 3) == SQLITE_NULL;
        if (type == "table") {
            if (schema.sequence && name == "sqlite_sequence") {
                if (sql != "CREATE TABLE sqlite_sequence(name,seq)") found = "the table sqlite_sequence as " + sql;
                continue;
            }
            const auto expected = std::find_if(schema.tables.begin(), schema.tables.end(),
                                               [&name](const ExpectedTable& t) { return t.name == name; });
            if (expected == schema.tables.end()) {
                if (!schema.onlyListed) found = "the table " + name;
                continue;
            }
            const auto definitions = columnDefinitions(sql, name);
            if (!definitions) {
                found = "the table " + name + " as " + sql;
                continue;
            }
            std::vector<std::vector<std::string>> allowed;
            for (const auto& column : expected->columns) allowed.push_back(*tokens(column));
            std::vector<bool> seen(allowed.size(), false);
            for (const auto& definition : *definitions) {
                const auto match = std::find(allowed.begin(), allowed.end(), definition);
                if (match == allowed.end() || seen[static_cast<std::size_t>(match - allowed.begin())]) {
                    std::string words;
                    for (const auto& word : definition) words += (words.empty() ? "" : " ") + word;
                    found = "the column definition " + name + ": " + words;
                    break;
                }
                seen[static_cast<std::size_t>(match - allowed.begin())] = true;
            }
            if (!found && expected->allColumns && std::find(seen.begin(), seen.end(), false) != seen.end())
                found = "the table " + name + " without all of its columns";
        } else if (type == "index") {
            // Only the indexes SQLite makes for a table's keys; an index of the file's own would
            // compute its expressions at every write.
            const bool listed = std::any_of(schema.tables.begin(), schema.tables.end(),
                                            [&table](const ExpectedTable& t) { return t.name == table; });
            if (schema.onlyListed && !listed) continue;
            const bool ours = noSql && name.rfind("sqlite_autoindex_" + table + "_", 0) == 0 &&
                              std::any_of(schema.tables.begin(), schema.tables.end(),
                                          [&table](const ExpectedTable& t) { return t.name == table; });
            if (!ours) found = "the index " + name;
        } else {
            found = "the " + type + " " + name;
        }
    }
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(query);
    return found;
}

int schemaVersion(sqlite3* db) {
    sqlite3_stmt* query = nullptr;
    startStatementClock(db);
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        version = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    return version;
}

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::optional<std::string> superJournalNamed(const std::string& tail) {
    if (tail.size() < 16) return std::nullopt;
    const auto* end = reinterpret_cast<const unsigned char*>(tail.data()) + tail.size();
    if (std::memcmp(end - 8, kJournalMagic, 8) != 0) return std::nullopt;
    // The record's magic is there: the journal is one of a multi-file commit, whatever its name.
    const std::uint32_t length = be32(end - 16);
    if (length == 0 || length > tail.size() - 16) return std::string();
    return tail.substr(tail.size() - 16 - length, length);
}

}  // namespace platform::foundation::sqliteguard
