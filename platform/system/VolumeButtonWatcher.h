// platform::system::VolumeButtonWatcher: calls one block on each press of a hardware volume
// button (up or down) while the watcher lives; the camera's shutter uses it.
// Presses come from the desktop window (F2, F3 and the volume keys) and from tests and the tour
// through EventInjector::pressVolumeButton. Each press queues the block of every live watcher on
// the main queue; a watcher destroyed before its block runs gets no call.
// Thread safety: press() from any thread; blocks run on the main thread.
// Tests: tests/platform/system/VolumeButtonWatcherTest.cpp
#pragma once

#include <functional>
#include <memory>

namespace platform::system {

enum class VolumeButton { Up, Down };

class VolumeButtonWatcher : public std::enable_shared_from_this<VolumeButtonWatcher> {
    struct Token {};

public:
    using PressBlock = std::function<void()>;

    // A watcher that calls block once per press from now on, until it is released.
    static std::shared_ptr<VolumeButtonWatcher> create(PressBlock block);
    VolumeButtonWatcher(Token, PressBlock block);
    ~VolumeButtonWatcher();
    VolumeButtonWatcher(const VolumeButtonWatcher&) = delete;
    VolumeButtonWatcher& operator=(const VolumeButtonWatcher&) = delete;

    // The hardware: a button was pressed.
    static void press(VolumeButton button);
    // The number of live watchers.
    static std::size_t watcherCount();

private:
    PressBlock block_;
};

}  // namespace platform::system
