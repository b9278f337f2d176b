/*
 * Stores data on disk under a scope folder and a hash of the URL, and uses each file's access time
 * as its record of last use. Reads, writes and single removals go through pathForRemoteURL_scope,
 * which resolves a nil scope to the default and refuses an unregistered one. The mutex guards only
 * the scope list and the default, not the file work on entries. It isn't recursive, so scopeName,
 * registeredScopes and addScope, which take it themselves, must be called without holding it.
 */
#include "net/SPXDiskCache.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <thread>

#include "net/SPXLocalNotificationManager.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::log;

namespace {

// Guards the creation and replacement of the shared object, not its contents.
std::mutex gSharedMutex;
std::shared_ptr<SPXDiskCache> gShared;

bool expiresAfterLastRead(const std::string& scope) {
    return scope == "ListDataStore" || scope == "UnAuthorizedListDataStoreScope";
}

// Seconds since 1970 of the file's last access; nullopt when it cannot be read.
std::optional<double> lastAccess(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // The nanoseconds keep the fraction: 500,000,000 of them add 0.5.
    return static_cast<double>(info.st_atim.tv_sec) + info.st_atim.tv_nsec / 1e9;
}

std::string describe(const Error& error) {
    return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" +
           error.localizedDescription() + "\"";
}

}  // namespace

SPXDiskCache::SPXDiskCache() : cacheDir_(platform::foundation::Sandbox::current().caches() + "/snapora") {
    const auto& files = FileManager::defaultManager();
    const auto entries = files.contentsOfDirectoryAtPath(cacheDir_);
    // A root that can't be listed leaves no scopes; the constructor doesn't create it.
    if (!entries) return;
    for (const auto& name : *entries) {
        bool isDirectory = false;
        if (files.fileExistsAtPath(cacheDir_ + "/" + name, &isDirectory) && isDirectory) gScopes_.push_back(name);
    }
}

std::shared_ptr<SPXDiskCache> SPXDiskCache::sharedDiskCache() {
    std::lock_guard lock(gSharedMutex);
    // The constructor is private, which rules out std::make_shared here.
    if (!gShared) gShared.reset(new SPXDiskCache());
    return gShared;
}

void SPXDiskCache::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    // Holders of the old object keep it; the next sharedDiskCache call builds another and scans
    // the folders again.
    gShared.reset();
}

std::optional<std::string> SPXDiskCache::scopeName(const Scope& scope) const {
    if (scope) return scope;
    std::lock_guard lock(mutex_);
    return mDefaultScope_;
}

std::vector<std::string> SPXDiskCache::registeredScopes() const {
    // Returns a copy, so callers can walk it while the list changes.
    std::lock_guard lock(mutex_);
    return gScopes_;
}

void SPXDiskCache::setDefaultScope(const std::string& scope) {
    {
        // The lock ends before addScope, which takes the same mutex and would otherwise deadlock.
        // The default stays set even if the folder can't be made; nil-scope calls are then refused
        // as unregistered.
        std::lock_guard lock(mutex_);
        mDefaultScope_ = scope;
    }
    addScope(scope);
}

bool SPXDiskCache::addScope(const Scope& scope) {
    if (!scope) return false;
    // Held from the search to the insertion, so two callers can't register one name twice. The
    // name goes in only once its folder has been made.
    std::lock_guard lock(mutex_);
    if (std::find(gScopes_.begin(), gScopes_.end(), *scope) != gScopes_.end()) return false;
    Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(cacheDir_ + "/" + *scope, true, &error)) {
        log("create dir error = " + describe(error));
        return false;
    }
    gScopes_.push_back(*scope);
    return true;
}

bool SPXDiskCache::isValidScope(const Scope& scope) const {
    const auto name = scopeName(scope);
    if (!name) return false;
    const auto scopes = registeredScopes();
    return std::find(scopes.begin(), scopes.end(), *name) != scopes.end();
}

std::optional<std::string> SPXDiskCache::cacheDirectoryForScope(const Scope& scope) const {
    // Doesn't check registration, so callers that need a valid scope test isValidScope first.
    const auto name = scopeName(scope);
    if (!name) return std::nullopt;
    return cacheDir_ + "/" + *name;
}

std::optional<std::string> SPXDiskCache::pathForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const {
    if (!url || !isValidScope(scope)) return std::nullopt;
    // The dereference holds because a valid scope has a name, and a default once set is never
    // cleared. Hashing gives a name of fixed length without slashes; URLs that differ only in
    // their query get separate files.
    return *cacheDirectoryForScope(scope) + "/" + platform::foundation::sha256Hex(url->absoluteString());
}

