/*
 * Puts bytes into a temporary beside the target and renames it into place, by two routes that
 * share createTemporaryAt. writeFileAt does the whole job in one call for bytes already in memory;
 * AtomicFile keeps the temporary and its folder open between begin and commit for callers that
 * write piece by piece. The openers turn a path into a folder descriptor and a bare name, and the
 * create, rename and unlink steps then work on that pair. Failures travel in errno, so it is saved
 * wherever a clean-up call could change it.
 */
#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/FileManager.h"

namespace platform::foundation {
namespace {

constexpr std::size_t kRandomLength = 6;
// O_NONBLOCK: a FIFO at the name must never make the open wait (O_DIRECTORY refuses it anyway).
constexpr int kNoFollowFolderOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
// isRandomCharacter has to accept exactly this set, or isAtomicFileTemporaryName stops knowing the
// names made here.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isRandomCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six characters of the alphabet. The kernel's random bytes when it has them; otherwise the
// clock, the process id and a counter, which still differ between the tries of one call.
void fillRandomName(char* out) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint8_t bytes[kRandomLength];
    // GRND_NONBLOCK makes the call fail instead of waiting while the kernel's pool is not ready.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                              static_cast<std::uint64_t>(now.tv_sec) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                              (counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull);
        // Each round takes the lowest byte, then rotates the next one down and stirs the value.
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(mixed);
            mixed = (mixed >> 8) | (mixed << 56);
            mixed ^= mixed >> 29;
        }
    }
    // sizeof counts the terminator, hence the minus one: with 62 characters, byte 200 gives index
    // 200 % 62 = 14, the letter O.
    for (std::size_t i = 0; i < kRandomLength; ++i) out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
}

bool writeAllBytes(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // write may take only part of the bytes, so the loop goes on from where it stopped. Size 0
    // makes no call and succeeds.
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A zero return does not set errno, and the callers read it as the cause.
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int failWriteWith(Error* error, int errnoValue, const std::string& path) {
    // errno is set last because building the error may change it; the -1 lets callers return this
    // result as their failed descriptor.
    if (error) *error = FileManager::errorForErrno(errnoValue, path, FileManager::Access::Write);
    errno = errnoValue;
    return -1;
}

// "/a/b//" becomes "/a/b"; a lone "/" is kept, since the loop stops at one character.
std::string trimmedOfSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Opens an existing app folder without making or setting aside anything: inside the home's own
// folders every component on the way is opened with no-follow opens; elsewhere the folder that
// leads to it as it is and the named folder itself without following a link.
int openExistingAppFolder(const std::string& folder) {
    const std::string trimmed = trimmedOfSlashes(folder);
    std::string name;
    // The folder is the parent of a name inside it: the walk then checks the folder itself too.
    if (appOwnedRootOf(trimmed + "/x")) return openParentOfAppPath(trimmed + "/x", name);
    const int parent = openParentOfAppPath(trimmed, name);
    if (parent < 0) return -1;
    const int fd = ::openat(parent, name.c_str(), kNoFollowFolderOpen);
    // close may overwrite the errno of a failed openat, which openAppFolderForWriting reads to
    // decide on another round.
    const int saved = errno;
    ::close(parent);
    errno = saved;
    return fd;
}

}  // namespace

