#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SetAside.h"
#include "platform/foundation/UserDefaultsDamage.h"

namespace platform::foundation {
namespace {

constexpr const char* kFallbackBundleIdentifier = "com.snapora.app";
constexpr const char* kAppleLanguagesKey = "AppleLanguages";

std::string defaultsFilePath() {
    std::string identifier;
    if (auto bundle = Bundle::mainBundle()) identifier = bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
    if (identifier.empty() || identifier.find('/') != std::string::npos) identifier = kFallbackBundleIdentifier;
    return Sandbox::current().preferences() + "/" + identifier + ".plist";
}

// Reads the file; a damaged one is moved aside so that the next save cannot destroy it, and
// `damaged` says so.
Dictionary readDefaultsFile(const std::string& path, bool& damaged) {
    damaged = false;
    Error error;
    auto value = PropertyListSerialization::propertyListWithContentsOfFile(path, &error);
    if (value && value->isDictionary()) return std::move(*value->asDictionary());
    // Missing, or what stood at the name was no file of the app's (a link, FIFO or folder, set
    // aside by the read): no preferences yet, nothing damaged.
    if (!value && error.code == kFileReadNoSuchFileError) return {};
    damaged = true;

    const std::string reason = value ? "not a dictionary" : error.userInfo["NSDebugDescription"].stringValue();
    // Renamed only inside the preferences folder the app made, never in one a link stands for,
    // and never over an earlier damaged copy.
    std::optional<std::string> aside;
    int failure = ELOOP;
    if (ensureAppFolderOf(path)) {
        aside = renameToStampedName(AT_FDCWD, path, "damaged");
        failure = errno;
    }
    if (!aside) {
        log("UserDefaults: damaged preferences file " + path + " (" + reason + ") could not be moved aside (" +
            std::strerror(failure) + "); starting with empty defaults");
    } else {
        log("UserDefaults: damaged preferences file " + path + " (" + reason + ") moved to " + *aside +
            "; starting with empty defaults");
    }
    return {};
}

// Whether the defaults in memory were read from a damaged file (set aside, the defaults empty).
std::atomic<bool>& readFromDamagedFile() {
    static std::atomic<bool> damaged{false};
    return damaged;
}

// Set while the exit hook saves: the log may already be gone then.
std::atomic<bool> exiting{false};

UserDefaults*& instance() {
    static UserDefaults* shared = nullptr;
    return shared;
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: background saves and the exit save may still reach it.
        instance() = new UserDefaults();
        // Made before the exit hook is registered, so it is still alive when the hook runs.
        (void)FileManager::defaultManager();
        std::atexit([] {
            exiting = true;
            instance()->synchronize();
        });
    });
    return *instance();
}

void UserDefaults::resetForTesting() { standardUserDefaults().reset(); }

void UserDefaults::reset() {
    std::lock_guard writing(writeMutex_);
    std::lock_guard lock(mutex_);
    values_.clear();
    loaded_ = false;
    readFromDamagedFile().store(false);
    dirty_ = false;
    saveScheduled_ = false;
    ++generation_;
}

void UserDefaults::loadIfNeeded() const {
    if (loaded_) return;
    path_ = defaultsFilePath();
    bool damaged = false;
    values_ = readDefaultsFile(path_, damaged);
    readFromDamagedFile().store(damaged);
    loaded_ = true;
}

std::string UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return path_;
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        if (auto it = values_.find(key); it != values_.end()) return it->second;
    }
    if (key == kAppleLanguagesKey) {
        Array languages;
        for (auto& language : Locale::preferredLanguages()) languages.emplace_back(std::move(language));
        return Value(std::move(languages));
    }
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    return objectForKey(key).value_or(Value()).integerValue();
}

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).value_or(Value()).boolValue(); }

double UserDefaults::doubleForKey(std::string_view key) const {
    return objectForKey(key).value_or(Value()).doubleValue();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value || !(value->isString() || value->isNumber())) return std::nullopt;
    return value->stringValue();
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value || !value->isData()) return std::nullopt;
    return *value->asData();
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value || !value->isArray()) return std::nullopt;
    return std::move(*value->asArray());
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return std::move(*value->asDictionary());
}

bool UserDefaults::setObject(const Value& value, std::string_view key) {
    if (value.isNull()) {
        removeObjectForKey(key);
        return true;
    }
    if (!PropertyListSerialization::propertyListIsValid(value)) {
        log("UserDefaults: refused a value that is not a property list for key \"" + std::string(key) +
            "\": " + value.description());
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        values_.insert_or_assign(std::string(key), value);
    }
    changed();
    return true;
}

void UserDefaults::setInteger(std::int64_t value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(Value(value), key); }

void UserDefaults::removeObjectForKey(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        auto it = values_.find(key);
        if (it == values_.end()) return;
        values_.erase(it);
    }
    changed();
}

// Marks unsaved changes and, unless a save is already on its way, schedules one.
void UserDefaults::changed() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        dirty_ = true;
        if (saveScheduled_) return;
        saveScheduled_ = true;
        generation = generation_;
    }
    dispatch::DispatchQueue::global(dispatch::Priority::Background)->after(kSaveDelay, [this, generation] {
        scheduledSave(generation);
    });
}

void UserDefaults::scheduledSave(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;  // reset since: the changes were dropped
        saveScheduled_ = false;
    }
    synchronize();
}

bool UserDefaults::synchronize() {
    std::lock_guard writing(writeMutex_);
    Dictionary snapshot;
    std::string path;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return true;
        snapshot = values_;
        path = path_;
        generation = generation_;
        dirty_ = false;
    }
    Error error;
    if (PropertyListSerialization::writeToFile_atomically(Value(std::move(snapshot)), path, true,
                                                          PropertyListFormat::Binary, &error)) {
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_) dirty_ = true;  // try again with the next save
    }
    if (!exiting) log("UserDefaults: could not save " + path + ": " + error.localizedDescription());
    return false;
}

bool userDefaultsWereReadFromDamagedFile() {
    (void)UserDefaults::standardUserDefaults().filePath();  // reads the file when it was not read yet
    return readFromDamagedFile().load();
}

}  // namespace platform::foundation
