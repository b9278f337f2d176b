/*
 * Keeps the push registration state and the waiting payloads behind one mutex and reports to the
 * application's delegate. Registration calls record their part at once and answer on the next turn
 * of the main loop, where the outcome is written before the delegate hears of it. A payload goes
 * straight to the delegate in the foreground; in the background it is queued until it is opened.
 * The mutex is not held during a delegate call, so the delegate can call back into these methods.
 */
#include "platform/system/RemoteNotifications.h"

#include <atomic>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

namespace platform::system {

using foundation::Data;
using foundation::Dictionary;

namespace {

// Answers scheduled before a reset are dropped.
std::atomic<std::uint64_t> generation{0};

// Runs on the next turn of the main loop unless the state was reset meanwhile.
void onNextTurn(std::function<void()> work) {
    // The number is taken when the work is scheduled and compared when it runs. Work scheduled at
    // 0 does nothing if a reset has raised the number to 1 in between.
    const std::uint64_t scheduled = generation.load();
    dispatch::DispatchQueue::main()->async([scheduled, work = std::move(work)] {
        if (generation.load() == scheduled) work();
    });
}

std::shared_ptr<ui::ApplicationDelegate> applicationDelegate() {
    return ui::Application::sharedApplication().delegate();
}

}  // namespace

RemoteNotifications& RemoteNotifications::shared() {
    static RemoteNotifications instance;
    return instance;
}

void RemoteNotifications::resetForTesting() {
    RemoteNotifications& self = shared();
    // Raised before the fields are cleared, so that an answer still queued cannot write a
    // registration or token into the fresh state.
    ++generation;
    std::lock_guard lock(self.mutex_);
    self.settings_.reset();
    self.olderTypes_ = 0;
    self.registered_ = false;
    self.token_.reset();
    self.requests_ = 0;
    self.waiting_.clear();
}

Data RemoteNotifications::deviceTokenForIdentifier(std::string_view identifier) {
    const auto digest = foundation::sha256(identifier);
    return Data(digest.begin(), digest.end());
}

// ---- Registration ----

void RemoteNotifications::registerUserNotificationSettings(const ui::UserNotificationSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    // The settings are captured by copy: two calls in a row give two answers, each with its own
    // settings.
    onNextTurn([settings] {
        if (auto delegate = applicationDelegate())
            delegate->application_didRegisterUserNotificationSettings(ui::Application::sharedApplication(), settings);
    });
}

std::optional<ui::UserNotificationSettings> RemoteNotifications::currentUserNotificationSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void RemoteNotifications::registerForRemoteNotifications() { answerRegistration(); }

void RemoteNotifications::registerForRemoteNotificationTypes(unsigned types) {
    {
        std::lock_guard lock(mutex_);
        olderTypes_ = types;
    }
    answerRegistration();
}

// Counts the request at once, but reads the device profile and looks up the delegate only when the
// answer runs. The outcome is recorded even when there is no delegate. A failure clears
// registered_ and leaves token_ as it was.
void RemoteNotifications::answerRegistration() {
    {
        std::lock_guard lock(mutex_);
        ++requests_;
    }
    onNextTurn([this] {
        const auto profile = foundation::DeviceProfile::current();
        auto delegate = applicationDelegate();
        ui::Application& application = ui::Application::sharedApplication();
        if (!profile.remoteNotificationsAvailable) {
            {
                std::lock_guard lock(mutex_);
                registered_ = false;
            }
            const foundation::Error error(foundation::kCocoaErrorDomain, kRemoteNotificationsUnavailableError,
                                          {{foundation::kLocalizedDescriptionKey,
                                            "remote notifications are not available on this device"}});
            if (delegate) delegate->application_didFailToRegisterForRemoteNotificationsWithError(application, error);
            return;
        }
        const Data token = deviceTokenForIdentifier(profile.deviceIdentifier);
        {
            // Stored before the delegate is called, so deviceToken() already answers with the new
            // token inside the callback. The block ends the lock first, because that getter takes
            // the same mutex, which is not recursive.
            std::lock_guard lock(mutex_);
            registered_ = true;
            token_ = token;
        }
        if (delegate) delegate->application_didRegisterForRemoteNotificationsWithDeviceToken(application, token);
    });
}

unsigned RemoteNotifications::enabledRemoteNotificationTypes() const {
    std::lock_guard lock(mutex_);
    if (!registered_) return ui::kUserNotificationTypeNone;
    // Non-zero older types win over the settings: with older types 3 and settings types 7 the
    // answer is 3.
    if (olderTypes_ != 0) return olderTypes_;
    return settings_ ? settings_->types : ui::kUserNotificationTypeNone;
}

bool RemoteNotifications::isRegisteredForRemoteNotifications() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

void RemoteNotifications::unregisterForRemoteNotifications() {
    // The granted settings, the request count and the waiting payloads stay; only the registration
    // goes.
    std::lock_guard lock(mutex_);
    registered_ = false;
    token_.reset();
    olderTypes_ = 0;
}

std::optional<Data> RemoteNotifications::deviceToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

int RemoteNotifications::registrationRequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// ---- Payloads ----

void RemoteNotifications::deliver(const Dictionary& payload) {
    ui::Application& application = ui::Application::sharedApplication();
    if (application.applicationState() == ui::ApplicationState::Background) {
        const foundation::Value aps = foundation::Value(payload)["aps"];
        // A badge that is not a number leaves the icon as it is; the payload is queued either way.
        if (aps["badge"].isNumber()) application.setApplicationIconBadgeNumber(aps["badge"].integerValue());
        std::lock_guard lock(mutex_);
        waiting_.push_back(payload);
        return;
    }
    if (auto delegate = applicationDelegate()) delegate->application_didReceiveRemoteNotification(application, payload);
}

void RemoteNotifications::open(const Dictionary& payload) {
    ui::Application& application = ui::Application::sharedApplication();
    {
        std::lock_guard lock(mutex_);
        // Matches by value, so every waiting payload equal to this one goes, and none waiting is
        // fine. It happens before the handover, so the delegate no longer finds it in the list.
        std::erase(waiting_, payload);
    }
    if (application.applicationState() != ui::ApplicationState::Background) {
        deliver(payload);
        return;
    }
    // The lambda captures by reference, so it must run before enterForegroundRunning returns.
    application.enterForegroundRunning([&] {
        if (auto delegate = applicationDelegate()) delegate->application_didReceiveRemoteNotification(application, payload);
    });
}

std::vector<Dictionary> RemoteNotifications::waitingNotifications() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace platform::system
