// A pipe stands for the display connection: bytes written wake the main loop's handler, which
// reads them; nothing written, nothing runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/FileDescriptorSource.h"
#include "platform/dispatch/RunLoop.h"
#include "support/Waits.h"

using platform::dispatch::Clock;
using platform::dispatch::FileDescriptorSource;
using platform::dispatch::RunLoop;

namespace file_descriptor_source_test {

class FileDescriptorSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::resetForTesting();  // real time: the watching thread is a real one
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    }
    void TearDown() override {
        source.reset();
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        RunLoop::resetForTesting();
    }

    // What the handler reads: everything waiting in the pipe.
    std::string drain() {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    void send(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }

    int fds[2] = {-1, -1};
    std::unique_ptr<FileDescriptorSource> source;
    std::vector<std::string> reads;
};

}  // namespace file_descriptor_source_test
using namespace file_descriptor_source_test;

TEST_F(FileDescriptorSourceTest, EachArrivalRunsTheHandlerOnTheLoopAndSilenceRunsNothing) {
    source = FileDescriptorSource::create(fds[0], RunLoop::main(), [this] {
        EXPECT_TRUE(RunLoop::main().isCurrent());
        reads.push_back(drain());
    });
    ASSERT_TRUE(source);
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(reads.empty()) << "nothing to read: the loop sleeps";

    send("a");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reads.size() == 1; }, snapora::testing::kHangLimit));
    send("bc");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reads.size() == 2; }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(source->handledCount(), 2u);
    EXPECT_TRUE(source->isWatching());

    // Cancelled: bytes written later wake nothing.
    source->cancel();
    EXPECT_FALSE(source->isWatching());
    send("d");
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(reads.size(), 2u);
}

// A handler that leaves the bytes where they are is posted again, one run at a time; a handler
// posted when the source is dropped never runs.
TEST_F(FileDescriptorSourceTest, UnreadInputIsToldAgainAndDroppedSourcesTellNothing) {
    int runs = 0;
    source = FileDescriptorSource::create(fds[0], RunLoop::main(), [&] {
        if (++runs == 3) drain();
    });
    ASSERT_TRUE(source);
    send("x");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return runs >= 3; }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(runs, 3);

    // Input arrives, the watcher posts, and the source goes before the loop serves the post.
    send("y");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    source.reset();
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(runs, 3);
}

// The other end closed: the handler hears it once and the source stops; it may also end itself.
TEST_F(FileDescriptorSourceTest, AHangUpIsToldOnceAndAHandlerMayCancelItsSource) {
    int runs = 0;
    source = FileDescriptorSource::create(fds[0], RunLoop::main(), [&] { ++runs; });
    ASSERT_TRUE(source);
    ::close(fds[1]);
    fds[1] = -1;
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return runs == 1; }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(runs, 1);
    // The watcher thread stops on its own: waited for, with a limit that only bounds a hang.
    const auto stopStart = std::chrono::steady_clock::now();
    while (source->isWatching() &&
           std::chrono::steady_clock::now() - stopStart < snapora::testing::kHangTime)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(source->isWatching());

    int other[2];
    ASSERT_EQ(::pipe2(other, O_CLOEXEC), 0);
    std::unique_ptr<FileDescriptorSource> self;
    bool ended = false;
    self = FileDescriptorSource::create(other[0], RunLoop::main(), [&] {
        self->cancel();
        ended = true;
    });
    ASSERT_TRUE(self);
    ASSERT_EQ(::write(other[1], "z", 1), 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ended; }, snapora::testing::kHangLimit));
    EXPECT_FALSE(self->isWatching());
    self.reset();
    ::close(other[0]);
    ::close(other[1]);
}

TEST_F(FileDescriptorSourceTest, AClosedDescriptorIsRefused) {
    std::string error;
    EXPECT_FALSE(FileDescriptorSource::create(-1, RunLoop::main(), [] {}, &error));
    EXPECT_FALSE(error.empty());
    const int closed = ::dup(fds[0]);
    ::close(closed);
    EXPECT_FALSE(FileDescriptorSource::create(closed, RunLoop::main(), [] {}));
}
