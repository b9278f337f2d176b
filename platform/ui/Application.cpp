#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Cache.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Display.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/Event.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PropertyAnimation.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

const std::set<std::string>& defaultSchemes() {
    static const std::set<std::string> schemes{"http", "https", "itms-apps", "itms-appss", "itms",
                                               "mailto", "tel", "sms", "app-settings"};
    return schemes;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::map<std::string, Application::DelegateFactory>& delegateClasses() {
    static std::map<std::string, Application::DelegateFactory> classes;
    return classes;
}

}  // namespace

Application::Application() : schemes_(defaultSchemes()) {}

namespace {
std::mutex gExitHookMutex;
std::function<void()> gBeforeDeliberateExit;
}  // namespace

void Application::setBeforeDeliberateExitHook(std::function<void()> hook) {
    std::lock_guard lock(gExitHookMutex);
    gBeforeDeliberateExit = std::move(hook);
}

void Application::exitWithStatus(int status, const std::string& reason) {
    std::function<void()> hook;
    {
        std::lock_guard lock(gExitHookMutex);
        hook = gBeforeDeliberateExit;
    }
    if (hook) hook();
    foundation::log("Application: exiting with status " + std::to_string(status) + " (" + reason + ")");
    std::fflush(nullptr);
    std::_Exit(status);
}

Application::~Application() = default;

std::shared_ptr<Application> Application::shared() {
    // Never destroyed: windows and views may still ask for it while the process exits.
    static auto* application = new std::shared_ptr<Application>(std::make_shared<Application>());
    return *application;
}

Application& Application::sharedApplication() { return *shared(); }

bool Application::isDelegateClassRegistered(const std::string& name) {
    auto it = delegateClasses().find(name);
    return it != delegateClasses().end() && it->second;
}

void Application::registerDelegateClass(const std::string& name, DelegateFactory factory) {
    delegateClasses()[name] = std::move(factory);
}

// ---- Windows ----

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> result;
    for (const auto& weak : windows_)
        if (auto window = weak.lock()) result.push_back(window);
    return result;
}

void Application::registerWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    for (const auto& weak : windows_)
        if (weak.lock() == window) return windowOrderChanged(window.get());
    windows_.push_back(window);
    windowOrderChanged(window.get());
}

void Application::windowOrderChanged(const Window* window) {
    // Take the window out, then put it after every window of its level or below.
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const std::weak_ptr<Window>& weak) { return weak.lock().get() == window; });
    if (it == windows_.end()) return;
    std::weak_ptr<Window> entry = *it;
    windows_.erase(it);
    auto place = std::find_if(windows_.begin(), windows_.end(), [&](const std::weak_ptr<Window>& weak) {
        auto other = weak.lock();
        return other && other->windowLevel() > window->windowLevel();
    });
    windows_.insert(place, entry);
}

void Application::windowDidBecomeKey(const std::shared_ptr<Window>& window) {
    auto old = keyWindow_.lock();
    if (old == window) return;
    keyWindow_ = window;
    if (old) old->resignKeyWindow();
    if (window) window->becomeKeyWindow();
}

void Application::unregisterWindow(const Window* window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const std::weak_ptr<Window>& weak) {
                                      auto locked = weak.lock();
                                      return !locked || locked.get() == window;
                                  }),
                   windows_.end());
}

// ---- Events ----

void Application::sendEvent(Event* event) {
    if (!event) return;
    TouchSet touches = event->allTouches();
    std::vector<std::shared_ptr<Window>> targets;
    for (const auto& touch : touches) {
        if (touch->phase() == TouchPhase::Began &&
            std::find(routed_.begin(), routed_.end(), touch) == routed_.end()) {
            routed_.push_back(touch);
            routeNewTouch(touch, event);
        }
        if (auto window = touch->view() ? touch->window() : nullptr)
            if (std::find(targets.begin(), targets.end(), window) == targets.end()) targets.push_back(window);
    }
    for (const auto& window : targets) window->sendEvent(event);
    for (const auto& touch : touches)
        if (touch->phase() == TouchPhase::Ended || touch->phase() == TouchPhase::Cancelled)
            routed_.erase(std::remove(routed_.begin(), routed_.end(), touch), routed_.end());
}

