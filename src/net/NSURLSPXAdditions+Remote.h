// NSURLSPXAdditions, the remote fetch into the scoped disk cache (TQDiskCache). Blocks its
// (background) caller as the plain fetch does.
// Tests: tests/net/RemoteFetchIntoDiskCacheTest.cpp
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/NSURLSPXAdditions.h"

namespace NSURLSPXAdditions {

// The fetch, then the body stored in TQDiskCache under the URL and the scope (nil: "default";
// nothing is stored in an unregistered scope). The body is answered whether or not it was stored.
std::optional<Data> getAttachmentFileFromRemoteWithRetryCount_diskCacheScope(const URL& url, std::size_t retryCount,
                                                                             const std::optional<std::string>& scope);

}  // namespace NSURLSPXAdditions
