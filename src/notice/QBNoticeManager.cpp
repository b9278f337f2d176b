/*
 * Fetches, caches and shows notices, boards and application information. The notice, board and
 * information calls start a detached thread, which asks the server or uses stored data, runs the
 * parsers and posts the outcome to the main queue. Only one notice worker passes the busy flag at
 * a time; the board and information calls do not take part in it. The show calls wrap the caller's
 * completion so that the list is kept in notices_ and then handed to the display manager.
 * QBNoticeUtil holds the stored state, whose notice part is dropped when the language or country
 * changes, so configure those before asking for notices.
 */
#include "notice/QBNoticeManager.h"


#include <algorithm>
#include <atomic>
#include <thread>

#include "notice/QBBoardSettings.h"
#include "notice/QBHTTPRequestCenter.h"
#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeLinkProcessor.h"
#include "notice/QBNoticePropertyLoader.h"
#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationParser.h"
#include "notice/QBNotificationSettings.h"
#include "notice/QBNotificationUIManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Log.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::foundation::Value;

namespace {

// Guards the creation and replacement of gShared only; the instance has its own locks for its busy
// state and its notice list.
std::mutex gSharedMutex;
std::shared_ptr<QBNoticeManager> gShared;
bool gBusy = false;  // the notice worker's busy flag, under the manager's lock

// Always queues, even when called on the main thread, so the block runs after the current code has
// finished and in the order of posting.
void onMain(std::function<void()> block) { platform::dispatch::DispatchQueue::main()->async(std::move(block)); }

// Captures both values by copy, since the block outlives the caller. An empty handler is allowed,
// and the error is then dropped. As it only queues, it can be called with a lock held.
void raise(const QBNoticeManager::Exception& exception, const QBError& error) {
    onMain([exception, error] {
        if (exception) exception(error);
    });
}

std::int64_t nowSeconds() { return static_cast<std::int64_t>(QBNoticeUtil::currentTime()); }

// True when a cached value stamped at `stamp` has outlived `minutes` (the product as an unsigned
// 32-bit number, the sum and comparison as signed 64-bit ones).
bool isStale(std::int64_t stamp, std::uint32_t minutes) {
    // With a stamp of 1000 and 10 minutes the period is 600, so the value is still fresh at 1600
    // and stale from 1601. The product wraps at 32 bits: 71582789 minutes give 44 seconds.
    const std::uint32_t period = minutes * 60u;
    return stamp + static_cast<std::int64_t>(period) < nowSeconds();
}

std::atomic<int> gRunningWorkers{0};

// Starts `work` on a new thread of its own.
void detach(std::function<void()> work) {
    // Counted before the thread exists, so a worker that has not yet been scheduled is already
    // included in runningWorkerCountForTesting.
    ++gRunningWorkers;
    std::thread([work = std::move(work)] {
        work();
        --gRunningWorkers;
    }).detach();
}

}  // namespace

// Three outcomes: no answer returns the cached count, or 0 without one; an answer with an "error"
// entry returns 0 and leaves the cache alone; any other answer is stored and returned.
std::int64_t QBNewCountParser::parseWithDictionary(const std::optional<Value>& answer) {
    const std::int64_t now = nowSeconds();
    const auto cached = QBNoticeUtil::cachedDocumentNewCount();
    std::int64_t count = cached ? cached->integerValue() : 0;
    if (!answer) return count;
    // Has to come before the count is read, or an error answer would overwrite the cached count
    // and mark it as fresh.
    if (const auto* dictionary = answer->asDictionary(); dictionary && dictionary->contains("error")) return 0;
    count = (*answer)["result"]["newCount"].integerValue();
    QBNoticeUtil::setCachedDocumentNewCount(Value(count));
    // The stamp is the time at which parsing began. boardNewCountWithCategory measures freshness
    // from it, so count and stamp must be written together.
    QBNoticeUtil::setBoardCachedTimestamp(now);
    return count;
}

