// platform::graphics::PixelMemory and PixelMemoryPool: uninitialised memory for pixel buffers
// (bitmaps, GL pixel buffers, read-back and upload staging), with the large blocks kept for the
// next buffer of the same size.
//
// Why: an allocator may give a block this large back to the system on free (glibc's defaults do,
// for anything above its mapping threshold; so does jemalloc's decay in time), and then each
// 12-megapixel picture (48 MB) is faulted in page by page again, about 100 ms per still on this
// kind of machine. Blocks of at least kMinimumPooledBytes go back to the pool instead and the next
// request of that exact size takes one of them, so a second still of the same size maps no new
// memory whatever the allocator does. Smaller blocks come from the allocator and go straight back
// to it. The process's allocator settings are in PixelMemory.cpp.
//
// Contents: never initialised here (a pooled block holds whatever its last user left); callers
// that need zeros clear the bytes themselves.
// Limits: the pool keeps at most capacityBytes() idle (default 256 MB); a block that would pass
// that is freed. The shared pool frees its idle blocks (and purges the allocator) after 30 s
// without a request or a return. The platform's memory warning ("UIApplicationDidReceiveMemoryWarningNotification")
// frees every idle block; blocks in use at that moment stay with their owners and are freed, not
// kept, when they come back (the framebuffers a purge lets go of arrive just after the warning).
// Failure: a block that cannot be allocated answers an empty PixelMemory (no exception); callers
// report it as the failed decode or render it is.
// Thread safety: the pool is locked; a PixelMemory is owned by one holder at a time.
// Tests: tests/platform/graphics/PixelMemoryTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace platform::graphics {

class PixelMemoryPool;

// An owned block of bytes that goes back to its pool (or the allocator) when destroyed.
class PixelMemory {
public:
    PixelMemory() = default;
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory();

    // A block of at least size bytes from the shared pool; empty when it cannot be had.
    static PixelMemory allocate(std::size_t size);

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }
    explicit operator bool() const { return data_ != nullptr; }
    // Gives the block back now.
    void reset();

private:
    friend class PixelMemoryPool;
    PixelMemory(PixelMemoryPool* pool, std::uint8_t* data, std::size_t size, std::uint64_t generation)
        : pool_(pool), data_(data), size_(size), generation_(generation) {}

    PixelMemoryPool* pool_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t generation_ = 0;
};

class PixelMemoryPool {
public:
    // Blocks below this size are left to the allocator, which keeps them by itself.
    static constexpr std::size_t kMinimumPooledBytes = std::size_t{4} << 20;

    // The pool every bitmap and pixel buffer uses; it listens for the memory warning.
    static PixelMemoryPool& shared();

    PixelMemoryPool();
    ~PixelMemoryPool();
    PixelMemoryPool(const PixelMemoryPool&) = delete;
    PixelMemoryPool& operator=(const PixelMemoryPool&) = delete;

    // An idle block of exactly size bytes when there is one, else a new uninitialised block.
    PixelMemory acquire(std::size_t size);
    // Frees every idle block, and every block in use when it comes back (the memory warning's
    // answer).
    void releaseIdleMemory();
    // For a screen that made large pictures (the camera, the editor), from its destructor: lets go
    // of the memory kept for more of them instead of after 30 s idle. The shared pool's idle
    // blocks are freed at once and its blocks in use as they come back; at the main run loop's
    // next turn (once the closing screen's own pictures have gone with it) the allocator gives
    // its freed pages back to the system, as on the memory warning. Any thread.
    static void releaseKeptMemory();

    std::size_t capacityBytes() const;
    // A smaller capacity frees idle blocks beyond it at once.
    void setCapacityBytes(std::size_t bytes);

    struct Statistics {
        std::size_t idleBlocks = 0;
        std::size_t idleBytes = 0;
        std::size_t reused = 0;     // requests served from an idle block
        std::size_t allocated = 0;  // pooled-size requests that needed new memory
    };
    Statistics statistics() const;

private:
    friend class PixelMemory;
    void giveBack(std::uint8_t* data, std::size_t size, std::uint64_t generation);
    void trimToCapacityLocked(std::vector<std::uint8_t*>& toFree);

    mutable std::mutex mutex_;
    std::multimap<std::size_t, std::uint8_t*> idle_;
    std::size_t idleBytes_ = 0;
    std::size_t capacity_;
    std::size_t reused_ = 0;
    std::size_t allocated_ = 0;
    std::uint64_t generation_ = 0;  // one more at each release
    foundation::ObserverToken memoryWarningObserver_;
};

}  // namespace platform::graphics
