#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::UserDefaults: stands in for the phone's standard user defaults.
// Reproduced: one application domain of property-list values kept in memory and stored as a
//   binary property list at <home>/Library/Preferences/<bundle identifier>.plist; typed reads
//   that coerce as the phone's do (integerForKey of "12abc" is 12, of YES is 1, of an array 0);
//   setting null removes the key; synchronize() writes at once; other changes are written by
//   a background save kSaveDelay seconds after the first unsaved change (on the dispatch
//   clock) and at process exit; the read-only global domain's "AppleLanguages" (the
//   preferred languages) when the application domain has no such key.
// Writes are atomic and reach the disk before synchronize() answers YES (temporary file,
//   flush, rename, folder flush): a run marker stored and synchronised survives a crash.
// A value that is not a property list (an object, a null inside an array) is refused with a
//   log line and changes nothing. A damaged file is moved aside (".damaged-<time>" beside it,
//   never overwritten), logged once, and the defaults start empty.
// Left out: other domains, registered defaults, change notifications, other processes'
//   changes (no caller needs them).
// Thread-safe. Tests: tests/platform/foundation/UserDefaultsTest.cpp
class UserDefaults {
public:
    static constexpr double kSaveDelay = 1.0;

    // The application's defaults, read from disk on first use.
    static UserDefaults& standardUserDefaults();
    // Forgets the in-memory state, unsaved changes included, and cancels a pending save; the
    // next access reads the file again (from the current sandbox). Tests use it to show what
    // reached the disk.
    static void resetForTesting();

    // The value, or nullopt when the key is absent.
    std::optional<Value> objectForKey(std::string_view key) const;
    // 0 / NO / 0.0 when absent or not numeric; strings are read from their start.
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // A string, or a number's decimal text; nullopt for anything else.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;

    // Stores the value (null removes the key). Answers NO, changing nothing, for a value that
    // is not a property list.
    bool setObject(const Value& value, std::string_view key);
    void setInteger(std::int64_t value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Writes unsaved changes now; YES when the file holds them (or there was nothing to write).
    bool synchronize();

    // The file the defaults live in.
    std::string filePath() const;

private:
    UserDefaults();
    void loadIfNeeded() const;
    void changed();
    void scheduledSave(std::uint64_t generation);
    void reset();

    mutable std::mutex mutex_;
    std::mutex writeMutex_;  // one write at a time, in the order snapshots were taken
    mutable bool loaded_ = false;
    mutable Dictionary values_;
    mutable std::string path_;
    bool dirty_ = false;
    bool saveScheduled_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace platform::foundation
