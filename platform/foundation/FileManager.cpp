#include "platform/foundation/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"

namespace fs = std::filesystem;

namespace platform::foundation {
namespace {

Date dateFromTimespec(const struct timespec& ts) {
    return Date::withTimeIntervalSince1970(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

struct timespec timespecFromDate(const Date& date) {
    const double unix = date.timeIntervalSince1970();
    struct timespec ts{};
    ts.tv_sec = static_cast<time_t>(unix);
    double fraction = unix - static_cast<double>(ts.tv_sec);
    if (fraction < 0) {
        ts.tv_sec -= 1;
        fraction += 1;
    }
    ts.tv_nsec = static_cast<long>(fraction * 1e9);
    return ts;
}

bool fail(Error* error, Error value) {
    if (error) *error = std::move(value);
    return false;
}

bool failErrno(Error* error, int errnoValue, const std::string& path, FileManager::Access access) {
    return fail(error, FileManager::errorForErrno(errnoValue, path, access));
}

bool itemExists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

Error FileManager::errorForErrno(int errnoValue, const std::string& path, Access access) {
    std::int64_t code;
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        code = access == Access::Read ? kFileReadNoSuchFileError : kFileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
        code = access == Access::Read ? kFileReadNoPermissionError : kFileWriteNoPermissionError;
        break;
    case EEXIST:
    case ENOTEMPTY:
        code = kFileWriteFileExistsError;
        break;
    case ENOSPC:
    case EDQUOT:
        code = kFileWriteOutOfSpaceError;
        break;
    case EROFS:
        code = kFileWriteVolumeReadOnlyError;
        break;
    default:
        code = access == Access::Read ? kFileReadUnknownError : kFileWriteUnknownError;
        break;
    }
    Dictionary underlying{{"domain", Value(kPOSIXErrorDomain)},
                          {"code", Value(errnoValue)},
                          {kLocalizedDescriptionKey, Value(std::string(std::strerror(errnoValue)))}};
    Dictionary info{{kFilePathErrorKey, Value(path)},
                    {kUnderlyingErrorKey, Value(std::move(underlying))},
                    {kLocalizedDescriptionKey,
                     Value("The operation couldn't be completed. (" + path + ": " + std::strerror(errnoValue) + ")")}};
    return Error(kCocoaErrorDomain, code, std::move(info));
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (isDirectory) *isDirectory = false;
        return false;
    }
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                        Error* error) const {
    if (path.empty()) return failErrno(error, ENOENT, path, Access::Write);
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), 0755) != 0) return failErrno(error, errno, path, Access::Write);
        return true;
    }
    // The app's own folders are made under the folder rule: a link or file at one of their
    // names is set aside, never followed.
    if (appOwnedRootOf(path)) return ensureAppFolder(path, error);
    bool isDirectory = false;
    if (fileExistsAtPath(path, &isDirectory)) {
        return isDirectory ? true : failErrno(error, EEXIST, path, Access::Write);
    }
    const std::string parent = stringByDeletingLastPathComponent(path);
    if (!parent.empty() && parent != path && !createDirectoryAtPath(parent, true, error)) return false;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return failErrno(error, errno, path, Access::Write);
    return true;
}

namespace {

// Removes `name` in the open folder `dirfd` without following any link: a link goes as a link,
// a folder is entered only by a no-follow open of its own descriptor. Answers 0 or the first
// errno met (the rest is still removed where it can be).
int removeTreeAt(int dirfd, const char* name) {
    struct stat st{};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        const int saved = errno;
        ::close(fd);
        return saved;
    }
    int first = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (const int failed = removeTreeAt(::dirfd(folder), entry->d_name); failed && !first) first = failed;
    }
    ::closedir(folder);
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && !first) first = errno;
    return first;
}

}  // namespace

bool FileManager::removeItemAtPath(const std::string& path, Error* error) const {
    if (!itemExists(path)) return failErrno(error, ENOENT, path, Access::Write);
    // The folder holding the item is reached with no-follow opens through the app's own folders,
    // so a link standing at one of their names refuses the removal instead of leading it into
    // whatever the link points to.
    std::string name;
    const int parent = openParentOfAppPath(path, name);
    if (parent < 0) {
        const int saved = errno;
        if (saved == ELOOP || saved == ENOTDIR) {
            log("File manager: " + path + " not removed: a folder of the app on its way is a link or not a folder");
        }
        return failErrno(error, saved, path, Access::Write);
    }
    const int failed = removeTreeAt(parent, name.c_str());
    ::close(parent);
    if (failed) return failErrno(error, failed, path, Access::Write);
    return true;
}

