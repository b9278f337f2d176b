// The location manager's delegate (CLLocationManagerDelegate) and its authorisation states.
#pragma once

#include <vector>

#include "platform/foundation/Error.h"
#include "platform/system/Location.h"

namespace platform::system {

class LocationManager;

// The phone's location authorisation states (CLAuthorizationStatus).
enum AuthorizationStatus : int {
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

// platform::system::LocationManagerDelegate: stands in for CLLocationManagerDelegate. Every
// method is optional. Called on the main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // New fixes, oldest first (the last is the most recent).
    virtual void locationManager_didUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) {
        (void)manager;
        (void)locations;
    }
    virtual void locationManager_didFailWithError(LocationManager& manager, const foundation::Error& error) {
        (void)manager;
        (void)error;
    }
    virtual void locationManager_didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {
        (void)manager;
        (void)status;
    }
};

}  // namespace platform::system
