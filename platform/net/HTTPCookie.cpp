/*
 * Builds cookies from stored properties or from Set-Cookie text, decides which URLs they go to,
 * and writes them back as properties or as a Cookie header. A joined header is first split into
 * lines, and each line is then parsed on its own against the URL it came from. The form of the
 * domain carries meaning throughout: a leading dot admits sub-domains, no dot means that one host.
 * Hosts and domains are lowercased before they are stored or compared, and a session-only cookie
 * holds no expiry.
 */
#include "platform/net/HTTPCookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace platform::net {

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string lowercase(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowercase(std::string(a)) == lowercase(std::string(b));
}

// An HTTP date in any of the forms servers use ("Wed, 21 Oct 2015 07:28:00 GMT", the older
// "Wednesday, 21-Oct-15 07:28:00 GMT", asctime); nullopt when it cannot be read.
std::optional<Date> parseHTTPDate(const std::string& text) {
    const time_t seconds = curl_getdate(text.c_str(), nullptr);
    if (seconds == static_cast<time_t>(-1)) return std::nullopt;
    return Date::withTimeIntervalSince1970(static_cast<double>(seconds));
}

// Reads a whole decimal number with an optional sign, blanks around it allowed; "-", "12a" and an
// empty text give nullopt.
std::optional<long long> parseInteger(std::string_view text) {
    std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (value[0] == '-' || value[0] == '+') {
        negative = value[0] == '-';
        i = 1;
    }
    if (i == value.size()) return std::nullopt;
    long long number = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
        // Checked before the next digit is added, so the multiplication cannot overflow: the
        // largest number accepted is 10,000,000,000,009.
        if (number > 1'000'000'000'000LL) return std::nullopt;
        number = number * 10 + (value[i] - '0');
    }
    return negative ? -number : number;
}

