#include "platform/dispatch/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DelayedWorkService.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/WorkTracker.h"

namespace platform::dispatch {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Fire dates within this of the clock count as due (sums of intervals are not exact).
constexpr double kDueSlack = 1e-9;
// On a manual clock, turns that served posted work in a row before the loop moves the clock
// anyway (a task that re-posts itself forever must not freeze time).
constexpr int kMaxBusyTurns = 1000;

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct LoopRegistry {
    std::mutex mutex;
    std::vector<std::weak_ptr<RunLoop>> loops;
};

LoopRegistry& loopRegistry() {
    static LoopRegistry* registry = new LoopRegistry;  // never destroyed: read by detached threads
    return *registry;
}

thread_local std::shared_ptr<RunLoop> tlsLoop;

}  // namespace

bool isMainThread() {
    static thread_local const bool main = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    return main;
}

struct RunLoop::Impl {
    std::thread::id thread = std::this_thread::get_id();
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::deque<Task> posted;
    std::vector<std::shared_ptr<Timer>> timers;
    std::uint64_t generation = 0;  // bumped by anything that should wake a waiting run
    std::uint64_t pass = 1;
    std::uint64_t timerSequence = 0;
    bool stopRequested = false;
    std::atomic<int> depth{0};

    enum class RunEnd { Predicate, Stopped, TimedOut };
    struct Limits {
        double clockEnd = kInfinity;
        double realEnd = kInfinity;
        // On a manual clock, wait up to realEnd for posted work before giving up (runUntil, run).
        bool waitForPostsWhenIdle = false;
        const std::function<bool()>* predicate = nullptr;
    };

    RunEnd runCore(const Limits& limits);
    bool serveOnce();
    bool fireNextDueTimer(std::uint64_t passId);
    std::optional<double> nextTimerDate() const;
    std::uint64_t currentGeneration() const;
    void waitForWork(std::uint64_t seenGeneration, double realSecondsToWait);
    bool consumeStop();
    void bump();
};

std::shared_ptr<RunLoop> RunLoop::make() {
    static const int listener = Clock::addTimeListener([] { RunLoop::wakeAll(); });
    (void)listener;
    std::shared_ptr<RunLoop> loop(new RunLoop);
    LoopRegistry& registry = loopRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.loops, [](const std::weak_ptr<RunLoop>& weak) { return weak.expired(); });
    registry.loops.push_back(loop);
    return loop;
}

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    static std::shared_ptr<RunLoop>* loop = new std::shared_ptr<RunLoop>(make());  // lives for the whole process
    return **loop;
}

RunLoop& RunLoop::current() {
    if (isMainThread()) return main();
    if (!tlsLoop) tlsLoop = make();
    return *tlsLoop;
}

bool RunLoop::isCurrent() const {
    if (this == &main()) return isMainThread();
    return impl_->thread == std::this_thread::get_id();
}

int RunLoop::runDepth() const { return impl_->depth.load(); }

void RunLoop::Impl::bump() {
    {
        std::lock_guard lock(mutex);
        ++generation;
    }
    cv.notify_all();
}

void RunLoop::wake() { impl_->bump(); }

void RunLoop::wakeAll() {
    std::vector<std::shared_ptr<RunLoop>> loops;
    {
        LoopRegistry& registry = loopRegistry();
        std::lock_guard lock(registry.mutex);
        for (auto& weak : registry.loops)
            if (auto loop = weak.lock()) loops.push_back(std::move(loop));
    }
    for (auto& loop : loops) loop->wake();
}

void RunLoop::resetForTesting() {
    Impl& impl = *main().impl_;
    std::deque<Task> posted;
    std::vector<std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(impl.mutex);
        posted.swap(impl.posted);
        timers.swap(impl.timers);
        impl.stopRequested = false;
    }
    for (auto& timer : timers) timer->invalidate();
    DelayedWorkService::shared().resetForTesting();
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->posted.push_back(std::move(task));
        ++impl_->generation;
    }
    impl_->cv.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer) return;
    std::shared_ptr<RunLoop> previous;
    {
        std::lock_guard timerLock(timer->mutex_);
        if (!timer->valid_) return;
        previous = timer->loop_.lock();
    }
    if (previous.get() == this) return;
    if (previous) previous->removeTimer(timer.get());
    {
        std::lock_guard lock(impl_->mutex);
        std::lock_guard timerLock(timer->mutex_);
        if (!timer->valid_) return;
        timer->loop_ = weak_from_this();
        timer->sequence_ = impl_->timerSequence++;
        timer->addedInPass_ = impl_->pass;
        impl_->timers.push_back(timer);
        ++impl_->generation;
    }
    impl_->cv.notify_all();
}

