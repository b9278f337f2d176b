#include "net/TQURLConnectionOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#include "foundation/NSBundleMireloAdditions.h"
#include "net/TQBackgroundTask.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"

using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::net::HTTPURLResponse;
using platform::net::InputStream;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

constexpr const char* kProductToken = "iosapp.velmo";
constexpr const char* kCountryCodeKey = "telephonyInfoCountryCode";
// The announced length is a capacity hint only, capped so a wild announcement reserves nothing big.
constexpr std::int64_t kLargestCapacityHint = 1 << 20;

struct UserAgentCache {
    std::mutex mutex;
    std::optional<std::string> text;
};

UserAgentCache& userAgentCache() {
    static UserAgentCache cache;
    return cache;
}

std::mutex& countryCodeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The general model name as the phone reports it.
std::string generalDeviceModel() {
    const std::string machine = platform::foundation::DeviceProfile::current().hardwareModel;
    if (machine.rfind("iPad", 0) == 0) return "iPad";
    if (machine.rfind("iPod", 0) == 0) return "iPod touch";
    return "iPhone";
}

std::string buildUserAgent() {
    const auto profile = platform::foundation::DeviceProfile::current();
    std::string systemVersion = profile.systemVersion;
    std::replace(systemVersion.begin(), systemVersion.end(), '.', '_');
    const auto languages = platform::foundation::Locale::preferredLanguages();
    const std::string language = languages.empty() ? std::string() : languages.front();
    const std::string country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
    std::string carrier = TQURLConnectionOperation::isoCountryCode();
    if (carrier.empty()) carrier = "NULL";
    const std::string version = NSBundleMireloAdditions::appVersion().value_or("");
    return std::string(kProductToken) + "/" + version + " (" + generalDeviceModel() + "; U; CPU " +
           profile.systemName + " " + systemVersion + " like Mac OS X; " + language + "-" + country + "; occ-" +
           carrier + " )";
}

}  // namespace

TQURLConnectionOperation::TQURLConnectionOperation() = default;

TQURLConnectionOperation::~TQURLConnectionOperation() {
    closeTempFile();
    removeTempFile();
    if (mBackgroundTask) mBackgroundTask->endBackgroundTask();
}

std::string TQURLConnectionOperation::userAgent() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.text) cache.text = buildUserAgent();
    return *cache.text;
}

void TQURLConnectionOperation::resetUserAgentForTesting() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    cache.text.reset();
}

std::string TQURLConnectionOperation::isoCountryCode() {
    std::lock_guard lock(countryCodeMutex());
    return platform::foundation::UserDefaults::standardUserDefaults().stringForKey(kCountryCodeKey).value_or("");
}

std::optional<HTTPURLResponse> TQURLConnectionOperation::response() const {
    std::lock_guard lock(mMutex);
    return mResponse;
}

std::optional<Data> TQURLConnectionOperation::data() const {
    if (mUsesTempFile) return std::nullopt;
    std::lock_guard lock(mMutex);
    return mData;
}

std::optional<std::string> TQURLConnectionOperation::filePath() const {
    std::lock_guard lock(mMutex);
    return mFilePath;
}

void TQURLConnectionOperation::keepRunningInBackground() {
    if (mBackgroundTask) return;
    mBackgroundTask = std::make_shared<TQBackgroundTask>();
    mBackgroundTask->beginTask();
}

// ---- The exchange ----------------------------------------------------------------------------

void TQURLConnectionOperation::main() {
    if (isCancelled()) return;
    RunLoop& loop = RunLoop::current();
    {
        std::lock_guard lock(mMutex);
        mThread = loop.shared_from_this();
    }

    if (!mRequest) {
        // Nothing to send: fails at once, as a connection without URL does.
        mState.store(2);
        finishConnectionWithError(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorBadURL));
    } else {
        startConnection();
        if (mAutoRetryAfterWakeup && !mBackgroundTask) {
            auto weak = std::weak_ptr<TQURLConnectionOperation>(
                std::static_pointer_cast<TQURLConnectionOperation>(shared_from_this()));
            auto& center = NotificationCenter::defaultCenter();
            backgroundObserver_ =
                center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                   [weak](const Notification& notification) {
                                       if (auto self = weak.lock()) self->applicationDidEnterBackground(notification);
                                   });
            foregroundObserver_ =
                center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                   [weak](const Notification& notification) {
                                       if (auto self = weak.lock()) self->applicationWillEnterForeground(notification);
                                   });
        }
        if (mTimeoutInterval > 0) scheduleTimer();
        mState.store(2);
        if (!isCancelled()) loop.run();
    }

    mState.store(0);
    mInactivity.cancel();
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    closeTempFile();
    {
        std::lock_guard lock(mMutex);
        mThread.reset();
    }
    backgroundObserver_.reset();
    foregroundObserver_.reset();
}

