/*
 * Runs a location manager against a made-up device profile and checks what its delegate hears. The
 * profile supplies permission, the services switch and the hardware's fix, while further fixes and
 * errors are injected through static functions. Answers wait for the main run loop, so the tests
 * turn it before they look for them. Updates, errors and status changes end up as strings in one
 * list, which checks content and order together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/system/LocationManager.h"

using platform::foundation::Date;
using platform::foundation::DeviceProfile;
using platform::system::Location;
using platform::system::LocationManager;
using Lines = std::vector<std::string>;

namespace {

class Recorder : public platform::system::LocationManagerDelegate {
public:
    void locationManager_didUpdateLocations(LocationManager&, const std::vector<Location>& fixes) override {
        for (const auto& fix : fixes) {
            // Latitude in steps of 0.00001 degrees: -33.8688 becomes -3386880, and 35.00005 stays
            // distinct from 35.00004. Rounding matters because the product can land just below the
            // whole number, where a plain cast would cut it to the wrong one.
            calls.push_back("fix " + std::to_string(static_cast<int>(std::lround(fix.coordinate().latitude * 100000))));
            last = fix;
        }
    }
    void locationManager_didFailWithError(LocationManager&, const platform::foundation::Error& e) override {
        calls.push_back("error " + e.domain + " " + std::to_string(e.code));
    }
    void locationManager_didChangeAuthorizationStatus(LocationManager&, platform::system::AuthorizationStatus s) override {
        calls.push_back("status " + std::to_string(static_cast<int>(s)));
    }
    Lines calls;
    Location last;
};

class LocationManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        LocationManager::resetForTesting();
        DeviceProfile::resetForTesting();
    }
    // Sets the permission and the hardware's fix, and makes a started manager.
    void start(int status, std::optional<DeviceProfile::LocationFix> fix = std::nullopt, bool services = true) {
        // Built afresh on each call, so nothing from an earlier start carries over.
        DeviceProfile profile;
        profile.locationAuthorizationStatus = status;
        profile.locationServicesEnabled = services;
        profile.locationFix = fix;
        DeviceProfile::overrideForTesting(profile);
        // Set before the start so that the recorder is in place for the first status.
        manager->setDelegate(recorder);
        manager->startUpdatingLocation();
    }
    // Runs what is already due on the main loop without waiting for more.
    void turn() { platform::dispatch::RunLoop::main().runFor(0); }
    // Accuracy, altitude and time are fixed, so fixes made here differ only in their place.
    Location at(double latitude, double longitude) {
        return Location({latitude, longitude}, 10, 5, 10, Date::withTimeIntervalSinceReferenceDate(1000));
    }

    std::shared_ptr<LocationManager> manager = std::make_shared<LocationManager>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(LocationManagerTest, AnAllowedManagerGetsTheHardwaresFixThenInjectedOnes) {
    start(4, DeviceProfile::LocationFix{-33.8688, 151.2093, 58});
    EXPECT_TRUE(recorder->calls.empty()) << "answers come on the next turn";
    turn();
    ASSERT_EQ(recorder->calls, (Lines{"status 4", "fix -3386880"}));
    EXPECT_EQ(recorder->last.altitude(), 58);
    EXPECT_GT(recorder->last.horizontalAccuracy(), 0);
    EXPECT_LE(std::abs(recorder->last.timestamp().timeIntervalSinceReferenceDate() -
                       Date::now().timeIntervalSinceReferenceDate()), 5.0);
    EXPECT_EQ(manager->location(), recorder->last);

    // The fix and the error are both injected before a single turn, and must arrive in that order.
    LocationManager::injectLocation(at(35.0, 139.0));
    LocationManager::injectError(platform::foundation::Error(platform::system::kCLErrorDomain, 0));
    turn();
    EXPECT_EQ(recorder->calls, (Lines{"status 4", "fix -3386880", "fix 3500000", "error kCLErrorDomain 0"}));

    manager->stopUpdatingLocation();
    LocationManager::injectLocation(at(36.0, 139.0));
    turn();
    EXPECT_EQ(recorder->calls.size(), 4u) << "a stopped manager hears nothing";
}

TEST_F(LocationManagerTest, TheDistanceFilterDropsFixesCloserThanIt) {
    manager->setDistanceFilter(5);
    manager->setDesiredAccuracy(platform::system::kCLLocationAccuracyNearestTenMeters);
    // No hardware fix is given, so the injected ones are the only ones to arrive.
    start(3);
    turn();
    // 0.00004 degrees of latitude is about 4.4 m, 0.00005 about 5.6 m.
    for (double latitude : {35.0, 35.00004, 35.00005, 35.00005}) LocationManager::injectLocation(at(latitude, 139.0));
    turn();
    // Distance is measured from the last fix delivered, not the last one seen. 35.00004 is 4.4 m
    // from 35.0 and dropped; 35.00005 passes at 5.6 m, though it is only about 1.1 m from the
    // dropped one; its repeat is 0 m away and dropped.
    EXPECT_EQ(recorder->calls, (Lines{"status 3", "fix 3500000", "fix 3500005"}));
    EXPECT_NEAR(at(35.0, 139.0).distanceFromLocation(at(35.00005, 139.0)), 5.56, 0.01);
    EXPECT_EQ(manager->desiredAccuracy(), 10);
}

TEST_F(LocationManagerTest, PermissionDecidesWhetherFixesCome) {
    // Refused (denied, restricted, services off): an error, and updates stop.
    for (const auto& [status, services] : {std::pair{2, true}, std::pair{1, true}, std::pair{4, false}}) {
        recorder->calls.clear();
        start(status, DeviceProfile::LocationFix{1, 2, 3}, services);
        turn();
        // Only the last entry is compared, which leaves room for a status line before the error.
        EXPECT_EQ(recorder->calls.back(), "error kCLErrorDomain 1") << status << services;
        EXPECT_FALSE(manager->isUpdatingLocation());
    }

    // Undecided: nothing until the user answers; the answer is told and the fix follows.
    recorder->calls.clear();
    start(0, DeviceProfile::LocationFix{1, 2, 3});
    // Stores the answer the user will give when asked. Nobody has asked yet, so the turn below
    // brings the undecided status and no fix.
    DeviceProfile::update([](DeviceProfile& p) { p.locationAccessAnswer = 4; });
    turn();
    EXPECT_EQ(recorder->calls, (Lines{"status 0"}));
    manager->requestWhenInUseAuthorization();
    turn();
    EXPECT_EQ(LocationManager::authorizationStatus(), platform::system::kCLAuthorizationStatusAuthorizedWhenInUse);
    // No second start is needed: the manager was still waiting, and the fix at latitude 1 follows
    // the new status.
    EXPECT_EQ(recorder->calls, (Lines{"status 0", "status 4", "fix 100000"}));

    // The user takes the permission away in the settings: told, then the updates fail.
    LocationManager::setAuthorizationStatus(platform::system::kCLAuthorizationStatusDenied);
    turn();
    EXPECT_EQ(recorder->calls, (Lines{"status 0", "status 4", "fix 100000", "status 2", "error kCLErrorDomain 1"}));
    LocationManager::injectLocation(at(5, 5));
    turn();
    // The refusal itself ended the updates: stopUpdatingLocation was not called, yet the injected
    // fix is not heard.
    EXPECT_EQ(recorder->calls.size(), 5u);
}
