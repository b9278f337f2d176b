/*
 * Works out whether the machine is online from an override or its network interfaces, and notifies
 * started monitors when the answer changes. All monitors share one Registry, whose mutex guards
 * the override and the monitor list. A single detached watcher thread wakes on kernel messages or
 * a two-second limit and calls announceChanges(), as setOverrideStatus() also does. The mutex is
 * not recursive and systemStatus() takes it, so the status has to be computed before locking.
 */
#include "platform/net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform::net {

using platform::dispatch::RunLoop;

struct Reachability::Registry {
    struct Monitor {
        std::weak_ptr<Reachability> monitor;
        std::weak_ptr<RunLoop> loop;
        // The status last announced, or the one found when the notifier started; a notification is
        // due only when the current status differs.
        NetworkStatus lastStatus = NetworkStatus::NotReachable;
    };

    std::mutex mutex;
    bool environmentRead = false;
    std::optional<NetworkStatus> override;
    std::map<const Reachability*, Monitor> monitors;
    bool watcherStarted = false;

    static Registry& shared() {
        // Never destroyed, so the detached watcher and monitors released late in the process can
        // still use it.
        static Registry* registry = new Registry();
        return *registry;
    }

    // The caller must hold the mutex. The flag is set before parsing, so an unknown value is
    // logged once and not on every status query.
    void readEnvironmentLocked() {
        if (environmentRead) return;
        environmentRead = true;
        const char* value = std::getenv("SNAPORA_REACHABILITY");
        if (!value || !*value) return;
        const std::string text(value);
        if (text == "none") override = NetworkStatus::NotReachable;
        else if (text == "wifi") override = NetworkStatus::ReachableViaWiFi;
        else if (text == "cellular") override = NetworkStatus::ReachableViaWWAN;
        else platform::foundation::log("Reachability: ignoring SNAPORA_REACHABILITY \"" + text + "\" (none, wifi or cellular)");
    }
};