// RFC 6265's default path: the request path up to its last "/", or "/".
std::string defaultPath(const URL& url) {
    const std::string path = url.path();
    if (path.empty() || path[0] != '/') return "/";
    // "/a/b" gives "/a" and "/a/" gives "/a", while "/a" has only its first slash and gives "/".
    const auto slash = path.rfind('/');
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A colon marks an IPv6 address, as host names cannot hold one; otherwise digits and dots alone
// count as an address.
bool isIPAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// True when host lies in the cookie domain `domain` (given without a leading dot).
bool hostIsInDomain(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    // An address has no sub-domains, so it matches only as a whole, by the comparison above.
    if (isIPAddress(host)) return false;
    // The character before the suffix must be a dot: "a.example.com" lies in "example.com",
    // "badexample.com" does not. The size test comes first and keeps the index from wrapping below
    // zero.
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::string hostOf(const URL& url) { return lowercase(url.host().value_or("")); }

}  // namespace

std::optional<HTTPCookie> HTTPCookie::cookieWithProperties(const Dictionary& properties) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isNull()) return std::nullopt;
        return found->second.stringValue();
    };
    HTTPCookie cookie;
    const auto name = text(kHTTPCookieName);
    const auto value = text(kHTTPCookieValue);
    if (!name || name->empty() || !value) return std::nullopt;
    if (name->size() + value->size() > kMaxCookieBytes) return std::nullopt;
    // These characters would end the pair or the header line when the cookie is written out. "="
    // is barred from the name only, since a pair is split at its first "=" and a value may contain
    // more.
    if (name->find_first_of(";=\r\n") != std::string::npos || value->find_first_of(";\r\n") != std::string::npos) {
        return std::nullopt;
    }
    cookie.name_ = *name;
    cookie.value_ = *value;
    if (const auto domain = text(kHTTPCookieDomain); domain && !domain->empty()) {
        // The domain is kept as given, with or without its dot, so a cookie bound to one host
        // remains so after a trip through properties().
        cookie.domain_ = lowercase(*domain);
    } else if (const auto origin = text(kHTTPCookieOriginURL)) {
        const auto url = URL::URLWithString(*origin);
        if (!url || !url->host() || url->host()->empty()) return std::nullopt;
        cookie.domain_ = hostOf(*url);
    } else {
        return std::nullopt;
    }
    cookie.path_ = text(kHTTPCookiePath).value_or("/");
    if (cookie.path_.empty() || cookie.path_[0] != '/') cookie.path_ = "/";

    if (const auto found = properties.find(kHTTPCookieExpires); found != properties.end()) {
        if (const Date* date = found->second.asDate()) cookie.expires_ = *date;
        else if (const std::string* dateText = found->second.asString()) cookie.expires_ = parseHTTPDate(*dateText);
    }
    // Read after Expires so that a valid maximum age replaces it; one that cannot be parsed leaves
    // the expiry as it was. Zero or less gives a time that has already been reached.
    if (const auto age = text(kHTTPCookieMaximumAge)) {
        if (const auto seconds = parseInteger(*age)) cookie.expires_ = Date::now().addingTimeInterval(static_cast<double>(*seconds));
    }
    // A flag may be stored as a text or as another value. "false", "no" and "0" in any letter case
    // mean off, and the "TRUE" written by properties() means on.
    auto flag = [&](const char* key) {
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isNull()) return false;
        if (found->second.isString()) {
            const std::string lower = lowercase(found->second.stringValue());
            return lower != "false" && lower != "no" && lower != "0";
        }
        return found->second.boolValue();
    };
    cookie.secure_ = flag(kHTTPCookieSecure);
    cookie.httpOnly_ = flag(kHTTPCookieHTTPOnly);
    cookie.sessionOnly_ = !cookie.expires_ || flag(kHTTPCookieDiscard);
    // With Discard an expiry may have been read too; it is dropped so that a session-only cookie
    // never counts as expired.
    if (cookie.sessionOnly_) cookie.expires_.reset();
    return cookie;
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithSetCookieLines(const std::vector<std::string>& lines, const URL& url) {
    std::vector<HTTPCookie> cookies;
    const std::string host = hostOf(url);
    if (host.empty()) return cookies;
    for (const std::string& line : lines) {
        std::string_view rest(line);
        const auto firstSemicolon = rest.find(';');
        const std::string_view pair = rest.substr(0, firstSemicolon);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        HTTPCookie cookie;
        cookie.name_ = trimmed(pair.substr(0, equals));
        cookie.value_ = trimmed(pair.substr(equals + 1));
        // The size is measured before the quotes are removed, so a quoted value has two bytes less
        // room.
        if (cookie.name_.empty() || cookie.name_.size() + cookie.value_.size() > kMaxCookieBytes) continue;
        // The length test keeps a value that is a single quote character from being taken as both
        // ends of a pair.
        if (cookie.value_.size() >= 2 && cookie.value_.front() == '"' && cookie.value_.back() == '"') {
            cookie.value_ = cookie.value_.substr(1, cookie.value_.size() - 2);
        }
        // Until a Domain attribute says otherwise the cookie belongs to this exact host, and until
        // a usable Path does, to the directory of the request.
        cookie.domain_ = host;
        cookie.path_ = defaultPath(url);
        std::optional<Date> expires;
        std::optional<Date> maxAge;
        bool domainRefused = false;

        rest = firstSemicolon == std::string_view::npos ? std::string_view() : rest.substr(firstSemicolon + 1);
        // Takes one attribute per pass and moves rest past its semicolon. When an attribute is
        // repeated, the last usable Path, Domain or Max-Age counts; unknown attributes are
        // ignored.
        while (!rest.empty()) {
            const auto semicolon = rest.find(';');
            const std::string_view attribute = rest.substr(0, semicolon);
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            const auto attributeEquals = attribute.find('=');
            const std::string key = lowercase(trimmed(attribute.substr(0, attributeEquals)));
            const std::string value = attributeEquals == std::string_view::npos ? std::string() : trimmed(attribute.substr(attributeEquals + 1));
            if (key == "expires") {
                expires = parseHTTPDate(value);
            } else if (key == "max-age") {
                if (const auto seconds = parseInteger(value)) {
                    // Zero or less is how a server deletes a cookie. The cookie is still returned,
                    // already expired, so the caller can see the deletion.
                    maxAge = *seconds <= 0 ? Date::distantPast() : Date::now().addingTimeInterval(static_cast<double>(*seconds));
                }
            } else if (key == "domain" && !value.empty()) {
                std::string domain = lowercase(value);
                if (domain.front() == '.') domain.erase(0, 1);
                if (domain.empty() || !hostIsInDomain(host, domain)) {
                    // Noted in a flag because the whole cookie has to be dropped, which can only
                    // happen outside the attribute loop. A later acceptable Domain does not clear
                    // it.
                    domainRefused = true;
                } else if (!isIPAddress(domain)) {
                    cookie.domain_ = "." + domain;
                }
            } else if (key == "path") {
                if (!value.empty() && value[0] == '/') cookie.path_ = value;
            } else if (key == "secure") {
                cookie.secure_ = true;
            } else if (key == "httponly") {
                cookie.httpOnly_ = true;
            }
        }
        if (domainRefused) continue;
        // Max-Age wins over Expires when both are given.
        cookie.expires_ = maxAge ? maxAge : expires;
        cookie.sessionOnly_ = !cookie.expires_;
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithResponseHeaderFields_forURL(const HTTPHeaderFields& headerFields, const URL& url) {
    const auto found = headerFields.find(std::string_view("Set-Cookie"));
    if (found == headerFields.end()) return {};
    // Split the joined fields at each comma that starts a new "name=value" pair; the commas of
    // dates ("Expires=Wed, 21 Oct ...") are followed by text without "=" before the next ";".
    std::vector<std::string> lines;
    const std::string& joined = found->second;
    std::size_t start = 0;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] != ',') continue;
        const std::string_view after = std::string_view(joined).substr(i + 1);
        const auto equals = after.find('=');
        const auto semicolon = after.find(';');
        const auto comma = after.find(',');
        // In "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2" the comma after "Wed" is passed
        // over, since another comma comes before the next "=". The comma after "GMT" is followed
        // directly by "b=2" and splits the text there.
        if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals) ||
            (comma != std::string_view::npos && comma < equals)) {
            continue;
        }
        const std::string name = trimmed(after.substr(0, equals));
        if (name.empty() || name.find(' ') != std::string::npos) continue;
        lines.push_back(joined.substr(start, i - start));
        start = i + 1;
    }
    // The last cookie has no comma after it, so the remainder is added here; a header with one
    // cookie arrives whole this way.
    lines.push_back(joined.substr(start));
    return cookiesWithSetCookieLines(lines, url);
}

