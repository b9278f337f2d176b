#include "platform/graphics/PixelMemory.h"

#include <malloc.h>
#if SNAPORA_HAVE_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"

// The allocator route. The project links jemalloc (Debian's libjemalloc2) as the process's
// malloc, configured by the malloc_conf string below, which jemalloc reads at its first call:
// - freed memory stays with the process as dirty pages for about 30 s, then is lazily freed
//   ("muzzy": the kernel may take it back under pressure, and a page written again before that
//   does not fault) for about 60 s more, then really goes back to the system. So the GPU driver's
//   own large blocks (llvmpipe's texture storage, which it allocates and clears on every
//   glTexImage2D) and our read-backs are not faulted in again for every still, and the memory of
//   blocks no longer asked for leaves the process by itself: with muzzy pages kept for good
//   (muzzy_decay_ms -1) the soak's resident memory grew by 60 MB every 10 rounds of lazily freed
//   pages the kernel took only under pressure;
// - no dedicated arena for large requests (oversize_threshold 0): that arena gives its memory back
//   at once, which is what made every 12-megapixel block a fresh mapping. The first arena does not
//   follow that option (see keepLargeFreedExtents);
// - blocks of each size class come from runs of their own, so small requests never split the
//   holes that the next large block needs (what made glibc's heap grow still after still).
// - jemalloc's own background thread runs that decay, so it advances while the app is idle and
//   calls no allocator (without it, decay only advances on allocations).
// - one arena for every thread (narenas 1): freed pages stay in the arena that allocated them and
//   serve only the threads bound to it. With the default (four per core, a thread bound to the
//   least used) the app's threads that come and go (queues, decoders, savers) landed on ever other
//   arenas, each keeping the lazily freed pages of its last large blocks: the resident memory grew
//   by about 100 MB a round of camera, editor and save while the memory in use stayed level.
//   Small requests come from each thread's cache without the arena's lock; large ones are few.
// The memory warning purges every arena, and so does the shared pool after 30 s without use (see
// sweepIfIdle): then the memory really leaves the process. The numbers behind the choice: platform/README.md.
// MALLOC_CONF in the environment overrides any of these (to measure the difference).
// A build without jemalloc (the sanitizer build, whose runtime brings its own allocator) keeps
// the C library's allocator as it is.
#if SNAPORA_HAVE_JEMALLOC
// jemalloc looks this symbol up by name when it starts, before main.
extern "C" {
const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:30000,muzzy_decay_ms:60000,oversize_threshold:0,narenas:1";
}

namespace {

// jemalloc gives a freed extent at or above an arena's oversize threshold straight back to the
// system (MADV_DONTNEED) whenever neither decay is -1, whatever the decay times say. The first
// arena is made before the options are read and keeps the built-in 8 MiB threshold even with
// oversize_threshold 0 (read back through "arena.0.oversize_threshold"), so with a finite muzzy
// decay every 12-megapixel block was faulted in again on its next use (17,596 faults per still).
// With the option off, no arena should have a threshold: extents of any size then decay in time.
// An explicit threshold from MALLOC_CONF is left as it is.
bool keepLargeFreedExtents() {
    std::size_t option = 0;
    std::size_t length = sizeof(option);
    if (mallctl("opt.oversize_threshold", &option, &length, nullptr, 0) != 0 || option != 0) return false;
    unsigned arenas = 0;
    length = sizeof(arenas);
    if (mallctl("arenas.narenas", &arenas, &length, nullptr, 0) != 0) return false;
    std::size_t never = std::numeric_limits<std::size_t>::max();
    bool allSet = true;
    for (unsigned i = 0; i < arenas; ++i) {
        // Arenas not made yet answer an error; they take the option's value when they are made.
        const std::string name = "arena." + std::to_string(i) + ".oversize_threshold";
        if (mallctl(name.c_str(), nullptr, nullptr, &never, sizeof(never)) != 0 && i == 0) allSet = false;
    }
    return allSet;
}

// Before main: the first large blocks are freed during launch.
[[maybe_unused]] const bool gLargeFreedExtentsKept = keepLargeFreedExtents();

}  // namespace
#endif

namespace platform::graphics {

namespace {

constexpr const char* kMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
constexpr std::size_t kDefaultCapacity = std::size_t{256} << 20;
// The shared pool lets its idle blocks go after this long without a request or a return, and the
// allocator's kept pages with them, so the memory kept for a run of stills does not stay with an
// app that has moved on.
constexpr double kIdleSeconds = 30;

PixelMemoryPool* gShared = nullptr;
std::atomic<double> gLastUse{0};  // on the dispatch clock
std::atomic<bool> gSweepPending{false};
// Rows and blocks start on cache-line boundaries, which the vector code of the codecs likes.
constexpr std::size_t kAlignment = 64;

std::uint8_t* allocateBlock(std::size_t size) {
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, size) != 0) return nullptr;
    return static_cast<std::uint8_t*>(block);
}

