/*
 * Chains the retrying download to the shared disk cache: only a fetched body is handed over, so a
 * failed fetch leaves an earlier cached copy alone.
 */
#include "net/NSURLSPXAdditions+Remote.h"

#include "net/TQDiskCache.h"

namespace NSURLSPXAdditions {

std::optional<Data> getAttachmentFileFromRemoteWithRetryCount_diskCacheScope(const URL& url, std::size_t retryCount,
                                                                             const std::optional<std::string>& scope) {
    auto data = getAttachmentFileFromRemoteWithRetryCount(url, retryCount);
    if (data) TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(data, url, scope);
    return data;
}

}  // namespace NSURLSPXAdditions
