/*
 * Keeps one process-wide clock and a list of callbacks to run when time jumps. Readers take a
 * shared_ptr copy of the clock under the registry's lock, so replacing it does not pull it from
 * under them. Installing a clock or moving a manual one first changes the state under a mutex and
 * then, with that mutex released, calls the listeners, which can therefore read the new time.
 */
#include "platform/dispatch/Clock.h"

#include <chrono>
#include <map>
#include <vector>

namespace platform::dispatch {

namespace {

struct ClockRegistry {
    std::mutex mutex;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::mutex listenerMutex;
    std::map<int, std::function<void()>> listeners;
    int nextListenerId = 1;
};

// Never destroyed: detached worker threads may read the clock while the process exits.
ClockRegistry& registry() {
    static ClockRegistry* instance = new ClockRegistry;
    return *instance;
}

}  // namespace

Clock::~Clock() = default;

std::shared_ptr<Clock> Clock::shared() {
    ClockRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.clock;
}

void Clock::setClock(std::shared_ptr<Clock> clock) {
    ClockRegistry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    }
    notifyTimeListeners();
}

double Clock::now() { return shared()->seconds(); }

void Clock::resetForTesting() { setClock(nullptr); }

int Clock::addTimeListener(std::function<void()> listener) {
    ClockRegistry& r = registry();
    std::lock_guard lock(r.listenerMutex);
    // Ids count up from 1 and are not reused, and the map keeps listeners in the order they were
    // added.
    const int id = r.nextListenerId++;
    r.listeners.emplace(id, std::move(listener));
    return id;
}

void Clock::removeTimeListener(int id) {
    ClockRegistry& r = registry();
    std::lock_guard lock(r.listenerMutex);
    r.listeners.erase(id);
}

void Clock::notifyTimeListeners() {
    ClockRegistry& r = registry();
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(r.listenerMutex);
        // Copied so that the listeners run without listenerMutex held.
        for (auto& [id, listener] : r.listeners) copy.push_back(listener);
    }
    for (auto& listener : copy) listener();
}

double SystemClock::seconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ManualClock::seconds() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::advance(double delta) {
    // Written as a negation so that NaN is turned away together with zero and negative deltas.
    if (!(delta > 0)) return;
    {
        std::lock_guard lock(mutex_);
        now_ += delta;
    }
    notifyTimeListeners();
}

void ManualClock::advanceTo(double t) {
    {
        std::lock_guard lock(mutex_);
        // Compared under the lock, so of two racing calls the later time wins. From 1000,
        // advanceTo(990) returns without waking the listeners.
        if (!(t > now_)) return;
        now_ = t;
    }
    notifyTimeListeners();
}

}  // namespace platform::dispatch
