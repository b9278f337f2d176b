// The thread count of a benchmark program, from one variable, so that a run under
// `taskset -c 0,1` with SNAPORA_BENCH_THREADS=2 compares two cores with two cores on every side:
// OpenCV's parallel_for_ (the CPU references) and Mesa's llvmpipe (the GPU side on this kind of
// machine) both take it. Without the variable, the cores the process may run on.
#pragma once

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>

namespace snapora::bench {

inline int benchThreadCount() {
    if (const char* text = std::getenv("SNAPORA_BENCH_THREADS")) {
        const int count = std::atoi(text);
        if (count > 0) return count;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}

// Call first thing in main, before any GL context exists (llvmpipe reads its variable then).
inline int applyBenchThreadCount() {
    const int count = benchThreadCount();
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 1);
    cv::setNumThreads(count);
    std::printf("threads: %d\n", count);
    return count;
}

}  // namespace snapora::bench
