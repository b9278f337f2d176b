/*
 * Sorts an error by domain and then by code into a token check, a logout or a text for the caller.
 * The session does the first two and reports to the delegate handed over; the completion only
 * learns where the error came from and what to show.
 */
#include "share/SPXVomoErrorHandler.h"

#include <algorithm>

#include "foundation/SPXLocalizedString.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoError.h"
#include "share/messenger/VomoApiClient.h"

bool SPXVomoErrorHandler::isAuthorizeFail(const platform::foundation::Error& error) {
    if (error.domain == "errorDomainOBS") return error.code == 403;
    if (error.domain == "errorDomainSnapora") {
        // The same six codes that handleError answers with a token check (12804, 12909) or a
        // logout (the other four), so a change to one list belongs in the other too.
        static const std::int64_t kCodes[] = {12804, 12901, 12908, 12909, 13425, 13426};
        return std::find(std::begin(kCodes), std::end(kCodes), error.code) != std::end(kCodes);
    }
    if (error.domain == kVomoAdapterErrorDomain) return error.code >= 5 && error.code <= 8;
    return false;
}

std::string SPXVomoErrorHandler::connectionErrorMessageFromErrorCode(std::int64_t code) {
    return SPXLocalizedString(code == -1009 ? "alert_error_network_not_connected" : "alert_error_network_default");
}

void SPXVomoErrorHandler::handleError(const platform::foundation::Error& error, const Completion& completion) const {
    // The completion may be empty, and calling an empty std::function would throw.
    const auto complete = [&](bool fromServer, std::optional<std::string> text) {
        if (completion) completion(fromServer, std::move(text));
    };
    if (error.domain == SPXVomoError::kObjectStoreDomain) {
        if (error.code == 400 || error.code == SPXVomoError::kMissingObjectIdCode) {
            complete(true, SPXLocalizedString("Network_error"));
        } else if (error.code == 403) {
            // This path ends without the completion, so a caller can't rely on it to finish its
            // own waiting state.
            SPXVomoClient::sharedVomoClient()->checkTokenAvailabilityWithDelegate(delegate);
        }
        return;
    }
    if (error.domain == SPXVomoError::kServerDomain) {
        switch (error.code) {
        case 12804:
        case 12909:
            SPXVomoClient::sharedVomoClient()->checkTokenAvailabilityWithDelegate(delegate);
            return complete(true, std::nullopt);
        case 12901:
        case 12908:
        case 13425:
        case 13426:
            SPXVomoClient::sharedVomoClient()->unAuthorizeWithDelegate(delegate);
            return complete(true, std::nullopt);
        case 150420:
            return complete(true, SPXLocalizedString("alert_send_image_fail"));
        default:
            return complete(true, SPXLocalizedString("alert_error_server_default"));
        }
    }
    if (error.domain == kVomoAdapterErrorDomain) return complete(false, std::nullopt);
    // What is left counts as a failed connection: -1009 gives the not-connected text, other codes
    // the default one.
    complete(false, connectionErrorMessageFromErrorCode(error.code));
}
