/*
 * Passes location fixes, errors and permission changes to the delegates of location managers,
 * taking the permission and an optional first fix from the shared device profile. Managers enter a
 * process-wide registry of weak pointers when they get a delegate or start updating, and injected
 * fixes, injected errors and status changes walk that registry. Delegates are called from blocks
 * queued on the main dispatch queue, so a caller returns before its delegate hears anything.
 * Permission is read when a start or a fix is carried out, so a start made while the user is
 * undecided resumes once the status changes.
 */
#include "platform/system/LocationManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"

namespace platform::system {

using foundation::DeviceProfile;

// Great-circle distance in metres by the haversine formula. One degree of latitude apart gives h =
// sin²(0.5°), about 0.0000762, and a result of about 111195 m. The date line needs no special
// case: from 179.9 to -179.9 the difference is -359.8 degrees, and the squared sine of half of
// that equals the one for 0.2 degrees.
double Location::distanceFromLocation(const Location& other) const {
    constexpr double kEarthRadius = 6371008.8;  // metres, the mean radius
    constexpr double kRadians = M_PI / 180.0;
    const double lat1 = coordinate_.latitude * kRadians;
    const double lat2 = other.coordinate_.latitude * kRadians;
    const double dLat = lat2 - lat1;
    const double dLon = (other.coordinate_.longitude - coordinate_.longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the globe, where
    // asin would return NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

namespace {

// Every manager that has a delegate or was started, and a generation that drops work
// scheduled before a reset.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<LocationManager>> managers;
    std::atomic<std::uint64_t> generation{0};

    static Registry& shared() {
        static Registry registry;
        return registry;
    }

    // The managers still alive, in the order they joined; the dead ones are forgotten.
    std::vector<std::shared_ptr<LocationManager>> live() {
        // The lock covers the scan alone. Callers loop over the returned strong pointers without
        // it, so a delegate may call setDelegate or startUpdatingLocation, which lock this mutex
        // again in join, and no manager in the list dies during the loop.
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<LocationManager>> found;
        std::erase_if(managers, [&](const std::weak_ptr<LocationManager>& weak) {
            auto manager = weak.lock();
            if (!manager) return true;
            found.push_back(std::move(manager));
            return false;
        });
        return found;
    }
};

// The generation is noted when the work is queued and compared when it runs, so a resetForTesting
// in between turns the block into a no-op.
void onNextTurn(std::function<void()> work) {
    Registry& registry = Registry::shared();
    const std::uint64_t scheduled = registry.generation.load();
    dispatch::DispatchQueue::main()->async([&registry, scheduled, work = std::move(work)] {
        if (registry.generation.load() == scheduled) work();
    });
}

bool isAllowed(const DeviceProfile& profile) {
    return profile.locationServicesEnabled && (profile.locationAuthorizationStatus == kCLAuthorizationStatusAuthorizedAlways ||
                                               profile.locationAuthorizationStatus == kCLAuthorizationStatusAuthorizedWhenInUse);
}

// Not the opposite of isAllowed: with services on and the status undecided both are false, and
// startWhenAllowed then waits.
bool isRefused(const DeviceProfile& profile) {
    return !profile.locationServicesEnabled || profile.locationAuthorizationStatus == kCLAuthorizationStatusRestricted ||
           profile.locationAuthorizationStatus == kCLAuthorizationStatusDenied;
}

}  // namespace

// Tells every manager the new status on the next turn, and lets updating managers start.
void LocationManager::statusChanged(AuthorizationStatus status) {
    onNextTurn([status] {
        for (const auto& manager : Registry::shared().live()) {
            manager->tellStatus(status);
            // Read after the delegate has heard the status, so a delegate that stops updates in
            // that call is not started again.
            if (manager->updating_) manager->startWhenAllowed();
        }
    });
}

void LocationManager::requestAuthorization() {
    bool changed = false;
    AuthorizationStatus status = kCLAuthorizationStatusNotDetermined;
    DeviceProfile::update([&](DeviceProfile& profile) {
        // An answer is applied once: status 0 with answer 4 becomes 4 and is announced, and a
        // second request finds 4 and changes nothing. With no answer in the profile the status
        // stays undecided and nobody is told.
        if (profile.locationAuthorizationStatus == kCLAuthorizationStatusNotDetermined &&
            profile.locationAccessAnswer != kCLAuthorizationStatusNotDetermined) {
            profile.locationAuthorizationStatus = profile.locationAccessAnswer;
            changed = true;
        }
        status = static_cast<AuthorizationStatus>(profile.locationAuthorizationStatus);
    });
    if (changed) statusChanged(status);
}

bool LocationManager::locationServicesEnabled() { return DeviceProfile::current().locationServicesEnabled; }

AuthorizationStatus LocationManager::authorizationStatus() {
    return static_cast<AuthorizationStatus>(DeviceProfile::current().locationAuthorizationStatus);
}

void LocationManager::join() {
    auto self = std::static_pointer_cast<LocationManager>(weak_from_this().lock());
    if (!self) return;  // not held by a shared pointer: nothing can reach it later
    Registry& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    // A manager joins on each setDelegate and start; a second entry would give it every injected
    // fix twice.
    for (const auto& weak : registry.managers)
        if (weak.lock() == self) return;
    registry.managers.push_back(self);
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
    join();
    auto weak = std::weak_ptr<LocationManager>(std::static_pointer_cast<LocationManager>(weak_from_this().lock()));
    onNextTurn([weak] {
        // The status is read when the block runs, so the delegate hears the one in force then. The
        // weak pointer keeps a pending block from prolonging the manager's life.
        if (auto self = weak.lock()) self->tellStatus(authorizationStatus());
    });
}

void LocationManager::requestWhenInUseAuthorization() { requestAuthorization(); }

void LocationManager::requestAlwaysAuthorization() { requestAuthorization(); }

void LocationManager::startUpdatingLocation() {
    updating_ = true;
    join();
    auto weak = std::weak_ptr<LocationManager>(std::static_pointer_cast<LocationManager>(weak_from_this().lock()));
    onNextTurn([weak] {
        // A stopUpdatingLocation made before this turn has cleared updating_ and so cancels the
        // start.
        if (auto self = weak.lock(); self && self->updating_) self->startWhenAllowed();
    });
}

void LocationManager::stopUpdatingLocation() {
    updating_ = false;
    waitingForPermission_ = false;
}

void LocationManager::startWhenAllowed() {
    const DeviceProfile profile = DeviceProfile::current();
    waitingForPermission_ = false;
    if (isRefused(profile)) {
        // Cleared before the delegate hears of the failure, so isUpdatingLocation is already false
        // inside that call.
        updating_ = false;
        fail(foundation::Error(kCLErrorDomain, kCLErrorDenied));
        return;
    }
    if (!isAllowed(profile)) {
        // updating_ stays true here, which is what makes statusChanged call this method again
        // after the user answers.
        waitingForPermission_ = true;
        return;
    }
    if (profile.locationFix) {
        const auto& fix = *profile.locationFix;
        receive(Location({fix.latitude, fix.longitude}, fix.altitude, 5, 10, foundation::Date::now()));
    }
}

void LocationManager::receive(const Location& location) {
    if (!updating_) return;
    // Measured from the last fix delivered, not the last one offered, so small steps add up: with
    // a filter of 100 m and fixes at 0, 60 and 120 m, the second is dropped and the third
    // delivered. A distance equal to the filter passes. last_ outlives a stop, so the filter also
    // applies to the first fix after a restart.
    if (distanceFilter_ > 0 && last_ && location.distanceFromLocation(*last_) < distanceFilter_) return;
    // Stored before the call so that location() inside the delegate already returns this fix.
    last_ = location;
    if (auto delegate = delegate_.lock()) delegate->locationManager_didUpdateLocations(*this, {location});
}

void LocationManager::fail(const foundation::Error& error) {
    if (auto delegate = delegate_.lock()) delegate->locationManager_didFailWithError(*this, error);
}

void LocationManager::tellStatus(AuthorizationStatus status) {
    if (auto delegate = delegate_.lock()) delegate->locationManager_didChangeAuthorizationStatus(*this, status);
}

// ---- Played by tests and the tour ----

void LocationManager::injectLocation(const Location& location) {
    onNextTurn([location] {
        // Checked at delivery: a fix injected before permission is withdrawn is lost if the
        // withdrawal comes before this turn.
        if (!isAllowed(DeviceProfile::current())) return;
        for (const auto& manager : Registry::shared().live()) manager->receive(location);
    });
}

void LocationManager::injectError(const foundation::Error& error) {
    onNextTurn([error] {
        for (const auto& manager : Registry::shared().live())
            if (manager->updating_) manager->fail(error);
    });
}

// The profile is written first, so managers restarted by statusChanged read the new status. Unlike
// requestAuthorization, this announces the status even when it is unchanged.
void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    DeviceProfile::update([status](DeviceProfile& profile) { profile.locationAuthorizationStatus = status; });
    statusChanged(status);
}

void LocationManager::resetForTesting() {
    Registry& registry = Registry::shared();
    // Drops blocks already queued; managers that still exist get injected events again only after
    // they rejoin through setDelegate or startUpdatingLocation.
    ++registry.generation;
    std::lock_guard lock(registry.mutex);
    registry.managers.clear();
}

}  // namespace platform::system
