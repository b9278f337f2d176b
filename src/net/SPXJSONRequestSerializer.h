#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URLRequest.h"

// SPXJSONRequestSerializer: the HTTP client's JSON request encoder with the content server's
// ETag rule: the parameters' "kEtag" entry does not travel as a parameter but as the
// "IF-None-Match" header (spelled so, as the server reads it). Otherwise:
// - GET, HEAD and DELETE: encoded as the HTTP client encodes them: the default headers the
//   request lacks are set and the other parameters go into the URL's query;
// - other methods: the default headers the request lacks are set; when parameters remain,
//   "Content-Type" becomes "application/json" unless the request has one, and they are sent as
//   the JSON body.
// The app never makes one (its requests set their headers themselves); it is kept for the
// server client's requests that would hand the ETag over with their parameters.
// Any thread (the defaults are fixed before use). Tests: tests/net/SPXJSONRequestSerializerTest.cpp
class SPXJSONRequestSerializer {
public:
    static constexpr const char* kEtagParameter = "kEtag";
    static constexpr const char* kEtagHeader = "IF-None-Match";

    // Default headers; an empty value removes the field.
    void setDefaultHeader(std::string_view field, std::string_view value);
    const platform::net::HTTPHeaderFields& defaultHeaders() const { return defaultHeaders_; }

    // The request with the parameters encoded; nullopt (with `error` filled, when given) when the
    // parameters cannot be written as JSON or the query makes no URL.
    std::optional<platform::net::URLRequest> requestBySerializingRequest_withParameters_error(
        const platform::net::URLRequest& request, const std::optional<platform::foundation::Dictionary>& parameters,
        platform::foundation::Error* error) const;

private:
    platform::net::HTTPHeaderFields defaultHeaders_;
};
