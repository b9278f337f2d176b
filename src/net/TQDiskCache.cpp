/*
 * Stores data in files named by the SHA-256 of a URL's cache key, under cacheDir_, the scope and
 * one of 16 buckets. Reads and writes get their path from registeredPath, which yields nothing
 * until the scope is registered, so addScope has to come first. Reading refreshes a file's access
 * time, on which expiry depends. Emptying a scope moves its folder to the temporary directory and
 * builds a new one. scopesMutex_ guards the set of scopes, and methods that call addScope do so
 * without holding it.
 */
#include "net/TQDiskCache.h"

#include <algorithm>
#include <cmath>

#include "net/SPXClient.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"

using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::log;

namespace {

// Bounds the search for a free name in moveToTemporaryFolder.
constexpr int kMaxTemporaryNameTries = 1000;

std::mutex gSharedMutex;
std::shared_ptr<TQDiskCache> gShared;

// The cache key of a URL text: the first occurrence of the resource base (else of the previous
// one) and the character after it become "http://".
std::string cacheKeyForURLText(std::string_view text) {
    for (const std::string& base : {SPXClient::getBaseResURL(), SPXClient::getPrevBaseResURL()}) {
        // An empty base would be found at position 0 of any text and cost it its first character.
        if (base.empty()) continue;
        const std::size_t at = text.find(base);
        if (at == std::string_view::npos) continue;
        // The minimum covers a text that ends with the base, where no character follows.
        const std::size_t end = std::min(text.size(), at + base.size() + 1);
        std::string key(text.substr(0, at));
        key += "http://";
        key += text.substr(end);
        return key;
    }
    return std::string(text);
}

}  // namespace

// Touches no disk and registers no scope; registerInitialScopes has to follow before paths can be
// had.
TQDiskCache::TQDiskCache(std::string cacheDir, std::string className)
    : cacheDir_(std::move(cacheDir)), className_(std::move(className)) {}

void TQDiskCache::registerInitialScopes() {
    // Done before the lock below, as addScope takes scopesMutex_ itself.
    addScope(std::string(kDefaultScope));
    const auto entries = FileManager::defaultManager().contentsOfDirectoryAtPath(cacheDir_);
    if (!entries) return;
    std::lock_guard lock(scopesMutex_);
    for (const auto& name : *entries) {
        bool isDirectory = false;
        if (FileManager::defaultManager().fileExistsAtPath(cacheDir_ + "/" + name, &isDirectory) && isDirectory) {
            // Folders left by earlier runs become valid scopes again; plain files in the cache
            // folder are passed over.
            scopes_.insert(name);
        }
    }
}

std::shared_ptr<TQDiskCache> TQDiskCache::sharedDiskCache() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared.reset(new TQDiskCache(platform::foundation::Sandbox::current().caches() + "/TQDiskCache", "TQDiskCache"));
        // Still under gSharedMutex, so no other caller gets the cache before its scopes are
        // registered.
        gShared->registerInitialScopes();
    }
    return gShared;
}

// Allocating yields the shared cache, and copying below yields the object itself, so neither makes
// a second cache.
std::shared_ptr<TQDiskCache> TQDiskCache::allocWithZone(void*) { return sharedDiskCache(); }

std::shared_ptr<TQDiskCache> TQDiskCache::copyWithZone(void*) {
    return std::static_pointer_cast<TQDiskCache>(shared_from_this());
}

void TQDiskCache::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    // Holders of the old pointer keep their cache; the next sharedDiskCache call makes a new one
    // from the sandbox current then.
    gShared.reset();
}

std::string TQDiskCache::errorDescription(const platform::foundation::Error* error) {
    if (!error) return "(null)";
    return "Error Domain=" + error->domain + " Code=" + std::to_string(error->code) + " \"" +
           error->localizedDescription() + "\"";
}

// Builds the prefix of log lines: class TQDiskCache, selector "addScope:" and category "Privates"
// give "-[TQDiskCache(Privates) addScope:]"; an empty category leaves out the brackets.
std::string TQDiskCache::methodName(std::string_view selector, std::string_view category) const {
    std::string name = "-[" + className_;
    if (!category.empty()) name += "(" + std::string(category) + ")";
    return name + " " + std::string(selector) + "]";
}

