/*
 * Runs blocks on the main run loop, on the shared pool, through a pool job that drains a serial
 * queue, or on a thread of the queue's own. async picks the path; sync either runs the block
 * inline or queues it and waits for a completion flag. Queue data lives in a State that jobs and
 * threads share, so it can outlive the queue object. Blocks of pool and dedicated queues are
 * counted in WorkTracker until they finish, except while they wait on a suspended queue. A
 * per-thread chain of frames records whose block is running.
 */
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DelayedWorkService.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/Log.h"

namespace platform::dispatch {

struct DispatchQueue::State {
    enum class Kind { Main, Global, Serial, Thread };

    Kind kind = Kind::Serial;
    std::string label;
    Priority priority = Priority::Default;
    // Weak, since the queue owns the state and a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<DispatchQueue> owner;

    mutable std::mutex mutex;
    std::condition_variable cv;  // dedicated thread: work arrived, resumed or closing
    std::deque<Block> pending;
    int suspendCount = 0;
    bool draining = false;  // pool serial queue: a drain job is queued or running
    std::map<const void*, void*> specifics;

    std::thread thread;  // dedicated thread
    std::thread::id threadId;
    bool closing = false;
};

namespace {

using State = DispatchQueue::State;

// The queues whose blocks the calling thread is running, innermost first. Blocks nest on one
// thread only when a block runs another inline (sync on a global queue, main sync on main).
struct CurrentFrame {
    State* state;
    CurrentFrame* outer;
};
// Points at a frame inside a CurrentScope on this thread's stack, so scopes must end in the
// reverse order of their start.
thread_local CurrentFrame* tlsCurrent = nullptr;

class CurrentScope {
public:
    explicit CurrentScope(State* state) : frame_{state, tlsCurrent} { tlsCurrent = &frame_; }
    ~CurrentScope() { tlsCurrent = frame_.outer; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    CurrentFrame frame_;
};

// Walks the whole chain because the innermost queue may hide the one looked for: when a serial
// queue's block calls sync on a global queue, the global queue is in front and the serial one
// behind it.
bool isOnCurrentStack(const State* state) {
    for (CurrentFrame* frame = tlsCurrent; frame; frame = frame->outer)
        if (frame->state == state) return true;
    return false;
}

[[noreturn]] void fatal(const std::string& message) {
    foundation::log(message);
    std::abort();
}

// A one-shot completion flag that sync callers wait on.
struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;

    void signal() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_all();
    }
    void wait() {
        WorkTracker::WaitScope waiting;
        std::unique_lock lock(mutex);
        // The flag is tested before sleeping, so a block that finished first does not leave the
        // caller waiting for a signal already sent.
        cv.wait(lock, [this] { return done; });
    }
};

void runCounted(State* state, const DispatchQueue::Block& block) {
    WorkTracker::RunningScope running;
    CurrentScope scope(state);
    block();
}

void drainSerial(const std::shared_ptr<State>& state);

void submitDrain(const std::shared_ptr<State>& state) {
    // The job holds the state, so it can still drain the queue after the last reference to the
    // queue object is gone.
    ThreadPool::shared().submit(state->priority, [state] { drainSerial(state); });
}

// Runs a pool serial queue's blocks one at a time; hands the thread back after a batch so one
// busy queue does not hold a pool thread forever.
void drainSerial(const std::shared_ptr<State>& state) {
    constexpr int kBatch = 16;
    for (int ran = 0;; ++ran) {
        DispatchQueue::Block block;
        {
            std::lock_guard lock(state->mutex);
            // draining is cleared under the lock that async appends under, so a new block is
            // either seen here or starts a new drain.
            if (state->pending.empty() || state->suspendCount > 0) {
                state->draining = false;
                return;
            }
            // draining stays true across the handover, so async starts no second drain. With 20
            // blocks waiting, 16 run here and 4 in the next job.
            if (ran == kBatch) {
                submitDrain(state);
                return;
            }
            block = std::move(state->pending.front());
            state->pending.pop_front();
        }
        runCounted(state.get(), block);
        // The captures are destroyed before the block stops being counted, so their destructors
        // are still part of the work.
        block = nullptr;
        WorkTracker::remove(1);
    }
}

void dedicatedThreadMain(const std::shared_ptr<State>& state) {
    CurrentScope scope(state.get());
    for (;;) {
        DispatchQueue::Block block;
        {
            std::unique_lock lock(state->mutex);
            // When closing, a queue that is not suspended keeps passing this wait until its last
            // block has run; only then does the thread leave.
            state->cv.wait(lock, [&] {
                return state->closing || (!state->pending.empty() && state->suspendCount == 0);
            });
            if (state->pending.empty() || state->suspendCount > 0) {
                // Closing: a suspended queue's blocks never run (they were not counted as work).
                state->pending.clear();
                return;
            }
            block = std::move(state->pending.front());
            state->pending.pop_front();
        }
        {
            WorkTracker::RunningScope running;
            block();
        }
        block = nullptr;
        WorkTracker::remove(1);
    }
}

}  // namespace

