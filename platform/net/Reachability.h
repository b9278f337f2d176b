#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform::net {

// The reachability monitor's status values.
enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// The phone's reachability flags (the bits the system reads).
using ReachabilityFlags = std::uint32_t;
inline constexpr ReachabilityFlags kReachabilityFlagsTransientConnection = 1u << 0;
inline constexpr ReachabilityFlags kReachabilityFlagsReachable = 1u << 1;
inline constexpr ReachabilityFlags kReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr ReachabilityFlags kReachabilityFlagsIsLocalAddress = 1u << 16;
inline constexpr ReachabilityFlags kReachabilityFlagsIsDirect = 1u << 17;
inline constexpr ReachabilityFlags kReachabilityFlagsIsWWAN = 1u << 18;

// Posted, with the monitor as object, on the run loop where its notifier was started.
inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// platform::net::Reachability: stands in for the phone's reachability monitor (the platform's
// sample class over its network-reachability functions).
// The machine's state comes from its network interfaces (getifaddrs): an interface that is up and
// running, not the loopback, with an address that is not link-local makes the internet
// reachable; a cellular modem (wwan*, wwp*, rmnet*, ppp*, pdp_ip*, ccmni*) reaches it "via WWAN",
// any other interface (Wi-Fi, Ethernet) "via Wi-Fi", the latter winning when both exist. Changes
// are watched through a netlink socket (and a check every two seconds where netlink is
// unavailable).
// An override replaces the interfaces' answer for the whole process: setOverrideStatus() (tests,
// the tour) or SNAPORA_REACHABILITY = "none", "wifi" or "cellular" at start. While it says
// NotReachable, connections fail at once with kURLErrorNotConnectedToInternet, as on a phone in
// airplane mode; a request that refuses cellular access fails so while it says WWAN.
// A started monitor posts kReachabilityChangedNotification on the run loop that started it (the
// main run loop during launch) each time its status changes.
// Per-host monitors report the internet's state (no name look-up is made).
// Thread-safe. Tests: tests/platform/net/ReachabilityTest.cpp
class Reachability : public platform::foundation::Object {
public:
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string hostName);

    ~Reachability() override;

    // Starts change notifications on the calling thread's run loop; answers YES. A second call
    // moves them to the calling thread's loop.
    bool startNotifier();
    void stopNotifier();

    NetworkStatus currentReachabilityStatus() const;
    ReachabilityFlags reachabilityFlags() const;
    // Never YES here: the machine's links need no dialling.
    bool connectionRequired() const;
    const std::optional<std::string>& hostName() const { return hostName_; }

    // The machine's state as every monitor sees it (override first, then the interfaces).
    static NetworkStatus systemStatus();
    static std::optional<NetworkStatus> overrideStatus();
    // Sets (or with nullopt, removes) the override; started monitors whose status changes are told.
    static void setOverrideStatus(std::optional<NetworkStatus> status);
    // The flags that go with a status.
    static ReachabilityFlags flagsForStatus(NetworkStatus status);

    // One network interface as the status computation sees it.
    struct Interface {
        std::string name;
        bool up = false;
        bool running = false;
        bool loopback = false;
        bool hasRoutableAddress = false;  // an IPv4 address outside 169.254/16, or a global IPv6 one
        bool wireless = false;            // the kernel lists it as a wireless device
    };
    static NetworkStatus statusForInterfaces(const std::vector<Interface>& interfaces);
    // The machine's interfaces now.
    static std::vector<Interface> currentInterfaces();

    // Removes the override, reads SNAPORA_REACHABILITY again and forgets started monitors.
    static void resetForTesting();

    struct Registry;

private:
    explicit Reachability(std::optional<std::string> hostName) : hostName_(std::move(hostName)) {}
    std::optional<std::string> hostName_;
};

}  // namespace platform::net