// Creates the manager on first use, with the default properties loaded before it is built. It has
// to be owned by a shared_ptr, because the workers and the polling timer call shared_from_this.
std::shared_ptr<QBNoticeManager> QBNoticeManager::sharedManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        QBNoticePropertyLoader::loadDefaultProperty();
        gShared = std::make_shared<QBNoticeManager>();
    }
    return gShared;
}

int QBNoticeManager::runningWorkerCountForTesting() { return gRunningWorkers; }

void QBNoticeManager::resetForTesting() {
    // Polling is stopped before the pointer is dropped. A worker still running keeps its own
    // reference, so the old manager can outlive this call.
    std::lock_guard lock(gSharedMutex);
    if (gShared) gShared->stopNoticePolling();
    gShared.reset();
    gBusy = false;
}

// ---- Configuration ----

void QBNoticeManager::setDomainType(std::int32_t type) { QBNoticeCommonSettings::setDomainType(type); }
void QBNoticeManager::setPhase(std::int32_t phase) { QBNoticeCommonSettings::setPhase(phase); }
void QBNoticeManager::setAppId(const std::optional<std::string>& appId) { QBNoticeCommonSettings::setAppId(appId); }
void QBNoticeManager::setDefaultLanguage(const std::optional<std::string>& language) {
    QBNoticeCommonSettings::setDefaultLanguage(language);
}
void QBNoticeManager::setLanguage(const std::optional<std::string>& language) { QBNoticeCommonSettings::setLanguage(language); }
void QBNoticeManager::setCountry(const std::optional<std::string>& country) { QBNoticeCommonSettings::setCountry(country); }
void QBNoticeManager::setAppVersion(const std::optional<std::string>& version) { QBNoticeCommonSettings::setAppVersion(version); }
void QBNoticeManager::setPlatformVersion(const std::optional<std::string>& version) {
    QBNoticeCommonSettings::setPlatformVersion(version);
}
void QBNoticeManager::setPlatformType(std::int32_t type) { QBNoticeCommonSettings::setPlatformType(type); }
void QBNoticeManager::setUserId(const std::optional<std::string>& userId) { QBNoticeCommonSettings::setUserId(userId); }
void QBNoticeManager::setIsNewly(bool newly) { QBNoticeCommonSettings::setIsNewly(newly); }
void QBNoticeManager::setExtras(const std::optional<std::map<std::string, std::string>>& extras) {
    QBNoticeCommonSettings::setExtras(extras);
}
void QBNoticeManager::setSupportedInterfaceOrientations(std::uint32_t mask) {
    QBNoticeCommonSettings::setSupportedInterfaceOrientations(mask);
}
void QBNoticeManager::setValidUserHosts(const std::optional<std::vector<std::string>>& hosts) {
    QBNoticeCommonSettings::setValidUserHosts(hosts);
}
void QBNoticeManager::setNoticeTimeOutInterval(double seconds) { QBNoticeCommonSettings::setNoticeTimeOutInterval(seconds); }
void QBNoticeManager::setNoticeAutoRetryCount(std::uint32_t count) { QBNoticeCommonSettings::setNoticeAPIAutoRetryCount(count); }
void QBNoticeManager::setDataCacheDirectoryName(const std::optional<std::string>& name) {
    QBNoticeUtil::setSDKDataCacheDirectoryName(name);
}
// Read once when polling starts, so a new interval takes effect at the next startNoticePolling,
// not on a running timer.
void QBNoticeManager::setPollingInterval(std::int32_t minutes) { QBNotificationSettings::setPollingInterval(minutes); }
void QBNoticeManager::setPresentViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    QBNotificationSettings::setPresentViewController(std::move(controller));
}
void QBNoticeManager::setStartup(bool startup) { QBNotificationSettings::setStartup(startup); }
void QBNoticeManager::setCustomAlertViewClassName(const std::optional<std::string>& name) {
    QBNotificationSettings::setCustomAlertViewClassName(name);
}
void QBNoticeManager::setFmt(const std::optional<std::string>& fmt) { QBBoardSettings::setFmt(fmt); }
void QBNoticeManager::setDocumentId(const std::optional<std::string>& documentId) { QBBoardSettings::setDocumentId(documentId); }
void QBNoticeManager::setDocumentNewCountCacheInterval(std::uint32_t minutes) {
    QBBoardSettings::setDocumentNewCountCacheInterval(minutes);
}
void QBNoticeManager::setBoardInfo_forCategory(const QBBoardConfig& config, const std::string& category) {
    QBBoardSettings::setBoardConfig_forCategory(config, category);
}
void QBNoticeManager::setAppInfoCacheInterval(std::uint32_t minutes) { QBNotificationSettings::setAppInfoCacheInterval(minutes); }
// Held weakly: the application must keep the delegate alive, and once it is gone the callers here
// see null.
void QBNoticeManager::setNoticeDelegate(std::weak_ptr<QBNoticeDelegate> delegate) { delegate_ = std::move(delegate); }
std::shared_ptr<QBNoticeDelegate> QBNoticeManager::noticeDelegate() const { return delegate_.lock(); }

