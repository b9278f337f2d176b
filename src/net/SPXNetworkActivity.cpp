/*
 * Keeps one process-wide count of running requests and switches the activity indicator when that
 * count leaves or returns to 0. begin and end decide under the mutex what has to happen and make
 * the invalidate, run loop and indicator calls after releasing it. Each begin needs one matching
 * end, or the count stays above 0 and the indicator stays on. Hiding goes through a one-shot timer
 * that ends in stopTimer.
 */
#include "net/SPXNetworkActivity.h"

#include <memory>
#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/net/NetworkActivityIndicator.h"

namespace {

using platform::dispatch::Timer;
using platform::net::NetworkActivityIndicator;

struct ActivityState {
    std::mutex mutex;
    int count = 0;
    std::shared_ptr<Timer> hideTimer;
};

ActivityState& state() {
    static ActivityState shared;
    return shared;
}

// Takes the pending hide timer out of the state; the caller invalidates it outside the lock.
std::shared_ptr<Timer> takeHideTimer(ActivityState& s) {
    std::shared_ptr<Timer> timer = std::move(s.hideTimer);
    s.hideTimer.reset();
    return timer;
}

}  // namespace

void SPXNetworkActivity::begin() {
    ActivityState& s = state();
    std::shared_ptr<Timer> pending;
    bool show = false;
    {
        std::lock_guard lock(s.mutex);
        pending = takeHideTimer(s);
        // Read before the increment, so only the step from 0 to 1 shows the indicator.
        show = s.count == 0;
        ++s.count;
    }
    if (pending) pending->invalidate();
    if (show) NetworkActivityIndicator::setNetworkActivityIndicatorVisible(true);
}

void SPXNetworkActivity::end() {
    ActivityState& s = state();
    std::shared_ptr<Timer> previous;
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(s.mutex);
        if (s.count == 0) return;
        // With two requests running, the first end takes the count from 2 to 1 and returns here;
        // the second takes it from 1 to 0 and goes on to arm the hide timer.
        if (--s.count > 0) return;
        previous = takeHideTimer(s);
        timer = Timer::create(kHideDelay, false, [] { SPXNetworkActivity::stopTimer(); });
        // Stored before the run loop gets the timer, so begin and stopTimer find it in the state
        // from the moment it can fire.
        s.hideTimer = timer;
    }
    if (previous) previous->invalidate();
    platform::dispatch::RunLoop::main().addTimer(timer);
}

void SPXNetworkActivity::stopTimer() {
    ActivityState& s = state();
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(s.mutex);
        timer = takeHideTimer(s);
    }
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(false);
    if (timer) timer->invalidate();
}

int SPXNetworkActivity::countForTesting() {
    std::lock_guard lock(state().mutex);
    return state().count;
}

void SPXNetworkActivity::resetForTesting() {
    ActivityState& s = state();
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(s.mutex);
        s.count = 0;
        timer = takeHideTimer(s);
    }
    if (timer) timer->invalidate();
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(false);
}
