// platform::foundation::RandomSource: stands in for the phone's arc4random and arc4random_uniform.
// One process-wide source of uniform 32-bit values. It starts from the seed in the environment
// variable SNAPORA_RANDOM_SEED (a decimal number) when that is set, otherwise from the system's
// entropy; tests and the tour seed it so that random choices repeat from run to run.
// Reproduced: uniform values over the full 32 bits; a bound without modulo bias.
// Left out: the phone's cryptographic quality (nothing here needs it). Any thread (one lock).
// Tests: tests/platform/foundation/RandomSourceTest.cpp
#pragma once

#include <cstdint>

namespace platform::foundation {

// A uniform value in [0, 2^32).
std::uint32_t arc4random();
// A uniform value in [0, bound); 0 for a bound of 0.
std::uint32_t arc4random_uniform(std::uint32_t bound);
// Restarts the source from a seed: the same seed gives the same sequence.
void seedRandomSourceForTesting(std::uint64_t seed);

}  // namespace platform::foundation
