#include "platform/dispatch/WorkMeter.h"

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <map>
#include <mutex>

namespace platform::dispatch {

namespace {

struct OpenScope {
    pthread_t thread;
    clockid_t clock;
    std::uint64_t start;  // the thread's processor time when the scope began
};

struct Meter {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    std::uint64_t steps = 0;
    std::uint64_t closedNanoseconds = 0;
    std::map<std::uint64_t, OpenScope> open;
};

Meter& meter() {
    static auto* value = new Meter();  // never destroyed: scopes may end on threads after exit begins
    return *value;
}

std::uint64_t processorTime(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

WorkMeter::Reading WorkMeter::reading() {
    Meter& m = meter();
    std::lock_guard lock(m.mutex);
    Reading reading{m.steps, m.closedNanoseconds};
    // An open scope's thread is alive (it leaves the scope before it ends), so its clock reads.
    // The caller's own scopes are left out: a waiter inside one would see its own looking move.
    const pthread_t self = pthread_self();
    for (const auto& [id, scope] : m.open) {
        if (pthread_equal(scope.thread, self)) continue;
        const std::uint64_t now = processorTime(scope.clock);
        if (now > scope.start) reading.processorNanoseconds += now - scope.start;
    }
    return reading;
}

bool WorkMeter::waitWhileMoving(const std::function<bool(double seconds)>& waitFor, double stallLimit) {
    using Clock = std::chrono::steady_clock;
    // How long one wait lasts before the meter is read again: short beside any stall limit.
    constexpr double kLook = 0.25;
    Reading last = reading();
    auto lastMove = Clock::now();
    for (;;) {
        if (waitFor(kLook)) return true;
        const Reading now = reading();
        if (!(now == last)) {
            last = now;
            lastMove = Clock::now();
        } else if (std::chrono::duration<double>(Clock::now() - lastMove).count() >= stallLimit) {
            return false;
        }
    }
}

WorkMeter::Scope::Scope() {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) clock = CLOCK_THREAD_CPUTIME_ID;
    const std::uint64_t start = processorTime(clock);
    Meter& m = meter();
    std::lock_guard lock(m.mutex);
    id_ = m.nextId++;
    ++m.steps;
    m.open.emplace(id_, OpenScope{pthread_self(), clock, start});
}

WorkMeter::Scope::~Scope() {
    Meter& m = meter();
    std::lock_guard lock(m.mutex);
    auto found = m.open.find(id_);
    if (found == m.open.end()) return;
    const std::uint64_t now = processorTime(found->second.clock);
    if (now > found->second.start) m.closedNanoseconds += now - found->second.start;
    m.open.erase(found);
    ++m.steps;
}

}  // namespace platform::dispatch
