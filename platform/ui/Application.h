// platform::ui::Application: stands in for the phone's application object (UIApplication) and
// UIApplicationMain.
// Reproduced:
// - windows (z-order: by window level, then the order they were shown; the last is frontmost),
//   the key window, and touch events routed to the frontmost window that takes the touch;
// - the "ignore interaction events" counter: begin adds one, end takes one away and never goes
//   below zero (an unbalanced end is logged and ignored); while it is above zero new touches are
//   dropped, but a touch sequence already under way is delivered to its end;
// - the status bar: style, hidden state (with an animation kind, recorded), frame (the device
//   profile's status bar height across the screen, height 0 while hidden), orientation;
// - the network activity indicator flag (the one platform::net keeps);
// - background tasks: identifiers from 1 (kBackgroundTaskInvalid is 0), ending an unknown or
//   ended task does nothing, expiry runs the handlers of the tasks still open (expireBackground
//   Tasks, or 180 seconds on the clock after entering the background);
// - openURL and canOpenURL against a registry of installed URL schemes (web, store, mail,
//   phone and settings schemes are there by default; tests install and remove others), with a
//   log of opened URLs; incoming URLs handed to the delegate;
// - the life cycle: application state, the delegate calls and the phone's notifications for
//   launch, becoming active, resigning, entering the background and the foreground, termination,
//   memory warnings and significant time changes, in the phone's order (the simulate... calls);
// - the icon badge number, the idle timer switch;
// - ApplicationMain: makes the delegate from a registered class name, launches, starts the
//   screen refresh and runs the main run loop.
// Left out: remote-notification registration and payloads (platform/system/RemoteNotifications),
// shortcut items, state restoration.
// Main thread only; state resets with resetForTesting(). Tests: tests/platform/ui/WindowTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class ApplicationDelegate;
class Event;
class Touch;
class Window;

// The phone's notification names and launch-option keys.
inline constexpr const char* kUIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kUIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kUIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kUIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kUIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kUIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kUIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
// Posted before the status bar's frame changes (a call bar appearing or going).
inline constexpr const char* kUIApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";
inline constexpr const char* kUIApplicationSignificantTimeChangeNotification =
    "UIApplicationSignificantTimeChangeNotification";
inline constexpr const char* kUIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kUIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kUIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* kUIApplicationOpenSettingsURLString = "app-settings:";

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1 };
enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };
// The phone's interface orientations (UIInterfaceOrientation) and their masks.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};
enum InterfaceOrientationMask : unsigned {
    kInterfaceOrientationMaskPortrait = 1u << 1,
    kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    kInterfaceOrientationMaskLandscapeRight = 1u << 3,
    kInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    kInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    kInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
    kInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;
// What a background task may run for after the application enters the background.
inline constexpr double kBackgroundTaskAllowance = 180.0;

class Application : public Responder {
public:
    static Application& sharedApplication();
    static std::shared_ptr<Application> shared();

    // ---- Delegate ----
    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
    // The class names ApplicationMain knows.
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);
    static bool isDelegateClassRegistered(const std::string& name);

    // ---- Windows ----
    // Back to front.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

