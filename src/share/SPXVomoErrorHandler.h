// SPXVomoErrorHandler: what an error of the messenger's APIs means: whether the login is gone,
// and the text a failed connection shows.
// Tests: tests/share/SPXVomoClientTest.cpp
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

class SPXVomoErrorHandler {
public:
    // YES for the object store's 403, the content server's login-loss codes (12804, 12901,
    // 12908, 12909, 13425, 13426) and the kit's codes 5 to 8.
    static bool isAuthorizeFail(const platform::foundation::Error& error);
    // "alert_error_network_not_connected" for -1009, "alert_error_network_default" otherwise.
    static std::string connectionErrorMessageFromErrorCode(std::int64_t code);
};