namespace {

// Whether the view fades in or out: a block animation that takes no touches runs a finite
// opacity animation on it (an overlay coming up or going away, not a repeating sparkle).
bool isFading(const View& view) {
    if (!view.isAnimatingWithoutInteraction()) return false;
    const auto& layer = *view.layer();
    for (const auto& key : layer.animationKeys()) {
        const auto animation = std::dynamic_pointer_cast<PropertyAnimation>(layer.animationForKey(key));
        if (animation && animation->keyPath() == "opacity" && animation->repeatCount() <= 1 && !animation->autoreverses())
            return true;
    }
    return false;
}

// The frontmost view a person sees at `point` (in `view`'s space) that would take a touch once
// at rest: as the hit test finds it, except that a view fading in or out counts as there.
View* shownViewAt(View& view, Point point) {
    if (!view.isUserInteractionEnabled() || view.isHidden()) return nullptr;
    if (view.alpha() < 0.01f && !isFading(view)) return nullptr;
    if (!view.pointInside_withEvent(point, nullptr)) return nullptr;
    const auto list = view.subviews();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const Point local = (*it)->layer()->convertPoint_fromLayer(point, view.layer().get());
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) continue;
        if (auto* shown = shownViewAt(**it, local)) return shown;
    }
    return &view;
}

// The fading view the person pointed at, if the frontmost view they see there fades or lies in
// one that does.
std::shared_ptr<View> fadingViewAt(Window& window, Point point) {
    for (View* view = shownViewAt(window, point); view; view = view->superview().get())
        if (isFading(*view)) return std::static_pointer_cast<View>(view->shared_from_this());
    return nullptr;
}

// How opaque a view fading in must be before a person can aim at it.
constexpr double kAimableOpacity = 0.25;

// Whether the view is fading in and already shown enough to be aimed at: its opacity on screen
// rises towards its own and has passed kAimableOpacity.
bool isAimableWhileFadingIn(const View& view) {
    const auto& layer = *view.layer();
    const double shown = layer.presentationValueForKeyPath("opacity").doubleValue();
    return shown < layer.opacity() && shown >= kAimableOpacity;
}

}  // namespace

void Application::routeNewTouch(const std::shared_ptr<Touch>& touch, Event* event) {
    // New touches wait while interaction events are ignored or a screen change runs, except for
    // a system dialog on screen (it is not the app's); sequences under way go on.
    auto list = windows();
    if (isIgnoringInteractionEvents() || ScreenChange::covers(touch->timestamp())) {
        auto overlay = AlertOverlayWindow::current();
        if (!overlay || !overlay->showsSystemDialog()) {
            // Said in the log: a touch a person made that nothing took is what a road that
            // tapped too early shows, and what a person on a slow machine meets.
            foundation::log(isIgnoringInteractionEvents() ? "Application: a new touch is dropped: interaction events are ignored"
                                                          : "Application: a new touch is dropped: a screen change runs");
            return;
        }
        list = {overlay};
    }
    Point screen = touch->window() ? touch->window()->convertPoint_toWindow(touch->windowLocation(), nullptr)
                                   : touch->windowLocation();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const auto& window = *it;
        if (window->isHidden() || !window->isUserInteractionEnabled()) continue;
        Point local = window->convertPoint_fromWindow(screen, nullptr);
        // Looked for before the hit test, which may take an overlay away (one that closes at a
        // touch that misses it).
        const auto fading = fadingViewAt(*window, local);
        auto hit = window->hitTest_withEvent(local, event);
        // A touch on a view that fades in or out (an overlay coming up or going away, a hint
        // fading at its time) is meant for what the person sees there: never for whatever lies
        // beneath. One fading in that a person can already aim at takes it where it will take
        // touches once shown; one going away, or still too faint to be aimed at, takes nothing.
        if (fading && !(hit && hit->isDescendantOfView(fading.get()))) {
            hit = isAimableWhileFadingIn(*fading)
                      ? fading->hitTestAsAtRest(fading->convertPoint_fromView(local, window.get()), event)
                      : nullptr;
            if (!hit) {
                foundation::log("Application: a new touch is dropped: it landed on a view that fades in or out");
                return;
            }
        }
        if (!hit) continue;
        // A touch held to some views (a later click of the desktop's double click) that would
        // land elsewhere lands nowhere.
        if (!touch->mayReach(hit)) return;  // the click row says why
        // Exclusive touch: such a view takes no touch while another is down, and no touch
        // starts elsewhere while it holds one.
        bool blocked = false;
        for (const auto& other : routed_) {
            if (other == touch || !other->view()) continue;
            if (hit->isExclusiveTouch() || other->view()->isExclusiveTouch()) blocked = true;
        }
        if (blocked) {
            foundation::log("Application: a new touch is dropped: an exclusive touch is down");
            return;
        }
        touch->setWindow(window);
        touch->setView(hit);
        return;
    }
    foundation::log("Application: a new touch is dropped: no window takes touches at that point");
}

