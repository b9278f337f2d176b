#include "platform/foundation/AppFileRead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SetAside.h"

namespace platform::foundation {
namespace {

// O_NONBLOCK: a FIFO swapped in after the check must not make the open wait for a writer;
// O_NOCTTY: a terminal there must not become the process's.
constexpr int kReadOpen = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
// Rounds against a name changed between the check and the open.
constexpr int kRounds = 16;

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string describe(int dirfd, const std::string& name, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlinkat(dirfd, name.c_str(), target, sizeof target - 1);
        return "a symbolic link to " + (length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?");
    }
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISREG(st.st_mode)) return "a file with " + std::to_string(st.st_nlink) + " names";
    return "not a regular file";
}

// A regular file whose last name went while it was looked at: an atomic write renamed a new
// file over it. Not an odd entry; the name holds the new file.
bool isBeingReplaced(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 0; }

enum class SetAside { Done, NameChanged, Failed };

// Renames the entry found as `found` at `name` beside itself, when the name still holds that very
// odd entry (a real file written there meanwhile is left alone: NameChanged).
SetAside setAsideFound(int dirfd, const std::string& name, const std::string& shownPath, const struct stat& found,
                       const std::string& why) {
    struct stat now{};
    if (::fstatat(dirfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SetAside::NameChanged : SetAside::Failed;
    if (!sameEntry(now, found) || isOwnRegularFile(now) || isBeingReplaced(now)) return SetAside::NameChanged;
    const std::string what = describe(dirfd, name, now);
    const auto aside = renameToStampedName(dirfd, name, "set-aside");
    if (!aside) {
        if (errno == ENOENT) return SetAside::NameChanged;
        const int saved = errno;
        log("App files: " + shownPath + " is " + what + ", not the app's file, and cannot be set aside (" +
            std::strerror(saved) + ")" + why);
        errno = saved;
        return SetAside::Failed;
    }
    log("App files: " + shownPath + " was " + what + ", not the app's file; set aside as " + *aside + why);
    return SetAside::Done;
}

}  // namespace

bool setAsideUnlessOwnFile(int dirfd, const std::string& name, const std::string& shownPath, const std::string& why) {
    for (int round = 0; round < kRounds; ++round) {
        struct stat st{};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        if (isOwnRegularFile(st) || isBeingReplaced(st)) return true;
        const SetAside result = setAsideFound(dirfd, name, shownPath, st, why);
        if (result != SetAside::NameChanged) return result == SetAside::Done;
    }
    return true;
}

int openAppFileAt(int dirfd, const std::string& name, const std::string& shownPath, struct stat* info) {
    for (int round = 0; round < kRounds; ++round) {
        // A look without following first, so that nothing odd is opened at all (a device among them).
        struct stat found{};
        if (::fstatat(dirfd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (!S_ISREG(found.st_mode) || found.st_nlink > 1) {
            const SetAside result = setAsideFound(dirfd, name, shownPath, found, "; read as missing");
            if (result == SetAside::NameChanged) continue;
            if (result == SetAside::Failed) return -1;
            errno = ENOENT;
            return -1;
        }
        const int fd = ::openat(dirfd, name.c_str(), kReadOpen);
        if (fd < 0) {
            // Changed between the look and the open (gone, or a link, FIFO or socket now): look again.
            if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EWOULDBLOCK) continue;
            return -1;
        }
        // What was opened is what is read: a regular file with at most one name (none left when an
        // atomic write renamed a new file over it since the open; its whole old version is read,
        // as a reader of an atomic write may). Anything else is set aside at the next look.
        struct stat opened{};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
            ::close(fd);
            continue;
        }
        // A regular file never blocks; reads go back to the usual mode all the same.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (info) *info = opened;
        return fd;
    }
    // The name kept changing under the reads: nothing the app wrote there to read.
    errno = ENOENT;
    return -1;
}

int openFileForReading(const std::string& path, struct stat* info) {
    if (appOwnedRootOf(path)) {
        std::string name;
        const int folder = openParentOfAppPath(path, name);
        if (folder < 0) return -1;
        const int fd = openAppFileAt(folder, name, path, info);
        const int saved = errno;
        ::close(folder);
        errno = saved;
        return fd;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int saved = st.st_mode == 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        errno = saved;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (info) *info = st;
    return fd;
}

bool removeOwnFile(const std::string& path) {
    std::string name;
    const int folder = openParentOfAppPath(path, name);
    if (folder < 0) return errno == ENOENT;
    bool free = false;
    int failure = EAGAIN;
    for (int round = 0; round < kRounds; ++round) {
        struct stat st{};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            free = errno == ENOENT;
            failure = errno;
            break;
        }
        if (isOwnRegularFile(st) || isBeingReplaced(st)) {
            free = ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
            failure = errno;
            break;
        }
        const SetAside result = setAsideFound(folder, name, path, st, "; not removed as a damaged file");
        if (result == SetAside::NameChanged) continue;
        free = result == SetAside::Done;
        failure = errno;
        break;
    }
    ::close(folder);
    if (!free) errno = failure;
    return free;
}

CheckedFile::CheckedFile(const std::string& path) {
    fd_ = openFileForReading(path);
    if (fd_ < 0) {
        failure_ = errno;
        return;
    }
    name_ = "/proc/self/fd/" + std::to_string(fd_);
}

CheckedFile::~CheckedFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::foundation
