// The rule for the folders the app makes under its home: they are used only when they are the
// folders the app made. A symbolic link (dangling or not), a FIFO, a file or anything else that
// is not a real folder at such a name is never followed: the name is set aside (a link is
// removed as a link, never what it points to; anything else is renamed beside itself) with one
// log line, and a real folder made afresh. Deleting inside such a folder never goes through a
// link either (FileManager::removeItemAtPath walks with no-follow opens).
//
// Which names are the app's: below the sandbox home, "Library" and "tmp" and everything under
// them (caches, application support, preferences, temporary files), and everything the app
// makes inside "Documents"; elsewhere, the app folder that a caller names itself (its last path
// component), e.g. a hidden working folder inside the person's pictures. The home itself,
// "Documents", "Pictures" and whatever leads to them are the person's places: they stay usable
// through links.
// Tests: tests/platform/foundation/AppFolderTest.cpp
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace platform::foundation {

// Makes sure `path` is a real folder the app made: every app-owned component from the root
// (see above) down to `path` is checked without following links, what is not a real folder is
// set aside, and missing folders are made. Answers NO (with the reason in `error`) when a
// folder could not be made or an odd name could not be set aside.
bool ensureAppFolder(const std::string& path, Error* error = nullptr);

// How the folders are made and what is done with an odd name at one's place. The default
// removes a link (its target untouched) and renames anything else beside itself
// ("<name>.set-aside-<yyyyMMdd-HHmmss>"), with the rule's log line. A folder that sits among the
// person's own files (where a link may be theirs) passes its own `setAside`: called with the open
// folder holding the name, the name, the path to show and what was found there (never a real
// folder); it answers whether the name is free now, with errno set when not.
struct AppFolderMaking {
    mode_t mode = 0755;
    std::function<bool(int dirfd, const std::string& name, const std::string& shownPath, mode_t found)> setAside;
};

// The same with an explicit root: every component of `path` below `root` is the app's; the
// root itself is opened as it is (links followed). `path` must lie below `root`.
bool ensureAppFolderBelow(const std::string& root, const std::string& path, Error* error = nullptr,
                          const AppFolderMaking& making = {});

// Where the app-owned part of `path` begins: the home for a path in Library or tmp, the
// Documents folder for one inside it; nullopt for any other path, and before the sandbox exists.
std::optional<std::string> appOwnedRootOf(const std::string& path);

// Opens the folder that holds `path`'s last component for *at calls: from the app-owned root
// (when there is one) every component is opened with O_NOFOLLOW | O_DIRECTORY, so a link or a
// file at an app folder's name fails the open (ELOOP / ENOTDIR); otherwise the parent is opened
// as it is. Answers the descriptor (the caller closes it) and the last component, or -1 with
// errno set.
int openParentOfAppPath(const std::string& path, std::string& lastComponent);

// For a path inside the app's own folders: makes sure the folder that holds it is one the app
// made (as ensureAppFolder does, when a link or file stands on the way) before the caller
// writes, renames or moves something to the path. YES at once for any other path.
bool ensureAppFolderOf(const std::string& path, Error* error = nullptr);

// For a path inside the app's own folders: whether it is reached through real folders only (no
// link, FIFO or file at a name on the way). YES for any other path. The caller refuses to move
// or rename what it cannot reach this way.
bool appPathIsReachable(const std::string& path);

// The home of the current sandbox when one was made, without making one nor its folders
// (defined with the sandbox).
std::optional<std::string> sandboxHomeIfMade();

}  // namespace platform::foundation
