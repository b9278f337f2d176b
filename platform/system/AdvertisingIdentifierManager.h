// platform::system::AdvertisingIdentifierManager: stands in for ASIdentifierManager, the
// device's advertising identifier (a UUID text derived from the device profile's identifier,
// the same on every call) and whether the user allows ad tracking (YES unless
// SNAPORA_AD_TRACKING=0). Thread-safe.
#pragma once

#include <string>

namespace platform::system {

class AdvertisingIdentifierManager {
public:
    static AdvertisingIdentifierManager& sharedManager();
    std::string advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;
};

}  // namespace platform::system
