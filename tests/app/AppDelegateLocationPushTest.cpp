// Shooting location (the GPS dictionary, fresh and stale fixes, permission changes) and push
// notifications (token text, locale, retries, tapped pushes).
#include "AppDelegateTestSupport.h"
#include "app/SPXRemoteNotificationManager.h"
#include "settings/SPXChoiceSettingPages.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/RemoteNotifications.h"
#include "net/SPXClient.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Application.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

namespace {

using apptest::AppDelegateTest;
using platform::foundation::Date;

// Each signed number is split in two: the sign picks the reference entry and the magnitude goes
// into the value. So -33.8688 becomes "S" with 33.8688, and an altitude of -5 becomes reference 1
// with 5.
TEST(SPXShootingLocation, GPSDictionaryOfAFix) {
    // 2026-01-01 00:00:00.25 UTC.
    const Date when = Date::withTimeIntervalSince1970(1767225600.25);
    const auto gps = AppDelegate::gpsDictionary(-33.8688, 151.2093, -5, when);
    EXPECT_EQ(gps.at("LatitudeRef").stringValue(), "S");
    EXPECT_DOUBLE_EQ(gps.at("Latitude").doubleValue(), 33.8688);
    EXPECT_EQ(gps.at("LongitudeRef").stringValue(), "E");
    EXPECT_DOUBLE_EQ(gps.at("Longitude").doubleValue(), 151.2093);
    EXPECT_EQ(gps.at("AltitudeRef").integerValue(), 1);
    EXPECT_DOUBLE_EQ(gps.at("Altitude").doubleValue(), 5);
    EXPECT_EQ(gps.at("TimeStamp").stringValue(), "00:00:00.250000");
    EXPECT_EQ(gps.at("DateStamp").stringValue(), "2026:01:01");

    // 08:59:59.5 on 2 January in Tokyo is still 1 January in UTC: the stamps follow UTC.
    platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::string("Asia/Tokyo"));
    // 1767311999.5 is 86399.5 seconds after midnight on 1 January, half a second before the UTC
    // day ends. Stamps made in local time would show 2 January and 08:59:59.5 here.
    const Date tokyoMorning = Date::withTimeIntervalSince1970(1767311999.5);
    const auto late = AppDelegate::gpsDictionary(35.0, 139.0, 10, tokyoMorning);
    EXPECT_EQ(late.at("DateStamp").stringValue(), "2026:01:01");
    EXPECT_EQ(late.at("TimeStamp").stringValue(), "23:59:59.500000");
    EXPECT_EQ(late.at("LatitudeRef").stringValue(), "N");
    EXPECT_EQ(late.at("AltitudeRef").integerValue(), 0);
    // The zone override is process-wide and this plain test has no fixture to undo it, so later
    // tests would run in Tokyo time without this line.
    platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::nullopt);
}

class LocationPushTest : public AppDelegateTest {
protected:
    // The two resets run while the fixture still holds its delegate, because the base teardown is
    // what lets it go. They keep push state from reaching the next test.
    void TearDown() override {
        SPXRemoteNotificationManager::resetForTesting();
        platform::system::RemoteNotifications::resetForTesting();
        AppDelegateTest::TearDown();
    }
};

TEST_F(LocationPushTest, FixesOlderThan30SecondsAreIgnored) {
    // The time is read once and both ages are counted from it. 31 is past the limit; 29.9 leaves a
    // tenth of a second for the call itself, since an exact 30 could tip over while the test runs.
    const double now = Date::now().timeIntervalSince1970();
    delegate->locationManager_didUpdateLocation(1, 2, 3, Date::withTimeIntervalSince1970(now - 31));
    EXPECT_EQ(SPXSettings::getCurrentLocationInfo(), std::nullopt);
    delegate->locationManager_didUpdateLocation(1, 2, 3, Date::withTimeIntervalSince1970(now - 29.9));
    EXPECT_NE(SPXSettings::getCurrentLocationInfo(), std::nullopt);
    delegate->locationManager_didFailWithError(platform::foundation::Error("kCLErrorDomain", 0));
    EXPECT_EQ(SPXSettings::getCurrentLocationInfo(), std::nullopt) << "an error drops the stored fix";
}

