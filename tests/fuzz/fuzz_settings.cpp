// Feeds arbitrary bytes as the app's preferences file, which the settings read key by key with
// type checks: a damaged file is set aside and the app starts afresh; values of the wrong type
// read as absent. Nothing may crash, and the launch defaults apply over whatever was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/SPXSettings.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder / "home");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    ::setenv("SNAPORA_HOME", (gFolder / "home").c_str(), 1);
    ::setenv("SNAPORA_KEYCHAIN", (gFolder / "keychain.plist").c_str(), 1);
    platform::foundation::Sandbox::resetForTesting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = UserDefaults::standardUserDefaults().filePath();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
        std::filesystem::remove(entry.path(), ignored);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    UserDefaults::resetForTesting();
    SPXSettings::resetForTesting();
    (void)SPXSettings::settingsValueDic();
    (void)SPXSettings::getShotLocationSaveMode();
    (void)SPXSettings::getCurrentLocationInfo();
    (void)SPXSettings::isDirectEditMode();
    (void)SPXSettings::appVersion();
    (void)SPXSettings::previousAppVersion();
    (void)SPXSettings::lastCheckUserStatistics();
    (void)SPXSettings::deviceTokenStatus();
    (void)SPXSettings::getMangaFilterScrollAnimationDone();
    (void)SPXSettings::isTextHistoryMigration();
    (void)SPXSettings::applyLaunchDefaults();
    return 0;
}
