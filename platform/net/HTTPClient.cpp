/*
 * Turns a method, a URL text and parameters into a request, and a request into an operation ready
 * to start. The URL text is first made absolute, then the parameters are added to its query or,
 * for other methods, encoded as a JSON body once the default headers are in place. The mutex
 * guards the default headers and the completion queue, which are handed out as copies, so no lock
 * is held while a request is built. Creating an operation does not start it; enqueue() does.
 */
#include "platform/net/HTTPClient.h"

#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/URLError.h"

namespace platform::net {

using foundation::Dictionary;
using foundation::Error;
using foundation::URL;
using foundation::Value;

namespace {

// RFC 3986's unreserved characters: everything else in a name or value is escaped.
constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

std::string escape(std::string_view text) {
    return foundation::stringByAddingPercentEncodingWithAllowedCharacters(text, kUnreserved);
}

// The text a scalar parameter is sent as.
std::string parameterText(const Value& value) {
    if (value.isBoolean()) return value.boolValue() ? "1" : "0";
    return value.stringValue();
}

// Flattens one parameter into pairs, building the raw name on the way down and escaping it only at
// a leaf, so nothing is escaped twice. For example a = {b: [1, 2]} gives a%5Bb%5D%5B%5D=1 and
// a%5Bb%5D%5B%5D=2. A null gives the name without "=", and an empty array or dictionary gives no
// pair.
void appendPairs(const std::string& name, const Value& value, std::vector<std::string>& pairs) {
    if (const auto* dictionary = value.asDictionary()) {
        for (const auto& [key, nested] : *dictionary) appendPairs(name + "[" + key + "]", nested, pairs);
    } else if (const auto* array = value.asArray()) {
        for (const auto& element : *array) appendPairs(name + "[]", element, pairs);
    } else if (value.isNull()) {
        pairs.push_back(escape(name));
    } else {
        pairs.push_back(escape(name) + "=" + escape(parameterText(value)));
    }
}

// The comparison is exact, so the method has to be given in upper case to be recognised.
bool parametersGoIntoQuery(std::string_view method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

}  // namespace

HTTPClient::HTTPClient(URL baseURL) : baseURL_(std::move(baseURL)) {}

void HTTPClient::setDefaultHeader(std::string_view field, std::string_view value) {
    std::lock_guard lock(mutex_);
    if (value.empty()) {
        auto found = defaultHeaders_.find(field);
        if (found != defaultHeaders_.end()) defaultHeaders_.erase(found);
        return;
    }
    defaultHeaders_.insert_or_assign(std::string(field), std::string(value));
}

HTTPHeaderFields HTTPClient::defaultHeaders() const {
    std::lock_guard lock(mutex_);
    return defaultHeaders_;
}

void HTTPClient::setCompletionQueue(std::shared_ptr<dispatch::DispatchQueue> queue) {
    std::lock_guard lock(mutex_);
    completionQueue_ = std::move(queue);
}

std::shared_ptr<dispatch::DispatchQueue> HTTPClient::completionQueue() const {
    std::lock_guard lock(mutex_);
    return completionQueue_;
}

std::string HTTPClient::absoluteURLString(std::string_view urlText) const {
    if (auto url = URL::URLWithString(urlText); url && url->scheme()) return std::string(urlText);
    // A relative reference: under the base's root for "/path", under the base itself otherwise.
    std::string base = baseURL_.absoluteString();
    if (!urlText.empty() && urlText.front() == '/') {
        const auto schemeEnd = base.find("://");
        // The search starts after "://" so that its slashes are not taken for the start of the
        // path. A base without a path is kept whole.
        const auto pathStart = schemeEnd == std::string::npos ? std::string::npos : base.find('/', schemeEnd + 3);
        if (pathStart != std::string::npos) base.erase(pathStart);
        return base + std::string(urlText);
    }
    if (base.empty() || base.back() != '/') base += '/';
    return base + std::string(urlText);
}

std::string HTTPClient::queryStringFromParameters(const Dictionary& parameters) {
    std::vector<std::string> pairs;
    for (const auto& [name, value] : parameters) appendPairs(name, value, pairs);  // the map keeps names sorted
    std::string query;
    for (const auto& pair : pairs) {
        if (!query.empty()) query += '&';
        query += pair;
    }
    return query;
}

std::optional<URLRequest> HTTPClient::requestWithMethod_URLString_parameters_error(
    std::string_view method, std::string_view urlText, const std::optional<Dictionary>& parameters, Error* error) const {
    std::string text = absoluteURLString(urlText);
    const bool intoQuery = parametersGoIntoQuery(method);
    if (parameters && intoQuery) {
        const std::string query = queryStringFromParameters(*parameters);
        // The URL text may already carry a query; the parameters then continue it with "&" instead
        // of opening a second one.
        if (!query.empty()) text += (text.find('?') == std::string::npos ? "?" : "&") + query;
    }
    auto url = URL::URLWithString(text);
    if (!url || !url->scheme()) {
        if (error) *error = URLError(kURLErrorBadURL, text);
        return std::nullopt;
    }

    URLRequest request(*url);
    request.setHTTPMethod(method);
    // defaultHeaders() returns a copy, so a header changed by another thread meanwhile affects
    // only later requests.
    for (const auto& [field, value] : defaultHeaders()) {
        if (!request.valueForHTTPHeaderField(field)) request.setValue_forHTTPHeaderField(value, field);
    }
    if (parameters && !intoQuery) {
        auto body = foundation::JSONSerialization::stringWithValue(Value(*parameters), false, error);
        if (!body) return std::nullopt;
        // Set after the default headers, so the body's real type replaces a default Content-Type.
        // An empty dictionary still gets a body here, while in a query it adds nothing.
        request.setValue_forHTTPHeaderField("application/json", "Content-Type");
        request.setHTTPBody(foundation::Data(body->begin(), body->end()));
    }
    return request;
}

std::shared_ptr<HTTPRequestOperation> HTTPClient::HTTPRequestOperationWithRequest_success_failure(
    const URLRequest& request, HTTPRequestOperation::Success success, HTTPRequestOperation::Failure failure) const {
    auto operation = HTTPRequestOperation::operationWithRequest(request);
    operation->setCompletionBlockWithSuccess_failure(std::move(success), std::move(failure));
    // The queue is read now: a later setCompletionQueue() leaves operations already made as they
    // are.
    operation->setCompletionQueue(completionQueue());
    return operation;
}

void HTTPClient::enqueue(const std::shared_ptr<HTTPRequestOperation>& operation) const {
    if (operation) operation->start();
}

}  // namespace platform::net
