// platform::dispatch::DispatchQueue: stands in for the phone's dispatch queues.
// Reproduced:
// - main(): blocks run in turns of the main run loop, in the order submitted;
// - global(priority): concurrent queues over a shared pool of real threads; higher priorities are
//   served first;
// - createSerial(label): blocks run one at a time in FIFO order on the pool's threads;
// - createSerial(label, true): a serial queue bound to one dedicated thread for its whole life
//   (for thread-affine resources such as a GL context): every block runs on that thread, sync
//   ones included;
// - async, sync, after (timed on the dispatch Clock), suspend/resume (serial queues; the main and
//   global queues ignore them, as on the phone), isCurrent, queue-specific values.
// Left out: concurrent private queues, barriers, target queues, dispatch sources and apply (no
//   caller needs them).
//
// sync rules:
// - main()->sync from the main thread runs the block inline (the phone would dead-lock);
// - sync on a global queue runs the block on the caller's thread, as the phone does;
// - sync on a serial queue from a block of that same queue is a programming error: it would
//   dead-lock, so the process logs the queue's label and aborts;
// - sync waits have no time-out: the block always runs once the queue reaches it.
//
// Blocks must not keep their owners alive: capture a weak_ptr and return when it is gone.
// Queues are held by shared_ptr; a serial queue dropped with blocks pending still runs them.
// Tests: tests/platform/dispatch/DispatchQueueTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::dispatch {

// The global queues' priorities, highest first.
enum class Priority { High = 0, Default = 1, Low = 2, Background = 3 };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(Priority priority = Priority::Default);
    // A serial queue; with dedicatedThread, bound to a thread of its own that ends when the queue
    // is destroyed (after running what is pending).
    static std::shared_ptr<DispatchQueue> createSerial(std::string label, bool dedicatedThread = false);
    // The queue whose block the calling thread is running; main() on the main thread outside any
    // other queue's block; nullptr elsewhere.
    static std::shared_ptr<DispatchQueue> current();

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const;
    bool isSerial() const;

    void async(Block block);
    void sync(const Block& block);
    // Submits block asynchronously once delay seconds have passed on the dispatch Clock.
    void after(double delay, Block block);

    // Serial queues: blocks not yet started wait until as many resumes as suspends were made;
    // a running block finishes. An unbalanced resume is logged and ignored.
    void suspend();
    void resume();

    // True while the calling thread runs a block of this queue (for main(): on the main thread;
    // for a dedicated-thread queue: on its thread).
    bool isCurrent() const;

    // Queue-specific values: setting nullptr removes the key.
    void setSpecific(const void* key, void* value);
    void* specific(const void* key) const;
    // The value for key on the current queue (see current()); nullptr when there is none.
    static void* getSpecific(const void* key);

    struct State;

private:
    explicit DispatchQueue(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
