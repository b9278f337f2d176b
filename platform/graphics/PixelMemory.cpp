#include "platform/graphics/PixelMemory.h"

#include <malloc.h>

#include <cstdlib>
#include <utility>


namespace platform::graphics {

namespace {

constexpr const char* kMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
constexpr std::size_t kDefaultCapacity = std::size_t{384} << 20;
// Rows and blocks start on cache-line boundaries, which the vector code of the codecs likes.
constexpr std::size_t kAlignment = 64;

std::uint8_t* allocateBlock(std::size_t size) {
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, size) != 0) return nullptr;
    return static_cast<std::uint8_t*>(block);
}

// The allocator route: glibc keeps freed memory for reuse instead of unmapping it, so the GPU
// driver's own large blocks (llvmpipe's texture storage, which it clears on every glTexImage2D)
// are not faulted in again for every still either. Large blocks come from the one main heap
// rather than fresh mappings or per-thread heaps (a thread's heap is unmapped as soon as it is
// empty), and up to kKeptHeapBytes of free heap stay with the process; the memory warning trims
// the heap. Set before main, ahead of any thread. The numbers behind it: platform/README.md.
// SNAPORA_ALLOCATOR_DEFAULTS=1 leaves the allocator as it is (to measure the difference).
constexpr std::size_t kKeptHeapBytes = std::size_t{512} << 20;

void keepFreedMemory() {
#if defined(__GLIBC__)
    if (const char* defaults = std::getenv("SNAPORA_ALLOCATOR_DEFAULTS"); defaults && *defaults == '1') return;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapBytes));
#endif
}

[[maybe_unused]] const bool gAllocatorConfigured = (keepFreedMemory(), true);

void giveFreedMemoryBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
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