void giveFreedMemoryBack() {
#if SNAPORA_HAVE_JEMALLOC
    // "arena.<all>.purge": every arena's unused dirty and muzzy pages go back to the system.
    const std::string purgeAll = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    mallctl(purgeAll.c_str(), nullptr, nullptr, nullptr, 0);
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void sweepIfIdle();

// Notes a request or a return of the shared pool; a sweep follows while it holds idle blocks.
void noteSharedUse(bool scheduleSweep) {
    gLastUse = dispatch::Clock::now();
    if (!scheduleSweep || gSweepPending.exchange(true)) return;
    dispatch::DispatchQueue::global(dispatch::Priority::Background)->after(kIdleSeconds + 0.5, sweepIfIdle);
}

void sweepIfIdle() {
    gSweepPending = false;
    PixelMemoryPool& pool = *gShared;
    const double idle = dispatch::Clock::now() - gLastUse.load();
    if (idle < kIdleSeconds) {
        // Bounded, so a clock that was replaced in between (the tour's) cannot put it off for long.
        const double wait = std::clamp(kIdleSeconds - idle, 0.0, kIdleSeconds) + 0.5;
        if (!gSweepPending.exchange(true))
            dispatch::DispatchQueue::global(dispatch::Priority::Background)->after(wait, sweepIfIdle);
        return;
    }
    // Frees the idle blocks only: blocks in use still come back to the pool afterwards.
    const std::size_t capacity = pool.capacityBytes();
    pool.setCapacityBytes(0);
    pool.setCapacityBytes(capacity);
    giveFreedMemoryBack();
}

}  // namespace

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      generation_(other.generation_) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        reset();
        pool_ = std::exchange(other.pool_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        generation_ = other.generation_;
    }
    return *this;
}

PixelMemory::~PixelMemory() { reset(); }

void PixelMemory::reset() {
    if (!data_) return;
    if (pool_) {
        pool_->giveBack(data_, size_, generation_);
    } else {
        std::free(data_);
    }
    pool_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

PixelMemory PixelMemory::allocate(std::size_t size) { return PixelMemoryPool::shared().acquire(size); }

PixelMemoryPool& PixelMemoryPool::shared() {
    // Never destroyed: blocks may come back from other static objects during exit.
    static PixelMemoryPool* pool = [] {
        auto* made = new PixelMemoryPool;
        gShared = made;
        made->memoryWarningObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
            kMemoryWarningNotification, nullptr, [made](const foundation::Notification&) {
                made->releaseIdleMemory();
                giveFreedMemoryBack();
            });
        return made;
    }();
    return *pool;
}

PixelMemoryPool::PixelMemoryPool() : capacity_(kDefaultCapacity) {}

PixelMemoryPool::~PixelMemoryPool() { releaseIdleMemory(); }

PixelMemory PixelMemoryPool::acquire(std::size_t size) {
    if (size == 0) return {};
    if (this == gShared && size >= kMinimumPooledBytes) noteSharedUse(false);
    if (size >= kMinimumPooledBytes) {
        std::lock_guard lock(mutex_);
        if (auto it = idle_.find(size); it != idle_.end()) {
            std::uint8_t* block = it->second;
            idle_.erase(it);
            idleBytes_ -= size;
            ++reused_;
            return PixelMemory(this, block, size, generation_);
        }
        ++allocated_;
    }
    std::uint8_t* block = allocateBlock(size);
    if (!block) {
        // Idle blocks of other sizes may be what stands in the way; try once more without them.
        releaseIdleMemory();
        block = allocateBlock(size);
    }
    if (!block) return {};
    std::uint64_t generation = 0;
    if (size >= kMinimumPooledBytes) {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    return PixelMemory(size >= kMinimumPooledBytes ? this : nullptr, block, size, generation);
}

void PixelMemoryPool::giveBack(std::uint8_t* data, std::size_t size, std::uint64_t generation) {
    std::vector<std::uint8_t*> toFree;
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_) {
            idle_.emplace(size, data);
            idleBytes_ += size;
            trimToCapacityLocked(toFree);
        } else {
            toFree.push_back(data);
        }
    }
    for (auto* block : toFree) std::free(block);
    if (this == gShared) noteSharedUse(true);
}

void PixelMemoryPool::trimToCapacityLocked(std::vector<std::uint8_t*>& toFree) {
    // The largest idle blocks go first: they are the rarest sizes to be asked for again.
    while (idleBytes_ > capacity_ && !idle_.empty()) {
        auto last = std::prev(idle_.end());
        idleBytes_ -= last->first;
        toFree.push_back(last->second);
        idle_.erase(last);
    }
}

void PixelMemoryPool::releaseKeptMemory() {
    shared().releaseIdleMemory();
    dispatch::DispatchQueue::main()->async([] { giveFreedMemoryBack(); });
}

void PixelMemoryPool::releaseIdleMemory() {
    std::multimap<std::size_t, std::uint8_t*> idle;
    {
        std::lock_guard lock(mutex_);
        idle.swap(idle_);
        idleBytes_ = 0;
        ++generation_;
    }
    for (auto& [size, block] : idle) std::free(block);
}

std::size_t PixelMemoryPool::capacityBytes() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void PixelMemoryPool::setCapacityBytes(std::size_t bytes) {
    std::vector<std::uint8_t*> toFree;
    {
        std::lock_guard lock(mutex_);
        capacity_ = bytes;
        trimToCapacityLocked(toFree);
    }
    for (auto* block : toFree) std::free(block);
}

PixelMemoryPool::Statistics PixelMemoryPool::statistics() const {
    std::lock_guard lock(mutex_);
    return {idle_.size(), idleBytes_, reused_, allocated_};
}

}  // namespace platform::graphics
