// platform::system::CallCenter: stands in for the phone's call centre (CTCallCenter) and its
// call objects (CTCall): the app hears about telephone calls while it runs.
//
// Reproduced: callEventHandler, called with the call whose state changed on the call centre's own
//   serial queue (never the main queue; callers hop to the main queue themselves); currentCalls
//   (the calls of the phone not yet disconnected); the call
//   states' given texts and a unique call identifier per call.
// Calls come from tests and the tour: injectCall starts one (incoming or dialing) and
//   injectCallState moves it on; every live call centre with a handler hears each change once.
// A call centre released before its queued call event runs gets no call.
// Left out: the carrier and its details (CTTelephonyNetworkInfo).
// Thread safety: any thread. Tests: tests/platform/system/CallCenterTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::system {

inline constexpr const char* kCTCallStateDialing = "CTCallStateDialing";
inline constexpr const char* kCTCallStateIncoming = "CTCallStateIncoming";
inline constexpr const char* kCTCallStateConnected = "CTCallStateConnected";
inline constexpr const char* kCTCallStateDisconnected = "CTCallStateDisconnected";

// CTCall: one call and its state when the event was sent.
struct Call {
    std::string callID;
    std::string callState;
    friend bool operator==(const Call&, const Call&) = default;
};

class CallCenter : public foundation::Object {
public:
    using CallEventHandler = std::function<void(const Call& call)>;

    CallCenter();
    ~CallCenter() override;

    CallEventHandler callEventHandler() const;
    void setCallEventHandler(CallEventHandler handler);
    // The calls in progress (not disconnected).
    std::vector<Call> currentCalls() const;
    // The queue the handler runs on.
    std::shared_ptr<dispatch::DispatchQueue> callEventQueue() const { return queue_; }

    // ---- Played by tests and the tour ----
    // A new call in state kCTCallStateIncoming or kCTCallStateDialing; answers its identifier.
    static std::string injectCall(const std::string& state = kCTCallStateIncoming);
    // A known call changes state (kCTCallStateConnected, kCTCallStateDisconnected); an unknown
    // identifier changes nothing.
    static void injectCallState(const std::string& callID, const std::string& state);
    // The number of live call centres that were given a handler.
    static std::size_t callCenterCount();
    // Ends every call (without events).
    static void resetForTesting();

private:
    static void broadcast(const Call& call);

    std::shared_ptr<dispatch::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    CallEventHandler handler_;
};

}  // namespace platform::system
