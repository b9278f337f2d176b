// SPXConnectionOperationBase: what the system's two HTTP exchange operations share
// (SPXURLConnectionOperation for server answers, TQURLConnectionOperation for file downloads).
// An operation queue runs one on a worker thread, where it carries out one HTTP exchange by
// running that thread's run loop until the exchange ends. Shared here: the request, the last
// response, the error and the state; binding to the operation's thread and handing steps to it;
// the inactivity time-out, re-armed by every sign of life, with `retryCount` restarts and then the
// URL-loading error -1001; suspending and resuming the connection; cancelling; the application
// state observers; and the connection calls both handle alike. Each operation keeps its own
// result handling, time-out default, application-state reactions and extra hooks.
// `closeAttempt` lets an operation release what one attempt wrote (the download's file handle).
// Properties are set before the operation is queued. Made with std::make_shared.
// Tests: tests/net/SPXURLConnectionOperationTest.cpp, tests/net/TQURLConnectionOperationTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "net/SPXInactivityTimer.h"
#include "platform/dispatch/Operation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnectionDelegate.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class RunLoop;
}
namespace platform::net {
class URLConnection;
}

class SPXConnectionOperationBase : public platform::dispatch::Operation, public platform::net::URLConnectionDelegate {
public:
    ~SPXConnectionOperationBase() override;

    // ---- Properties ----
    const std::optional<platform::net::URLRequest>& request() const { return mRequest; }
    void setRequest(std::optional<platform::net::URLRequest> request) { mRequest = std::move(request); }
    // A copy of the last response received; nullopt before the first.
    std::optional<platform::net::HTTPURLResponse> response() const;
    // The error of the finished exchange; nullopt on success.
    const std::optional<platform::foundation::Error>& error() const { return mError; }
    double timeoutInterval() const { return mTimeoutInterval; }
    void setTimeoutInterval(double seconds) { mTimeoutInterval = seconds; }
    int retryCount() const { return mRetryCount; }
    void setRetryCount(int count) { mRetryCount = count; }
    // 0 not running, 1 suspended, 2 running.
    int state() const { return mState.load(); }

    // Marks the operation cancelled and, while it runs, stops its exchange on its thread.
    void cancel() override;

    // ---- Hooks for subclasses (the base's behaviour in brackets) ----
    // [the request unchanged]
    virtual std::optional<platform::net::URLRequest> willSendRequest_redirectResponse(
        const platform::net::URLRequest& request, const platform::net::HTTPURLResponse* redirectResponse) {
        return request;
    }
    // [nothing: the connection fails]
    virtual std::shared_ptr<platform::net::InputStream> needNewBodyStream(const platform::net::URLRequest& request) {
        return nullptr;
    }
    virtual void didReceiveResponse() {}
    virtual void didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(int bytesRead, int totalBytesRead,
                                                                            int totalBytesExpectedToRead) {}
    virtual void didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(std::int64_t bytesWritten,
                                                                            std::int64_t totalBytesWritten,
                                                                            std::int64_t totalBytesExpectedToWrite) {}
    // [YES]
    virtual bool shouldRetryWithAttempt(int attempt) { return true; }
    virtual void willRetryWithAttempt(int attempt) {}
    // The exchange's end, on the operation's thread and never after cancel.
    virtual void didFail() {}
    virtual void didFinishLoading() {}

    // ---- The connection's delegate calls that both operations handle alike ----
    void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::net::URLConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
        std::int64_t totalBytesExpectedToWrite) override;
    std::shared_ptr<platform::net::InputStream> connection_needNewBodyStream(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request) override;
    void connection_didFailWithError(platform::net::URLConnection& connection,
                                     const platform::foundation::Error& error) override;
    void connectionDidFinishLoading(platform::net::URLConnection& connection) override;

    // ---- Application state (any thread) ----
    virtual void applicationDidEnterBackground(const platform::foundation::Notification& notification) = 0;
    virtual void applicationWillEnterForeground(const platform::foundation::Notification& notification) = 0;

protected:
    explicit SPXConnectionOperationBase(double timeoutInterval);

    // Runs the exchange on the calling thread: fails at once with `badRequest` when there is no
    // request; otherwise connects, observes the application state when asked, arms the time-out
    // and runs the run loop until the exchange ends. Then tears the exchange down.
    void runExchange(const platform::foundation::Error& badRequest, bool observeApplicationState);

    // ---- Steps on the operation's thread ----
    void cancelConnection();
    // Ends the exchange with the error (nothing: success) through didFail or didFinishLoading;
    // a subclass that started a new attempt from its step keeps the operation running.
    void finishConnectionWithError(const std::optional<platform::foundation::Error>& error);
    void retry();
    void suspendConnection();
    void resumeConnection();
    void resetTimer();
    void timerFired();
    // Stops the time-out until the next re-arm.
    void cancelTimer();
    // Releases what the current attempt writes to (nothing here).
    virtual void closeAttempt() {}

    // A new response: kept (under the lock) with its announced length.
    void recordResponse(const platform::net::HTTPURLResponse& response);
    // `bytes` more of the body arrived: counted and reported, and the time-out re-armed.
    void countReceivedBytes(int bytes);
    // Empties a body buffer, reserving room for the announced length (capped, so a wild
    // announcement reserves nothing big).
    static void resetBuffer(platform::foundation::Data& buffer, std::int64_t expected);

    // The operation as the connection's (weakly held) delegate.
    std::weak_ptr<platform::net::URLConnectionDelegate> connectionDelegate();
    // Runs `step` on the operation's thread without waiting; nothing when that thread is gone.
    // The background suspend and the foreground resume come this way from the main thread, which
    // must not wait for them: the operation's thread may itself be waiting for the main queue
    // (the server operation delivers its result through a synchronous hop there), and the two
    // would wait for each other. Unwaited, the step still runs on the operation's thread, after
    // the callback it is handling and before anything posted later.
    void performOnOperationThread(std::function<void(SPXConnectionOperationBase&)> step);

    std::optional<platform::foundation::Error> mError;
    int mTotalBytesRead = 0;
    int mTotalBytesExpectedToRead = -1;
    mutable std::mutex mMutex;

private:
    void startConnection();
    void scheduleTimer();
    std::function<void()> timerCallback();

    std::weak_ptr<platform::dispatch::RunLoop> mThread;  // guarded by mMutex
    SPXInactivityTimer mInactivity;
    std::shared_ptr<platform::net::URLConnection> mConnection;
    std::optional<platform::net::URLRequest> mRequest;
    std::optional<platform::net::HTTPURLResponse> mResponse;  // guarded by mMutex
    double mTimeoutInterval;
    int mRetryCount = 0;
    int mRetryIndex = 0;
    std::atomic<int> mState{0};
    platform::foundation::ObserverToken backgroundObserver_;
    platform::foundation::ObserverToken foregroundObserver_;
};
