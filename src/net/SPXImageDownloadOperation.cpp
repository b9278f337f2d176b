/*
 * Checks a finished download and hands it to the shared disk cache, then tells the delegate how
 * many bytes were stored. The status check on the response sets mInvalid, the length check at the
 * end can set it too, and either one keeps the body out of the cache.
 */
#include "net/SPXImageDownloadOperation.h"

#include <filesystem>
#include <system_error>

#include "net/TQDiskCache.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"

void SPXImageDownloadOperation::didReceiveResponse() {
    const auto answer = response();
    // A missing response does not count as invalid here.
    mInvalid = answer && answer->statusCode() != 200;
}

void SPXImageDownloadOperation::didFail() { report(0, error()); }

void SPXImageDownloadOperation::didFinishLoading() {
    if (isCancelled()) return;
    const auto file = filePath();
    const auto body = data();
    std::int64_t length = 0;
    if (file) {
        std::error_code failure;
        const auto size = std::filesystem::file_size(*file, failure);
        // A file whose size cannot be read counts as 0 bytes.
        length = failure ? 0 : static_cast<std::int64_t>(size);
    } else if (body) {
        length = static_cast<std::int64_t>(body->size());
    }
    const auto answer = response();
    const std::int64_t expected = answer ? answer->expectedContentLength() : -1;
    // -1 means no length was announced, so there is nothing to compare. With 5000 announced and
    // 4200 received, the download is rejected as truncated.
    if (expected != -1 && expected != length) mInvalid = true;

    if (mInvalid) {
        report(0, error());
        if (file) {
            platform::foundation::removeOwnFile(*file);
            forgetTempFile();
        }
        return;
    }
    const auto url = request() ? std::optional(request()->URL()) : std::nullopt;
    auto cache = TQDiskCache::sharedDiskCache();
    if (file) {
        const bool moved = cache->setFileWithPath_forRemoteURL_scope(*file, url, mScope);
        // After a successful move the file belongs to the cache, so the operation drops its path
        // to it.
        if (moved) forgetTempFile();
        report(moved ? length : 0, error());
        return;
    }
    report(cache->setData_forRemoteURL_scope(body, url, mScope) ? length : 0, error());
}

void SPXImageDownloadOperation::report(std::int64_t length, const std::optional<platform::foundation::Error>& error) {
    if (auto delegate = mDelegate.lock()) delegate->operation_didFinishWithDataLength_error(*this, length, error);
}
