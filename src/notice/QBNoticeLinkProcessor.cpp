/*
 * Decides what a tapped or loaded link leads to and gives the answer back as a command for the
 * calling screen to carry out. The entry method picks the board or the notice rules by link path;
 * both test the kit prefix first, cut it off and match the rest against fixed command words. Some
 * effects happen here before the command is returned: opening the system browser, storing the user
 * cookie and calling the delegate. In those cases the returned command is either a none command
 * or, after the cookie, a load command. No state is kept between calls.
 */
#include "notice/QBNoticeLinkProcessor.h"

#include <vector>

#include "notice/QBHTTPRequestCenter.h"
#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeManager.h"
#include "platform/foundation/Log.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/Application.h"

using platform::foundation::URL;

namespace {

// Without a delegate the link is dropped silently; the callers return a none command either way.
void toDelegate(const std::shared_ptr<QBNoticeDelegate>& delegate, const std::string& text) {
    if (delegate) delegate->moveToAppLinkURL(text);
}

// Tries the text as it stands first, so a link that is already escaped is not escaped twice. Only
// text that fails to parse is escaped and tried again, and the result can still be empty.
std::optional<URL> urlOf(const std::string& text) {
    if (auto url = URL::URLWithString(text)) return url;
    return URL::URLWithString(platform::foundation::stringByAddingPercentEscapes(text));
}

// The host of a trusted-list entry: the entries of the service's own hosts are base addresses.
std::string hostOf(const std::string& entry) {
    // An entry without "://" is taken as a bare host name and returned unchanged.
    if (entry.find("://") == std::string::npos) return entry;
    const auto url = URL::URLWithString(entry);
    return url && url->host() ? *url->host() : std::string();
}

}  // namespace

// An unknown path ends here with no effect, not even a delegate call. Every path other than board
// and unknown, including numbers outside the enum, gets the notice rules.
std::shared_ptr<QBNoticeCommand> QBNoticeLinkProcessor::processLinkWithURL_linkPath_noticeDelegate(
    const std::string& url, int linkPath, const std::shared_ptr<QBNoticeDelegate>& delegate) {
    if (linkPath == QBNoticeLinkPathUnknown) return QBNoticeCommand::noneCommand();
    if (linkPath == QBNoticeLinkPathBoard) return processBoardLinkWithURL_noticeDelegate(url, delegate);
    return processNotificationLinkWithURL_noticeDelegate(url, delegate);
}

std::shared_ptr<QBNoticeCommand> QBNoticeLinkProcessor::processBoardLinkWithURL_noticeDelegate(
    const std::string& url, const std::shared_ptr<QBNoticeDelegate>& delegate) {
    // In a board, ordinary links stay inside the page view, whereas the notice rules send web
    // links out to the browser.
    if (!isPIMScheme(url)) return QBNoticeCommand::loadCommandWithURL(url);
    const std::string command = URLByTrimmingPIMScheme(url);
    if (isOpenExternalBrowserPIMScheme(command)) {
        // The 8 skips "browser?". If the rest cannot be made into a URL nothing opens, yet the
        // link still counts as handled.
        if (auto target = urlOf(command.substr(8))) platform::ui::Application::sharedApplication().openURL(*target);
        return QBNoticeCommand::noneCommand();
    }
    if (isRequestUserInfoPIMScheme(command)) {
        const std::string rest = command.substr(12);
        const auto target = urlOf(rest);
        // This check must come before the cookie is set: it also guarantees that target and its
        // host exist, which the next line dereferences.
        if (!validateHostURL(target)) return QBNoticeCommand::noneCommand();
        setPIMUserInfoCookieWithDomain(*target->host());
        // The cookie is stored before the load command goes back, so that the page request can
        // already carry it.
        return QBNoticeCommand::loadCommandWithURL(rest);
    }
    if (isCloseViewControllerPIMScheme(command)) return QBNoticeCommand::closeCommand();
    toDelegate(delegate, command);
    return QBNoticeCommand::noneCommand();
}

