/*
 * Shares one picture object per URL and postprocessor, filled from the disk cache or by a
 * download. The factory looks in a registry of weak pointers, then builds an object whose setURL
 * tries the cache and otherwise queues an operation. The result comes back through
 * didFinishLoadingData_error, which decodes, stores and reports it, or waits for a retry. Retries
 * hang on one class-wide timer whose notification restarts the waiting downloads. The class state
 * has no lock, so calls belong on the main thread. A downloaded result is used only if an observer
 * is registered when it arrives.
 */
#include "net/TQURLImage.h"

#include <algorithm>
#include <map>
#include <utility>

#include "net/TQDiskCache.h"
#include "net/TQURLImageObserving.h"
#include "net/TQURLImageOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/Screen.h"

using platform::foundation::Data;
using platform::foundation::Error;
using FoundationURL = platform::foundation::URL;
using platform::graphics::Image;

namespace {

constexpr double kLargestScale = 2.0;
constexpr int kConcurrentDownloads = 3;

// Class-level state; main thread only.
struct ClassState {
    // Entries do not keep their image alive and can be expired, so a lookup must lock the pointer
    // and test it.
    std::map<std::string, std::weak_ptr<TQURLImage>> registry;
    double retryInterval = 0;
    double timeoutInterval = 0;
    std::shared_ptr<platform::dispatch::Timer> retryTimer;
};

ClassState& classState() {
    static ClassState state;
    return state;
}

// The queue is allocated once and never deleted, so it stays usable while other statics are
// destroyed at exit.
platform::dispatch::OperationQueue& downloadQueue() {
    static platform::dispatch::OperationQueue* queue = [] {
        auto* made = new platform::dispatch::OperationQueue();
        made->setMaxConcurrentOperationCount(kConcurrentDownloads);
        made->setName("TQURLImage");
        return made;
    }();
    return *queue;
}

// A screen scale of 3 gives 2, a scale of 1 stays 1, and no screen counts as 1.
double imageScale() {
    auto screen = platform::ui::Screen::mainScreen();
    const double scale = screen ? screen->scale() : 1.0;
    return std::min(scale, kLargestScale);
}

// The bytes decoded and rewrapped at the screen scale, upright; nullptr for no image.
std::shared_ptr<Image> decodeImage(const Data& data) {
    auto decoded = Image::imageWithData(data, static_cast<platform::graphics::CGFloat>(imageScale()));
    if (!decoded) return nullptr;
    // Only the CGImage is carried over, so any orientation the decoded object had is dropped here.
    return Image::imageWithCGImage(decoded->CGImage(), static_cast<platform::graphics::CGFloat>(imageScale()),
                                   platform::graphics::ImageOrientation::Up);
}

// Does nothing while a timer exists, so both the factory and setRetryInterval may call it in
// either order.
void startRetryTimerIfNeeded() {
    ClassState& state = classState();
    if (state.retryTimer || state.retryInterval <= 0) return;
    // The tick is shared, not counted from each failure: with an interval of 30, an image that
    // fails 25 seconds into it is retried after 5.
    state.retryTimer = platform::dispatch::Timer::create(state.retryInterval, true, [] {
        platform::foundation::NotificationCenter::defaultCenter().post(kTQURLImageRetryTimerFiredNotification);
    });
    platform::dispatch::RunLoop::main().addTimer(state.retryTimer);
}

}  // namespace

// ---- Class operations ----------------------------------------------------------------------

std::string TQURLImage::identityKey(const FoundationURL& url, const std::optional<TQURLImagePostprocessor>& postprocessor) {
    // Neither the scope nor the transform takes part: two postprocessors with the same name share
    // one object for a URL.
    return (postprocessor ? postprocessor->name : std::string("_")) + "/" + url.absoluteString();
}

