// SPXVomoClient: the application's one login session with the messenger. It owns the kit's
// adapter (made from "VomoAdapter.plist"), logs in through the messenger app (or opens its store
// page when the app is missing) and out, turns the kit's notifications into calls on one weakly
// held delegate, keeps the messenger API's token header in step with the kit's token, and
// mirrors the login into "keyAuthVO".
// Main thread only. Tests: tests/share/SPXVomoClientTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}
class VomoAdapter;

// What the session reports to the object that started a login or logout; every method is optional.
class SPXVomoClientDelegate {
public:
    virtual ~SPXVomoClientDelegate() = default;
    virtual void vomoClientDidLogin() {}
    virtual void vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t code, const std::string& message) {
        (void)code, (void)message;
    }
    virtual void vomoClientDidLogout() {}
    virtual void vomoClientDidLogoutWithTag(std::int64_t tag) { (void)tag; }
    virtual void vomoClientDidTokenRefreshFail() {}
    virtual void vomoClientDidTokenRefreshSuccess() {}
};

// Logs in through the messenger app (or opens its store page when it is missing) and out again;
// the delegate is held weakly. The login and logout, isAuthorized and clearDelegate are virtual:
// the screens' tests hand their screen a recording session.
class SPXVomoClient : public std::enable_shared_from_this<SPXVomoClient> {
public:
    static constexpr const char* kVomoStorePageURL = "itms-apps://itunes.apple.com/app/id443904275";
    static constexpr double kRequestTimeout = 30;

    // sharedVomoClient: made once; nullptr when the kit's configuration is missing.
    static std::shared_ptr<SPXVomoClient> sharedVomoClient();
    static void resetForTesting();

    virtual ~SPXVomoClient();

    virtual void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate);
    virtual void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate);
    void unAuthorizeWithDelegate_withTag(std::weak_ptr<SPXVomoClientDelegate> delegate, std::int64_t tag);
    // YES while a login is kept.
    virtual bool isAuthorized() const;
    // Forgets the delegate of a login or logout under way.
    virtual void clearDelegate() { delegate_.reset(); }
    bool isVomoInstalled() const;
    std::string sendToVomoURL() const { return "vomo://"; }
    bool isAuthorizing() const;
    bool canAuthorizeUsingVomoApp() const;
    void checkTokenAvailabilityWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate);
    using ResultBlock = std::function<void(const std::optional<platform::foundation::Dictionary>&,
                                           const std::optional<platform::foundation::Error>&)>;
    void checkTokenAvailabilityWithResultBlock(ResultBlock block);
    void updateProfileImage_success_failure(const platform::graphics::Image& image, std::function<void()> success,
                                            std::function<void(const platform::foundation::Error&)> failure);
    std::optional<std::string> accessToken() const;

    std::shared_ptr<SPXVomoClientDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<VomoAdapter>& vomoAdapter() const { return vomoAdapter_; }

    // The notification handlers.
    void vomoAdapterAuthorizationDidChange(const platform::foundation::Notification& notification);
    void tokenRefreshFailed();
    void tokenRefreshSuccess();

protected:
    // A session on the adapter; the shared one is made by sharedVomoClient.
    explicit SPXVomoClient(std::shared_ptr<VomoAdapter> adapter = nullptr);

private:
    void observe();

    std::shared_ptr<VomoAdapter> vomoAdapter_;
    std::weak_ptr<SPXVomoClientDelegate> delegate_;
    std::vector<platform::foundation::ObserverToken> observers_;
};