void RunLoop::removeTimer(const Timer* timer) {
    std::shared_ptr<Timer> removed;  // released after the lock
    std::lock_guard lock(impl_->mutex);
    auto it = std::find_if(impl_->timers.begin(), impl_->timers.end(),
                           [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; });
    if (it == impl_->timers.end()) return;
    removed = std::move(*it);
    impl_->timers.erase(it);
}

void RunLoop::performAfterDelay(const void* target, std::string name, Task task, double delay) {
    auto timer = Timer::create(delay, false, std::move(task));
    timer->target_ = target;
    timer->selector_ = std::move(name);
    addTimer(timer);
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    std::vector<std::shared_ptr<Timer>> matching;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& timer : impl_->timers)
            if (target && timer->target_ == target) matching.push_back(timer);
    }
    for (auto& timer : matching) timer->invalidate();
}

void RunLoop::cancelPreviousPerformRequests(const void* target, std::string_view name) {
    std::vector<std::shared_ptr<Timer>> matching;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& timer : impl_->timers)
            if (target && timer->target_ == target && timer->selector_ == name) matching.push_back(timer);
    }
    for (auto& timer : matching) timer->invalidate();
}

void RunLoop::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopRequested = true;
        ++impl_->generation;
    }
    impl_->cv.notify_all();
}

void RunLoop::run() {
    Impl::Limits limits;
    limits.waitForPostsWhenIdle = true;
    impl_->runCore(limits);
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeout) {
    Impl::Limits limits;
    const double span = std::max(timeout, 0.0);
    limits.clockEnd = Clock::now() + span;
    limits.realEnd = realSeconds() + span;
    limits.waitForPostsWhenIdle = true;
    limits.predicate = &predicate;
    const Impl::RunEnd end = impl_->runCore(limits);
    if (end == Impl::RunEnd::Predicate) return true;
    return predicate && predicate();
}

void RunLoop::runFor(double duration) {
    Impl::Limits limits;
    const double span = std::max(duration, 0.0);
    limits.clockEnd = Clock::now() + span;
    limits.realEnd = realSeconds() + span;
    impl_->runCore(limits);
}

void RunLoop::runUntilDate(double date) { runFor(date - Clock::now()); }

// --- the loop itself ---------------------------------------------------------------------------

std::uint64_t RunLoop::Impl::currentGeneration() const {
    std::lock_guard lock(mutex);
    return generation;
}

bool RunLoop::Impl::consumeStop() {
    std::lock_guard lock(mutex);
    const bool stop = stopRequested;
    stopRequested = false;
    return stop;
}

void RunLoop::Impl::waitForWork(std::uint64_t seenGeneration, double realSecondsToWait) {
    std::unique_lock lock(mutex);
    const auto woken = [&] { return generation != seenGeneration || !posted.empty() || stopRequested; };
    if (std::isinf(realSecondsToWait)) {
        cv.wait(lock, woken);
    } else if (realSecondsToWait > 0) {
        cv.wait_for(lock, std::chrono::duration<double>(realSecondsToWait), woken);
    }
}

std::optional<double> RunLoop::Impl::nextTimerDate() const {
    std::optional<double> next;
    std::lock_guard lock(mutex);
    for (const auto& timer : timers) {
        std::lock_guard timerLock(timer->mutex_);
        if (!timer->valid_ || timer->firing_) continue;
        if (!next || timer->fireDate_ < *next) next = timer->fireDate_;
    }
    return next;
}

// One turn: the tasks posted before the turn began, then the timers that were due and scheduled
// before it began, each at most once. Answers whether anything ran.
bool RunLoop::Impl::serveOnce() {
    std::uint64_t passId;
    std::size_t postedCount;
    {
        std::lock_guard lock(mutex);
        passId = ++pass;
        postedCount = posted.size();
    }
    bool served = false;
    for (std::size_t i = 0; i < postedCount; ++i) {
        Task task;
        {
            std::lock_guard lock(mutex);
            if (posted.empty()) break;  // a nested run served the rest
            task = std::move(posted.front());
            posted.pop_front();
        }
        if (task) task();
        task = nullptr;
        served = true;
    }
    while (fireNextDueTimer(passId)) served = true;
    return served;
}

