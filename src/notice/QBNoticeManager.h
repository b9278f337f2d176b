// QBNoticeManager: the notice kit's single entry point. The application configures it at launch
// and asks it for notices, the board's new count and the application information; the kit's
// display and board screens call back into it to record showings and turn tapped links into
// commands. Every network operation runs on one new thread of its own with synchronous requests
// (QBHTTPRequestCenter) and hands its result back on the main queue: data to the completion,
// failures (QBError) to the exception block; either block may be empty.
// One notice worker at a time: a second notice or banner call while one parses gets the busy
// error (type 4, "QBErrorDomain", code 0).
// Tests: tests/notice/QBNoticeManagerTest.cpp (against the project's server over HTTPS)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "notice/QBAppInfo.h"
#include "notice/QBBoardConfig.h"
#include "notice/QBBoardContent.h"
#include "notice/QBError.h"
#include "notice/QBNoticeCommand.h"
#include "notice/QBNotificationInfo.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class ViewController;
}

// Implemented by the application delegate.
class QBNoticeDelegate {
public:
    virtual ~QBNoticeDelegate() = default;
    // A link that leads into the application.
    virtual void moveToAppLinkURL(const std::string& url) = 0;
    // Optional: the notices handed to the display have all been shown.
    virtual void didFinishShowNotifications() {}
};

// A filter of the notice operations by notice type; none or an empty list lets every notice through.
struct QBNoticeOption {
    std::optional<std::vector<std::int32_t>> notificationTypes;
    QBNoticeOption() = default;
    explicit QBNoticeOption(std::optional<std::vector<std::int32_t>> types) : notificationTypes(std::move(types)) {}
};

// Reads the new count of an answer {"result": {"newCount": n}} and caches it with its time stamp;
// an answer with "error" gives 0, no answer gives the cached count (0 when none).
class QBNewCountParser {
public:
    std::int64_t parseWithDictionary(const std::optional<platform::foundation::Value>& answer);
};

class QBNoticeManager : public platform::foundation::Object {
public:
    using NoticeList = std::vector<std::shared_ptr<QBNotificationInfo>>;
    using NoticeCompletion = std::function<void(const NoticeList& notices, const std::shared_ptr<QBAppInfo>& appInfo,
                                                std::optional<std::int64_t> newCount)>;
    using ShowCompletion = std::function<void(const std::shared_ptr<QBAppInfo>& appInfo, std::optional<std::int64_t> newCount)>;
    using Exception = std::function<void(const QBError& error)>;
    using BoardListCompletion = std::function<void(const QBBoardListResult& result)>;
    using BoardContentCompletion = std::function<void(const QBBoardContent& content)>;
    using CountCompletion = std::function<void(std::int64_t newCount)>;
    using AppInfoCompletion = std::function<void(const std::shared_ptr<QBAppInfo>& appInfo)>;

    static std::shared_ptr<QBNoticeManager> sharedManager();
    QBNoticeManager() = default;
    std::string className() const override { return "QBNoticeManager"; }

    // ---- Configuration (forwarded to the settings; the delegate is held weakly) ----
    // What start-up sets is virtual: the start-up tests record it (with the notice showing).
    // 0: the host family for applications other than the messenger.
    virtual void setDomainType(std::int32_t type);
    // 0 alpha, 1 beta, 2 real, 3 sandbox.
    virtual void setPhase(std::int32_t phase);
    virtual void setAppId(const std::optional<std::string>& appId);
    void setDefaultLanguage(const std::optional<std::string>& language);
    virtual void setLanguage(const std::optional<std::string>& language);
    void setCountry(const std::optional<std::string>& country);
    void setAppVersion(const std::optional<std::string>& version);
    void setPlatformVersion(const std::optional<std::string>& version);
    void setPlatformType(std::int32_t type);
    virtual void setUserId(const std::optional<std::string>& userId);
    void setIsNewly(bool newly);
    void setExtras(const std::optional<std::map<std::string, std::string>>& extras);
    void setSupportedInterfaceOrientations(std::uint32_t mask);
    void setValidUserHosts(const std::optional<std::vector<std::string>>& hosts);
    void setNoticeTimeOutInterval(double seconds);
    void setNoticeAutoRetryCount(std::uint32_t count);
    void setDataCacheDirectoryName(const std::optional<std::string>& name);
    void setPollingInterval(std::int32_t minutes);
    virtual void setPresentViewController(std::shared_ptr<platform::ui::ViewController> controller);
    void setStartup(bool startup);
    void setCustomAlertViewClassName(const std::optional<std::string>& name);
    void setFmt(const std::optional<std::string>& fmt);
    void setDocumentId(const std::optional<std::string>& documentId);
    void setDocumentNewCountCacheInterval(std::uint32_t minutes);
    void setBoardInfo_forCategory(const QBBoardConfig& config, const std::string& category);
    void setAppInfoCacheInterval(std::uint32_t minutes);
    virtual void setNoticeDelegate(std::weak_ptr<QBNoticeDelegate> delegate);
    std::shared_ptr<QBNoticeDelegate> noticeDelegate() const;

