/*
 * Keeps the notice settings in one process-wide State guarded by a mutex. Each static call takes
 * the lock for a single read or write, and getters return copies, so callers hold no reference
 * into the shared state.
 */
#include "notice/QBNotificationSettings.h"

#include <mutex>

namespace {

// The initialisers are the defaults before any setter runs, and resetForTesting relies on them.
struct State {
    std::int32_t pollingInterval = 10;
    // A strong reference: the screen stays alive until another controller or null is stored.
    std::shared_ptr<platform::ui::ViewController> presentViewController;
    bool startup = true;
    std::uint32_t appInfoCacheInterval = 60;
    std::string alertClassName = "UIAlertView";
};

std::mutex gMutex;
State gState;

}  // namespace

std::int32_t QBNotificationSettings::pollingInterval() {
    std::lock_guard lock(gMutex);
    return gState.pollingInterval;
}

void QBNotificationSettings::setPollingInterval(std::int32_t minutes) {
    std::lock_guard lock(gMutex);
    gState.pollingInterval = minutes < 1 ? 1 : minutes;
}

std::shared_ptr<platform::ui::ViewController> QBNotificationSettings::presentViewController() {
    std::lock_guard lock(gMutex);
    return gState.presentViewController;
}

void QBNotificationSettings::setPresentViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    std::lock_guard lock(gMutex);
    gState.presentViewController = std::move(controller);
}

bool QBNotificationSettings::isStartup() {
    std::lock_guard lock(gMutex);
    return gState.startup;
}

void QBNotificationSettings::setStartup(bool startup) {
    std::lock_guard lock(gMutex);
    gState.startup = startup;
}

std::uint32_t QBNotificationSettings::appInfoCacheInterval() {
    std::lock_guard lock(gMutex);
    return gState.appInfoCacheInterval;
}

void QBNotificationSettings::setAppInfoCacheInterval(std::uint32_t minutes) {
    std::lock_guard lock(gMutex);
    gState.appInfoCacheInterval = minutes == 0 ? 1 : minutes;
}

std::string QBNotificationSettings::customAlertViewClassName() {
    std::lock_guard lock(gMutex);
    return gState.alertClassName;
}

void QBNotificationSettings::setCustomAlertViewClassName(std::optional<std::string> name) {
    std::lock_guard lock(gMutex);
    // The fallback repeats the default in State, so change both together.
    gState.alertClassName = name && !name->empty() ? *name : "UIAlertView";
}

void QBNotificationSettings::resetForTesting() {
    std::lock_guard lock(gMutex);
    // Also sets the start-up flag back to true and releases the stored view controller.
    gState = State();
}