int createTemporaryAt(int dirfd, const char* name, char* temporary, std::size_t capacity, mode_t mode) {
    const std::size_t nameLength = std::strlen(name);
    // The dot, the 15 characters of the marker and the six random ones take 22, so with a 256-byte
    // buffer the name may have up to 233 bytes: 233 + 22 = 255. An empty name is refused with the
    // same errno as one that is too long.
    const std::size_t length = 1 + nameLength + kAtomicFileMarker.size() + kRandomLength;
    if (nameLength == 0 || length >= capacity || length > 255) {
        errno = ENAMETOOLONG;
        return -1;
    }
    temporary[0] = '.';
    std::memcpy(temporary + 1, name, nameLength);
    std::memcpy(temporary + 1 + nameLength, kAtomicFileMarker.data(), kAtomicFileMarker.size());
    char* random = temporary + 1 + nameLength + kAtomicFileMarker.size();
    random[kRandomLength] = '\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        fillRandomName(random);
        const int fd = ::openat(dirfd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Only EEXIST leads to another name; any other errno goes straight to the caller.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int writeFileAt(int dirfd, const char* name, const void* bytes, std::size_t size, mode_t mode, bool sync) {
    char temporary[kTemporaryNameCapacity];
    const int fd = createTemporaryAt(dirfd, name, temporary, sizeof temporary, mode);
    if (fd < 0) return errno;
    // The mode asked for, whatever the umask takes off at creation.
    bool written = ::fchmod(fd, mode) == 0 && writeAllBytes(fd, bytes, size) && (!sync || ::fsync(fd) == 0);
    // errno is read before close can replace it. A close that fails after good writes counts as a
    // failure too, since some file systems report a write error only then.
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    // Renaming only once all the bytes are in means that a reader of the name finds either what
    // stood there before or the whole new file.
    if (written && ::renameat(dirfd, temporary, dirfd, name) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlinkat(dirfd, temporary, 0);
        return failure;
    }
    // The new file already stands at the name, so the result of this flush does not change the
    // answer.
    if (sync) ::fsync(dirfd);
    return 0;
}

bool isAtomicFileTemporaryName(std::string_view name, std::string_view forName) {
    // The fixed part is 22 characters, so the shortest match has 23. In ".a.snapora-write-Ab3xY9"
    // the last six are the random part, the 15 before them the marker, and substr(1, 23 - 22)
    // leaves "a" to compare with forName.
    const std::size_t fixed = 1 + kAtomicFileMarker.size() + kRandomLength;
    if (name.size() < fixed + 1 || name.front() != '.') return false;
    const std::string_view random = name.substr(name.size() - kRandomLength);
    for (const char c : random) {
        if (!isRandomCharacter(c)) return false;
    }
    if (name.substr(name.size() - kRandomLength - kAtomicFileMarker.size(), kAtomicFileMarker.size()) != kAtomicFileMarker)
        return false;
    return forName.empty() || name.substr(1, name.size() - fixed) == forName;
}

int openFolderForWriting(const std::string& path, std::string& name, Error* error) {
    if (!appOwnedRootOf(path)) {
        const int fd = openParentOfAppPath(path, name);
        return fd >= 0 ? fd : failWriteWith(error, errno, path);
    }
    // A few rounds: a name on the way may be swapped between setting it right and opening it.
    for (int round = 0; round < 3; ++round) {
        if (!ensureAppFolderOf(path, error)) return -1;
        const int fd = openParentOfAppPath(path, name);
        if (fd >= 0) return fd;
        // A link or a plain file met by the no-follow opens gives one of these two, and the next
        // round lets ensureAppFolderOf set it right; other failures are final.
        if (errno != ELOOP && errno != ENOTDIR) return failWriteWith(error, errno, path);
    }
    return failWriteWith(error, ELOOP, path);
}

int openAppFolderForWriting(const std::string& folder, Error* error) {
    for (int round = 0; round < 3; ++round) {
        if (!ensureAppFolder(folder, error)) return -1;
        const int fd = openExistingAppFolder(folder);
        if (fd >= 0) return fd;
        // ENOENT earns another round here as well: the folder can vanish between being made and
        // being opened.
        if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT) return failWriteWith(error, errno, folder);
    }
    return failWriteWith(error, ELOOP, folder);
}

int openAppFolderToClean(const std::string& folder) { return openExistingAppFolder(folder); }

std::optional<AtomicFile> AtomicFile::begin(const std::string& path, mode_t mode, Error* error) {
    std::string name;
    const int dirfd = openFolderForWriting(path, name, error);
    if (dirfd < 0) return std::nullopt;
    char temporary[kTemporaryNameCapacity];
    const int fd = createTemporaryAt(dirfd, name.c_str(), temporary, sizeof temporary, mode);
    if (fd < 0) {
        const int saved = errno;
        ::close(dirfd);
        failWriteWith(error, saved, path);
        return std::nullopt;
    }
    // From here the object owns both descriptors, and its destructor cleans up if commit is never
    // reached.
    return AtomicFile(dirfd, true, path, name, temporary, fd);
}

std::optional<AtomicFile> AtomicFile::beginAt(int dirfd, const std::string& name, mode_t mode, Error* error) {
    char temporary[kTemporaryNameCapacity];
    const int fd = createTemporaryAt(dirfd, name.c_str(), temporary, sizeof temporary, mode);
    if (fd < 0) {
        failWriteWith(error, errno, name);
        return std::nullopt;
    }
    // The folder stays the caller's to close; the bare name also stands in for the path in errors.
    return AtomicFile(dirfd, false, name, name, temporary, fd);
}

AtomicFile::AtomicFile(int dirfd, bool ownsFolder, std::string path, std::string name, std::string temporary, int fd)
    : dirfd_(dirfd), ownsFolder_(ownsFolder), path_(std::move(path)), name_(std::move(name)),
      temporary_(std::move(temporary)), fd_(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : dirfd_(other.dirfd_), ownsFolder_(other.ownsFolder_), path_(std::move(other.path_)), name_(std::move(other.name_)),
      temporary_(std::move(other.temporary_)), fd_(other.fd_) {
    // The emptied object's destructor still runs abandon, which must then neither close a
    // descriptor nor remove the temporary that now belongs to the new object.
    other.dirfd_ = -1;
    other.fd_ = -1;
    other.ownsFolder_ = false;
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
    // An open fd_ means the temporary still stands under its own name. The fields are reset so
    // that a second call does nothing: commit calls this, and the destructor calls it again.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlinkat(dirfd_, temporary_.c_str(), 0);
        fd_ = -1;
    }
    if (ownsFolder_ && dirfd_ >= 0) ::close(dirfd_);
    dirfd_ = -1;
    ownsFolder_ = false;
}

bool AtomicFile::commit(bool sync, Error* error, bool replace) {
    // A commit closes the descriptor whatever its outcome, so a second one ends here.
    if (fd_ < 0) {
        failWriteWith(error, EBADF, path_);
        return false;
    }
    // Flushing before the rename keeps the name from pointing at data that has not reached the
    // disk. The first failure is the one kept.
    int failure = sync && ::fsync(fd_) != 0 ? errno : 0;
    if (::close(fd_) != 0 && failure == 0) failure = errno;
    // With fd_ at -1 abandon no longer removes the temporary, so the failure path below does it
    // itself, before abandon closes an owned folder.
    fd_ = -1;
    if (failure == 0) {
        const int renamed = replace ? ::renameat(dirfd_, temporary_.c_str(), dirfd_, name_.c_str())
                                    : ::renameat2(dirfd_, temporary_.c_str(), dirfd_, name_.c_str(), RENAME_NOREPLACE);
        if (renamed != 0) failure = errno;
    }
    if (failure != 0) {
        ::unlinkat(dirfd_, temporary_.c_str(), 0);
        abandon();
        // Reported after the clean-up, so that errno still holds the cause when commit returns.
        failWriteWith(error, failure, path_);
        return false;
    }
    if (sync) ::fsync(dirfd_);
    abandon();
    return true;
}

}  // namespace platform::foundation
