/*
 * Injects calls through CallCenter's static functions and checks what the handlers of live centres
 * hear. Events run on a centre's own queue, not on the test's thread, so the tests pass an empty
 * block through that queue with sync before they read the recorder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/system/CallCenter.h"

using platform::system::Call;
using platform::system::CallCenter;
namespace system_ns = platform::system;

namespace {

// Written on the centre's queue and read by the test, hence the mutex. Handlers capture it by
// shared pointer, so it lives as long as they do.
struct Recorder {
    std::mutex mutex;
    std::vector<Call> calls;
    bool onMain = false;
    // Takes the lock itself, so it must not be called while the caller holds the mutex.
    std::size_t size() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

}  // namespace

// Every change of a call reaches the handler once, on the call centre's own queue, in order;
// currentCalls lists the call until it is disconnected.
TEST(CallCenterTest, CallEventsReachTheHandlerOnItsOwnQueue) {
    CallCenter::resetForTesting();
    auto center = std::make_shared<CallCenter>();
    auto recorder = std::make_shared<Recorder>();
    center->setCallEventHandler([recorder](const Call& call) {
        std::lock_guard lock(recorder->mutex);
        recorder->calls.push_back(call);
        // The flag sticks: one delivery on the main thread is enough to fail the test.
        recorder->onMain |= platform::dispatch::isMainThread();
    });
    const std::string id = CallCenter::injectCall();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(center->currentCalls().size(), 1u);
    CallCenter::injectCallState(id, system_ns::kCTCallStateConnected);
    CallCenter::injectCallState(id, system_ns::kCTCallStateDisconnected);
    // An unknown id makes no event, which is why three are expected below and not four.
    CallCenter::injectCallState("no such call", system_ns::kCTCallStateConnected);
    center->callEventQueue()->sync([] {});

    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls[0], (Call{id, system_ns::kCTCallStateIncoming}));
    EXPECT_EQ(recorder->calls[1].callState, system_ns::kCTCallStateConnected);
    EXPECT_EQ(recorder->calls[2].callState, system_ns::kCTCallStateDisconnected);
    EXPECT_FALSE(recorder->onMain);
    EXPECT_TRUE(center->currentCalls().empty());
}

// A call centre released (or never given a handler) hears nothing; a call cannot start connected.
TEST(CallCenterTest, ReleasedCenterHearsNothing) {
    CallCenter::resetForTesting();
    auto recorder = std::make_shared<Recorder>();
    auto center = std::make_shared<CallCenter>();
    center->setCallEventHandler([recorder](const Call& call) {
        std::lock_guard lock(recorder->mutex);
        recorder->calls.push_back(call);
    });
    // Keeps the queue usable after its centre is gone, so that it can still be drained below.
    auto queue = center->callEventQueue();
    center.reset();
    // The handler captures only the recorder; capturing the centre's own shared pointer would keep
    // it alive.
    EXPECT_EQ(CallCenter::callCenterCount(), 0u);
    CallCenter::injectCall(system_ns::kCTCallStateDialing);
    EXPECT_TRUE(CallCenter::injectCall(system_ns::kCTCallStateConnected).empty());
    queue->sync([] {});
    EXPECT_EQ(recorder->size(), 0u);
}
