/*
 * Keeps one shared login session on top of the messenger kit's adapter. Calls go down to the
 * adapter or its API client, and login results come back as notifications, which the handlers at
 * the end turn into a stored login flag, an access token for SPXVomoNetworkManager and a call on
 * the delegate. There is a single delegate slot, so a later login, logout or token check that
 * passes a delegate replaces the earlier one. The session must be owned by a shared_ptr before
 * observe runs.
 */
#include "share/SPXVomoClient.h"

#include <mutex>

#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "share/SPXVomoErrorHandler.h"
#include "share/SPXVomoNetworkManager.h"
#include "share/UserDefaults.h"
#include "share/messenger/VomoAdapter.h"

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::NotificationCenter;

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read or change the slot only with sharedMutex held, as both callers do.
std::shared_ptr<SPXVomoClient>& sharedSlot() {
    static std::shared_ptr<SPXVomoClient> shared;
    return shared;
}

// Fills in the first "%@" only: "%@ failed, %@" with "VOMO" gives "VOMO failed, %@". Text without
// the mark comes back unchanged.
std::string formatted(std::string text, const std::string& argument) {
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

}  // namespace

std::shared_ptr<SPXVomoClient> SPXVomoClient::sharedVomoClient() {
    // Held until the session is complete, so two first callers cannot each make one.
    std::lock_guard lock(sharedMutex());
    auto& shared = sharedSlot();
    if (!shared) {
        auto adapter = VomoAdapter::initWithConfigFile();
        // The slot stays empty on failure, so the next call tries again.
        if (!adapter) return nullptr;
        adapter->getVomoApiClient()->setTimeoutInterval(kRequestTimeout);
        // The constructor is protected, which std::make_shared cannot reach.
        shared = std::shared_ptr<SPXVomoClient>(new SPXVomoClient(std::move(adapter)));
        // Has to follow the assignment: observe calls shared_from_this, which throws while no
        // shared_ptr owns the object.
        shared->observe();
    }
    return shared;
}

// Drops only the slot's reference. A caller still holding the old session keeps it alive, with its
// observers.
void SPXVomoClient::resetForTesting() {
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

SPXVomoClient::SPXVomoClient(std::shared_ptr<VomoAdapter> adapter) : vomoAdapter_(std::move(adapter)) {}

// The last shared reference is already gone here, so a notification block that still runs gets
// null from weak.lock() and does nothing.
SPXVomoClient::~SPXVomoClient() {
    for (auto& observer : observers_) observer.reset();
}

void SPXVomoClient::observe() {
    // The blocks capture a weak pointer because a strong one would let them keep the session
    // alive, and the destructor that resets the tokens would not run.
    std::weak_ptr<SPXVomoClient> weak = shared_from_this();
    auto& center = NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kVomoAdapterAuthorizationDidChangeNotification, nullptr,
                                            [weak](const platform::foundation::Notification& notification) {
                                                if (auto client = weak.lock()) client->vomoAdapterAuthorizationDidChange(notification);
                                            }));
    observers_.push_back(center.addObserver(kVomoAdapterNoLongerAuthorizedNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto client = weak.lock()) client->tokenRefreshFailed();
                                            }));
    observers_.push_back(center.addObserver(kVomoAdapterRefreshedTokenNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto client = weak.lock()) client->tokenRefreshSuccess();
                                            }));
}

void SPXVomoClient::authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) {
    // Stored before authorize, so that a result arriving during that call already finds its
    // receiver. When the store page is opened instead, no delegate method is called from here.
    delegate_ = std::move(delegate);
    if (vomoAdapter_->canAuthorizeUsingVomoApp()) {
        vomoAdapter_->authorize();
        return;
    }
    if (auto url = platform::foundation::URL::URLWithString(kVomoStorePageURL))
        platform::ui::Application::sharedApplication().openURL(*url);
}

void SPXVomoClient::unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) {
    unAuthorizeWithDelegate_withTag(std::move(delegate), 0);
}

// Tags below 1 count as no tag: 0 ends in vomoClientDidLogout, 7 in vomoClientDidLogoutWithTag(7).
// The flag is cleared before the delegate hears of the logout, and the delegate is forgotten
// afterwards, so later notifications reach nobody until another call stores one.
void SPXVomoClient::unAuthorizeWithDelegate_withTag(std::weak_ptr<SPXVomoClientDelegate> delegate, std::int64_t tag) {
    delegate_ = std::move(delegate);
    vomoAdapter_->unauthorize();
    UserDefaults::setVomoAuthorized(false);
    if (auto receiver = delegate_.lock()) {
        if (tag < 1) receiver->vomoClientDidLogout();
        else receiver->vomoClientDidLogoutWithTag(tag);
    }
    delegate_.reset();
}

