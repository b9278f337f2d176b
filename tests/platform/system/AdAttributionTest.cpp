/*
 * Checks that the shared attribution tracker logs its calls with their arguments in call order,
 * and that the advertising identifier is a UUID that follows the device identifier. The tracker
 * and the device profile belong to the whole process, so the tests put them back at the end.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UUID.h"
#include "platform/system/AdAttribution.h"
#include "platform/system/AdvertisingIdentifierManager.h"

using platform::foundation::DeviceProfile;
using platform::system::AdAttribution;
using platform::system::AdvertisingIdentifierManager;

TEST(AdAttributionTest, CallsAreRecordedInOrderWithTheirArguments) {
    AdAttribution& tracker = AdAttribution::shared();
    EXPECT_FALSE(tracker.isInitialized());
    tracker.initWithAdvertiserId_conversionKey(AdAttribution::kAdvertiserId, AdAttribution::kConversionKey);
    tracker.setAdvertisingIdentifier_trackingEnabled("ID", false);
    tracker.setExistingUser(true);
    tracker.measureSession();
    EXPECT_TRUE(tracker.isInitialized());
    // The log holds selector-style names with the arguments as a list, so a reordered call or a
    // dropped argument shows up as a mismatch.
    EXPECT_EQ(tracker.calls(),
              (std::vector<AdAttribution::Call>{
                  {"initWithAdvertiserId:conversionKey:", {AdAttribution::kAdvertiserId, AdAttribution::kConversionKey}},
                  {"setAdvertisingIdentifier:trackingEnabled:", {"ID", false}},
                  {"setExistingUser:", {true}},
                  {"measureSession", {}}}));
    AdAttribution::resetForTesting();
    // The reference from before the reset is read here, so the reset has to empty the shared
    // object in place.
    EXPECT_TRUE(tracker.calls().empty());
}

TEST(AdAttributionTest, TheAdvertisingIdentifierIsAStableUUIDOfTheDevice) {
    auto& manager = AdvertisingIdentifierManager::sharedManager();
    DeviceProfile profile;
    profile.deviceIdentifier = "one";
    DeviceProfile::overrideForTesting(profile);
    const std::string first = manager.advertisingIdentifier();
    EXPECT_TRUE(platform::foundation::UUID::fromString(first));
    EXPECT_EQ(manager.advertisingIdentifier(), first);
    profile.deviceIdentifier = "two";
    DeviceProfile::overrideForTesting(profile);
    // Only the device identifier has changed, so a UUID cached across profiles would fail here.
    EXPECT_NE(manager.advertisingIdentifier(), first);
    EXPECT_TRUE(manager.isAdvertisingTrackingEnabled());
    // The manager has just answered true, so the variable has to be read on the query itself.
    setenv("SNAPORA_AD_TRACKING", "0", 1);
    EXPECT_FALSE(manager.isAdvertisingTrackingEnabled());
    DeviceProfile::resetForTesting();
}
