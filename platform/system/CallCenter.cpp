/*
 * Simulates phone calls for the app. Injecting a call changes a process-wide list under the
 * registry's mutex, then broadcasts a copy to the live registered centers, each running its
 * handler on its own serial queue. A center hears events only once setCallEventHandler has
 * registered it.
 */
#include "platform/system/CallCenter.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"

namespace platform::system {

namespace {

// Shared by all centers. This mutex guards both lists, while a center's own mutex_ guards its
// handler.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<CallCenter>> centers;
    std::vector<Call> calls;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

CallCenter::CallCenter() : queue_(dispatch::DispatchQueue::createSerial("com.snapora.callcenter")) {}

CallCenter::~CallCenter() {
    std::lock_guard lock(registry().mutex);
    auto& centers = registry().centers;
    // Weak references to this center have already expired when its destructor runs, so this sweep
    // removes its entry too.
    centers.erase(std::remove_if(centers.begin(), centers.end(), [](const auto& w) { return w.expired(); }),
                  centers.end());
}

CallCenter::CallEventHandler CallCenter::callEventHandler() const {
    std::lock_guard lock(mutex_);
    return handler_;
}

void CallCenter::setCallEventHandler(CallEventHandler handler) {
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    // Joins the registry on first use (shared_from_this is not available in the constructor).
    auto self = std::static_pointer_cast<CallCenter>(shared_from_this());
    std::lock_guard lock(registry().mutex);
    auto& centers = registry().centers;
    // Replacing or clearing a handler finds the existing entry, so a center is listed once and
    // gets an event once.
    for (const auto& weak : centers)
        if (weak.lock() == self) return;
    centers.push_back(self);
}

std::vector<Call> CallCenter::currentCalls() const {
    std::lock_guard lock(registry().mutex);
    return registry().calls;
}

std::string CallCenter::injectCall(const std::string& state) {
    // Any other starting state gives an empty id, with no call added and nothing broadcast.
    if (state != kCTCallStateIncoming && state != kCTCallStateDialing) {
        foundation::log("CallCenter: a call starts incoming or dialing, not " + state);
        return {};
    }
    Call call{foundation::UUID::create().UUIDString(), state};
    {
        std::lock_guard lock(registry().mutex);
        registry().calls.push_back(call);
    }
    // broadcast takes the registry's mutex again, so the scope above must have released it.
    broadcast(call);
    return call.callID;
}

void CallCenter::injectCallState(const std::string& callID, const std::string& state) {
    Call call{callID, state};
    {
        std::lock_guard lock(registry().mutex);
        auto& calls = registry().calls;
        auto it = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.callID == callID; });
        if (it == calls.end()) {
            foundation::log("CallCenter: no call " + callID);
            return;
        }
        // A call that goes incoming, then disconnected leaves the list, yet handlers still get the
        // disconnected event. Sending disconnected again for that id finds nothing and is only
        // logged.
        if (state == kCTCallStateDisconnected) {
            calls.erase(it);
        } else {
            it->callState = state;
        }
    }
    broadcast(call);
}

void CallCenter::broadcast(const Call& call) {
    std::vector<std::weak_ptr<CallCenter>> centers;
    {
        std::lock_guard lock(registry().mutex);
        centers = registry().centers;
    }
    for (const auto& weak : centers) {
        auto center = weak.lock();
        if (!center) continue;
        // The weak capture lets a center die with events still queued. The handler is looked up
        // when the block runs, so one set meanwhile gets the event, and it is called with no lock
        // held, free to call back into the center.
        center->queue_->async([weak, call] {
            auto target = weak.lock();
            if (!target) return;
            if (auto handler = target->callEventHandler()) handler(call);
        });
    }
}

std::size_t CallCenter::callCenterCount() {
    std::lock_guard lock(registry().mutex);
    // Centers that never had a handler set are not counted.
    return static_cast<std::size_t>(std::count_if(registry().centers.begin(), registry().centers.end(),
                                                  [](const auto& w) { return !w.expired(); }));
}

void CallCenter::resetForTesting() {
    std::lock_guard lock(registry().mutex);
    // Drops the calls without broadcasting; centers stay registered with their handlers.
    registry().calls.clear();
}

}  // namespace platform::system
