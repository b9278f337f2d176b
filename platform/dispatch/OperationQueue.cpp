/*
 * Runs added operations on the shared thread pool, or on the main run loop for the main queue,
 * within a concurrency limit. addOperation files an operation as waiting and calls pump, which
 * picks what may start and passes it to launch; when the operation ends, finished frees its slot
 * and pumps again, so the queue drives itself. The mutex in State guards the lists and counters,
 * and WorkTracker is kept in step with the operations that are free to run.
 */
#include "platform/dispatch/OperationQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/Log.h"

namespace platform::dispatch {

// Launched blocks hold this by shared_ptr, so operations in flight, and those that finished()
// starts after them, still run when the OperationQueue itself is gone.
struct OperationQueue::State {
    struct Waiting {
        std::shared_ptr<Operation> operation;
        std::uint64_t sequence;
    };

    mutable std::mutex mutex;
    std::condition_variable idleCv;
    std::vector<Waiting> waiting;                     // added, not started
    std::vector<std::shared_ptr<Operation>> all;      // waiting and running, in the order added
    std::uint64_t sequence = 0;
    // Counts from the moment pump picks an operation, before a thread has begun it.
    int running = 0;
    int maxCount = kDefaultMaxConcurrentOperationCount;
    bool suspended = false;
    bool onMainLoop = false;  // operations are not counted as background work there
    std::string name;

    // Starts as many waiting operations as the limit allows, highest priority first.
    static void pump(const std::shared_ptr<State>& self) {
        // Gathered under the lock and launched after it, so the pool and the run loop are not
        // called with the mutex held, which finished() needs too.
        std::vector<std::shared_ptr<Operation>> starting;
        {
            std::lock_guard lock(self->mutex);
            // A negative limit means no limit. With a limit of 2, one running and three waiting,
            // one operation is picked, running becomes 2 and the loop stops.
            while (!self->suspended && !self->waiting.empty() &&
                   (self->maxCount < 0 || self->running < self->maxCount)) {
                // The largest element has the highest priority and, among equals, the lowest
                // sequence. Normal added first, then two High: the earlier High goes first, then
                // the later High, then Normal. Priorities are read at each pick, so a change made
                // while an operation waits still counts.
                auto best = std::max_element(self->waiting.begin(), self->waiting.end(),
                                             [](const Waiting& a, const Waiting& b) {
                                                 const int pa = static_cast<int>(a.operation->queuePriority());
                                                 const int pb = static_cast<int>(b.operation->queuePriority());
                                                 return pa != pb ? pa < pb : a.sequence > b.sequence;
                                             });
                starting.push_back(std::move(best->operation));
                self->waiting.erase(best);
                ++self->running;
            }
        }
        for (auto& operation : starting) launch(self, std::move(operation));
    }

    static void launch(const std::shared_ptr<State>& self, std::shared_ptr<Operation> operation) {
        if (self->onMainLoop) {
            RunLoop::main().post([self, operation] {
                operation->start();
                finished(self, operation);
            });
            return;
        }
        ThreadPool::shared().submit(Priority::Default, [self, operation] {
            {
                WorkTracker::RunningScope running;
                operation->start();
            }
            finished(self, operation);
            // Gives back the unit counted for this operation, last of all, so the tracker still
            // sees work while finished() updates the queue and starts the next ones.
            WorkTracker::remove(1);
        });
    }

    static void finished(const std::shared_ptr<State>& self, const std::shared_ptr<Operation>& operation) {
        {
            std::lock_guard lock(self->mutex);
            --self->running;
            std::erase(self->all, operation);
        }
        // By now start() has returned, so a thread woken here finds the completion blocks already
        // run, unlike one waiting on the single operation.
        self->idleCv.notify_all();
        pump(self);
    }
};

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
    // The pointer is never deleted, so the main queue outlives static destruction and stays usable
    // by code that runs during exit.
    static std::shared_ptr<OperationQueue>* queue = [] {
        auto made = std::make_shared<OperationQueue>();
        made->state_->onMainLoop = true;
        made->state_->maxCount = 1;
        made->state_->name = "NSOperationQueue Main Queue";
        return new std::shared_ptr<OperationQueue>(made);
    }();
    return *queue;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) return;
    if (!operation->claimForQueue()) {
        foundation::log("OperationQueue::addOperation: the operation is already queued or started; ignored");
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        // Copied here before the next line moves the pointer away.
        state_->all.push_back(operation);
        state_->waiting.push_back({std::move(operation), state_->sequence++});
        // Counted before pump can launch the operation, so the matching remove cannot come first.
        // In a suspended queue the count is left to setSuspended.
        if (!state_->suspended && !state_->onMainLoop) WorkTracker::add(1);
    }
    State::pump(state_);
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(BlockOperation::make(std::move(block)));
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(state_->mutex);
        // Zero becomes 1, so a limit cannot stall the queue; setSuspended is the way to hold it. A
        // lower limit leaves running operations alone and only delays new starts.
        state_->maxCount = count == kDefaultMaxConcurrentOperationCount ? count : std::max(count, 1);
    }
    State::pump(state_);
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(state_->mutex);
        // Suspension is a flag, not a count: one resume undoes repeated suspends. Returning here
        // also keeps the waiting operations from being counted twice.
        if (state_->suspended == suspended) return;
        state_->suspended = suspended;
        if (!state_->onMainLoop) {
            // Only waiting operations change the count; running ones give back their own unit.
            // Suspending with 3 waiting removes 3; if 2 more are added meanwhile, resuming adds 5.
            const auto waiting = static_cast<std::int64_t>(state_->waiting.size());
            if (suspended) WorkTracker::remove(waiting);
            else WorkTracker::add(waiting);
        }
    }
    if (!suspended) State::pump(state_);
}

void OperationQueue::cancelAllOperations() {
    // Works on a copy of the list, so an override of cancel() may call the queue without
    // dead-locking. Cancelled operations stay listed until they pass through start(), which skips
    // main(); in a suspended queue the waiting ones remain until it resumes.
    for (auto& operation : operations()) operation->cancel();
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->all.size();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(state_->mutex);
    return state_->all;
}

std::string OperationQueue::name() const {
    std::lock_guard lock(state_->mutex);
    return state_->name;
}

void OperationQueue::setName(std::string name) {
    std::lock_guard lock(state_->mutex);
    state_->name = std::move(name);
}

bool OperationQueue::waitUntilAllOperationsAreFinished(double timeout) {
    // Waiting operations count too, so a suspended queue that still holds some does not become
    // idle.
    const auto idle = [this] { return state_->all.empty(); };
    {
        std::lock_guard lock(state_->mutex);
        if (idle()) return true;
    }
    if (!(timeout > 0)) return false;
    WorkTracker::WaitScope waiting;
    std::unique_lock lock(state_->mutex);
    // Infinity has its own branch because it cannot be converted to the clock's ticks for
    // wait_for.
    if (std::isinf(timeout)) {
        state_->idleCv.wait(lock, idle);
        return true;
    }
    return state_->idleCv.wait_for(lock, std::chrono::duration<double>(timeout), idle);
}

}  // namespace platform::dispatch