bool TQDiskCache::createBuckets(const std::string& scopePath, std::string_view selector) const {
    const auto& files = FileManager::defaultManager();
    // One bucket for each hex digit that a hashed file name can end in. The first failure ends the
    // loop and leaves the buckets made so far to the caller.
    for (int digit = 0; digit < 16; ++digit) {
        const std::string bucket = scopePath + "/" + kBucketDigits[digit];
        Error error;
        if (!files.createDirectoryAtPath(bucket, true, &error)) {
            log(methodName(selector) + " mkdir(" + bucket + ") error: " + errorDescription(&error));
            return false;
        }
    }
    return true;
}

// True means newly registered; a scope already known gives false, just as a failure does. The lock
// is held while the folders are made, so two threads cannot set up the same scope at once.
bool TQDiskCache::addScope(const Scope& scope) {
    if (!scope) return false;
    std::lock_guard lock(scopesMutex_);
    if (scopes_.count(*scope)) return false;
    const std::string scopePath = pathForScope(scope);
    const auto& files = FileManager::defaultManager();
    Error error;
    if (!files.createDirectoryAtPath(scopePath, true, &error)) {
        // Something that is no folder stands in the way; it is not ours to remove.
        log(methodName("addScope:") + " mkdir(" + scopePath + ") error: " + errorDescription(&error));
        return false;
    }
    if (!createBuckets(scopePath, "addScope:")) {
        // A half-made folder left behind would be registered by registerInitialScopes at the next
        // start, with buckets missing.
        files.removeItemAtPath(scopePath);
        return false;
    }
    scopes_.insert(*scope);
    return true;
}

bool TQDiskCache::isValidScope(const Scope& scope) const {
    std::lock_guard lock(scopesMutex_);
    return scopes_.count(scopeName(scope)) > 0;
}

std::vector<std::string> TQDiskCache::scopes() const {
    std::lock_guard lock(scopesMutex_);
    // A copy, so callers can go through the names without the lock while scopes come and go.
    return {scopes_.begin(), scopes_.end()};
}

std::string TQDiskCache::pathForScope(const Scope& scope) const { return cacheDir_ + "/" + scopeName(scope); }

std::string TQDiskCache::pathForFileName(const std::string& scope, const std::string& fileName) const {
    // The last character picks the bucket: a name ending in "7" lies in folder "7" of its scope.
    // The name must not be empty, which a SHA-256 in hex never is.
    return cacheDir_ + "/" + scope + "/" + fileName.back() + "/" + fileName;
}

std::optional<std::string> TQDiskCache::registeredPath(const std::optional<URL>& url, const std::string& scope) const {
    // The common check of the reading and writing methods: no URL or an unregistered scope gives
    // no path. A path returned does not mean that the file exists.
    if (!url || !isValidScope(scope)) return std::nullopt;
    return pathForFileName(scope, platform::foundation::sha256Hex(cacheKeyForURLText(url->absoluteString())));
}

std::optional<std::string> TQDiskCache::pathForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const {
    return registeredPath(url, scopeName(scope));
}

bool TQDiskCache::isCachedForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const {
    // monitor_ is taken before scopesMutex_, which isValidScope locks further down; code that
    // needs both must keep this order.
    std::lock_guard lock(monitor_);
    const auto path = pathForRemoteURL_scope(url, scope);
    return path && FileManager::defaultManager().fileExistsAtPath(*path);
}

bool TQDiskCache::setData_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url,
                                             const Scope& scope) {
    // A missing value is refused, but present data of zero length is still written.
    if (!data) return false;
    const auto path = pathForRemoteURL_scope(url, scope);
    if (!path) return false;
    Error error;
    if (!FileManager::defaultManager().writeDataAtomically(*path, *data, &error)) {
        log(methodName("setData:forRemoteURL:scope:") + " write error: " + errorDescription(&error));
        return false;
    }
    return true;
}

bool TQDiskCache::setDataDeferred_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url,
                                                     const Scope& scope) {
    if (!data) return false;
    const auto path = pathForRemoteURL_scope(url, scope);
    if (!path) return false;
    Error error;
    // Differs from setData_forRemoteURL_scope in the deferred durability; one syncScope after a
    // batch of such writes can then serve them all.
    if (!FileManager::defaultManager().writeDataAtomically(*path, *data, &error, FileManager::Durability::Deferred)) {
        log(methodName("setData:forRemoteURL:scope:") + " write error: " + errorDescription(&error));
        return false;
    }
    return true;
}

