/*
 * Reads, builds and rewrites URLs, and fetches a file's body while the caller waits. The query
 * readers work on the raw query text; the fetch repeats one strict attempt until it succeeds or
 * the count runs out. The builders differ in when they escape the text: not at all, beforehand, or
 * only after a first failure. The rewriting functions cut the absolute text by position, so the
 * query and fragment stay as written.
 */
#include "foundation/NSURLSPXAdditions.h"

#include <algorithm>

#include "foundation/NSStringSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"

namespace NSURLSPXAdditions {

using platform::net::HTTPURLResponse;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

constexpr std::string_view kVomoCallbackMarker = "vomocallback";

// One attempt of the fetch: the data only when it is whole.
std::optional<Data> attempt(const URLRequest& request) {
    HTTPURLResponse response;
    platform::foundation::Error error;
    auto data = URLConnection::sendSynchronousRequest(request, &response, &error);
    if (!data || response.statusCode() != 200) return std::nullopt;
    const std::int64_t expected = response.expectedContentLength();
    // If 100 bytes are announced and 80 arrive, the attempt fails, so a cut-off file does not
    // reach the caller as a whole one.
    if (expected <= 0 || data->empty() || static_cast<std::int64_t>(data->size()) != expected) return std::nullopt;
    return data;
}

}  // namespace

std::optional<QueryParameters> paramDict(const URL& url) {
    const auto& query = url.query();
    if (!query) return std::nullopt;
    QueryParameters parameters;
    for (const auto& component : platform::foundation::componentsSeparatedByString(*query, "&")) {
        const auto parts = platform::foundation::componentsSeparatedByString(component, "=");
        if (parts.size() < 2) continue;
        // "a=1&b&a=2=3" gives {a: 2}: "b" has no second part, the later "a" overwrites the first,
        // and the "3" is dropped.
        parameters[parts[0]] = parts[1];
    }
    return parameters;
}

bool isCalledFromVomo(const URL& url) {
    const auto& query = url.query();
    // A plain substring search, so the marker also counts inside a longer key or value.
    return query && query->find(kVomoCallbackMarker) != std::string::npos;
}

std::string SPXRemoteImageKey(const URL& url, std::string_view scope) {
    return std::string(scope) + "/" + url.absoluteString();
}

std::optional<Data> getAttachmentFileFromRemoteWithRetryCount(const URL& url, std::size_t retryCount) {
    URLRequest request(url);
    request.setHTTPShouldUsePipelining(true);
    // retryCount + 1 attempts; the largest count wraps to none, as the unsigned sum does.
    const std::size_t attempts = retryCount + 1;
    // Attempts follow each other without a pause, and every kind of failure is retried alike, a
    // 404 as much as a lost connection.
    for (std::size_t i = 0; i < attempts; ++i) {
        if (auto data = attempt(request)) return data;
    }
    return std::nullopt;
}

std::optional<Data> getAttachmentFileFromRemote(const URL& url) { return getAttachmentFileFromRemoteWithRetryCount(url, 0); }

std::optional<URL> URLWithStringOrNil(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    return URL::URLWithString(*text);
}

std::optional<URL> URLWithUnescapedString(std::string_view text) {
    return URL::URLWithString(platform::foundation::stringByAddingPercentEscapes(text));
}

std::optional<URL> URLWithStringIfNotNil(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    // The text is tried as it stands first, because the escaping below would also turn the ":" and
    // "/" of a valid address into "%3A" and "%2F".
    if (auto url = URL::URLWithString(*text)) return url;
    return URL::URLWithString(NSStringSPXAdditions::stringByAddingPercentEscapes(*text));
}

namespace {

// RFC 3986's removal of "." and ".." segments from a path, as the phone's standardised URL
// does it; a ".." above the root is dropped.
std::string removeDotSegments(std::string_view path) {
    std::string output;
    std::string input(path);
    // Each pass shortens the input, which is what ends the loop. For "/x/../y", "/x" moves to the
    // output, "/../y" then becomes "/y" and takes "/x" back out, and the result is "/y".
    while (!input.empty()) {
        if (input.starts_with("../")) input.erase(0, 3);
        else if (input.starts_with("./")) input.erase(0, 2);
        else if (input.starts_with("/./")) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.starts_with("/../") || input == "/..") {
            // Keeps the slash that follows the dots, so the remaining input still starts a
            // segment; a closing "/.." leaves "/" and so a trailing slash.
            input = input.size() == 3 ? "/" : input.substr(3);
            const auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") input.clear();
        else {
            // The search starts at 1 so that a leading slash moves together with its segment
            // instead of being found as the end of an empty one.
            const auto next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    // A relative path stays relative.
    if (!path.starts_with('/') && output.starts_with('/')) output.erase(0, 1);
    return output;
}

}  // namespace

std::string normalizedString(const URL& url) {
    const std::string& text = url.absoluteString();
    // Where the scheme, the authority and the path end.
    std::size_t start = 0;
    if (url.scheme()) {
        start = url.scheme()->size() + 1;
        if (text.compare(start, 2, "//") == 0) start += 2;
    }
    std::size_t pathStart = start;
    // Only a URL with "//" has an authority to step over; in "mailto:" addresses the path begins
    // right after the colon. The min turns npos into the text's end.
    if (url.scheme() && start == url.scheme()->size() + 3) pathStart = std::min(text.find_first_of("/?#", start), text.size());
    const std::size_t pathEnd = std::min(text.find_first_of("?#", pathStart), text.size());
    return text.substr(start, pathStart - start) + removeDotSegments(text.substr(pathStart, pathEnd - pathStart)) +
           text.substr(pathEnd);
}

std::optional<URL> servedLinkAddress(const std::string& key) {
    const auto servers = platform::net::ServerConfiguration::current();
    return servedLinkAddress(key, servers.noticeTermsServer.value_or(servers.helpSite));
}

std::optional<URL> servedLinkAddress(const std::string& key, const std::string& server) {
    const auto localised = URL::URLWithString(SPXLocalizedString(key));
    if (!localised || !localised->scheme() || !localised->host()) return std::nullopt;
    // The path, query and fragment as written (a trailing "/" included).
    const std::string& text = localised->absoluteString();
    const auto authority = text.find("://");
    const auto rest = authority == std::string::npos ? std::string::npos : text.find_first_of("/?#", authority + 3);
    return URL::URLWithString(server + (rest == std::string::npos ? "/" : text.substr(rest)));
}

}  // namespace NSURLSPXAdditions
