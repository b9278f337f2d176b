#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnectionDelegate.h"
#include "platform/net/URLRequest.h"

namespace platform::net {
class URLConnection;
}
class TQURLConnection;

// The result method of a TQURLConnection's delegate: (delegate, connection operation, body or
// nothing, error or nothing).
using TQURLConnectionSelector =
    std::function<void(platform::foundation::Object& delegate, TQURLConnection& connection,
                       const std::optional<platform::foundation::Data>& data,
                       const std::optional<platform::foundation::Error>& error)>;

// TQURLConnection: the library's older connection operation, used by the usage-statistics
// tracker. It runs its connection on the main run loop and reports once through the delegate's
// result method: (body, nothing) on success, (nothing, error) on failure; nothing when cancelled.
// It keeps itself alive while executing. It goes from ready to executing to finished once; cancelling an executing one stops it on the
// next turn of the main run loop. While executing it counts on TQNetworkActivity.
// A concurrent operation in the phone's sense: it is started with start() (from any thread; the
// work moves to the main thread), not by an operation queue. Delegate and context are held
// weakly (the context strongly after retainContext). Made with std::make_shared.
// Tests: tests/net/TQURLConnectionOperationTest.cpp
class TQURLConnection : public platform::foundation::Object, public platform::net::URLConnectionDelegate {
public:
    TQURLConnection() = default;
    ~TQURLConnection() override;
    std::string className() const override { return "TQURLConnection"; }

    // Creates, without starting it, a connection for the request.
    void setRequest(const platform::net::URLRequest& request);
    void setDelegate(std::weak_ptr<platform::foundation::Object> delegate) { mDelegate = std::move(delegate); }
    std::shared_ptr<platform::foundation::Object> delegate() const { return mDelegate.lock(); }
    void setSelector(TQURLConnectionSelector selector) { mSelector = std::move(selector); }
    void setContext(std::weak_ptr<platform::foundation::Object> context);
    std::shared_ptr<platform::foundation::Object> context() const;
    // Keeps the context alive until the operation is released (once).
    void retainContext();
    const platform::foundation::Dictionary& userInfo() const { return mUserInfo; }
    void setUserInfo(platform::foundation::Dictionary userInfo) { mUserInfo = std::move(userInfo); }
    const std::optional<platform::net::HTTPURLResponse>& response() const { return mResponse; }

    void start();
    void cancel();
    void stop();
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return mExecuting; }
    bool isFinished() const { return mFinished; }
    bool isCancelled() const { return mCancelled; }

    // Copies the page type and clears the custom User-Agent.
    static void setPageType(const std::optional<std::string>& pageType);
    static void setCustomUserAgent(const std::optional<std::string>& userAgent);
    // The custom User-Agent; built when not set: "<page type or CFBundleName>/<CFBundleVersion>
    // (<model>; U; CPU <system> <version with _> like Mac OS X; <system language>)".
    static std::string customUserAgent();

    void connection_didReceiveResponse(platform::net::URLConnection& connection,
                                       const platform::net::HTTPURLResponse& response) override;
    void connection_didReceiveData(platform::net::URLConnection& connection,
                                   const platform::foundation::Data& data) override;
    void connection_didFailWithError(platform::net::URLConnection& connection,
                                     const platform::foundation::Error& error) override;
    void connectionDidFinishLoading(platform::net::URLConnection& connection) override;

private:
    void startOnMainThread();
    void report(const std::optional<platform::foundation::Data>& data,
                const std::optional<platform::foundation::Error>& error);

    std::shared_ptr<platform::net::URLConnection> mConnection;
    std::optional<platform::net::URLRequest> mRequest;
    platform::foundation::Data mData;
    std::optional<platform::net::HTTPURLResponse> mResponse;
    std::weak_ptr<platform::foundation::Object> mDelegate;
    TQURLConnectionSelector mSelector;
    std::weak_ptr<platform::foundation::Object> mContext;
    std::shared_ptr<platform::foundation::Object> mRetainedContext;
    bool mContextRetained = false;
    // Keeps the operation alive while it executes, as the connection's owner would.
    std::shared_ptr<TQURLConnection> mSelfHold;
    bool mExecuting = false;
    bool mFinished = false;
    bool mCancelled = false;
    platform::foundation::Dictionary mUserInfo;
};
