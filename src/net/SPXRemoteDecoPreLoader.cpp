/*
 * Downloads images ahead of need at three priorities, each with a serial schedule queue, a worker
 * queue and a set of permits. A request becomes a schedule step that waits for a permit, counts
 * the download as outstanding and hands it to the worker queue. When the download ends, its
 * completion block lowers the count and returns the permit, which lets the next step go on.
 * Outstanding downloads of a higher priority keep the lower worker queues suspended. mMutex guards
 * the counts and suspension flags, and a separate mutex guards the object pool.
 */
#include "net/SPXRemoteDecoPreLoader.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/net/URLRequest.h"

using platform::dispatch::DispatchSemaphore;
using platform::dispatch::Operation;
using platform::dispatch::OperationQueue;
using platform::foundation::URL;

namespace {

// Indexed by queue type like the names below: Low runs 3 downloads at a time, Mid and High 2 each.
// The order has to match the low, middle, high unpacking in applySuspensionLocked.
constexpr std::array<int, 3> kWorkerConcurrency = {3, 2, 2};
constexpr std::array<const char*, 3> kPriorityNames = {"Low", "Mid", "High"};

// A schedule step: a block that can see its own operation (to notice a clear).
class ScheduleStep : public Operation {
public:
    // The block receives the step itself because it has to ask, after a long wait, whether that
    // very step was cancelled meanwhile.
    explicit ScheduleStep(std::function<void(const Operation&)> block) : block_(std::move(block)) {}
    void main() override { block_(*this); }

private:
    std::function<void(const Operation&)> block_;
};

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SPXRemoteDecoPreLoader>& sharedSlot() {
    static std::shared_ptr<SPXRemoteDecoPreLoader> instance;
    return instance;
}

std::mutex& eventMutex() {
    static std::mutex mutex;
    return mutex;
}

SPXRemoteDecoPreLoader::EventHandler& eventHandler() {
    static SPXRemoteDecoPreLoader::EventHandler handler;
    return handler;
}

void sendEvent(SPXRemoteDecoPreLoader::DownloadEvent event, int priority, const std::string& url) {
    SPXRemoteDecoPreLoader::EventHandler handler;
    {
        std::lock_guard lock(eventMutex());
        // Copied under the lock and called after it, so a handler may replace itself through
        // setEventHandlerForTesting without a deadlock.
        handler = eventHandler();
    }
    if (handler) handler(event, priority, url);
}

// The preloader's download, announcing its start to the test hook.
class ObservedDownload : public SPXImageDownloadOperation {
public:
    void main() override {
        // Sent before the base class starts its work, so the Started event of a download that runs
        // comes ahead of its Ended event.
        if (request()) sendEvent(SPXRemoteDecoPreLoader::DownloadEvent::Started, priority(), request()->URL().absoluteString());
        SPXImageDownloadOperation::main();
    }
};

}  // namespace

std::shared_ptr<SPXRemoteDecoPreLoader> SPXRemoteDecoPreLoader::sharedPreLoader() {
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedSlot();
    if (!instance) instance = std::make_shared<SPXRemoteDecoPreLoader>();
    return instance;
}

void SPXRemoteDecoPreLoader::resetForTesting() {
    std::shared_ptr<SPXRemoteDecoPreLoader> previous;
    {
        std::lock_guard lock(sharedMutex());
        // The local pointer keeps the old preloader alive while it drains. The completion blocks
        // hold it weakly, and without it they could not give back the permits that waiting steps
        // need.
        previous = std::exchange(sharedSlot(), nullptr);
    }
    if (previous) {
        previous->clearAllQueues();
        // The schedule queue is waited for first, because its steps are what add downloads to the
        // worker queue.
        for (auto& priority : previous->mPriorities) {
            (void)priority.scheduleQueue->waitUntilAllOperationsAreFinished(10);
            (void)priority.workerQueue->waitUntilAllOperationsAreFinished(10);
        }
    }
    // Removed last, so the Ended events of the downloads drained above still reach the test's
    // handler.
    setEventHandlerForTesting(nullptr);
}

