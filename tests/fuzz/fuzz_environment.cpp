// Feeds arbitrary bytes as the device profile's environment variables (screen, cameras, memory,
// location, free space and the rest), one value per line in a fixed order: damaged values keep
// the defaults and are logged, never crash, and the profile stays usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/DeviceProfile.h"

using platform::foundation::DeviceProfile;

namespace {

constexpr const char* kVariables[] = {
    "SNAPORA_SCREEN",        "SNAPORA_CAMERAS",          "SNAPORA_MEMORY",         "SNAPORA_LOCATION",
    "SNAPORA_FREE_DISK_BYTES", "SNAPORA_DEVICE_MODEL",   "SNAPORA_OS_VERSION",     "SNAPORA_CARRIER_COUNTRY",
    "SNAPORA_DEVICE_IDENTIFIER", "SNAPORA_PUSH",         "SNAPORA_MAX_TEXTURE_SIZE", "SNAPORA_STATUS_BAR_HEIGHT",
    "SNAPORA_CAMERA_AUTH",   "SNAPORA_CAMERA_ANSWER",    "SNAPORA_PHOTOS_AUTH",    "SNAPORA_PHOTOS_ANSWER",
    "SNAPORA_LOCATION_AUTH", "SNAPORA_LOCATION_ANSWER",  "SNAPORA_LOCATION_SERVICES",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("SNAPORA_CONFIG", "/nonexistent/snapora-fuzz-config.json", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kVariables) {
        if (rest.empty()) {
            ::unsetenv(name);
            continue;
        }
        const auto end = rest.find('\n');
        // An environment value ends at its first NUL.
        std::string value(rest.substr(0, end));
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
        ::setenv(name, value.c_str(), 1);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    DeviceProfile::resetForTesting();
    const DeviceProfile profile = DeviceProfile::current();
    if (profile.screenWidth <= 0 || profile.screenHeight <= 0 || profile.screenScale <= 0) std::abort();
    if (profile.physicalMemory == 0) std::abort();
    return 0;
}