DispatchQueue::DispatchQueue(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Only a queue with its own thread has something to stop. Unless the queue is suspended, its
// waiting blocks run first, so dropping the last reference from another thread takes until they
// are done.
DispatchQueue::~DispatchQueue() {
    if (state_->kind != State::Kind::Thread) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->cv.notify_all();
    if (!state_->thread.joinable()) return;
    // Dropped by one of its own blocks: the thread finishes the pending work on its own.
    if (std::this_thread::get_id() == state_->threadId) state_->thread.detach();
    else state_->thread.join();
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // The pointer is allocated once and never freed, so the queue still exists for threads that
    // run while the process exits.
    static std::shared_ptr<DispatchQueue>* queue = [] {
        auto state = std::make_shared<State>();
        state->kind = State::Kind::Main;
        state->label = "com.apple.main-thread";
        auto made = std::shared_ptr<DispatchQueue>(new DispatchQueue(state));
        state->owner = made;
        return new std::shared_ptr<DispatchQueue>(made);
    }();
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority) {
    static std::shared_ptr<DispatchQueue>* queues = [] {
        static const char* labels[] = {"com.apple.root.high-priority", "com.apple.root.default-priority",
                                       "com.apple.root.low-priority", "com.apple.root.background-priority"};
        auto* made = new std::shared_ptr<DispatchQueue>[4];
        for (int i = 0; i < 4; ++i) {
            auto state = std::make_shared<State>();
            state->kind = State::Kind::Global;
            state->label = labels[i];
            state->priority = static_cast<Priority>(i);
            made[i] = std::shared_ptr<DispatchQueue>(new DispatchQueue(state));
            state->owner = made[i];
        }
        return made;
    }();
    const int index = static_cast<int>(priority);
    // A priority outside 0 to 3 falls back to entry 1, the default-priority queue.
    return queues[index >= 0 && index < 4 ? index : 1];
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label, bool dedicatedThread) {
    auto state = std::make_shared<State>();
    state->kind = dedicatedThread ? State::Kind::Thread : State::Kind::Serial;
    state->label = std::move(label);
    auto queue = std::shared_ptr<DispatchQueue>(new DispatchQueue(state));
    state->owner = queue;
    if (dedicatedThread) {
        std::lock_guard lock(state->mutex);  // threadId is read by the thread's first blocks
        // The thread holds the state and not the queue; holding the queue would keep its
        // destructor, which ends the thread, from ever running.
        state->thread = std::thread([state] { dedicatedThreadMain(state); });
        state->threadId = state->thread.get_id();
    }
    return queue;
}

// Answers the innermost queue on this thread. If that queue object is gone while its blocks still
// run, the answer is the main queue on the main thread and null elsewhere.
std::shared_ptr<DispatchQueue> DispatchQueue::current() {
    if (tlsCurrent) {
        if (auto queue = tlsCurrent->state->owner.lock()) return queue;
    }
    return isMainThread() ? main() : nullptr;
}

const std::string& DispatchQueue::label() const { return state_->label; }

bool DispatchQueue::isSerial() const { return state_->kind != State::Kind::Global; }

void DispatchQueue::async(Block block) {
    if (!block) return;
    const std::shared_ptr<State>& state = state_;
    switch (state->kind) {
        case State::Kind::Main:
            RunLoop::main().post([state, block = std::move(block)] {
                CurrentScope scope(state.get());
                block();
            });
            return;
        case State::Kind::Global:
            // Counted before submission, so the pool cannot finish the block and subtract it
            // first.
            WorkTracker::add(1);
            ThreadPool::shared().submit(state->priority, [state, block = std::move(block)]() mutable {
                runCounted(state.get(), block);
                block = nullptr;
                WorkTracker::remove(1);
            });
            return;
        case State::Kind::Serial: {
            bool startDrain = false;
            {
                std::lock_guard lock(state->mutex);
                state->pending.push_back(std::move(block));
                // A block added during a suspension stays uncounted; resume counts the whole
                // backlog at once.
                if (state->suspendCount == 0) {
                    WorkTracker::add(1);
                    startDrain = !state->draining;
                    state->draining = true;
                }
            }
            if (startDrain) submitDrain(state);
            return;
        }
        case State::Kind::Thread:
            {
                std::lock_guard lock(state->mutex);
                state->pending.push_back(std::move(block));
                if (state->suspendCount == 0) WorkTracker::add(1);
            }
            state->cv.notify_all();
            return;
    }
}

void DispatchQueue::sync(const Block& block) {
    if (!block) return;
    switch (state_->kind) {
        case State::Kind::Main:
            // On the main thread the block runs inline, because queueing it would wait for the
            // very thread that is waiting.
            if (isMainThread()) {
                CurrentScope scope(state_.get());
                block();
                return;
            }
            break;
        // A global queue promises no order between blocks, so the caller's own thread can run this
        // one at once.
        case State::Kind::Global: {
            CurrentScope scope(state_.get());
            block();
            return;
        }
        case State::Kind::Serial:
        case State::Kind::Thread:
            // isCurrent sees the innermost queue or the dedicated thread, and the walk finds a
            // queue further out. Waiting in either case would never end, so the process aborts
            // with a message instead.
            if (isCurrent() || isOnCurrentStack(state_.get()))
                fatal("DispatchQueue::sync on the queue \"" + state_->label + "\" from its own block would dead-lock");
            break;
    }
    // Shared, because the waiter may wake and return while signal is still inside notify_all. The
    // block itself can be captured by reference, since this call does not return before it has
    // run.
    auto completion = std::make_shared<Completion>();
    async([&block, completion] {
        block();
        completion->signal();
    });
    completion->wait();
}

void DispatchQueue::after(double delay, Block block) {
    if (!block) return;
    if (state_->kind == State::Kind::Main) {
        RunLoop::main().addTimer(Timer::create(delay, false, [state = state_, block = std::move(block)] {
            CurrentScope scope(state.get());
            block();
        }));
        return;
    }
    // The captured reference keeps the queue alive until the delay is over. With the clock at 1000
    // a delay of 3 is due at 1003; a negative delay counts as 0 and queues the block right away.
    DelayedWorkService::shared().schedule(Clock::now() + std::max(delay, 0.0),
                                          [self = shared_from_this(), block = std::move(block)] {
                                              self->async(block);
                                          });
}

// Keeps further blocks from starting; one already taken off the list runs to its end and stays
// counted. Only the first of nested suspends takes the backlog out of the count: with 3 blocks
// waiting it subtracts 3, and a second suspend subtracts nothing.
void DispatchQueue::suspend() {
    if (state_->kind == State::Kind::Main || state_->kind == State::Kind::Global) return;
    std::size_t uncounted = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->suspendCount++ == 0) uncounted = state_->pending.size();
    }
    WorkTracker::remove(static_cast<std::int64_t>(uncounted));
}

