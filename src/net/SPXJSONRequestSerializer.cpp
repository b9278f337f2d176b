/*
 * Turns a request and a parameter dictionary into a request ready to send, working on copies so
 * the caller's objects stay untouched. The ETag entry is taken out first, then default headers
 * fill the gaps, and what remains of the parameters goes into the query or the JSON body depending
 * on the method.
 */
#include "net/SPXJSONRequestSerializer.h"

#include <utility>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/URLError.h"

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::URL;
using platform::foundation::Value;
using platform::net::URLRequest;

namespace {

// The comparison is case-sensitive, so "get" would be sent with a body.
bool parametersGoIntoQuery(std::string_view method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

}  // namespace

void SPXJSONRequestSerializer::setDefaultHeader(std::string_view field, std::string_view value) {
    if (value.empty()) {
        if (auto found = defaultHeaders_.find(field); found != defaultHeaders_.end()) defaultHeaders_.erase(found);
        return;
    }
    defaultHeaders_.insert_or_assign(std::string(field), std::string(value));
}

std::optional<URLRequest> SPXJSONRequestSerializer::requestBySerializingRequest_withParameters_error(
    const URLRequest& request, const std::optional<Dictionary>& parameters, Error* error) const {
    URLRequest serialized = request;
    std::optional<Dictionary> remaining = parameters;
    if (remaining) {
        if (auto etag = remaining->find(kEtagParameter); etag != remaining->end()) {
            // The text points into the entry, so the header is set before the entry is erased. An
            // entry that is not a string is erased too, without setting a header.
            if (const std::string* text = etag->second.asString()) serialized.setValue_forHTTPHeaderField(*text, kEtagHeader);
            remaining->erase(etag);
        }
    }
    // Running after the ETag step lets a parameter's ETag win over a default of the same field.
    for (const auto& [field, value] : defaultHeaders_) {
        if (!serialized.valueForHTTPHeaderField(field)) serialized.setValue_forHTTPHeaderField(value, field);
    }
    // When the ETag was the only parameter, the request leaves with neither query nor body.
    if (!remaining || remaining->empty()) return serialized;

    if (parametersGoIntoQuery(serialized.HTTPMethod())) {
        const std::string query = platform::net::HTTPClient::queryStringFromParameters(*remaining);
        if (query.empty()) return serialized;
        std::string text = serialized.URL().absoluteString();
        // A query "size=5" turns "/list" into "/list?size=5" and "/list?page=2" into
        // "/list?page=2&size=5".
        text += (text.find('?') == std::string::npos ? "?" : "&") + query;
        auto url = URL::URLWithString(text);
        if (!url) {
            if (error) *error = platform::net::URLError(platform::net::kURLErrorBadURL, text);
            return std::nullopt;
        }
        serialized.setURL(std::move(*url));
        return serialized;
    }

    // The serializer fills the error itself on failure, so only nullopt is returned here.
    auto body = platform::foundation::JSONSerialization::stringWithValue(Value(*remaining), false, error);
    if (!body) return std::nullopt;
    if (!serialized.valueForHTTPHeaderField("Content-Type")) serialized.setValue_forHTTPHeaderField("application/json", "Content-Type");
    serialized.setHTTPBody(platform::foundation::Data(body->begin(), body->end()));
    return serialized;
}
