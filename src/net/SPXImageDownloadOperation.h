#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/TQURLConnectionOperation.h"

class SPXImageDownloadOperation;

// The priority of a decoration preload request.
enum SPXPreloadQueueType : int {
    SPXPreloadQueueTypeLow = 0,
    SPXPreloadQueueTypeMiddle = 1,
    SPXPreloadQueueTypeHigh = 2,
};

// SPXImageDownloadDelegate: told once per download that ran to its end (not when cancelled),
// on the download's thread: the stored length (0 when nothing was stored) and the error.
class SPXImageDownloadDelegate {
public:
    virtual ~SPXImageDownloadDelegate() = default;
    virtual void operation_didFinishWithDataLength_error(SPXImageDownloadOperation& operation, std::int64_t length,
                                                         const std::optional<platform::foundation::Error>& error) = 0;
};

// SPXImageDownloadOperation: one decoration image download of the preloader. The body goes to
// a temporary file (or memory) and is moved into TQDiskCache under the request's URL and the
// scope only when the answer is a 200 whose length matches the announced one; otherwise the
// file is deleted and the report carries length 0 without error. A transport failure reports
// length 0 with the error. The delegate is held weakly.
// Tests: tests/net/SPXRemoteDecoPreLoaderTest.cpp
class SPXImageDownloadOperation : public TQURLConnectionOperation {
public:
    int priority() const { return mPriority; }
    void setPriority(int priority) { mPriority = priority; }
    const std::string& scope() const { return mScope; }
    void setScope(std::string scope) { mScope = std::move(scope); }
    std::shared_ptr<SPXImageDownloadDelegate> delegate() const { return mDelegate.lock(); }
    void setDelegate(std::weak_ptr<SPXImageDownloadDelegate> delegate) { mDelegate = std::move(delegate); }

    void didReceiveResponse() override;
    void didFail() override;
    void didFinishLoading() override;

private:
    void report(std::int64_t length, const std::optional<platform::foundation::Error>& error);

    bool mInvalid = false;
    int mPriority = SPXPreloadQueueTypeLow;
    std::string mScope;
    std::weak_ptr<SPXImageDownloadDelegate> mDelegate;
};