// ---- Notice operations ----

void QBNoticeManager::startNoticeWorker(Args args) {
    // Runs on the calling thread, before the worker starts, so the worker reads its revision and
    // stored notices after any reset for a new language or country.
    cleanUpNotificationJob();
    // The strong reference keeps the manager alive until the worker is done.
    auto self = std::static_pointer_cast<QBNoticeManager>(shared_from_this());
    detach([self, args = std::move(args)] { self->noticeInBackgroundWithArgs(args); });
}

void QBNoticeManager::noticeWithRemote_completion_exception(bool remote, NoticeCompletion completion, Exception exception) {
    // The flags after the two handlers are remote, bannerOnly and isAll.
    startNoticeWorker(Args{std::move(completion), std::move(exception), remote, false, true});
}

// Body of the notice worker; it blocks on the network, so it belongs on a background thread. It
// claims the busy flag, gets and parses the answer, releases the flag, reports, and finally
// fetches missing banner images.
void QBNoticeManager::noticeInBackgroundWithArgs(const Args& args) {
    {
        std::lock_guard lock(lock_);
        if (gBusy) {
            // A second request is refused, not queued: its caller gets the busy error and has to
            // ask again.
            raise(args.exception, QBError::errorWithType_domain_code(QBErrorTypeBusy, "QBErrorDomain", 0));
            return;
        }
        gBusy = true;
    }
    // For a local call the answer stays as constructed and body stays empty, so each parser is
    // given no value. The new-count parser then returns the cached count.
    QBRequestAnswer answer;
    if (args.remoteCall) answer = QBHTTPRequestCenter::unifiedNoticeResultWithLocalRevision(getLocalRevision());
    if (answer.isError()) {
        {
            std::lock_guard lock(lock_);
            // The flag must be released on this path too, or every later notice call would end in
            // the busy error.
            gBusy = false;
        }
        raise(args.exception, *answer.error);
        return;
    }
    std::optional<Value> body;
    // A result that is not a dictionary is treated like a missing one, so the parsers fall back to
    // their handling of no value.
    if (answer.object && (*answer.object)["result"].isDictionary()) body = (*answer.object)["result"];
    // Maps an absent or null entry to no value, which lets a parser tell "not sent" from "sent".
    // The difference matters for the new count, where "not sent" keeps the cache.
    auto part = [&](const char* key) -> std::optional<Value> {
        if (!body || (*body)[key].isNull()) return std::nullopt;
        return (*body)[key];
    };
    QBNotificationParser parser(args.isAll, true, args.bannerOnly);
    const NoticeList found = parser.parseWithDictionary(part("notifications"));
    const auto appInfo = QBAppInfoParser().parseWithDictionary(part("app"));
    const std::int64_t newCount = QBNewCountParser().parseWithDictionary(part("noticeNewCount"));
    {
        std::lock_guard lock(lock_);
        // Released before the report and the image downloads, so a completion may start the next
        // notice call at once and slow images do not make other calls fail as busy.
        gBusy = false;
    }
    // Ordinary calls report before the images are fetched and so do not wait for them; banner
    // calls report afterwards, in the block below.
    if (!args.bannerOnly) {
        onMain([completion = args.completion, found, appInfo, newCount] {
            if (completion) completion(found, appInfo, newCount);
        });
    }
    // Capturing by reference works because the download method calls this block before it returns
    // and does not keep it. What is posted to the main queue captures copies.
    downloadBannerImagesWithCompletion([&] {
        if (!args.bannerOnly) return;
        onMain([completion = args.completion, found] {
            if (completion) completion(found, nullptr, std::nullopt);
        });
    });
}

