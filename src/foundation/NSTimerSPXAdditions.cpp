#include "foundation/NSTimerSPXAdditions.h"

namespace NSTimerSPXAdditions {

std::shared_ptr<platform::dispatch::Timer> scheduledTimerWithTimeInterval_block_repeats(double interval,
                                                                                        std::function<void()> block,
                                                                                        bool repeats) {
    // The timer's action runs the kept callback when there is one.
    return platform::dispatch::Timer::scheduledTimer(interval, repeats, [block = std::move(block)] {
        if (block) block();
    });
}

}  // namespace NSTimerSPXAdditions
