/*
 * Keeps a device's push registration in step with the user's push mode. Control enters from
 * callers and from the reachability callback, which picks between asking the system for a token,
 * registering and unregistering. The token comes from the app delegate, is turned into hex text on
 * a background queue and goes to the server client, whose answer comes back through the delegate
 * methods and sets one success flag. That flag decides whether the next network change repeats a
 * request. Incoming payloads take a separate path that ends in an alert on the main queue.
 */
#include "app/SPXRemoteNotificationManager.h"


#include "app/AppDelegate.h"
#include "foundation/NSDataSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/ui/UserNotificationSettings.h"
#include "ui/SPXCustomAlertView.h"

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<SPXRemoteNotificationManager> gInstance;

}  // namespace

std::shared_ptr<SPXRemoteNotificationManager> SPXRemoteNotificationManager::getInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) {
        gInstance = std::make_shared<SPXRemoteNotificationManager>();
        // Runs after make_shared because start() calls shared_from_this, which needs an owning
        // shared_ptr and so can't be used in the constructor. gInstanceMutex is held and isn't
        // recursive, so nothing start() runs on this thread may call getInstance.
        gInstance->start();
    }
    return gInstance;
}

void SPXRemoteNotificationManager::resetForTesting() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // Drops only the global reference: an instance held elsewhere lives on, and the next
    // getInstance makes and starts a new one.
    gInstance = nullptr;
}

SPXRemoteNotificationManager::SPXRemoteNotificationManager()
    : deviceUUID_(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier()), deviceLocale_(deviceLanguage()) {}

SPXRemoteNotificationManager::~SPXRemoteNotificationManager() = default;

void SPXRemoteNotificationManager::start() {
    if (auto reachability = SPXReachability::sharedSPXReachability()) {
        reachability->startReachability();
        reachability->setM_delegate(std::static_pointer_cast<SPXReachabilityDelegate>(
            std::dynamic_pointer_cast<SPXRemoteNotificationManager>(shared_from_this())));
    }
}

std::optional<std::string> SPXRemoteNotificationManager::deviceTokenString() const {
    // Returns a copy made under the lock; it is empty until a registration block has run.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return deviceTokenString_;
}
std::string SPXRemoteNotificationManager::deviceUUID() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return deviceUUID_;
}
std::string SPXRemoteNotificationManager::deviceLocale() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return deviceLocale_;
}
bool SPXRemoteNotificationManager::isRegisterSuccess() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return isRegisterSuccess_;
}
void SPXRemoteNotificationManager::setIsRegisterSuccess(bool success) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    isRegisterSuccess_ = success;
}

std::string SPXRemoteNotificationManager::stringWithHexBytes(const platform::foundation::Data& data) {
    return NSDataSPXAdditions::stringWithHexBytes(data);
}

std::string SPXRemoteNotificationManager::deviceLanguage() {
    // Language "ja" with region "JP" gives "ja-JP"; with no region the hyphen stays, giving "ja-".
    const auto region = platform::foundation::Locale::currentLocale().countryCode().value_or("");
    return SPXSettings::getQBLanguageCode() + "-" + region;
}

void SPXRemoteNotificationManager::registerAppleNotification() {
    auto delegate = AppDelegate::shared();
    if (!delegate || !delegate->deviceToken()) return;
    // Copied here so that the queued block doesn't depend on the app delegate.
    const auto token = *delegate->deviceToken();
    // The block holds the manager weakly, so a queued request doesn't keep it alive and ends early
    // once it is gone.
    std::weak_ptr<SPXRemoteNotificationManager> weak =
        std::dynamic_pointer_cast<SPXRemoteNotificationManager>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak, token] {
        auto self = weak.lock();
        if (!self) return;
        // Held through the client call, so the getters on other threads wait for it. Because the
        // mutex is recursive, an answer delivered on this same thread can still set the success
        // flag.
        std::lock_guard<std::recursive_mutex> lock(self->mutex_);
        self->deviceTokenString_ = stringWithHexBytes(token);
        self->deviceLocale_ = deviceLanguage();
        platform::foundation::log(">>>>> registerAppleNotification : " + *self->deviceTokenString_ + ", " +
                                  self->deviceUUID_ + ", " + self->deviceLocale_);
        SPXClient::sharedClient()->setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(
            weak, *self->deviceTokenString_, self->deviceUUID_, self->deviceLocale_);
    });
}

