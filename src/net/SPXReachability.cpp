/*
 * Turns the platform monitor's status into two atomic values and passes changes on to a delegate
 * and to notification observers. The shared instance registers for the monitor's notification
 * once, in init, while startReachability creates the monitor and takes a first reading. Later
 * changes arrive in reachabilityChanged, which updates the values through checkReachability before
 * it tells anyone. A mutex guards the monitor and delegate pointers, and calls on those objects
 * are made after it is released.
 */
#include "net/SPXReachability.h"

#include <utility>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/Reachability.h"

using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::net::NetworkStatus;
using platform::net::Reachability;

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SPXReachability>& sharedSlot() {
    static std::shared_ptr<SPXReachability> instance;
    return instance;
}

}  // namespace

std::shared_ptr<SPXReachability> SPXReachability::sharedSPXReachability() {
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedSlot();
    if (!instance) {
        // The private constructor rules out make_shared. init must come after a shared_ptr owns
        // the object, because it calls shared_from_this, which does not work inside the
        // constructor.
        instance = std::shared_ptr<SPXReachability>(new SPXReachability());
        instance->init();
    }
    return instance;
}

void SPXReachability::resetForTesting() {
    std::shared_ptr<SPXReachability> previous;
    {
        std::lock_guard lock(sharedMutex());
        // Moved out under the lock and stopped after it, so the monitor is not called while other
        // threads wait for the shared instance.
        previous = std::move(sharedSlot());
        sharedSlot().reset();
    }
    if (previous) previous->stopReachability();
}

SPXReachability::~SPXReachability() {
    if (reachability_) reachability_->stopNotifier();
}

void SPXReachability::init() {
    // The observer block holds the watcher weakly. A strong pointer would form a cycle: the block
    // would keep the watcher alive, and the watcher owns the token that keeps the block
    // registered.
    std::weak_ptr<SPXReachability> weak = std::static_pointer_cast<SPXReachability>(shared_from_this());
    // No sender is given as a filter, so a monitor made by a later startReachability is heard
    // without registering again.
    observer_ = NotificationCenter::defaultCenter().addObserver(
        platform::net::kReachabilityChangedNotification, nullptr, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->reachabilityChanged(notification);
        });
}

void SPXReachability::startReachability() {
    auto monitor = Reachability::reachabilityForInternetConnection();
    std::shared_ptr<Reachability> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(reachability_, monitor);
    }
    if (previous) previous->stopNotifier();
    if (!monitor) return;
    monitor->startNotifier();
    // Reads the starting state at once instead of waiting for a first change. This path sets the
    // two values but tells neither the delegate nor the observers.
    checkReachability(*monitor);
}

void SPXReachability::stopReachability() {
    std::shared_ptr<Reachability> monitor = m_reachability();
    if (!monitor) return;
    monitor->stopNotifier();
    connect_.store(false);
    status_.store(2);
}

void SPXReachability::checkReachability(Reachability& reachability) {
    switch (reachability.currentReachabilityStatus()) {
        case NetworkStatus::ReachableViaWWAN:
            status_.store(0);
            connect_.store(true);
            break;
        case NetworkStatus::ReachableViaWiFi:
            status_.store(1);
            connect_.store(true);
            break;
        case NetworkStatus::NotReachable:
            status_.store(2);
            connect_.store(false);
            break;
    }
}

void SPXReachability::reachabilityChanged(const Notification& notification) {
    auto monitor = std::dynamic_pointer_cast<Reachability>(notification.object);
    if (!monitor) return;
    checkReachability(*monitor);
    // m_delegate returns a strong pointer taken under the lock, so the delegate stays alive during
    // the call and may itself call setM_delegate without a deadlock. The new values are already
    // stored, so it can read them here.
    if (auto delegate = m_delegate()) delegate->reachabilityChanged();
    const auto post = [] { NotificationCenter::defaultCenter().post(kSPXReachabilityChangedNotification); };
    if (platform::dispatch::isMainThread()) post();
    else platform::dispatch::DispatchQueue::main()->async(post);
}

std::shared_ptr<Reachability> SPXReachability::m_reachability() const {
    std::lock_guard lock(mutex_);
    return reachability_;
}

void SPXReachability::setM_reachability(std::shared_ptr<Reachability> reachability) {
    std::lock_guard lock(mutex_);
    reachability_ = std::move(reachability);
}

std::shared_ptr<SPXReachabilityDelegate> SPXReachability::m_delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void SPXReachability::setM_delegate(std::weak_ptr<SPXReachabilityDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}