// Narrows the result of the plain notice call to the wanted types. No option, no type list or an
// empty list means no filter, and the parser's order is then kept. Application information and
// count pass through unchanged.
void QBNoticeManager::noticeWithRemote_option_completion_exception(bool remote, const std::optional<QBNoticeOption>& option,
                                                                   NoticeCompletion completion, Exception exception) {
    const auto types = option ? option->notificationTypes : std::nullopt;
    noticeWithRemote_completion_exception(
        remote,
        [types, completion](const NoticeList& found, const std::shared_ptr<QBAppInfo>& appInfo, std::optional<std::int64_t> count) {
            NoticeList result;
            if (!types || types->empty()) {
                result = found;
            } else {
                // Walks the notices once per wanted type, so a type listed twice brings its
                // notices in twice.
                for (const std::int32_t type : *types) {
                    for (const auto& notice : found) {
                        if (notice->type == type) result.push_back(notice);
                    }
                }
                // Orders by type, then by id with the highest first: types 2 and 1 with notices
                // 1/5, 2/7 and 1/9 give 1/9, 1/5, 2/7. Types compare as unsigned numbers, so a
                // negative one sorts after all the positive ones.
                std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
                    if (a->type != b->type) return static_cast<std::uint32_t>(a->type) < static_cast<std::uint32_t>(b->type);
                    return a->noticeId() > b->noticeId();
                });
            }
            onMain([completion, result, appInfo, count] {
                if (completion) completion(result, appInfo, count);
            });
        },
        [exception](const QBError& error) { raise(exception, error); });
}

// Builds a completion that reports to the caller, stores the list and starts the display. The
// captured self keeps the manager alive until these steps have run.
QBNoticeManager::NoticeCompletion QBNoticeManager::showStepWith(NoticeCompletion completion) {
    auto self = std::static_pointer_cast<QBNoticeManager>(shared_from_this());
    return [self, completion](const NoticeList& found, const std::shared_ptr<QBAppInfo>& appInfo,
                              std::optional<std::int64_t> count) {
        // Queued ahead of displayNotice, so the caller's completion runs before the first notice
        // is shown.
        onMain([completion, found, appInfo, count] {
            if (completion) completion(found, appInfo, count);
        });
        {
            std::lock_guard lock(self->noticesMutex_);
            self->notices_ = found;
        }
        // Queued after notices_ is set, because displayNotice reads the list from the member and
        // takes no argument.
        onMain([self] { self->displayNotice(); });
    };
}

void QBNoticeManager::showNoticeExtensionWithRemote_completion_exception(bool remote, NoticeCompletion completion,
                                                                         Exception exception) {
    showNoticeExtensionWithRemote_option_completion_exception(remote, std::nullopt, std::move(completion), std::move(exception));
}

void QBNoticeManager::showNoticeExtensionWithRemote_option_completion_exception(bool remote,
                                                                                const std::optional<QBNoticeOption>& option,
                                                                                NoticeCompletion completion, Exception exception) {
    noticeWithRemote_option_completion_exception(remote, option, showStepWith(std::move(completion)),
                                                 [exception](const QBError& error) { raise(exception, error); });
}

namespace {
// Adapts a completion that does not want the list to the three-value form, so that both families
// of show calls share showStepWith.
QBNoticeManager::NoticeCompletion twoValues(QBNoticeManager::ShowCompletion completion) {
    return [completion](const QBNoticeManager::NoticeList&, const std::shared_ptr<QBAppInfo>& appInfo,
                        std::optional<std::int64_t> count) {
        if (completion) completion(appInfo, count);
    };
}
}  // namespace

