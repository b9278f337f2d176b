// SPXDamagedFile: what the stores of this app do with a file they cannot read. The file is
// never overwritten or deleted: it is renamed aside beside itself as
// "<name>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3"... when that name is taken; the rename
// never replaces anything), so the next save starts a fresh file while the damaged bytes stay
// to be examined.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>

class SPXDamagedFile {
public:
    // Renames the file aside and answers the new path; nullopt when the rename failed (the
    // file then stays where it is).
    static std::optional<std::string> keepAside(const std::string& path);
};
