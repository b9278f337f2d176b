#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/SPXImageDownloadOperation.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"

namespace platform::dispatch {
class DispatchSemaphore;
class OperationQueue;
}  // namespace platform::dispatch

// SPXRemoteDecoPreLoader: fetches decoration images into TQDiskCache ahead of need, at three
// priorities (SPXPreloadQueueType). Each priority has a schedule queue (one step at a time), five
// permits and a worker queue (low 3, middle 2, high 2 downloads at a time), so at most five
// downloads of one priority are waiting or running; further requests wait in order.
//
// Holding back: while a middle download is waiting or running, no new low download starts;
// while a high one is, no new low or middle download starts (running ones go on). A worker
// queue also stays held while its caller suspended it (suspendQueue_suspend, suspendAllQueues).
//
// Permits are counted exactly: every download created, whether it finishes, fails or is
// cancelled (clearQueue, clearAllQueues) before or while running, returns its one permit when it
// ends and releases the queues it held back. Resuming and clearing add no permits, so a priority
// never has more than five downloads, however often it is resumed.
//
// Requests are dropped while SPXReachability says there is no network. Requests, suspension and
// clearing may come from any thread; downloads and their reports run on the worker queues.
// One shared object per process. Tests: tests/net/SPXRemoteDecoPreLoaderTest.cpp
class SPXRemoteDecoPreLoader : public platform::foundation::Object, public SPXImageDownloadDelegate {
public:
    static constexpr int kPermitsPerPriority = 5;
    static constexpr double kDownloadTimeout = 60.0;

    static std::shared_ptr<SPXRemoteDecoPreLoader> sharedPreLoader();
    // Allocating again answers the shared object; copying answers itself.
    static std::shared_ptr<SPXRemoteDecoPreLoader> allocWithZone(void* zone = nullptr) { return sharedPreLoader(); }
    std::shared_ptr<SPXRemoteDecoPreLoader> copyWithZone(void* zone = nullptr) { return sharedPreLoader(); }
    // Cancels everything, waits for the queues, and forgets the shared object.
    static void resetForTesting();

    SPXRemoteDecoPreLoader();
    ~SPXRemoteDecoPreLoader() override;
    std::string className() const override { return "SPXRemoteDecoPreLoader"; }

    // Queues one download of the URL into the scope at the priority; nothing without network,
    // for a type outside 0...2, or (with the file check) when the file is already cached.
    void requestImage_withScope_queueType_doFileCheck(const std::optional<platform::foundation::URL>& url,
                                                      const std::string& scope, int type, bool doFileCheck);
    void requestImage_withScope_andQueueType(const std::optional<platform::foundation::URL>& url,
                                             const std::string& scope, int type) {
        requestImage_withScope_queueType_doFileCheck(url, scope, type, true);
    }
    // Cancels the downloads of one worker queue (2 high, 1 middle, anything else low).
    void clearQueue(int type);
    // Cancels every download and waiting request and releases every caller suspension.
    void clearAllQueues();
    void suspendQueue_suspend(int type, bool suspend);
    void suspendAllQueues(bool suspend);
    // Blocks until every request of the type was handed to its worker queue; at once for a type
    // outside 0...2.
    void waitUntilExecutionEndForQueue(int type);
    // YES while downloads are queued or running and not every worker queue is held.
    bool isExecuting() const;

    unsigned int downloadCompeteCount() const { return mDownloadCompeteCount.load(); }
    void setDownloadCompeteCount(unsigned int count) { mDownloadCompeteCount.store(count); }

    std::shared_ptr<platform::foundation::Object> objectFromPool(const std::string& url) const;
    void insertToPool_withURL(std::shared_ptr<platform::foundation::Object> object, const std::string& url);
    void emptyPool();

    std::shared_ptr<SPXImageDownloadOperation> getImageDownloadOperation_withScope_queueType(
        const platform::foundation::URL& url, const std::string& scope, int type);

    void operation_didFinishWithDataLength_error(SPXImageDownloadOperation& operation, std::int64_t length,
                                                 const std::optional<platform::foundation::Error>& error) override;

    // ---- For tests ----
    // Downloads created and not yet ended, and the most there ever were at once, per priority.
    int outstandingDownloadsForTesting(int type) const;
    int mostOutstandingDownloadsForTesting(int type) const;
    std::size_t workerQueueOperationCountForTesting(int type) const;
    std::size_t scheduleQueueOperationCountForTesting(int type) const;
    bool isWorkerQueueSuspendedForTesting(int type) const;
    // Called when a download begins its exchange and when it has ended (permit returned).
    enum class DownloadEvent { Started, Ended };
    using EventHandler = std::function<void(DownloadEvent event, int priority, const std::string& url)>;
    static void setEventHandlerForTesting(EventHandler handler);

private:
    struct Priority {
        std::unique_ptr<platform::dispatch::DispatchSemaphore> permits;
        std::shared_ptr<platform::dispatch::OperationQueue> scheduleQueue;
        std::shared_ptr<platform::dispatch::OperationQueue> workerQueue;
        bool suspendedByCaller = false;  // guarded by mMutex
        int outstanding = 0;             // guarded by mMutex
        int mostOutstanding = 0;         // guarded by mMutex
    };
    static int indexForType(int type) { return type == 2 ? 2 : type == 1 ? 1 : 0; }
    // Runs on the schedule queue: takes a permit and hands a download to the worker queue.
    void scheduleDownload(const platform::foundation::URL& url, const std::string& scope, int type,
                          const platform::dispatch::Operation& step);
    // A download has ended (any way): its permit back, the queues it held released.
    void downloadEnded(int type, const std::string& url);
    // Sets each worker queue's suspension from the caller's wish and the higher priorities'
    // outstanding downloads. Called with mMutex held.
    void applySuspensionLocked();

    std::array<Priority, 3> mPriorities;
    mutable std::mutex mMutex;
    std::atomic<unsigned int> mDownloadCompeteCount{0};
    mutable std::mutex mPoolMutex;
    std::map<std::string, std::shared_ptr<platform::foundation::Object>> mObjectPool;
};
