#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform::net {

// The phone's URL-loading error codes (domain kURLErrorDomain, "NSURLErrorDomain").
inline constexpr int kURLErrorUnknown = -1;
inline constexpr int kURLErrorCancelled = -999;
inline constexpr int kURLErrorTimedOut = -1001;
inline constexpr int kURLErrorUnsupportedURL = -1002;
inline constexpr int kURLErrorCannotFindHost = -1003;
inline constexpr int kURLErrorCannotConnectToHost = -1004;
inline constexpr int kURLErrorNetworkConnectionLost = -1005;
inline constexpr int kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int kURLErrorResourceUnavailable = -1008;
inline constexpr int kURLErrorNotConnectedToInternet = -1009;
inline constexpr int kURLErrorCannotDecodeContentData = -1016;
inline constexpr int kURLErrorSecureConnectionFailed = -1200;
inline constexpr int kURLErrorServerCertificateUntrusted = -1202;
// User-info key of the failing URL's text.
inline constexpr const char* kURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

// platform::net::URLConnection: stands in for the phone's URL connection, on libcurl.
// Reproduced: the blocking load (sendSynchronousRequest) of http and https URLs: redirects
// followed (at most 16), gzip and deflate bodies accepted and decoded, the request's time-out
// as the longest silence allowed (connecting included), server certificates and host names
// always checked. Any HTTP answer, 404 and 500 included, is a successful load: the data and the
// response are answered and the caller reads the status code. A load that does not complete
// answers nullopt and an error in kURLErrorDomain with the phone's code.
// Left out: response caching (a request that may only read the cache answers
// kURLErrorResourceUnavailable); cookies; HTTP pipelining (the flag is accepted and has no
// effect). Asynchronous loads come with the content client.
// Any thread; the call blocks until the load ends.
// Tests: tests/platform/net/URLConnectionTest.cpp
class URLConnection {
public:
    [[nodiscard]] static std::optional<platform::foundation::Data> sendSynchronousRequest(
        const URLRequest& request, HTTPURLResponse* response, platform::foundation::Error* error);

    // The error a transfer failure of libcurl becomes: `curlCode` is the CURLcode,
    // `systemErrno` the system error of the failed connect (0 when none).
    static platform::foundation::Error errorForTransferFailureForTesting(int curlCode, long systemErrno,
                                                                         const std::string& urlText);
};

}  // namespace platform::net
