// TQDiskCache: the shared file cache of everything downloaded by URL (stamp, frame and font
// images, files unpacked from item packages, campaign banners, the images of TQURLImage). One
// file per URL under Library/Caches, grouped in named scopes; nothing expires by itself.
//
// Layout (a contract: callers build paths with pathForRemoteURL_scope and read files directly):
//   <Caches>/TQDiskCache/<scope>/<bucket>/<64 hex digits>
// - a scope name is a relative path ("TQURLImage/Stamp" is nested in "TQURLImage");
// - every registered scope has sixteen bucket folders "0"..."9", "a"..."f";
// - the file name is the lower-case hexadecimal SHA-256 of the URL's cache key, and the bucket
//   is its last digit. The cache key is the URL's absolute text with the first occurrence of the
//   resource base URL (else of the previous resource base URL) and the one character after it
//   replaced by "http://", so one item file has one name whichever resource host served it. A
//   text that ends with the base itself has the base alone replaced.
// The resource base URLs are SPXClient::getBaseResURL and getPrevBaseResURL (configuration: see
// platform::net::ServerConfiguration), read at each path computation.
//
// Scopes: "default" is registered at creation, and so is every folder found directly in the
// cache folder (without creating buckets: writes into such a scope fail until it is emptied).
// Owners register their scopes at start-up. A nil scope means "default", except for
// removeDataForRemoteURL_scope, where it means "TQURLImage/Stamp".
//
// Writes are atomic (written aside, then renamed in) and finished downloads are renamed into
// place, so a reader on any thread sees the old file, the new one or none, never a part. Reads
// set the file's access and modification times to now. Failures answer NO or nil, most with
// one log line whose method name is the operation's full name ("-[TQDiskCache addScope:]").
//
// One shared object per process (sharedDiskCache); SPXDiskData is the same store rooted in
// Application Support. Thread-safe: the scope set is guarded by a lock; file operations work on
// their own file.
// Tests: tests/net/TQDiskCacheTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {
struct Error;
}
namespace platform::graphics {
class Image;
}

class TQDiskCache : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using Date = platform::foundation::Date;
    using URL = platform::foundation::URL;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // A scope name; nullopt is nil (see the class comment for what nil means).
    using Scope = std::optional<std::string>;

    static constexpr const char* kDefaultScope = "default";
    // The bucket folder names, by digit value.
    static constexpr const char* kBucketDigits = "0123456789abcdef";
    // The scope a nil scope names when removing a file.
    static constexpr const char* kRemovalDefaultScope = "TQURLImage/Stamp";

    // The one cache, made on first use: the cache folder, "default", and the folders found in it.
    static std::shared_ptr<TQDiskCache> sharedDiskCache();
    // Allocating again answers the shared cache; copying answers the cache itself.
    static std::shared_ptr<TQDiskCache> allocWithZone(void* zone = nullptr);
    std::shared_ptr<TQDiskCache> copyWithZone(void* zone = nullptr);
    // Forgets the shared cache; the next sharedDiskCache() starts again from the sandbox on disk.
    static void resetForTesting();

    std::string className() const override { return className_; }

    // Registers a scope: creates its folder (with parents) and the sixteen bucket folders. NO
    // for nil or an already registered name (nothing is created then). When a bucket cannot be
    // made: logs "%s mkdir(%@) error: %@", removes the scope folder, answers NO unregistered.
    bool addScope(const Scope& scope);
    bool isValidScope(const Scope& scope) const;
    std::vector<std::string> scopes() const;
    // The cache folder plus the scope name; no registration test.
    std::string pathForScope(const Scope& scope) const;
    // The URL's file in the scope (it need not exist); nullopt for a nil URL or an unregistered
    // scope.
    std::optional<std::string> pathForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const;
    // Whether the URL's file exists, tested under the cache's own lock.
    bool isCachedForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) const;

    // Writes the bytes atomically as the URL's file. NO without a log for nil data, a nil URL or
    // an unregistered scope; NO with "%s write error: %@" when the write fails (a missing bucket
    // folder included).
    bool setData_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url,
                                    const Scope& scope);
    // The same without flushing each file to the disk (still atomic for readers and a killed
    // process): for a batch of files that ends with syncScope.
    bool setDataDeferred_forRemoteURL_scope(const std::optional<Data>& data, const std::optional<URL>& url,
                                            const Scope& scope);
    // Makes every file written so far durable (one flush of the scope's file system).
    bool syncScope(const Scope& scope);
    // The image's PNG encoding through setData_forRemoteURL_scope; NO for nil or an unusable
    // image.
    bool setImage_forRemoteURL_scope(const ImagePtr& image, const std::optional<URL>& url, const Scope& scope);
    // The URL's file, or nullopt (unregistered scope, missing file). A read sets the file's
    // access and modification times to now ("%s utime error (%d)" when that fails; the read
    // still succeeds).
    std::optional<Data> dataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);
    // The URL's file decoded as an image (scale 1), or nullptr; times touched as for data.
    ImagePtr imageForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);

    // Empties a scope by renaming its whole folder into the sandbox's tmp folder under the
    // current time in seconds since 1970 ("<seconds>", or "<seconds>-<n>" when that name is
    // taken, so emptying twice in one second works), then registers the scope again (addScope),
    // so that afterwards it exists, registered and empty, with its buckets. A failed move logs
    // "%s mv error: %@" and leaves a registered scope and its files as they were. A scope whose
    // folder has vanished is simply made again. Registered scopes nested in the emptied one get
    // their buckets back too. The moved folder is left to the clean-up of tmp.
    void emptyScope(const Scope& scope);

    const std::string& cacheDirectory() const { return cacheDir_; }

    // ---- TQDiskCache(SPXAdditions) ----

    // Deletes the URL's file; a nil scope means "TQURLImage/Stamp". YES when the file existed.
    bool removeDataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope);
    // Moves a finished download into the cache as the URL's file, replacing an older one in one
    // rename (the old file stays when the move fails). NO without a log when nothing exists at
    // the path; NO with "%s file length error: %@" for an empty file, a nil URL or an
    // unregistered scope; NO with "%s move error: %@" when the move fails. A file on another
    // file system is copied in atomically, then removed.
    bool setFileWithPath_forRemoteURL_scope(const std::string& path, const std::optional<URL>& url,
                                            const Scope& scope);

    // ---- Expiry interface (nothing in the system calls it, so cached files never expire) ----

    // addScope plus an item limit for the scope (kept when the scope ends up registered).
    bool addScope_itemMaxCount(const Scope& scope, std::int64_t itemMaxCount);
    // On a new thread: deletes, bucket by bucket, every file of every scope (one scope) last
    // accessed before `date`, stopping when `duration` seconds have passed (0 or less: no
    // limit). For one scope it then deletes the least recently accessed files beyond 80 % of
    // the scope's item limit, oldest first. Answers at once.
    void emptyCacheBefore_duration(Date date, double duration);
    void emptyScope_before_duration(const Scope& scope, Date date, double duration);
    // Moves the whole cache folder into tmp (named as by emptyScope) and registers only "default".
    void resetRepository();
    // The file names in the scope's sixteen buckets.
    std::vector<std::string> contentsOfScope(const Scope& scope) const;
    // Writes the image's PNG at the URL's path with "@<scale>x.png" appended ("%s write error:
    // %@" on failure). Not part of SPXDiskData.
    bool setScalePNGImage_forRemoteURL_scope(const ImagePtr& image, const std::optional<URL>& url,
                                             const Scope& scope);