std::shared_ptr<QBNoticeCommand> QBNoticeLinkProcessor::processNotificationLinkWithURL_noticeDelegate(
    const std::string& url, const std::shared_ptr<QBNoticeDelegate>& delegate) {
    if (isPIMScheme(url)) {
        const std::string command = URLByTrimmingPIMScheme(url);
        if (isOpenBoardViewControllerPIMScheme(command)) {
            // Splits the text after "board?" at each '&'. The loop pushes a piece before it can
            // stop, so pieces[0] exists even when nothing follows the question mark.
            std::vector<std::string> pieces;
            std::string rest = command.substr(6);
            std::size_t start = 0;
            while (true) {
                const auto amp = rest.find('&', start);
                pieces.push_back(rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
                if (amp == std::string::npos) break;
                start = amp + 1;
            }
            // Only exactly two pieces give a document id: "board?news&12" yields "news" and "12",
            // while "board?news" and "board?news&12&x" both yield "news" and "0".
            return QBNoticeCommand::openBoardCommandWithCategory_documentId(pieces[0], pieces.size() == 2 ? pieces[1] : "0");
        }
        toDelegate(delegate, command);
        return QBNoticeCommand::noneCommand();
    }
    if (url.starts_with("http://") || url.starts_with("https://") || url.starts_with("itms-apps")) {
        return QBNoticeCommand::openSafriCommandWithURL(url);
    }
    toDelegate(delegate, url);
    return QBNoticeCommand::noneCommand();
}

bool QBNoticeLinkProcessor::isPIMScheme(const std::string& text) { return text.starts_with("PIM://") || text.starts_with("pim://"); }
std::string QBNoticeLinkProcessor::URLByTrimmingPIMScheme(const std::string& text) { return text.size() > 6 ? text.substr(6) : ""; }
bool QBNoticeLinkProcessor::isOpenExternalBrowserPIMScheme(const std::string& c) { return c.starts_with("browser?"); }
bool QBNoticeLinkProcessor::isRequestUserInfoPIMScheme(const std::string& c) { return c.starts_with("pimuserinfo?"); }
bool QBNoticeLinkProcessor::isOpenBoardViewControllerPIMScheme(const std::string& c) { return c.starts_with("board?"); }
bool QBNoticeLinkProcessor::isCloseViewControllerPIMScheme(const std::string& c) { return c == "close"; }

// Requires https and an exact host match, so a subdomain of a listed host fails. Default entries
// are reduced to their host first; user entries are compared as written and must therefore be bare
// host names.
bool QBNoticeLinkProcessor::validateHostURL(const std::optional<URL>& url) {
    if (!url || url->scheme() != std::optional<std::string>("https") || !url->host()) return false;
    const std::string& host = *url->host();
    for (const auto& entry : QBNoticeCommonSettings::validDefaultHosts()) {
        if (hostOf(entry) == host) return true;
    }
    if (const auto hosts = QBNoticeCommonSettings::validUserHosts()) {
        for (const auto& entry : *hosts) {
            if (entry == host) return true;
        }
    }
    return false;
}

void QBNoticeLinkProcessor::setPIMUserInfoCookieWithDomain(const std::string& host) {
    auto pair = [](const char* name, const std::optional<std::string>& value) {
        // A missing setting is still sent, as in "userId:(null),". Each pair ends with a comma,
        // and moduleVer closes the list without one.
        return std::string(name) + ":" + value.value_or("(null)") + ",";
    };
    std::string value = pair("userId", QBNoticeCommonSettings::userId()) + pair("appId", QBNoticeCommonSettings::appId()) +
                        pair("appVer", QBNoticeCommonSettings::appVersion()) +
                        pair("platform", QBNoticeCommonSettings::platform()) +
                        pair("platformVer", QBNoticeCommonSettings::platformVersion()) +
                        pair("device", QBNoticeCommonSettings::deviceName()) +
                        pair("marketId", QBNoticeCommonSettings::marketCode()) +
                        pair("language", QBNoticeCommonSettings::language()) +
                        pair("country", QBNoticeCommonSettings::country()) + "moduleVer:" + QBHTTPRequestCenter::kModuleVersion;
    // The escaped set includes the ':' and ',' that join the pairs, so a reader has to unescape
    // the value before splitting it.
    const std::string escaped = platform::foundation::stringByAddingPercentEscapes(value, "", "!*'();:@&=+$,/?%#[]");
    auto& storage = platform::net::HTTPCookieStorage::sharedHTTPCookieStorage();
    // The policy belongs to the shared storage and stays in force after this call returns.
    storage.setCookieAcceptPolicy(platform::net::HTTPCookieAcceptPolicy::Always);
    platform::foundation::Dictionary properties;
    properties["Domain"] = host;
    properties["Name"] = "PIMUSERINFO";
    properties["Value"] = escaped;
    properties["Path"] = "/";
    // Secure keeps the cookie to https requests, in line with the scheme that validateHostURL
    // demands; Discard makes it last for the session only.
    properties["Secure"] = "TRUE";
    properties["Discard"] = "TRUE";
    if (auto cookie = platform::net::HTTPCookie::cookieWithProperties(properties)) storage.setCookie(*cookie);
}

// The numbers repeat the QBNoticeLinkPath values, so both lists must change together. A number
// outside them, such as 7, gives no name.
std::optional<std::string> QBNoticeLinkProcessor::convertLinkPath(int linkPath) {
    switch (linkPath) {
        case 0: return "forceUpdate";
        case 1: return "maintenance";
        case 2: return "update";
        case 3: return "system";
        case 4: return "page";
        case 5: return "banner";
        case 6: return "board";
        case 99: return "unknown";
        default: return std::nullopt;
    }
}
