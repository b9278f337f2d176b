/*
 * Counts outstanding work and, when the count falls to zero, wakes the waiters and submits the
 * stored notify blocks to their queues. The counter, the condition variable and the notifications
 * share one mutex in a state object that submitted blocks also hold. Blocks are handed to queues
 * with that mutex released.
 */
#include "platform/dispatch/DispatchGroup.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/Log.h"

namespace platform::dispatch {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifications;

    void enter() {
        std::lock_guard lock(mutex);
        ++count;
    }

    void leave() {
        std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> due;
        {
            std::lock_guard lock(mutex);
            if (count == 0) {
                foundation::log("DispatchGroup::leave without a matching enter ignored");
                return;
            }
            // After two enters the first leave goes from 2 to 1 and stops here; the second reaches
            // 0 and takes the list, so each notification is submitted once.
            if (--count > 0) return;
            due.swap(notifications);
            cv.notify_all();
        }
        for (auto& [queue, block] : due) queue->async(std::move(block));
    }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() { state_->enter(); }

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block) {
    if (!queue) return;
    // Counted before the block is queued, so a wait or notify right after this call already sees
    // the work.
    state_->enter();
    queue->async([state = state_, block = std::move(block)] {
        if (block) block();
        state->leave();
    });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block) {
    if (!queue || !block) return;
    {
        // The count is tested and the block stored under one lock; otherwise the last leave could
        // slip in between and the block would stay behind until the group emptied again.
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(double timeout) {
    std::unique_lock lock(state_->mutex);
    const auto empty = [this] { return state_->count == 0; };
    if (empty()) return true;
    if (!(timeout > 0)) return false;
    lock.unlock();
    WorkTracker::WaitScope waiting;
    lock.lock();
    // An infinite time cannot be converted to the clock's ticks, so it gets the wait without a
    // time-out.
    if (std::isinf(timeout)) {
        state_->cv.wait(lock, empty);
        return true;
    }
    return state_->cv.wait_for(lock, std::chrono::duration<double>(timeout), empty);
}

}  // namespace platform::dispatch
