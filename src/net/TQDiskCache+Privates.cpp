// TQDiskCache(Privates) and the expiry interface: access times, deleting by age and by count,
// emptying the whole cache, listing a scope. Nothing in the system calls the expiry operations.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "net/TQDiskCache.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::log;

namespace {

// A scope over its item limit is trimmed to this share of it.
constexpr double kTrimRatio = 0.8;

// The steady clock is used for time budgets because setting the system's clock does not move it.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steady-clock moment a budget of `duration` seconds ends; 0 for no budget.
double deadlineAfter(double duration) { return duration > 0 ? steadySeconds() + duration : 0; }

// A deadline of 0 never passes, which is how a call without a time budget runs to its end.
bool pastDeadline(double deadline) { return deadline > 0 && steadySeconds() >= deadline; }

// One regular file of a scope, with the access time by which it is aged and ordered.
struct CachedFile {
    std::string path;
    double accessed = 0;  // seconds since 1970
};

// The files of a scope's buckets with their last access times.
std::vector<CachedFile> filesOfScope(const std::string& scopePath) {
    std::vector<CachedFile> found;
    for (int digit = 0; digit < 16; ++digit) {
        const std::string bucket = scopePath + "/" + TQDiskCache::kBucketDigits[digit];
        const auto names = FileManager::defaultManager().contentsOfDirectoryAtPath(bucket);
        // A bucket that cannot be listed is skipped, so a missing scope folder gives an empty list
        // and no error.
        if (!names) continue;
        for (const auto& name : *names) {
            struct stat info {};
            const std::string path = bucket + "/" + name;
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            found.push_back({path, static_cast<double>(info.st_atim.tv_sec) + info.st_atim.tv_nsec / 1e9});
        }
    }
    return found;
}

}  // namespace

// A null time argument sets both the access and the modification time to now. Returns 0 or the
// errno value.
int TQDiskCache::updateAccessTime(const std::string& path) { return ::utime(path.c_str(), nullptr) == 0 ? 0 : errno; }

// Returns false just when the deadline cut the pass short, which tells callers to stop as well; a
// file that could not be removed does not change the result. The deadline is checked between
// files, after the whole scope has been listed.
bool TQDiskCache::removeItemsOfScope_before_deadline(const std::string& scope, Date date, double deadline) {
    const double limit = date.timeIntervalSince1970();
    for (const auto& file : filesOfScope(pathForScope(scope))) {
        if (pastDeadline(deadline)) return false;
        // Strictly older: a file last accessed exactly at the limit stays.
        if (file.accessed < limit) FileManager::defaultManager().removeItemAtPath(file.path);
    }
    return true;
}

// Despite the name's last part, the third argument is a steady-clock moment from deadlineAfter,
// not a number of seconds. A negative maxNum means no limit.
void TQDiskCache::removeItemOverMaxNum_maxNum_timeLimit(const std::string& scope, std::int64_t maxNum,
                                                         double deadline) {
    auto files = filesOfScope(pathForScope(scope));
    if (maxNum < 0 || static_cast<std::int64_t>(files.size()) <= maxNum) return;
    // Least recently accessed first, so the removals below start with the files unused for
    // longest.
    std::sort(files.begin(), files.end(),
              [](const CachedFile& a, const CachedFile& b) { return a.accessed < b.accessed; });
    // The return above rules out a negative maxNum and a count within it, so the subtraction
    // cannot wrap. With 10 files and maxNum 8, the excess is 2 and files 0 and 1 go.
    const std::size_t excess = files.size() - static_cast<std::size_t>(maxNum);
    for (std::size_t i = 0; i < excess && !pastDeadline(deadline); ++i) {
        Error error;
        if (!FileManager::defaultManager().removeItemAtPath(files[i].path, &error)) {
            log(methodName("removeItemOverMaxNum:maxNum:timeLimit:", "Privates") + " rm error: " + errorDescription(&error));
        }
    }
}

