/*
 * Fetches an image synchronously and caches its bytes once they prove usable. Attempts follow one
 * another without a pause, and the first good one ends the loop, so a retryCount of 2 means at
 * most three downloads.
 */
#include "net/UIImageSPXAdditions+Remote.h"

#include "foundation/NSURLSPXAdditions.h"
#include "net/TQDiskCache.h"
#include "platform/graphics/Image.h"

namespace UIImageSPXAdditions {

ImagePtr imageFromRemoteURL_retryCount_diskCacheScope(const platform::foundation::URL& url, std::size_t retryCount,
                                                      const std::optional<std::string>& diskCacheScope) {
    // retryCount + 1 attempts; the largest count wraps to none, as the unsigned sum does.
    const std::size_t attempts = retryCount + 1;
    for (std::size_t i = 0; i < attempts; ++i) {
        const auto data = NSURLSPXAdditions::getAttachmentFileFromRemoteWithRetryCount(url, 0);
        if (!data) continue;
        auto image = Image::imageWithData(*data);
        // The JPEG encoding is just a test, its output discarded; a failure uses up this attempt.
        if (!image || !platform::graphics::imageJPEGRepresentation(*image, 1.0f)) continue;
        TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(data, url, diskCacheScope);
        return image;
    }
    return nullptr;
}

}  // namespace UIImageSPXAdditions
