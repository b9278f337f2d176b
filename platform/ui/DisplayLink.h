// platform::ui::DisplayLink: stands in for the phone's display link (CADisplayLink): a callback 60
// times a second on the run loop it is added to, timed by the process's clock (so a manual clock
// moves it too), with a pause flag, the timestamp of the current callback and the frame duration.
// Thread safety: make, pause and invalidate from any thread; the callback runs on the run loop's
// thread. Tests: tests/gpu/RastelMovieTest.cpp (the player-item pull).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Object.h"

namespace platform::dispatch {
class RunLoop;
class Timer;
}  // namespace platform::dispatch

namespace platform::ui {

class DisplayLink : public foundation::Object {
public:
    using Callback = std::function<void(DisplayLink&)>;

    // displayLinkWithTarget:selector: the callback holds no strong reference to its owner.
    static std::shared_ptr<DisplayLink> displayLinkWithCallback(Callback callback);
    explicit DisplayLink(Callback callback);
    ~DisplayLink() override;

    // addToRunLoop:forMode: (one run loop at a time).
    void addToRunLoop(dispatch::RunLoop& runLoop);
    void invalidate();
    bool isPaused() const { return paused_.load(); }
    void setPaused(bool paused) { paused_ = paused; }
    // The clock time of the callback under way (of the last one outside it).
    double timestamp() const;
    double duration() const { return 1.0 / 60.0; }

private:
    void tick();

    Callback callback_;
    std::atomic<bool> paused_{false};
    mutable std::mutex mutex_;
    double timestamp_ = 0;
    std::shared_ptr<dispatch::Timer> timer_;
};

}  // namespace platform::ui
