/*
 * Takes push registration and delivery through the shared RemoteNotifications and Application
 * objects and compares the delegate's calls, in order, with expected text lines. Registration is
 * answered later on the main run loop, so a test asks, calls turn() and then reads the lines.
 * Delivery and opening reach the delegate inside the call and need no turn. Both shared objects
 * and the device profile outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

using platform::foundation::Data;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::system::RemoteNotifications;
using platform::ui::Application;
using Lines = std::vector<std::string>;

namespace remote_notifications_test {

// Writes one line per push-related delegate call, with the application's state at the time.
class PushDelegate : public platform::ui::ApplicationDelegate {
public:
    void application_didRegisterUserNotificationSettings(Application&,
                                                         const platform::ui::UserNotificationSettings& s) override {
        // The types are a bit mask printed as one number, so badge with alert reads "settings 5".
        calls.push_back("settings " + std::to_string(s.types));
    }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data& token) override {
        calls.push_back("token " + platform::foundation::hexString(token.data(), token.size()));
    }
    void application_didFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                      const platform::foundation::Error& e) override {
        calls.push_back("failed " + e.domain + " " + std::to_string(e.code));
    }
    void application_didReceiveRemoteNotification(Application& app, const Dictionary& info) override {
        // The state is written as its number: 0 while active and 1 while inactive, as the delivery
        // test expects.
        calls.push_back("push " + info.at("id").stringValue() + " state " +
                        std::to_string(static_cast<int>(app.applicationState())));
    }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    Lines calls;
};

class RemoteNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset goes first so that the delegate is set on an application already cleared of an
        // earlier test's state.
        Application::sharedApplication().resetForTesting();
        Application::sharedApplication().setDelegate(delegate);
        DeviceProfile profile;
        // A fixed identifier makes the token predictable, since the token is worked out from it.
        profile.deviceIdentifier = "device-A";
        DeviceProfile::overrideForTesting(profile);
    }
    void TearDown() override {
        RemoteNotifications::resetForTesting();
        Application::sharedApplication().resetForTesting();
        DeviceProfile::resetForTesting();
    }
    // Runs what is already due on the main loop without letting time pass, which is enough for a
    // registration's answer to arrive.
    void turn() { platform::dispatch::RunLoop::main().runFor(0); }

    // Member initialisers run before SetUp, so the delegate exists when it is handed to the
    // application. The fixture keeps its own pointer to read the calls.
    std::shared_ptr<PushDelegate> delegate = std::make_shared<PushDelegate>();
    RemoteNotifications& push = RemoteNotifications::shared();
};

}  // namespace remote_notifications_test
using namespace remote_notifications_test;

TEST_F(RemoteNotificationsTest, RegistrationAnswersOnTheNextTurnWithTheDevicesToken) {
    push.registerUserNotificationSettings(platform::ui::UserNotificationSettings::settingsForTypes_categories(
        platform::ui::kUserNotificationTypeBadge | platform::ui::kUserNotificationTypeAlert));
    push.registerForRemoteNotifications();
    EXPECT_TRUE(delegate->calls.empty()) << "nothing is answered inside the call";
    EXPECT_FALSE(push.isRegisteredForRemoteNotifications());
    turn();

    const Data token = RemoteNotifications::deviceTokenForIdentifier("device-A");
    ASSERT_EQ(token.size(), 32u);
    // Badge is 1 and alert is 4, hence 5. The token is the SHA-256 of the identifier: 32 bytes,
    // written as 64 hex digits.
    EXPECT_EQ(delegate->calls, (Lines{"settings 5", "token " + platform::foundation::sha256Hex("device-A")}));
    EXPECT_TRUE(push.isRegisteredForRemoteNotifications());
    EXPECT_EQ(push.deviceToken(), token);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 5u);
    EXPECT_NE(RemoteNotifications::deviceTokenForIdentifier("device-B"), token);

    // Every request is answered again, with the same token.
    push.registerForRemoteNotificationTypes(platform::ui::kUserNotificationTypeSound);
    turn();
    // calls[1] is the first token line, after the settings line at index 0; the newest line must
    // repeat it exactly.
    EXPECT_EQ(delegate->calls.back(), delegate->calls[1]);
    // The new types replace the old ones: sound alone gives 2, where adding it to the earlier 5
    // would give 7.
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 2u);
    // Counts the two requests for remote notifications; registering the user notification settings
    // is not one of them.
    EXPECT_EQ(push.registrationRequestCount(), 2);

    // Unlike registering, this takes effect inside the call, so no turn comes before the checks.
    push.unregisterForRemoteNotifications();
    EXPECT_FALSE(push.isRegisteredForRemoteNotifications());
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 0u);
    EXPECT_FALSE(push.deviceToken());
}

TEST_F(RemoteNotificationsTest, AnUnavailableServiceFailsTheRegistration) {
    // Changes one field of the profile set up by the fixture. It has to happen before the turn in
    // which the request is answered.
    DeviceProfile::update([](DeviceProfile& p) { p.remoteNotificationsAvailable = false; });
    push.registerForRemoteNotifications();
    turn();
    EXPECT_EQ(delegate->calls, (Lines{"failed NSCocoaErrorDomain 3010"}));
    EXPECT_FALSE(push.isRegisteredForRemoteNotifications());
    EXPECT_FALSE(push.deviceToken());
}

TEST_F(RemoteNotificationsTest, PushesReachTheDelegateByTheApplicationsState) {
    Application& app = Application::sharedApplication();
    app.launchWithOptions({});
    // Drops whatever the launch itself reported, so that the next comparison sees the push alone.
    delegate->calls.clear();

    // In the foreground: at once, while active.
    push.deliver({{"id", "1"}});
    EXPECT_EQ(delegate->calls, (Lines{"push 1 state 0"}));

    // In the background: the push waits and sets the badge; tapping it brings the app back and
    // hands the payload over while inactive, before the activation.
    app.simulateEnterBackground();
    delegate->calls.clear();
    // Kept in a variable because the same payload is delivered and then opened, and opening it
    // must clear it from the waiting list.
    const Dictionary waiting{{"id", "2"}, {"aps", Dictionary{{"badge", 3}}}};
    push.deliver(waiting);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    EXPECT_EQ(push.waitingNotifications().size(), 1u);
    push.open(waiting);
    // The order matters to an application: state 1 between the two lifecycle calls is how it can
    // tell a tapped push from one that arrived while active, which shows state 0.
    EXPECT_EQ(delegate->calls, (Lines{"foreground", "push 2 state 1", "active"}));
    EXPECT_TRUE(push.waitingNotifications().empty());

    // A tap while active is a plain delivery.
    delegate->calls.clear();
    // This payload was never delivered before, so opening does not depend on finding it among the
    // waiting ones.
    push.open({{"id", "3"}});
    EXPECT_EQ(delegate->calls, (Lines{"push 3 state 0"}));
}
