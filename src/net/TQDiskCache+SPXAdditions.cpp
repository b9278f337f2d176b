// TQDiskCache(SPXAdditions): removing a URL's file and moving finished downloads into place.
#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "net/TQDiskCache.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::log;

namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Renames source over target in one step (an existing target is replaced, never removed first).
// Across file systems the bytes are copied to a temporary file beside the target, which is then
// renamed over it, and the source is removed last.
bool replaceFile(const std::string& source, const std::string& target, Error* error) {
    // Only into the scope folder the cache made: a link standing for it is set aside first.
    if (!platform::foundation::ensureAppFolderOf(target, error)) return false;
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) {
        *error = FileManager::errorForErrno(errno, target, FileManager::Access::Write);
        return false;
    }
    const auto& files = FileManager::defaultManager();
    const auto temporary = files.createUniqueTemporaryFile(folderOf(target), ".incoming.", {}, error);
    if (!temporary) return false;
    std::error_code ec;
    std::filesystem::copy_file(source, *temporary, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || ::rename(temporary->c_str(), target.c_str()) != 0) {
        const int failure = ec ? ec.value() : errno;
        files.removeItemAtPath(*temporary);
        *error = FileManager::errorForErrno(failure, target, FileManager::Access::Write);
        return false;
    }
    files.removeItemAtPath(source);
    return true;
}

}  // namespace

bool TQDiskCache::removeDataForRemoteURL_scope(const std::optional<URL>& url, const Scope& scope) {
    const auto path = registeredPath(url, scope ? *scope : std::string(kRemovalDefaultScope));
    if (!path) return false;
    const auto& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(*path)) return false;
    files.removeItemAtPath(*path);
    return true;
}

bool TQDiskCache::setFileWithPath_forRemoteURL_scope(const std::string& path, const std::optional<URL>& url,
                                                     const Scope& scope) {
    const auto& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) return false;
    Error attributesError;
    const auto attributes = files.attributesOfItemAtPath(path, &attributesError);
    const auto attribute = [&](const char* key) {
        if (!attributes) return platform::foundation::Value();
        const auto found = attributes->find(key);
        return found == attributes->end() ? platform::foundation::Value() : found->second;
    };
    const bool isFile = attribute(platform::foundation::kFileType).stringValue() == platform::foundation::kFileTypeRegular;
    const std::int64_t size = attribute(platform::foundation::kFileSize).integerValue();
    const auto target = pathForRemoteURL_scope(url, scope);
    if (!isFile || size <= 0 || !target) {
        log(methodName("setFileWithPath:forRemoteURL:scope:", "SPXAdditions") +
            " file length error: " + errorDescription(attributes ? nullptr : &attributesError));
        return false;
    }
    Error error;
    if (!replaceFile(path, *target, &error)) {
        log(methodName("setFileWithPath:forRemoteURL:scope:", "SPXAdditions") + " move error: " + errorDescription(&error));
        return false;
    }
    return true;
}
