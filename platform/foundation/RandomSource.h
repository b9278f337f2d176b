// platform::foundation::RandomSource: stands in for the C library's process-wide pseudo-random
// generator (random()): non-negative uniform integers from one shared sequence.
// Reproduced: one sequence for the process, any thread; seeding repeats the sequence, so tests
//   and the tour get the same "random" choices on every run.
// Left out: the C library's own sequence (no caller relies on its values).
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

}  // namespace platform::foundation
