// platform::foundation::FileManager: the phone's file manager on the sandbox's folders, with its
// attribute dictionaries (the free size honours the device profile's override).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// Keys of the attribute dictionaries (the phone's own key texts).
inline constexpr const char* kFileSize = "NSFileSize";                          // integer, bytes
inline constexpr const char* kFileModificationDate = "NSFileModificationDate";  // Date
inline constexpr const char* kFileCreationDate = "NSFileCreationDate";          // Date, when known
inline constexpr const char* kFileType = "NSFileType";                          // one of the two below
inline constexpr const char* kFileTypeRegular = "NSFileTypeRegular";
inline constexpr const char* kFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr const char* kFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline constexpr const char* kFileTypeUnknown = "NSFileTypeUnknown";
inline constexpr const char* kFilePosixPermissions = "NSFilePosixPermissions";  // integer
// Not a key the phone writes: setAttributes_ofItemAtPath also accepts the access time here.
inline constexpr const char* kFileAccessDate = "SnaporaFileAccessDate";  // Date
inline constexpr const char* kFileSystemSize = "NSFileSystemSize";            // integer, bytes
inline constexpr const char* kFileSystemFreeSize = "NSFileSystemFreeSize";    // integer, bytes

// Error codes of the Cocoa domain that the file operations report; the POSIX error behind
// one is in the user info under kUnderlyingErrorKey as {"domain", "code"}, and the path under
// kFilePathErrorKey.
inline constexpr std::int64_t kFileNoSuchFileError = 4;
inline constexpr std::int64_t kFileReadUnknownError = 256;
inline constexpr std::int64_t kFileReadNoPermissionError = 257;
inline constexpr std::int64_t kFileReadNoSuchFileError = 260;
inline constexpr std::int64_t kFileReadTooLargeError = 263;
inline constexpr std::int64_t kFileWriteUnknownError = 512;
inline constexpr std::int64_t kFileWriteNoPermissionError = 513;
inline constexpr std::int64_t kFileWriteFileExistsError = 516;
inline constexpr std::int64_t kFileWriteOutOfSpaceError = 640;
inline constexpr std::int64_t kFileWriteVolumeReadOnlyError = 642;

// platform::foundation::FileManager: stands in for the phone's file manager.
// Reproduced: existence and folder tests, folder creation with or without intermediate
//   folders, removal of whole trees, move (never onto an existing item) and copy (files and
//   trees), folder listings (names only, no "." or ".."), item and file-system attributes,
//   whole-file reads and writes, atomic writes (a reader sees the old file or the new one,
//   never a part), modification and access times, unique temporary files.
// Left out: URLs, delegates, making links, enumerators (no caller needs them).
// Every call may come from any thread; failures are answered as Error values through the
// optional out-parameter, never thrown.
// Tests: tests/platform/foundation/FileManagerTest.cpp
class FileManager {
public:
    // The one shared manager; it keeps no state.
    static FileManager& defaultManager();

    // YES when something exists at the path (links followed); isDirectory tells a folder.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;

    // Makes a folder. Without intermediate folders a missing parent fails (code 4) and an
    // existing item fails (516); with them, an existing folder is success, and a folder among
    // the app's own (AppFolder.h) is made under the folder rule: a link, FIFO or file at its
    // name or at a name on its way is set aside and a real folder made.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               Error* error = nullptr) const;

    // Removes a file or a whole folder tree without ever following a link: a link is removed as
    // a link, and a folder tree is walked with no-follow opens. Inside the app's own folders
    // (AppFolder.h) the way to the item is walked the same way, so a link standing at one of
    // their names refuses the removal (with one log line) rather than leading it elsewhere.
    // A missing item fails with code 4.
    bool removeItemAtPath(const std::string& path, Error* error = nullptr) const;

    // Renames within a file system, or copies then removes across file systems. Fails with
    // 516 when anything exists at the target, and with 4 when the source is missing. Inside
    // the app's own folders a source reached only through a link is not moved, and the
    // target's folder is set right under the folder rule first.
    bool moveItemAtPath_toPath(const std::string& source, const std::string& target,
                               Error* error = nullptr) const;

    // Copies a file or a folder tree. Fails with 516 when the target exists.
    bool copyItemAtPath_toPath(const std::string& source, const std::string& target,
                               Error* error = nullptr) const;

    // Names of the folder's items in no particular order; nullopt (code 260) when the folder
    // cannot be read.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                      Error* error = nullptr) const;

    // kFileSize, kFileModificationDate, kFileType, kFilePosixPermissions, and kFileCreationDate
    // where the file system records a birth time. Links are not followed.
    std::optional<Dictionary> attributesOfItemAtPath(const std::string& path, Error* error = nullptr) const;

