// Feeds arbitrary bytes as the configuration file that the device profile, the server addresses
// and the locale read at start: none of them may crash, hang or exhaust the stack (a value nested
// without end is refused whole), and what they read must be usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/ServerConfiguration.h"

using namespace platform;

namespace {
std::filesystem::path gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("snapora-fuzz-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder / "home");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    ::setenv("SNAPORA_HOME", (gFolder / "home").c_str(), 1);
    foundation::Sandbox::resetForTesting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new name each time: the locale reads a configuration file again only when its path changes.
    static std::uint64_t count = 0;
    const auto path = gFolder / ("config-" + std::to_string(count++) + ".json");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ::setenv("SNAPORA_CONFIG", path.c_str(), 1);
    foundation::DeviceProfile::resetForTesting();
    const foundation::DeviceProfile profile = foundation::DeviceProfile::current();
    if (profile.screenWidth <= 0 || profile.screenHeight <= 0 || profile.screenScale <= 0) std::abort();
    (void)net::ServerConfiguration::load();
    (void)foundation::Locale::preferredLanguages();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
