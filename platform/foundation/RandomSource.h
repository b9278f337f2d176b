// platform::foundation::RandomSource: stands in for the C library's process-wide pseudo-random
// generator (random() and srandom()) and for the phone's arc4random and arc4random_uniform.
// - RandomSource::next and seed: non-negative uniform integers from one shared sequence that
//   starts at seed 1, as random() does until srandom(); seeding repeats the sequence.
// - arc4random, arc4random_uniform: uniform 32-bit values from a second source, started from the
//   seed in SNAPORA_RANDOM_SEED (a decimal number) when set, otherwise from the system's entropy;
//   tests and the tour seed it so that random choices repeat from run to run. A bound is drawn
//   without modulo bias.
// Left out: the C library's own sequence and the phone's cryptographic quality (no caller relies
//   on either). Any thread (one lock per source).
// Tests: tests/platform/foundation/RandomSourceTest.cpp
#pragma once

#include <cstdint>

namespace platform::foundation {

class RandomSource {
public:
    // The next number, uniform in 0 .. 2^31 - 1.
    static std::int32_t next();
    // Restarts the sequence from a seed.
    static void seed(std::uint32_t value);
};

// A uniform value in [0, 2^32).
std::uint32_t arc4random();
// A uniform value in [0, bound); 0 for a bound of 0.
std::uint32_t arc4random_uniform(std::uint32_t bound);
// Restarts the arc4random source from a seed: the same seed gives the same sequence.
void seedRandomSourceForTesting(std::uint64_t seed);

}  // namespace platform::foundation
