/*
 * Keeps one shared record of pushed events and moves them from waiting to sent in batches, all in
 * memory. A push lands in both pushed_, the full history, and pending_; a dispatch later drains
 * the front of pending_ into dispatched_ on the main queue and reports whether to call again. One
 * mutex guards the state, and the getters return copies taken under it.
 */
#include "platform/system/TagManager.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"

namespace platform::system {

TagManager& TagManager::instance() {
    static TagManager manager;
    return manager;
}

void TagManager::resetForTesting() {
    auto& manager = instance();
    std::lock_guard<std::mutex> guard(manager.mutex_);
    manager.logLevel_ = 0;
    manager.pushed_.clear();
    manager.pending_.clear();
    manager.dispatched_.clear();
}

void TagManager::setLogLevel(int level) {
    std::lock_guard<std::mutex> guard(mutex_);
    logLevel_ = level;
}

int TagManager::logLevel() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return logLevel_;
}

void TagManager::openContainerById_openType_timeout_notifier(const std::string& containerId, int, std::optional<double>,
                                                             std::weak_ptr<TagContainerNotifier> notifier) {
    // The queued block holds the notifier weakly, so one released before it runs gets no call and
    // no container is made.
    platform::dispatch::DispatchQueue::global()->async([containerId, notifier] {
        if (auto target = notifier.lock()) target->containerAvailable(std::make_shared<TagContainer>(containerId));
    });
}

void TagManager::dataLayerPush(const platform::foundation::Dictionary& event) {
    std::lock_guard<std::mutex> guard(mutex_);
    pushed_.push_back(event);
    pending_.push_back(event);
}

std::vector<platform::foundation::Dictionary> TagManager::dataLayerEvents() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pushed_;
}

void TagManager::dispatchWithCompletionHandler(std::function<void(int result)> completion) {
    // Answered in a later turn of the main run loop, never inside the caller's call.
    platform::dispatch::DispatchQueue::main()->async([this, completion = std::move(completion)] {
        int result = kDispatchNoData;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Takes the oldest hits first. With 45 pending, three dispatches move 20, 20 and 5 and
            // answer 1, 1 and 0; exactly 20 pending answers 0 straight away.
            const std::size_t count = std::min(kDispatchBatchSize, pending_.size());
            dispatched_.insert(dispatched_.end(), pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
            if (count > 0 && !pending_.empty()) result = kDispatchNewData;
        }
        // Runs after the lock is released: mutex_ is not recursive, so a completion that reads
        // pendingHitCount() would otherwise deadlock.
        if (completion) completion(result);
    });
}

std::size_t TagManager::pendingHitCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
}

std::vector<platform::foundation::Dictionary> TagManager::dispatchedHits() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return dispatched_;
}

}  // namespace platform::system
