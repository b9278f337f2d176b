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
// The exchange, time-out, retries, suspension and cancelling are SPXConnectionOperationBase's.
// Properties are set before the operation is queued. Made with std::make_shared.
// Tests: tests/net/TQURLConnectionOperationTest.cpp
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/SPXConnectionOperationBase.h"
class TQBackgroundTask;

class TQURLConnectionOperation : public SPXConnectionOperationBase {
public:
    TQURLConnectionOperation();
    ~TQURLConnectionOperation() override;

    // ---- Properties (the request, response, error, time-out, retries and state: the base's) ----
    void setError(std::optional<platform::foundation::Error> error) { mError = std::move(error); }
    bool autoRetryAfterWakeup() const { return mAutoRetryAfterWakeup; }
    void setAutoRetryAfterWakeup(bool flag) { mAutoRetryAfterWakeup = flag; }
    bool usesTempFile() const { return mUsesTempFile; }
    void setUsesTempFile(bool flag) { mUsesTempFile = flag; }
    // The body buffer; nullopt when a temporary file is used.
    std::optional<platform::foundation::Data> data() const;
    // The temporary file's path; nullopt when none is used (or none was made yet).
    std::optional<std::string> filePath() const;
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

    // ---- Hooks for subclasses beyond the base's (the base's behaviour in brackets) ----
    // [the response unchanged]
    virtual std::optional<platform::net::HTTPURLResponse> willCacheResponse(
        const platform::net::HTTPURLResponse& response) {
        return response;
    }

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

protected:
    // Forgets the temporary file without deleting it (a subclass that moved it elsewhere), so
    // the release cannot delete a later file that happens to get the same name.
    void forgetTempFile();
    // The attempt's file handle is closed (the file stays for the result or the next response).
    void closeAttempt() override { closeTempFile(); }

private:
    // Runs `step` on the operation's thread without waiting; nothing when that thread is gone.
    // The background suspend and the foreground resume come this way from the main thread, which
    // must not wait for them: the operation's thread may itself be waiting for the main queue
    // (the server operation delivers its result through a synchronous hop there), and the two
    // would wait for each other. Unwaited, the step still runs on the operation's thread, after
    // the callback it is handling and before anything posted later.
    void performOnOperationThread(std::function<void(TQURLConnectionOperation&)> step);
    void closeTempFile();
    void removeTempFile();

    std::shared_ptr<TQBackgroundTask> mBackgroundTask;
    bool mAutoRetryAfterWakeup = false;
    bool mUsesTempFile = false;
    // The result: the body buffer, or the temporary file's path and its write handle.
    platform::foundation::Data mData;         // guarded by mMutex
    std::optional<std::string> mFilePath;     // guarded by mMutex
    std::FILE* mFileHandle = nullptr;
};
