// Shooting location: one location manager while the app is in the foreground; every fresh fix
// becomes the GPS part of the photo metadata (kept in memory by the settings store).
#include <cmath>

#include "app/AppDelegate.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/system/LocationManager.h"
#include "platform/system/LocationManagerDelegate.h"

using platform::system::LocationManager;

namespace {

// Largest accepted difference between a fix's time and the present, in either direction; exactly
// 30 seconds still passes.
constexpr double kFreshFixSeconds = 30.0;

// Hands the manager's callbacks to the application delegate.
class LocationForwarder : public platform::system::LocationManagerDelegate {
public:
    // The owner is held weakly because the application delegate keeps this object in
    // locationDelegate_; a strong pointer back would form a cycle and neither would be freed.
    explicit LocationForwarder(std::weak_ptr<AppDelegate> owner) : owner_(std::move(owner)) {}
    void locationManager_didUpdateLocations(LocationManager& manager,
                                            const std::vector<platform::system::Location>& locations) override {
        (void)manager;
        auto owner = owner_.lock();
        if (!owner || locations.empty()) return;
        // Locations arrive oldest first, so the last one is the newest; the others in the batch
        // are ignored.
        const auto& last = locations.back();
        owner->locationManager_didUpdateLocation(last.coordinate().latitude, last.coordinate().longitude,
                                                 last.altitude(), last.timestamp());
    }
    void locationManager_didFailWithError(LocationManager& manager, const platform::foundation::Error& error) override {
        (void)manager;
        if (auto owner = owner_.lock()) owner->locationManager_didFailWithError(error);
    }
    void locationManager_didChangeAuthorizationStatus(LocationManager& manager,
                                                      platform::system::AuthorizationStatus status) override {
        (void)manager;
        if (auto owner = owner_.lock()) owner->locationManager_didChangeAuthorizationStatus(static_cast<int>(status));
    }

private:
    std::weak_ptr<AppDelegate> owner_;
};

}  // namespace

// Does its work once: later calls find mLocationMgr_ set and return, so each start may call it
// freely.
void AppDelegate::createLocationManagerInstance() {
    if (mLocationMgr_) return;
    auto manager = std::make_shared<LocationManager>();
    // shared_from_this() needs the delegate to be owned by a shared_ptr already, and throws
    // otherwise, so this cannot run from its constructor.
    auto forwarder = std::make_shared<LocationForwarder>(std::dynamic_pointer_cast<AppDelegate>(shared_from_this()));
    manager->setDelegate(forwarder);
    manager->setDesiredAccuracy(platform::system::kCLLocationAccuracyNearestTenMeters);
    manager->setDistanceFilter(5.0);
    locationDelegate_ = forwarder;
    mLocationMgr_ = manager;
    // The user is asked only while no choice has been made. The answer arrives later through
    // locationManager_didChangeAuthorizationStatus, not from this call.
    if (SPXUtility::isOSVersionOverIOS8() &&
        LocationManager::authorizationStatus() == platform::system::kCLAuthorizationStatusNotDetermined) {
        manager->requestWhenInUseAuthorization();
    }
}

void AppDelegate::checkLocationMgr() {
    createLocationManagerInstance();
    // The cast is unchecked, so mLocationMgr_ must hold nothing but a LocationManager, as
    // createLocationManagerInstance stores it.
    if (auto manager = std::static_pointer_cast<LocationManager>(mLocationMgr_)) manager->startUpdatingLocation();
}

void AppDelegate::startUpdatingLocation() {
    // With location saving switched off no manager is created here, so this path does not bring up
    // the permission question either.
    if (SPXSettings::getShotLocationSaveMode()) checkLocationMgr();
}

void AppDelegate::stopUpdatingLocation() {
    // The manager is kept for the next start. Before the first start there is none, and the call
    // does nothing.
    if (auto manager = std::static_pointer_cast<LocationManager>(mLocationMgr_)) manager->stopUpdatingLocation();
}

// EXIF keeps GPS values unsigned and puts the sign in a reference field. Latitude -33.5 becomes
// "S" and 33.5, and altitude -12 becomes reference 1 and 12. Zero counts as north, east and above
// sea level.
AppDelegate::Dictionary AppDelegate::gpsDictionary(double latitude, double longitude, double altitude,
                                                   const platform::foundation::Date& timestamp) {
    Dictionary gps;
    gps["LatitudeRef"] = latitude < 0 ? "S" : "N";
    gps["Latitude"] = std::fabs(latitude);
    gps["LongitudeRef"] = longitude < 0 ? "W" : "E";
    gps["Longitude"] = std::fabs(longitude);
    gps["AltitudeRef"] = static_cast<int>(altitude < 0 ? 1 : 0);
    gps["Altitude"] = std::fabs(altitude);
    platform::foundation::DateFormatter formatter;
    // EXIF GPS stamps are in UTC. The one formatter serves both fields, so time and date name the
    // same moment: 01:30 local time at UTC+9 gives 16:30 and the date of the day before.
    formatter.setTimeZone(platform::foundation::TimeZone::UTC());
    formatter.setDateFormat("HH:mm:ss.SSSSSS");
    gps["TimeStamp"] = formatter.stringFromDate(timestamp);
    formatter.setDateFormat("yyyy:MM:dd");
    gps["DateStamp"] = formatter.stringFromDate(timestamp);
    return gps;
}

void AppDelegate::locationManager_didUpdateLocation(double latitude, double longitude, double altitude,
                                                    const platform::foundation::Date& timestamp) {
    const double age = platform::foundation::Date::now().timeIntervalSince1970() - timestamp.timeIntervalSince1970();
    // A location manager may first deliver a cached fix, which is dropped here. The absolute value
    // also rejects a time too far ahead, as after a clock change. A rejected fix leaves the stored
    // location as it was.
    if (std::fabs(age) > kFreshFixSeconds) return;
    SPXSettings::setCurrentLocationInfo(gpsDictionary(latitude, longitude, altitude, timestamp));
}

void AppDelegate::locationManager_didFailWithError(const platform::foundation::Error& error) {
    (void)error;
    // The stored location is dropped on every error, whatever its code, so later photos do not
    // carry an outdated place.
    SPXSettings::removeCurrentLocationInfo();
}

void AppDelegate::locationManager_didChangeAuthorizationStatus(int status) {
    // A refusal forgets the stored location and turns location saving off. Statuses not named in
    // either branch, such as not determined, change nothing.
    if (status == platform::system::kCLAuthorizationStatusDenied) {
        SPXSettings::removeCurrentLocationInfo();
        SPXSettings::setLocationInfoNotifySaveMode_isSync(2, false);
        SPXSettings::setShotLocationSaveMode_isSync(false, true);
    } else if (status == platform::system::kCLAuthorizationStatusAuthorizedAlways ||
               status == platform::system::kCLAuthorizationStatusAuthorizedWhenInUse) {
        SPXSettings::setLocationInfoNotifySaveMode_isSync(1, false);
        // Permission alone does not turn saving on: the user's remembered choice decides. A key
        // that was never stored reads as 0, which leaves saving off.
        const bool remembered =
            platform::foundation::UserDefaults::standardUserDefaults().integerForKey(kTakenPhotoSaveLocationKey) == 1;
        SPXSettings::setShotLocationSaveMode_isSync(remembered, true);
    }
}
