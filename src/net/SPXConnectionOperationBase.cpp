/*
 * Carries one HTTP exchange on the calling worker thread: runExchange binds that thread's run
 * loop, starts the connection and blocks in the loop until a step stops it, then tears the
 * exchange down. The steps that finish, suspend, resume, time out or cancel first check the state,
 * so an event that arrives in the wrong state is dropped. Success, failure and the final time-out
 * end in finishConnectionWithError, whereas cancelling goes round it and reaches no result hook. A
 * step from another thread is posted through performOnOperationThread, which finds the loop under
 * the mutex.
 */
#include "net/SPXConnectionOperationBase.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch/RunLoop.h"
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

// A size hint for a body buffer: the announced length, but never more than this, so a server
// that announces gigabytes cannot make the operation reserve them.
constexpr std::int64_t kLargestCapacityHint = 1 << 20;

}  // namespace

SPXConnectionOperationBase::SPXConnectionOperationBase(double timeoutInterval) : mTimeoutInterval(timeoutInterval) {}

SPXConnectionOperationBase::~SPXConnectionOperationBase() = default;

std::optional<HTTPURLResponse> SPXConnectionOperationBase::response() const {
    std::lock_guard lock(mMutex);
    return mResponse;
}

// ---- The exchange ----------------------------------------------------------------------------

void SPXConnectionOperationBase::runExchange(const Error& badRequest, bool observeApplicationState) {
    RunLoop& loop = RunLoop::current();
    {
        std::lock_guard lock(mMutex);
        mThread = loop.shared_from_this();
    }

    if (!mRequest) {
        // Nothing to send: the exchange fails at once, as a connection without URL does.
        mState.store(2);
        // finishConnectionWithError ignores every state but 2, hence the store just before. There
        // is no connection here, so it calls didFail without stopping a loop that never ran.
        finishConnectionWithError(badRequest);
    } else {
        startConnection();
        if (observeApplicationState) {
            // Held weakly, so the observers don't keep the operation alive.
            auto weak = std::weak_ptr<SPXConnectionOperationBase>(
                std::static_pointer_cast<SPXConnectionOperationBase>(shared_from_this()));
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
        }
        if (mTimeoutInterval > 0) scheduleTimer();
        mState.store(2);
        // A cancel that came while the state was still 0 posted nothing that could stop the loop,
        // so the flag is read after the state becomes 2. A later cancel sees the 2 and posts its
        // step, which the loop then runs.
        if (!isCancelled()) loop.run();
    }

    // The exchange is over (finished, failed, timed out or cancelled).
    mState.store(0);
    mInactivity.cancel();
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    closeAttempt();
    {
        std::lock_guard lock(mMutex);
        // From here performOnOperationThread finds no loop and drops its step, so nothing is
        // queued for an exchange that has ended.
        mThread.reset();
    }
    backgroundObserver_.reset();
    foregroundObserver_.reset();
}

void SPXConnectionOperationBase::cancel() {
    // Marking comes before the state is read; runExchange does the reverse, storing the state and
    // then reading the mark, so one side notices the other.
    platform::dispatch::Operation::cancel();
    if (mState.load() != 0) performOnOperationThread([](SPXConnectionOperationBase& self) { self.cancelConnection(); });
}

void SPXConnectionOperationBase::startConnection() {
    mConnection = URLConnection::initWithRequest_delegate_startImmediately(*mRequest, connectionDelegate(), true);
}

std::weak_ptr<platform::net::URLConnectionDelegate> SPXConnectionOperationBase::connectionDelegate() {
    // The connection holds its delegate weakly; the queue keeps the operation alive meanwhile.
    return std::shared_ptr<platform::net::URLConnectionDelegate>(shared_from_this(), this);
}

