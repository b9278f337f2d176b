#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}

// SPXDiskCache: the flat image cache of an earlier design, kept beside TQDiskCache. Nothing in
// the system writes through it (only SPXRemoteImageLow would), so its write-failed notification
// is never posted in practice.
// Layout: "<Caches>/snapora/<scope>/<64 hex digits>": one folder per scope, no buckets; the
// file is named by the lower-case hexadecimal SHA-256 of the URL's absolute text (no
// resource-base normalisation). At creation every folder directly in the root is a scope.
// A nil scope means the default scope (none until setDefaultScope). Writes are atomic. Reads
// set the access time; in the scopes "ListDataStore" and "UnAuthorizedListDataStoreScope" a file
// last read more than 12 hours ago is deleted instead of answered.
// A failed write logs "sError = <error>" and posts "SPXDiskCache_WriteFailed" (object: the
// cache; user info "url": the URL's text, "error": {"domain", "code", "description"}).
// One shared object; thread-safe (the scope list is locked, files are written atomically).
// Tests: tests/net/SPXDiskCacheTest.cpp
class SPXDiskCache : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using URL = platform::foundation::URL;
    using Scope = std::optional<std::string>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr const char* kWriteFailedNotification = "SPXDiskCache_WriteFailed";
    // Files of these scopes expire 12 hours after their last read.
    static constexpr double kListDataLifetime = 43200;

    static std::shared_ptr<SPXDiskCache> sharedDiskCache();
    static void resetForTesting();

    // Makes the scope the default (nil) one and registers it.
    void setDefaultScope(const std::string& scope);
    // Creates the scope folder and registers the name; NO for nil or a registered name, and NO
    // with "create dir error = <error>" when the folder cannot be made.
    bool addScope(const Scope& scope);
    bool isValidScope(const Scope& scope) const;
    const std::string& cacheDirectory() const { return cacheDir_; }
    // The scope's folder; nullopt for a nil scope without a default.
    std::optional<std::string> cacheDirectoryForScope(const Scope& scope) const;
    // The URL's file; nullopt for a nil URL or an unregistered scope.
    std::optional<std::string> pathForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const;

    bool setData_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url, const Scope& scope);
    std::optional<Data> dataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);
    ImagePtr imageForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);
    // YES when a file was deleted.
    bool removeDataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);

    // Deletes the scope's folder and makes it again, empty.
    void emptyRepositoryForScope(const Scope& scope);
    // The same for every registered scope.
    void resetRepository();
    // Deletes the scope's files last read before `date`: on a new thread, or on the calling one.
    void emptyBefore_scope(platform::foundation::Date date, const Scope& scope);
    void debugEmptyBefore_scope(platform::foundation::Date date, const Scope& scope);

private:
    SPXDiskCache();
    std::optional<std::string> scopeName(const Scope& scope) const;
    std::vector<std::string> registeredScopes() const;

    const std::string cacheDir_;
    mutable std::mutex mutex_;  // guards the two below
    std::vector<std::string> gScopes_;
    std::optional<std::string> mDefaultScope_;
};
