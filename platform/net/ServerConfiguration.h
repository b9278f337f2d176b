// platform::net::ServerConfiguration: the addresses of the servers the system talks to, so that
// by default nothing leaves this machine. The maker's servers are stand-ins started on 127.0.0.1
// (tools/content-server); the defaults name fixed local ports, and tests and the tour point the
// values at the servers they start.
//
// Each value can be changed, later sources winning:
// 1. The JSON file at SNAPORA_CONFIG (see foundation::DeviceProfile), keys:
//      "contentServer", "logServer", "resourceBase", "previousResourceBase",
//      "secureContentServer", "helpSite", "blogSite", "cookieDomain", "caBundle" (texts),
//      "noticeServer", "noticePageServer", "noticeHelpServer", "noticeTermsServer",
//      "legacyNoticeServer", "vomoChannelServer", "vomoObjectStoreServer",
//      "vomoObjectStoreServiceId" (texts), "noticeSlots" (an object of slot name to text, below).
// 2. Environment variables:
//      SNAPORA_CONTENT_SERVER          API server, plain HTTP, scheme and host[:port], no path
//      SNAPORA_LOG_SERVER              log server, the same form
//      SNAPORA_RESOURCE_BASE           resource base: scheme, host and folder, no trailing "/"
//      SNAPORA_PREVIOUS_RESOURCE_BASE  the older resource base the caches treat as the same
//      SNAPORA_SECURE_CONTENT_SERVER   API server over HTTPS (base of the block-style client)
//      SNAPORA_HELP_SITE               help web site, scheme and host
//      SNAPORA_BLOG_SITE               the app's blog, scheme and host (the help site when unset)
//      SNAPORA_COOKIE_DOMAIN           the servers' cookie domain
//      SNAPORA_CA_BUNDLE               a PEM file of the certificate authorities HTTPS trusts in
//                                      place of the system's (for local test servers); checks of
//                                      the certificate and the host name stay on whatever it says
//      SNAPORA_NOTICE_SERVER           notice service API host over HTTPS (scheme, host[:port])
//      SNAPORA_NOTICE_PAGE_SERVER      its notice board pages
//      SNAPORA_NOTICE_HELP_SERVER      its help pages
//      SNAPORA_NOTICE_TERMS_SERVER     its terms pages
//      SNAPORA_LEGACY_NOTICE_SERVER    the older notice service (one base URL for every phase)
//      SNAPORA_VOMO_CHANNEL_SERVER     the messenger's channel API host (scheme, host[:port]); its
//                                      environments live below it at "/v1/", "/beta/v1/", "/rc/v1/"
//      SNAPORA_VOMO_OBJECT_STORE_SERVER  the messenger's object store (scheme, host[:port])
//      SNAPORA_VOMO_OBJECT_STORE_SERVICE_ID  the service id of its upload paths
// 3. overrideForTesting().
// A URL value that is not an http or https URL is ignored with one log line. Trailing "/" are
// dropped. Thread-safe; current() answers a copy read once and kept until resetForTesting().
// Tests: tests/platform/net/ServerConfigurationTest.cpp
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::net {

struct ServerConfiguration {
    std::string contentServer = "http://127.0.0.1:8181";
    std::string logServer = "http://127.0.0.1:8182";
    std::string resourceBase = "http://127.0.0.1:8181/res";
    std::string previousResourceBase = "http://localhost:8181/res";
    std::string secureContentServer = "https://127.0.0.1:443";
    std::string helpSite = "http://127.0.0.1:8181";
    // The app's blog; the help site serves it when unset.
    std::optional<std::string> blogSite;
    std::string cookieDomain = "127.0.0.1";
    std::optional<std::string> caBundle;

    // The notice service. It has host slots by kind ("api", "notice", "help", "terms"), host
    // family ("partner", "messenger") and phase ("alpha", "beta", "real"), plus one sandbox slot
    // per kind. One value per kind serves every family and phase; a slot named
    // "<kind>/<family>/<phase>" or "<kind>/sandbox" in noticeSlots wins over it. Unset values
    // stay unset: nothing is contacted for them.
    std::optional<std::string> noticeServer;
    std::optional<std::string> noticePageServer;
    std::optional<std::string> noticeHelpServer;
    std::optional<std::string> noticeTermsServer;
    std::map<std::string, std::string> noticeSlots;
    std::optional<std::string> legacyNoticeServer;
    // The messenger's channel API (nothing answers there unless a test or the tour starts it).
    std::string vomoChannelServer = "https://127.0.0.1:8443";
    // The messenger's object store, where photos sent to friends are uploaded, and the service
    // id its upload paths carry.
    std::string vomoObjectStoreServer = "https://127.0.0.1:8444";
    std::string vomoObjectStoreServiceId = "snapora";

    // The value of one notice host slot (see above); nullopt when unset.
    std::optional<std::string> noticeHost(const std::string& kind, const std::string& family,
                                          const std::string& phase) const;

    static ServerConfiguration current();
    // Defaults, then the configuration file, then the environment.
    static ServerConfiguration load();
    static void overrideForTesting(ServerConfiguration configuration);
    // Forgets the kept copy and any override; the next current() reads file and environment again.
    static void resetForTesting();
};

}  // namespace platform::net
