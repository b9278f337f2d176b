// SPXRemoteNotificationManager: the push registration. It asks the system for a device token at
// every launch, registers the token with the content server together with the device identifier
// and the locale ("ja-JP": language code and region), unregisters it when pushes are turned off,
// and repeats a failed request when the network comes back (it is the reachability monitor's
// delegate from its creation on).
// One instance per process (getInstance, thread-safe). The three texts are read and written
// under the manager's lock; registration holds the (recursive) lock for its whole step.
// Register and unregister requests are issued from a global queue of default priority; the
// server client's answers set isRegisterSuccess.
// Tests: tests/app/SPXRemoteNotificationManagerTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/SPXClientDelegate.h"
#include "net/SPXReachability.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXRemoteNotificationManager : public platform::foundation::Object,
                                     public SPXReachabilityDelegate,
                                     public SPXClientDelegate {
public:
    static std::shared_ptr<SPXRemoteNotificationManager> getInstance();
    static void resetForTesting();

    SPXRemoteNotificationManager();
    ~SPXRemoteNotificationManager() override;
    std::string className() const override { return "SPXRemoteNotificationManager"; }

    std::optional<std::string> deviceTokenString() const;
    std::string deviceUUID() const;
    std::string deviceLocale() const;
    bool isRegisterSuccess() const;
    void setIsRegisterSuccess(bool success);

    void requestDeviceToken();
    void registerAppleNotification();
    void unregisterAppleNotification();
    static bool enabledRemoteNotification();
    void didReceiveNotification(const platform::foundation::Dictionary& payload);

    // SPXClientDelegate
    void client_didFinishRegisterPushNotification(SPXClient& client,
                                                  const std::optional<platform::foundation::Error>& error) override;
    void client_didFinishUnregisterPushNotification(SPXClient& client,
                                                    const std::optional<platform::foundation::Error>& error) override;
    // SPXReachabilityDelegate
    void reachabilityChanged() override;

    // Lower-case hexadecimal, two digits per byte, in byte order.
    static std::string stringWithHexBytes(const platform::foundation::Data& data);
    // Application language code and device region joined by "-".
    static std::string deviceLanguage();

private:
    void start();

    mutable std::recursive_mutex mutex_;
    std::optional<std::string> deviceTokenString_;
    std::string deviceUUID_;
    std::string deviceLocale_;
    bool isRegisterSuccess_ = true;
};
