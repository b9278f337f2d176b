// platform::system::RemoteNotifications: the push registration and payload delivery of the
// application (a token from the device identifier, or a failure under SNAPORA_PUSH=unavailable).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UserNotificationSettings.h"

namespace platform::system {

// The error a registration fails with when the device cannot take pushes.
inline constexpr std::int64_t kRemoteNotificationsUnavailableError = 3010;

// platform::system::RemoteNotifications: stands in for the application's push side
// (UIApplication's registerUserNotificationSettings:, currentUserNotificationSettings,
// registerForRemoteNotifications, registerForRemoteNotificationTypes:,
// enabledRemoteNotificationTypes, isRegisteredForRemoteNotifications,
// unregisterForRemoteNotifications) and for the push service that hands payloads to the app.
// Reproduced:
// - settings: the user grants what is asked; the application delegate hears
//   application_didRegisterUserNotificationSettings on the next turn of the main loop;
// - registration: on the next turn of the main loop the delegate gets the device token
//   (32 bytes, the SHA-256 digest of the device profile's deviceIdentifier, so the same device
//   always gets the same token) or, when the profile says pushes are unavailable
//   (SNAPORA_PUSH=unavailable), application_didFailToRegisterForRemoteNotificationsWithError
//   with a kCocoaErrorDomain error (kRemoteNotificationsUnavailableError); each request is
//   answered, as on the phone;
// - payloads: deliver() is a push arriving: in the foreground the delegate gets
//   application_didReceiveRemoteNotification at once; in the background the push waits in the
//   notification list and its "aps" "badge" number becomes the icon badge. open() is the user
//   tapping a push: from the background the application enters the foreground, the delegate
//   gets the payload while the application is inactive, then it becomes active; in the
//   foreground it is delivered as above. A launch by a tapped push passes the payload in the
//   launch options instead (kUIApplicationLaunchOptionsRemoteNotificationKey).
// Main thread only (calls into the application). Tests: tests/platform/system/RemoteNotificationsTest.cpp
class RemoteNotifications {
public:
    static RemoteNotifications& shared();
    // Forgets settings, registration, requests and waiting payloads.
    static void resetForTesting();

    // The token a device of that identifier gets.
    static foundation::Data deviceTokenForIdentifier(std::string_view identifier);

    // ---- Registration ----
    void registerUserNotificationSettings(const ui::UserNotificationSettings& settings);
    // The settings granted so far; nothing before any were asked for.
    std::optional<ui::UserNotificationSettings> currentUserNotificationSettings() const;
    void registerForRemoteNotifications();
    // The older form: the types are granted along with the registration.
    void registerForRemoteNotificationTypes(unsigned types);
    // The types granted through the older form, or the current settings' types; 0 while not
    // registered.
    unsigned enabledRemoteNotificationTypes() const;
    bool isRegisteredForRemoteNotifications() const;
    void unregisterForRemoteNotifications();
    // The token last handed to the delegate.
    std::optional<foundation::Data> deviceToken() const;
    // Registration requests so far (each is answered).
    int registrationRequestCount() const;

    // ---- Payloads ----
    void deliver(const foundation::Dictionary& payload);
    void open(const foundation::Dictionary& payload);
    // Pushes that arrived in the background, oldest first (a tap on one removes it).
    std::vector<foundation::Dictionary> waitingNotifications() const;

private:
    void answerRegistration();

    mutable std::mutex mutex_;
    std::optional<ui::UserNotificationSettings> settings_;
    unsigned olderTypes_ = 0;
    bool registered_ = false;
    std::optional<foundation::Data> token_;
    int requests_ = 0;
    std::vector<foundation::Dictionary> waiting_;
};

}  // namespace platform::system