void SPXConnectionOperationBase::performOnOperationThread(std::function<void(SPXConnectionOperationBase&)> step) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mMutex);
        loop = mThread.lock();
    }
    if (!loop) return;  // the exchange has ended: nothing left to act on
    auto weak = std::weak_ptr<SPXConnectionOperationBase>(
        std::static_pointer_cast<SPXConnectionOperationBase>(shared_from_this()));
    loop->post([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// ---- Steps on the operation's thread ----------------------------------------------------------

void SPXConnectionOperationBase::cancelConnection() {
    // Only stops the loop; runExchange, returning from it, drops the connection and closes the
    // attempt.
    if (mState.load() == 0) return;
    RunLoop::current().stop();
    mState.store(0);
}

void SPXConnectionOperationBase::finishConnectionWithError(const std::optional<Error>& error) {
    // Late events after a cancel, and events during a suspension, end here without reaching a
    // hook.
    if (mState.load() != 2) return;
    closeAttempt();
    // Assigned on success too, which clears the error a failed earlier attempt left.
    mError = error;
    // The copy tells whether the hook replaced the connection. If didFail calls retry, mConnection
    // is a new object, the comparison below fails and the loop runs on. Holding the old one also
    // keeps its address from being reused, which would make the two look equal.
    const auto connection = mConnection;
    if (error) didFail();
    else didFinishLoading();
    if (connection && connection == mConnection) {
        RunLoop::current().stop();
        mState.store(0);
    }
}

void SPXConnectionOperationBase::retry() {
    // The state stays 2 throughout. A caller other than timerFired uses up no attempt, as only
    // timerFired raises the index.
    willRetryWithAttempt(mRetryIndex);
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    // The restart writes afresh; what the dropped attempt wrote to is released now.
    closeAttempt();
    startConnection();
    resetTimer();
}

void SPXConnectionOperationBase::suspendConnection() {
    // The loop keeps running while suspended, so the worker thread stays occupied until the
    // exchange is resumed and ends, or is cancelled.
    if (mState.load() != 2) return;
    if (mConnection) {
        mConnection->cancel();
        mConnection.reset();
    }
    closeAttempt();
    mState.store(1);
}

void SPXConnectionOperationBase::resumeConnection() {
    if (mState.load() != 1) return;
    // The whole request is sent again from its start; nothing of the dropped attempt is continued.
    startConnection();
    mState.store(2);
}

std::function<void()> SPXConnectionOperationBase::timerCallback() {
    // A strong capture, held by the timer that the operation itself owns, would be a cycle.
    auto weak = std::weak_ptr<SPXConnectionOperationBase>(
        std::static_pointer_cast<SPXConnectionOperationBase>(shared_from_this()));
    return [weak] {
        if (auto self = weak.lock()) self->timerFired();
    };
}

void SPXConnectionOperationBase::scheduleTimer() { mInactivity.start(mTimeoutInterval, timerCallback()); }

void SPXConnectionOperationBase::resetTimer() { mInactivity.restart(mTimeoutInterval, timerCallback()); }

void SPXConnectionOperationBase::cancelTimer() { mInactivity.cancel(); }

void SPXConnectionOperationBase::timerFired() {
    if (mState.load() != 2) return;
    // With mRetryCount 2, the first firing restarts as attempt 1, the second as attempt 2, and the
    // third ends with the time-out error. The index is never set back, so the restarts are counted
    // over the whole exchange, even if data arrived in between. A refusal by
    // shouldRetryWithAttempt ends it early.
    if (mRetryIndex < mRetryCount && shouldRetryWithAttempt(mRetryIndex + 1)) {
        ++mRetryIndex;
        retry();
        return;
    }
    finishConnectionWithError(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorTimedOut));
}

// ---- The body --------------------------------------------------------------------------------

void SPXConnectionOperationBase::recordResponse(const HTTPURLResponse& response) {
    {
        // response() may copy this from another thread.
        std::lock_guard lock(mMutex);
        mResponse = response;
    }
    const std::int64_t expected = response.expectedContentLength();
    // Any negative length becomes -1, the one value the body hook sees for an unknown length.
    mTotalBytesExpectedToRead = expected < 0 ? -1 : static_cast<int>(expected);
}

void SPXConnectionOperationBase::countReceivedBytes(int bytes) {
    mTotalBytesRead += bytes;
    didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(bytes, mTotalBytesRead, mTotalBytesExpectedToRead);
    // Re-armed after the hook, so the time the hook takes isn't charged to the next interval.
    resetTimer();
}

void SPXConnectionOperationBase::resetBuffer(Data& buffer, std::int64_t expected) {
    buffer = Data();
    // An announced 300 reserves 300 bytes and 5,000,000 reserves 1,048,576; 0 or an unknown length
    // reserves nothing.
    if (expected > 0) buffer.reserve(static_cast<std::size_t>(std::min(expected, kLargestCapacityHint)));
}

// ---- Connection calls ------------------------------------------------------------------------

void SPXConnectionOperationBase::connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
    URLConnection&, std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(bytesWritten, totalBytesWritten,
                                                                totalBytesExpectedToWrite);
    resetTimer();
}

std::shared_ptr<InputStream> SPXConnectionOperationBase::connection_needNewBodyStream(URLConnection&,
                                                                                    const URLRequest& request) {
    resetTimer();
    return needNewBodyStream(request);
}

void SPXConnectionOperationBase::connection_didFailWithError(URLConnection&, const Error& error) {
    // A transport error ends the exchange without a restart unless didFail starts one; the retry
    // count applies to time-outs only.
    finishConnectionWithError(error);
}

// The HTTP status isn't looked at: a 404 whose body arrives in full counts as success here.
void SPXConnectionOperationBase::connectionDidFinishLoading(URLConnection&) { finishConnectionWithError(std::nullopt); }
