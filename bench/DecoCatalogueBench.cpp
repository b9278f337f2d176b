// The first SPXPostDecoList::sharedObject() of a launch reads both stamp overview archives and
// builds the catalogue models. The catalogue here has 8 categories x 50 packs x 12 stamps. The
// reference reads the same two archives as plain property lists, without making any model, so
// the ratio is the price of the models over the file reading itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/SPXClient.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyListSerialization.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// Builds one overview for the category slots from firstSlot to lastSlot, both included, with 50
// packs of 12 stamps in each.
Value overviewOf(int firstSlot, int lastSlot) {
    Array categories;
    // The pack id runs on through all categories of one overview, so slot 0 alone gives 1000 to
    // 1049, and slots 1 to 7 give 2000 to 2349. No id appears in both archives.
    std::int64_t id = 1000 * (firstSlot + 1);
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        Array packs;
        for (int p = 0; p < 50; ++p, ++id) {
            Array stamps;
            for (int s = 0; s < 12; ++s)
                stamps.push_back(Value(Dictionary{{"id", Value("st" + std::to_string(id) + "_" + std::to_string(s))},
                                                  {"scale", Value(1.0)},
                                                  {"width", Value(240)},
                                                  {"height", Value(240)}}));
            packs.push_back(Value(Dictionary{{"id", Value(static_cast<long long>(id))},
                                             {"name", Value("Pack " + std::to_string(id))},
                                             {"downloadType", Value("AUTO")},
                                             {"backgroundColor", Value("#fafafa")},
                                             {"newMarkDate", Value("2026-01-01T00:00:00+0000")},
                                             {"downloadableDate", Value("2027-01-01T00:00:00+0000")},
                                             {"stamps", Value(stamps)}}));
        }
        // The slot indexes the category table without a check, so the ranges passed in must stay
        // within that table.
        categories.push_back(Value(Dictionary{{"id", Value(SPXCamStampListV2::categoryTable()[static_cast<std::size_t>(slot)])},
                                              {"sectionSummaries", Value(packs)}}));
    }
    return Value(Dictionary{{"categories", Value(categories)}});
}

// Writes the two overview archives once into a home of the benchmark's own.
void prepareArchives() {
    // The static makes the work happen once, however often the benchmarks and main call this. The
    // folder is static as well, so it stays in place for the rest of the run.
    static bool prepared = [] {
        static snapora::bench::BenchFolder folder("snapora-bench-deco");
        const auto& home = folder.path;
        // The home is set before the archive paths are asked for, so that writing and reading use
        // the benchmark's own folder.
        setenv("SNAPORA_HOME", home.c_str(), 1);
        setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
        SPXCamStampModels::registerClasses();
        // First and last slot of each archive: the first holds a single category with 600 stamps,
        // the second the other seven with 4200.
        const int ranges[2][2] = {{0, 0}, {1, 7}};
        for (int category = 0; category < 2; ++category) {
            // The overview goes through the list class before it is archived, so the files hold an
            // encoded model object and not the bare dictionary.
            SPXCamStampListV2 list(overviewOf(ranges[category][0], ranges[category][1]));
            const auto path =
                SPXClient::stampOverviewSerializePathWithUniqueKey(SPXClient::stampOverviewUniqueKeyWithCategory(category));
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            if (!platform::foundation::KeyedArchiver::archiveRootObject_toFile(list, path)) std::abort();
        }
        return true;
    }();
    (void)prepared;
}

// Drops the shared catalogue first; otherwise every call after the first would just get the
// existing object back. The archives must have been prepared, and the process aborts if the stamp
// data did not load, since its time would mean nothing.
void loadModels() {
    SPXPostDecoList::resetSharedObjectForTesting();
    if (!SPXPostDecoList::sharedObject()->isStampDataLoaded()) std::abort();
}

// A keyed archive is itself a property list, so the general reader can parse the same two files
// while the archived objects stay undecoded.
void loadPlain() {
    for (int category = 0; category < 2; ++category) {
        const auto path =
            SPXClient::stampOverviewSerializePathWithUniqueKey(SPXClient::stampOverviewUniqueKeyWithCategory(category));
        auto value = platform::foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
        if (!value) std::abort();
        benchmark::DoNotOptimize(value);
    }
}

void BM_DecoListFirstLoad_8x50x12(benchmark::State& state) {
    prepareArchives();
    for (auto _ : state) loadModels();
}
BENCHMARK(BM_DecoListFirstLoad_8x50x12)->Unit(benchmark::kMillisecond);

void BM_PlainPropertyListRead_Reference(benchmark::State& state) {
    prepareArchives();
    for (auto _ : state) loadPlain();
}
BENCHMARK(BM_PlainPropertyListRead_Reference)->Unit(benchmark::kMillisecond);

// Mean wall-clock seconds per call: 5 runs that take 1.5 s together give 0.3. The number of runs
// must not be 0.
double secondsFor(void (*work)(), int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter may have kept both benchmarks from running, so the archives are made
    // sure of here.
    prepareArchives();
    // The ratio comes from five separate runs of each side and not from the library's results, so
    // it is printed whichever benchmarks were selected.
    const double models = secondsFor(loadModels, 5);
    const double plain = secondsFor(loadPlain, 5);
    std::printf("DecoCatalogue ratio (first catalogue load / plain property-list read): %.2f\n", models / plain);
    return 0;
}
