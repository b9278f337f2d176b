// The one way the app writes a file below its home: the bytes go into a fresh temporary made
// beside the file with O_CREAT | O_EXCL | O_NOFOLLOW, so nothing that already stands at a name (a
// link to a person's document, a file the app did not make) is ever opened for writing; the
// temporary is then renamed over the file's name within that same folder. Both steps are made
// relative to the folder's descriptor, opened once under the folder rule (AppFolder.h): a folder
// swapped for a link after it was opened cannot redirect the write.
//
// Every temporary is named "." + the file's name + kAtomicFileMarker + six random characters:
// the leftovers of a killed writer carry the app's own marker, and the launch clean-up removes
// only such names and only inside the app's own folders (FileManager::removeAbandonedAtomicWriteFiles).
//
// The descriptor-level calls (createTemporaryAt, writeFileAt) are async-signal-safe: plain system
// calls, no allocation, no lock; the crash handler writes through them into folders it opened
// beforehand.
// Tests: tests/platform/foundation/AtomicFileTest.cpp
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace platform::foundation {

// The marker every temporary of the app's writers carries; no other program names its files so.
inline constexpr std::string_view kAtomicFileMarker = ".snapora-write-";
// Room for a temporary's name (a name of NAME_MAX and its terminator).
inline constexpr std::size_t kTemporaryNameCapacity = 256;

// Creates a fresh temporary for `name` in the open folder `dirfd` and opens it for writing:
// "." + name + marker + six random characters, made with O_CREAT | O_EXCL | O_NOFOLLOW (another
// name is tried while one is taken). Its name goes into `temporary`. Answers the descriptor, or -1
// with errno set (ENAMETOOLONG when the name leaves no room for the temporary's). Async-signal-safe.
int createTemporaryAt(int dirfd, const char* name, char* temporary, std::size_t capacity, mode_t mode);

// Writes the bytes to `name` in the open folder `dirfd`: a fresh temporary, flushed when `sync`,
// renamed over the name in the same folder (the folder flushed too when `sync`). On failure the
// temporary is removed and whatever stood at the name is untouched. Answers 0 or the errno of the
// failing call. Async-signal-safe.
int writeFileAt(int dirfd, const char* name, const void* bytes, std::size_t size, mode_t mode, bool sync);

// True for a name of the form createTemporaryAt makes; with `forName`, only for that file's.
bool isAtomicFileTemporaryName(std::string_view name, std::string_view forName = {});

// Opens the folder that holds `path` for writing into it: inside the app's own folders it is set
// right first (a link, FIFO or file at one of their names set aside) and opened component by
// component with no-follow opens, again when a name changed between the two; any other folder
// (the person's Documents itself, a folder outside the home) is opened as it is. Answers the
// descriptor (the caller closes it) and the file's name in `name`, or -1 with `error` set.
int openFolderForWriting(const std::string& path, std::string& name, Error* error = nullptr);

// Opens `folder` itself as one of the app's folders (made when missing, set right as
// ensureAppFolder does; outside the home the named folder's own name is opened without following
// a link). -1 with `error` set when it cannot be.
int openAppFolderForWriting(const std::string& folder, Error* error = nullptr);

// Opens an existing app folder to walk it, making and setting aside nothing: a link at any app
// folder's name on the way fails the open (ELOOP / ENOTDIR) instead of leading elsewhere. -1 with
// errno set.
int openAppFolderToClean(const std::string& folder);

// A file being written through a temporary: what cannot hand all its bytes at once (a copy, a
// stream) writes to descriptor() and then commits; a file never committed leaves nothing behind.
class AtomicFile {
public:
    // The temporary for `path`, in the folder openFolderForWriting opens.
    static std::optional<AtomicFile> begin(const std::string& path, mode_t mode, Error* error = nullptr);
    // The same in a folder already opened (the caller keeps `dirfd` open until commit).
    static std::optional<AtomicFile> beginAt(int dirfd, const std::string& name, mode_t mode, Error* error = nullptr);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    ~AtomicFile();

    int descriptor() const { return fd_; }
    // Flushes (when `sync`), closes and renames the temporary over the file's name; with
    // `replace` false a file already there is kept and the commit fails with EEXIST.
    bool commit(bool sync, Error* error = nullptr, bool replace = true);

private:
    AtomicFile(int dirfd, bool ownsFolder, std::string path, std::string name, std::string temporary, int fd);
    void abandon();

    int dirfd_ = -1;
    bool ownsFolder_ = false;
    std::string path_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace platform::foundation
