// platform::net::HTTPURLResponse: stands in for the phone's HTTP URL response.
// The final response of a load (after redirects): its URL, status code and header fields
// (names without regard to case; a field sent more than once is joined with ", "), and what the
// phone derives from them: the expected content length, the MIME type and the text encoding.
// A default-made response (no URL, status 0) stands for "no response yet".
// Tests: tests/platform/net/URLConnectionTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

class HTTPURLResponse {
public:
    HTTPURLResponse() = default;
    HTTPURLResponse(platform::foundation::URL url, int statusCode, HTTPHeaderFields headerFields)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headerFields)) {}

    const std::optional<platform::foundation::URL>& URL() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaderFields& allHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;

    // The announced length of the body in bytes, or -1 when unknown: no Content-Length, or a
    // Content-Encoding (the body is answered decoded, so the encoded length does not apply).
    std::int64_t expectedContentLength() const;
    // "image/jpeg" from "Image/JPEG; q=1"; nullopt without a Content-Type.
    std::optional<std::string> MIMEType() const;
    // The charset parameter of the Content-Type ("utf-8"), lower-case, unquoted.
    std::optional<std::string> textEncodingName() const;

    // The phone's short lower-case text for a status code ("not found" for 404); "server error"
    // for an unknown 5xx, "client error" for an unknown 4xx, and so on by class.
    static std::string localizedStringForStatusCode(int statusCode);

private:
    std::optional<platform::foundation::URL> url_;
    int statusCode_ = 0;
    HTTPHeaderFields headers_;
};

}  // namespace platform::net
