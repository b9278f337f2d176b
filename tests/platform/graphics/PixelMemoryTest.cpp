#include "platform/graphics/PixelMemory.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "support/Waits.h"

using namespace platform::graphics;

namespace {

constexpr std::size_t kLarge = PixelMemoryPool::kMinimumPooledBytes;

TEST(PixelMemoryTest, ALargeBlockIsReusedForTheSameSizeOnly) {
    PixelMemoryPool pool;
    std::uint8_t* first = nullptr;
    {
        PixelMemory block = pool.acquire(kLarge);
        ASSERT_TRUE(block);
        EXPECT_EQ(block.size(), kLarge);
        first = block.data();
        block.data()[kLarge - 1] = 7;  // the whole block is usable
    }
    EXPECT_EQ(pool.statistics().idleBlocks, 1u);

    PixelMemory other = pool.acquire(kLarge + 4096);  // a size never seen: new memory
    EXPECT_NE(other.data(), first);
    PixelMemory again = pool.acquire(kLarge);
    EXPECT_EQ(again.data(), first);
    const auto stats = pool.statistics();
    EXPECT_EQ(stats.reused, 1u);
    EXPECT_EQ(stats.allocated, 2u);
    EXPECT_EQ(stats.idleBlocks, 0u);

    // Small blocks are the allocator's business and never wait in the pool.
    { PixelMemory small = pool.acquire(1024); ASSERT_TRUE(small); }
    EXPECT_EQ(pool.statistics().idleBlocks, 0u);
    EXPECT_FALSE(pool.acquire(0));
}

TEST(PixelMemoryTest, CapacityAndReleaseFreeIdleBlocks) {
    PixelMemoryPool pool;
    pool.setCapacityBytes(2 * kLarge);
    {
        PixelMemory a = pool.acquire(kLarge), b = pool.acquire(kLarge), c = pool.acquire(kLarge);
    }
    EXPECT_EQ(pool.statistics().idleBytes, 2 * kLarge);
    pool.setCapacityBytes(kLarge);
    EXPECT_EQ(pool.statistics().idleBlocks, 1u);
    pool.releaseIdleMemory();
    EXPECT_EQ(pool.statistics().idleBytes, 0u);

    // A block in use when the pool empties is freed when it comes back; later ones are kept.
    PixelMemory held = pool.acquire(kLarge);
    pool.releaseIdleMemory();
    PixelMemory later = pool.acquire(kLarge);
    held.reset();
    EXPECT_EQ(pool.statistics().idleBlocks, 0u);
    later.reset();
    EXPECT_EQ(pool.statistics().idleBlocks, 1u);
}

// Run in a child process of its own: the shared pool and the clock are the process's.
TEST(PixelMemoryTest, TheSharedPoolLetsItsIdleBlocksGoAfterThirtySecondsWithoutUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto clock = std::make_shared<platform::dispatch::ManualClock>();
            platform::dispatch::Clock::setClock(clock);
            PixelMemoryPool& pool = PixelMemoryPool::shared();
            { PixelMemory block = pool.acquire(kLarge); }
            clock->advance(20);
            { PixelMemory block = pool.acquire(kLarge); }  // used again: the wait starts over
            clock->advance(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const bool keptWhileUsed = pool.statistics().idleBlocks == 1;
            clock->advance(15);
            bool released = false;
            for (int i = 0; i < 200 && !released; ++i) {
                released = pool.statistics().idleBlocks == 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::exit(keptWhileUsed && released ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PixelMemoryTest, TheMemoryWarningEmptiesTheSharedPool) {
    auto& pool = PixelMemoryPool::shared();
    pool.releaseIdleMemory();
    // A 1024 x 1024 bitmap is a pooled size; freeing it leaves its block idle.
    auto bitmap = Bitmap::createWithMemory(1024, 1024, Bitmap::Format::ARGB32,
                                           Bitmap::allocatePixels(1024, 1024, Bitmap::Format::ARGB32));
    ASSERT_NE(bitmap, nullptr);
    const std::uint8_t* bytes = bitmap->data();
    bitmap.reset();
    EXPECT_GE(pool.statistics().idleBytes, kLarge);

    auto again = Bitmap::createWithMemory(1024, 1024, Bitmap::Format::ARGB32,
                                          Bitmap::allocatePixels(1024, 1024, Bitmap::Format::ARGB32));
    EXPECT_EQ(again->data(), bytes);
    again.reset();

    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_EQ(pool.statistics().idleBytes, 0u);
}

// The process's allocator (not the pool) keeps a freed 36 MB block for the next request of that
// size, so writing it again faults nothing in; the memory warning gives it back to the system.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long faultsToFill(std::size_t size) {
    const long before = minorFaults();
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    if (!block) return -1;
    std::memset(block, 0x5A, size);
    asm volatile("" : : "r"(block) : "memory");  // the writes happen: the block is not optimised away
    const long faults = minorFaults() - before;
    std::free(block);
    return faults;
}

TEST(PixelMemoryTest, TheAllocatorKeepsAFreedLargeBlockUntilTheMemoryWarning) {
    if (!dlsym(RTLD_DEFAULT, "mallctl")) GTEST_SKIP() << "this build keeps the C library's allocator";
    constexpr std::size_t kStillOutput = std::size_t{4000} * 2250 * 4;
    constexpr long kPages = static_cast<long>(kStillOutput / 4096);
    PixelMemoryPool::shared();  // its observer answers the warning

    ASSERT_GE(faultsToFill(kStillOutput), 0);
    EXPECT_LT(faultsToFill(kStillOutput), kPages / 20);

    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_GT(faultsToFill(kStillOutput), kPages / 2);
}

// A closing screen lets go of the kept memory at once: the pool's idle blocks, the blocks in use
// as they come back, and at the main run loop's next turn the allocator's freed pages.
TEST(PixelMemoryTest, AClosingScreenLetsGoOfTheKeptMemory) {
    auto& pool = PixelMemoryPool::shared();
    pool.releaseIdleMemory();
    PixelMemory held = pool.acquire(kLarge);
    { PixelMemory idle = pool.acquire(kLarge); }
    ASSERT_GE(pool.statistics().idleBytes, kLarge);
    constexpr std::size_t kStillOutput = std::size_t{4000} * 2250 * 4;
    constexpr long kPages = static_cast<long>(kStillOutput / 4096);
    const bool jemalloc = dlsym(RTLD_DEFAULT, "mallctl") != nullptr;
    if (jemalloc) {
        ASSERT_GE(faultsToFill(kStillOutput), 0);
        EXPECT_LT(faultsToFill(kStillOutput), kPages / 20) << "the allocator keeps a freed block";
    }

    PixelMemoryPool::releaseKeptMemory();
    EXPECT_EQ(pool.statistics().idleBytes, 0u);
    held.reset();
    EXPECT_EQ(pool.statistics().idleBytes, 0u) << "a block in use when the screen closed was kept";

    bool turned = false;
    platform::dispatch::DispatchQueue::main()->async([&] { turned = true; });
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return turned; }, snapora::testing::kHangLimit));
    if (jemalloc) { EXPECT_GT(faultsToFill(kStillOutput), kPages / 2) << "the allocator kept its freed pages"; }
}