void QBNoticeManager::showNoticeWithRemote_completion_exception(bool remote, ShowCompletion completion, Exception exception) {
    showNoticeWithRemote_option_completion_exception(remote, std::nullopt, std::move(completion), std::move(exception));
}

void QBNoticeManager::showNoticeWithRemote_option_completion_exception(bool remote, const std::optional<QBNoticeOption>& option,
                                                                       ShowCompletion completion, Exception exception) {
    noticeWithRemote_option_completion_exception(remote, option, showStepWith(twoValues(std::move(completion))),
                                                 [exception](const QBError& error) { raise(exception, error); });
}

// Goes straight to the worker without the type filter, and is the one show call that lets its
// caller choose forAll. The polling timer uses it.
void QBNoticeManager::showNoticeWithCompletionBlock_exception_forAll_isRemoteCall(ShowCompletion completion,
                                                                                  Exception exception, bool forAll,
                                                                                  bool isRemoteCall) {
    startNoticeWorker(Args{showStepWith(twoValues(std::move(completion))), std::move(exception), isRemoteCall, false, forAll});
}

QBNoticeManager::NoticeList QBNoticeManager::notices() {
    // Returns a copy made under the lock, as the list can be replaced or cleared from another
    // thread.
    std::lock_guard lock(noticesMutex_);
    return notices_;
}

// Hands the current list to the display manager and starts showing it unless a display is already
// under way. It touches the interface, so it has to run on the main thread.
void QBNoticeManager::displayNotice() {
    auto display = QBNotificationUIManager::sharedManager();
    {
        std::lock_guard lock(noticesMutex_);
        // Asked before the new list is handed over, so that the answer describes the display as it
        // was and not the notices just added.
        const bool running = display->hasDisplayNotices();
        display->setNoticesWithArray(notices_);
        // A running display gets the new list but is not started a second time; its controller and
        // delegate stay as they were.
        if (running) return;
    }
    // Controller and delegate must be in place before showNextNotice, which begins the display.
    display->setPageViewController(QBNotificationSettings::presentViewController());
    display->setNoticeDelegate(delegate_);
    display->showNextNotice();
}

// Drops the stored notices when they belong to another language or country. Stored "en"/"US"
// against a configured "ja"/"US" leads to a reset, and so does a store without a language, as on
// the first run.
void QBNoticeManager::cleanUpNotificationJob() {
    const auto language = QBNoticeCommonSettings::language();
    const auto country = QBNoticeCommonSettings::country();
    if (QBNoticeUtil::language() == language && QBNoticeUtil::country() == country && QBNoticeUtil::language()) return;
    resetNotifications();
    // These come after the reset because it clears both values. Without them the next call would
    // find no stored language and reset again.
    QBNoticeUtil::setCountry(country);
    QBNoticeUtil::setLanguage(language);
}

// Clears the list in memory, the stored one and the display manager's. The revision goes with
// them, so the next remote call does not report a revision for notices that are no longer held.
void QBNoticeManager::resetNotifications() {
    {
        std::lock_guard lock(noticesMutex_);
        notices_.clear();
    }
    QBNoticeUtil::setNoticeInfos(std::nullopt);
    QBNoticeUtil::setLastRevision(std::nullopt);
    QBNoticeUtil::setLanguage(std::nullopt);
    QBNoticeUtil::setCountry(std::nullopt);
    QBNotificationUIManager::sharedManager()->setNoticesWithArray({});
}

std::string QBNoticeManager::getLocalRevision() {
    const auto revision = QBNoticeUtil::lastRevision();
    return revision ? revision->stringValue() : std::string();
}

// Returns the first match, or null when the id is not in the list; both callers check for that.
std::shared_ptr<QBNotificationInfo> QBNoticeManager::findNotificationWithId_inArray(std::int64_t noticeId,
                                                                                     const NoticeList& list) {
    for (const auto& notice : list) {
        if (notice->noticeId() == noticeId) return notice;
    }
    return nullptr;
}

