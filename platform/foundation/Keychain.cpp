#include "platform/foundation/Keychain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/SetAside.h"

namespace platform::foundation {

namespace {

constexpr const char* kItemsKey = "items";

std::mutex& processMutex() {
    static std::mutex mutex;
    return mutex;
}

// Holds the process lock and an advisory lock on "<store>.lock" while one call reads, changes
// and writes the store, so neither another thread nor another process can interleave. The store's
// folder is opened once, and the lock and the store are opened in it without following a link
// and without blocking: a link, FIFO or folder at either name is set aside (AppFileRead.h), never
// opened, created through nor waited on.
class StoreLock {
public:
    explicit StoreLock(const std::string& storePath) : guard_(processMutex()) {
        const std::filesystem::path store(storePath);
        std::error_code ignored;
        std::filesystem::create_directories(store.parent_path(), ignored);
        const std::string parent = store.parent_path().string();
        folder_ = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) return;
        const std::string name = store.filename().string() + ".lock";
        for (int round = 0; round < 4 && fd_ < 0; ++round) {
            if (!setAsideUnlessOwnFile(folder_, name, storePath + ".lock", "; a fresh lock made")) break;
            fd_ = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
            struct stat st{};
            if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !isOwnRegularFile(st))) {
                // Swapped between the check and the open: set aside at the next round.
                ::close(fd_);
                fd_ = -1;
            }
        }
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
        if (folder_ >= 0) ::close(folder_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // The store's folder, opened once; -1 when it could not be.
    int folder() const { return folder_; }

private:
    std::lock_guard<std::mutex> guard_;
    int folder_ = -1;
    int fd_ = -1;
};

bool isControlKey(const std::string& key) {
    return key.starts_with("r_") || key.starts_with("m_") || key.starts_with("u_");
}

bool isKnownAccessibility(const Value& value) {
    const auto* text = value.asString();
    if (!text) return false;
    for (const char* known : {kSecAttrAccessibleWhenUnlocked, kSecAttrAccessibleAfterFirstUnlock, kSecAttrAccessibleAlways,
                              kSecAttrAccessibleWhenUnlockedThisDeviceOnly,
                              kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly, kSecAttrAccessibleAlwaysThisDeviceOnly}) {
        if (*text == known) return true;
    }
    return false;
}

// The class check every call starts with.
OSStatus checkClass(const Dictionary& query) {
    const auto found = query.find(kSecClass);
    if (found == query.end() || !found->second.isString()) return errSecParam;
    if (*found->second.asString() != kSecClassGenericPassword) return errSecUnimplemented;
    return errSecSuccess;
}

// Attribute values an item may hold, and the two attributes with rules of their own.
OSStatus checkAttributes(const Dictionary& attributes) {
    for (const auto& [key, value] : attributes) {
        if (isControlKey(key)) continue;
        if (key == kSecValueData) {
            if (!value.isData()) return errSecParam;
        } else if (key == kSecAttrAccessible) {
            if (!isKnownAccessibility(value)) return errSecParam;
        } else if (!(value.isString() || value.isNumber() || value.isDate() || value.isData())) {
            return errSecParam;
        }
    }
    return errSecSuccess;
}

bool matches(const Dictionary& item, const Dictionary& query) {
    for (const auto& [key, value] : query) {
        if (isControlKey(key) || key == kSecValueData) continue;
        const auto found = item.find(key);
        if (found == item.end() || !(found->second == value)) return false;
    }
    return true;
}

// What makes an item unique among generic passwords.
std::tuple<std::string, std::string, std::string> primaryKey(const Dictionary& item) {
    auto text = [&item](const char* key) {
        const auto found = item.find(key);
        return found == item.end() ? std::string() : found->second.stringValue();
    };
    return {text(kSecAttrService), text(kSecAttrAccount), text(kSecAttrAccessGroup)};
}

bool hasDuplicateKeys(const Array& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (primaryKey(*items[i].asDictionary()) == primaryKey(*items[j].asDictionary())) return true;
        }
    }
    return false;
}

// A store that cannot be parsed is kept for inspection, never silently overwritten: a second
// damaged store within the same second takes the next free name rather than the first one's.
void setDamagedStoreAside(const std::string& path) {
    if (const auto aside = renameToStampedName(AT_FDCWD, path, "damaged"))
        log("Keychain store " + path + " is damaged; moved to " + *aside + " and starting empty");
    else
        log("Keychain store " + path + " is damaged and cannot be moved aside (" + std::strerror(errno) +
            "); starting empty");
}

// A save writes "<store>.tmp-" + six random characters and renames it over the store, all under
// the store's lock; so a file of that name seen under the lock is no write in progress but the
// leftover of a process killed mid-save, and goes.
void removeAbandonedSaves(const std::string& path) {
    const std::filesystem::path store(path);
    const std::string prefix = store.filename().string() + ".tmp-";
    std::error_code error;
    for (std::filesystem::directory_iterator it(store.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
    }
}

// The store's items; nullopt when the file exists but cannot be read. Called under the store's
// lock. A link, FIFO or folder at the store's name is set aside and the store reads as empty.
std::optional<Array> loadItems(const std::string& path, const StoreLock& lock) {
    if (lock.folder() < 0) return std::nullopt;
    removeAbandonedSaves(path);
    const int fd = openAppFileAt(lock.folder(), std::filesystem::path(path).filename().string(), path);
    if (fd < 0) {
        if (errno == ENOENT) return Array{};
        return std::nullopt;
    }
    Data bytes;
    std::uint8_t buffer[8192];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);

    auto root = PropertyListSerialization::propertyListWithData(bytes);
    const Array* items = root ? (*root)[kItemsKey].asArray() : nullptr;
    bool wellFormed = items != nullptr;
    if (items) {
        for (const auto& item : *items) wellFormed = wellFormed && item.isDictionary();
    }
    if (!wellFormed) {
        setDamagedStoreAside(path);
        return Array{};
    }
    return *items;
}

