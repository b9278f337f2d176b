#include "share/SPXVomoErrorHandler.h"

#include <algorithm>

#include "foundation/SPXLocalizedString.h"
#include "share/messenger/VomoApiClient.h"

bool SPXVomoErrorHandler::isAuthorizeFail(const platform::foundation::Error& error) {
    if (error.domain == "errorDomainOBS") return error.code == 403;
    if (error.domain == "errorDomainSnapora") {
        static const std::int64_t kCodes[] = {12804, 12901, 12908, 12909, 13425, 13426};
        return std::find(std::begin(kCodes), std::end(kCodes), error.code) != std::end(kCodes);
    }
    if (error.domain == kVomoAdapterErrorDomain) return error.code >= 5 && error.code <= 8;
    return false;
}

std::string SPXVomoErrorHandler::connectionErrorMessageFromErrorCode(std::int64_t code) {
    return SPXLocalizedString(code == -1009 ? "alert_error_network_not_connected" : "alert_error_network_default");
}
