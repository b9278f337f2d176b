// platform::net::URLLoader: one load of a URL request on the network thread: the first send and
// each redirect asked of the client (at most 16 redirects, then kURLErrorHTTPTooManyRedirects),
// stored cookies sent and answered ones stored, the request's time-out as the longest silence
// allowed (connecting included; kURLErrorTimedOut) and a deadline fitting what it fetches as the
// longest the whole load may take from the first send (kURLErrorTimedOut too), bodies from bytes or streams with the bytes
// sent reported, gzip and deflate answers decoded (not for a request whose Accept-Encoding is "identity": its body comes as sent), HTTPS with the certificate and host name
// always checked, transfer failures as the phone's URL-loading errors. A redirect answer
// (301, 302, 303, 307, 308 with a Location) is not delivered unless the client refuses to follow
// it; 301, 302 and 303 turn a POST (303: anything but HEAD) into a GET without body, 307 and 308
// keep method and body. Any other HTTP answer, 404 and 500 included, is a successful load.
// The building block of URLConnection; made and driven through shared_ptr.
// Tests: through tests/platform/net/URLConnectionTest.cpp and URLConnectionAsyncTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform::net {

class InputStream;

// What a load tells the one who started it. Every call comes on the network thread, in order,
// and none after the load was cancelled or after loaderDidFinish / loaderDidFail. The two
// questions are answered through their reply, from any thread, at any later time; a load waits
// for the answer (with no time-out running) before it sends anything.
class URLLoaderClient {
public:
    using RequestReply = std::function<void(std::optional<URLRequest>)>;
    using StreamReply = std::function<void(std::shared_ptr<InputStream>)>;

    virtual ~URLLoaderClient();
    // Before the first send (no redirect response) and before following each redirect: the
    // request to send, changed or not, or nullopt to refuse it. Refusing the first send ends the
    // load with kURLErrorCancelled; refusing a redirect delivers the redirect answer itself.
    virtual void loaderWillSendRequest(const URLRequest& request, const std::optional<HTTPURLResponse>& redirectResponse,
                                       RequestReply reply) = 0;
    // The request's body stream was already read (a redirect that keeps the body): a fresh one,
    // or nullptr, which ends the load with kURLErrorRequestBodyStreamExhausted.
    virtual void loaderNeedsNewBodyStream(const URLRequest& request, StreamReply reply) = 0;
    virtual void loaderDidReceiveResponse(const HTTPURLResponse& response) = 0;
    virtual void loaderDidReceiveData(platform::foundation::Data data) = 0;
    virtual void loaderDidSendBodyData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                                       std::int64_t totalBytesExpectedToWrite) = 0;
    virtual void loaderDidFinish() = 0;
    virtual void loaderDidFail(const platform::foundation::Error& error) = 0;
};

class URLLoader : public std::enable_shared_from_this<URLLoader> {
public:
    static constexpr int kMaximumRedirects = 16;

    // Overall deadlines in seconds, from the first send, redirects included: however steadily a
    // server trickles bytes, a load ends with kURLErrorTimedOut past its deadline (the request's
    // time-out bounds only a silence). The deadline follows what the answer may hold, as the
    // request's maximumResponseBytes says: a JSON answer of a few kilobytes comes in well under
    // a second on any working line, and a minute leaves a slow mobile line ample room; a picture
    // of up to 32 MB takes two minutes at about 2 Mbit/s, a pack of up to 512 MB half an hour at
    // that rate; other loads (uploads among them) get five minutes.
    static constexpr double kJSONDeadline = 60.0;
    static constexpr double kImageDeadline = 120.0;
    static constexpr double kDefaultDeadline = 300.0;
    static constexpr double kPackageDeadline = 1800.0;
    static double deadlineForRequest(const URLRequest& request);
    // Every load's deadline, while set (tests: a slow server then needs no minutes).
    static void setDeadlineForTesting(std::optional<double> seconds);

    static std::shared_ptr<URLLoader> create(URLRequest request, std::shared_ptr<URLLoaderClient> client);
    ~URLLoader();

    // Starts the load (once). Thread-safe; nothing is called on the client before it returns.
    void start();
    // Stops the load; the client is told nothing more. Thread-safe, any number of times.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    // The error a transfer failure of libcurl becomes: `curlCode` is the CURLcode,
    // `systemErrno` the system error of the failed connect (0 when none).
    static platform::foundation::Error errorForTransferFailure(int curlCode, long systemErrno, const std::string& urlText);

    struct Transfer;

private:
    URLLoader(URLRequest request, std::shared_ptr<URLLoaderClient> client);

    // Network thread only, from here on.
    void begin();
    void askToSend(URLRequest request, std::optional<HTTPURLResponse> redirectResponse);
    void continueWithRequest(std::optional<URLRequest> request, std::optional<HTTPURLResponse> redirectResponse);
    void continueWithStream(URLRequest request, std::shared_ptr<InputStream> stream);
    void beginTransfer(URLRequest request);
    void transferDidComplete(int curlCode);
    void checkTimeOut();
    void followRedirect(const std::string& target);
    void deliverRedirectAnswer();
    void fail(const platform::foundation::Error& error);
    void finish();
    void endTransfer();

    friend struct Transfer;
    void transferDidReceiveHeaders();
    // False when the body passed the request's maximum: the transfer is then aborted.
    bool transferDidReceiveBody(const char* bytes, std::size_t count);
    void transferDidSendBody(std::int64_t totalWritten);
    void touch();

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> started_{false};
    URLRequest request_;
    std::shared_ptr<URLLoaderClient> client_;
    std::unique_ptr<Transfer> transfer_;
    std::shared_ptr<InputStream> usedStream_;
    int redirects_ = 0;
    bool done_ = false;
    std::optional<HTTPURLResponse> pendingRedirect_;
    platform::foundation::Data redirectBody_;
    std::uint64_t received_ = 0;   // body bytes of the current answer
    bool tooLarge_ = false;
    double lastActivity_ = 0;  // seconds on the steady clock
    double firstSend_ = 0;     // when the first transfer began, on the same clock
    std::int64_t lastReportedUpload_ = 0;
};

}  // namespace platform::net