void Application::beginIgnoringInteractionEvents() { ++ignoreCount_; }

void Application::endIgnoringInteractionEvents() {
    if (ignoreCount_ == 0) {
        foundation::log("Application: endIgnoringInteractionEvents without a matching begin is ignored");
        return;
    }
    --ignoreCount_;
}

// ---- Screen changes ----

namespace {
struct OpenScreenChange {
    ScreenChange::Id id;
    double nominalEnd;  // when it would have run its course by the clock
};
struct ScreenChangeState {
    double end = 0;                      // when the changes that have ended were over
    std::vector<OpenScreenChange> open;  // changes whose end has not run yet
    ScreenChange::Id next = 1;
    std::weak_ptr<dispatch::Clock> clock;
};
ScreenChangeState& screenChangeState() {
    static ScreenChangeState state;
    return state;
}

// A change whose end has not run kHangBound seconds past its nominal end counts as over then.
void expireOverdueScreenChanges(ScreenChangeState& state, double now) {
    std::erase_if(state.open, [&](const OpenScreenChange& change) {
        const double bound = change.nominalEnd + ScreenChange::kHangBound;
        if (now < bound) return false;
        foundation::log("Application: a screen change's end has not run " + std::to_string(static_cast<int>(ScreenChange::kHangBound)) +
                        " s past its time; new touches go through");
        state.end = std::max(state.end, bound);
        return true;
    });
}
}  // namespace

ScreenChange::Id ScreenChange::began(double duration) {
    if (!(duration > 0)) return 0;
    auto& state = screenChangeState();
    auto clock = dispatch::Clock::shared();
    if (state.clock.lock() != clock) {
        state.end = 0;
        state.open.clear();
        state.clock = clock;
    }
    const Id id = state.next++;
    state.open.push_back({id, clock->seconds() + duration});
    return id;
}

void ScreenChange::ended(Id id) {
    auto& state = screenChangeState();
    auto clock = state.clock.lock();
    auto it = std::find_if(state.open.begin(), state.open.end(), [&](const auto& change) { return change.id == id; });
    if (!clock || it == state.open.end()) return;
    // Over when its end ran, and not before its nominal end (a touch made before then, read
    // late, is still dropped).
    state.end = std::max({state.end, it->nominalEnd, clock->seconds()});
    state.open.erase(it);
}

bool ScreenChange::covers(double timestamp) {
    auto& state = screenChangeState();
    auto clock = state.clock.lock();
    if (!clock || clock != dispatch::Clock::shared()) return false;
    expireOverdueScreenChanges(state, clock->seconds());
    return !state.open.empty() || timestamp < state.end;
}

bool ScreenChange::isRunning() { return covers(dispatch::Clock::now()); }

void ScreenChange::resetForTesting() { screenChangeState() = {}; }

// ---- Status bar ----

void Application::setStatusBarStyle_animated(StatusBarStyle style, bool animated) {
    (void)animated;
    statusBarStyle_ = style;
}

void Application::setStatusBarHidden_withAnimation(bool hidden, StatusBarAnimation animation) {
    statusBarHidden_ = hidden;
    lastStatusBarAnimation_ = animation;
}

graphics::Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return graphics::Rect::zero();
    foundation::DeviceProfile profile = foundation::DeviceProfile::current();
    return {0, 0, profile.screenWidth, profile.statusBarHeight};
}

bool Application::isNetworkActivityIndicatorVisible() const {
    return net::NetworkActivityIndicator::isNetworkActivityIndicatorVisible();
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    net::NetworkActivityIndicator::setNetworkActivityIndicatorVisible(visible);
}

unsigned Application::supportedInterfaceOrientationsForWindow(const Window* window) const {
    (void)window;
    return supportedOrientations_;
}

// ---- Background tasks ----

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    return beginBackgroundTaskWithName_expirationHandler("", std::move(handler));
}

