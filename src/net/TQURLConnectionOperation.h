#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
class Timer;
}  // namespace platform::dispatch
namespace platform::net {
class URLConnection;
}
class TQBackgroundTask;

// TQURLConnectionOperation: the download operation of the common library, for bodies that are
// files rather than server answers (item packages, preloaded decoration images, URL images).
// An operation queue runs it on a worker thread; `main` carries out one HTTP exchange there by
// running that thread's run loop until the exchange ends.
//
// - No time-out unless `timeoutInterval` is set; the time-out is one of inactivity, re-armed by
//   every response, body chunk, body bytes sent, redirect and body-stream request. `retryCount`
//   restarts after a time-out, then the URL-loading error -1001.
// - Every outgoing request (first send and each redirect) carries the class's own User-Agent.
// - With `usesTempFile` the body goes to a new "LoadingURL.XXXXXX" file in the sandbox's tmp
//   folder (truncated on a further response of the same attempt, replaced by a new file when a
//   restart's response arrives, deleted when the operation is released); otherwise to memory.
// - With `autoRetryAfterWakeup` the exchange is dropped when the application enters the
//   background and started again when it returns.
// - It delivers nothing by itself: a subclass overrides didFail and didFinishLoading (called on
//   the operation's thread, never after cancel) and reads response, error, data or filePath.
// Properties are set before the operation is queued. Made with std::make_shared.
// Tests: tests/net/TQURLConnectionOperationTest.cpp
class TQURLConnectionOperation : public platform::dispatch::Operation,
                                 public platform::net::URLConnectionDelegate {
public:
    TQURLConnectionOperation();
    ~TQURLConnectionOperation() override;

    // ---- Properties ----
    const std::optional<platform::net::URLRequest>& request() const { return mRequest; }
    void setRequest(std::optional<platform::net::URLRequest> request) { mRequest = std::move(request); }
    // A copy of the last response; nullopt before the first.
    std::optional<platform::net::HTTPURLResponse> response() const;
    const std::optional<platform::foundation::Error>& error() const { return mError; }
    void setError(std::optional<platform::foundation::Error> error) { mError = std::move(error); }
    double timeoutInterval() const { return mTimeoutInterval; }
    void setTimeoutInterval(double seconds) { mTimeoutInterval = seconds; }
    int retryCount() const { return mRetryCount; }
    void setRetryCount(int count) { mRetryCount = count; }
    bool autoRetryAfterWakeup() const { return mAutoRetryAfterWakeup; }
    void setAutoRetryAfterWakeup(bool flag) { mAutoRetryAfterWakeup = flag; }
    bool usesTempFile() const { return mUsesTempFile; }
    void setUsesTempFile(bool flag) { mUsesTempFile = flag; }
    // The body buffer; nullopt when a temporary file is used.
    std::optional<platform::foundation::Data> data() const;
    // The temporary file's path; nullopt when none is used (or none was made yet).
    std::optional<std::string> filePath() const;
    // 0 not running, 1 suspended, 2 running.
    int state() const { return mState.load(); }
    int totalBytesRead() const { return mTotalBytesRead; }
    int totalBytesExpectedToRead() const { return mTotalBytesExpectedToRead; }

    // "iosapp.velmo/<short version> (<model>; U; CPU <system> <version with _> like Mac OS X;
    // <first preferred language>-<country>; occ-<carrier or NULL> )", built once.
    static std::string userAgent();
    // The carrier country kept in the user default "telephonyInfoCountryCode"; "" when absent.
    static std::string isoCountryCode();
    static void resetUserAgentForTesting();

    // Begins a background task (once) that ends when the operation is released.
    void keepRunningInBackground();

    // ---- Operation ----
    void main() override;
    void cancel() override;

    // ---- Hooks for subclasses (the base's behaviour in brackets) ----
    // [the response unchanged]
    virtual std::optional<platform::net::HTTPURLResponse> willCacheResponse(
        const platform::net::HTTPURLResponse& response) {
        return response;
    }
    // [the request unchanged]
    virtual std::optional<platform::net::URLRequest> willSendRequest_redirectResponse(
        const platform::net::URLRequest& request, const platform::net::HTTPURLResponse* redirectResponse) {
        return request;
    }
    // [nothing]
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
    virtual void didFail() {}
    virtual void didFinishLoading() {}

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

protected:
    // ---- Steps on the operation's thread ----
    void cancelConnection();
    void finishConnectionWithError(const std::optional<platform::foundation::Error>& error);
    void retry();
    void suspendConnection();
    void resumeConnection();
    void resetTimer();
    void timerFired();
    // Forgets the temporary file without deleting it (a subclass that moved it elsewhere), so
    // the release cannot delete a later file that happens to get the same name.
    void forgetTempFile();

private:
    void startConnection();
    void scheduleTimer();
    std::function<void()> timerCallback();
    // Runs `step` on the operation's thread without waiting; nothing when that thread is gone.
    void performOnOperationThread(std::function<void(TQURLConnectionOperation&)> step);
    void closeTempFile();
    void removeTempFile();

    std::weak_ptr<platform::dispatch::RunLoop> mThread;  // guarded by mMutex
    SPXInactivityTimer mInactivity;
    std::shared_ptr<platform::net::URLConnection> mConnection;
    std::optional<platform::net::URLRequest> mRequest;
    std::optional<platform::net::HTTPURLResponse> mResponse;  // guarded by mMutex
    std::optional<platform::foundation::Error> mError;
    int mTotalBytesRead = 0;
    int mTotalBytesExpectedToRead = -1;
    double mTimeoutInterval = 0;
    int mRetryCount = 0;
    int mRetryIndex = 0;
    std::atomic<int> mState{0};
    std::shared_ptr<TQBackgroundTask> mBackgroundTask;
    bool mAutoRetryAfterWakeup = false;
    bool mUsesTempFile = false;
    // The result: the body buffer, or the temporary file's path and its write handle.
    platform::foundation::Data mData;         // guarded by mMutex
    std::optional<std::string> mFilePath;     // guarded by mMutex
    std::FILE* mFileHandle = nullptr;

    mutable std::mutex mMutex;
    platform::foundation::ObserverToken backgroundObserver_;
    platform::foundation::ObserverToken foregroundObserver_;
};
