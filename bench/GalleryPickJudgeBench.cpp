// The tick of a photo in the gallery's picker, for one 6000 x 4000 PNG whose verdict (can it be
// opened?) is not known yet: how long the main thread is held. Before: the judgement as the tick
// made it, a decode at the grid's thumbnail size on the main thread (SPXGalleryHelper::canOpenAsset
// with no verdict kept), which is also the reference of the run. After: the tick through the
// selection manager, which hands the decode to a background queue and answers at once (the
// verdict is awaited outside the timing, then forgotten). A third line times the tick of a photo
// whose verdict the grid already recorded. The ratios after / before and known / before are
// printed at the end. Runs in a temporary home (SNAPORA_HOME, unless set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "BenchThreads.h"
#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoStore.h"

using namespace platform::graphics;
namespace fs = std::filesystem;

namespace {

std::map<std::string, double> gSecondsPerIteration;

std::shared_ptr<SPXAsset> photo() {
    static const std::shared_ptr<SPXAsset> made = [] {
        const auto root = platform::photos::PhotoStore::defaultRoot();
        fs::create_directories(root);
        auto ctx = BitmapContext::create(6000, 4000);
        auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
        ctx->drawLinearGradient(*sky, {0, 0}, {2000, 4000}, 3);
        for (int i = 0; i < 60; ++i) {
            ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
            ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % 6000), static_cast<CGFloat>(i * 97 % 4000), 600, 400));
        }
        const auto png = PngCodec::encode(*ctx->makeImage());
        std::ofstream(root / "IMG_6000x4000.PNG", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        auto result = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        return std::make_shared<SPXAsset>(result->firstObject(), std::nullopt);
    }();
    return made;
}

void useMultiPick() {
    auto config = std::make_shared<SPXGalleryConfig>();
    config->setCanMultiSelect(true);
    config->setMaxSelectCount(9);
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
}

void BM_TickBeforeDecodeOnTheMainThread(benchmark::State& state) {
    const auto asset = photo();
    double inside = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SPXGalleryHelper::forgetOpenVerdicts();
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        if (!SPXGalleryHelper::canOpenAsset(asset->originalAsset())) state.SkipWithError("the photo did not open");
        inside += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    if (state.iterations() > 0) gSecondsPerIteration["before"] = inside / static_cast<double>(state.iterations());
}

// The main thread's share of a tick: the call; the verdict and the tick it brings are awaited
// outside the timing.
double timedTick(bool forget) {
    const auto asset = photo();
    const auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    manager->resetSelectedAssets();
    asset->setSelected(false);
    if (forget) SPXGalleryHelper::forgetOpenVerdicts();
    bool heard = false;
    const auto t = std::chrono::steady_clock::now();
    const bool now = manager->toggleSelectionOfAsset_fromPicker(asset, nullptr, [&](bool) { heard = true; });
    const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    if (!now) platform::dispatch::RunLoop::main().runUntil([&] { return heard; }, 60);
    return held;
}

void BM_TickAfterJudgedOffTheMainThread(benchmark::State& state) {
    useMultiPick();
    double inside = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double held = timedTick(true);
        state.ResumeTiming();
        inside += held;
    }
    if (state.iterations() > 0) gSecondsPerIteration["after"] = inside / static_cast<double>(state.iterations());
}

void BM_TickOfAPhotoTheGridJudged(benchmark::State& state) {
    useMultiPick();
    timedTick(true);  // the verdict is kept from here on
    double inside = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double held = timedTick(false);
        state.ResumeTiming();
        inside += held;
    }
    if (state.iterations() > 0) gSecondsPerIteration["known"] = inside / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_TickBeforeDecodeOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TickAfterJudgedOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TickOfAPhotoTheGridJudged)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    fs::path home;
    if (!std::getenv("SNAPORA_HOME")) {
        std::string pattern = (fs::temp_directory_path() / "snapora-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 2;
        home = pattern;
        setenv("SNAPORA_HOME", pattern.c_str(), 1);
    }
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double before = gSecondsPerIteration["before"];
    if (before > 0 && gSecondsPerIteration.count("after"))
        std::printf("tick held the main thread, after / before: %.2e\n", gSecondsPerIteration["after"] / before);
    if (before > 0 && gSecondsPerIteration.count("known"))
        std::printf("tick of a photo already judged / before: %.2e\n", gSecondsPerIteration["known"] / before);
    if (!home.empty()) {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return 0;
}
