#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/URL.h"

// UIImageSPXAdditions, the blocking image download into the scoped disk cache (TQDiskCache):
// used off the main thread by the stamp picker, the font detail page and the sample-image viewers.
// Tests: tests/net/RemoteFetchIntoDiskCacheTest.cpp
namespace UIImageSPXAdditions {

// Downloads the URL on the calling thread, up to retryCount + 1 attempts (none for the largest
// count), each through NSURLSPXAdditions::getAttachmentFileFromRemoteWithRetryCount with no
// retry (status 200 and a whole body of the announced length). An attempt succeeds when the
// bytes decode as an image that can also be encoded as JPEG. The first good attempt's bytes (as
// downloaded) are stored in TQDiskCache under the URL and the scope (nil: "default"; nothing is
// stored in an unregistered scope) and its image answered; nil when every attempt failed, with
// nothing stored. Blocks for up to retryCount + 1 request times: never call it on the main
// thread.
ImagePtr imageFromRemoteURL_retryCount_diskCacheScope(const platform::foundation::URL& url, std::size_t retryCount,
                                                      const std::optional<std::string>& diskCacheScope);

}  // namespace UIImageSPXAdditions
