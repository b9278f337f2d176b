// platform::ui::ApplicationDelegate: stands in for the phone's application delegate protocol
// (UIApplicationDelegate): the system's hooks into launch, URL hand-over, the life-cycle
// transitions and remote notifications (registration and payloads come through
// platform::system::RemoteNotifications). Every method is optional; the defaults do nothing and
// answer NO (or nil).
// The application keeps its delegate (ApplicationMain makes it from a registered class name).
// Called on the main thread. Tests: tests/platform/ui/WindowTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UserNotificationSettings.h"

namespace platform::ui {

class Application;
class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // The delegate's window (the phone's window property); nullptr when it has none.
    virtual std::shared_ptr<Window> window() const { return nullptr; }

    virtual bool application_willFinishLaunchingWithOptions(Application& application,
                                                            const foundation::Dictionary& options) {
        (void)application;
        (void)options;
        return true;
    }
    // options hold the launch URL under kUIApplicationLaunchOptionsURLKey and a remote
    // notification's payload under kUIApplicationLaunchOptionsRemoteNotificationKey.
    virtual bool application_didFinishLaunchingWithOptions(Application& application,
                                                           const foundation::Dictionary& options) {
        (void)application;
        (void)options;
        return true;
    }
    virtual bool application_openURL_sourceApplication_annotation(Application& application,
                                                                  const foundation::URL& url,
                                                                  const std::string& sourceApplication,
                                                                  const foundation::Value& annotation) {
        (void)application;
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return false;
    }
    virtual bool application_handleOpenURL(Application& application, const foundation::URL& url) {
        (void)application;
        (void)url;
        return false;
    }
    // Whether the delegate implements the two URL methods (the phone asks respondsToSelector:):
    // the application falls back to handleOpenURL only when the newer method is not answered.
    virtual bool answersOpenURLWithSourceApplication() const { return true; }

    virtual void applicationDidBecomeActive(Application& application) { (void)application; }
    virtual void applicationWillResignActive(Application& application) { (void)application; }
    virtual void applicationDidEnterBackground(Application& application) { (void)application; }
    virtual void applicationWillEnterForeground(Application& application) { (void)application; }
    virtual void applicationWillTerminate(Application& application) { (void)application; }
    virtual void applicationDidReceiveMemoryWarning(Application& application) { (void)application; }
    virtual void applicationSignificantTimeChange(Application& application) { (void)application; }

    // The user answered (or had answered) registerUserNotificationSettings: the settings granted.
    virtual void application_didRegisterUserNotificationSettings(Application& application,
                                                                 const UserNotificationSettings& settings) {
        (void)application;
        (void)settings;
    }
    virtual void application_didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                                              const foundation::Data& token) {
        (void)application;
        (void)token;
    }
    virtual void application_didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                                              const foundation::Error& error) {
        (void)application;
        (void)error;
    }
    virtual void application_didReceiveRemoteNotification(Application& application,
                                                          const foundation::Dictionary& userInfo) {
        (void)application;
        (void)userInfo;
    }
};

}  // namespace platform::ui