void SPXRemoteNotificationManager::unregisterAppleNotification() {
    // The token text is stored only by registerAppleNotification's block, so before that has run
    // there is nothing to unregister and no request is sent.
    auto token = deviceTokenString();
    if (!token) return;
    std::weak_ptr<SPXRemoteNotificationManager> weak =
        std::dynamic_pointer_cast<SPXRemoteNotificationManager>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak, token] {
        if (!weak.lock()) return;
        SPXClient::sharedClient()->setPushNotificationUnregisterWithDelegate_deviceToken(weak, *token);
    });
}

void SPXRemoteNotificationManager::client_didFinishRegisterPushNotification(
    SPXClient& client, const std::optional<platform::foundation::Error>& error) {
    (void)client;
    // Shared with the unregister answer: the flag tells whether the last answered request had an
    // error, not whether the device is registered.
    setIsRegisterSuccess(!error.has_value());
}

void SPXRemoteNotificationManager::client_didFinishUnregisterPushNotification(
    SPXClient& client, const std::optional<platform::foundation::Error>& error) {
    (void)client;
    setIsRegisterSuccess(!error.has_value());
}

void SPXRemoteNotificationManager::reachabilityChanged() {
    auto reachability = SPXReachability::sharedSPXReachability();
    if (!reachability || !reachability->m_connect()) return;
    auto delegate = AppDelegate::shared();
    // Checked before the success flag, because registration returns without doing anything while
    // there is no token.
    if (!delegate || !delegate->deviceToken()) {
        requestDeviceToken();
        return;
    }
    // The flag starts as true, so a request is repeated only after something has set it to false,
    // such as an answer with an error.
    if (isRegisterSuccess()) return;
    const auto option = SPXSettings::getPushNotificationeMode();
    // Mode 2 unregisters and mode 1 registers; with another value nothing is sent.
    if (option == 2) {
        unregisterAppleNotification();
    } else if (option == 1) {
        registerAppleNotification();
    }
}

void SPXRemoteNotificationManager::didReceiveNotification(const platform::foundation::Dictionary& payload) {
    // Mode 2 drops the notification even when the system still allows notifications.
    if (!enabledRemoteNotification() || SPXSettings::getPushNotificationeMode() == 2) return;
    auto aps = payload.find("aps");
    const auto* apsDictionary = aps != payload.end() ? aps->second.asDictionary() : nullptr;
    // Only the presence of "alert" counts; its content isn't read, and the message shown is fixed.
    if (!apsDictionary || apsDictionary->find("alert") == apsDictionary->end()) return;
    // Views must be touched on the main thread. The block captures nothing, so it needs neither
    // the payload nor the manager to live on.
    platform::dispatch::DispatchQueue::main()->async([] {
        auto alert = SPXCustomAlertView::init();
        alert->showMessage_withButtonText_action_animated(std::string("velmo"), SPXLocalizedString("Confirm"), nullptr,
                                                          true);
    });
}

void SPXRemoteNotificationManager::requestDeviceToken() {
    auto& push = platform::system::RemoteNotifications::shared();
    const unsigned types = platform::ui::kUserNotificationTypeBadge | platform::ui::kUserNotificationTypeSound |
                           platform::ui::kUserNotificationTypeAlert;
    // From iOS 8 the alert types are asked for separately from the remote registration; the older
    // call takes both together.
    if (SPXUtility::isOSVersionOverIOS8()) {
        push.registerUserNotificationSettings(platform::ui::UserNotificationSettings::settingsForTypes_categories(types));
        push.registerForRemoteNotifications();
    } else {
        push.registerForRemoteNotificationTypes(types);
    }
}

bool SPXRemoteNotificationManager::enabledRemoteNotification() {
    auto& push = platform::system::RemoteNotifications::shared();
    if (SPXUtility::isOSVersionOverIOS8()) {
        auto settings = push.currentUserNotificationSettings();
        // One allowed type is enough, so badges alone give true; missing settings count as
        // disabled.
        return settings && settings->types != platform::ui::kUserNotificationTypeNone;
    }
    return push.enabledRemoteNotificationTypes() != 0;
}
