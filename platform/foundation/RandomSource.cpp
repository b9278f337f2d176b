#include "platform/foundation/RandomSource.h"

#include <mutex>
#include <random>

namespace platform::foundation {

namespace {

std::mutex& randomMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mt19937& engine() {
    static std::mt19937 generator(1);
    return generator;
}

}  // namespace

std::int32_t RandomSource::next() {
    std::lock_guard lock(randomMutex());
    return static_cast<std::int32_t>(engine()() & 0x7FFFFFFFu);
}

void RandomSource::seed(std::uint32_t value) {
    std::lock_guard lock(randomMutex());
    engine().seed(value);
}

}  // namespace platform::foundation
