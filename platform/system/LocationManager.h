// platform::system::LocationManager: stands in for CLLocationManager; fixes come from tests or
// SNAPORA_LOCATION, authorisation from the device profile.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/system/Location.h"
#include "platform/system/LocationManagerDelegate.h"

namespace platform::system {

// The phone's accuracy and filter constants (metres).
inline constexpr double kCLLocationAccuracyBestForNavigation = -2;
inline constexpr double kCLLocationAccuracyBest = -1;
inline constexpr double kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr double kCLLocationAccuracyHundredMeters = 100;
inline constexpr double kCLLocationAccuracyKilometer = 1000;
inline constexpr double kCLLocationAccuracyThreeKilometers = 3000;
inline constexpr double kCLDistanceFilterNone = -1;
// Errors of the location service.
inline constexpr std::int64_t kCLErrorLocationUnknown = 0;
inline constexpr std::int64_t kCLErrorDenied = 1;

// platform::system::LocationManager: stands in for CLLocationManager.
// Reproduced:
// - the class questions locationServicesEnabled and authorizationStatus, read from the device
//   profile; requestWhenInUseAuthorization and requestAlwaysAuthorization turn an undecided
//   status into the profile's answer (locationAccessAnswer); a changed status is told to the
//   delegate of every manager; a manager's delegate also hears the status once on the turn
//   after it is set, as the phone does for a new manager;
// - desiredAccuracy (default kCLLocationAccuracyBest) and distanceFilter (default
//   kCLDistanceFilterNone): a fix closer than the filter to the last one delivered is not
//   delivered;
// - startUpdatingLocation and stopUpdatingLocation: while updating, fixes reach the delegate on
//   the main loop. Starting with services off or the status denied or restricted fails with
//   kCLErrorDenied (and updates stop); with an undecided status nothing comes until the user
//   answers. Once authorised, the device profile's fix (SNAPORA_LOCATION=lat,lon,alt), when
//   there is one, is reported at once, stamped now, 5 m horizontal and 10 m vertical accuracy;
// - location: the last fix this manager delivered.
// Tests and the tour hand fixes and errors to every updating manager (injectLocation,
// injectError) and play the user changing the permission (setAuthorizationStatus).
// Left out: heading, regions, significant changes, deferred updates, ranging.
// Main thread, except that the injections may come from any thread.
// Tests: tests/platform/system/LocationManagerTest.cpp
class LocationManager : public foundation::Object {
public:
    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();

    // The manager's delegate (held weakly).
    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double accuracy) { desiredAccuracy_ = accuracy; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }
    std::optional<Location> location() const { return last_; }

    // ---- Played by tests and the tour ----
    static void injectLocation(const Location& location);
    static void injectError(const foundation::Error& error);
    // The user changes the permission in the settings.
    static void setAuthorizationStatus(AuthorizationStatus status);
    // Forgets every manager (pending deliveries are dropped).
    static void resetForTesting();

private:
    static void requestAuthorization();
    static void statusChanged(AuthorizationStatus status);
    void join();
    void startWhenAllowed();
    void receive(const Location& location);
    void fail(const foundation::Error& error);
    void tellStatus(AuthorizationStatus status);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = kCLLocationAccuracyBest;
    double distanceFilter_ = kCLDistanceFilterNone;
    bool updating_ = false;
    bool waitingForPermission_ = false;
    std::optional<Location> last_;
};

}  // namespace platform::system
