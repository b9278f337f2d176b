/*
 * Puts the identifier from TalloUtil::NNBforLcs on a request, as a cookie through addTrack or as a
 * plain header through appendTrack. The shorter addTrack forms fill in the name and domain and end
 * in cookieHeaders_domain, which builds the cookie. With an empty identifier both ways leave the
 * request unchanged.
 */
#include "stats/NSMutableURLRequestTalloAdditions.h"

#include "platform/net/HTTPCookie.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLRequest.h"
#include "stats/TalloUtil.h"

namespace NSMutableURLRequestTalloAdditions {

using platform::foundation::Dictionary;
using platform::foundation::Value;

// The request itself is not used; the headers depend only on the name, the domain and the
// identifier.
platform::net::HTTPHeaderFields cookieHeaders_domain(platform::net::URLRequest&, const std::string& name,
                                                     const std::string& domain) {
    const std::string nnb = TalloUtil::NNBforLcs();
    if (nnb.empty() || name.empty()) return {};
    Dictionary properties;
    properties[platform::net::kHTTPCookieName] = Value(name);
    properties[platform::net::kHTTPCookieValue] = Value(nnb);
    properties[platform::net::kHTTPCookieDomain] = Value(domain.empty() ? std::string("localhost") : domain);
    properties[platform::net::kHTTPCookiePath] = Value("/");
    const auto cookie = platform::net::HTTPCookie::cookieWithProperties(properties);
    if (!cookie) return {};
    return platform::net::HTTPCookie::requestHeaderFieldsWithCookies({*cookie});
}

void addTrack_domain(platform::net::URLRequest& request, const std::string& name, const std::string& domain) {
    // An empty name or a cookie that could not be made gives no headers, so the loop then sets
    // nothing.
    for (const auto& [field, value] : cookieHeaders_domain(request, name, domain))
        request.setValue_forHTTPHeaderField(value, field);
}

void addTrack(platform::net::URLRequest& request, const std::string& name) {
    // The domain is read from the current configuration at each call.
    addTrack_domain(request, name, platform::net::ServerConfiguration::current().cookieDomain);
}

void addTrack(platform::net::URLRequest& request) { addTrack(request, "UDID"); }

void appendTrack(platform::net::URLRequest& request) {
    const std::string nnb = TalloUtil::NNBforLcs();
    if (!nnb.empty()) request.setValue_forHTTPHeaderField(nnb, "UDID");
}

}  // namespace NSMutableURLRequestTalloAdditions
