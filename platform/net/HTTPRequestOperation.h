// platform::net::HTTPRequestOperation: one request of the block-style JSON HTTP client
// (HTTPClient): the request, and once answered the response, the body and the outcome, with a
// success block and a failure block of which exactly one runs, once, on the completion queue
// (the main queue unless set), unless the operation was cancelled first.
//
// How an answer is judged (the JSON response decoder):
// - a transport failure, time-out or refused connection: failure with the connection's error;
// - a status outside 200-299 (304 included): failure with kURLErrorBadServerResponse, the
//   status under "HTTPStatusCode" and the body still readable through responseData(); the
//   failure block reads response() for the status;
// - 2xx with an empty body: success with nothing;
// - 2xx with a body that is not JSON (a cut-off body, an HTML page): failure with the JSON
//   reader's error (kCocoaErrorDomain 3840);
// - 2xx with JSON: success with the decoded value (an object or an array).
// Operations run concurrently on the network thread; start() returns at once. Thread-safe.
// Tests: tests/net/SPXClientTest.cpp (through the content client's block-style requests)
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::net {

class URLConnection;

class HTTPRequestOperation : public platform::foundation::Object {
public:
    using Success = std::function<void(HTTPRequestOperation& operation,
                                       const std::optional<platform::foundation::Value>& responseObject)>;
    // The operation is null when no request could be built.
    using Failure = std::function<void(HTTPRequestOperation* operation, const platform::foundation::Error& error)>;

    static std::shared_ptr<HTTPRequestOperation> operationWithRequest(URLRequest request);
    ~HTTPRequestOperation() override;

    const URLRequest& request() const { return request_; }
    std::optional<HTTPURLResponse> response() const;
    std::optional<platform::foundation::Data> responseData() const;
    std::optional<platform::foundation::Error> error() const;

    // Before start.
    void setCompletionBlockWithSuccess_failure(Success success, Failure failure);
    void setCompletionQueue(std::shared_ptr<platform::dispatch::DispatchQueue> queue);

    // Sends the request (once; later calls do nothing).
    void start();
    // Nothing is delivered after it returns (a block already running finishes).
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // Answered, and its block has run on the completion queue (or was dropped by a cancel).
    bool isFinished() const { return finished_.load(); }

private:
    explicit HTTPRequestOperation(URLRequest request);
    void complete(const std::optional<HTTPURLResponse>& response, const std::optional<platform::foundation::Data>& data,
                  const std::optional<platform::foundation::Error>& error);
    // Runs the success or the failure block (on the completion queue).
    void deliver(const std::optional<platform::foundation::Value>& decoded,
                 const std::optional<platform::foundation::Error>& error);

    const URLRequest request_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};

    mutable std::mutex mutex_;  // guards what follows
    std::optional<HTTPURLResponse> response_;
    std::optional<platform::foundation::Data> data_;
    std::optional<platform::foundation::Error> error_;
    Success success_;
    Failure failure_;
    std::shared_ptr<platform::dispatch::DispatchQueue> completionQueue_;
    std::shared_ptr<URLConnection> connection_;
};

}  // namespace platform::net
