/*
 * Turns a numeric URL-loading code and the text of the failing URL into an Error that callers can
 * show or inspect. URLError builds the user info, taking the readable text from a fixed table
 * local to this source, and keeps no state between calls.
 */
#include "platform/net/URLError.h"

namespace platform::net {

using platform::foundation::Dictionary;
using platform::foundation::Error;

namespace {

// The phone's English descriptions of its URL-loading errors.
const char* descriptionForCode(int code) {
    // The texts are string literals, so the returned pointer stays valid for the life of the
    // program.
    switch (code) {
        case kURLErrorCancelled: return "cancelled";
        case kURLErrorBadURL: return "bad URL";
        case kURLErrorTimedOut: return "The request timed out.";
        case kURLErrorUnsupportedURL: return "unsupported URL";
        case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
        case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
        case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
        case kURLErrorResourceUnavailable: return "The requested resource is not in the cache.";
        case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
        case kURLErrorBadServerResponse: return "bad server response";
        case kURLErrorUserCancelledAuthentication: return "The user cancelled authentication.";
        case kURLErrorZeroByteResource: return "zero byte resource";
        case kURLErrorCannotDecodeContentData: return "cannot decode raw data";
        case kURLErrorInternationalRoamingOff: return "International roaming is currently off.";
        case kURLErrorRequestBodyStreamExhausted: return "request body stream exhausted";
        case kURLErrorDataLengthExceedsMaximum: return "The answer is larger than this download may be.";
        case kURLErrorCannotCreateFile: return "cannot create file";
        case kURLErrorSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
        // kURLErrorUnknown has no case of its own and lands here, as does a code that the table
        // does not list.
        default: return "unknown error";
    }
}

}  // namespace

Error URLError(int code, const std::string& urlText) {
    Dictionary info{{platform::foundation::kLocalizedDescriptionKey, std::string(descriptionForCode(code))}};
    if (!urlText.empty()) {
        info[kURLErrorFailingURLStringErrorKey] = urlText;
        info[kURLErrorFailingURLErrorKey] = urlText;
    }
    // The dictionary is moved into the error, so info must not be used after this line.
    return Error(platform::foundation::kURLErrorDomain, code, std::move(info));
}

}  // namespace platform::net
