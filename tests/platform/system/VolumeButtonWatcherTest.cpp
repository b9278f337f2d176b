#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/EventInjector.h"

using platform::system::VolumeButton;
using platform::system::VolumeButtonWatcher;
using platform::ui::EventInjector;

// Each press of either button calls every live watcher's block once, on the main thread.
TEST(VolumeButtonWatcherTest, EveryPressCallsEachLiveWatcherOnce) {
    std::vector<int> calls;
    bool offMain = false;
    auto first = VolumeButtonWatcher::create([&] {
        calls.push_back(1);
        offMain |= !platform::dispatch::isMainThread();
    });
    auto second = VolumeButtonWatcher::create([&] { calls.push_back(2); });
    EXPECT_EQ(VolumeButtonWatcher::watcherCount(), 2u);
    EventInjector::pressVolumeButton(VolumeButton::Up);
    EventInjector::pressVolumeButton(VolumeButton::Down);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));

    // A press from another thread is served on the main thread.
    std::thread([] { VolumeButtonWatcher::press(VolumeButton::Up); }).join();
    platform::dispatch::RunLoop::main().runFor(0);
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_FALSE(offMain);
}

// A released watcher is not called, not even for a press queued before it went.
TEST(VolumeButtonWatcherTest, ReleasedWatcherIsNotCalled) {
    int calls = 0;
    auto watcher = VolumeButtonWatcher::create([&] { ++calls; });
    VolumeButtonWatcher::press(VolumeButton::Up);  // queued, not yet run
    watcher.reset();
    EXPECT_EQ(VolumeButtonWatcher::watcherCount(), 0u);
    EventInjector::pressVolumeButton(VolumeButton::Down);
    EXPECT_EQ(calls, 0);
}
