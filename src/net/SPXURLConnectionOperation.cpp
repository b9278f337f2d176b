#include "net/SPXURLConnectionOperation.h"

#include <algorithm>
#include <utility>

#include "net/SPXNetworkActivity.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"

using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::foundation::Value;
using platform::net::HTTPURLResponse;
using platform::net::InputStream;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

std::atomic<double> gDefaultTimeoutInterval{SPXURLConnectionOperation::kDefaultTimeoutInterval};

// A size hint for the body buffer: the announced length, but never more than this, so a server
// that announces gigabytes cannot make the operation reserve them.
constexpr std::int64_t kLargestCapacityHint = 1 << 20;

}  // namespace

SPXURLConnectionOperation::SPXURLConnectionOperation() : mTimeoutInterval(gDefaultTimeoutInterval.load()) {}

SPXURLConnectionOperation::~SPXURLConnectionOperation() = default;

void SPXURLConnectionOperation::setDefaultTimeoutIntervalForTesting(std::optional<double> seconds) {
    gDefaultTimeoutInterval.store(seconds.value_or(kDefaultTimeoutInterval));
}

std::optional<HTTPURLResponse> SPXURLConnectionOperation::response() const {
    std::lock_guard lock(mMutex);
    return mResponse;
}

// ---- The exchange ----------------------------------------------------------------------------

void SPXURLConnectionOperation::main() {
    if (isCancelled()) return;
    RunLoop::main().post([] { SPXNetworkActivity::begin(); });
    willStart();

    RunLoop& loop = RunLoop::current();
    {
        std::lock_guard lock(mMutex);
        mThread = loop.shared_from_this();
    }

    if (!mRequest) {
        // Nothing to send: the exchange fails at once, as a connection without URL does.
        mState.store(2);
        finishConnectionWithError(platform::net::URLError(platform::net::kURLErrorBadURL));
    } else {
        startConnection();
        auto weak = std::weak_ptr<SPXURLConnectionOperation>(
            std::static_pointer_cast<SPXURLConnectionOperation>(shared_from_this()));
        auto& center = NotificationCenter::defaultCenter();
        backgroundObserver_ = center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                                 [weak](const Notification& notification) {
                                                     if (auto self = weak.lock())
                                                         self->applicationDidEnterBackground(notification);
                                                 });
        foregroundObserver_ = center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                                 [weak](const Notification& notification) {
                                                     if (auto self = weak.lock())
                                                         self->applicationWillEnterForeground(notification);
                                                 });
        if (mTimeoutInterval > 0) scheduleTimer();
        mState.store(2);
        if (!isCancelled()) loop.run();
    }

    // The exchange is over (finished, failed, timed out or cancelled).
    mState.store(0);
    mInactivity.cancel();
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    {
        std::lock_guard lock(mMutex);
        mThread.reset();
    }
    backgroundObserver_.reset();
    foregroundObserver_.reset();
    RunLoop::main().post([] { SPXNetworkActivity::end(); });
}

void SPXURLConnectionOperation::cancel() {
    platform::dispatch::Operation::cancel();
    if (mState.load() != 0) performOnOperationThread([](SPXURLConnectionOperation& self) { self.cancelConnection(); });
}

void SPXURLConnectionOperation::startConnection() {
    mConnection = URLConnection::initWithRequest_delegate_startImmediately(*mRequest, connectionDelegate(), true);
}

std::weak_ptr<platform::net::URLConnectionDelegate> SPXURLConnectionOperation::connectionDelegate() {
    // The connection holds its delegate weakly; the queue keeps the operation alive meanwhile.
    return std::shared_ptr<platform::net::URLConnectionDelegate>(shared_from_this(), this);
}