std::shared_ptr<TQURLImage> TQURLImage::imageWithURL_postprocessor_retry_completion_scope(
    const std::optional<FoundationURL>& url, std::optional<TQURLImagePostprocessor> postprocessor, int retry,
    CompletionBlock completion, std::optional<std::string> scope) {
    if (!url) return nullptr;
    const std::string key = identityKey(*url, postprocessor);
    ClassState& state = classState();
    if (auto it = state.registry.find(key); it != state.registry.end()) {
        // A hit returns the object as it is, and the new completion block is not run even if the
        // picture is already there. An expired entry falls through and is replaced below.
        if (auto live = it->second.lock()) return live;
    }
    // Loading cannot start in the constructor: setURL leads to shared_from_this, which needs the
    // shared_ptr made here.
    auto image = std::make_shared<TQURLImage>(*url, std::move(postprocessor));
    image->mScope = scope ? *scope : std::string(kDefaultScope);
    image->mCompletionBlock = std::move(completion);
    image->mRetryCount = retry;
    if (retry > 0) startRetryTimerIfNeeded();
    // The fields above must be set first, because setURL reads the scope and may run the
    // completion block before it returns.
    image->setURL();
    // A failure at creation (no scheme) leaves the object out of the registry, as any failure does.
    if (!image->mError) state.registry[key] = image;
    return image;
}

std::shared_ptr<TQURLImage> TQURLImage::imageWithURL(const std::optional<FoundationURL>& url) {
    return imageWithURL_postprocessor_retry_completion_scope(url, std::nullopt, 0, nullptr, std::nullopt);
}

std::shared_ptr<TQURLImage> TQURLImage::imageWithURL_scope(const std::optional<FoundationURL>& url,
                                                           std::optional<std::string> scope) {
    return imageWithURL_postprocessor_retry_completion_scope(url, std::nullopt, 0, nullptr, std::move(scope));
}

std::shared_ptr<TQURLImage> TQURLImage::imageWithURL_postprocessor_scope(
    const std::optional<FoundationURL>& url, std::optional<TQURLImagePostprocessor> postprocessor,
    std::optional<std::string> scope) {
    return imageWithURL_postprocessor_retry_completion_scope(url, std::move(postprocessor), 0, nullptr,
                                                             std::move(scope));
}

std::shared_ptr<TQURLImage> TQURLImage::imageWithURL_retry_completion_scope(const std::optional<FoundationURL>& url, int retry,
                                                                            CompletionBlock completion,
                                                                            std::optional<std::string> scope) {
    return imageWithURL_postprocessor_retry_completion_scope(url, std::nullopt, retry, std::move(completion),
                                                             std::move(scope));
}

// The old timer has to go first, since startRetryTimerIfNeeded leaves an existing one alone. With
// 0 no timer follows, and images already waiting for a retry stay waiting until a positive
// interval is set.
void TQURLImage::setRetryInterval(double seconds) {
    ClassState& state = classState();
    state.retryInterval = seconds;
    if (state.retryTimer) {
        state.retryTimer->invalidate();
        state.retryTimer.reset();
    }
    startRetryTimerIfNeeded();
}

// Read when a download starts, so it also applies to later retries but not to a download already
// made.
void TQURLImage::setTimeoutInterval(double seconds) { classState().timeoutInterval = seconds; }

void TQURLImage::resetForTesting() {
    downloadQueue().cancelAllOperations();
    (void)downloadQueue().waitUntilAllOperationsAreFinished(10);
    ClassState& state = classState();
    if (state.retryTimer) state.retryTimer->invalidate();
    state = ClassState();
}

std::size_t TQURLImage::downloadQueueOperationCountForTesting() { return downloadQueue().operationCount(); }

// ---- Instance ------------------------------------------------------------------------------

TQURLImage::TQURLImage(FoundationURL url, std::optional<TQURLImagePostprocessor> postprocessor)
    : mURL(std::move(url)), mPostprocessor(std::move(postprocessor)) {}

TQURLImage::~TQURLImage() {
    if (mOperation) mOperation->cancel();
    // Drop the registry entry only when it is this object's (expired) one.
    auto& registry = classState().registry;
    // Once a destructor runs, this object's own weak entry has expired. A live entry belongs to a
    // newer object, made for the same key after this one failed and left the registry.
    if (auto it = registry.find(identityKey(mURL, mPostprocessor)); it != registry.end() && it->second.expired())
        registry.erase(it);
}

std::optional<std::string> TQURLImage::path() const {
    return TQDiskCache::sharedDiskCache()->pathForRemoteURL_scope(mURL, mScope);
}

