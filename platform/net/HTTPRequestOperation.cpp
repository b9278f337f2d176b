/*
 * Sends one request through URLConnection, judges the answer as JSON over HTTP, and hands the
 * outcome to a success or a failure block. start() opens the connection with a handler on the
 * global queue; complete() runs there, stores the results under mutex_ and queues deliver() on the
 * completion queue. The three atomics carry the started, cancelled and finished state without the
 * lock, while mutex_ guards the results, blocks, queue and connection. Blocks and queue must be
 * set before start().
 */
#include "platform/net/HTTPRequestOperation.h"

#include <string_view>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"

namespace platform::net {

using foundation::Data;
using foundation::Dictionary;
using foundation::Error;
using foundation::Value;

namespace {

// The decoder's error for an answer whose status is not 2xx.
Error unacceptableStatusError(const HTTPURLResponse& response) {
    const std::string url = response.URL() ? response.URL()->absoluteString() : std::string();
    Error error = URLError(kURLErrorBadServerResponse, url);
    // insert_or_assign replaces a description already in userInfo, where a plain insert would keep
    // the old one.
    error.userInfo.insert_or_assign(foundation::kLocalizedDescriptionKey,
                                    "Request failed: status " + std::to_string(response.statusCode()));
    error.userInfo.insert_or_assign("HTTPStatusCode", Value(response.statusCode()));
    return error;
}

}  // namespace

HTTPRequestOperation::HTTPRequestOperation(URLRequest request) : request_(std::move(request)) {}

HTTPRequestOperation::~HTTPRequestOperation() = default;

std::shared_ptr<HTTPRequestOperation> HTTPRequestOperation::operationWithRequest(URLRequest request) {
    // The constructor is private, which std::make_shared cannot reach. Shared ownership is
    // required: start() and complete() call shared_from_this().
    return std::shared_ptr<HTTPRequestOperation>(new HTTPRequestOperation(std::move(request)));
}

std::optional<HTTPURLResponse> HTTPRequestOperation::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::optional<Data> HTTPRequestOperation::responseData() const {
    std::lock_guard lock(mutex_);
    return data_;
}

std::optional<Error> HTTPRequestOperation::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void HTTPRequestOperation::setCompletionBlockWithSuccess_failure(Success success, Failure failure) {
    std::lock_guard lock(mutex_);
    success_ = std::move(success);
    failure_ = std::move(failure);
}

void HTTPRequestOperation::setCompletionQueue(std::shared_ptr<dispatch::DispatchQueue> queue) {
    std::lock_guard lock(mutex_);
    completionQueue_ = std::move(queue);
}

void HTTPRequestOperation::start() {
    // exchange lets just one of several concurrent callers through; an operation cancelled
    // beforehand sends nothing.
    if (started_.exchange(true) || cancelled_.load()) return;
    // The handler keeps the operation alive until the answer has been judged and delivered.
    auto self = std::static_pointer_cast<HTTPRequestOperation>(shared_from_this());
    auto connection = URLConnection::sendAsynchronousRequest_queue_completionHandler(
        request_, dispatch::DispatchQueue::global(),
        [self](const std::optional<HTTPURLResponse>& response, const std::optional<Data>& data,
               const std::optional<Error>& error) { self->complete(response, data, error); });
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
}

void HTTPRequestOperation::cancel() {
    // Set before the connection is touched, so an answer already on its way to the completion
    // queue still sees the flag there and is not delivered.
    cancelled_.store(true);
    std::shared_ptr<URLConnection> connection;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but cancelled after it is released, so mutex_ is not held
        // during the call into the connection.
        connection = std::move(connection_);
        connection_.reset();
    }
    if (connection) connection->cancel();
}

void HTTPRequestOperation::complete(const std::optional<HTTPURLResponse>& response, const std::optional<Data>& data,
                                    const std::optional<Error>& transportError) {
    // Judge the answer on the background queue.
    std::optional<Value> decoded;
    // A transport error wins: with one present, neither status nor body is examined.
    std::optional<Error> error = transportError;
    if (!error && response) {
        const int status = response->statusCode();
        // A 304 fails here, while a 204 without a body passes with both `error` and `decoded`
        // empty, which deliver() reports as success with nothing.
        if (status < 200 || status > 299) {
            error = unacceptableStatusError(*response);
        } else if (data && !data->empty()) {
            Error parseError;
            decoded = foundation::JSONSerialization::JSONObjectWithData(
                std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), {}, &parseError);
            if (!decoded) error = parseError;
        }
    } else if (!error) {
        // Neither an error nor a response came, so one is made up from the request's own URL;
        // otherwise deliver() would take this for success.
        error = URLError(kURLErrorBadServerResponse, request_.URL().absoluteString());
    }

    std::shared_ptr<dispatch::DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        // Stored before the block is queued, so response(), responseData() and error() already
        // answer when it runs.
        response_ = response;
        data_ = data;
        error_ = error;
        connection_.reset();
        queue = completionQueue_ ? completionQueue_ : dispatch::DispatchQueue::main();
    }
    auto self = std::static_pointer_cast<HTTPRequestOperation>(shared_from_this());
    queue->async([self, decoded = std::move(decoded), error = std::move(error)] {
        if (!self->isCancelled()) self->deliver(decoded, error);
        // Finished only now, so that whatever the block queued in turn is already queued when
        // the operation shows finished.
        self->finished_.store(true);
    });
}

void HTTPRequestOperation::deliver(const std::optional<Value>& decoded, const std::optional<Error>& error) {
    Success success;
    Failure failure;
    {
        std::lock_guard lock(mutex_);
        // Moving the blocks out makes them run at most once and frees their captures afterwards,
        // which breaks the cycle if one holds this operation. They run outside the lock because
        // they may call response(), which locks the non-recursive mutex_ again.
        success = std::move(success_);
        failure = std::move(failure_);
        success_ = nullptr;
        failure_ = nullptr;
    }
    if (error) {
        if (failure) failure(this, *error);
    } else if (success) {
        success(*this, decoded);
    }
}

}  // namespace platform::net