bool TQDiskCache::syncScope(const Scope& scope) {
    Error error;
    // The sync is asked for the file system holding the scope's path, not for single files, and
    // the scope need not be registered.
    if (!FileManager::defaultManager().syncFileSystemAtPath(pathForScope(scope), &error)) {
        log(methodName("syncScope:") + " error: " + errorDescription(&error));
        return false;
    }
    return true;
}

bool TQDiskCache::setImage_forRemoteURL_scope(const ImagePtr& image, const std::optional<URL>& url,
                                              const Scope& scope) {
    if (!image) return false;
    // An image that cannot be turned into PNG arrives as missing data and gives false.
    return setData_forRemoteURL_scope(platform::graphics::imagePNGRepresentation(*image), url, scope);
}

std::optional<TQDiskCache::Data> TQDiskCache::dataForRemoteURL_scope(const std::optional<URL>& url,
                                                                      const Scope& scope) {
    const auto path = pathForRemoteURL_scope(url, scope);
    if (!path) return std::nullopt;
    auto data = FileManager::defaultManager().contentsAtPath(*path);
    if (!data) return std::nullopt;
    // Marks the file as recently used, so deleting by age or count spares it longer. A failure
    // here is logged and the data still returned.
    if (const int failure = updateAccessTime(*path)) {
        log(methodName("dataForRemoteURL:scope:") + " utime error (" + std::to_string(failure) + ")");
    }
    return data;
}

TQDiskCache::ImagePtr TQDiskCache::imageForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) {
    const auto path = pathForRemoteURL_scope(url, scope);
    if (!path) return nullptr;
    const auto data = FileManager::defaultManager().contentsAtPath(*path);
    if (!data) return nullptr;
    auto image = platform::graphics::Image::imageWithData(*data);
    // Data that does not decode leaves the access time alone, so such a file goes on ageing.
    if (!image) return nullptr;
    if (const int failure = updateAccessTime(*path)) {
        log(methodName("imageForRemoteURL:scope:") + " utime error (" + std::to_string(failure) + ")");
    }
    return image;
}

bool TQDiskCache::moveToTemporaryFolder(const std::string& path, std::string* failure) const {
    const auto& files = FileManager::defaultManager();
    const std::string tmp = platform::foundation::Sandbox::current().tmp();
    // Taken once, so the attempts share one stem: "1700000000", then "1700000000-1", up to
    // "1700000000-999".
    const long seconds = static_cast<long>(std::floor(Date::now().timeIntervalSince1970()));
    Error error;
    for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
        std::string target = tmp + "/" + std::to_string(seconds);
        if (attempt > 0) target += "-" + std::to_string(attempt);
        if (files.moveItemAtPath_toPath(path, target, &error)) return true;
        // Another number helps only against a name already taken; other errors end the search at
        // once. In both cases the last error is the one reported.
        if (error.code != platform::foundation::kFileWriteFileExistsError) break;
    }
    *failure = errorDescription(&error);
    return false;
}

void TQDiskCache::emptyScope(const Scope& scope) {
    const std::string name = scopeName(scope);
    const std::string scopePath = pathForScope(name);
    // Stays true when there is no folder to move, so the name is still dropped from the set and
    // addScope makes the folders anew.
    bool moved = true;
    if (FileManager::defaultManager().fileExistsAtPath(scopePath)) {
        std::string failure;
        moved = moveToTemporaryFolder(scopePath, &failure);
        if (!moved) log(methodName("emptyScope:") + " mv error: " + failure);
    }
    std::vector<std::string> nested;
    {
        std::lock_guard lock(scopesMutex_);
        // After a failed move the scope stays registered, which makes the addScope below do
        // nothing.
        if (moved) scopes_.erase(name);
        for (const auto& other : scopes_) {
            // Compares one character beyond the name, the slash: for "a", the scope "a/b" matches
            // and "ab" does not.
            if (other.size() > name.size() && other.compare(0, name.size() + 1, name + "/") == 0) nested.push_back(other);
        }
    }
    addScope(name);
    // Nested scopes lost their folders with the move but are still registered, so addScope would
    // skip them; their buckets are made directly.
    for (const auto& other : nested) createBuckets(pathForScope(other), "emptyScope:");
}
