#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/SPXInactivityTimer.h"
#include "platform/dispatch/Operation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnectionDelegate.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class RunLoop;
class Timer;
}  // namespace platform::dispatch
namespace platform::net {
class URLConnection;
}

class SPXURLConnectionOperation;

// A delegate's result method, as the operation calls it: the name of its selector (for logs)
// and the call itself, made with the delegate (locked from the operation's weak reference),
// the operation, the result (the body as data for the base class, the decoded answer for
// subclasses; nullopt for nothing) and the error (nullopt for nothing).
struct SPXOperationSelector {
    using Method = std::function<void(platform::foundation::Object& delegate, SPXURLConnectionOperation& operation,
                                      const std::optional<platform::foundation::Value>& result,
                                      const std::optional<platform::foundation::Error>& error)>;
    std::string name;
    Method method;

    explicit operator bool() const { return static_cast<bool>(method); }
};

// SPXURLConnectionOperation: the unit of work in which the system's own server requests run.
// An operation queue runs it on a worker thread; `main` carries out one HTTP exchange
// synchronously there by running that thread's run loop until the exchange ends, and the
// result reaches the delegate through the selector, once, on that same thread.
//
// Around the platform's URL connection it adds:
// - an inactivity time-out (30 s unless set; 0 or less: none), re-armed by every sign of life
//   (a response, body data, body bytes sent, a redirect, a request for a new body stream,
//   a restart) and not by anything else;
// - `retryCount` restarts after a time-out (0 unless set), each a fresh connection; then the
//   URL-loading error -1001;
// - suspension when the application enters the background and a fresh start of the request
//   when it returns to the foreground;
// - the status bar's activity count (SPXNetworkActivity, posted to the main run loop);
// - overridable steps for subclasses (the hooks below).
// A 404 answer reaches the delegate as (nothing, nothing); every other HTTP answer as its body
// (possibly empty) with no error: the status is the delegate's to judge (`response()`).
// A cancelled operation delivers nothing; one cancelled before the queue starts it does not
// even count on the activity indicator. Without a delegate or selector the result is dropped.
// Properties are set before the operation is queued. `cancel` and the application-state
// notifications come from other threads and hand their work to the operation's thread.
// Made with std::make_shared (it hands itself to the connection as its delegate).
// Tests: tests/net/SPXURLConnectionOperationTest.cpp
class SPXURLConnectionOperation : public platform::dispatch::Operation, public platform::net::URLConnectionDelegate {
public:
    static constexpr double kDefaultTimeoutInterval = 30.0;

    SPXURLConnectionOperation();
    ~SPXURLConnectionOperation() override;

    // ---- Properties ----
    // The request to send (a copy is kept). An operation without request fails at once with the
    // URL-loading error -1000 (bad URL).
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
    const SPXOperationSelector& selector() const { return mSelector; }
    void setSelector(SPXOperationSelector selector) { mSelector = std::move(selector); }
    std::shared_ptr<platform::foundation::Object> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<platform::foundation::Object> delegate) { delegate_ = std::move(delegate); }
    // An object the caller attaches, held weakly; the operation never reads it.
    std::shared_ptr<platform::foundation::Object> context() const { return context_.lock(); }
    void setContext(std::weak_ptr<platform::foundation::Object> context) { context_ = std::move(context); }

    // 0 not running, 1 suspended, 2 running.
    int state() const { return mState.load(); }

    // ---- Operation ----
    void main() override;
    // Marks the operation cancelled and, while it runs, stops its exchange on its thread.
    void cancel() override;

    // ---- Hooks for subclasses (the base's behaviour in brackets) ----
    virtual void willStart() {}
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
    virtual void didReceiveData(const platform::foundation::Data& data) {}
    virtual void didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(int bytesRead, int totalBytesRead,
                                                                            int totalBytesExpectedToRead) {}
    virtual void didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(std::int64_t bytesWritten,
                                                                            std::int64_t totalBytesWritten,
                                                                            std::int64_t totalBytesExpectedToWrite) {}
    // [YES]
    virtual bool shouldRetryWithAttempt(int attempt) { return true; }
    virtual void willRetryWithAttempt(int attempt) {}
    // Never called by the base.
    virtual void didCancel() {}
    // Deliver the result (see the class comment).
    virtual void didFail();
    virtual void didFinishLoading();

    // ---- The connection's delegate calls (on the operation's thread) ----
    std::optional<platform::net::URLRequest> connection_willSendRequest_redirectResponse(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request,
        const platform::net::HTTPURLResponse* redirectResponse) override;
    void connection_didReceiveResponse(platform::net::URLConnection& connection,
                                       const platform::net::HTTPURLResponse& response) override;
    void connection_didReceiveData(platform::net::URLConnection& connection,
                                   const platform::foundation::Data& data) override;
    void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::net::URLConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
        std::int64_t totalBytesExpectedToWrite) override;
    std::shared_ptr<platform::net::InputStream> connection_needNewBodyStream(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request) override;
    void connection_didFailWithError(platform::net::URLConnection& connection,
                                     const platform::foundation::Error& error) override;
    void connectionDidFinishLoading(platform::net::URLConnection& connection) override;

    // ---- Application state (any thread) ----
    void applicationDidEnterBackground(const platform::foundation::Notification& notification);
    void applicationWillEnterForeground(const platform::foundation::Notification& notification);

    // The time-out every new operation starts with (tests shorten the 30 s); nullopt restores it.
    static void setDefaultTimeoutIntervalForTesting(std::optional<double> seconds);

protected:
    // ---- Steps on the operation's thread ----
    void cancelConnection();
    void finishConnectionWithError(const std::optional<platform::foundation::Error>& error);
    void retry();
    void suspendConnection();
    void resumeConnection();
    void resetTimer();
    void timerFired();

    // The body received since the current response began.
    const platform::foundation::Data& receivedData() const { return mData; }
    // The delegate's result method with (this, result, error), unless cancelled or without
    // delegate or selector.
    void deliverResult(const std::optional<platform::foundation::Value>& result,
                       const std::optional<platform::foundation::Error>& error);

    // The operation as the connection's (weakly held) delegate.
    std::weak_ptr<platform::net::URLConnectionDelegate> connectionDelegate();
    // Runs `step` on the operation's thread without waiting; nothing when that thread is gone.
    void performOnOperationThread(std::function<void(SPXURLConnectionOperation&)> step);

private:
    void startConnection();
    void scheduleTimer();
    std::function<void()> timerCallback();

    std::weak_ptr<platform::dispatch::RunLoop> mThread;  // guarded by mMutex
    SPXInactivityTimer mInactivity;
    std::shared_ptr<platform::net::URLConnection> mConnection;
    std::optional<platform::net::URLRequest> mRequest;
    std::optional<platform::net::HTTPURLResponse> mResponse;  // guarded by mMutex
    std::optional<platform::foundation::Error> mError;
    int mTotalBytesRead = 0;
    int mTotalBytesExpectedToRead = -1;
    double mTimeoutInterval;
    int mRetryCount = 0;
    int mRetryIndex = 0;
    std::atomic<int> mState{0};
    platform::foundation::Data mData;
    SPXOperationSelector mSelector;
    std::weak_ptr<platform::foundation::Object> delegate_;
    std::weak_ptr<platform::foundation::Object> context_;

    mutable std::mutex mMutex;
    // Declared last: removed before the state they touch goes.
    platform::foundation::ObserverToken backgroundObserver_;
    platform::foundation::ObserverToken foregroundObserver_;
};
