// The settings store and the text lookup are asked on every screen update: after the first
// read of a key the answer must come from memory. The reference runs read the same values
// straight from the user defaults and the English string table, so the figures are ratios
// within one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

namespace {

void prepareHome() {
    static bool done = [] {
        static snapora::bench::BenchFolder folder("snapora-bench-home");
        const auto& home = folder.path;
        setenv("SNAPORA_HOME", home.c_str(), 1);
        setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
        setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
        SPXSettings::setGridViewMode_isSync(2, true);
        return true;
    }();
    (void)done;
}

void BM_SettingsCachedRead(benchmark::State& state) {
    prepareHome();
    for (auto _ : state) benchmark::DoNotOptimize(SPXSettings::getGridViewMode());
}
BENCHMARK(BM_SettingsCachedRead);

void BM_UserDefaultsRead_Reference(benchmark::State& state) {
    prepareHome();
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    for (auto _ : state) benchmark::DoNotOptimize(defaults.integerForKey("QBGridViewKey"));
}
BENCHMARK(BM_UserDefaultsRead_Reference);

void BM_LocalizedStringLookup(benchmark::State& state) {
    prepareHome();
    for (auto _ : state) benchmark::DoNotOptimize(SPXLocalizedString("Network Error"));
}
BENCHMARK(BM_LocalizedStringLookup);

void BM_StringTableLookup_Reference(benchmark::State& state) {
    prepareHome();
    auto english = platform::foundation::Bundle::bundleWithPath(
        platform::foundation::Bundle::mainBundle()->resourcePath() + "/snaporacore.bundle/strings/en.lproj");
    for (auto _ : state) benchmark::DoNotOptimize(english->localizedStringForKey("Network Error", "", ""));
}
BENCHMARK(BM_StringTableLookup_Reference);

}  // namespace

BENCHMARK_MAIN();
