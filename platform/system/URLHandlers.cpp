#include "platform/system/URLHandlers.h"

#include <gio/gio.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLConnectionDelegate.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/Application.h"

namespace platform::system {

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(text.begin());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

std::string lowercase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One hand-over: follows no redirect itself, so the app's answer URL can be read.
class HandOver : public platform::net::URLConnectionDelegate, public platform::foundation::Object {
public:
    explicit HandOver(std::string endpoint) : endpoint_(std::move(endpoint)) {}

    std::optional<platform::net::URLRequest> connection_willSendRequest_redirectResponse(
        platform::net::URLConnection&, const platform::net::URLRequest& request,
        const platform::net::HTTPURLResponse* redirectResponse) override {
        if (redirectResponse) return std::nullopt;
        return request;
    }
    void connection_didReceiveResponse(platform::net::URLConnection&, const platform::net::HTTPURLResponse& response) override {
        const auto location = response.valueForHTTPHeaderField("Location");
        if (response.statusCode() < 300 || response.statusCode() >= 400 || !location) {
            platform::foundation::log("URL handler " + endpoint_ + " answered " + std::to_string(response.statusCode()));
            return;
        }
        const auto url = platform::foundation::URL::URLWithString(*location);
        const auto scheme = url && url->scheme() ? lowercase(*url->scheme()) : "";
        if (!url || platform::ui::Application::declaredSchemes().count(scheme) == 0) {
            platform::foundation::log("URL handler " + endpoint_ + " sent back a URL this application does not take: " + *location);
            return;
        }
        auto& application = platform::ui::Application::sharedApplication();
        application.simulateEnterBackground();
        application.simulateEnterForeground(*url);
    }
    void connection_didFailWithError(platform::net::URLConnection&, const platform::foundation::Error& error) override {
        platform::foundation::log("URL handler " + endpoint_ + " failed: " + error.localizedDescription());
        self_.reset();
    }
    void connectionDidFinishLoading(platform::net::URLConnection&) override { self_.reset(); }

    // The delegate is held weakly by its connection: it keeps itself until the load ends.
    std::shared_ptr<HandOver> self_;

private:
    std::string endpoint_;
};

// What the application's opener serves: the endpoints and whether the desktop takes the rest.
struct Routes {
    std::map<std::string, std::string> endpoints;
    bool desktop = false;
    // The registry's schemes handed to the desktop (given back by resetForTesting).
    std::set<std::string> lent;
};

// The registry's schemes that stand for other apps (the browser, the store, mail, the phone and
// messages): at a desktop they are its applications'. This application's own ("app-settings"
// and the declared schemes) stay with it.
const std::set<std::string>& otherAppsSchemes() {
    static const std::set<std::string> schemes{"http", "https", "itms", "itms-apps", "itms-appss", "mailto", "tel", "sms"};
    return schemes;
}

// The store's links name its web pages under another scheme: the same host and path over HTTPS.
bool isStoreScheme(const std::string& scheme) { return scheme == "itms" || scheme == "itms-apps" || scheme == "itms-appss"; }

bool desktopTakes(const std::string& scheme) {
    if (URLHandlers::desktopHasHandlerForScheme(scheme)) return true;
    return isStoreScheme(scheme) && URLHandlers::desktopHasHandlerForScheme("https");
}

// The URL as the desktop opens it: a store link without a store application becomes its web page.
std::string desktopAddress(const platform::foundation::URL& url, const std::string& scheme) {
    const std::string address = url.absoluteString();
    if (!isStoreScheme(scheme) || URLHandlers::desktopHasHandlerForScheme(scheme)) return address;
    const auto colon = address.find(':');
    return colon == std::string::npos ? address : "https" + address.substr(colon);
}

Routes& routes() {
    static Routes shared;
    return shared;
}

void openAtEndpoint(const platform::foundation::URL& url, const std::string& endpoint) {
    const auto query = url.query();
    const auto address = platform::foundation::URL::URLWithString(endpoint + (query && !query->empty() ? "?" + *query : ""));
    if (!address) return;
    platform::net::URLRequest request(*address);
    auto handOver = std::make_shared<HandOver>(endpoint);
    handOver->self_ = handOver;
    platform::net::URLConnection::initWithRequest_delegate_startImmediately(request, handOver, true);
}

void openOnDesktop(const std::string& address) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        platform::foundation::log("The desktop could not open " + address + ": " +
                                  (error && error->message ? error->message : "no application"));
    }
    if (error) g_error_free(error);
}

