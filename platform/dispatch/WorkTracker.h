// platform::dispatch::WorkTracker: counts the blocks and operations that are queued (on queues
// that are not suspended) or running on the dispatch and operation queues' threads.
// A run loop on a manual clock reads it: background work takes no virtual time, so the loop waits
// for that work before it moves the clock. Every run loop is woken when the count drops to zero.
//
// A block that waits (in a semaphore, group, sync or operation wait, or in a WaitScope of its own)
// is not counted while it waits: what it waits for is either counted itself or comes from the
// main loop, which must then be free to move the clock. A block that loops for its whole life,
// or waits for a thread the dispatch layer does not know, should hold a WaitScope while it waits.
#pragma once

#include <cstdint>

namespace platform::dispatch {

class WorkTracker {
public:
    static void add(std::int64_t count = 1);
    static void remove(std::int64_t count = 1);
    static std::int64_t count();

    // Marks the calling thread as running one counted block for the scope's lifetime (used by
    // the queues around each block they run).
    class RunningScope {
    public:
        RunningScope();
        ~RunningScope();
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;
    };

    // Marks the calling thread as waiting: its counted block (if any) stops counting, and a pool
    // worker lets the pool start another thread, for the scope's lifetime.
    class WaitScope {
    public:
        WaitScope();
        ~WaitScope();
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;

    private:
        bool counted_;
        bool poolBlocked_;
    };
};

}  // namespace platform::dispatch
