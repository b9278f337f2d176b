#include "platform/net/HTTPCookieStorage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

namespace platform::net {

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::URL;
using json = nlohmann::json;

struct HTTPCookieStorage::State {
    mutable std::mutex mutex;
    bool loaded = false;
    std::vector<HTTPCookie> cookies;
    HTTPCookieAcceptPolicy policy = HTTPCookieAcceptPolicy::Always;
};

namespace {

// File form of one lasting cookie; dates as seconds since 1970.
json cookieToJSON(const HTTPCookie& cookie) {
    return json{{"name", cookie.name()},
                {"value", cookie.value()},
                {"domain", cookie.domain()},
                {"path", cookie.path()},
                {"expires", cookie.expiresDate()->timeIntervalSince1970()},
                {"secure", cookie.isSecure()},
                {"httpOnly", cookie.isHTTPOnly()}};
}

// Reads one stored cookie. The file may have been edited, damaged or written by an older build:
// an entry that is not an object, has no expiry, or holds a member of the wrong type is dropped
// (with the reason in `problem`) so the other cookies still load; nothing here may throw.
std::optional<HTTPCookie> cookieFromJSON(const json& item, std::string& problem) {
    if (!item.is_object()) {
        problem = "an entry is not an object";
        return std::nullopt;
    }
    const auto member = [&](const char* key) -> const json* {
        const auto found = item.find(key);
        return found == item.end() || found->is_null() ? nullptr : &*found;
    };
    const auto wrongType = [&](const char* key) {
        problem = std::string("\"") + key + "\" is " + item[key].type_name();
        return std::nullopt;
    };
    Dictionary properties;
    for (const auto& [key, property] : {std::pair{"name", kHTTPCookieName}, std::pair{"value", kHTTPCookieValue},
                                        std::pair{"domain", kHTTPCookieDomain}, std::pair{"path", kHTTPCookiePath}}) {
        const json* found = member(key);
        if (found && !found->is_string()) return wrongType(key);
        properties[property] = found ? found->get<std::string>() : std::string();
    }
    const json* expires = member("expires");
    if (!expires) {
        problem = "an entry has no \"expires\"";
        return std::nullopt;
    }
    if (!expires->is_number()) return wrongType("expires");
    properties[kHTTPCookieExpires] = Date::withTimeIntervalSince1970(expires->get<double>());
    for (const auto& [key, property] : {std::pair{"secure", kHTTPCookieSecure}, std::pair{"httpOnly", kHTTPCookieHTTPOnly}}) {
        const json* found = member(key);
        if (found && !found->is_boolean()) return wrongType(key);
        if (found && found->get<bool>()) properties[property] = "TRUE";
    }
    auto cookie = HTTPCookie::cookieWithProperties(properties);
    if (!cookie) problem = "an entry is not a valid cookie";
    return cookie;
}

// Drops the cookies over the limits: the list is in the order cookies were stored, so the
// oldest of a domain (or of all) is the first one found. `countOf(domain)` points at the count of
// a domain that may be over its limit (nullptr for one that cannot be). Answers whether a lasting
// cookie went.
template <class CountOf>
bool dropOverLimits(std::vector<HTTPCookie>& cookies, CountOf countOf) {
    std::size_t total = cookies.size();
    bool lasting = false;
    auto kept = cookies.begin();
    for (auto it = cookies.begin(); it != cookies.end(); ++it) {
        std::size_t* count = countOf(it->domain());
        if ((count && *count > HTTPCookieStorage::kMaxCookiesPerDomain) || total > HTTPCookieStorage::kMaxCookies) {
            if (count) --*count;
            --total;
            lasting = lasting || !it->isSessionOnly();
            continue;
        }
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    cookies.erase(kept, cookies.end());
    return lasting;
}

// Keeps the limits over the whole list (a file read). Answers whether a lasting cookie went.
bool trimLocked(HTTPCookieStorage::State& state) {
    std::unordered_map<std::string, std::size_t> perDomain;
    for (const HTTPCookie& cookie : state.cookies) ++perDomain[cookie.domain()];
    if (state.cookies.size() <= HTTPCookieStorage::kMaxCookies &&
        std::none_of(perDomain.begin(), perDomain.end(),
                     [](const auto& entry) { return entry.second > HTTPCookieStorage::kMaxCookiesPerDomain; })) {
        return false;
    }
    return dropOverLimits(state.cookies, [&](const std::string& domain) { return &perDomain[domain]; });
}

void loadLocked(HTTPCookieStorage::State& state) {
    if (state.loaded) return;
    state.loaded = true;
    state.cookies.clear();
    const std::string path = HTTPCookieStorage::storagePath();
    const auto data = FileManager::defaultManager().contentsAtPath(path);
    if (!data) return;
    const bool tooDeep = platform::foundation::JSONSerialization::nestsTooDeep(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    const json root = tooDeep ? json() : json::parse(data->begin(), data->end(), nullptr, /*allow_exceptions=*/false);
    if (!root.is_array()) {
        platform::foundation::log("HTTPCookieStorage: " + path + " is damaged; starting without cookies");
        return;
    }
    const Date now = Date::now();
    for (const json& item : root) {
        std::string problem;
        auto cookie = cookieFromJSON(item, problem);
        if (!cookie) {
            platform::foundation::log("HTTPCookieStorage: dropping a stored cookie from " + path + ": " + problem);
            continue;
        }
        if (!cookie->isExpiredAt(now)) state.cookies.push_back(std::move(*cookie));
    }
    if (trimLocked(state)) {
        platform::foundation::log("HTTPCookieStorage: " + path + " holds more cookies than kept; the oldest were dropped");
    }
}

void saveLocked(const HTTPCookieStorage::State& state) {
    json root = json::array();
    const Date now = Date::now();
    for (const HTTPCookie& cookie : state.cookies) {
        if (cookie.isSessionOnly() || cookie.isExpiredAt(now)) continue;
        // Servers may send bytes that are not UTF-8, which JSON cannot hold: such a cookie lives
        // for this run only rather than making the whole file unwritable.
        json item = cookieToJSON(cookie);
        try {
            (void)item.dump();
        } catch (const json::exception&) {
            platform::foundation::log("HTTPCookieStorage: not keeping cookie \"" + cookie.name() + "\" of " + cookie.domain() +
                                      " on disk: it is not UTF-8 text");
            continue;
        }
        root.push_back(std::move(item));
    }
    const std::string path = HTTPCookieStorage::storagePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    FileManager& files = FileManager::defaultManager();
    files.createDirectoryAtPath(folder, true);
    const std::string text = root.dump();
    platform::foundation::Error error;
    if (!files.writeDataAtomically(path, platform::foundation::Data(text.begin(), text.end()), &error)) {
        platform::foundation::log("HTTPCookieStorage: cannot write " + path + ": " + error.localizedDescription());
    }
}

// Stores one cookie; answers whether a lasting cookie changed (so the file must be written).
bool setLocked(HTTPCookieStorage::State& state, const HTTPCookie& cookie) {
    bool lastingChanged = !cookie.isSessionOnly();
    auto same = std::find_if(state.cookies.begin(), state.cookies.end(), [&](const HTTPCookie& c) { return c.isSameCookieAs(cookie); });
    if (same != state.cookies.end()) {
        lastingChanged = lastingChanged || !same->isSessionOnly();
        state.cookies.erase(same);
    }
    if (cookie.isExpiredAt(Date::now())) return lastingChanged;
    state.cookies.push_back(cookie);
    // The store kept the limits before this cookie, so only its domain, or the whole, can be over
    // them now: the same trim as a full one, without recounting every domain on each cookie a
    // page sets.
    const std::string& domain = cookie.domain();
    auto inDomain = static_cast<std::size_t>(std::count_if(state.cookies.begin(), state.cookies.end(),
                                                           [&](const HTTPCookie& c) { return c.domain() == domain; }));
    if (state.cookies.size() > HTTPCookieStorage::kMaxCookies || inDomain > HTTPCookieStorage::kMaxCookiesPerDomain) {
        const bool lastingWent = dropOverLimits(state.cookies, [&](const std::string& other) -> std::size_t* {
            return other == domain ? &inDomain : nullptr;
        });
        lastingChanged = lastingChanged || lastingWent;
    }
    return lastingChanged;
}

}  // namespace

HTTPCookieStorage::HTTPCookieStorage() : state_(std::make_unique<State>()) {}
HTTPCookieStorage::~HTTPCookieStorage() = default;

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage() {
    static HTTPCookieStorage* storage = new HTTPCookieStorage();
    return *storage;
}

std::string HTTPCookieStorage::storagePath() {
    return platform::foundation::Sandbox::current().home() + "/Library/Cookies/Cookies.json";
}

void HTTPCookieStorage::resetForTesting() {
    State& state = *sharedHTTPCookieStorage().state_;
    std::lock_guard lock(state.mutex);
    state.loaded = false;
    state.cookies.clear();
    state.policy = HTTPCookieAcceptPolicy::Always;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    const Date now = Date::now();
    std::vector<HTTPCookie> result;
    for (const HTTPCookie& cookie : state_->cookies) {
        if (!cookie.isExpiredAt(now)) result.push_back(cookie);
    }
    return result;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    const Date now = Date::now();
    std::vector<HTTPCookie> result;
    for (const HTTPCookie& cookie : state_->cookies) {
        if (cookie.matchesURL(url, now)) result.push_back(cookie);
    }
    // Longer paths first; among equal paths, the order in which they were stored.
    std::stable_sort(result.begin(), result.end(),
                     [](const HTTPCookie& a, const HTTPCookie& b) { return a.path().size() > b.path().size(); });
    return result;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    if (state_->policy == HTTPCookieAcceptPolicy::Never) return;
    if (setLocked(*state_, cookie)) saveLocked(*state_);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    auto same = std::find_if(state_->cookies.begin(), state_->cookies.end(), [&](const HTTPCookie& c) { return c.isSameCookieAs(cookie); });
    if (same == state_->cookies.end()) return;
    const bool lasting = !same->isSessionOnly();
    state_->cookies.erase(same);
    if (lasting) saveLocked(*state_);
}

void HTTPCookieStorage::setCookies_forURL_mainDocumentURL(const std::vector<HTTPCookie>& cookies, const URL& url,
                                                          const std::optional<URL>& mainDocumentURL) {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    if (state_->policy == HTTPCookieAcceptPolicy::Never) return;
    bool changed = false;
    for (const HTTPCookie& cookie : cookies) {
        if (state_->policy == HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain && mainDocumentURL) {
            // The cookie must be one the main document's host could receive.
            std::string mainHost = mainDocumentURL->host().value_or("");
            for (auto& c : mainHost) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string& domain = cookie.domain();
            const bool fits = domain.starts_with('.') ? (mainHost == domain.substr(1) || mainHost.ends_with(domain))
                                                      : mainHost == domain;
            if (!fits) continue;
        }
        changed = setLocked(*state_, cookie) || changed;
    }
    if (changed) saveLocked(*state_);
}

std::size_t HTTPCookieStorage::deleteCookiesForDomain(std::string_view domain) {
    std::lock_guard lock(state_->mutex);
    loadLocked(*state_);
    bool lasting = false;
    const std::size_t before = state_->cookies.size();
    std::erase_if(state_->cookies, [&](const HTTPCookie& cookie) {
        if (cookie.domain() != domain) return false;
        lasting = lasting || !cookie.isSessionOnly();
        return true;
    });
    if (lasting) saveLocked(*state_);
    return before - state_->cookies.size();
}

HTTPCookieAcceptPolicy HTTPCookieStorage::cookieAcceptPolicy() const {
    std::lock_guard lock(state_->mutex);
    return state_->policy;
}

void HTTPCookieStorage::setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
    std::lock_guard lock(state_->mutex);
    state_->policy = policy;
}

}  // namespace platform::net