protected:
    // A store rooted at `cacheDir`, named `className` in its log lines.
    TQDiskCache(std::string cacheDir, std::string className);
    // The creation steps: "default", then the folders found in the cache folder.
    void registerInitialScopes();

    // ---- TQDiskCache(Privates) ----

    // Sets the file's access and modification times to now; 0, or the system error number.
    static int updateAccessTime(const std::string& path);
    // Deletes the files of one scope last accessed before `date`; answers NO when the deadline
    // (steady-clock seconds, 0: none) passed before the walk ended.
    bool removeItemsOfScope_before_deadline(const std::string& scope, Date date, double deadline);
    // Deletes the least recently accessed files of the scope beyond `maxNum`, oldest first,
    // until the deadline.
    void removeItemOverMaxNum_maxNum_timeLimit(const std::string& scope, std::int64_t maxNum, double deadline);

private:
    // An error as the log lines show it; "(null)" for none.
    static std::string errorDescription(const platform::foundation::Error* error);
    // "-[<class> <selector>]" or "-[<class>(<category>) <selector>]".
    std::string methodName(std::string_view selector, std::string_view category = {}) const;
    std::string scopeName(const Scope& scope) const { return scope ? *scope : std::string(kDefaultScope); }
    // Bucket folders of the scope folder; NO (logged under `selector`) when one cannot be made.
    bool createBuckets(const std::string& scopePath, std::string_view selector) const;
    // Renames the folder into tmp under a fresh numeric name; the error on failure.
    bool moveToTemporaryFolder(const std::string& path, std::string* failure) const;
    // The path without a registration test.
    std::string pathForFileName(const std::string& scope, const std::string& fileName) const;
    std::optional<std::string> registeredPath(const std::optional<URL>& url, const std::string& scope) const;

    const std::string cacheDir_;
    const std::string className_;

    mutable std::mutex scopesMutex_;  // guards the two below
    std::set<std::string> scopes_;
    std::map<std::string, std::int64_t> itemMaxCounts_;

    // The cache object's own monitor, held by isCachedForRemoteURL_scope.
    mutable std::mutex monitor_;
};