void TQURLConnectionOperation::cancel() {
    platform::dispatch::Operation::cancel();
    if (mState.load() != 0) performOnOperationThread([](TQURLConnectionOperation& self) { self.cancelConnection(); });
}

void TQURLConnectionOperation::startConnection() {
    auto delegate = std::shared_ptr<platform::net::URLConnectionDelegate>(shared_from_this(), this);
    mConnection = URLConnection::initWithRequest_delegate_startImmediately(*mRequest, delegate, true);
}

void TQURLConnectionOperation::performOnOperationThread(std::function<void(TQURLConnectionOperation&)> step) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mMutex);
        loop = mThread.lock();
    }
    if (!loop) return;  // the thread is gone: the request is ignored
    auto weak = std::weak_ptr<TQURLConnectionOperation>(
        std::static_pointer_cast<TQURLConnectionOperation>(shared_from_this()));
    loop->post([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// ---- Temporary file --------------------------------------------------------------------------

void TQURLConnectionOperation::closeTempFile() {
    if (!mFileHandle) return;
    std::fclose(mFileHandle);
    mFileHandle = nullptr;
}

void TQURLConnectionOperation::removeTempFile() {
    std::optional<std::string> path;
    {
        std::lock_guard lock(mMutex);
        path = std::exchange(mFilePath, std::nullopt);
    }
    if (path) ::unlink(path->c_str());
}

void TQURLConnectionOperation::forgetTempFile() {
    closeTempFile();
    std::lock_guard lock(mMutex);
    mFilePath.reset();
}

// ---- Steps on the operation's thread ----------------------------------------------------------

void TQURLConnectionOperation::cancelConnection() {
    if (mState.load() == 0) return;
    RunLoop::current().stop();
    mState.store(0);
}

void TQURLConnectionOperation::finishConnectionWithError(const std::optional<Error>& error) {
    if (mState.load() != 2) return;
    closeTempFile();
    mError = error;
    const auto connection = mConnection;
    if (error) didFail();
    else didFinishLoading();
    // A subclass that started a new attempt from its step keeps the operation running.
    if (connection && connection == mConnection) {
        RunLoop::current().stop();
        mState.store(0);
    }
}

void TQURLConnectionOperation::retry() {
    willRetryWithAttempt(mRetryIndex);
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    // The restart's response opens a new file; the handle of the dropped attempt is closed now.
    closeTempFile();
    startConnection();
    resetTimer();
}

void TQURLConnectionOperation::suspendConnection() {
    if (mState.load() != 2) return;
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    closeTempFile();
    mState.store(1);
}

void TQURLConnectionOperation::resumeConnection() {
    if (mState.load() != 1) return;
    startConnection();
    mState.store(2);
}

std::function<void()> TQURLConnectionOperation::timerCallback() {
    auto weak = std::weak_ptr<TQURLConnectionOperation>(std::static_pointer_cast<TQURLConnectionOperation>(shared_from_this()));
    return [weak] {
        if (auto self = weak.lock()) self->timerFired();
    };
}

void TQURLConnectionOperation::scheduleTimer() { mInactivity.start(mTimeoutInterval, timerCallback()); }

void TQURLConnectionOperation::resetTimer() { mInactivity.restart(mTimeoutInterval, timerCallback()); }

void TQURLConnectionOperation::timerFired() {
    if (mState.load() != 2) return;
    if (mRetryIndex < mRetryCount && shouldRetryWithAttempt(mRetryIndex + 1)) {
        ++mRetryIndex;
        retry();
        return;
    }
    finishConnectionWithError(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorTimedOut));
}

// ---- Connection calls ------------------------------------------------------------------------

std::optional<URLRequest> TQURLConnectionOperation::connection_willSendRequest_redirectResponse(
    URLConnection&, const URLRequest& request, const HTTPURLResponse* redirectResponse) {
    resetTimer();
    URLRequest copy = request;
    copy.setValue_forHTTPHeaderField(userAgent(), "User-Agent");
    return willSendRequest_redirectResponse(copy, redirectResponse);
}

void TQURLConnectionOperation::connection_didReceiveResponse(URLConnection&, const HTTPURLResponse& response) {
    const std::int64_t expected = response.expectedContentLength();
    {
        std::lock_guard lock(mMutex);
        mResponse = response;
    }
    mTotalBytesExpectedToRead = expected < 0 ? -1 : static_cast<int>(expected);

    if (mUsesTempFile && !mFileHandle) {
        // A new file for this attempt; the previous attempt's file goes once this one exists.
        std::string pattern = platform::foundation::Sandbox::current().tmp() + "/LoadingURL.XXXXXX";
        const int descriptor = ::mkstemp(pattern.data());
        std::FILE* handle = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
        if (!handle) {
            const int failure = errno;
            if (descriptor >= 0) {
                ::close(descriptor);
                ::unlink(pattern.c_str());
            }
            mTotalBytesRead = 0;
            finishConnectionWithError(Error(platform::foundation::kPOSIXErrorDomain, failure));
            return;
        }
        removeTempFile();
        {
            std::lock_guard lock(mMutex);
            mFilePath = pattern;
        }
        mFileHandle = handle;
    } else if (mUsesTempFile) {
        // A further response within the same attempt: only its body is kept.
        std::fflush(mFileHandle);
        if (::ftruncate(::fileno(mFileHandle), 0) == 0) std::rewind(mFileHandle);
    } else {
        std::lock_guard lock(mMutex);
        mData = Data();
        if (expected > 0) mData.reserve(static_cast<std::size_t>(std::min(expected, kLargestCapacityHint)));
    }
    mTotalBytesRead = 0;
    didReceiveResponse();
    resetTimer();
}

void TQURLConnectionOperation::connection_didReceiveData(URLConnection&, const Data& data) {
    if (mUsesTempFile) {
        if (mFileHandle && !data.empty() && std::fwrite(data.data(), 1, data.size(), mFileHandle) != data.size()) {
            const int failure = errno;
            finishConnectionWithError(Error(platform::foundation::kPOSIXErrorDomain, failure));
            return;
        }
    } else {
        std::lock_guard lock(mMutex);
        mData.insert(mData.end(), data.begin(), data.end());
    }
    mTotalBytesRead += static_cast<int>(data.size());
    didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(static_cast<int>(data.size()), mTotalBytesRead,
                                                               mTotalBytesExpectedToRead);
    resetTimer();
}

void TQURLConnectionOperation::connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
    URLConnection&, std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(bytesWritten, totalBytesWritten,
                                                                totalBytesExpectedToWrite);
    resetTimer();
}

std::shared_ptr<InputStream> TQURLConnectionOperation::connection_needNewBodyStream(URLConnection&,
                                                                                  const URLRequest& request) {
    resetTimer();
    return needNewBodyStream(request);
}

void TQURLConnectionOperation::connection_didFailWithError(URLConnection&, const Error& error) {
    finishConnectionWithError(error);
}

void TQURLConnectionOperation::connectionDidFinishLoading(URLConnection&) { finishConnectionWithError(std::nullopt); }

// ---- Application state -----------------------------------------------------------------------

void TQURLConnectionOperation::applicationDidEnterBackground(const Notification&) {
    performOnOperationThread([](TQURLConnectionOperation& self) { self.suspendConnection(); });
}

void TQURLConnectionOperation::applicationWillEnterForeground(const Notification&) {
    performOnOperationThread([](TQURLConnectionOperation& self) { self.resumeConnection(); });
}
