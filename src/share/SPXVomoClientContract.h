// SPXVomoClientContract: the messenger login session as the settings pages use it, its delegate,
// and its slot (the session singleton).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// SPXVomoClient: logs in through the messenger app (or opens its store page when it is missing)
// and out again; the delegate is held weakly.
class SPXVomoClientContract {
public:
    virtual ~SPXVomoClientContract() = default;
    virtual void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) = 0;
    virtual void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) = 0;
    // YES while a login is kept.
    virtual bool isAuthorized() const { return false; }
    // Forgets the delegate of a login or logout under way.
    virtual void clearDelegate() {}

    // sharedVomoClient
    static std::shared_ptr<SPXVomoClientContract>& instance() {
        static std::shared_ptr<SPXVomoClientContract> slot;
        return slot;
    }
};
