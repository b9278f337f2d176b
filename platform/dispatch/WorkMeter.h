// platform::dispatch::WorkMeter: tells a waiter whether the work it waits for still moves, however
// slowly. Code doing such work (a photo on its way to the library) holds a Scope on its thread
// while it works. The meter's reading counts the scopes begun and ended and the processor time
// their threads have spent inside them: two equal readings some seconds apart mean that none of
// that work took a step or used the processor in between (it waits for something that does not
// come), while a step on a machine too busy to give it much time still changes the reading.
// A scope waiting in a semaphore uses no processor time: a waiter reads that as not moving unless
// the work it waits for holds a scope of its own. The processor time of the reader's own thread
// is left out of its reading, so a waiter inside a scope does not see its own waiting as work.
// Any thread. Tests: tests/foundation/SPXAssetWriterTest.cpp (the quit's wait for a photo).
#pragma once

#include <cstdint>
#include <functional>

namespace platform::dispatch {

class WorkMeter {
public:
    struct Reading {
        std::uint64_t steps = 0;             // scopes begun and ended
        std::uint64_t processorNanoseconds = 0;  // spent inside scopes, by their threads
        bool operator==(const Reading&) const = default;
    };
    static Reading reading();

    // Waits for as long as the work moves: calls waitFor(seconds), which waits up to that long for
    // what the caller waits for and answers whether it came, again and again until it answers
    // true (then true) or the reading has stayed the same for stallLimit seconds of real time
    // (then false). No fixed limit ends a wait for work that still moves.
    static bool waitWhileMoving(const std::function<bool(double seconds)>& waitFor, double stallLimit);

    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::uint64_t id_;
    };
};

}  // namespace platform::dispatch
