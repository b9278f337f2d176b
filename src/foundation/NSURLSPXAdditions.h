// NSURLSPXAdditions: the app's URL helpers. Reading the query of a URL another app opened this
// one with, telling whether the messenger called, naming remote images in the disk caches, and
// fetching a remote file synchronously with retries (net/NSURLSPXAdditions+Remote.h adds the fetch
// into the disk cache).
// All but the fetch are stateless and quick; the fetch blocks its (background) caller.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace NSURLSPXAdditions {

using platform::foundation::Data;
using platform::foundation::URL;
using QueryParameters = std::map<std::string, std::string, std::less<>>;

// The query as key-value texts exactly as written (no percent decoding, no plus-to-blank):
// split at "&", each piece at "=", pieces without "=" skipped, parts after a second "="
// dropped, a repeated key's last value kept. nullopt when the URL has no query.
std::optional<QueryParameters> paramDict(const URL& url);

// YES when the query contains "vomocallback" (case-sensitive, keys and values alike).
bool isCalledFromVomo(const URL& url);

// "<scope>/<the URL's text>": the key of a remote image in the given cache scope.
std::string SPXRemoteImageKey(const URL& url, std::string_view scope);

// The address a terms or privacy link opens: the localised text of its key ("terms_of_use_url",
// "privacy_policy_url") with the maker's host replaced by the configured terms server
// (SNAPORA_NOTICE_TERMS_SERVER), else the help site, so that the page comes from a server this
// machine runs; the path, query and fragment as written. nullopt when the text is no URL.
std::optional<URL> servedLinkAddress(const std::string& key);
// The same with the given server (scheme, host[:port]) in place of the maker's host.
std::optional<URL> servedLinkAddress(const std::string& key, const std::string& server);

// The body of the URL, or nullopt. Up to retryCount + 1 attempts one after the other (the
// largest count makes none); an attempt succeeds only with no transport error, status 200, an
// announced length above 0 and a body of exactly that length, so an unknown length (a chunked
// or compressed body) or a short body never succeeds. Each attempt may take the default
// time-out of 60 seconds of silence.
std::optional<Data> getAttachmentFileFromRemoteWithRetryCount(const URL& url, std::size_t retryCount);
// The same with no retry.
std::optional<Data> getAttachmentFileFromRemote(const URL& url);

// A URL from a non-empty text; nullopt otherwise or when the text is no valid URL.
std::optional<URL> URLWithStringOrNil(std::optional<std::string_view> text);
// A URL from a text with its illegal characters (blanks, non-ASCII...) escaped first.
std::optional<URL> URLWithUnescapedString(std::string_view text);
// A URL from a non-empty text; when the text is no valid URL, one more try with the text
// escaped as NSStringSPXAdditions::stringByAddingPercentEscapes escapes it.
std::optional<URL> URLWithStringIfNotNil(std::optional<std::string_view> text);

// The standardised URL's text ("." and ".." path segments resolved) without its scheme and
// the ":" and "//" after it: "http://a.com/x/../y?q" gives "a.com/y?q". A URL without a
// scheme answers its whole standardised text.
std::string normalizedString(const URL& url);

}  // namespace NSURLSPXAdditions
