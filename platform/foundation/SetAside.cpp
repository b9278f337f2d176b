/*
 * Moves a directory entry aside by trying one stamped name after another until the rename finds a
 * free one.
 */
#include "platform/foundation/SetAside.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <ctime>

namespace platform::foundation {

std::optional<std::string> renameToStampedName(int dirfd, const std::string& name, const std::string& suffix) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = name + "." + suffix + "-" + stamp;
    for (int n = 1; n < 100; ++n) {
        std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        if (::renameat2(dirfd, name.c_str(), dirfd, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        // Only a taken name is worth another number; any other error goes straight back to the
        // caller in errno.
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

}  // namespace platform::foundation