// Points the application at the routes as they are now.
void applyRoutes() {
    auto& application = platform::ui::Application::sharedApplication();
    for (const auto& [scheme, endpoint] : routes().endpoints) application.installURLScheme(scheme);
    if (routes().desktop) {
        // Other apps' schemes answer as the desktop's applications do, so a link the desktop
        // cannot open is reported as such instead of being dropped.
        for (const auto& scheme : otherAppsSchemes()) {
            if (routes().endpoints.count(scheme) || !application.isRegisteredScheme(scheme)) continue;
            application.uninstallURLScheme(scheme);
            routes().lent.insert(scheme);
        }
    }
    application.setSchemeResolver(routes().desktop ? [](const std::string& scheme) {
        return desktopTakes(scheme);
    } : platform::ui::Application::SchemeResolver());
    application.setURLOpener([](const platform::foundation::URL& url) {
        const auto scheme = url.scheme() ? lowercase(*url.scheme()) : "";
        const auto found = routes().endpoints.find(scheme);
        if (found != routes().endpoints.end()) {
            openAtEndpoint(url, found->second);
            return;
        }
        // The registry's own schemes and this application's stay recorded only; at a desktop the
        // others (web, store, mail, ...) are its applications'.
        if (routes().desktop && !platform::ui::Application::sharedApplication().isRegisteredScheme(scheme))
            openOnDesktop(desktopAddress(url, scheme));
    });
}

}  // namespace

std::map<std::string, std::string> URLHandlers::parse(const std::string& configuration) {
    std::map<std::string, std::string> handlers;
    std::size_t start = 0;
    while (start <= configuration.size()) {
        const auto end = configuration.find(',', start);
        const std::string pair = trimmed(configuration.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? configuration.size() + 1 : end + 1;
        if (pair.empty()) continue;
        const auto equals = pair.find('=');
        const std::string scheme = equals == std::string::npos ? "" : lowercase(trimmed(pair.substr(0, equals)));
        const std::string endpoint = equals == std::string::npos ? "" : trimmed(pair.substr(equals + 1));
        if (scheme.empty() || (endpoint.rfind("http://", 0) != 0 && endpoint.rfind("https://", 0) != 0)) {
            platform::foundation::log("URL handler skipped: " + pair);
            continue;
        }
        handlers[scheme] = endpoint;
    }
    return handlers;
}

void URLHandlers::install(const std::string& configuration) {
    auto handlers = parse(configuration);
    if (handlers.empty()) return;
    for (auto& [scheme, endpoint] : handlers) routes().endpoints[scheme] = endpoint;
    applyRoutes();
}

void URLHandlers::useDesktopSchemes() {
    routes().desktop = true;
    applyRoutes();
}

bool URLHandlers::desktopHasHandlerForScheme(const std::string& scheme) {
    if (scheme.empty()) return false;
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!info) return false;
    g_object_unref(info);
    return true;
}

void URLHandlers::resetForTesting() {
    auto& application = platform::ui::Application::sharedApplication();
    for (const auto& scheme : routes().lent) application.installURLScheme(scheme);
    routes() = Routes();
    application.setURLOpener(nullptr);
    application.setSchemeResolver(nullptr);
}

void URLHandlers::installFromEnvironment() {
    const char* configuration = std::getenv("SNAPORA_URL_HANDLERS");
    if (configuration) install(configuration);
}

}  // namespace platform::system