SPXRemoteDecoPreLoader::SPXRemoteDecoPreLoader() {
    for (int index = 0; index < 3; ++index) {
        Priority& priority = mPriorities[index];
        priority.permits = std::make_unique<DispatchSemaphore>(kPermitsPerPriority);
        priority.scheduleQueue = std::make_shared<OperationQueue>();
        // One step at a time keeps the requests of a priority in order and means that at most one
        // thread per priority is blocked waiting for a permit.
        priority.scheduleQueue->setMaxConcurrentOperationCount(1);
        priority.scheduleQueue->setName(std::string("SPXRemoteDecoPreLoader.download") + kPriorityNames[index]);
        priority.workerQueue = std::make_shared<OperationQueue>();
        priority.workerQueue->setMaxConcurrentOperationCount(kWorkerConcurrency[index]);
        priority.workerQueue->setName(std::string("SPXRemoteDecoPreLoader.") + kPriorityNames[index]);
    }
}

SPXRemoteDecoPreLoader::~SPXRemoteDecoPreLoader() = default;

// ---- Requests --------------------------------------------------------------------------------

void SPXRemoteDecoPreLoader::requestImage_withScope_queueType_doFileCheck(const std::optional<URL>& url,
                                                                         const std::string& scope, int type,
                                                                         bool doFileCheck) {
    if (!url) return;
    // The shared watcher reads as not connected until startReachability has run, so requests made
    // before that, or while offline, are dropped without a report and are not retried later.
    if (!SPXReachability::sharedSPXReachability()->m_connect()) return;
    if (doFileCheck) {
        const auto path = TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(url, scope);
        std::error_code ignored;
        // The error_code overload does not throw. If the check itself fails it yields false, and
        // the image is simply requested again.
        if (path && std::filesystem::exists(*path, ignored)) return;
    }
    // type is used below as a direct index into mPriorities, so values outside Low to High have to
    // be turned away here.
    if (type < SPXPreloadQueueTypeLow || type > SPXPreloadQueueTypeHigh) return;

    // Held weakly, so a step still in the queue does not keep the preloader alive; if the
    // preloader is gone when the step runs, the step does nothing.
    auto weak = std::weak_ptr<SPXRemoteDecoPreLoader>(
        std::static_pointer_cast<SPXRemoteDecoPreLoader>(shared_from_this()));
    auto step = std::make_shared<ScheduleStep>([weak, url = *url, scope, type](const Operation& self) {
        if (auto preloader = weak.lock()) preloader->scheduleDownload(url, scope, type, self);
    });
    mPriorities[type].scheduleQueue->addOperation(step);
}

void SPXRemoteDecoPreLoader::scheduleDownload(const URL& url, const std::string& scope, int type,
                                              const Operation& step) {
    Priority& priority = mPriorities[type];
    // Without time limit: a permit comes back whenever one of this priority's downloads ends.
    (void)priority.permits->wait(DispatchSemaphore::kForever);
    // Checked after the wait, since the step may have been blocked for a long time and
    // clearAllQueues may have cancelled it in between.
    if (step.isCancelled()) {
        priority.permits->signal();  // cleared while waiting: the permit is not used
        return;
    }
    auto download = getImageDownloadOperation_withScope_queueType(url, scope, type);
    auto weak = std::weak_ptr<SPXRemoteDecoPreLoader>(
        std::static_pointer_cast<SPXRemoteDecoPreLoader>(shared_from_this()));
    const std::string text = url.absoluteString();
    // The download's end, however it ends (finished, failed, cancelled before or while running).
    download->setCompletionBlock([weak, type, text] {
        if (auto preloader = weak.lock()) preloader->downloadEnded(type, text);
    });
    {
        // Hold the lower queues back before the download can start, so a quick end cannot
        // release them before they were held.
        std::lock_guard lock(mMutex);
        // Counted from the moment of handing over, not from the actual start, so a download that
        // is still queued already holds back the lower priorities.
        ++priority.outstanding;
        // High-water mark, read only by mostOutstandingDownloadsForTesting.
        priority.mostOutstanding = std::max(priority.mostOutstanding, priority.outstanding);
        applySuspensionLocked();
    }
    // Added after mMutex is released, because a download that ends at once calls downloadEnded,
    // which locks the same non-recursive mutex.
    priority.workerQueue->addOperation(download);
}

