// Renaming an entry out of the way, beside itself, under a name nothing has: the rule shared by
// the app folders (an odd entry where a folder belongs) and the guarded stores (a file that is
// not the store's own). Both keep what they set aside and find it again by this naming.
// Tests: tests/platform/foundation/SetAsideTest.cpp
#pragma once

#include <optional>
#include <string>

namespace platform::foundation {

// Renames the entry `name` in the open folder `dirfd` (AT_FDCWD with a path works as well) to
// "<name>.<suffix>-<yyyyMMdd-HHmmss>" in local time, then "...-2", "...-3" up to "...-99" while
// the names are taken. The rename never replaces anything (RENAME_NOREPLACE), so whatever has a
// taken name is kept, and the entry is moved whatever it is (a link as the link). Answers the new
// name (a path when `name` was one), or nullopt with errno set: ENOENT when the entry is gone,
// EEXIST when every name is taken, the rename's own error otherwise.
std::optional<std::string> renameToStampedName(int dirfd, const std::string& name, const std::string& suffix);

}  // namespace platform::foundation
