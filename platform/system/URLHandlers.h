// platform::system::URLHandlers: other apps standing behind URL schemes, as web endpoints. The
// configuration "scheme=URL[,scheme=URL...]" (SNAPORA_URL_HANDLERS) installs each scheme, so
// canOpenURL answers YES, and sends every URL opened with it to its endpoint as a GET of
// "<endpoint>?<the URL's query>". An
// answer that redirects to a scheme this application declares comes back as an app sends it:
// the application goes to the background, returns to the foreground with that URL, and becomes
// active. Any other answer, or a failure, is only logged.
// With the desktop's schemes on (the app in its window), a scheme neither the registry nor the
// endpoints know goes to the desktop application registered for "x-scheme-handler/<scheme>"
// (GIO, from the XDG folders' mimeinfo.cache and the user's choices): canOpenURL answers YES
// when there is one, and openURL launches it with the URL. The registry's schemes of other apps
// (web, store, mail, phone, messages) are then the desktop's too: a web link goes to the
// desktop's browser, a store link ("itms-apps://host/path") without a store application to the
// browser as the store's web page ("https://host/path"), and where the desktop has no
// application canOpenURL and openURL answer NO, so the caller can say the link cannot open.
// Main thread (the answers arrive on the main run loop).
// Tests: tests/platform/system/URLHandlersTest.cpp
#pragma once

#include <map>
#include <string>

namespace platform::system {

class URLHandlers {
public:
    // "scheme=URL" pairs separated by commas; malformed pairs and non-HTTP endpoints are skipped
    // with a log line.
    static std::map<std::string, std::string> parse(const std::string& configuration);
    // Installs the handlers of the configuration (nothing when it is empty).
    static void install(const std::string& configuration);
    // install() with SNAPORA_URL_HANDLERS.
    static void installFromEnvironment();
    // Hands schemes nothing else takes to the desktop's applications.
    static void useDesktopSchemes();
    // Whether the desktop has an application for the scheme.
    static bool desktopHasHandlerForScheme(const std::string& scheme);
    // Forgets the endpoints and the desktop's schemes.
    static void resetForTesting();
};

}  // namespace platform::system
