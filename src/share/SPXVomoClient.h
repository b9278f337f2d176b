// SPXVomoClient: the application's one login session with the messenger. It owns the kit's
// adapter (made from "VomoAdapter.plist"), logs in through the messenger app (or opens its store
// page when the app is missing) and out, turns the kit's notifications into calls on one weakly
// held delegate, keeps the messenger API's token header in step with the kit's token, and
// mirrors the login into "keyAuthVO".
// Main thread only. Tests: tests/share/SPXVomoClientTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "share/SPXVomoClientContract.h"

namespace platform::graphics {
class Image;
}
class VomoAdapter;

class SPXVomoClient : public SPXVomoClientContract, public std::enable_shared_from_this<SPXVomoClient> {
public:
    static constexpr const char* kVomoStorePageURL = "itms-apps://itunes.apple.com/app/id443904275";
    static constexpr double kRequestTimeout = 30;

    // sharedVomoClient: made once; nullptr when the kit's configuration is missing.
    static std::shared_ptr<SPXVomoClient> sharedVomoClient();
    // Fills the sharing settings page's session slot with the shared session.
    static void fillStartupSlot();
    static void resetForTesting();

    ~SPXVomoClient() override;

    void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) override;
    void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) override;
    void unAuthorizeWithDelegate_withTag(std::weak_ptr<SPXVomoClientDelegate> delegate, std::int64_t tag);
    bool isAuthorized() const override;
    void clearDelegate() override { delegate_.reset(); }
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

private:
    explicit SPXVomoClient(std::shared_ptr<VomoAdapter> adapter);
    void observe();

    std::shared_ptr<VomoAdapter> vomoAdapter_;
    std::weak_ptr<SPXVomoClientDelegate> delegate_;
    std::vector<platform::foundation::ObserverToken> observers_;
};