// No cache path, an unreadable file and undecodable bytes all fall through to the download. The
// scheme is checked only then, so a cached picture needs none.
void TQURLImage::setURL() {
    auto cache = TQDiskCache::sharedDiskCache();
    if (auto file = cache->pathForRemoteURL_scope(mURL, mScope)) {
        if (auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(*file)) {
            if (auto image = decodeImage(*bytes)) {
                // The postprocessor is not run on a cache hit; a download with one stores the
                // transformed picture, not the raw bytes.
                mImage = std::move(image);
                callCompletion(kStatusCached);
                return;
            }
        }
    }
    if (mURL.scheme() && !mURL.scheme()->empty()) {
        startDownload();
        return;
    }
    mError = Error(kTQURLImageErrorDomain, kErrorNoScheme);
    callCompletion(kStatusFailed);
}

void TQURLImage::startDownload() {
    auto operation = std::make_shared<TQURLImageOperation>();
    operation->setAutoRetryAfterWakeup(true);
    operation->setTimeoutInterval(classState().timeoutInterval);
    {
        platform::net::URLRequest request(mURL);
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
        operation->setRequest(std::move(request));
    }
    operation->setURLImage(std::static_pointer_cast<TQURLImage>(shared_from_this()));
    // A set mOperation marks a download in progress for addObserver, keepConnection,
    // retryTimerFired and the result handler. It is set before queueing, as the operation may
    // start at once.
    mOperation = operation;
    downloadQueue().addOperation(operation);
}

// The member is emptied before the call, so a block that leads back here finds nothing to run.
void TQURLImage::callCompletion(int status) {
    auto block = std::exchange(mCompletionBlock, nullptr);  // at most once
    if (block) block(std::static_pointer_cast<TQURLImage>(shared_from_this()), status);
}

bool TQURLImage::hasObservers() const {
    return std::any_of(mObservers.begin(), mObservers.end(), [](const auto& weak) { return !weak.expired(); });
}

// The hold is a deliberate reference cycle, broken by pruneReleasedObservers or by the final
// report. An observer added after that report is not called and must read image() itself.
void TQURLImage::addObserver(const std::shared_ptr<TQURLImageObserving>& observer) {
    if (!observer) return;
    for (const auto& weak : mObservers) {
        if (weak.lock() == observer) {
            platform::foundation::log("TQURLImage: Already Observing");
            return;
        }
    }
    mObservers.push_back(observer);
    // Held only while a report is still to come (a download or a retry waiting for its timer):
    // an image that has already reported would otherwise hold itself once its holders left.
    if (mOperation || mRetryObserver.isActive())
        mObserverHold = std::static_pointer_cast<TQURLImage>(shared_from_this());
}

void TQURLImage::removeObserver(const std::shared_ptr<TQURLImageObserving>& observer) {
    // The null test matters: a released observer locks to null and would otherwise match a null
    // argument.
    auto it = std::find_if(mObservers.begin(), mObservers.end(),
                           [&](const auto& weak) { return observer && weak.lock() == observer; });
    if (it == mObservers.end()) {
        platform::foundation::log("TQURLImage: Not Observing");
        return;
    }
    mObservers.erase(it);
    pruneReleasedObservers();
}

void TQURLImage::pruneReleasedObservers() {
    std::erase_if(mObservers, [](const auto& weak) { return weak.expired(); });
    // Without a hold there is nothing to let go, so a download that never had an observer goes on.
    if (!mObservers.empty() || !mObserverHold) return;
    // The last observer left: keep this object alive to the end of the step, then let it go.
    auto self = std::static_pointer_cast<TQURLImage>(shared_from_this());
    if (mOperation) {
        mOperation->cancel();
        mOperation.reset();
    }
    mCompletionBlock = nullptr;
    // The cancelled download never reports, so its keepConnection hold ends here with it.
    mKeepConnection.reset();
    mObserverHold.reset();
}

void TQURLImage::keepConnection() {
    // With three downloads running, a fourth is only queued, so this call does nothing for it.
    if (mKeepConnection || !mOperation || !mOperation->isExecuting()) return;
    mKeepConnection = std::static_pointer_cast<TQURLImage>(shared_from_this());
}

