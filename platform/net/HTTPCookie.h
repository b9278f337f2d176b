// HTTPCookie: one cookie as a server set it (name, value, domain, path, expiry, flags), parsed
// from Set-Cookie headers and written back as a Cookie header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

// Keys of a cookie's property dictionary (the phone's own texts).
inline constexpr const char* kHTTPCookieName = "Name";
inline constexpr const char* kHTTPCookieValue = "Value";
inline constexpr const char* kHTTPCookieDomain = "Domain";
inline constexpr const char* kHTTPCookiePath = "Path";
inline constexpr const char* kHTTPCookieSecure = "Secure";
inline constexpr const char* kHTTPCookieExpires = "Expires";       // a Date, or a text in HTTP date form
inline constexpr const char* kHTTPCookieMaximumAge = "Max-Age";    // seconds from now, as a text or number
inline constexpr const char* kHTTPCookieDiscard = "Discard";       // "TRUE": a session cookie
inline constexpr const char* kHTTPCookieOriginURL = "OriginURL";   // the domain's source when Domain is absent
inline constexpr const char* kHTTPCookieVersion = "Version";
inline constexpr const char* kHTTPCookieHTTPOnly = "HttpOnly";     // not a key the phone reads; kept for storage

// platform::net::HTTPCookie: stands in for the phone's HTTP cookie.
// A value: name, value, domain, path, expiry, and the secure, HTTP-only and session-only flags.
// A domain given by the server (or in the properties) is kept with a leading "." and matches
// the host and its sub-domains; a cookie without one belongs to its origin host alone (its
// domain is the host, without the dot). A cookie with neither expiry nor maximum age, or with
// "Discard", is session-only: it lives until the process ends.
// Reproduced: cookies from properties, from a response's "Set-Cookie" fields (the separate
//   lines, or the fields joined with commas as header dictionaries hold them), the request's
//   "Cookie" field for a list, and the matching rules of RFC 6265 (domain, path, secure, expiry).
// Left out: ports, comments and the older cookie versions' extras (no caller needs them).
// Tests: tests/platform/net/HTTPCookieStorageTest.cpp
class HTTPCookie {
public:
    // A cookie's name and value together hold at most this many bytes, as in browsers: a larger
    // one is refused, from a Set-Cookie line and from properties (an older cookie file) alike, so
    // a server cannot fill the cookie file with cookies no request could carry.
    static constexpr std::size_t kMaxCookieBytes = 4096;
    // A cookie from properties: Name, Value, Path and Domain (or OriginURL) are needed; answers
    // nullopt when one is missing, the name is empty or name and value pass kMaxCookieBytes.
    [[nodiscard]] static std::optional<HTTPCookie> cookieWithProperties(const platform::foundation::Dictionary& properties);
    // The cookies a response sets, from its Set-Cookie lines, for the response's URL. Malformed
    // lines, cookies past kMaxCookieBytes and cookies for a domain the URL's host does not belong
    // to are dropped.
    static std::vector<HTTPCookie> cookiesWithSetCookieLines(const std::vector<std::string>& lines,
                                                             const platform::foundation::URL& url);
    // The same from a header dictionary, whose repeated Set-Cookie fields are joined with commas.
    static std::vector<HTTPCookie> cookiesWithResponseHeaderFields_forURL(const HTTPHeaderFields& headerFields,
                                                                          const platform::foundation::URL& url);
    // {"Cookie": "a=1; b=2"} for the cookies in the order given; empty for an empty list. The
    // header holds at most kMaxCookieHeaderBytes: a cookie that would pass it is left out (the
    // ones after it still go when they fit), so a server that set too many cannot make every
    // request carry a huge header.
    static constexpr std::size_t kMaxCookieHeaderBytes = 8192;
    static HTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies);

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    const std::string& domain() const { return domain_; }
    const std::string& path() const { return path_; }
    const std::optional<platform::foundation::Date>& expiresDate() const { return expires_; }
    bool isSessionOnly() const { return sessionOnly_; }
    bool isSecure() const { return secure_; }
    bool isHTTPOnly() const { return httpOnly_; }
    // The properties the cookie can be made again from.
    platform::foundation::Dictionary properties() const;

    // True when the cookie is sent with a request for url at time `now`.
    bool matchesURL(const platform::foundation::URL& url, platform::foundation::Date now) const;
    bool isExpiredAt(platform::foundation::Date now) const;
    // Two cookies with the same name, domain and path are one cookie (a newer one replaces it).
    bool isSameCookieAs(const HTTPCookie& other) const;

private:
    HTTPCookie() = default;

    std::string name_;
    std::string value_;
    std::string domain_;
    std::string path_ = "/";
    std::optional<platform::foundation::Date> expires_;
    bool sessionOnly_ = true;
    bool secure_ = false;
    bool httpOnly_ = false;
};

}  // namespace platform::net