bool writeAll(int fd, const Data& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the store to a private temporary file beside it and renames it over the old one, so
// a reader sees the old store or the new one, never a part.
bool saveItems(const std::string& path, const Array& items) {
    const auto bytes = PropertyListSerialization::dataWithPropertyList(Value(Dictionary{{kItemsKey, items}}),
                                                                       PropertyListFormat::XML);
    if (!bytes) return false;
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, *bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// One answer of a search, shaped by the query's return keys; null when nothing is asked.
Value answerFor(const Dictionary& item, bool returnData, bool returnAttributes) {
    const Value data = item.count(kSecValueData) ? item.at(kSecValueData) : Value(Data{});
    if (returnAttributes) {
        Dictionary attributes = item;
        if (!returnData) attributes.erase(kSecValueData);
        else attributes[kSecValueData] = data;
        return attributes;
    }
    if (returnData) return data;
    return {};
}

}  // namespace

std::string Keychain::storePath() {
    if (const char* path = std::getenv("SNAPORA_KEYCHAIN"); path && *path) return path;
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : ".") + "/.local/share";
    }
    return base + "/snapora-keychain.plist";
}

OSStatus SecItemAdd(const Dictionary& attributes, Value* result) {
    if (result) *result = Value();
    if (OSStatus status = checkClass(attributes); status != errSecSuccess) return status;
    if (OSStatus status = checkAttributes(attributes); status != errSecSuccess) return status;

    Dictionary item;
    for (const auto& [key, value] : attributes) {
        if (!isControlKey(key)) item[key] = value;
    }
    if (!item.count(kSecAttrAccessible)) item[kSecAttrAccessible] = kSecAttrAccessibleWhenUnlocked;
    if (!item.count(kSecValueData)) item[kSecValueData] = Data{};
    const Date now = Date::now();
    item[kSecAttrCreationDate] = now;
    item[kSecAttrModificationDate] = now;

    const std::string path = Keychain::storePath();
    StoreLock lock(path);
    auto items = loadItems(path, lock);
    if (!items) return errSecIO;
    for (const auto& existing : *items) {
        if (primaryKey(*existing.asDictionary()) == primaryKey(item)) return errSecDuplicateItem;
    }
    items->push_back(item);
    return saveItems(path, *items) ? errSecSuccess : errSecIO;
}

OSStatus SecItemCopyMatching(const Dictionary& query, Value* result) {
    if (result) *result = Value();
    if (OSStatus status = checkClass(query); status != errSecSuccess) return status;
    auto option = [&query](const char* key) {
        const auto found = query.find(key);
        return found == query.end() ? Value() : found->second;
    };
    const Value limit = option(kSecMatchLimit);
    const bool all = limit.isString() ? *limit.asString() == kSecMatchLimitAll : limit.integerValue() > 1;
    const bool returnData = option(kSecReturnData).boolValue();
    const bool returnAttributes = option(kSecReturnAttributes).boolValue();

    const std::string path = Keychain::storePath();
    Array answers;
    {
        StoreLock lock(path);
        auto items = loadItems(path, lock);
        if (!items) return errSecIO;
        for (const auto& item : *items) {
            if (!matches(*item.asDictionary(), query)) continue;
            answers.push_back(answerFor(*item.asDictionary(), returnData, returnAttributes));
            if (!all) break;
        }
    }
    if (answers.empty()) return errSecItemNotFound;
    if (result && (returnData || returnAttributes)) *result = all ? Value(answers) : answers.front();
    return errSecSuccess;
}

OSStatus SecItemUpdate(const Dictionary& query, const Dictionary& attributesToUpdate) {
    if (OSStatus status = checkClass(query); status != errSecSuccess) return status;
    if (attributesToUpdate.count(kSecClass)) return errSecParam;
    if (OSStatus status = checkAttributes(attributesToUpdate); status != errSecSuccess) return status;

    const std::string path = Keychain::storePath();
    StoreLock lock(path);
    auto items = loadItems(path, lock);
    if (!items) return errSecIO;
    bool found = false;
    const Date now = Date::now();
    for (auto& entry : *items) {
        Dictionary& item = *entry.asDictionary();
        if (!matches(item, query)) continue;
        found = true;
        for (const auto& [key, value] : attributesToUpdate) {
            if (!isControlKey(key)) item[key] = value;
        }
        item[kSecAttrModificationDate] = now;
    }
    if (!found) return errSecItemNotFound;
    if (hasDuplicateKeys(*items)) return errSecDuplicateItem;
    return saveItems(path, *items) ? errSecSuccess : errSecIO;
}

OSStatus SecItemDelete(const Dictionary& query) {
    if (OSStatus status = checkClass(query); status != errSecSuccess) return status;
    const std::string path = Keychain::storePath();
    StoreLock lock(path);
    auto items = loadItems(path, lock);
    if (!items) return errSecIO;
    const auto before = items->size();
    std::erase_if(*items, [&query](const Value& item) { return matches(*item.asDictionary(), query); });
    if (items->size() == before) return errSecItemNotFound;
    return saveItems(path, *items) ? errSecSuccess : errSecIO;
}

}  // namespace platform::foundation
