#pragma once

#include <string>

#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {
class URLRequest;
}

// Cookie headers of the statistics library, carrying TalloUtil's browser identifier:
// - cookieHeaders_domain: the header fields of one cookie "<name>=<browser id>" ({"Cookie": ...});
//   empty while no identifier is known (a cookie without a value says nothing);
// - addTrack_domain / addTrack(name) (the configured cookie domain) / addTrack() ("UDID"): adds
//   those fields to the request, other headers staying;
// - appendTrack: adds a field "UDID" whose value is the browser identifier, when there is one.
// Tests: tests/stats/TalloAdditionsTest.cpp
namespace NSMutableURLRequestTalloAdditions {
platform::net::HTTPHeaderFields cookieHeaders_domain(platform::net::URLRequest& request, const std::string& name,
                                                     const std::string& domain);
void addTrack_domain(platform::net::URLRequest& request, const std::string& name, const std::string& domain);
void addTrack(platform::net::URLRequest& request, const std::string& name);
void addTrack(platform::net::URLRequest& request);
void appendTrack(platform::net::URLRequest& request);
}  // namespace NSMutableURLRequestTalloAdditions
