// QBNoticeLinkProcessor: turns every link the notice kit's screens meet into a QBNoticeCommand.
// Kit links start with "pim://" or "PIM://": in board pages "browser?", "pimuserinfo?" and
// "close" are commands; in notices "board?" is. Web and store links of notices open in the
// system browser; anything else goes to the application's notice delegate. "pimuserinfo?" hands
// the cookie "PIMUSERINFO" to a trusted https host (the service's own hosts, compared by host,
// and the configured user hosts).
// Class-level; main thread. Tests: tests/notice/QBNoticeLinkProcessorTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "notice/QBNoticeCommand.h"
#include "platform/foundation/URL.h"

class QBNoticeDelegate;

enum QBNoticeLinkPath : int {
    QBNoticeLinkPathForceUpdate = 0,
    QBNoticeLinkPathMaintenance = 1,
    QBNoticeLinkPathUpdate = 2,
    QBNoticeLinkPathSystem = 3,
    QBNoticeLinkPathPage = 4,
    QBNoticeLinkPathBanner = 5,
    QBNoticeLinkPathBoard = 6,
    QBNoticeLinkPathUnknown = 99,
};

class QBNoticeLinkProcessor {
public:
    static std::shared_ptr<QBNoticeCommand> processLinkWithURL_linkPath_noticeDelegate(
        const std::string& url, int linkPath, const std::shared_ptr<QBNoticeDelegate>& delegate);
    static std::shared_ptr<QBNoticeCommand> processBoardLinkWithURL_noticeDelegate(const std::string& url,
                                                                                 const std::shared_ptr<QBNoticeDelegate>& delegate);
    static std::shared_ptr<QBNoticeCommand> processNotificationLinkWithURL_noticeDelegate(
        const std::string& url, const std::shared_ptr<QBNoticeDelegate>& delegate);
    static bool isPIMScheme(const std::string& text);
    static std::string URLByTrimmingPIMScheme(const std::string& text);
    static bool isOpenExternalBrowserPIMScheme(const std::string& command);
    static bool isRequestUserInfoPIMScheme(const std::string& command);
    static bool isOpenBoardViewControllerPIMScheme(const std::string& command);
    static bool isCloseViewControllerPIMScheme(const std::string& command);
    static bool validateHostURL(const std::optional<platform::foundation::URL>& url);
    static void setPIMUserInfoCookieWithDomain(const std::string& host);
    static std::optional<std::string> convertLinkPath(int linkPath);
};