    // ---- Notice operations ----
    void noticeWithRemote_completion_exception(bool remote, NoticeCompletion completion, Exception exception);
    void noticeWithRemote_option_completion_exception(bool remote, const std::optional<QBNoticeOption>& option,
                                                      NoticeCompletion completion, Exception exception);
    virtual void showNoticeExtensionWithRemote_completion_exception(bool remote, NoticeCompletion completion,
                                                                    Exception exception);
    void showNoticeExtensionWithRemote_option_completion_exception(bool remote, const std::optional<QBNoticeOption>& option,
                                                                   NoticeCompletion completion, Exception exception);
    void showNoticeWithRemote_completion_exception(bool remote, ShowCompletion completion, Exception exception);
    void showNoticeWithRemote_option_completion_exception(bool remote, const std::optional<QBNoticeOption>& option,
                                                          ShowCompletion completion, Exception exception);
    void showNoticeWithCompletionBlock_exception_forAll_isRemoteCall(ShowCompletion completion, Exception exception,
                                                                     bool forAll, bool isRemoteCall);

    void onShowNotificationWithId_readResult(std::int64_t noticeId, int readResult);
    void onShowNotificationWithId(std::int64_t noticeId);
    std::shared_ptr<QBNoticeCommand> processLinkWithURL_linkPath(const std::string& url, int linkPath);
    void processOpenUrl(const std::string& url);
    bool isWhitelistUser();
    std::uint32_t supportedInterfaceOrientations();
    void resetNotifications();

    // ---- Boards, application information, banners, polling ----
    void boardListWithCategory_nextSeq_completion_exception(const std::string& category, std::int64_t nextSeq,
                                                            BoardListCompletion completion, Exception exception);
    void boardContentWithCategory_documentId_completion_exception(const std::string& category, const std::string& documentId,
                                                                  BoardContentCompletion completion, Exception exception);
    void boardNewCountWithCategory_completion_exception(const std::string& category, CountCompletion completion,
                                                        Exception exception);
    void appInfoWithCompletion_exception(AppInfoCompletion completion, Exception exception);
    void bannerNoticeWithCompletion_exception(NoticeCompletion completion, Exception exception);
    void bannersWithViewId_completion_exception(const std::string& viewId, std::function<void(const NoticeList&)> completion,
                                               Exception exception);
    std::optional<platform::foundation::URL> boardWebViewURLWithCategory(const std::string& category);
    std::optional<platform::foundation::URL> boardContentWebViewURLWithCategory_documentId(const std::string& category,
                                                                                          const std::string& documentId);
    void resetBoardInfo();
    void resetAppInfo();
    void resetAppInfoCache() { resetAppInfo(); }
    void startNoticePolling();
    void stopNoticePolling();
    bool isStartPolling() const;

    // ---- Internal steps ----
    NoticeList notices();
    void displayNotice();
    void cleanUpNotificationJob();
    std::string getLocalRevision();
    static std::shared_ptr<QBNotificationInfo> findNotificationWithId_inArray(std::int64_t noticeId, const NoticeList& list);
    void downloadBannerImagesWithCompletion(const std::function<void()>& completion);
    bool isBannerImageDownloading() const;

    // Worker threads of this process still running (for tests that wait for them to end).
    static int runningWorkerCountForTesting();
    // A fresh manager and busy flag (the settings and stored state are reset by their owners).
    static void resetForTesting();

private:
    struct Args {
        NoticeCompletion completion;
        Exception exception;
        bool remoteCall = false;
        bool bannerOnly = false;
        bool isAll = true;
    };
    void noticeInBackgroundWithArgs(const Args& args);
    void startNoticeWorker(Args args);
    // The show step: hands the notices to the display and then calls `completion`.
    NoticeCompletion showStepWith(NoticeCompletion completion);

    std::weak_ptr<QBNoticeDelegate> delegate_;
    std::mutex noticesMutex_;  // the notice list's own lock
    NoticeList notices_;
    std::shared_ptr<platform::dispatch::Timer> mandatoryTimer_;
    mutable std::mutex lock_;  // the manager's lock: busy flag and banner download flag
    bool bannerImageDownloading_ = false;
};