bool FileManager::moveItemAtPath_toPath(const std::string& source, const std::string& target, Error* error) const {
    if (!itemExists(source)) return failErrno(error, ENOENT, source, Access::Write);
    if (itemExists(target)) return failErrno(error, EEXIST, target, Access::Write);
    // Inside the app's own folders nothing is moved out of, nor into, a folder that a link or
    // file stands in for (AppFolder.h): the source must be reached through real folders, and
    // the target's folder is set right first.
    if (!appPathIsReachable(source)) {
        log("File manager: " + source + " not moved: a folder of the app on its way is a link or not a folder");
        return failErrno(error, ELOOP, source, Access::Write);
    }
    if (!ensureAppFolderOf(target, error)) return false;
    // renameat2 with RENAME_NOREPLACE would close the window between the test and the rename,
    // but not every file system offers it; a link-then-unlink is not possible for folders.
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return failErrno(error, errno, target, Access::Write);
    // Another file system: copy, then remove the source only once the copy is complete.
    if (!copyItemAtPath_toPath(source, target, error)) return false;
    return removeItemAtPath(source, error);
}

bool FileManager::copyItemAtPath_toPath(const std::string& source, const std::string& target, Error* error) const {
    if (!itemExists(source)) return failErrno(error, ENOENT, source, Access::Write);
    if (itemExists(target)) return failErrno(error, EEXIST, target, Access::Write);
    std::error_code ec;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(target, ignored);
        return failErrno(error, ec.value(), target, Access::Write);
    }
    return true;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                               Error* error) const {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        failErrno(error, ec.value(), path, Access::Read);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        failErrno(error, ec.value(), path, Access::Read);
        return std::nullopt;
    }
    return names;
}

std::optional<Dictionary> FileManager::attributesOfItemAtPath(const std::string& path, Error* error) const {
    struct statx sx{};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        failErrno(error, errno, path, Access::Read);
        return std::nullopt;
    }
    const char* type = kFileTypeUnknown;
    if (S_ISREG(sx.stx_mode)) type = kFileTypeRegular;
    else if (S_ISDIR(sx.stx_mode)) type = kFileTypeDirectory;
    else if (S_ISLNK(sx.stx_mode)) type = kFileTypeSymbolicLink;
    Dictionary attributes{
        {kFileSize, Value(static_cast<unsigned long long>(sx.stx_size))},
        {kFileType, Value(type)},
        {kFilePosixPermissions, Value(static_cast<int>(sx.stx_mode & 07777))},
        {kFileModificationDate, Value(dateFromTimespec({static_cast<time_t>(sx.stx_mtime.tv_sec),
                                                        static_cast<long>(sx.stx_mtime.tv_nsec)}))},
    };
    if (sx.stx_mask & STATX_BTIME) {
        attributes.emplace(kFileCreationDate, Value(dateFromTimespec({static_cast<time_t>(sx.stx_btime.tv_sec),
                                                                      static_cast<long>(sx.stx_btime.tv_nsec)})));
    }
    return attributes;
}

std::optional<Dictionary> FileManager::attributesOfFileSystemForPath(const std::string& path, Error* error) const {
    struct statvfs vfs{};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        failErrno(error, errno, path, Access::Read);
        return std::nullopt;
    }
    const unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    unsigned long long size = static_cast<unsigned long long>(vfs.f_blocks) * unit;
    unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * unit;
    // The device profile may pretend the phone is nearly full (or roomier than this machine).
    if (auto pretended = DeviceProfile::current().freeDiskBytes) {
        free = *pretended;
        size = std::max(size, free);
    }
    return Dictionary{
        {kFileSystemSize, Value(size)},
        {kFileSystemFreeSize, Value(free)},
    };
}

bool FileManager::setAttributes_ofItemAtPath(const Dictionary& attributes, const std::string& path,
                                             Error* error) const {
    if (!itemExists(path)) return failErrno(error, ENOENT, path, Access::Write);
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (auto it = attributes.find(kFileAccessDate); it != attributes.end() && it->second.asDate()) {
        times[0] = timespecFromDate(*it->second.asDate());
    }
    if (auto it = attributes.find(kFileModificationDate); it != attributes.end() && it->second.asDate()) {
        times[1] = timespecFromDate(*it->second.asDate());
    }
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
        ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        return failErrno(error, errno, path, Access::Write);
    }
    if (auto it = attributes.find(kFilePosixPermissions); it != attributes.end() && it->second.isNumber()) {
        if (::chmod(path.c_str(), static_cast<mode_t>(it->second.integerValue() & 07777)) != 0) {
            return failErrno(error, errno, path, Access::Write);
        }
    }
    return true;
}

std::optional<Data> FileManager::contentsAtPath(const std::string& path) const {
    return contentsOfRegularFileAtPath(path, std::numeric_limits<std::size_t>::max());
}

