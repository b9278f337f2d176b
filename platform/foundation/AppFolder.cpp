#include "platform/foundation/AppFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SetAside.h"

namespace platform::foundation {
namespace {

constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// O_NONBLOCK: a FIFO at the name must never make the open wait (O_DIRECTORY refuses it anyway).
constexpr int kAppFolderOpen = kFolderOpen | O_NOFOLLOW | O_NONBLOCK;

// The path's components, empty ones and "." left out; nullopt when one is "..", which would
// leave the folder it is checked against.
std::optional<std::vector<std::string>> componentsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The part of `path` below `root`, or nullopt when `path` does not lie below it.
std::optional<std::string> relativeBelow(const std::string& root, const std::string& path) {
    const std::string base = withoutTrailingSlashes(root);
    if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return std::nullopt;
    if (base != "/" && path[base.size()] != '/') return std::nullopt;
    return path.substr(base.size());
}

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISREG(mode)) return "a file";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a folder";
}

// Sets aside what stands at `name` in the open folder `dirfd` where an app folder belongs: a
// link is removed (only the link: what it points to is never touched), anything else renamed
// beside itself. One log line says what was found and where it went.
bool setAsideAt(int dirfd, const std::string& name, const std::string& shownPath) {
    struct stat st{};
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return true;  // a real folder arrived meanwhile
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlinkat(dirfd, name.c_str(), target, sizeof target - 1);
        const std::string pointsTo = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
        if (::unlinkat(dirfd, name.c_str(), 0) != 0) return errno == ENOENT;
        log("App folders: " + shownPath + " was a symbolic link to " + pointsTo +
            "; the link is removed (its target untouched) and a real folder made");
        return true;
    }
    const auto target = renameToStampedName(dirfd, name, "set-aside");
    if (!target) return errno == ENOENT;  // gone meanwhile: the name is free
    log("App folders: " + shownPath + " was " + kindOf(st.st_mode) + ", not a folder; set aside as " + *target +
        " and a real folder made");
    return true;
}

// Opens (making it when missing, setting aside what is not a real folder) the folder `name` in
// `dirfd`; -1 with errno set when that cannot be done.
int openOrMakeAppFolderAt(int dirfd, const std::string& name, const std::string& shownPath,
                          const AppFolderMaking& making) {
    // A few rounds: another process may race the name between the calls.
    for (int round = 0; round < 4; ++round) {
        const int fd = ::openat(dirfd, name.c_str(), kAppFolderOpen);
        if (fd >= 0) return fd;
        if (errno == ENOENT) {
            if (::mkdirat(dirfd, name.c_str(), making.mode) != 0 && errno != EEXIST) return -1;
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) return -1;
        if (!making.setAside) {
            if (!setAsideAt(dirfd, name, shownPath)) return -1;
            continue;
        }
        struct stat st{};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        if (S_ISDIR(st.st_mode)) continue;  // a real folder arrived meanwhile
        if (!making.setAside(dirfd, name, shownPath, st.st_mode)) return -1;
    }
    errno = ELOOP;
    return -1;
}

bool failWith(Error* error, int errnoValue, const std::string& path) {
    if (error) *error = FileManager::errorForErrno(errnoValue, path, FileManager::Access::Write);
    return false;
}

}  // namespace

std::optional<std::string> appOwnedRootOf(const std::string& path) {
    const auto home = sandboxHomeIfMade();
    if (!home) return std::nullopt;
    const auto relative = relativeBelow(*home, path);
    if (!relative) return std::nullopt;
    const auto parts = componentsOf(*relative);
    if (!parts || parts->empty()) return std::nullopt;
    if (parts->front() == "Library" || parts->front() == "tmp") return *home;
    // What the app makes inside Documents is its own; Documents itself is the person's.
    if (parts->front() == "Documents" && parts->size() >= 2) return withoutTrailingSlashes(*home) + "/Documents";
    return std::nullopt;
}

bool ensureAppFolderBelow(const std::string& root, const std::string& path, Error* error,
                          const AppFolderMaking& making) {
    const auto relative = relativeBelow(root, path);
    const auto parts = relative ? componentsOf(*relative) : std::nullopt;
    if (!parts) return failWith(error, EINVAL, path);
    int fd = ::open(root.c_str(), kFolderOpen);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        fd = ::open(root.c_str(), kFolderOpen);
    }
    if (fd < 0) return failWith(error, errno, root);
    std::string shown = withoutTrailingSlashes(root);
    for (const auto& part : *parts) {
        shown += "/" + part;
        const int next = openOrMakeAppFolderAt(fd, part, shown, making);
        const int saved = errno;
        ::close(fd);
        if (next < 0) return failWith(error, saved, shown);
        fd = next;
    }
    ::close(fd);
    return true;
}

bool ensureAppFolder(const std::string& path, Error* error) {
    const std::string folder = withoutTrailingSlashes(path);
    if (auto root = appOwnedRootOf(folder)) return ensureAppFolderBelow(*root, folder, error);
    // Outside the sandbox's own folders only the named folder is the app's: what leads to it is
    // the person's and is made (or followed) as it is.
    const std::size_t slash = folder.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    if (parent != "." && !FileManager::defaultManager().createDirectoryAtPath(parent, true, error)) return false;
    return ensureAppFolderBelow(parent, parent == "." ? "./" + folder : folder, error);
}

int openParentOfAppPath(const std::string& path, std::string& lastComponent) {
    const std::string trimmed = withoutTrailingSlashes(path);
    const std::size_t slash = trimmed.find_last_of('/');
    lastComponent = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (lastComponent.empty() || lastComponent == "." || lastComponent == ".." || lastComponent == "/") {
        errno = EINVAL;
        return -1;
    }
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    const auto root = appOwnedRootOf(trimmed);
    if (!root) return ::open(parent.c_str(), kFolderOpen);
    const auto parts = componentsOf(*relativeBelow(*root, trimmed));
    int fd = ::open(root->c_str(), kFolderOpen);
    if (fd < 0) return -1;
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        const int next = ::openat(fd, (*parts)[i].c_str(), kAppFolderOpen);
        const int saved = errno;
        ::close(fd);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        fd = next;
    }
    return fd;
}

bool ensureAppFolderOf(const std::string& path, Error* error) {
    if (!appOwnedRootOf(path)) return true;
    std::string name;
    const int parent = openParentOfAppPath(path, name);
    if (parent >= 0) {
        ::close(parent);
        return true;
    }
    // A missing folder is left to the caller, whose own call then fails as it always did.
    if (errno == ENOENT) return true;
    if (errno != ELOOP && errno != ENOTDIR) return failWith(error, errno, path);
    const std::string trimmed = withoutTrailingSlashes(path);
    return ensureAppFolder(trimmed.substr(0, trimmed.find_last_of('/')), error);
}

bool appPathIsReachable(const std::string& path) {
    if (!appOwnedRootOf(path)) return true;
    std::string name;
    const int parent = openParentOfAppPath(path, name);
    if (parent < 0) return errno != ELOOP && errno != ENOTDIR;
    ::close(parent);
    return true;
}

}  // namespace platform::foundation
