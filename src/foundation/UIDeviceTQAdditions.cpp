/*
 * Looks up the one supported name in the device profile and turns an empty model into nullopt, so
 * callers need no separate check.
 */
#include "foundation/UIDeviceTQAdditions.h"

#include "platform/foundation/DeviceProfile.h"

namespace UIDeviceTQAdditions {

std::optional<std::string> sysInfoByName(std::string_view name) {
    if (name != "hw.machine") return std::nullopt;
    std::string model = platform::foundation::DeviceProfile::current().hardwareModel;
    if (model.empty()) return std::nullopt;
    return model;
}

}  // namespace UIDeviceTQAdditions