std::shared_ptr<SPXImageDownloadOperation> SPXRemoteDecoPreLoader::getImageDownloadOperation_withScope_queueType(
    const URL& url, const std::string& scope, int type) {
    auto download = std::make_shared<ObservedDownload>();
    // With no retry after wake-up and a retry count of 0, a failed download is set up to end
    // instead of keeping its permit for further attempts.
    download->setAutoRetryAfterWakeup(false);
    download->setTimeoutInterval(kDownloadTimeout);
    download->setRetryCount(0);
    download->setDelegate(std::static_pointer_cast<SPXRemoteDecoPreLoader>(shared_from_this()));
    // The type travels with the download, so ObservedDownload can name the priority in its Started
    // event.
    download->setPriority(type);
    platform::net::URLRequest request(url);
    request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
    download->setRequest(std::move(request));
    download->setScope(scope);
    download->setUsesTempFile(true);
    return download;
}

void SPXRemoteDecoPreLoader::operation_didFinishWithDataLength_error(
    SPXImageDownloadOperation&, std::int64_t length, const std::optional<platform::foundation::Error>& error) {
    // Counts only downloads that brought data; a failed or empty one is left out here but still
    // gives back its permit through downloadEnded.
    if (!error && length > 0) ++mDownloadCompeteCount;
}

void SPXRemoteDecoPreLoader::downloadEnded(int type, const std::string& url) {
    Priority& priority = mPriorities[indexForType(type)];
    sendEvent(DownloadEvent::Ended, type, url);  // before anything it held back can start
    {
        std::lock_guard lock(mMutex);
        // Lowered before the permit is returned below. In the other order a waiting step could
        // raise the count first, and it would briefly exceed kPermitsPerPriority.
        priority.outstanding = std::max(0, priority.outstanding - 1);
        applySuspensionLocked();
    }
    priority.permits->signal();
}

// The caller must hold mMutex. All three queues are recomputed from the counts and flags, so this
// has to run after every change to either. Example: with High 1 and Mid 2 outstanding and no
// caller suspension, Mid and Low are held. When High drops to 0, Mid is released, but Low stays
// held until both Mid downloads have ended.
void SPXRemoteDecoPreLoader::applySuspensionLocked() {
    auto& [low, middle, high] = mPriorities;
    high.workerQueue->setSuspended(high.suspendedByCaller);
    middle.workerQueue->setSuspended(middle.suspendedByCaller || high.outstanding > 0);
    low.workerQueue->setSuspended(low.suspendedByCaller || high.outstanding > 0 || middle.outstanding > 0);
}

// ---- Clearing and suspension -----------------------------------------------------------------

void SPXRemoteDecoPreLoader::clearQueue(int type) {
    // Cancelled downloads end on their own and give their permits back then.
    mPriorities[indexForType(type)].workerQueue->cancelAllOperations();
}

void SPXRemoteDecoPreLoader::clearAllQueues() {
    for (auto& priority : mPriorities) {
        // Steps are cancelled before the downloads: a cancelled download gives back its permit,
        // and the step which that permit wakes must already find itself cancelled, or it would
        // start a new download.
        priority.scheduleQueue->cancelAllOperations();
        priority.workerQueue->cancelAllOperations();
    }
    std::lock_guard lock(mMutex);
    // Clearing also lifts suspensions set by callers. Holds that come from outstanding downloads
    // remain until those downloads have ended.
    for (auto& priority : mPriorities) priority.suspendedByCaller = false;
    applySuspensionLocked();
}