// A large block freed by one thread is reused by the next large request of another thread that
// is alive at the same time (the app's queues, GL thread and decoders come and go while the
// others live on). With an arena per thread each one kept its own freed pages: the process's
// resident memory grew by about 100 MB a round of the app's road, all of it freed memory.
TEST(PixelMemoryTest, AFreedLargeBlockServesAnotherThread) {
    if (!dlsym(RTLD_DEFAULT, "mallctl")) GTEST_SKIP() << "this build keeps the C library's allocator";
    constexpr std::size_t kBlock = std::size_t{24} << 20;
    constexpr long kPages = static_cast<long>(kBlock / 4096);
    const auto threadFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    const auto fill = [&](long& faults) {
        const long before = threadFaults();
        auto* block = static_cast<unsigned char*>(std::malloc(kBlock));
        if (!block) return;
        std::memset(block, 0x5A, kBlock);
        asm volatile("" : : "r"(block) : "memory");
        faults = threadFaults() - before;
        std::free(block);
    };
    // The memory warning purges the allocator, so the first block is fresh memory.
    PixelMemoryPool::shared();
    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    // The first thread fills and frees a block, then stays alive while the second one asks.
    std::mutex mutex;
    std::condition_variable changed;
    bool freed = false;
    bool asked = false;
    long firstFaults = -1;
    long secondFaults = -1;
    std::thread first([&] {
        fill(firstFaults);
        std::unique_lock lock(mutex);
        freed = true;
        changed.notify_all();
        changed.wait(lock, [&] { return asked; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return freed; });
    }
    std::thread second([&] { fill(secondFaults); });
    second.join();
    {
        std::lock_guard lock(mutex);
        asked = true;
        changed.notify_all();
    }
    first.join();
    ASSERT_GT(firstFaults, kPages / 2) << "the first block was not fresh memory: the test shows nothing";
    EXPECT_LT(secondFaults, kPages / 20) << "the other thread's request took fresh memory beside the freed block";
}

// Freed memory decays on its own after a bounded time, also while the app calls no allocator: a
// malformed setting would be ignored by the allocator without a word.
TEST(PixelMemoryTest, TheAllocatorGivesFreedMemoryBackOnItsOwn) {
    using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    auto mallctlFn = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    if (!mallctlFn) GTEST_SKIP() << "this build keeps the C library's allocator";
    ssize_t decay = -1;
    std::size_t size = sizeof(decay);
    ASSERT_EQ(mallctlFn("opt.dirty_decay_ms", &decay, &size, nullptr, 0), 0);
    EXPECT_GT(decay, 0);
    EXPECT_LE(decay, 30000);
    ssize_t muzzyDecay = -1;
    size = sizeof(muzzyDecay);
    ASSERT_EQ(mallctlFn("opt.muzzy_decay_ms", &muzzyDecay, &size, nullptr, 0), 0);
    EXPECT_GT(muzzyDecay, 0) << "lazily freed pages kept for good stay in the resident memory";
    bool background = false;
    size = sizeof(background);
    ASSERT_EQ(mallctlFn("background_thread", &background, &size, nullptr, 0), 0);
    EXPECT_TRUE(background);
}

// With a finite decay the allocator may still give a large freed block straight back to the
// system; then a still's blocks (the driver's, which no pool of ours holds) fault in again on every
// still. Sizes on both sides of the allocator's built-in 8 MiB threshold.
TEST(PixelMemoryTest, AFreedLargeBlockIsUsedAgainWithoutFaultingIn) {
    if (!dlsym(RTLD_DEFAULT, "mallctl")) GTEST_SKIP() << "this build keeps the C library's allocator";
    const auto threadFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    for (const std::size_t megabytes : {6, 9, 48}) {
        const std::size_t bytes = megabytes << 20;
        const long pages = static_cast<long>(bytes / 4096);
        long faults[2] = {-1, -1};
        for (long& roundFaults : faults) {
            const long before = threadFaults();
            auto* block = static_cast<unsigned char*>(std::malloc(bytes));
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x3C, bytes);
            asm volatile("" : : "r"(block) : "memory");
            roundFaults = threadFaults() - before;
            std::free(block);
        }
        EXPECT_LT(faults[1], pages / 20) << megabytes << " MB: the freed block went back to the system at once";
    }
}

}  // namespace