BackgroundTaskIdentifier Application::beginBackgroundTaskWithName_expirationHandler(const std::string& name,
                                                                                   std::function<void()> handler) {
    BackgroundTaskIdentifier identifier = nextTask_++;
    tasks_[identifier] = Task{name, std::move(handler)};
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) { tasks_.erase(identifier); }

double Application::backgroundTimeRemaining() const {
    if (state_ != ApplicationState::Background) return DBL_MAX;
    return std::max(0.0, backgroundDeadline_ - dispatch::Clock::now());
}

void Application::expireBackgroundTasks() {
    // Each open task's handler runs once; a handler may end its task (or others) as it runs.
    std::vector<BackgroundTaskIdentifier> open;
    for (const auto& [identifier, task] : tasks_) open.push_back(identifier);
    for (BackgroundTaskIdentifier identifier : open) {
        auto it = tasks_.find(identifier);
        if (it == tasks_.end()) continue;
        std::function<void()> handler = std::move(it->second.handler);
        tasks_.erase(it);
        if (handler) handler();
    }
}

void Application::scheduleBackgroundExpiry() {
    cancelBackgroundExpiry();
    backgroundDeadline_ = dispatch::Clock::now() + kBackgroundTaskAllowance;
    std::weak_ptr<Application> weak = shared();
    expiryTimer_ = dispatch::Timer::create(kBackgroundTaskAllowance, false, [weak] {
        if (auto app = weak.lock()) app->expireBackgroundTasks();
    });
    dispatch::RunLoop::main().addTimer(expiryTimer_);
}

void Application::cancelBackgroundExpiry() {
    if (expiryTimer_) expiryTimer_->invalidate();
    expiryTimer_.reset();
}

// ---- URLs ----

bool Application::canOpenURL(const foundation::URL& url) const {
    const auto& scheme = url.scheme();
    if (!scheme) return false;
    const std::string name = lowercase(*scheme);
    if (isRegisteredScheme(name)) return true;
    return resolver_ && resolver_(name);
}

bool Application::isRegisteredScheme(const std::string& scheme) const {
    const std::string name = lowercase(scheme);
    return schemes_.count(name) > 0 || declaredSchemes().count(name) > 0;
}

std::set<std::string> Application::declaredSchemes() {
    std::set<std::string> schemes;
    auto bundle = foundation::Bundle::mainBundle();
    if (!bundle) return schemes;
    const auto types = bundle->objectForInfoDictionaryKey("CFBundleURLTypes");
    const auto* list = types.asArray();
    if (!list) return schemes;
    for (const auto& type : *list) {
        const auto* entry = type.asDictionary();
        const auto found = entry ? entry->find("CFBundleURLSchemes") : foundation::Dictionary::const_iterator{};
        if (!entry || found == entry->end() || !found->second.asArray()) continue;
        for (const auto& scheme : *found->second.asArray())
            if (const auto* text = scheme.asString()) schemes.insert(lowercase(*text));
    }
    return schemes;
}

bool Application::openURL(const foundation::URL& url) {
    if (!canOpenURL(url)) return false;
    opened_.push_back(url.absoluteString());
    if (opener_) {
        auto opener = opener_;
        opener(url);
    }
    return true;
}

void Application::installURLScheme(const std::string& scheme) { schemes_.insert(lowercase(scheme)); }

void Application::uninstallURLScheme(const std::string& scheme) { schemes_.erase(lowercase(scheme)); }

bool Application::receiveURL(const foundation::URL& url, const std::string& sourceApplication,
                             const foundation::Value& annotation) {
    auto delegate = delegate_;
    if (!delegate) return false;
    if (delegate->answersOpenURLWithSourceApplication())
        return delegate->application_openURL_sourceApplication_annotation(*this, url, sourceApplication, annotation);
    return delegate->application_handleOpenURL(*this, url);
}

// ---- Life cycle ----

void Application::post(const char* name) {
    foundation::NotificationCenter::defaultCenter().post(foundation::Notification::withObject(name, shared()));
}

