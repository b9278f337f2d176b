// TQDiskCache(SPXAdditions): removing a URL's file and moving finished downloads into place.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "net/TQDiskCache.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::log;

namespace {

// Renames source over target in one step (an existing target is replaced, never removed first).
// Across file systems the bytes are copied to a temporary file beside the target, which is then
// renamed over it, and the source is removed last.
bool replaceFile(const std::string& source, const std::string& target, Error* error) {
    // Only into the scope folder the cache made: a link standing for it is set aside first, and
    // the folder opened once; the rename goes into that descriptor, not through the path again.
    std::string name;
    const int folder = platform::foundation::openFolderForWriting(target, name, error);
    if (folder < 0) return false;
    const bool renamed = ::renameat(AT_FDCWD, source.c_str(), folder, name.c_str()) == 0;
    const int renameFailure = errno;
    ::close(folder);
    if (renamed) return true;
    if (renameFailure != EXDEV) {
        *error = FileManager::errorForErrno(renameFailure, target, FileManager::Access::Write);
        return false;
    }
    const auto& files = FileManager::defaultManager();
    // Across file systems the bytes go into a fresh temporary in the scope folder (opened once,
    // by descriptor), renamed over the target in that folder.
    auto temporary = platform::foundation::AtomicFile::begin(target, FileManager::modeForNewFiles(), error);
    if (!temporary) return false;
    const int input = platform::foundation::openFileForReading(source);
    bool copied = input >= 0;
    int failure = copied ? 0 : errno;
    char buffer[64 * 1024];
    while (copied) {
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            if (!copied) failure = errno;
            break;
        }
        for (ssize_t done = 0; copied && done < n;) {
            const ssize_t w = ::write(temporary->descriptor(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                copied = false;
                failure = w < 0 ? errno : ENOSPC;
            }
            done += w > 0 ? w : 0;
        }
    }
    if (input >= 0) ::close(input);
    if (!copied) {
        *error = FileManager::errorForErrno(failure, target, FileManager::Access::Write);
        return false;
    }
    if (!temporary->commit(false, error)) return false;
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
