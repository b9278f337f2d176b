// platform::dispatch::DispatchGroup: stands in for the phone's dispatch group.
// Reproduced: enter/leave, async on a queue, notify (each notify block runs once, on its queue,
// when the group next becomes empty; at once if it is empty now), wait with a time-out in real
// seconds. An unbalanced leave is logged and ignored instead of crashing.
// The group's state lives as long as any block submitted through it, so the group object itself
// may be dropped early. Blocks must not keep their owners alive: capture a weak_ptr.
// Tests: tests/platform/dispatch/DispatchQueueTest.cpp
#pragma once

#include <functional>
#include <memory>

namespace platform::dispatch {

class DispatchQueue;

class DispatchGroup {
public:
    DispatchGroup();
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    void leave();
    // enter(), then block on queue, then leave().
    void async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
    void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
    // Waits up to timeout real seconds for the group to be empty; false on time-out.
    [[nodiscard]] bool wait(double timeout);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