bool RunLoop::Impl::fireNextDueTimer(std::uint64_t passId) {
    const double now = Clock::now();
    std::shared_ptr<Timer> due;
    {
        std::lock_guard lock(mutex);
        double dueDate = 0;
        std::uint64_t dueSequence = 0;
        for (const auto& timer : timers) {
            std::lock_guard timerLock(timer->mutex_);
            if (!timer->valid_ || timer->firing_ || timer->addedInPass_ >= passId || timer->firedInPass_ == passId)
                continue;
            if (timer->fireDate_ > now + kDueSlack) continue;
            if (!due || timer->fireDate_ < dueDate || (timer->fireDate_ == dueDate && timer->sequence_ < dueSequence)) {
                due = timer;
                dueDate = timer->fireDate_;
                dueSequence = timer->sequence_;
            }
        }
        if (!due) return false;
        std::lock_guard timerLock(due->mutex_);
        due->firing_ = true;
        due->rearmed_ = false;
        due->firedInPass_ = passId;
        if (due->repeats_) {
            // Stay on the original beat and skip the firings that were missed.
            const double late = now - due->anchor_;
            const auto missed = static_cast<std::int64_t>(std::floor(late / due->interval_));
            due->beats_ = std::max(due->beats_ + 1, missed + 1);
            due->fireDate_ = due->anchor_ + static_cast<double>(due->beats_) * due->interval_;
            while (due->fireDate_ <= now + kDueSlack) {
                ++due->beats_;
                due->fireDate_ = due->anchor_ + static_cast<double>(due->beats_) * due->interval_;
            }
        }
    }
    due->runCallback();
    bool finished;
    {
        std::lock_guard timerLock(due->mutex_);
        due->firing_ = false;
        finished = !due->repeats_ && !due->rearmed_;
    }
    if (finished) due->invalidate();
    return true;
}

RunLoop::Impl::RunEnd RunLoop::Impl::runCore(const Limits& limits) {
    // A queue block that runs its thread's loop is waiting, not working: the loop must be free
    // to move a manual clock.
    WorkTracker::WaitScope waiting;
    ++depth;
    struct DepthGuard {
        std::atomic<int>& depth;
        ~DepthGuard() { --depth; }
    } guard{depth};

    const auto finish = [&] {
        return limits.predicate && (*limits.predicate)() ? RunEnd::Predicate : RunEnd::TimedOut;
    };
    // A predicate may turn on another thread's work that posts nothing to this loop (a counter, a
    // file, a request ending): runUntil looks at it again at least this often while it waits, so
    // it ends when the predicate holds, not when the timeout or a stray post comes.
    constexpr double kPredicateLook = 0.05;
    const auto waitSlice = [&](double seconds) {
        return limits.predicate ? std::min(seconds, kPredicateLook) : seconds;
    };
    bool backgroundWaitOver = false;
    int busyTurns = 0;

    for (;;) {
        if (limits.predicate && (*limits.predicate)()) return RunEnd::Predicate;
        if (consumeStop()) return RunEnd::Stopped;
        const std::uint64_t seen = currentGeneration();
        const bool served = serveOnce();

        const std::shared_ptr<Clock> clock = Clock::shared();
        const double now = clock->seconds();

        auto* manual = clock->isManual() ? dynamic_cast<ManualClock*>(clock.get()) : nullptr;
        if (!manual) {
            if (now >= limits.clockEnd) return finish();
            if (served) continue;
            const double until = std::min(nextTimerDate().value_or(kInfinity), limits.clockEnd);
            waitForWork(seen, waitSlice(until - now));
            continue;
        }

        // Manual clock: posted work first, then background work, then move time.
        if (served && ++busyTurns < kMaxBusyTurns) continue;
        if (!served) busyTurns = 0;
        const double realNow = realSeconds();
        if (!backgroundWaitOver && WorkTracker::count() > 0) {
            if (realNow < limits.realEnd) {
                waitForWork(seen, waitSlice(limits.realEnd - realNow));
                continue;
            }
            backgroundWaitOver = true;
        }
        // Only the main loop, which the test drives, moves time. A worker thread's loop (a network
        // exchange waiting for its answer) that moved it would let time pass behind the test's
        // back, while it is between two runs of the main loop or in the middle of one: the worker
        // serves its timers as the main loop's runs bring them due.
        if (!isMainThread()) {
            if (now >= limits.clockEnd) return finish();
            if (realNow >= limits.realEnd) return finish();
            waitForWork(seen, waitSlice(limits.realEnd - realNow));
            continue;
        }
        std::optional<double> next = nextTimerDate();
        if (auto delayed = DelayedWorkService::shared().nextDueDate(); delayed && (!next || *delayed < *next))
            next = delayed;
        if (next && *next <= limits.clockEnd + kDueSlack) {
            manual->advanceTo(*next);
            continue;
        }
        // Nothing more is due inside the window.
        if (limits.waitForPostsWhenIdle && realNow < limits.realEnd) {
            waitForWork(seen, waitSlice(limits.realEnd - realNow));
            continue;
        }
        if (now < limits.clockEnd) {
            manual->advanceTo(limits.clockEnd);
            continue;
        }
        return finish();
    }
}

}  // namespace platform::dispatch