void TQURLImage::didFinishLoadingData_error(const std::optional<Data>& data, const std::optional<Error>& error) {
    auto self = std::static_pointer_cast<TQURLImage>(shared_from_this());
    // Released before the early return below, so the hold ends even when the result is ignored;
    // self keeps the object alive meanwhile.
    mKeepConnection.reset();
    if (!mOperation || mOperation->isCancelled()) return;
    mOperation->cancel();
    mOperation.reset();
    // Clears the error of an earlier attempt, or a successful retry would be taken for a failure
    // below.
    mError.reset();
    // A completion block alone does not count as interest: without an observer it is not called.
    if (!hasObservers()) {  // nobody wants it: nothing decoded, stored or reported
        mObserverHold.reset();
        return;
    }

    if (data && !data->empty()) {
        auto cache = TQDiskCache::sharedDiskCache();
        std::optional<Data> toStore;
        if (mPostprocessor) {
            auto decoded = decodeImage(*data);
            // A missing transform, or one that returns null, ends as kErrorNotAnImage, just like
            // undecodable bytes.
            mImage = decoded && mPostprocessor->transform ? mPostprocessor->transform(*decoded) : nullptr;
            if (mImage) toStore = platform::graphics::imagePNGRepresentation(*mImage);
        } else {
            mImage = decodeImage(*data);
            // The JPEG encoding is only a test that the pixels can be read; its output is
            // discarded and the original bytes are stored.
            if (mImage && !platform::graphics::imageJPEGRepresentation(*mImage, 1.0f)) mImage.reset();
            if (mImage) toStore = *data;
        }
        if (toStore) {
            // The scope is registered before storing, since the cache gives no path for an
            // unregistered one.
            cache->addScope(mScope);
            (void)cache->setData_forRemoteURL_scope(toStore, mURL, mScope);
        }
        if (mImage) callCompletion(kStatusDownloaded);
        else mError = Error(kTQURLImageErrorDomain, kErrorNotAnImage);
    } else {
        mError = error ? *error : Error(kTQURLImageErrorDomain, kErrorNoData);
    }

    if (mError) {
        // With a retry count of 2 the index goes 0, 1, 2 and the third failure is final, so there
        // are up to three downloads.
        if (mRetryCount >= 1 && mRetryIndex < mRetryCount) {
            ++mRetryIndex;
            auto weak = std::weak_ptr<TQURLImage>(self);
            // The lambda holds a weak pointer, so waiting for a retry does not by itself keep the
            // image alive.
            mRetryObserver = platform::foundation::NotificationCenter::defaultCenter().addObserver(
                kTQURLImageRetryTimerFiredNotification, nullptr, [weak](const platform::foundation::Notification&) {
                    if (auto image = weak.lock()) image->retryTimerFired();
                });
            // Observers and the completion block hear nothing yet. The observer hold and the
            // registry entry stay, so a new request finds this same object.
            return;
        }
        notifyObservers();
        // The last report is made: the hold that waited for it ends, or an observer that went
        // away without leaving would keep this object and its picture for the process's life.
        mObserverHold.reset();
        auto& registry = classState().registry;
        if (auto it = registry.find(identityKey(mURL, mPostprocessor));
            it != registry.end() && it->second.lock() == self)
            registry.erase(it);
        // Runs after the registry entry is gone, so a block that asks for the URL again gets a new
        // object and a new load.
        callCompletion(kStatusFailed);
        return;
    }
    notifyObservers();
    mObserverHold.reset();
}

void TQURLImage::retryTimerFired() {
    // The test prevents a second download when one is already under way.
    if (!mOperation) startDownload();
    // Stop observing; the token is dropped outside the notification's own call.
    platform::dispatch::RunLoop::main().post(
        [token = std::make_shared<platform::foundation::ObserverToken>(std::move(mRetryObserver))] {});
}

void TQURLImage::notifyObservers() {
    auto self = std::static_pointer_cast<TQURLImage>(shared_from_this());
    // Callbacks may add or remove observers, which would upset a loop over mObservers itself. The
    // copies are weak, so an observer released by an earlier callback is skipped.
    const auto snapshot = mObservers;
    for (const auto& weak : snapshot) {
        if (auto observer = weak.lock()) observer->URLImage_didLoadImage_error(self, mImage, mError);
    }
}
