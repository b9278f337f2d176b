#include "platform/foundation/SQLiteGuard.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::foundation::sqliteguard {

namespace {

std::atomic<std::int64_t> gLimitMilliseconds{kStatementTimeLimit.count()};

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The deadline rides in the handler's own argument, so a connection needs no state beside it.
int pastDeadline(void* deadline) {
    return nowMilliseconds() > static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(deadline)) ? 1 : 0;
}

// How many virtual-machine steps pass between two looks at the clock: a few microseconds' work.
constexpr int kStepsBetweenLooks = 1000;

}  // namespace

std::optional<std::string> sideFileRefusal(const std::string& databasePath) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string path = databasePath + suffix;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return "cannot look at " + path + ": " + std::strerror(errno);
        }
        if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    }
    return std::nullopt;
}

void startStatementClock(sqlite3* db) {
    const std::int64_t deadline = nowMilliseconds() + gLimitMilliseconds.load();
    sqlite3_progress_handler(db, kStepsBetweenLooks, pastDeadline,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(deadline)));
}

std::chrono::milliseconds statementTimeLimit() { return std::chrono::milliseconds(gLimitMilliseconds.load()); }

void setStatementTimeLimitForTesting(std::chrono::milliseconds limit) {
    gLimitMilliseconds = limit.count() > 0 ? limit.count() : kStatementTimeLimit.count();
}

std::optional<std::string> triggerOrView(sqlite3* db, int& rc) {
    sqlite3_stmt* query = nullptr;
    startStatementClock(db);
    rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') LIMIT 1", -1,
                            &query, nullptr);
    if (rc != SQLITE_OK) return std::nullopt;
    std::optional<std::string> found;
    rc = sqlite3_step(query);
    if (rc == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        found = std::string("the ") + (type ? type : "") + " " + (name ? name : "");
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(query);
    return found;
}

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

}  // namespace platform::foundation::sqliteguard
