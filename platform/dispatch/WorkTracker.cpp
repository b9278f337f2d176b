/*
 * Keeps a process-wide atomic tally of pending work and a per-thread depth of running blocks,
 * which a wait lowers together on entry and raises again on exit.
 */
#include "platform/dispatch/WorkTracker.h"

#include <atomic>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"

namespace platform::dispatch {

namespace {
std::atomic<std::int64_t> gInFlight{0};
// Counted blocks running on this thread, minus the ones that are waiting.
thread_local int tlsRunningCounted = 0;
}  // namespace

void WorkTracker::add(std::int64_t count) {
    if (count > 0) gInFlight.fetch_add(count);
}

void WorkTracker::remove(std::int64_t count) {
    if (count <= 0) return;
    // fetch_sub returns the old value, hence the second subtraction: from 3, removing 2 leaves 1
    // and wakes nobody.
    if (gInFlight.fetch_sub(count) - count <= 0) RunLoop::wakeAll();
}

std::int64_t WorkTracker::count() { return gInFlight.load(); }

WorkTracker::RunningScope::RunningScope() { ++tlsRunningCounted; }

WorkTracker::RunningScope::~RunningScope() { --tlsRunningCounted; }

WorkTracker::WaitScope::WaitScope() : counted_(tlsRunningCounted > 0), poolBlocked_(ThreadPool::isWorkerThread()) {
    if (poolBlocked_) ThreadPool::shared().willBlock();
    if (counted_) {
        // Lowered so that a WaitScope nested in this one finds 0 and does not remove the same
        // block twice.
        --tlsRunningCounted;
        remove(1);
    }
}

WorkTracker::WaitScope::~WaitScope() {
    if (counted_) {
        add(1);
        ++tlsRunningCounted;
    }
    if (poolBlocked_) ThreadPool::shared().didUnblock();
}

}  // namespace platform::dispatch
