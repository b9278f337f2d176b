// How a net test waits for a block-style request of the content client to end.
#pragma once

#include <memory>

#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/HTTPRequestOperation.h"
#include "support/Waits.h"

namespace snapora::testing {

// Waits on the main loop until the request has ended (its block has run on the main queue), then
// until whatever that block queued on the main queue in turn has run too, by queueing a block
// behind it. False when there is no request or the hang limit passes first.
inline bool requestHandled(const SPXClient::HTTPOperationPtr& request) {
    if (!request || !runUntil([&] { return request->isFinished(); })) return false;
    auto handled = std::make_shared<bool>(false);
    platform::dispatch::DispatchQueue::main()->async([handled] { *handled = true; });
    return runUntil([&] { return *handled; });
}

// The same for an overview pair: its first request, then its second when the first sent one.
inline bool pairHandled(const SPXClient::OverviewPairPtr& pair) {
    if (!pair || !requestHandled(pair->first)) return false;
    return !pair->second || requestHandled(pair->second);
}

}  // namespace snapora::testing
