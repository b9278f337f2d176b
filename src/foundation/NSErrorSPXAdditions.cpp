/*
 * Sorts request errors by domain and code and builds the alert text for them. The wording function
 * picks a message by domain first and then by code, lets the maintenance range override it for the
 * older service, and falls back to a generic text before adding the code. The yes-or-no tests keep
 * their own code lists, so a new code may need a change both there and in the message table.
 */
#include "foundation/NSErrorSPXAdditions.h"

#include <optional>

#include "foundation/SPXLocalizedString.h"

namespace NSErrorSPXAdditions {

namespace {

constexpr const char* kCFNetworkErrorDomain = "kCFErrorDomainCFNetwork";
constexpr const char* kUnexpectedText = "Unexpected response from server.";
constexpr const char* kMaintenanceText = "Marlo Service Is Working In Maintenance";

bool inMaintenanceRange(std::int64_t code) { return code >= 20000 && code <= 29999; }

// The message key of a code; `olderService` picks the older service's column.
std::optional<std::string> messageKeyForCode(std::int64_t code, bool olderService) {
    switch (code) {
        case 401: return "Logged out due to ID/PW authentication failure.\nPlease login again.";
        case 10101: return "Cannot Comment Already Deleted Post";
        case 10102: return "Cannot Marlo Already Deleted Post";
        case 10103: return "Cannot Delete Already Deleted Post";
        case 10104: return "Cannot Show Feedbacks Already Deleted Post";
        // The one code whose message differs between the services.
        case 10300: return olderService ? kUnexpectedText : "Cannot send a direct message";
        case 10401: return "Cannot Follow Withdraw User";
        case 10501: return "Exceed Upload Image Size";
        case 10600: return "Cannot Access Already Deleted Post";
        case 10701: return "Cannot Reply Already Deleted Feedback";
        // Only the first code of the range is listed; for the older service
        // localizedDescriptionMarlo() covers the others up to 29999.
        case 20000: return kMaintenanceText;
        default: return std::nullopt;
    }
}

}  // namespace

bool isNetworkError(const platform::foundation::Error& error) {
    if (error.domain != platform::foundation::kURLErrorDomain) return false;
    switch (error.code) {
        case -1001: case -1003: case -1004: case -1005: case -1009: case -1018: return true;
        default: return false;
    }
}

bool isUnexpectedError(const platform::foundation::Error& error) {
    // Other domains are settled here, so the code list below is for the older service alone.
    if (error.domain != kMRClientErrorDomain) return error.code == 304;
    const std::int64_t code = error.code;
    if ((code >= 10101 && code <= 10104) || code == 10201 || code == 10401 || code == 10501 || code == 10600 ||
        code == 10701 || code == 30102 || code == 30103 || (code >= 30112 && code <= 30114) || code == 90000 ||
        code == 90001 || inMaintenanceRange(code))
        return false;
    return true;
}

std::string localizedDescriptionMarlo(const platform::foundation::Error& error) {
    std::optional<std::string> text;
    const bool olderService = error.domain == kMRClientErrorDomain;
    // The domain is tested before the code: a URL-loading error of -1 gets the network text, not
    // its own description.
    if (error.domain == platform::foundation::kURLErrorDomain || error.domain == kCFNetworkErrorDomain) {
        text = SPXLocalizedString("Check your network connection.");
    } else if (error.code == -1 || (olderService && (error.code == 90000 || error.code == 90001))) {
        // These errors carry their own description.
        text = error.localizedDescription();
    } else if (!olderService && (error.code == 90000 || error.code == 90001)) {
        text = SPXLocalizedString(kUnexpectedText);
    } else if (auto key = messageKeyForCode(error.code, olderService)) {
        text = SPXLocalizedString(*key);
    }
    // Runs after the chain and replaces its result: 20500 from the older service has no key, yet
    // gets the maintenance text.
    if (olderService && inMaintenanceRange(error.code)) text = SPXLocalizedString(kMaintenanceText);
    // Catches codes without a key, such as 10201, and errors whose own description is empty.
    if (!text || text->empty()) text = SPXLocalizedString(kUnexpectedText);
    return *text + "\n(" + std::to_string(error.code) + ")";
}

// The domain is not looked at, so 20500 counts whichever service sent it.
bool isMaintenanceStatus(const platform::foundation::Error& error) { return inMaintenanceRange(error.code); }

bool isSessionError(const platform::foundation::Error& error) { return error.code == 401; }

}  // namespace NSErrorSPXAdditions
