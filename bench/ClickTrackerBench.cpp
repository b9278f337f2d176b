// Every tap of every screen reports a click on the main thread, so what the user feels is the
// cost of that call with a full queue (1000 entries waiting, the network away). The reference
// run waits for the same click to be queued and the 1000-line file rewritten, the work the
// call hands off to the record queue; the figures are a ratio within one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "platform/foundation/FileManager.h"
#include "stats/TapsyTracker.h"

namespace {

std::shared_ptr<TapsyTracker> fullTracker() {
    static std::shared_ptr<TapsyTracker> tracker = [] {
        static snapora::bench::BenchFolder folder("snapora-bench-clicks");
        const auto& home = folder.path;
        setenv("SNAPORA_HOME", home.c_str(), 1);
        setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
        setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
        std::string lines;
        for (int n = 0; n < 1000; ++n) {
            if (!lines.empty()) lines += "\n";
            lines += "a=cmr_tap.shutterbutton&r=&nsc=iphoneapp.snapora&m=0&u=about%3Ablank&t=" +
                     std::to_string(1.7e9 + n);
        }
        auto& files = platform::foundation::FileManager::defaultManager();
        (void)files.createDirectoryAtPath(TapsyTracker::talloFolderPath(), true);
        (void)files.writeDataAtomically(TapsyTracker::talloFilePath(),
                                        platform::foundation::Data(lines.begin(), lines.end()));
        auto shared = TapsyTracker::sharedInstance();
        shared->setIsNotReachable(true);
        return shared;
    }();
    return tracker;
}

void BM_ClickOnMainThread_Queue1000(benchmark::State& state) {
    auto tracker = fullTracker();
    TapsyTracker::updateEditMode(1);
    std::int64_t sinceWait = 0;
    for (auto _ : state) {
        TapsyTracker::didClickWithAreaId_action("cmr_stp", "longpress");
        // Let the record queue catch up now and then, outside the timing, so the queue behind
        // the call stays at its bound instead of growing without end.
        if (++sinceWait == 200) {
            state.PauseTiming();
            (void)tracker->waitUntilIdleForTesting(120);
            sinceWait = 0;
            state.ResumeTiming();
        }
    }
    (void)tracker->waitUntilIdleForTesting(120);
    state.counters["queued"] = static_cast<double>(tracker->clickArray().size());
    TapsyTracker::updateEditMode(0);
}
BENCHMARK(BM_ClickOnMainThread_Queue1000)->Iterations(2000);

void BM_ClickQueuedAndSaved_Reference(benchmark::State& state) {
    auto tracker = fullTracker();
    for (auto _ : state) {
        TapsyTracker::didClickWithAreaId_action("cmr_stp", "longpress");
        (void)tracker->waitUntilIdleForTesting(120);
    }
    state.counters["queued"] = static_cast<double>(tracker->clickArray().size());
}
BENCHMARK(BM_ClickQueuedAndSaved_Reference)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
