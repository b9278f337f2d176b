// platform::dispatch::ThreadPool: the shared pool of real threads under the global queues,
// the serial queues that have no thread of their own, and the operation queues.
// Jobs are served highest priority first, FIFO within a priority. The pool keeps at least as many
// runnable threads as the machine has cores (at least 4): a worker that blocks in one of the
// dispatch layer's waits (semaphore, group, sync, operation wait; see WorkTracker::WaitScope) says
// so and the pool starts another thread, so work that waits for other queued work does not starve.
// Threads are never joined: the pool lives until the process ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"

namespace platform::dispatch {

class ThreadPool {
public:
    static ThreadPool& shared();

    void submit(Priority priority, std::function<void()> job);
    std::size_t threadCount() const;
    // True on one of the pool's threads.
    static bool isWorkerThread();

    // A worker's wait begins / ends (WorkTracker::WaitScope calls these on pool threads).
    void willBlock();
    void didUnblock();

private:
    ThreadPool();
    void spawnIfNeededLocked();
    void workerMain();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_[4];  // indexed by Priority
    std::size_t pending_ = 0;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t starting_ = 0;
    std::size_t blocked_ = 0;
    const std::size_t base_;
};

}  // namespace platform::dispatch
