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
// - overridable steps for subclasses (the hooks below and the base's).
// The exchange, time-out, retries, suspension and cancelling are SPXConnectionOperationBase's.
// A 404 answer reaches the delegate as (nothing, nothing); every other HTTP answer as its body
// (possibly empty) with no error: the status is the delegate's to judge (`response()`).
// A cancelled operation delivers nothing; one cancelled before the queue starts it does not
// even count on the activity indicator. Without a delegate or selector the result is dropped.
// Properties are set before the operation is queued. `cancel` and the application-state
// notifications come from other threads and hand their work to the operation's thread.
// Made with std::make_shared (it hands itself to the connection as its delegate).
// Tests: tests/net/SPXURLConnectionOperationTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/SPXConnectionOperationBase.h"
#include "platform/foundation/Object.h"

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

class SPXURLConnectionOperation : public SPXConnectionOperationBase {
public:
    static constexpr double kDefaultTimeoutInterval = 30.0;

    SPXURLConnectionOperation();
    ~SPXURLConnectionOperation() override;

    // ---- Properties (the request, response, error, time-out, retries and state: the base's) ----
    // An operation without request fails at once with the URL-loading error -1000 (bad URL).
    const SPXOperationSelector& selector() const { return mSelector; }
    void setSelector(SPXOperationSelector selector) { mSelector = std::move(selector); }
    std::shared_ptr<platform::foundation::Object> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<platform::foundation::Object> delegate) { delegate_ = std::move(delegate); }
    // An object the caller attaches, held weakly; the operation never reads it.
    std::shared_ptr<platform::foundation::Object> context() const { return context_.lock(); }
    void setContext(std::weak_ptr<platform::foundation::Object> context) { context_ = std::move(context); }

    // ---- Operation ----
    void main() override;

    // ---- Hooks for subclasses beyond the base's (the base's behaviour in brackets) ----
    virtual void willStart() {}
    virtual void didReceiveData(const platform::foundation::Data& data) {}
    // Never called by the base.
    virtual void didCancel() {}
    // Deliver the result (see the class comment).
    void didFail() override;
    void didFinishLoading() override;

    // ---- The connection's delegate calls (on the operation's thread) ----
    std::optional<platform::net::URLRequest> connection_willSendRequest_redirectResponse(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request,
        const platform::net::HTTPURLResponse* redirectResponse) override;
    void connection_didReceiveResponse(platform::net::URLConnection& connection,
                                       const platform::net::HTTPURLResponse& response) override;
    void connection_didReceiveData(platform::net::URLConnection& connection,
                                   const platform::foundation::Data& data) override;

    // ---- Application state (any thread) ----
    void applicationDidEnterBackground(const platform::foundation::Notification& notification) override;
    void applicationWillEnterForeground(const platform::foundation::Notification& notification) override;

    // The time-out every new operation starts with (tests shorten the 30 s); nullopt restores it.
    static void setDefaultTimeoutIntervalForTesting(std::optional<double> seconds);

protected:
    // The body received since the current response began.
    const platform::foundation::Data& receivedData() const { return mData; }
    // The delegate's result method with (this, result, error), unless cancelled or without
    // delegate or selector.
    void deliverResult(const std::optional<platform::foundation::Value>& result,
                       const std::optional<platform::foundation::Error>& error);
    // Runs `step` on the operation's thread without waiting; nothing when that thread is gone.
    void performOnOperationThread(std::function<void(SPXURLConnectionOperation&)> step);

private:
    platform::foundation::Data mData;
    SPXOperationSelector mSelector;
    std::weak_ptr<platform::foundation::Object> delegate_;
    std::weak_ptr<platform::foundation::Object> context_;
};
