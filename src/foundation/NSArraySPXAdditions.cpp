/*
 * Draws random numbers from a generator that each thread seeds once for itself, so no lock is
 * needed.
 */
#include "foundation/NSArraySPXAdditions.h"

#include <random>

namespace NSArraySPXAdditions {

namespace {

std::mt19937& generator() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

std::uint32_t uniformRandom(std::uint32_t bound) {
    // Without this, bound - 1 would wrap to 4294967295.
    if (bound == 0) return 0;
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(generator());
}

std::uint32_t random32() { return static_cast<std::uint32_t>(generator()()); }

}  // namespace NSArraySPXAdditions
