/*
 * Drives a callback from a repeating run loop timer: each tick that is not paused records the
 * clock time and then hands the link to the callback, while a mutex guards the timer and the
 * timestamp.
 */
#include "platform/ui/DisplayLink.h"

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

namespace platform::ui {

std::shared_ptr<DisplayLink> DisplayLink::displayLinkWithCallback(Callback callback) {
    return std::make_shared<DisplayLink>(std::move(callback));
}

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::addToRunLoop(dispatch::RunLoop& runLoop) {
    // The timer holds the link weakly, so a pending timer does not keep it alive. The link must
    // already be owned by a shared_ptr, or shared_from_this throws.
    std::weak_ptr<DisplayLink> weakSelf = std::static_pointer_cast<DisplayLink>(shared_from_this());
    auto timer = dispatch::Timer::create(duration(), true, std::function<void()>([weakSelf] {
        if (auto self = weakSelf.lock()) self->tick();
    }));
    {
        std::lock_guard lock(mutex_);
        if (timer_) timer_->invalidate();
        timer_ = timer;
    }
    runLoop.addTimer(timer);
}

void DisplayLink::invalidate() {
    std::shared_ptr<dispatch::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::move(timer_);
    }
    if (timer) timer->invalidate();
}

double DisplayLink::timestamp() const {
    std::lock_guard lock(mutex_);
    return timestamp_;
}

void DisplayLink::tick() {
    if (paused_) return;
    {
        std::lock_guard lock(mutex_);
        timestamp_ = dispatch::Clock::now();
    }
    // Called with the mutex released, since the callback may call timestamp or invalidate, which
    // lock it again.
    if (callback_) callback_(*this);
}

}  // namespace platform::ui