namespace {

// Matches by prefix, so numbered names such as "wwan0" or "rmnet1" count.
bool isCellularName(const std::string& name) {
    for (const char* prefix : {"wwan", "wwp", "rmnet", "ppp", "pdp_ip", "ccmni"}) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

bool isRoutable(const sockaddr* address) {
    // getifaddrs may list an interface without any address.
    if (!address) return false;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const std::uint32_t host = ntohl(in->sin_addr.s_addr);
        const bool linkLocal = (host >> 16) == 0xA9FE;  // 169.254/16
        const bool loopback = (host >> 24) == 127;
        return host != 0 && !linkLocal && !loopback;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) &&
               !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return false;
}

// Tells every started monitor whose status differs from what it last reported, on its own loop.
void announceChanges() {
    auto& registry = Reachability::Registry::shared();
    const NetworkStatus status = Reachability::systemStatus();
    // Only weak references are taken under the lock: a monitor released meanwhile must not run
    // its destructor (which takes the lock) while it is held.
    std::vector<std::pair<std::weak_ptr<Reachability>, std::weak_ptr<RunLoop>>> toTell;
    {
        std::lock_guard lock(registry.mutex);
        for (auto& [key, entry] : registry.monitors) {
            if (entry.lastStatus == status) continue;
            // Recorded under the lock, so when the watcher and setOverrideStatus() run at the same
            // time, one change is not queued twice for a monitor.
            entry.lastStatus = status;
            toTell.emplace_back(entry.monitor, entry.loop);
        }
    }
    for (auto& [monitor, weakLoop] : toTell) {
        auto loop = weakLoop.lock();
        if (!loop) continue;
        std::weak_ptr<Reachability> weak = monitor;
        // Captures a weak reference, so a queued task does not keep the monitor alive and does
        // nothing once the monitor has been released.
        loop->post([weak] {
            auto alive = weak.lock();
            if (!alive) return;
            auto object = std::static_pointer_cast<platform::foundation::Object>(alive);
            platform::foundation::NotificationCenter::defaultCenter().post(
                platform::foundation::Notification::withObject(kReachabilityChangedNotification, object));
        });
    }
}

// Watches the kernel's link and address changes for the life of the process.
void watchInterfaces() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Asks for link changes and for IPv4 and IPv6 address changes, the kernel events that can
        // alter the computed status.
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    char buffer[8192];
    while (true) {
        if (fd >= 0) {
            pollfd entry{fd, POLLIN, 0};
            // The wait ends after 2000 ms even without a message, so the status is still checked
            // regularly.
            if (::poll(&entry, 1, 2000) > 0) {
                // The messages serve only as a wake-up signal and are not parsed. Draining the
                // queue lets a burst of them lead to one check, and MSG_DONTWAIT ends the loop
                // once nothing is left.
                while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        announceChanges();
    }
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability(std::nullopt));
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string hostName) {
    return std::shared_ptr<Reachability>(new Reachability(std::move(hostName)));
}

Reachability::~Reachability() {
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    // The map is keyed by raw address, so the entry must go before another monitor can be created
    // at the same address. Erasing a monitor that was never started does nothing.
    registry.monitors.erase(this);
}

bool Reachability::startNotifier() {
    auto& registry = Registry::shared();
    // Needs an owning shared_ptr, which both factory methods provide.
    auto self = std::static_pointer_cast<Reachability>(shared_from_this());
    const NetworkStatus status = systemStatus();
    std::lock_guard lock(registry.mutex);
    // Stores the present status as the baseline, so starting posts nothing by itself and only a
    // later change is announced.
    registry.monitors[this] = Registry::Monitor{self, RunLoop::current().shared_from_this(), status};
    // One watcher serves all monitors and keeps running after the last of them stops.
    if (!registry.watcherStarted) {
        registry.watcherStarted = true;
        std::thread(watchInterfaces).detach();
    }
    return true;
}

// A notification already queued on the run loop can still arrive after this, as long as the
// monitor is alive.
void Reachability::stopNotifier() {
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    registry.monitors.erase(this);
}

NetworkStatus Reachability::currentReachabilityStatus() const { return systemStatus(); }

ReachabilityFlags Reachability::reachabilityFlags() const { return flagsForStatus(systemStatus()); }

bool Reachability::connectionRequired() const { return false; }

NetworkStatus Reachability::systemStatus() {
    if (const auto status = overrideStatus()) return *status;
    return statusForInterfaces(currentInterfaces());
}

std::optional<NetworkStatus> Reachability::overrideStatus() {
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    registry.readEnvironmentLocked();
    return registry.override;
}

void Reachability::setOverrideStatus(std::optional<NetworkStatus> status) {
    auto& registry = Registry::shared();
    {
        std::lock_guard lock(registry.mutex);
        // Reads the environment first; otherwise the first later query would read it and could
        // overwrite the value set here.
        registry.readEnvironmentLocked();
        registry.override = status;
    }
    // Called after the lock is released, because it takes the same mutex.
    announceChanges();
}

ReachabilityFlags Reachability::flagsForStatus(NetworkStatus status) {
    switch (status) {
        case NetworkStatus::ReachableViaWiFi: return kReachabilityFlagsReachable;
        // Gives bits 1 and 18 together, 2 + 262144 = 262146.
        case NetworkStatus::ReachableViaWWAN: return kReachabilityFlagsReachable | kReachabilityFlagsIsWWAN;
        case NetworkStatus::NotReachable: return 0;
    }
    return 0;
}

// Cellular is only remembered while the scan goes on, whereas any other usable interface decides
// at once. With rmnet0 followed by eth0, the first sets the flag and the second returns
// ReachableViaWiFi. An empty list gives NotReachable.
NetworkStatus Reachability::statusForInterfaces(const std::vector<Interface>& interfaces) {
    bool cellular = false;
    for (const Interface& interface : interfaces) {
        if (!interface.up || !interface.running || interface.loopback || !interface.hasRoutableAddress) continue;
        // An interface the kernel marks as wireless counts as Wi-Fi even if its name has a
        // cellular prefix.
        if (!interface.wireless && isCellularName(interface.name)) cellular = true;
        else return NetworkStatus::ReachableViaWiFi;
    }
    return cellular ? NetworkStatus::ReachableViaWWAN : NetworkStatus::NotReachable;
}

std::vector<Reachability::Interface> Reachability::currentInterfaces() {
    std::vector<Interface> result;
    ifaddrs* list = nullptr;
    // On failure the empty list makes the machine count as not reachable.
    if (::getifaddrs(&list) != 0) return result;
    std::map<std::string, Interface> byName;
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_name) continue;
        // getifaddrs gives one item per address, so items with the same name are merged and each
        // flag holds if any item sets it. An eth0 link-layer item adds no routable address, but
        // its IPv4 item can.
        Interface& interface = byName[item->ifa_name];
        interface.name = item->ifa_name;
        interface.up = interface.up || (item->ifa_flags & IFF_UP);
        interface.running = interface.running || (item->ifa_flags & IFF_RUNNING);
        interface.loopback = interface.loopback || (item->ifa_flags & IFF_LOOPBACK);
        interface.hasRoutableAddress = interface.hasRoutableAddress || isRoutable(item->ifa_addr);
    }
    ::freeifaddrs(list);
    std::error_code ignored;
    for (auto& [name, interface] : byName) {
        // The error_code overload keeps a failed look-up from throwing; the interface then counts
        // as not wireless.
        interface.wireless = std::filesystem::exists("/sys/class/net/" + name + "/wireless", ignored);
        result.push_back(std::move(interface));
    }
    return result;
}

void Reachability::resetForTesting() {
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    // watcherStarted is left alone because the watcher thread is still running, and clearing it
    // would make the next startNotifier() launch a second one.
    registry.environmentRead = false;
    registry.override.reset();
    registry.monitors.clear();
}

}  // namespace platform::net
