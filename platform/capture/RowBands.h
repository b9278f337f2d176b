// forRowBands: splits the rows of a camera-sized picture into bands and runs each band on a core
// of its own. The camera's still (8 to 12 megapixels) passes through several whole-picture steps
// on its way from the shutter to the filter chain (metering, the conversion to two planes), each
// 15-60 ms on one core.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace platform::capture {

// Runs body(first, end) over [0, rows) in bands on the cores this process may use, at most 8,
// and returns when every band is done. Each row belongs to one band only, so a body that writes
// its own rows, or adds whole numbers, gives the same result as one pass.
template <class Body>
void forRowBands(int rows, Body body) {
    constexpr int kMinRowsPerBand = 64;
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = std::max(1, CPU_COUNT(&allowed));
    const int bands = std::clamp(std::min(cores, 8), 1, std::max(1, rows / kMinRowsPerBand));
    if (bands == 1) {
        body(0, rows);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(bands - 1));
    auto start = [rows, bands](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };
    for (int band = 1; band < bands; ++band) {
        try {
            helpers.emplace_back(body, start(band), start(band + 1));
        } catch (const std::system_error&) {
            body(start(band), start(band + 1));  // no thread to be had: this one does the band
        }
    }
    body(0, start(1));
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace platform::capture