void DispatchQueue::resume() {
    if (state_->kind == State::Kind::Main || state_->kind == State::Kind::Global) return;
    bool startDrain = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->suspendCount == 0) {
            foundation::log("DispatchQueue::resume without suspend on \"" + state_->label + "\" ignored");
            return;
        }
        // After two suspends the first resume goes from 2 to 1 and stops here, leaving the queue
        // suspended.
        if (--state_->suspendCount > 0) return;
        WorkTracker::add(static_cast<std::int64_t>(state_->pending.size()));
        // A drain that has not yet noticed the suspension simply carries on, so another is
        // submitted only when none is active.
        if (state_->kind == State::Kind::Serial && !state_->pending.empty() && !state_->draining) {
            state_->draining = true;
            startDrain = true;
        }
    }
    if (startDrain) submitDrain(state_);
    // Wakes a dedicated thread, whose wait also depends on suspendCount.
    state_->cv.notify_all();
}

// For serial pool queues and global queues only the innermost frame counts, so inside a sync on a
// global queue the outer serial queue answers false. A dedicated queue compares threads and still
// answers true there.
bool DispatchQueue::isCurrent() const {
    switch (state_->kind) {
        case State::Kind::Main:
            return isMainThread();
        case State::Kind::Thread:
            return std::this_thread::get_id() == state_->threadId;
        default:
            return tlsCurrent && tlsCurrent->state == state_.get();
    }
}

void DispatchQueue::setSpecific(const void* key, void* value) {
    std::lock_guard lock(state_->mutex);
    // A null value removes the key, and specific answers null for a missing key, so callers cannot
    // tell the two apart.
    if (value) state_->specifics[key] = value;
    else state_->specifics.erase(key);
}

void* DispatchQueue::specific(const void* key) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->specifics.find(key);
    return it == state_->specifics.end() ? nullptr : it->second;
}

// Looks only at the innermost queue, so a block run by sync on a global queue does not see values
// set on the queue around it.
void* DispatchQueue::getSpecific(const void* key) {
    auto queue = current();
    return queue ? queue->specific(key) : nullptr;
}

}  // namespace platform::dispatch
