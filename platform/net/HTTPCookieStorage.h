// HTTPCookieStorage: the process's cookie jar, kept in a file in the sandbox, with per-domain
// and total limits and a bounded Cookie header.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/net/HTTPCookie.h"

namespace platform::net {

// The phone's cookie accept policies, with its numbers.
enum class HTTPCookieAcceptPolicy { Always = 0, Never = 1, OnlyFromMainDocumentDomain = 2 };

// platform::net::HTTPCookieStorage: stands in for the phone's shared cookie storage.
// One store per process. Connections send the cookies that match a request (unless the request
// switches cookie handling off) and store the ones every response sets, redirects included.
// Reproduced: the list of cookies, the cookies for a URL (longest path first), setting and
//   deleting single cookies (a cookie replaces the one with the same name, domain and path; an
//   expired one only deletes it), setting a response's cookies with the accept policy (Never
//   refuses all; OnlyFromMainDocumentDomain refuses cookies whose domain does not match the main
//   document's host, when one is given), and persistence: cookies with an expiry survive a
//   restart in <home>/Library/Cookies/Cookies.json (written atomically after every change);
//   session-only cookies live until the process ends.
// Limits, as browsers keep them: at most kMaxCookiesPerDomain cookies per domain text and
//   kMaxCookies in all; past either, the cookie stored longest ago goes (in memory and, at the
//   next write, on disk). A file holding more is trimmed the same way when read.
// Added: deleteCookiesForDomain, which removes every cookie whose domain text is exactly the one
//   given (the logout of the content client needs it).
// Thread-safe. Tests: tests/platform/net/HTTPCookieStorageTest.cpp
class HTTPCookieStorage {
public:
    static constexpr std::size_t kMaxCookiesPerDomain = 180;
    static constexpr std::size_t kMaxCookies = 3000;

    static HTTPCookieStorage& sharedHTTPCookieStorage();

    ~HTTPCookieStorage();
    HTTPCookieStorage(const HTTPCookieStorage&) = delete;
    HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

    // Every stored cookie that has not expired.
    std::vector<HTTPCookie> cookies() const;
    std::vector<HTTPCookie> cookiesForURL(const platform::foundation::URL& url) const;
    void setCookie(const HTTPCookie& cookie);
    void deleteCookie(const HTTPCookie& cookie);
    void setCookies_forURL_mainDocumentURL(const std::vector<HTTPCookie>& cookies, const platform::foundation::URL& url,
                                           const std::optional<platform::foundation::URL>& mainDocumentURL);
    // Removes every cookie whose domain() equals `domain` exactly; answers how many went.
    std::size_t deleteCookiesForDomain(std::string_view domain);

    HTTPCookieAcceptPolicy cookieAcceptPolicy() const;
    void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy);

    // The file in the current sandbox that keeps the lasting cookies.
    static std::string storagePath();
    // Forgets what is in memory (session cookies included, as a restart would) and the accept
    // policy; the next call reads the file of the sandbox in force then.
    static void resetForTesting();

    struct State;

private:
    HTTPCookieStorage();
    std::unique_ptr<State> state_;
};

}  // namespace platform::net
