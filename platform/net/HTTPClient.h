#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::net {

// platform::net::HTTPClient: stands in for the block-style JSON HTTP client library the system
// links (a request manager with a base URL, a JSON request encoder and a JSON response decoder).
// Reproduced: a base URL against which relative URL texts are resolved (absolute ones stay as
//   they are); requests built by the JSON request encoder: the parameters of GET, HEAD and
//   DELETE go into the query (sorted by name, percent-escaped, arrays as "name[]", nested
//   dictionaries as "name[key]"), those of other methods into a JSON body with
//   "Content-Type: application/json", and the default headers are set; operations made with a
//   success and a failure block (HTTPRequestOperation says how an answer is judged), run
//   concurrently, their blocks on the completion queue (the main queue unless set).
// Left out: multipart bodies, security policies (certificates are always checked by the
//   connection), reachability of the base host.
// Thread-safe. Tests: tests/net/SPXClientTest.cpp (through the content client)
class HTTPClient {
public:
    explicit HTTPClient(platform::foundation::URL baseURL);

    const platform::foundation::URL& baseURL() const { return baseURL_; }

    // Default headers of the request encoder; an empty value removes the field.
    void setDefaultHeader(std::string_view field, std::string_view value);
    HTTPHeaderFields defaultHeaders() const;

    // The completion queue of new operations; nullptr means the main queue.
    void setCompletionQueue(std::shared_ptr<platform::dispatch::DispatchQueue> queue);
    std::shared_ptr<platform::dispatch::DispatchQueue> completionQueue() const;

    // The absolute text of `urlText` resolved against the base URL.
    std::string absoluteURLString(std::string_view urlText) const;

    // A request for method, URL text and parameters, or nullopt (with `error` filled, when
    // given: kURLErrorBadURL) when no URL can be made of the text.
    std::optional<URLRequest> requestWithMethod_URLString_parameters_error(
        std::string_view method, std::string_view urlText, const std::optional<platform::foundation::Dictionary>& parameters,
        platform::foundation::Error* error) const;

    // An operation for the request with the two blocks, on this client's completion queue; not
    // started.
    std::shared_ptr<HTTPRequestOperation> HTTPRequestOperationWithRequest_success_failure(
        const URLRequest& request, HTTPRequestOperation::Success success, HTTPRequestOperation::Failure failure) const;
    // Starts the operation (the client's queue is the network thread: every operation runs at once).
    void enqueue(const std::shared_ptr<HTTPRequestOperation>& operation) const;

    // "a=1&b%5B%5D=x": the query text of parameters as the request encoder writes it.
    static std::string queryStringFromParameters(const platform::foundation::Dictionary& parameters);

private:
    const platform::foundation::URL baseURL_;
    mutable std::mutex mutex_;
    HTTPHeaderFields defaultHeaders_;
    std::shared_ptr<platform::dispatch::DispatchQueue> completionQueue_;
};

}  // namespace platform::net
