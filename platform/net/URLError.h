// URLError: the URL-loading error codes and the errors of their domain that the loaders report.
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace platform::net {

// The phone's URL-loading error codes (domain kURLErrorDomain, "NSURLErrorDomain").
inline constexpr int kURLErrorUnknown = -1;
inline constexpr int kURLErrorCancelled = -999;
inline constexpr int kURLErrorBadURL = -1000;
inline constexpr int kURLErrorTimedOut = -1001;
inline constexpr int kURLErrorUnsupportedURL = -1002;
inline constexpr int kURLErrorCannotFindHost = -1003;
inline constexpr int kURLErrorCannotConnectToHost = -1004;
inline constexpr int kURLErrorNetworkConnectionLost = -1005;
inline constexpr int kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int kURLErrorResourceUnavailable = -1008;
inline constexpr int kURLErrorNotConnectedToInternet = -1009;
inline constexpr int kURLErrorBadServerResponse = -1011;
inline constexpr int kURLErrorUserCancelledAuthentication = -1012;
inline constexpr int kURLErrorZeroByteResource = -1014;
inline constexpr int kURLErrorCannotDecodeContentData = -1016;
inline constexpr int kURLErrorInternationalRoamingOff = -1018;
inline constexpr int kURLErrorRequestBodyStreamExhausted = -1021;
inline constexpr int kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int kURLErrorCannotCreateFile = -3000;
inline constexpr int kURLErrorSecureConnectionFailed = -1200;
inline constexpr int kURLErrorServerCertificateUntrusted = -1202;
// User-info keys: the failing URL's text (and the same under the phone's older key).
inline constexpr const char* kURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
inline constexpr const char* kURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";

// An error of kURLErrorDomain with the phone's description for `code` and the failing URL's
// text under both failing-URL keys (left out when urlText is empty).
platform::foundation::Error URLError(int code, const std::string& urlText = {});

}  // namespace platform::net
