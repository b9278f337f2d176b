// SPXZipDownloadOperation: the download of one item package (a zip) into a temporary file, with
// the checks that tell a usable body from an error page or a cut transfer, handed to the package
// manager that queued it (SPXZipDownloadDelegate).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/TQURLConnectionOperation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXZipDownloadOperation;

// The package managers adopt it; both calls come on the operation's thread.
class SPXZipDownloadDelegate {
public:
    virtual ~SPXZipDownloadDelegate() = default;
    // The received bytes or the temporary file (one of them, or neither for an invalid answer),
    // and the transfer error, if any.
    virtual void operation_didFinishLoadingData_filePath_error(SPXZipDownloadOperation& operation,
                                                               const std::optional<platform::foundation::Data>& data,
                                                               const std::optional<std::string>& filePath,
                                                               const std::optional<platform::foundation::Error>& error) = 0;
    // The received fraction (0...1) after each chunk of a body of announced length.
    virtual void operation_didReceivedDataPercentage(SPXZipDownloadOperation& operation, float percentage) {
        (void)operation, (void)percentage;
    }
};

// Checks: an answer whose status is not a success (2xx), or a received size other than the
// announced length, is invalid, whatever its body (an error page that is a valid zip is not
// installed); an invalid answer hands over neither bytes nor file and its temporary file is
// deleted. A cancelled operation hands over nothing.
// While the length is unknown no fraction is reported (it would have no meaning).
// Made with std::make_shared; configured before it is queued. Tests: tests/store/SPXManualStampDownloadManagerTest.cpp
class SPXZipDownloadOperation : public TQURLConnectionOperation {
public:
    std::int64_t resId() const { return resId_; }
    void setResId(std::int64_t resId) { resId_ = resId; }
    // The caller's context (the font record for fonts; nothing for stamp and frame sets).
    const std::shared_ptr<platform::foundation::Object>& context() const { return context_; }
    void setContext(std::shared_ptr<platform::foundation::Object> context) { context_ = std::move(context); }
    void setDelegate(const std::shared_ptr<SPXZipDownloadDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXZipDownloadDelegate> delegate() const { return delegate_.lock(); }
    bool isInvalid() const { return invalid_.load(); }

    void didReceiveResponse() override;
    void didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(int bytesRead, int totalBytesRead,
                                                                    int totalBytesExpectedToRead) override;
    void didFail() override { transferData(); }
    void didFinishLoading() override { transferData(); }

private:
    void transferData();

    std::int64_t resId_ = 0;
    std::shared_ptr<platform::foundation::Object> context_;
    std::weak_ptr<SPXZipDownloadDelegate> delegate_;
    std::atomic<bool> invalid_{false};
};