TEST_F(LocationPushTest, PermissionChangesRewriteTheTwoSettings) {
    SPXSettings::setShotLocationSaveMode_isSync(true, true);
    SPXSettings::setCurrentLocationInfo({{"Latitude", 1.0}});
    // Core Location numbers a denied permission 2, and 3 and 4 are the two granted forms. A
    // refusal drops the fix, sets the notify mode to 2 and turns saving off.
    delegate->locationManager_didChangeAuthorizationStatus(2);
    EXPECT_EQ(SPXSettings::getCurrentLocationInfo(), std::nullopt);
    EXPECT_EQ(SPXSettings::getLocationInfoNotifySaveMode(), 2);
    EXPECT_FALSE(SPXSettings::getShotLocationSaveMode());

    // A grant alone moves the notify mode back to 1. Saving stays off, although it was on before
    // the refusal, because the grant consults the remembered choice.
    delegate->locationManager_didChangeAuthorizationStatus(4);
    EXPECT_EQ(SPXSettings::getLocationInfoNotifySaveMode(), 1);
    EXPECT_FALSE(SPXSettings::getShotLocationSaveMode()) << "not remembered as on";
    // The remembered choice is written straight to the defaults under the delegate's key; with 1
    // there, the next grant switches saving on again.
    platform::foundation::UserDefaults::standardUserDefaults().setInteger(1, AppDelegate::kTakenPhotoSaveLocationKey);
    delegate->locationManager_didChangeAuthorizationStatus(3);
    EXPECT_TRUE(SPXSettings::getShotLocationSaveMode());
}

TEST_F(LocationPushTest, StartingUpdatesWithSavingOffMakesNoManager) {
    // The off case has to come first, while the delegate has no manager yet: once one exists, the
    // check could not tell whether this call made it.
    SPXSettings::setShotLocationSaveMode_isSync(false, true);
    delegate->startUpdatingLocation();
    EXPECT_FALSE(delegate->hasLocationManager());
    SPXSettings::setShotLocationSaveMode_isSync(true, true);
    delegate->startUpdatingLocation();
    EXPECT_TRUE(delegate->hasLocationManager());
}

TEST(SPXRemoteNotificationManagerText, TokenAndLocale) {
    EXPECT_EQ(SPXRemoteNotificationManager::stringWithHexBytes({0x0A, 0xFF}), "0aff");
    EXPECT_EQ(SPXRemoteNotificationManager::stringWithHexBytes({}), "");
    platform::foundation::Locale::setCurrentLocaleForTesting(std::string("ja_JP"));
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
    SPXSettings::resetForTesting();
    EXPECT_EQ(SPXRemoteNotificationManager::deviceLanguage(), "ja-JP");
    platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}

TEST_F(LocationPushTest, ATappedPushOpensItsLinkOnlyFromTheBackground) {
    SPXSettings::setWelcomeSkinSelectDisable();
    launch();
    auto& application = platform::ui::Application::sharedApplication();
    const platform::foundation::Dictionary push{{"clickEnd", "snapora://stamp/store/4"}};
    platform::system::RemoteNotifications::shared().deliver(push);
    run(0.5);
    EXPECT_FALSE(journalHas("make SPXStampStoreTableViewController")) << "active: the badge only";

    application.simulateEnterBackground();
    run(0.2);
    platform::system::RemoteNotifications::shared().open(push);
    run(0.5);
    EXPECT_TRUE(journalHas("make SPXStampStoreTableViewController"));
    ASSERT_TRUE(delegate->categoryPushUrl().has_value());
    EXPECT_EQ(delegate->categoryPushUrl()->absoluteString(), "snapora://stamp/store/4");
}