    // kFileSystemSize and kFileSystemFreeSize (bytes available to this user) of the file
    // system holding the path. The device profile's free-space override (freeDiskBytes), when
    // set, is the free size of every file system (the size is at least as large).
    std::optional<Dictionary> attributesOfFileSystemForPath(const std::string& path,
                                                            Error* error = nullptr) const;

    // Sets kFileModificationDate and/or kFileAccessDate (the other time is kept) and
    // kFilePosixPermissions. Unknown keys are ignored.
    bool setAttributes_ofItemAtPath(const Dictionary& attributes, const std::string& path,
                                    Error* error = nullptr) const;

    // The whole file, or nullopt when it cannot be read (a folder, a FIFO or device, missing,
    // no permission). A file of the app's own is read through the one door for reads
    // (AppFileRead.h): a link, FIFO, folder or second name at its name is set aside with one log
    // line and the file reads as missing (kFileReadNoSuchFileError).
    std::optional<Data> contentsAtPath(const std::string& path) const;

    // The whole file when it is a regular file of at most `maxBytes`. What is not a file (a
    // folder, a FIFO, a device, a socket) is refused without waiting on it: it is opened
    // non-blocking and its type checked before any read. A larger file is refused before a
    // byte is read (kFileReadTooLargeError). Failures say why in `error`.
    std::optional<Data> contentsOfRegularFileAtPath(const std::string& path, std::size_t maxBytes,
                                                    Error* error = nullptr) const;

    // Writes the file (replacing one that exists) with the contents, atomically; nullptr
    // contents make an empty file. Answers NO on failure, as the phone does, without detail.
    bool createFileAtPath(const std::string& path, const Data* contents) const;

    // Writes the data to a temporary file in the same folder, flushes it to the disk and
    // renames it over the path, so a reader sees either the old file or the new one. On
    // failure the temporary file is removed and the old file is untouched. Into the app's own
    // folders it writes only where the app made them (a link or file standing for the folder
    // is set aside first, AppFolder.h).
    // Deferred skips the flushes: the rename still makes the write atomic for readers and for a
    // killed process, and a batch of deferred writes is made durable at once with
    // syncFileSystemAtPath before it is relied on.
    enum class Durability { Synced, Deferred };
    bool writeDataAtomically(const std::string& path, const Data& data, Error* error = nullptr,
                             Durability durability = Durability::Synced) const;
    // The temporary file of an atomic write is named "." + the file's name + this marker + six
    // random characters, beside the file (AtomicFile.h): the app's own marker, so the leftovers
    // of a process killed mid-write can be told apart and removed.
    static constexpr std::string_view kAtomicWriteMarker = kAtomicFileMarker;
    // Removes, in `folder` (one of the app's own) and its subfolders, the temporary files that a
    // killed writer left behind, and nothing else: only names of that form, only regular files,
    // and only where `folder` and the folders below it are reached without a link (a link at an
    // app folder's name on the way is not walked). Only files last changed at least
    // `minimumAgeSeconds` ago go: a younger one may be another live process's write in progress.
    // Answers how many were removed.
    std::size_t removeAbandonedAtomicWriteFiles(const std::string& folder, double minimumAgeSeconds = 60) const;
    // For a file the app writes among the person's own files (the top of Documents): removes the
    // temporaries of that one file a killed writer left beside it (".<its name>" + marker + six
    // characters), nothing else in that folder.
    std::size_t removeAbandonedTemporariesOf(const std::string& path, double minimumAgeSeconds = 60) const;

    // Flushes everything written on the file system that holds the path to the disk (one
    // syncfs). NO when the path cannot be opened or the flush fails.
    bool syncFileSystemAtPath(const std::string& path, Error* error = nullptr) const;

    // Creates a new empty file "<prefix>XXXXXX<suffix>" in the folder with a unique name (made
    // and opened in one step, so two callers never get the same file); answers its path.
    std::optional<std::string> createUniqueTemporaryFile(const std::string& folder, const std::string& prefix,
                                                         const std::string& suffix = {},
                                                         Error* error = nullptr) const;

    // The permissions the user's umask gives any new file (0666 less the mask): for files a
    // person keeps that are made owner-only first, as mkstemp makes them. The mask is read from
    // the process status each time (reading it with umask() would set it meanwhile, under other
    // threads' feet); 022 is assumed when the status cannot be read.
    static mode_t modeForNewFiles();

    // The Cocoa error for a failed POSIX call on the path (used by the other file helpers).
    enum class Access { Read, Write };
    static Error errorForErrno(int errnoValue, const std::string& path, Access access);
};

}  // namespace platform::foundation