std::optional<Data> FileManager::contentsOfRegularFileAtPath(const std::string& path, std::size_t maxBytes,
                                                             Error* error) const {
    // The one door for reads (AppFileRead.h): a file of the app's own is read only when it is a
    // regular file with one name, anything else at its name set aside and read as missing; no
    // file is waited on (a FIFO would wait for a writer for ever).
    struct stat st{};
    const int fd = openFileForReading(path, &st);
    if (fd < 0) {
        if (errno == EINVAL) {
            fail(error, Error(kCocoaErrorDomain, kFileReadUnknownError,
                              Dictionary{{kFilePathErrorKey, Value(path)},
                                         {kLocalizedDescriptionKey,
                                          Value("The operation couldn't be completed. (" + path +
                                                ": not a regular file)")}}));
        } else {
            failErrno(error, errno, path, Access::Read);
        }
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        fail(error, Error(kCocoaErrorDomain, kFileReadTooLargeError,
                          Dictionary{{kFilePathErrorKey, Value(path)},
                                     {kLocalizedDescriptionKey,
                                      Value("The file " + path + " is too large to read (" + std::to_string(st.st_size) +
                                            " bytes, at most " + std::to_string(maxBytes) + ").")}}));
        return std::nullopt;
    }
    Data data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failErrno(error, errno, path, Access::Read);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read stays within the bound all the same.
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            fail(error, Error(kCocoaErrorDomain, kFileReadTooLargeError,
                              Dictionary{{kFilePathErrorKey, Value(path)},
                                         {kLocalizedDescriptionKey,
                                          Value("The file " + path + " grew past " + std::to_string(maxBytes) +
                                                " bytes while it was read.")}}));
            return std::nullopt;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

bool FileManager::createFileAtPath(const std::string& path, const Data* contents) const {
    static const Data empty;
    return writeDataAtomically(path, contents ? *contents : empty, nullptr);
}

bool FileManager::writeDataAtomically(const std::string& path, const Data& data, Error* error,
                                      Durability durability) const {
    if (path.empty() || lastPathComponent(path) == "/") return failErrno(error, EISDIR, path, Access::Write);
    bool isDirectory = false;
    if (fileExistsAtPath(path, &isDirectory) && isDirectory) return failErrno(error, EISDIR, path, Access::Write);
    // The folder is opened once (into the app's own folders only where the app made them, a link
    // or file standing at one of their names set aside first, AppFolder.h) and the write goes
    // through its descriptor: a fresh temporary beside the file, renamed over it (AtomicFile.h).
    std::string name;
    const int folder = openFolderForWriting(path, name, error);
    if (folder < 0) return false;
    // A new file gets the permissions the umask gives; a replaced file keeps its own. A link at
    // the name is replaced by the file, never written through.
    struct stat old{};
    const bool replacesFile = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacesFile ? (old.st_mode & 07777) : modeForNewFiles();
    const int failure = writeFileAt(folder, name.c_str(), data.data(), data.size(), mode,
                                    durability == Durability::Synced);
    ::close(folder);
    if (failure != 0) return failErrno(error, failure, path, Access::Write);
    return true;
}

namespace {

// Removes in the open folder, and in the folders below it (each opened with a no-follow open of
// its own, so a link is never entered), the regular files named as the app's writers name their
// temporaries and last changed before `changedBefore`. Answers how many went.
std::size_t removeTemporariesBelow(int dirfd, double changedBefore, int depth) {
    const int listed = ::dup(dirfd);
    if (listed < 0) return 0;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        if (::fstatat(dirfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= 64) continue;
            const int sub = ::openat(dirfd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (sub < 0) continue;
            removed += removeTemporariesBelow(sub, changedBefore, depth + 1);
            ::close(sub);
            continue;
        }
        if (!S_ISREG(st.st_mode) || !isAtomicFileTemporaryName(name)) continue;
        if (static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 > changedBefore) continue;
        if (::unlinkat(dirfd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

std::size_t FileManager::removeAbandonedAtomicWriteFiles(const std::string& folder, double minimumAgeSeconds) const {
    const int fd = openAppFolderToClean(folder);
    if (fd < 0) return 0;
    const std::size_t removed =
        removeTemporariesBelow(fd, Date::now().timeIntervalSince1970() - minimumAgeSeconds, 0);
    ::close(fd);
    return removed;
}

std::size_t FileManager::removeAbandonedTemporariesOf(const std::string& path, double minimumAgeSeconds) const {
    std::string name;
    const int folder = openParentOfAppPath(path, name);
    if (folder < 0) return 0;
    const int listed = ::dup(folder);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0) ::close(listed);
        ::close(folder);
        return 0;
    }
    const double changedBefore = Date::now().timeIntervalSince1970() - minimumAgeSeconds;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isAtomicFileTemporaryName(entry->d_name, name)) continue;
        struct stat st{};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 > changedBefore) continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    ::close(folder);
    return removed;
}

bool FileManager::syncFileSystemAtPath(const std::string& path, Error* error) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failErrno(error, errno, path, Access::Read);
    const bool flushed = ::syncfs(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!flushed) return failErrno(error, saved, path, Access::Write);
    return true;
}

mode_t FileManager::modeForNewFiles() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) != 0) continue;
            char* end = nullptr;
            const unsigned long value = std::strtoul(line + 6, &end, 8);
            if (end != line + 6) mask = static_cast<mode_t>(value & 0777);
            break;
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

std::optional<std::string> FileManager::createUniqueTemporaryFile(const std::string& folder,
                                                                  const std::string& prefix,
                                                                  const std::string& suffix, Error* error) const {
    std::string pattern = stringByAppendingPathComponent(folder, prefix + "XXXXXX" + suffix);
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        failErrno(error, errno, pattern, Access::Write);
        return std::nullopt;
    }
    ::close(fd);
    return pattern;
}

}  // namespace platform::foundation
