// The audio output: SDL's silent driver consumes the queue in real time; without a device the
// null sink consumes it on the clock, counting only time with sound queued and not paused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/media/AudioOutput.h"
#include "support/Waits.h"

namespace {

using platform::media::AudioOutput;

// Each test gets its own manual clock, installed before the test body builds an output, so time
// read from it moves only when the test advances it.
class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override { platform::dispatch::Clock::setClock(clock); }
    void TearDown() override { platform::dispatch::Clock::resetForTesting(); }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
};

TEST_F(AudioOutputTest, TheDummyDeviceConsumesTheQueueInRealTime) {
    AudioOutput output(8000, 2);
    ASSERT_EQ(output.deviceName(), "sdl:dummy") << "the tests run on SDL's dummy driver";
    const std::vector<std::int16_t> tone(8000 * 2, 1000);  // one second, two channels
    // The count is in frames, not values: 8000 frames of two channels are the 16000 values in the
    // vector.
    output.enqueue(tone.data(), 8000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output.playedFrames(), 0) << "a new output starts paused";
    EXPECT_EQ(output.queuedFrames(), 8000);

    output.setPaused(false);
    // Polls on real time, because SDL and not the manual clock drives this device. Fifty waits of
    // 20 ms make a second, so the loop gives up after about kHangLimit seconds; 800 frames are 0.1
    // s at 8000 Hz.
    for (int i = 0; i < snapora::testing::kHangLimit * 50 && output.playedFrames() < 800; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(output.playedFrames(), 800) << "the audio clock did not advance";
    output.setPaused(true);
    // The pause gets 50 ms to take effect before the count is read, so a chunk still being
    // consumed is not mistaken for playing while paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long played = output.playedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(output.playedFrames(), played) << "paused, nothing plays";
    EXPECT_EQ(output.playedFrames() + output.queuedFrames(), 8000);

    output.clear();
    EXPECT_EQ(output.queuedFrames(), 0);
    EXPECT_EQ(output.playedFrames(), played) << "dropped sound does not count as played";
}

TEST_F(AudioOutputTest, WithoutADeviceTheNullSinkPlaysOnTheClock) {
    // The value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string restore = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioOutput output(1000, 1);
    // The variable is put back before the first assertion, so a failure below cannot leave the
    // unusable driver name to later tests.
    setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
    ASSERT_EQ(output.deviceName(), "null");
    const std::vector<std::int16_t> second(1000, 500);

    clock->advance(5);  // time without sound counts for nothing
    output.enqueue(second.data(), 1000);
    output.setPaused(false);
    clock->advance(0.25);
    EXPECT_EQ(output.playedFrames(), 250);
    EXPECT_EQ(output.queuedFrames(), 750);
    output.setPaused(true);
    clock->advance(10);
    EXPECT_EQ(output.playedFrames(), 250);
    output.setPaused(false);
    // Two seconds would be 2000 frames, but only 750 are left: the count stops at 1000 after 0.75
    // s and the sink stays dry for the other 1.25 s.
    clock->advance(2);
    EXPECT_EQ(output.playedFrames(), 1000) << "no further than what was queued";
    EXPECT_EQ(output.queuedFrames(), 0);

    // After running dry for a while, new sound starts playing when it comes.
    output.enqueue(second.data(), 1000);
    // The dry 1.25 s must not be charged to the new sound, or all 1000 new frames would count as
    // played at once.
    EXPECT_EQ(output.playedFrames(), 1000);
    clock->advance(0.5);
    EXPECT_EQ(output.playedFrames(), 1500);
    output.clear();
    EXPECT_EQ(output.queuedFrames(), 0);
    // 500 frames were still queued at the clear; a second is long enough to have played them all.
    clock->advance(1);
    EXPECT_EQ(output.playedFrames(), 1500) << "dropped sound does not play";
}

}  // namespace