void Application::launchWithOptions(const foundation::Dictionary& options) {
    auto delegate = delegate_;
    state_ = ApplicationState::Inactive;
    if (delegate) delegate->application_willFinishLaunchingWithOptions(*this, options);
    if (delegate) delegate->application_didFinishLaunchingWithOptions(*this, options);
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification::withObject(kUIApplicationDidFinishLaunchingNotification, shared(), options));
    auto it = options.find(kUIApplicationLaunchOptionsURLKey);
    if (it != options.end()) {
        if (auto url = foundation::URL::URLWithString(it->second.stringValue())) {
            auto source = options.find(kUIApplicationLaunchOptionsSourceApplicationKey);
            receiveURL(*url, source != options.end() ? source->second.stringValue() : std::string());
        }
    }
    simulateDidBecomeActive();
}

void Application::simulateWillResignActive() {
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (auto delegate = delegate_) delegate->applicationWillResignActive(*this);
    post(kUIApplicationWillResignActiveNotification);
}

void Application::simulateDidBecomeActive() {
    state_ = ApplicationState::Active;
    if (auto delegate = delegate_) delegate->applicationDidBecomeActive(*this);
    post(kUIApplicationDidBecomeActiveNotification);
}

void Application::simulateEnterBackground() {
    if (state_ == ApplicationState::Background) return;
    simulateWillResignActive();
    state_ = ApplicationState::Background;
    scheduleBackgroundExpiry();
    if (auto delegate = delegate_) delegate->applicationDidEnterBackground(*this);
    post(kUIApplicationDidEnterBackgroundNotification);
}

void Application::simulateEnterForeground(const std::optional<foundation::URL>& url,
                                          const std::string& sourceApplication) {
    enterForegroundRunning([&] {
        if (url) receiveURL(*url, sourceApplication);
    });
}

void Application::enterForegroundRunning(const std::function<void()>& whileInactive) {
    if (state_ == ApplicationState::Background) {
        state_ = ApplicationState::Inactive;
        cancelBackgroundExpiry();
        if (auto delegate = delegate_) delegate->applicationWillEnterForeground(*this);
        post(kUIApplicationWillEnterForegroundNotification);
    }
    if (whileInactive) whileInactive();
    simulateDidBecomeActive();
}

void Application::simulateMemoryWarning() {
    // As on the phone, the memory-sensitive caches are emptied by the system itself, before the
    // application hears of the warning; nothing else in the process calls for it.
    foundation::CacheRegistry::purgeAllForMemoryPressure();
    if (auto delegate = delegate_) delegate->applicationDidReceiveMemoryWarning(*this);
    post(kUIApplicationDidReceiveMemoryWarningNotification);
}

void Application::simulateSignificantTimeChange() {
    if (auto delegate = delegate_) delegate->applicationSignificantTimeChange(*this);
    post(kUIApplicationSignificantTimeChangeNotification);
}

void Application::simulateTerminate() {
    if (auto delegate = delegate_) delegate->applicationWillTerminate(*this);
    post(kUIApplicationWillTerminateNotification);
}

void Application::resetForTesting() {
    cancelBackgroundExpiry();
    delegate_.reset();
    windows_.clear();
    keyWindow_.reset();
    routed_.clear();
    ignoreCount_ = 0;
    ScreenChange::resetForTesting();
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarHidden_ = false;
    lastStatusBarAnimation_ = StatusBarAnimation::None;
    statusBarOrientation_ = InterfaceOrientation::Portrait;
    deviceOrientation_ = InterfaceOrientation::Portrait;
    state_ = ApplicationState::Inactive;
    badgeNumber_ = 0;
    idleTimerDisabled_ = false;
    supportedOrientations_ = kInterfaceOrientationMaskAllButUpsideDown;
    tasks_.clear();
    nextTask_ = 1;
    backgroundDeadline_ = 0;
    schemes_ = defaultSchemes();
    opened_.clear();
    opener_ = nullptr;
    resolver_ = nullptr;
}

int ApplicationMain(int argc, char** argv, const std::string& delegateClassName,
                    const foundation::Dictionary& launchOptions) {
    (void)argc;
    (void)argv;
    auto it = delegateClasses().find(delegateClassName);
    if (it == delegateClasses().end() || !it->second) {
        foundation::log("ApplicationMain: no application delegate class named " + delegateClassName);
        return 1;
    }
    Application& application = Application::sharedApplication();
    application.setDelegate(it->second());
    application.launchWithOptions(launchOptions);
    Display::shared().start();
    dispatch::RunLoop::main().run();
    return 0;
}

}  // namespace platform::ui