TEST_F(LocationPushTest, TheTokenArrivesOnTheNextTurnAndIsKept) {
    launch();
    ASSERT_TRUE(apptest::waitReally([&] { return delegate->deviceToken().has_value(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(delegate->deviceToken()->size(), 32u);
    auto manager = SPXRemoteNotificationManager::getInstance();
    // The manager's text is waited for on its own: the delegate holding the bytes does not prove
    // the manager has been told. For 32 bytes the text has 64 digits.
    ASSERT_TRUE(apptest::waitReally([&] { return manager->deviceTokenString().has_value(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(*manager->deviceTokenString(), SPXRemoteNotificationManager::stringWithHexBytes(*delegate->deviceToken()));
    EXPECT_TRUE(SPXRemoteNotificationManager::enabledRemoteNotification());
}

TEST_F(LocationPushTest, RegistrationReachesTheContentServer) {
    // The request's connection runs on real time.
    platform::dispatch::Clock::resetForTesting();
    snapora::testing::TestContentServer server;
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    // Configuration and client are reset after the server is up and before the launch, so that the
    // registration is not sent with what an earlier test left behind.
    platform::net::ServerConfiguration::resetForTesting();
    SPXClient::resetForTesting();
    launch();
    auto registered = [&] {
        for (const auto& request : server->requests())
            if (request.path == "/push/register") return true;
        return false;
    };
    const bool arrived = apptest::waitReally(registered, snapora::testing::kHangLimit);
    ASSERT_TRUE(arrived);
    for (const auto& request : server->requests()) {
        if (request.path != "/push/register") continue;
        EXPECT_EQ(request.method, "POST");
        // A position of 0 means the query begins with the token, not just that it contains it.
        EXPECT_EQ(request.query.find("deviceToken=" + SPXRemoteNotificationManager::stringWithHexBytes(*delegate->deviceToken())),
                  0u);
        EXPECT_NE(request.query.find("&locale=en-"), std::string::npos) << request.query;
    }
    // The client is dropped while the server still exists, since the local server goes only when
    // the test returns.
    SPXClient::resetForTesting();
    platform::net::Reachability::setOverrideStatus(std::nullopt);
}

}  // namespace

namespace {

TEST_F(LocationPushTest, AFailedRequestIsRepeatedByThePushOptionWhenTheNetworkReturns) {
    platform::dispatch::Clock::resetForTesting();
    snapora::testing::TestContentServer server;
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    platform::net::ServerConfiguration::resetForTesting();
    SPXClient::resetForTesting();
    launch();
    auto count = [&](const char* path) { return server->requestsForPath(path).size(); };
    ASSERT_TRUE(apptest::waitReally([&] { return count("/push/register") == 1; }, snapora::testing::kHangLimit));
    auto manager = SPXRemoteNotificationManager::getInstance();
    // The server counts a request before the manager has its answer, so the flag is waited for
    // too. Going on earlier would let the late answer set it after the test clears it below.
    ASSERT_TRUE(apptest::waitReally([&] { return manager->isRegisterSuccess(); }, snapora::testing::kHangLimit));

    manager->reachabilityChanged();
    // A condition that is never true turns the wait into a plain 0.3 second pause, time in which
    // an unwanted request would show up.
    apptest::waitReally([] { return false; }, 0.3);
    EXPECT_EQ(count("/push/register"), 1u) << "a registration in order sends nothing";

    // Clearing the flag stands in for a failed request. Mode 2 is pushes off, so the repeat goes
    // to the unregister path rather than the register one.
    manager->setIsRegisterSuccess(false);
    SPXSettings::setPushNotificationMode_isSync(2, true);
    manager->reachabilityChanged();
    EXPECT_TRUE(apptest::waitReally([&] { return count("/push/unregister") == 1; }, snapora::testing::kHangLimit));
    // The unregistration's answer reaches the manager before the next option is tried.
    EXPECT_TRUE(apptest::waitReally([&] { return manager->isRegisterSuccess(); }, snapora::testing::kHangLimit));

    // The answered unregistration has set the flag again, and with it set a network change sends
    // nothing, so it must be cleared for the second repeat.
    manager->setIsRegisterSuccess(false);
    SPXSettings::setPushNotificationMode_isSync(1, true);
    manager->reachabilityChanged();
    EXPECT_TRUE(apptest::waitReally([&] { return count("/push/register") == 2; }, snapora::testing::kHangLimit));
    SPXClient::resetForTesting();
    platform::net::Reachability::setOverrideStatus(std::nullopt);
}

TEST_F(LocationPushTest, LeavingTheLanguagePageRegistersThePushAgainWhileItIsOn) {
    platform::dispatch::Clock::resetForTesting();
    snapora::testing::TestContentServer server;
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    platform::net::ServerConfiguration::resetForTesting();
    SPXClient::resetForTesting();
    launch();
    auto count = [&] { return server->requestsForPath("/push/register").size(); };
    ASSERT_TRUE(apptest::waitReally([&] { return count() == 1; }, snapora::testing::kHangLimit));
    // Pushes off: leaving the page sends nothing; on: the token is registered again, with the
    // language just chosen.
    for (const std::int64_t mode : {2, 1}) {
        SPXSettings::setPushNotificationMode_isSync(mode, true);
        auto page = std::make_shared<SPXLanguageSettingViewController>();
        page->loadViewIfNeeded();
        page->dismissCurrentPage();
    }
    EXPECT_TRUE(apptest::waitReally([&] { return count() == 2; }, snapora::testing::kHangLimit));
    // Off runs first and on second, and the launch sent one, so the right total is 2. Had the off
    // round sent one as well, the pause gives the third time to arrive and the exact count fails.
    apptest::waitReally([] { return false; }, 0.5);
    EXPECT_EQ(count(), 2u);
    SPXClient::resetForTesting();
    platform::net::Reachability::setOverrideStatus(std::nullopt);
}

}  // namespace
