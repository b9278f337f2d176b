#include "foundation/SPXDamagedFile.h"

#include <ctime>

#include "platform/foundation/FileManager.h"

using platform::foundation::FileManager;

std::optional<std::string> SPXDamagedFile::keepAside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);

    const std::string base = path + ".damaged-" + stamp;
    auto& files = FileManager::defaultManager();
    // The move never replaces an existing item, so a taken name simply tries the next one.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (files.fileExistsAtPath(target)) continue;
        if (files.moveItemAtPath_toPath(path, target)) return target;
        if (!files.fileExistsAtPath(path)) return std::nullopt;
    }
    return std::nullopt;
}