bool TQDiskCache::addScope_itemMaxCount(const Scope& scope, std::int64_t itemMaxCount) {
    // addScope and isValidScope take scopesMutex_ themselves, so both run before it is locked
    // here.
    const bool added = addScope(scope);
    // A scope that was registered earlier also gets the new limit, although the method then
    // returns false.
    if (scope && isValidScope(scope)) {
        std::lock_guard lock(scopesMutex_);
        itemMaxCounts_[*scope] = itemMaxCount;
    }
    return added;
}

void TQDiskCache::emptyCacheBefore_duration(Date date, double duration) {
    auto self = std::static_pointer_cast<TQDiskCache>(shared_from_this());
    // The thread is detached, so it holds the cache through self. The deadline is worked out while
    // the lambda is made, before the thread starts: one budget covers all the scopes together.
    std::thread([self, date, deadline = deadlineAfter(duration)] {
        for (const auto& scope : self->scopes()) {
            if (!self->removeItemsOfScope_before_deadline(scope, date, deadline)) return;
        }
    }).detach();
}

void TQDiskCache::emptyScope_before_duration(const Scope& scope, Date date, double duration) {
    const std::string name = scopeName(scope);
    if (!isValidScope(name)) return;
    std::optional<std::int64_t> itemMaxCount;
    {
        // The limit is copied under the lock, so the thread works with the value of the moment of
        // the call.
        std::lock_guard lock(scopesMutex_);
        if (const auto found = itemMaxCounts_.find(name); found != itemMaxCounts_.end()) itemMaxCount = found->second;
    }
    auto self = std::static_pointer_cast<TQDiskCache>(shared_from_this());
    std::thread([self, name, date, itemMaxCount, deadline = deadlineAfter(duration)] {
        if (!self->removeItemsOfScope_before_deadline(name, date, deadline)) return;
        if (itemMaxCount) {
            // A limit of 7 gives 5.6 and is rounded down to 5. Rounding down also keeps a negative
            // limit negative (-1 gives -1), which the trimming takes as no limit.
            const auto keep = static_cast<std::int64_t>(std::floor(static_cast<double>(*itemMaxCount) * kTrimRatio));
            self->removeItemOverMaxNum_maxNum_timeLimit(name, keep, deadline);
        }
    }).detach();
}

void TQDiskCache::resetRepository() {
    if (FileManager::defaultManager().fileExistsAtPath(cacheDir_)) {
        std::string failure;
        // If the folder cannot be moved away, the method stops here and the registered scopes stay
        // as they were.
        if (!moveToTemporaryFolder(cacheDir_, &failure)) {
            log(methodName("resetRepository") + " mv error: " + failure);
            return;
        }
    }
    {
        std::lock_guard lock(scopesMutex_);
        // Must come before addScope, which returns early for a name still in the set and would not
        // make the default folders again.
        scopes_.clear();
    }
    addScope(std::string(kDefaultScope));
}

std::vector<std::string> TQDiskCache::contentsOfScope(const Scope& scope) const {
    std::vector<std::string> names;
    // Cuts the path after its last slash, leaving the hashed file name without scope or bucket.
    for (const auto& file : filesOfScope(pathForScope(scope))) names.push_back(file.path.substr(file.path.rfind('/') + 1));
    return names;
}

// Stores the PNG beside the URL's plain entry, under the same path plus a scale suffix. Look-ups
// by URL use the path without the suffix and so do not find this file.
bool TQDiskCache::setScalePNGImage_forRemoteURL_scope(const ImagePtr& image, const std::optional<URL>& url,
                                                      const Scope& scope) {
    if (!image) return false;
    const auto path = pathForRemoteURL_scope(url, scope);
    const auto png = platform::graphics::imagePNGRepresentation(*image);
    if (!path || !png) return false;
    char suffix[32];
    // The scale is printed without decimals: 2.0 gives "@2x.png".
    std::snprintf(suffix, sizeof suffix, "@%0.fx.png", static_cast<double>(image->scale()));
    Error error;
    if (!FileManager::defaultManager().writeDataAtomically(*path + suffix, *png, &error)) {
        log(methodName("setScalePNGImage:forRemoteURL:scope:") + " write error: " + errorDescription(&error));
        return false;
    }
    return true;
}
