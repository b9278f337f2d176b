/*
 * Matches each posted notification against a list of observer records and calls the callbacks that
 * match, directly or through a dispatch queue. A token and the centre's state share ownership of a
 * record, while the record points back to the state only weakly, so a token may outlive its
 * centre. The state's mutex guards the list alone and is released before callbacks run. The
 * record's atomic flag, cleared on removal, stops deliveries that were already collected or
 * queued.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Object.h"

namespace platform::foundation {

struct ObserverToken::Record {
    std::string name;
    const void* sender = nullptr;
    NotificationCenter::Callback callback;
    std::shared_ptr<dispatch::DispatchQueue> queue;
    // Weak because the state's list owns the records: a strong pointer here would form a cycle
    // that keeps both alive.
    std::weak_ptr<NotificationCenter::State> center;
    // Atomic because reset() clears it and post() and queued blocks read it without holding the
    // centre's lock.
    std::atomic<bool> active{true};

    bool matches(const Notification& notification) const {
        return (name.empty() || name == notification.name) && (!sender || sender == notification.sender);
    }
};

struct NotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Record>> observers;  // in the order added

    void remove(const ObserverToken::Record* record) {
        // Declared before the lock so that it is destroyed after it: dropping the last reference
        // destroys the callback, whose captures may call back into the centre, and the mutex is
        // not recursive.
        std::shared_ptr<ObserverToken::Record> removed;  // released after the lock
        std::lock_guard lock(mutex);
        for (auto it = observers.begin(); it != observers.end(); ++it) {
            if (it->get() != record) continue;
            removed = std::move(*it);
            observers.erase(it);
            return;
        }
    }
};

Notification Notification::withObject(std::string name, std::shared_ptr<Object> object, Dictionary userInfo) {
    Notification notification;
    notification.name = std::move(name);
    // The pointer is taken before the move below, which leaves object null.
    notification.sender = object.get();
    notification.object = std::move(object);
    notification.userInfo = std::move(userInfo);
    return notification;
}

// --- ObserverToken ---------------------------------------------------------------------------

ObserverToken::~ObserverToken() { reset(); }

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : record_(std::move(other.record_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        // The old observer is removed first; overwriting record_ alone would leave it in the
        // centre's list with no token able to remove it.
        reset();
        record_ = std::move(other.record_);
    }
    return *this;
}

void ObserverToken::reset() {
    // Emptying record_ first makes a repeated reset() do nothing, and the local pointer keeps the
    // record alive until remove() has finished comparing it.
    std::shared_ptr<Record> record = std::move(record_);
    if (!record) return;
    // Cleared before the list is touched, so a post that has already copied this record still
    // skips it.
    record->active = false;
    if (auto center = record->center.lock()) center->remove(record.get());
}

bool ObserverToken::isActive() const { return record_ && record_->active; }

// --- NotificationCenter ----------------------------------------------------------------------

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
    // Tokens that outlive the centre become inactive.
    std::lock_guard lock(state_->mutex);
    for (auto& record : state_->observers) record->active = false;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // never destroyed: posted at exit
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender, Callback callback,
                                              std::shared_ptr<dispatch::DispatchQueue> queue) {
    // Calling an empty std::function throws, so none is registered; the caller gets an inactive
    // token.
    if (!callback) return ObserverToken();
    auto record = std::make_shared<ObserverToken::Record>();
    record->name = std::move(name);
    record->sender = sender;
    record->callback = std::move(callback);
    record->queue = std::move(queue);
    // The record is filled in completely before it enters the list, where other threads can see
    // it.
    record->center = state_;
    {
        std::lock_guard lock(state_->mutex);
        state_->observers.push_back(record);
    }
    return ObserverToken(std::move(record));
}

void NotificationCenter::post(const Notification& notification) {
    // Shared pointers keep each record and its callback alive even if a callback destroys its own
    // token during the loop.
    std::vector<std::shared_ptr<ObserverToken::Record>> matching;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& record : state_->observers)
            if (record->matches(notification)) matching.push_back(record);
    }
    for (const auto& record : matching) {
        if (!record->active) continue;  // removed by an earlier observer of this post
        if (record->queue) {
            // The block holds its own copy of the notification, so a caller's temporary may be
            // gone when it runs; sender is copied only as a pointer.
            record->queue->async([record, notification] {
                if (record->active) record->callback(notification);
            });
        } else {
            record->callback(notification);
        }
    }
}

void NotificationCenter::post(std::string name, const void* sender, Dictionary userInfo) {
    Notification notification;
    notification.name = std::move(name);
    notification.sender = sender;
    notification.userInfo = std::move(userInfo);
    post(notification);
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

void NotificationCenter::resetForTesting() {
    // Swapped out under the lock and destroyed after it is released, for the same reason as in
    // State::remove().
    std::vector<std::shared_ptr<ObserverToken::Record>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->observers);
    }
    for (auto& record : dropped) record->active = false;
}

}  // namespace platform::foundation
