/*
 * Derives device identifiers as MD5 digests, one from the stored application UUID and one from the
 * en0 hardware address joined with the bundle identifier. The second goes through macaddress, so a
 * failed read is logged there and passed on as nullopt.
 */
#include "foundation/UIDeviceIdentifierAddition.h"

#include <cstdio>

#include "foundation/NSStringMD5Addition.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/system/HardwareAddress.h"

namespace UIDeviceIdentifierAddition {

std::string uniqueGlobalDeviceIdentifier() {
    // getUUID never answers an empty text, so the digest is always there.
    return NSStringMD5Addition::stringFromMD5(SPXSettings::getUUID()).value_or("");
}

std::optional<std::string> macaddress() {
    const auto address = platform::system::hardwareAddressOfInterface("en0");
    if (!address) {
        platform::foundation::log("Error: the hardware address of en0 cannot be read");
        return std::nullopt;
    }
    // Six pairs of digits, five colons and the terminator make exactly 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", (*address)[0], (*address)[1], (*address)[2],
                  (*address)[3], (*address)[4], (*address)[5]);
    return std::string(text);
}

std::optional<std::string> uniqueDeviceIdentifier() {
    const auto address = macaddress();
    if (!address) return std::nullopt;
    // Stays empty when there is no main bundle; the digest then covers the address alone.
    std::string bundleIdentifier;
    if (auto bundle = platform::foundation::Bundle::mainBundle())
        bundleIdentifier = bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
    return NSStringMD5Addition::stringFromMD5(*address + bundleIdentifier);
}

}  // namespace UIDeviceIdentifierAddition
