#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnectionDelegate.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class DispatchQueue;
class OperationQueue;
class RunLoop;
}  // namespace platform::dispatch

namespace platform::net {

class URLLoader;
class URLLoaderClient;

// platform::net::URLConnection: stands in for the phone's URL connection, on libcurl.
// Every load runs on the process's network thread (libcurl's multi interface, see URLLoader for
// what a load does: redirects, cookies, gzip, time-outs, HTTPS checks, error codes). Any HTTP
// answer, 404 and 500 included, is a successful load; the caller reads the status code.
//
// Three ways to load:
// - sendSynchronousRequest: blocks the calling thread until the load ends; redirects followed.
// - a connection with a delegate (initWithRequest_delegate_startImmediately): the delegate's
//   calls (see URLConnectionDelegate) come one at a time, in order, on the run loop of the thread
//   that made the connection, or on the run loop or queue named with scheduleInRunLoop /
//   setDelegateQueue / setDelegateDispatchQueue before start. The connection keeps itself alive
//   until its last call was made; the delegate is held weakly (an absent one gets the defaults).
// - block-style: sendAsynchronousRequest_queue_completionHandler answers once on the queue
//   given, with the response and body or with the error; downloadToTemporaryFile does the same
//   with the body written to a new file "LoadingURL.XXXXXX" in the sandbox's tmp folder, which
//   then belongs to the handler (it is deleted when the load fails or the handler never runs).
// cancel(), from any thread: nothing is delivered after it returns (a call already running on
// another thread finishes). Cancelling before start, or a connection never started, delivers
// nothing at all.
// Left out: response caching (a request that may only read the cache fails with
// kURLErrorResourceUnavailable, so the cache question is never asked), authentication
// challenges, run-loop modes, HTTP pipelining (the flag is accepted and has no effect).
// Tests: tests/platform/net/URLConnectionTest.cpp, URLConnectionAsyncTest.cpp
class URLConnection : public platform::foundation::Object {
public:
    using CompletionHandler = std::function<void(const std::optional<HTTPURLResponse>& response,
                                                 const std::optional<platform::foundation::Data>& data,
                                                 const std::optional<platform::foundation::Error>& error)>;
    using DownloadCompletionHandler = std::function<void(const std::optional<HTTPURLResponse>& response,
                                                         const std::optional<std::string>& filePath,
                                                         const std::optional<platform::foundation::Error>& error)>;

    // Answers the body and fills response (when given) on a completed load; answers nullopt and
    // fills error (when given) otherwise. Must not be called on the network thread.
    [[nodiscard]] static std::optional<platform::foundation::Data> sendSynchronousRequest(
        const URLRequest& request, HTTPURLResponse* response, platform::foundation::Error* error);

    // A connection for the request whose delegate calls come on the calling thread's run loop;
    // started at once unless startImmediately is NO.
    static std::shared_ptr<URLConnection> initWithRequest_delegate_startImmediately(
        const URLRequest& request, std::weak_ptr<URLConnectionDelegate> delegate, bool startImmediately);
    static std::shared_ptr<URLConnection> connectionWithRequest_delegate(const URLRequest& request,
                                                                         std::weak_ptr<URLConnectionDelegate> delegate);

    // Answers once on `queue` (as an operation), unless cancelled. The connection returned may be
    // ignored; it is only needed to cancel.
    static std::shared_ptr<URLConnection> sendAsynchronousRequest_queue_completionHandler(
        const URLRequest& request, std::shared_ptr<platform::dispatch::OperationQueue> queue, CompletionHandler handler);
    static std::shared_ptr<URLConnection> sendAsynchronousRequest_queue_completionHandler(
        const URLRequest& request, std::shared_ptr<platform::dispatch::DispatchQueue> queue, CompletionHandler handler);
    // As above, with the body in a new temporary file (see the class comment). A file that cannot
    // be made fails the load with the POSIX error.
    static std::shared_ptr<URLConnection> downloadToTemporaryFile(const URLRequest& request,
                                                                  std::shared_ptr<platform::dispatch::DispatchQueue> queue,
                                                                  DownloadCompletionHandler handler);

    ~URLConnection() override;

    // Where the delegate's calls go; only before start (later calls are ignored).
    void scheduleInRunLoop(platform::dispatch::RunLoop& runLoop);
    void setDelegateQueue(std::shared_ptr<platform::dispatch::OperationQueue> queue);
    void setDelegateDispatchQueue(std::shared_ptr<platform::dispatch::DispatchQueue> queue);

    // Starts the load; later calls, and calls after cancel, do nothing.
    void start();
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    const URLRequest& originalRequest() const { return originalRequest_; }
    // The request as last answered by willSendRequest (the original one before that).
    URLRequest currentRequest() const;

    // The error a transfer failure of libcurl becomes: `curlCode` is the CURLcode,
    // `systemErrno` the system error of the failed connect (0 when none).
    static platform::foundation::Error errorForTransferFailureForTesting(int curlCode, long systemErrno,
                                                                         const std::string& urlText);

    struct Target;
    class DelegateClient;
    class BlockClient;
    class FileClient;

private:
    URLConnection(const URLRequest& request, std::weak_ptr<URLConnectionDelegate> delegate);

    // Queues one call for the delegate's run loop or queue; calls run one at a time, in order,
    // and not at all once the connection is cancelled.
    void enqueue(std::function<void()> call);
    void runNextCall();
    void startWithClient(std::shared_ptr<URLLoaderClient> client);

    const URLRequest originalRequest_;
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::unique_ptr<Target> target_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};

    mutable std::mutex mutex_;  // guards what follows
    URLRequest currentRequest_;
    std::shared_ptr<URLLoader> loader_;
    std::deque<std::function<void()>> calls_;
    bool callPosted_ = false;
};

}  // namespace platform::net
