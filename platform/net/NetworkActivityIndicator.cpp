/*
 * Keeps one process-wide flag and its change handler, both guarded by a single mutex.
 */
#include "platform/net/NetworkActivityIndicator.h"

#include <mutex>

namespace platform::net {

namespace {

std::mutex gMutex;
bool gVisible = false;
std::function<void(bool)> gHandler;

}  // namespace

bool NetworkActivityIndicator::isNetworkActivityIndicatorVisible() {
    std::lock_guard lock(gMutex);
    return gVisible;
}

void NetworkActivityIndicator::setNetworkActivityIndicatorVisible(bool visible) {
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(gMutex);
        if (gVisible == visible) return;
        gVisible = visible;
        handler = gHandler;
    }
    // Runs on a copy after the lock is released, so the handler may read the flag or install
    // another handler; under the lock, either would deadlock on this non-recursive mutex.
    if (handler) handler(visible);
}

void NetworkActivityIndicator::setChangeHandler(std::function<void(bool visible)> handler) {
    std::lock_guard lock(gMutex);
    gHandler = std::move(handler);
}

void NetworkActivityIndicator::resetForTesting() {
    std::lock_guard lock(gMutex);
    gVisible = false;
    gHandler = nullptr;
}

}  // namespace platform::net