// A read result of 1 starts the notice's interval, and any other value marks it confirmed. An
// unknown id changes nothing, but the store is still saved.
void QBNoticeManager::onShowNotificationWithId_readResult(std::int64_t noticeId, int readResult) {
    if (auto notice = findNotificationWithId_inArray(noticeId, QBNoticeUtil::noticeInfos())) {
        if (readResult == 1) notice->markInterval();
        else notice->setConfirmed(true);
    }
    QBNoticeUtil::saveNoticeInfos();
}

// Same as above, except that the notice itself decides: a repeating one gets its interval marked,
// any other is confirmed.
void QBNoticeManager::onShowNotificationWithId(std::int64_t noticeId) {
    if (auto notice = findNotificationWithId_inArray(noticeId, QBNoticeUtil::noticeInfos())) {
        if (notice->isRepeat()) notice->markInterval();
        else notice->setConfirmed(true);
    }
    QBNoticeUtil::saveNoticeInfos();
}

std::shared_ptr<QBNoticeCommand> QBNoticeManager::processLinkWithURL_linkPath(const std::string& url, int linkPath) {
    // The locked pointer keeps the delegate alive for the whole call; if it is already gone, links
    // meant for it are dropped.
    return QBNoticeLinkProcessor::processLinkWithURL_linkPath_noticeDelegate(url, linkPath, delegate_.lock());
}

// Passes the text to the delegate unexamined, without the link processor's rules.
void QBNoticeManager::processOpenUrl(const std::string& url) {
    if (auto delegate = delegate_.lock()) delegate->moveToAppLinkURL(url);
}

bool QBNoticeManager::isWhitelistUser() { return QBNoticeUtil::isInternal(); }
std::uint32_t QBNoticeManager::supportedInterfaceOrientations() { return QBNoticeCommonSettings::supportedInterfaceOrientations(); }

bool QBNoticeManager::isBannerImageDownloading() const {
    std::lock_guard lock(lock_);
    return bannerImageDownloading_;
}