bool SPXDiskCache::setData_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url,
                                              const Scope& scope) {
    const auto path = pathForRemoteURL_scope(url, scope);
    // Missing data or an unusable path returns NO silently; only a failed write is logged and
    // posted.
    if (!data || !path) return false;
    Error error;
    if (FileManager::defaultManager().writeDataAtomically(*path, *data, &error)) return true;
    log("sError = " + describe(error));
    Dictionary errorInfo{{"domain", error.domain}, {"code", error.code}, {"description", error.localizedDescription()}};
    SPXLocalNotificationManager::postNotification_sender_userInfo(
        kWriteFailedNotification, shared_from_this(), {{"url", url->absoluteString()}, {"error", errorInfo}});
    return false;
}

std::optional<SPXDiskCache::Data> SPXDiskCache::dataForRemoteURL_scope(const std::optional<URL>& url,
                                                                       const Scope& scope) {
    const auto path = pathForRemoteURL_scope(url, scope);
    if (!path) return std::nullopt;
    const auto accessed = lastAccess(*path);
    // A file that doesn't exist ends here, before any read.
    if (!accessed) return std::nullopt;
    // Tests the resolved name, so a nil scope expires too when its default is one of the two. A
    // file last used 43,201 seconds ago is deleted, one used 43,199 seconds ago is served.
    if (expiresAfterLastRead(*scopeName(scope)) &&
        Date::now().timeIntervalSince1970() - *accessed > kListDataLifetime) {
        // Only the expired file itself: a folder or link at its name is set aside whole.
        platform::foundation::removeOwnFile(*path);
        return std::nullopt;
    }
    auto data = FileManager::defaultManager().contentsAtPath(*path);
    // Set by hand because file systems may not update the access time on a read. A null argument
    // sets both access and modification time to now, which restarts the 12 hours.
    if (data) ::utime(path->c_str(), nullptr);
    return data;
}

SPXDiskCache::ImagePtr SPXDiskCache::imageForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) {
    // Counts as a read: it renews the access time and can delete an expired file.
    const auto data = dataForRemoteURL_scope(url, scope);
    return data ? platform::graphics::Image::imageWithData(*data) : nullptr;
}

bool SPXDiskCache::removeDataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) {
    const auto path = pathForRemoteURL_scope(url, scope);
    return path && platform::foundation::removeOwnFile(*path);
}

void SPXDiskCache::emptyRepositoryForScope(const Scope& scope) {
    const auto name = scopeName(scope);
    if (!name) return;
    FileManager::defaultManager().removeItemAtPath(cacheDir_ + "/" + *name);
    {
        // The name must leave the list first, because addScope returns early for a registered name
        // and wouldn't make the folder again. If making it fails, the scope stays unregistered. A
        // name not registered before is registered by this call.
        std::lock_guard lock(mutex_);
        gScopes_.erase(std::remove(gScopes_.begin(), gScopes_.end(), *name), gScopes_.end());
    }
    addScope(name);
}

void SPXDiskCache::resetRepository() {
    // Walks a copy, since each pass removes and re-adds a name in the real list.
    for (const auto& scope : registeredScopes()) emptyRepositoryForScope(scope);
}

void SPXDiskCache::emptyBefore_scope(Date date, const Scope& scope) {
    // The thread is detached, so it holds a strong reference that keeps the cache alive until the
    // sweep is done. The caller isn't told when that is.
    auto self = std::static_pointer_cast<SPXDiskCache>(shared_from_this());
    std::thread([self, date, scope] { self->debugEmptyBefore_scope(date, scope); }).detach();
}

void SPXDiskCache::debugEmptyBefore_scope(Date date, const Scope& scope) {
    if (!isValidScope(scope)) return;
    const std::string folder = *cacheDirectoryForScope(scope);
    const auto& files = FileManager::defaultManager();
    const auto names = files.contentsOfDirectoryAtPath(folder);
    if (!names) return;
    for (const auto& name : *names) {
        const std::string path = folder + "/" + name;
        const auto accessed = lastAccess(path);
        // The cache's files only: a folder or link among them is set aside whole, never emptied.
        if (accessed && *accessed < date.timeIntervalSince1970()) platform::foundation::removeOwnFile(path);
    }
}