void SPXURLConnectionOperation::performOnOperationThread(std::function<void(SPXURLConnectionOperation&)> step) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mMutex);
        loop = mThread.lock();
    }
    if (!loop) return;  // main() has ended: nothing left to act on
    auto weak = std::weak_ptr<SPXURLConnectionOperation>(
        std::static_pointer_cast<SPXURLConnectionOperation>(shared_from_this()));
    loop->post([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// ---- Steps on the operation's thread ----------------------------------------------------------

void SPXURLConnectionOperation::cancelConnection() {
    if (mState.load() == 0) return;
    RunLoop::current().stop();
    mState.store(0);
}

void SPXURLConnectionOperation::finishConnectionWithError(const std::optional<Error>& error) {
    if (mState.load() != 2) return;
    mError = error;
    if (error) didFail();
    else didFinishLoading();
    if (mConnection) {
        RunLoop::current().stop();
        mState.store(0);
    }
}

void SPXURLConnectionOperation::retry() {
    willRetryWithAttempt(mRetryIndex);
    if (mConnection) mConnection->cancel();
    startConnection();
    resetTimer();
}

void SPXURLConnectionOperation::suspendConnection() {
    if (mState.load() != 2) return;
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    mState.store(1);
}

void SPXURLConnectionOperation::resumeConnection() {
    if (mState.load() != 1) return;
    startConnection();
    mState.store(2);
}

std::function<void()> SPXURLConnectionOperation::timerCallback() {
    auto weak = std::weak_ptr<SPXURLConnectionOperation>(std::static_pointer_cast<SPXURLConnectionOperation>(shared_from_this()));
    return [weak] {
        if (auto self = weak.lock()) self->timerFired();
    };
}

void SPXURLConnectionOperation::scheduleTimer() { mInactivity.start(mTimeoutInterval, timerCallback()); }

void SPXURLConnectionOperation::resetTimer() { mInactivity.restart(mTimeoutInterval, timerCallback()); }

void SPXURLConnectionOperation::timerFired() {
    if (mState.load() != 2) return;
    if (mRetryCount > 0 && mRetryIndex < mRetryCount && shouldRetryWithAttempt(mRetryIndex + 1)) {
        ++mRetryIndex;
        retry();
        return;
    }
    finishConnectionWithError(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorTimedOut));
}

// ---- Connection calls ------------------------------------------------------------------------

std::optional<URLRequest> SPXURLConnectionOperation::connection_willSendRequest_redirectResponse(
    URLConnection&, const URLRequest& request, const HTTPURLResponse* redirectResponse) {
    resetTimer();
    return willSendRequest_redirectResponse(request, redirectResponse);
}

void SPXURLConnectionOperation::connection_didReceiveResponse(URLConnection&, const HTTPURLResponse& response) {
    {
        std::lock_guard lock(mMutex);
        mResponse = response;
    }
    const std::int64_t expected = response.expectedContentLength();
    mData = Data();
    if (expected < 0) {
        mTotalBytesExpectedToRead = -1;
    } else {
        mTotalBytesExpectedToRead = static_cast<int>(expected);
        mData.reserve(static_cast<std::size_t>(std::min(expected, kLargestCapacityHint)));
    }
    mTotalBytesRead = 0;
    didReceiveResponse();
    resetTimer();
}

void SPXURLConnectionOperation::connection_didReceiveData(URLConnection&, const Data& data) {
    mData.insert(mData.end(), data.begin(), data.end());
    mTotalBytesRead += static_cast<int>(data.size());
    didReceiveData(data);
    didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(static_cast<int>(data.size()), mTotalBytesRead,
                                                               mTotalBytesExpectedToRead);
    resetTimer();
}

void SPXURLConnectionOperation::connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
    URLConnection&, std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(bytesWritten, totalBytesWritten,
                                                                totalBytesExpectedToWrite);
    resetTimer();
}

std::shared_ptr<InputStream> SPXURLConnectionOperation::connection_needNewBodyStream(URLConnection&,
                                                                                   const URLRequest& request) {
    resetTimer();
    return needNewBodyStream(request);
}

void SPXURLConnectionOperation::connection_didFailWithError(URLConnection&, const Error& error) {
    finishConnectionWithError(error);
}

void SPXURLConnectionOperation::connectionDidFinishLoading(URLConnection&) { finishConnectionWithError(std::nullopt); }

// ---- Result ----------------------------------------------------------------------------------

void SPXURLConnectionOperation::deliverResult(const std::optional<Value>& result, const std::optional<Error>& error) {
    if (isCancelled() || !mSelector) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    mSelector.method(*delegate, *this, result, error);
}

void SPXURLConnectionOperation::didFail() { deliverResult(std::nullopt, mError); }

void SPXURLConnectionOperation::didFinishLoading() {
    const auto answer = response();
    if (answer && answer->statusCode() == 404) {
        deliverResult(std::nullopt, mError);
        return;
    }
    deliverResult(Value(mData), mError);
}

// ---- Application state -----------------------------------------------------------------------

void SPXURLConnectionOperation::applicationDidEnterBackground(const Notification&) {
    mInactivity.cancel();
    performOnOperationThread([](SPXURLConnectionOperation& self) { self.suspendConnection(); });
}

void SPXURLConnectionOperation::applicationWillEnterForeground(const Notification&) {
    performOnOperationThread([](SPXURLConnectionOperation& self) {
        if (self.state() == 0) return;  // the exchange ended meanwhile
        self.resetTimer();
        self.resumeConnection();
    });
}
