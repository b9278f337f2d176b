// SPXVomoErrorHandler: what an error of the messenger's APIs means: whether the login is gone,
// and the text a failed connection shows. An instance handles one error: it renews the token or
// logs out through the login session (handing over its delegate) and tells its caller whether
// the error came from the content server or the object store, with the text to show, if any.
// Tests: tests/share/SPXVomoClientTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

class SPXVomoClientDelegate;

class SPXVomoErrorHandler {
public:
    // (from the server or the object store, the text to show or nullopt)
    using Completion = std::function<void(bool, std::optional<std::string>)>;

    std::weak_ptr<SPXVomoClientDelegate> delegate;

    // Acts on the error by its domain and code and calls the completion (when given) unless
    // the object store refused the token or used a code with no meaning here.
    void handleError(const platform::foundation::Error& error, const Completion& completion = {}) const;

    // YES for the object store's 403, the content server's login-loss codes (12804, 12901,
    // 12908, 12909, 13425, 13426) and the kit's codes 5 to 8.
    static bool isAuthorizeFail(const platform::foundation::Error& error);
    // "alert_error_network_not_connected" for -1009, "alert_error_network_default" otherwise.
    static std::string connectionErrorMessageFromErrorCode(std::int64_t code);
};
