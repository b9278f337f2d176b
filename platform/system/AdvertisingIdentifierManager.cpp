/*
 * Computes the identifier from the device profile when asked, and reads the tracking choice from
 * the environment, so it stores nothing.
 */
#include "platform/system/AdvertisingIdentifierManager.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/UUID.h"

namespace platform::system {

AdvertisingIdentifierManager& AdvertisingIdentifierManager::sharedManager() {
    static AdvertisingIdentifierManager instance;
    return instance;
}

std::string AdvertisingIdentifierManager::advertisingIdentifier() const {
    // The prefix makes the result differ from a plain MD5 of the device identifier.
    const auto digest = foundation::md5("advertising:" + foundation::DeviceProfile::current().deviceIdentifier);
    foundation::UUID::Bytes bytes{};
    std::memcpy(bytes.data(), digest.data(), bytes.size());
    return foundation::UUID(bytes).UUIDString();
}

bool AdvertisingIdentifierManager::isAdvertisingTrackingEnabled() const {
    const char* value = std::getenv("SNAPORA_AD_TRACKING");
    // Only the exact text "0" turns tracking off; "false" or an empty value leaves it on.
    return !(value && std::strcmp(value, "0") == 0);
}

}  // namespace platform::system
