// The older picker's album load puts an album's assets into day sections on every load, so a
// large camera roll is sectioned while the user waits for its thumbnails. The reference is the
// plainest way to the same sections in the same run: walk the assets once, make one ICU date
// formatter per day met and bucket the assets by day. Both run over 10,000 assets spread over
// 400 days (oldest first, as the library delivers them); the figure is the ratio of the two
// (goal: at most 1.5).
// Left out: the viewer's page turn beside the gallery viewer's (the older viewer has no zooming
// pages yet).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"

namespace {

using platform::foundation::Date;

constexpr int kAssets = 10000;
constexpr int kDays = 400;

const std::vector<std::shared_ptr<KXAsset>>& assets() {
    static const std::vector<std::shared_ptr<KXAsset>> list = [] {
        std::vector<std::shared_ptr<KXAsset>> made;
        const double start = Date::now().timeIntervalSinceReferenceDate() - kDays * 86400.0;
        for (int i = 0; i < kAssets; ++i) {
            auto asset = std::make_shared<KXAsset>();
            asset->setSavedDate(Date::withTimeIntervalSinceReferenceDate(start + i * (kDays * 86400.0 / kAssets)));
            made.push_back(asset);
        }
        return made;
    }();
    return list;
}

std::shared_ptr<KXAssetsLibrary> library() {
    static std::shared_ptr<KXAssetsLibrary> made = [] {
        setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
        auto config = KXConfig::commonConfig();
        return std::make_shared<KXAssetsLibrary>(config);
    }();
    return made;
}

double sectioningSeconds = 0;
double referenceSeconds = 0;

void BM_LegacyPicker_DaySections10000(benchmark::State& state) {
    auto lib = library();
    std::size_t sections = 0;
    for (auto _ : state) {
        auto made = lib->makeAssetSectionsWithSortedAssets(assets());
        sections = made.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_LegacyPicker_DaySections10000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LegacyPicker_DaySections10000_Reference(benchmark::State& state) {
    platform::foundation::Calendar calendar("gregorian");
    std::size_t sections = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::vector<std::shared_ptr<KXAsset>>>> buckets;
        Date dayStart = Date::distantPast(), dayEnd = Date::distantPast();
        for (const auto& asset : assets()) {
            const Date date = *asset->savedDate();
            if (date.timeIntervalSinceReferenceDate() >= dayEnd.timeIntervalSinceReferenceDate()) {
                dayStart = calendar.startOfDayForDate(date);
                dayEnd = Date::withTimeIntervalSinceReferenceDate(dayStart.timeIntervalSinceReferenceDate() + 86400);
                platform::foundation::DateFormatter formatter;  // one per day
                formatter.setCalendarIdentifier("gregorian");
                formatter.setDateFormat("yyyy. MM. dd/EEE");
                buckets.emplace_back(formatter.stringFromDate(date), std::vector<std::shared_ptr<KXAsset>>{});
            }
            buckets.back().second.push_back(asset);
        }
        sections = buckets.size();
        benchmark::DoNotOptimize(buckets);
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_LegacyPicker_DaySections10000_Reference)->Unit(benchmark::kMillisecond)->Iterations(20);

// Keeps each run's time per iteration so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const double seconds = run.GetAdjustedRealTime() / 1000.0;  // milliseconds
            if (run.benchmark_name().find("_Reference") != std::string::npos) {
                referenceSeconds = seconds;
            } else {
                sectioningSeconds = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (referenceSeconds > 0)
        std::printf("LegacyPickerSectioningRatio %.2f (goal <= 1.5)\n", sectioningSeconds / referenceSeconds);
    benchmark::Shutdown();
    return 0;
}