// Fetches images for stored banners that have none yet. It blocks on each request in turn, so it
// must run on a worker. It goes through all stored notices, not just those the current call found.
void QBNoticeManager::downloadBannerImagesWithCompletion(const std::function<void()>& completion) {
    {
        std::lock_guard lock(lock_);
        if (bannerImageDownloading_) {
            // A pass already running is not waited for, so a banner call can report while some
            // images are still missing. The completion runs with lock_ held and must not take that
            // lock; the worker's block only posts to the main queue.
            if (completion) completion();
            return;
        }
        bannerImageDownloading_ = true;
    }
    bool stored = false;
    for (const auto& notice : QBNoticeUtil::noticeInfos()) {
        auto banner = std::dynamic_pointer_cast<QBNotificationBannerInfo>(notice);
        // Skips other notices and banners that already have their image, so repeated passes
        // request only what is missing.
        if (!banner || banner->type != QBNotificationTypeBanner || banner->isImageDataExist()) continue;
        // A missing or unparsable address skips this banner alone and does not end the pass.
        const auto url = banner->contentUrl ? platform::foundation::URL::URLWithString(*banner->contentUrl) : std::nullopt;
        if (!url) continue;
        platform::net::URLRequest request(*url, platform::net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
        // Sets the image limit on the size of the answer before the request is sent.
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
        platform::net::HTTPURLResponse response;
        const auto bytes = platform::net::URLConnection::sendSynchronousRequest(request, &response, nullptr);
        // Only a successful answer with bytes is an image; anything else is tried again next time.
        if (!bytes || bytes->empty() || response.statusCode() < 200 || response.statusCode() >= 300) continue;
        banner->setImageData(*bytes);
        stored = true;
    }
    // Saves once after the loop, and only if an image was added, instead of writing the store for
    // each banner.
    if (stored) QBNoticeUtil::saveNoticeInfos();
    {
        std::lock_guard lock(lock_);
        // Cleared before the completion, which can therefore start another pass.
        bannerImageDownloading_ = false;
    }
    if (completion) completion();
}

// ---- Boards, application information, banners, polling ----

void QBNoticeManager::boardListWithCategory_nextSeq_completion_exception(const std::string& category, std::int64_t nextSeq,
                                                                         BoardListCompletion completion, Exception exception) {
    // Captures only copies and not the manager, as the request and the parser need nothing from
    // it. The parser also runs on this thread; only the finished list goes to the main queue.
    detach([category, nextSeq, completion, exception] {
        const auto answer = QBHTTPRequestCenter::boardListWithCategory_nextSeq(category, nextSeq);
        if (answer.isError()) return raise(exception, *answer.error);
        std::optional<Value> result;
        // A null result is passed on as no value, and the completion still runs with whatever the
        // parser makes of that.
        if (answer.object && !(*answer.object)["result"].isNull()) result = (*answer.object)["result"];
        const auto list = QBBoardListParser().parseWithDictionary(result);
        onMain([completion, list] {
            if (completion) completion(list);
        });
    });
}

void QBNoticeManager::boardContentWithCategory_documentId_completion_exception(const std::string& category,
                                                                               const std::string& documentId,
                                                                               BoardContentCompletion completion,
                                                                               Exception exception) {
    // Follows the same path as the board list: an error goes to the exception handler, anything
    // else to the completion, never to both.
    detach([category, documentId, completion, exception] {
        const auto answer = QBHTTPRequestCenter::boardContentWithCategory_documentId(category, documentId);
        if (answer.isError()) return raise(exception, *answer.error);
        std::optional<Value> result;
        if (answer.object && !(*answer.object)["result"].isNull()) result = (*answer.object)["result"];
        const auto content = QBBoardContentParser().parseWithDictionary(result);
        onMain([completion, content] {
            if (completion) completion(content);
        });
    });
}

void QBNoticeManager::boardNewCountWithCategory_completion_exception(const std::string& category, CountCompletion completion,
                                                                     Exception exception) {
    detach([category, completion, exception] {
        const auto cachedValue = QBNoticeUtil::cachedDocumentNewCount();
        std::optional<std::int64_t> cached;
        if (cachedValue) cached = cachedValue->integerValue();
        // Both stamp and interval are read for each call, so a changed interval applies to a count
        // that is already cached.
        const bool stale = isStale(QBNoticeUtil::boardCachedTimestamp(), QBBoardSettings::documentNewCountCacheInterval());
        if (!stale && cached) {
            onMain([completion, count = *cached] {
                if (completion) completion(count);
            });
            return;
        }
        const auto answer = QBHTTPRequestCenter::boardNewCountWithCategory(category);
        // A failed request is reported only when no count is cached. Otherwise the stale count is
        // delivered: with 3 cached and the server out of reach, the completion gets 3.
        if (answer.isError() && !cached) return raise(exception, *answer.error);
        // The parser also stores the count and its stamp, which lets the following calls take the
        // branch above without a request.
        if (!answer.isError()) cached = QBNewCountParser().parseWithDictionary(answer.object);
        onMain([completion, count = cached.value_or(0)] {
            if (completion) completion(count);
        });
    });
}

// Works like the new count: a fresh cached value saves the request, and a stale one serves as the
// fallback when the request fails.
void QBNoticeManager::appInfoWithCompletion_exception(AppInfoCompletion completion, Exception exception) {
    detach([completion, exception] {
        auto cached = QBNoticeUtil::cachedAppInfo();
        const bool stale = isStale(QBNoticeUtil::appInfoTimestamp(), QBNotificationSettings::appInfoCacheInterval());
        if (!stale && cached) {
            onMain([completion, cached] {
                if (completion) completion(cached);
            });
            return;
        }
        const auto answer = QBHTTPRequestCenter::appInfo();
        if (answer.isError() && !cached) return raise(exception, *answer.error);
        // After a successful request the parser's result replaces the cached value, whatever it
        // is; the old one is not used again here.
        if (!answer.isError()) cached = QBAppInfoParser().parseWithDictionary(answer.object);
        onMain([completion, cached] {
            if (completion) completion(cached);
        });
    });
}

void QBNoticeManager::bannerNoticeWithCompletion_exception(NoticeCompletion completion, Exception exception) {
    // Works on stored notices without a server call, but it still passes the busy flag and can end
    // in the busy error.
    startNoticeWorker(Args{std::move(completion), std::move(exception), false, true, true});
}

// Delivers the banners of one view. The filter runs as the completion of a banner call, on the
// main thread and after the download pass.
void QBNoticeManager::bannersWithViewId_completion_exception(const std::string& viewId,
                                                             std::function<void(const NoticeList&)> completion,
                                                             Exception exception) {
    cleanUpNotificationJob();
    bannerNoticeWithCompletion_exception(
        [viewId, completion](const NoticeList& banners, const std::shared_ptr<QBAppInfo>&, std::optional<std::int64_t>) {
            NoticeList matching;
            for (const auto& notice : banners) {
                auto banner = std::dynamic_pointer_cast<QBNotificationBannerInfo>(notice);
                // A banner whose image is still missing is left out and can turn up in a later
                // call, once its download has succeeded.
                if (banner && banner->viewId == viewId && banner->image()) matching.push_back(notice);
            }
            if (completion) completion(matching);
        },
        [exception](const QBError& error) { raise(exception, error); });
}

std::optional<platform::foundation::URL> QBNoticeManager::boardWebViewURLWithCategory(const std::string& category) {
    return QBHTTPRequestCenter::boardWebViewURLWithCategory(category);
}

std::optional<platform::foundation::URL> QBNoticeManager::boardContentWebViewURLWithCategory_documentId(
    const std::string& category, const std::string& documentId) {
    return QBHTTPRequestCenter::boardContentWebViewURLWithCategory_documentId(category, documentId);
}

// Removing the count is enough to send the next boardNewCountWithCategory to the server, since a
// cached value is required there whatever its stamp says.
void QBNoticeManager::resetBoardInfo() {
    QBNoticeUtil::setBoardTimestamp(std::nullopt);
    QBNoticeUtil::setCachedDocumentNewCount(std::nullopt);
    QBNoticeUtil::setBoardCachedTimestamp(std::nullopt);
}

// Clears the value along with its stamp, so appInfoWithCompletion has neither a fresh value nor a
// fallback if its next request fails.
void QBNoticeManager::resetAppInfo() {
    QBNoticeUtil::setAppInfoTimestamp(std::nullopt);
    QBNoticeUtil::setCachedAppInfo(nullptr);
}

void QBNoticeManager::startNoticePolling() {
    stopNoticePolling();  // a held timer would otherwise keep firing out of reach
    // Minutes to seconds: an interval of 5 gives 300. The first notice call is left to the timer;
    // nothing is fetched here directly.
    const double period = static_cast<double>(static_cast<float>(QBNotificationSettings::pollingInterval()) * 60.0f);
    // The timer belongs to the manager, so a strong reference in its block would keep both alive
    // for good.
    std::weak_ptr<QBNoticeManager> weak = std::static_pointer_cast<QBNoticeManager>(shared_from_this());
    mandatoryTimer_ = platform::dispatch::Timer::scheduledTimer(period, true, [weak] {
        if (auto self = weak.lock()) {
            // Moves the start of the job off the timer's thread. Both handlers are null, so a tick
            // that meets a busy worker or a network error passes silently and the next tick tries
            // again.
            detach([self] { self->showNoticeWithCompletionBlock_exception_forAll_isRemoteCall(nullptr, nullptr, false, true); });
        }
    });
}

// Can be called when no timer is held. Notice jobs that have already started are not cancelled and
// may still show their result.
void QBNoticeManager::stopNoticePolling() {
    if (mandatoryTimer_) mandatoryTimer_->invalidate();
    mandatoryTimer_.reset();
}

bool QBNoticeManager::isStartPolling() const { return mandatoryTimer_ && mandatoryTimer_->isValid(); }
