#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Operation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::graphics {
class Image;
}
class SPXRemoteImageLow;
class SPXURLConnectionOperation;

// What an observer of a preload image would be told (nothing ever is: see SPXRemoteImageLow).
class SPXRemoteImageLowObserving {
public:
    virtual ~SPXRemoteImageLowObserving() = default;
    virtual void remoteImageLow_didLoadImage_error(const std::shared_ptr<SPXRemoteImageLow>& image,
                                                   const std::shared_ptr<platform::graphics::Image>& loaded,
                                                   const std::optional<platform::foundation::Error>& error) = 0;
    virtual void remoteImageLow_didReceiveImageProgress(const std::shared_ptr<SPXRemoteImageLow>& image,
                                                        float progress) {}
};

// SPXRemoteImageLow: a background preload image of an earlier design; nothing in the system
// makes one. A process-wide table holds each preload (key "Images/<URL>") until its download
// has finished; downloads are SPXURLConnectionOperations on a shared queue of at most 2 at once,
// low priority (-4) unless told otherwise. A finished download that decodes as an image is
// stored in SPXDiskCache, scope "Images" (registered first); failures keep the transport error or
// SPXRemoteImageErrorDomain 1, with the log lines of SPXRemoteImage. Observers are kept but never
// told anything (callbackObservers does nothing). Thread-safe.
// Tests: tests/net/SPXRemoteImageTest.cpp
class SPXRemoteImageLow : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using Error = platform::foundation::Error;
    using URL = platform::foundation::URL;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Priority = platform::dispatch::OperationQueuePriority;

    static constexpr const char* kScope = "Images";
    static constexpr int kMaxConcurrentDownloads = 2;

    // The preload of the URL (the running one when there is one), at low priority.
    static std::shared_ptr<SPXRemoteImageLow> preLoadImageWithURL(const URL& url);
    static std::shared_ptr<SPXRemoteImageLow> setPreloadURL_withPriority(const URL& url, Priority priority);
    // Suspends or resumes the shared download queue.
    static void suspendPreloadQueue(bool suspend);
    // Cancels every queued download and forgets every preload.
    static void cancelAllOperations();
    static std::shared_ptr<platform::dispatch::OperationQueue> preloadQueue();
    // Whether a preload of the URL is still in the table.
    static bool isPreloadingURL(const URL& url);

    void addObserver(const std::weak_ptr<SPXRemoteImageLowObserving>& observer);
    void removeObserver(const std::shared_ptr<SPXRemoteImageLowObserving>& observer);

    const URL& url() const { return mURL_; }
    Priority priority() const { return mPriority_; }
    ImagePtr image() const;
    std::optional<Error> error() const;

    // The download's result: stores a good image, then leaves the table.
    void operation_data_error(SPXURLConnectionOperation* operation, const std::optional<Data>& data,
                              const std::optional<Error>& error);
    void callbackObservers() {}
    void operation_didReceiveDataProgress(SPXURLConnectionOperation* operation, float progress) {}

    SPXRemoteImageLow(URL url, Priority priority);

private:
    void startDownload();

    const URL mURL_;
    const Priority mPriority_;

    mutable std::mutex mutex_;  // guards what follows
    ImagePtr mImage_;
    std::optional<Error> mError_;
    std::vector<std::weak_ptr<SPXRemoteImageLowObserving>> mObservers_;
};
