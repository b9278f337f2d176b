#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}
class TQURLImageObserving;
class TQURLImageOperation;

inline constexpr const char* kTQURLImageErrorDomain = "TQURLImageErrorDomain";
inline constexpr const char* kTQURLImageRetryTimerFiredNotification = "TQURLImageRetryTimerFiredNotification";

// A transform applied to a downloaded image; its name takes part in the object's identity.
struct TQURLImagePostprocessor {
    std::string name;
    std::function<std::shared_ptr<platform::graphics::Image>(const platform::graphics::Image&)> transform;
};

// TQURLImage: the one object standing for the image at a URL anywhere in the interface. For one
// URL and postprocessor there is at most one live object, found through a registry that does
// not own it. At creation it reads the scoped disk cache (TQDiskCache) synchronously; otherwise
// it downloads the image on a shared queue (three at a time), stores the bytes in its scope and
// tells its observers.
//
// Lifetime: whoever holds it (a screen), each registered observer, and a keepConnection hold
// keep it alive; the registry and the download do not. Releasing it cancels its download.
// Outcome: the completion block runs at most once with 1 (found in the cache, before the
// constructor returns), 2 (downloaded) or 0 (failed); observers hear only of downloads. A
// failed object leaves the registry, so the next request for the URL loads again.
// Errors ("TQURLImageErrorDomain"): 1 no scheme, 2 no data and no connection error, 3 the
// bytes are no image. An HTTP status above 399 or a body shorter or longer than its announced
// length counts as no data.
// Main thread only (downloads hand their results to the main run loop).
// Tests: tests/net/TQURLImageTest.cpp
class TQURLImage : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using CompletionBlock = std::function<void(const std::shared_ptr<TQURLImage>& image, int status)>;

    static constexpr const char* kDefaultScope = "TQURLImage";
    enum Status { kStatusFailed = 0, kStatusCached = 1, kStatusDownloaded = 2 };
    enum ErrorCode { kErrorNoScheme = 1, kErrorNoData = 2, kErrorNotAnImage = 3 };

    // nullptr for a nil URL; the live object for the identity key when there is one (the new
    // arguments are then ignored); otherwise a new object, loaded from the cache or downloading.
    static std::shared_ptr<TQURLImage> imageWithURL_postprocessor_retry_completion_scope(
        const std::optional<platform::foundation::URL>& url, std::optional<TQURLImagePostprocessor> postprocessor,
        int retry, CompletionBlock completion, std::optional<std::string> scope);
    static std::shared_ptr<TQURLImage> imageWithURL(const std::optional<platform::foundation::URL>& url);
    static std::shared_ptr<TQURLImage> imageWithURL_scope(const std::optional<platform::foundation::URL>& url,
                                                          std::optional<std::string> scope);
    static std::shared_ptr<TQURLImage> imageWithURL_postprocessor_scope(
        const std::optional<platform::foundation::URL>& url, std::optional<TQURLImagePostprocessor> postprocessor,
        std::optional<std::string> scope);
    static std::shared_ptr<TQURLImage> imageWithURL_retry_completion_scope(
        const std::optional<platform::foundation::URL>& url, int retry, CompletionBlock completion,
        std::optional<std::string> scope);

    // Seconds between retries; 0 or less stops the retry timer.
    static void setRetryInterval(double seconds);
    // Inactivity time-out handed to each new download (0: none).
    static void setTimeoutInterval(double seconds);
    // "<postprocessor name or _>/<absolute URL>"
    static std::string identityKey(const platform::foundation::URL& url,
                                   const std::optional<TQURLImagePostprocessor>& postprocessor);
    // Cancels the downloads, forgets the registry, the retry timer and the class settings.
    static void resetForTesting();
    static std::size_t downloadQueueOperationCountForTesting();

    TQURLImage(platform::foundation::URL url, std::optional<TQURLImagePostprocessor> postprocessor);
    ~TQURLImage() override;
    std::string className() const override { return "TQURLImage"; }

    const platform::foundation::URL& URL() const { return mURL; }
    const std::string& scope() const { return mScope; }
    void setScope(std::string scope) { mScope = std::move(scope); }
    const ImagePtr& image() const { return mImage; }
    void setImage(ImagePtr image) { mImage = std::move(image); }
    const std::optional<platform::foundation::Error>& error() const { return mError; }
    // The cache file of the image (it need not exist); nullopt when the scope is not registered.
    std::optional<std::string> path() const;

    // Registers an observer, held weakly; the object keeps itself alive while it has observers.
    // Adding one twice logs "Already Observing" and changes nothing.
    void addObserver(const std::shared_ptr<TQURLImageObserving>& observer);
    // When the last observer leaves, the running download is cancelled and the completion block
    // dropped. Removing one not registered logs "Not Observing" and changes nothing.
    void removeObserver(const std::shared_ptr<TQURLImageObserving>& observer);
    // Drops observers that were released without removing themselves (a view's destructor calls
    // it), with the same consequences as removing the last one.
    void pruneReleasedObservers();
    // Keeps the object alive until its running download ends; nothing when already kept or when
    // the download is not executing yet.
    void keepConnection();
    bool isDownloadingForTesting() const { return mOperation != nullptr; }

    // The download's result (main thread): data nullopt when none or invalid.
    void didFinishLoadingData_error(const std::optional<platform::foundation::Data>& data,
                                    const std::optional<platform::foundation::Error>& error);

private:
    void setURL();
    void startDownload();
    void notifyObservers();
    void retryTimerFired();
    void callCompletion(int status);
    bool hasObservers() const;

    const platform::foundation::URL mURL;
    std::string mScope = kDefaultScope;
    const std::optional<TQURLImagePostprocessor> mPostprocessor;
    CompletionBlock mCompletionBlock;
    ImagePtr mImage;
    std::optional<platform::foundation::Error> mError;
    std::vector<std::weak_ptr<TQURLImageObserving>> mObservers;
    std::shared_ptr<TQURLImageOperation> mOperation;
    // Strong references to itself: while observers are registered, and while a download is kept.
    std::shared_ptr<TQURLImage> mObserverHold;
    std::shared_ptr<TQURLImage> mKeepConnection;
    int mRetryCount = 0;
    int mRetryIndex = 0;
    platform::foundation::ObserverToken mRetryObserver;
};
