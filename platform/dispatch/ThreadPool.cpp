/*
 * Runs queued jobs on detached worker threads that are started on demand and then loop for good.
 * submit() queues a job and willBlock() gives up a thread's place, and either may start one more
 * worker. One mutex guards the queues and counters, and jobs run with it released.
 */
#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <thread>

namespace platform::dispatch {

namespace {
thread_local bool tlsIsWorker = false;
constexpr std::size_t kMaxThreads = 256;
}  // namespace

ThreadPool& ThreadPool::shared() {
    static ThreadPool* pool = new ThreadPool;  // never destroyed: its threads outlive main()
    return *pool;
}

ThreadPool::ThreadPool() : base_(std::max<std::size_t>(4, std::thread::hardware_concurrency())) {}

bool ThreadPool::isWorkerThread() { return tlsIsWorker; }

std::size_t ThreadPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

void ThreadPool::submit(Priority priority, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_[static_cast<int>(priority)].push_back(std::move(job));
        ++pending_;
        spawnIfNeededLocked();
    }
    cv_.notify_one();
}

void ThreadPool::spawnIfNeededLocked() {
    // Starting threads count as takers: with 3 pending, 1 idle and 2 starting, 3 > 3 fails and no
    // surplus thread is made.
    const bool waitingWork = pending_ > idle_ + starting_;
    // Blocked threads free their place: 4 threads with 1 blocked leave room under a base of 4.
    // Callers outside the pool would skew this unsigned difference.
    const bool roomForRunnable = threads_ - blocked_ < base_;
    if (!waitingWork || !roomForRunnable || threads_ >= kMaxThreads) return;
    ++threads_;
    ++starting_;
    std::thread([this] { workerMain(); }).detach();
}

void ThreadPool::workerMain() {
    tlsIsWorker = true;
    std::unique_lock lock(mutex_);
    --starting_;
    for (;;) {
        ++idle_;
        cv_.wait(lock, [this] { return pending_ > 0; });
        --idle_;
        std::function<void()> job;
        // A positive pending_ means some queue holds a job, so the job called below is one taken
        // from here.
        for (auto& queue : jobs_) {
            if (queue.empty()) continue;
            job = std::move(queue.front());
            queue.pop_front();
            break;
        }
        --pending_;
        lock.unlock();
        job();
        job = nullptr;  // release captures before taking the lock again
        lock.lock();
    }
}

void ThreadPool::willBlock() {
    std::lock_guard lock(mutex_);
    ++blocked_;
    spawnIfNeededLocked();
}

void ThreadPool::didUnblock() {
    std::lock_guard lock(mutex_);
    --blocked_;
}

}  // namespace platform::dispatch
