/*
 * Counts overlapping begin and end calls under one mutex, and switches the platform's activity
 * indicator only when the count leaves 0 or returns to it.
 */
#include "net/TQNetworkActivity.h"

#include <mutex>

#include "platform/net/NetworkActivityIndicator.h"

using platform::net::NetworkActivityIndicator;

namespace {

std::mutex gMutex;
int gCount = 0;

}  // namespace

void TQNetworkActivity::begin() {
    std::lock_guard lock(gMutex);
    // Two overlapping requests take the count through 0, 1, 2, 1, 0, so the indicator is switched
    // on once and off once.
    if (gCount == 0) NetworkActivityIndicator::setNetworkActivityIndicatorVisible(true);
    ++gCount;
}

void TQNetworkActivity::end() {
    std::lock_guard lock(gMutex);
    if (gCount == 0) return;  // an unmatched end must not drive the count negative
    if (--gCount == 0) NetworkActivityIndicator::setNetworkActivityIndicatorVisible(false);
}

int TQNetworkActivity::countForTesting() {
    std::lock_guard lock(gMutex);
    return gCount;
}

void TQNetworkActivity::resetForTesting() {
    std::lock_guard lock(gMutex);
    gCount = 0;
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(false);
}