HTTPHeaderFields HTTPCookie::requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies) {
    if (cookies.empty()) return {};
    std::string text;
    for (const HTTPCookie& cookie : cookies) {
        // Counts the "; " before every cookie but the first, and the "=". Two cookies of 4096
        // bytes would need 4097 + 2 + 4097 = 8196, over the limit of 8192, so the second is left
        // out.
        const std::size_t added = (text.empty() ? 0 : 2) + cookie.name_.size() + 1 + cookie.value_.size();
        if (text.size() + added > kMaxCookieHeaderBytes) continue;
        if (!text.empty()) text += "; ";
        text += cookie.name_ + "=" + cookie.value_;
    }
    if (text.empty()) return {};
    return HTTPHeaderFields{{"Cookie", text}};
}

// Writes a form that cookieWithProperties() reads back. The expiry is stored as a fixed date, not
// as a maximum age, so making the cookie again does not lengthen its life.
Dictionary HTTPCookie::properties() const {
    Dictionary properties{{kHTTPCookieName, name_}, {kHTTPCookieValue, value_}, {kHTTPCookieDomain, domain_},
                          {kHTTPCookiePath, path_}};
    if (expires_) properties[kHTTPCookieExpires] = *expires_;
    if (sessionOnly_) properties[kHTTPCookieDiscard] = "TRUE";
    if (secure_) properties[kHTTPCookieSecure] = "TRUE";
    if (httpOnly_) properties[kHTTPCookieHTTPOnly] = "TRUE";
    return properties;
}

// The moment of expiry itself counts as expired. A cookie without an expiry never is.
bool HTTPCookie::isExpiredAt(Date now) const { return expires_ && *expires_ <= now; }

bool HTTPCookie::isSameCookieAs(const HTTPCookie& other) const {
    // Name and path are compared with case. The domain's dot counts too, so "example.com" and
    // ".example.com" are separate cookies.
    return name_ == other.name_ && path_ == other.path_ && equalsIgnoringCase(domain_, other.domain_);
}

bool HTTPCookie::matchesURL(const URL& url, Date now) const {
    if (isExpiredAt(now)) return false;
    const std::string scheme = lowercase(url.scheme().value_or(""));
    if (scheme != "http" && scheme != "https") return false;
    if (secure_ && scheme != "https") return false;
    const std::string host = hostOf(url);
    if (domain_.empty()) return false;
    // With the dot, the bare domain and its sub-domains match; without it, only the identical host
    // does.
    if (domain_[0] == '.') {
        if (!hostIsInDomain(host, domain_.substr(1))) return false;
    } else if (host != domain_) {
        return false;
    }
    std::string path = url.path();
    if (path.empty()) path = "/";
    if (path == path_) return true;
    if (!path.starts_with(path_)) return false;
    // The path must end at a boundary: "/a" covers "/a/b" but not "/ab", while "/a/" already ends
    // in one. The index is in range because path starts with path_ and is not equal to it, so it
    // is longer.
    return path_.back() == '/' || path[path_.size()] == '/';
}

}  // namespace platform::net