void SPXRemoteDecoPreLoader::suspendQueue_suspend(int type, bool suspend) {
    std::lock_guard lock(mMutex);
    // The caller's wish is kept apart from the holds between priorities, so neither lifts the
    // other: a Mid queue suspended here stays suspended when the last High download ends.
    mPriorities[indexForType(type)].suspendedByCaller = suspend;
    applySuspensionLocked();
}

void SPXRemoteDecoPreLoader::suspendAllQueues(bool suspend) {
    std::lock_guard lock(mMutex);
    for (auto& priority : mPriorities) priority.suspendedByCaller = suspend;
    applySuspensionLocked();
}

void SPXRemoteDecoPreLoader::waitUntilExecutionEndForQueue(int type) {
    if (type < SPXPreloadQueueTypeLow || type > SPXPreloadQueueTypeHigh) return;
    // The wait has a time limit, so it is repeated until it reports success. It covers the
    // schedule steps only: on return each has handed over its download or been cancelled, while
    // downloads already handed over may still be running.
    while (!mPriorities[type].scheduleQueue->waitUntilAllOperationsAreFinished(3600)) {
    }
}

bool SPXRemoteDecoPreLoader::isExecuting() const {
    std::size_t count = 0;
    bool allSuspended = true;
    for (const auto& priority : mPriorities) {
        count += priority.workerQueue->operationCount();
        allSuspended = allSuspended && priority.workerQueue->isSuspended();
    }
    // Schedule steps still waiting for a permit are not counted. If all three worker queues are
    // suspended the answer is false, even with downloads queued in them.
    return count > 0 && !allSuspended;
}

// ---- Object pool -----------------------------------------------------------------------------

std::shared_ptr<platform::foundation::Object> SPXRemoteDecoPreLoader::objectFromPool(const std::string& url) const {
    std::lock_guard lock(mPoolMutex);
    auto it = mObjectPool.find(url);
    // Returns a shared pointer, so the object stays valid for the caller even if emptyPool runs
    // right afterwards.
    return it == mObjectPool.end() ? nullptr : it->second;
}

void SPXRemoteDecoPreLoader::insertToPool_withURL(std::shared_ptr<platform::foundation::Object> object,
                                                  const std::string& url) {
    std::lock_guard lock(mPoolMutex);
    // A second object for the same URL replaces the first, and a null object removes the entry, so
    // the pool holds no null values.
    if (object) mObjectPool[url] = std::move(object);
    else mObjectPool.erase(url);
}

void SPXRemoteDecoPreLoader::emptyPool() {
    std::lock_guard lock(mPoolMutex);
    mObjectPool.clear();
}

// ---- For tests -------------------------------------------------------------------------------

int SPXRemoteDecoPreLoader::outstandingDownloadsForTesting(int type) const {
    std::lock_guard lock(mMutex);
    // Includes downloads that wait in a suspended worker queue, because the count rises when they
    // are handed over.
    return mPriorities[indexForType(type)].outstanding;
}

int SPXRemoteDecoPreLoader::mostOutstandingDownloadsForTesting(int type) const {
    std::lock_guard lock(mMutex);
    return mPriorities[indexForType(type)].mostOutstanding;
}

std::size_t SPXRemoteDecoPreLoader::workerQueueOperationCountForTesting(int type) const {
    return mPriorities[indexForType(type)].workerQueue->operationCount();
}

std::size_t SPXRemoteDecoPreLoader::scheduleQueueOperationCountForTesting(int type) const {
    return mPriorities[indexForType(type)].scheduleQueue->operationCount();
}

bool SPXRemoteDecoPreLoader::isWorkerQueueSuspendedForTesting(int type) const {
    return mPriorities[indexForType(type)].workerQueue->isSuspended();
}

void SPXRemoteDecoPreLoader::setEventHandlerForTesting(EventHandler handler) {
    std::lock_guard lock(eventMutex());
    eventHandler() = std::move(handler);
}
