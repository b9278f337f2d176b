/*
 * Measures the free space of the Documents file system once, caches it in a shared object and
 * formats byte counts as text. Later calls return the same figure until resetForTesting drops the
 * object.
 */
#include "net/SPXDiskSpace.h"

#include <sys/statvfs.h>

#include <array>
#include <cstdio>
#include <mutex>

#include "platform/foundation/Sandbox.h"

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXDiskSpace> gShared;

}  // namespace

std::shared_ptr<SPXDiskSpace> SPXDiskSpace::sharedDiskSpace() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        struct statvfs info {};
        const std::string& documents = platform::foundation::Sandbox::current().documents();
        // f_bavail counts the blocks open to unprivileged processes. The cast widens the product
        // to 64 bits; a failed statvfs gives 0, which is then kept.
        const std::uint64_t bytes = ::statvfs(documents.c_str(), &info) == 0
                                        ? static_cast<std::uint64_t>(info.f_frsize) * info.f_bavail
                                        : 0;
        gShared = std::make_shared<SPXDiskSpace>(bytes);
    }
    return gShared;
}

void SPXDiskSpace::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

std::string SPXDiskSpace::textForBytes(double bytes) {
    static constexpr std::array<const char*, 4> kUnits{" B", " KB", " MB", " GB"};
    std::size_t unit = 0;
    // 1536 becomes "1.50 KB", while exactly 1024 stays "1024.00 B". GB is the last unit, so larger
    // values just grow.
    while (bytes > 1024 && unit + 1 < kUnits.size()) {
        bytes /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", bytes, kUnits[unit]);
    return text;
}