    // ---- Events ----
    // Routes a touch event: each new touch goes to the frontmost visible window that takes it at
    // its screen location (touches already in a window stay there).
    void sendEvent(Event* event);
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoreCount_ > 0; }
    int ignoringInteractionEventsCountForTesting() const { return ignoreCount_; }

    // ---- Status bar ----
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
    void setStatusBarStyle_animated(StatusBarStyle style, bool animated);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { setStatusBarHidden_withAnimation(hidden, StatusBarAnimation::None); }
    void setStatusBarHidden_withAnimation(bool hidden, StatusBarAnimation animation);
    // The animation of the last hide or show (for tests).
    StatusBarAnimation lastStatusBarAnimation() const { return lastStatusBarAnimation_; }
    // Across the top of the screen, the profile's height (20, or 40 during a call); height 0 while
    // hidden.
    graphics::Rect statusBarFrame() const;
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }
    // The way the device itself was last turned (the phone's orientation sensor, as an interface
    // orientation): it differs from the status bar while the screen on show refuses to turn, and
    // a screen presented or uncovered later that allows it takes it.
    InterfaceOrientation deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(InterfaceOrientation orientation) { deviceOrientation_ = orientation; }
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);

    // ---- Other state ----
    ApplicationState applicationState() const { return state_; }
    std::int64_t applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(std::int64_t number) { badgeNumber_ = number; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    // Orientations the application allows for a window (the delegate's answer on the phone).
    unsigned supportedInterfaceOrientationsForWindow(const Window* window) const;
    void setSupportedInterfaceOrientations(unsigned mask) { supportedOrientations_ = mask; }

    // ---- Background tasks ----
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    BackgroundTaskIdentifier beginBackgroundTaskWithName_expirationHandler(const std::string& name,
                                                                          std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // Seconds left in the background; a very large number while in the foreground.
    double backgroundTimeRemaining() const;
    std::size_t openBackgroundTaskCountForTesting() const { return tasks_.size(); }
    // Runs the expiration handlers of the open tasks (each once) and forgets those tasks.
    void expireBackgroundTasks();
    // The phone's multitasking test: YES.
    static bool isMultitaskingSupported() { return true; }

    // ---- URLs ----
    // Whether an installed app takes the URL's scheme (case-insensitive); the schemes this
    // application declares in its bundle (CFBundleURLTypes) count as installed.
    bool canOpenURL(const foundation::URL& url) const;
    static std::set<std::string> declaredSchemes();
    // Hands the URL over (recorded in openedURLs) when it can be opened; answers whether it was.
    bool openURL(const foundation::URL& url);
    const std::vector<std::string>& openedURLs() const { return opened_; }
    void installURLScheme(const std::string& scheme);
    void uninstallURLScheme(const std::string& scheme);
    // Where opened URLs go besides the log (the desktop's stand-ins for other apps); the opener
    // is called after the URL was recorded.
    using URLOpener = std::function<void(const foundation::URL& url)>;
    void setURLOpener(URLOpener opener) { opener_ = std::move(opener); }
    // Asked by canOpenURL for a scheme the registry does not hold (the desktop's handlers).
    using SchemeResolver = std::function<bool(const std::string& scheme)>;
    void setSchemeResolver(SchemeResolver resolver) { resolver_ = std::move(resolver); }
    // Whether the registry (or this application's declaration) holds the scheme.
    bool isRegisteredScheme(const std::string& scheme) const;
    // A URL that another app sends here: the delegate's openURL:sourceApplication:annotation: (or
    // handleOpenURL: when it answers only that); answers the delegate's result.
    bool receiveURL(const foundation::URL& url, const std::string& sourceApplication = "",
                    const foundation::Value& annotation = {});

    // ---- Life cycle (the phone's order of delegate calls and notifications) ----
    // willFinishLaunching, didFinishLaunching (+ notification), then, when options hold a launch
    // URL, the URL hand-over, then becoming active.
    void launchWithOptions(const foundation::Dictionary& options = {});
    void simulateWillResignActive();
    void simulateDidBecomeActive();
    // Resign active, then enter the background (background tasks get their allowance).
    void simulateEnterBackground();
    // Enter the foreground, then, with a URL, its hand-over, then become active.
    void simulateEnterForeground(const std::optional<foundation::URL>& url = std::nullopt,
                                 const std::string& sourceApplication = "");
    // Enter the foreground, run `whileInactive` (what brought the application back: a URL, a
    // tapped notification), then become active.
    void enterForegroundRunning(const std::function<void()>& whileInactive);
    // Empties every memory-sensitive cache (foundation::Cache), then tells the delegate and posts
    // the warning.
    void simulateMemoryWarning();
    void simulateSignificantTimeChange();
    void simulateTerminate();

    // ---- Deliberate exit ----
    // What runs just before a deliberate exit (the start-up code removes its run marker here, so
    // the next launch does not count the exit as a crash). Any thread.
    static void setBeforeDeliberateExitHook(std::function<void()> hook);
    // Ends the process on purpose: the hook, one log line naming the status and the reason, then
    // the exit without running static destructors (worker threads may still be running).
    [[noreturn]] static void exitWithStatus(int status, const std::string& reason);

    // ---- Used by the platform ----
    // A window was shown or made key: it joins the list (kept weakly).
    void registerWindow(const std::shared_ptr<Window>& window);
    void windowDidBecomeKey(const std::shared_ptr<Window>& window);
    // A window changed level or was shown again: it moves to the front of its level.
    void windowOrderChanged(const Window* window);
    void unregisterWindow(const Window* window);

    // Forgets windows, delegate, counters, tasks, URL log and scheme changes; state inactive.
    void resetForTesting();

    Application();
    ~Application() override;

private:
    struct Task {
        std::string name;
        std::function<void()> handler;
    };
    void post(const char* name);
    void routeNewTouch(const std::shared_ptr<Touch>& touch, Event* event);
    void scheduleBackgroundExpiry();
    void cancelBackgroundExpiry();

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    int ignoreCount_ = 0;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    StatusBarAnimation lastStatusBarAnimation_ = StatusBarAnimation::None;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    InterfaceOrientation deviceOrientation_ = InterfaceOrientation::Portrait;
    ApplicationState state_ = ApplicationState::Inactive;
    std::int64_t badgeNumber_ = 0;
    bool idleTimerDisabled_ = false;
    unsigned supportedOrientations_ = kInterfaceOrientationMaskAllButUpsideDown;
    std::map<BackgroundTaskIdentifier, Task> tasks_;
    BackgroundTaskIdentifier nextTask_ = 1;
    double backgroundDeadline_ = 0;
    std::set<std::string> schemes_;
    URLOpener opener_;
    SchemeResolver resolver_;
    std::vector<std::string> opened_;
    std::vector<std::shared_ptr<Touch>> routed_;  // touches of the sequences under way
    std::shared_ptr<dispatch::Timer> expiryTimer_;
};

// The phone's UIApplicationMain: makes the delegate of the registered class delegateClassName,
// launches with the options (what the system hands over: a URL, a tapped push), starts the
// display's refresh (Display), and runs the main run loop until it is stopped; answers the exit
// status (0, or 1 when the class is not registered).
int ApplicationMain(int argc, char** argv, const std::string& delegateClassName,
                    const foundation::Dictionary& launchOptions = {});

}  // namespace platform::ui
