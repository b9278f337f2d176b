/*
 * Derives a body length, a media type and a charset from a response's stored header fields, and
 * turns status codes into short texts. The three derived getters fetch their field through
 * valueForHTTPHeaderField and parse it afresh on each call, so nothing is cached and headers_ is
 * the one thing they depend on. A missing or unusable value comes back as -1 or nullopt.
 */
#include "platform/net/HTTPURLResponse.h"

#include <cctype>

namespace platform::net {

namespace {

// Strips spaces and tabs only. Blank text has to return before the substr call, which would throw
// on a start of npos. For " gzip " first is 1 and last is 4, so 4 characters are kept.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string lowercase(std::string text) {
    // The cast to unsigned char matters for bytes above 127: where char is signed they would be
    // negative, and tolower is undefined for those.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// An absent field gives nullopt, but a field that is present and blank gives its text, so the
// getters below check for emptiness separately.
std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    const auto found = headers_.find(field);
    if (found == headers_.end()) return std::nullopt;
    return found->second;
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
    // A compressed body is answered decoded, so the length on the wire says nothing about it.
    if (const auto encoding = valueForHTTPHeaderField("Content-Encoding")) {
        const std::string name = lowercase(trimmed(*encoding));
        // The whole value is compared, so a list such as "gzip, identity" counts as encoded. A
        // blank value or "identity" goes on to Content-Length.
        if (!name.empty() && name != "identity") return -1;
    }
    const auto value = valueForHTTPHeaderField("Content-Length");
    if (!value) return -1;
    const std::string text = trimmed(*value);
    // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the loop below cannot
    // overflow. Leading zeros count towards the limit.
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t length = 0;
    for (char c : text) {
        // A sign, an inner space or a comma makes the length unknown, so "12, 12" from a repeated
        // field gives -1.
        if (c < '0' || c > '9') return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

std::optional<std::string> HTTPURLResponse::MIMEType() const {
    const auto value = valueForHTTPHeaderField("Content-Type");
    if (!value) return std::nullopt;
    // Without a semicolon find gives npos, and substr then takes the whole value. "text/HTML ;
    // charset=x" becomes "text/html".
    const std::string type = lowercase(trimmed(std::string_view(*value).substr(0, value->find(';'))));
    if (type.empty()) return std::nullopt;
    return type;
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const {
    const auto value = valueForHTTPHeaderField("Content-Type");
    if (!value) return std::nullopt;
    std::string_view rest(*value);
    while (true) {
        const auto semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) return std::nullopt;
        // Each pass drops the text up to the next semicolon, so rest keeps shrinking and the loop
        // ends. The first pass drops the media type itself.
        rest = rest.substr(semicolon + 1);
        const std::string parameter = trimmed(rest.substr(0, rest.find(';')));
        const auto equals = parameter.find('=');
        if (equals == std::string::npos || lowercase(trimmed(parameter.substr(0, equals))) != "charset") continue;
        std::string charset = trimmed(parameter.substr(equals + 1));
        // The size check keeps a lone quote character from being taken as both the opening and the
        // closing quote.
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') charset = charset.substr(1, charset.size() - 2);
        if (charset.empty()) return std::nullopt;
        return lowercase(charset);
    }
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
        case 200: return "no error";
        case 201: return "created";
        case 204: return "no content";
        case 301: return "moved permanently";
        case 302: return "found";
        case 304: return "not modified";
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 413: return "request too large";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        default: break;
    }
    // Reached only for codes without a text of their own: 418 gives "client error", while 0 or 600
    // falls through to "unknown".
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode >= 200 && statusCode < 300) return "success";
    if (statusCode >= 300 && statusCode < 400) return "redirected";
    if (statusCode >= 400 && statusCode < 500) return "client error";
    if (statusCode >= 500 && statusCode < 600) return "server error";
    return "unknown";
}

}  // namespace platform::net