bool SPXVomoClient::isVomoInstalled() const {
    const auto url = platform::foundation::URL::URLWithString(sendToVomoURL());
    return url && platform::ui::Application::sharedApplication().canOpenURL(*url);
}

// A login the adapter still keeps does not count once the messenger app is gone. The notification
// handler asks the adapter directly and so skips the installed check.
bool SPXVomoClient::isAuthorized() const { return isVomoInstalled() && vomoAdapter_->isAuthorized(); }
bool SPXVomoClient::isAuthorizing() const { return vomoAdapter_->isAuthorizing(); }
bool SPXVomoClient::canAuthorizeUsingVomoApp() const { return vomoAdapter_->canAuthorizeUsingVomoApp(); }

void SPXVomoClient::checkTokenAvailabilityWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The reply is dropped, so the delegate can hear something only through the notification
    // handlers. The variant below hands the reply to its block and leaves the delegate alone.
    vomoAdapter_->getVomoApiClient()->getMyProfileWithResultBlock([](const auto&, const auto&) {});
}

void SPXVomoClient::checkTokenAvailabilityWithResultBlock(ResultBlock block) {
    vomoAdapter_->getVomoApiClient()->getMyProfileWithResultBlock(std::move(block));
}

void SPXVomoClient::updateProfileImage_success_failure(const platform::graphics::Image& image, std::function<void()> success,
                                                       std::function<void(const Error&)> failure) {
    // The true asks for low quality. The callbacks are copied into the block because the upload
    // may outlive this call; one of them runs per reply, and either may be empty.
    vomoAdapter_->getVomoApiClient()->uploadProfileImage_lowQuality_resultBlock(
        image, true, [success, failure](const std::optional<Dictionary>&, const std::optional<Error>& error) {
            if (error) {
                if (failure) failure(*error);
            } else if (success) {
                success();
            }
        });
}

std::optional<std::string> SPXVomoClient::accessToken() const { return vomoAdapter_->getVomoApiClient()->accessToken(); }

void SPXVomoClient::vomoAdapterAuthorizationDidChange(const platform::foundation::Notification& notification) {
    // The observer was added without naming a sender, so notifications from another adapter are
    // turned away here.
    if (notification.sender != vomoAdapter_.get()) return;
    if (vomoAdapter_->isAuthorized()) {
        // Token and flag are set before the delegate is told, so a request it sends from
        // vomoClientDidLogin already has the token.
        SPXVomoNetworkManager::sharedManager()->setAccessToken(accessToken());
        UserDefaults::setVomoAuthorized(true);
        if (auto receiver = delegate_.lock()) receiver->vomoClientDidLogin();
        return;
    }
    UserDefaults::setVomoAuthorized(false);
    // The flag is now cleared whatever follows. Without a readable error there is no failed login
    // to report, and the delegate is not called.
    const auto found = notification.userInfo.find("error");
    if (found == notification.userInfo.end()) return;
    const auto error = VomoAdapter::errorFromValue(found->second);
    if (!error) return;
    std::string message;
    // The domain is tested first because a code has meaning only within its domain: code 5 gives
    // the "share_disallowed" text, but not when it comes from the URL domain. The delegate
    // receives the original code along with the message.
    if (error->domain == platform::foundation::kURLErrorDomain)
        message = SPXVomoErrorHandler::connectionErrorMessageFromErrorCode(error->code);
    else if (error->code == 5)
        message = formatted(SPXLocalizedString("share_disallowed"), "VOMO");
    else
        message = formatted(SPXLocalizedString("share_auth_fail"), "VOMO");
    if (auto receiver = delegate_.lock()) receiver->vomoClientDidLoginFailWithErrorCode_errorMessage(error->code, message);
}

// Clears the token held by the network manager before telling the delegate; the stored login flag
// is left as it was.
void SPXVomoClient::tokenRefreshFailed() {
    SPXVomoNetworkManager::sharedManager()->setAccessToken(std::nullopt);
    if (auto receiver = delegate_.lock()) receiver->vomoClientDidTokenRefreshFail();
}

void SPXVomoClient::tokenRefreshSuccess() {
    // Reads the token afresh from the API client, so requests made in the delegate's callback use
    // the renewed one.
    SPXVomoNetworkManager::sharedManager()->setAccessToken(accessToken());
    if (auto receiver = delegate_.lock()) receiver->vomoClientDidTokenRefreshSuccess();
}
