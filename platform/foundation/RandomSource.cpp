/*
 * Keeps two independent Mersenne Twister engines, each in a function-local static built on first
 * use and used under its own mutex, so drawing from or seeding one leaves the other's sequence
 * alone.
 */
#include "platform/foundation/RandomSource.h"

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

namespace platform::foundation {

namespace {

// random()'s sequence.
struct Sequence {
    std::mutex mutex;
    std::mt19937 engine{1};
};

Sequence& sequence() {
    static Sequence shared;
    return shared;
}

std::mt19937_64 startEngine() {
    if (const char* text = std::getenv("SNAPORA_RANDOM_SEED"); text && *text) {
        try {
            return std::mt19937_64(std::stoull(text));
        } catch (...) {
            // An unreadable seed falls back to entropy, as with no seed.
        }
    }
    std::random_device device;
    return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

// arc4random's source.
struct Source {
    std::mutex mutex;
    // Runs once, at the first call of source(): changing the environment variable later has no
    // effect.
    std::mt19937_64 engine = startEngine();
};

Source& source() {
    static Source shared;
    return shared;
}

}  // namespace

std::int32_t RandomSource::next() {
    auto& s = sequence();
    std::lock_guard lock(s.mutex);
    // Dropping the top bit keeps the result non-negative: 0xFFFFFFFF becomes 2147483647.
    return static_cast<std::int32_t>(s.engine() & 0x7FFFFFFFu);
}

void RandomSource::seed(std::uint32_t value) {
    auto& s = sequence();
    std::lock_guard lock(s.mutex);
    s.engine.seed(value);
}

std::uint32_t arc4random() {
    auto& s = source();
    std::lock_guard lock(s.mutex);
    return static_cast<std::uint32_t>(s.engine() >> 32);
}

std::uint32_t arc4random_uniform(std::uint32_t bound) {
    // Leaves the engine unadvanced; for a bound of 0, bound - 1 below would wrap to 4294967295.
    if (bound < 2) return 0;
    auto& s = source();
    std::lock_guard lock(s.mutex);
    std::uniform_int_distribution<std::uint32_t> distribution(0, bound - 1);
    return distribution(s.engine);
}

void seedRandomSourceForTesting(std::uint64_t seed) {
    // source() has finished startEngine() by the time it returns, so this seed replaces the
    // starting one.
    auto& s = source();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seed);
}

}  // namespace platform::foundation
