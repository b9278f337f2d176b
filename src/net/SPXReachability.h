#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

namespace platform::net {
class Reachability;
}

// Posted on the main thread after every change of the network state; no object, no user info.
inline constexpr const char* kSPXReachabilityChangedNotification = "kSPXReachabilityChangedNotification";

// Told of every change, on the thread of the change (the run loop that started the watch).
class SPXReachabilityDelegate {
public:
    virtual ~SPXReachabilityDelegate() = default;
    virtual void reachabilityChanged() {}
};

// SPXReachability: the one shared watcher of the device's internet connection, over the
// platform's reachability monitor (platform::net::Reachability, for the internet route).
// m_connect is YES while the internet is reachable by Wi-Fi or the cellular network; m_status
// is 0 cellular, 1 Wi-Fi, 2 not reachable. Before startReachability and after
// stopReachability the values are NO and 2. Each change the monitor reports updates them, tells
// the delegate (held weakly; one at a time) and posts kSPXReachabilityChangedNotification on
// the main thread (at once when the change arrives there, otherwise asynchronously).
// m_connect and m_status may be read from any thread.
// Tests: tests/net/SPXReachabilityTest.cpp
class SPXReachability : public platform::foundation::Object {
public:
    static std::shared_ptr<SPXReachability> sharedSPXReachability();
    // Stops and forgets the shared watcher; the next call makes a new one.
    static void resetForTesting();

    ~SPXReachability() override;

    // Starts a new monitor of the internet route on the calling thread's run loop (a previous
    // one is stopped and dropped) and reads its state.
    void startReachability();
    // Stops the monitor's notifications (the monitor is kept) and reads NO and 2; nothing
    // before any start.
    void stopReachability();
    // Maps the monitor's status (0 none, 1 Wi-Fi, 2 cellular) to the two values; any other
    // status leaves them as they are.
    void checkReachability(platform::net::Reachability& reachability);
    // The monitor's change notification.
    void reachabilityChanged(const platform::foundation::Notification& notification);

    bool m_connect() const { return connect_.load(); }
    int m_status() const { return status_.load(); }
    std::shared_ptr<platform::net::Reachability> m_reachability() const;
    void setM_reachability(std::shared_ptr<platform::net::Reachability> reachability);
    std::shared_ptr<SPXReachabilityDelegate> m_delegate() const;
    void setM_delegate(std::weak_ptr<SPXReachabilityDelegate> delegate);

private:
    SPXReachability() = default;
    // Observes the monitor's notification (the init step, after construction).
    void init();

    std::atomic<bool> connect_{false};
    std::atomic<int> status_{2};
    mutable std::mutex mutex_;  // guards the monitor and the delegate
    std::shared_ptr<platform::net::Reachability> reachability_;
    std::weak_ptr<SPXReachabilityDelegate> delegate_;
    // Declared last: removed before the state it touches goes.
    platform::foundation::ObserverToken observer_;
};
