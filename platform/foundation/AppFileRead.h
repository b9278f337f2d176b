// The one way the app reads a file of its own: the file is opened in its folder's descriptor (the
// folder reached under the folder rule, AppFolder.h: no link on the way inside the app's own
// folders), with O_NOFOLLOW | O_NONBLOCK, and read only when fstat says it is a regular file with
// one name. Anything else at the file's name (a symbolic link, dangling or not, a FIFO, a folder,
// a socket or device, a file with a second name elsewhere) is never read nor waited on: it is set
// aside beside itself ("<name>.set-aside-<yyyyMMdd-HHmmss>", SetAside.h: a link kept as the link,
// a folder with everything in it) with one log line, and the file reads as missing (ENOENT).
//
// Which files are the app's: those below its own folders in the home (appOwnedRootOf: Library,
// tmp, and what it keeps in Documents); and the files it keeps beside the home, whose folder it
// opens itself (the keychain store, openAppFileAt). Any other path (the bundle's resources, the
// person's photos, a file handed over) is read as it is, links followed, but still only a regular
// file and never waited on.
// Tests: tests/platform/foundation/AppFileReadTest.cpp
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::foundation {

// Opens `path` for reading as above. Answers the descriptor (blocking reads again; the caller
// closes it), with the file's status in `info` when given, or -1 with errno set: ENOENT for a
// missing file and for whatever was set aside, ELOOP / ENOTDIR when an app folder on the way is
// not a real folder, EISDIR for a folder outside the app's own, EINVAL for another non-file there.
int openFileForReading(const std::string& path, struct stat* info = nullptr);

// Opens the app's file `name` in the open folder `dirfd` the same way (checked, set aside, read as
// missing); `shownPath` names it in the log line. For the files the app keeps outside its home's
// folders, in a folder it opened itself.
int openAppFileAt(int dirfd, const std::string& name, const std::string& shownPath, struct stat* info = nullptr);

// Sets aside what stands at `name` in `dirfd` when it is not a regular file with one name (the
// same renaming and log line as above, `why` ending the line). Answers YES when the name is free
// or holds such a file now, NO (errno set) when the odd entry could not be moved. For the few
// callers that open with flags of their own (a lock opened for writing).
bool setAsideUnlessOwnFile(int dirfd, const std::string& name, const std::string& shownPath, const std::string& why);

// Removes the app's file at `path` (a damaged file, an emptied queue; reached as
// openFileForReading reaches it) only when it is a regular file with one name; anything else there
// is set aside as above, never removed with what it holds. Answers YES when the name is free now,
// NO (errno set) otherwise.
bool removeOwnFile(const std::string& path);

// A file opened by openFileForReading, for a library that opens files by name itself (the zip
// reader, the movie demuxer, the font loader): it is handed "/proc/self/fd/<n>", which opens the
// very file that was checked, not whatever stands at the name by then. The descriptor stays open
// while the object lives.
class CheckedFile {
public:
    explicit CheckedFile(const std::string& path);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Whether the file passed the door; errno of the refusal in failure() otherwise.
    bool isOpen() const { return fd_ >= 0; }
    int failure() const { return failure_; }
    // The name to hand the library (empty when the file did not pass).
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    int failure_ = 0;
    std::string name_;
};

// A regular file with one name: the only kind the app reads or removes as a file of its own.
inline bool isOwnRegularFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

}  // namespace platform::foundation
