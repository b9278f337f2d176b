// The filter tools' renders through SPXImageFilterHelper's queues against the same engine still
// runs called directly (the reference in the same program): the editor's re-render after a slider
// move (a 1280 x 960 photo, look 46 at opacity 60 with brightness 30) and the fill of 55 strip
// thumbnails from an empty cache (the strip's jobs on its thumbnail queue against the helper's
// thumbnail renders of every look in a loop). The ratios (the queues' overhead) are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXStaticFilterTableView.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"

using namespace platform::graphics;
using platform::dispatch::RunLoop;

namespace {

// Average seconds per iteration. The keys are plain strings that main repeats, so a renamed key
// must change in both places or its ratio is reported as not run. A repeated run of a benchmark
// overwrites its earlier value.
std::map<std::string, double> gSeconds;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws a gradient with 30 translucent ellipses whose places and colours follow from i alone, so
// every call with the same size gives the same picture to both sides of a comparison.
std::shared_ptr<Image> photo(int width, int height) {
    auto ctx = BitmapContext::create(width, height);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.8f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {static_cast<CGFloat>(width) / 2, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 30; ++i) {
        ctx->setFillColor(Color::rgb((i * 37 % 100) / 100.0f, (i * 53 % 100) / 100.0f, 0.5f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % width), static_cast<CGFloat>(i * 97 % height),
                                    width / 10.0f, height / 12.0f));
    }
    return Image::imageWithCGImage(ctx->makeImage(), 1);
}

// Every look in id order; look 46 also at row 55 with the slider's values.
class Catalogue : public SPXImageFilterHelper::Catalogue {
public:
    // Rows 0 to 55: the first 55 stand for the look with their own number, and the last repeats
    // look 46.
    int numberOfFilters() const override { return 56; }
    std::optional<SPXImageFilterHelper::Row> filterModelAtIndex(int row) const override {
        if (row < 0 || row > 55) return std::nullopt;
        // Row 10 gives look 10, row 55 gives look 46.
        return SPXImageFilterHelper::Row{row == 55 ? 46 : row, 0};
    }
    // No look has values of its own here; the brightness and opacity being measured are passed as
    // arguments in each call.
    SPXImageFilterHelper::ManualValues manualValuesForFilterID(int) const override { return {}; }
};

// Made on first use and then shared by both re-render benchmarks and the direct thumbnail fill, so
// its setup is paid once and outside their clocks. The queued fill makes its own helper because it
// needs the real catalogue.
std::shared_ptr<SPXImageFilterHelper> helper() {
    static std::shared_ptr<SPXImageFilterHelper> made = [] {
        auto h = std::make_shared<SPXImageFilterHelper>(std::make_shared<Catalogue>());
        h->initialSettings();
        auto source = photo(1280, 960);
        h->setOriginalImage(source);
        h->setThumbnailImage(source);
        return h;
    }();
    return made;
}

// Renders one at a time: the next request goes out after the wait for the previous one, so an
// iteration holds a full round trip through the queue.
void BM_SliderRerender_Queued(benchmark::State& state) {
    auto h = helper();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool done = false;
        // Row 55 is look 46, with 30 and 60 as brightness and opacity. The direct benchmark passes
        // the same values for look 46, and the two calls must stay in step for the ratio to show
        // only the queue's cost.
        h->applyFilterWithIndex_completion(55, 30, 0, 0, 60, [&](const std::shared_ptr<Image>& image) {
            benchmark::DoNotOptimize(image);
            done = true;
        }, nullptr, false);
        // Keeps the main run loop turning while it waits, for at most 60 seconds.
        RunLoop::main().runUntil([&] { return done; }, 60);
    }
    if (state.iterations() > 0) gSeconds["rerender queued"] = secondsSince(start) / state.iterations();
}
BENCHMARK(BM_SliderRerender_Queued)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_SliderRerender_Direct(benchmark::State& state) {
    auto h = helper();
    // Takes the helper's own original image, so both sides render the same source.
    auto source = h->originalImage();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(h->applyFilterWithFilterID_patternID_sourceImage(46, 0, source, 30, 0, 0, 60, nullptr));
    if (state.iterations() > 0) gSeconds["rerender direct"] = secondsSince(start) / state.iterations();
}
BENCHMARK(BM_SliderRerender_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_ThumbnailFill_Queued(benchmark::State& state) {
    // The editor strip's own thumbnail jobs for 55 cells of the real catalogue, from an empty cache.
    auto manager = std::make_shared<SPXFilterManager>();
    // The helper's catalogue is built from the same manager that the strip gets below, so a row
    // means the same look to both.
    auto h = std::make_shared<SPXImageFilterHelper>(
        SPXImageFilterHelper::catalogueWithFilterManager(manager, std::make_shared<SPXFilterManualRecord>()));
    h->initialSettings();
    auto source = photo(1280, 960);
    auto strip = SPXStaticFilterTableView::create(Rect(0, 0, 320, 90), {});
    strip->setCatalogue(manager);
    strip->setFilterHelper(h);
    // The jobs are given references to these views, so the vector has to keep them alive until the
    // queue has finished.
    std::vector<std::shared_ptr<SPXFilterSelectionContentView>> cells;
    for (int row = 0; row < 55; ++row) {
        cells.push_back(SPXFilterSelectionContentView::create(Rect(0, 0, 65, 65)));
        // The cell carries the same row that is later passed with its job, so the view and the
        // request agree.
        cells.back()->setContentIndex(static_cast<std::uint32_t>(row));
    }
    // Sums only the parts between start and secondsSince. The library's own figure for this
    // benchmark also includes setThumbnailImage, so it can be higher than the time used for the
    // ratio.
    double seconds = 0;
    for (auto _ : state) {
        h->setThumbnailImage(source);  // empties the cache
        const auto start = std::chrono::steady_clock::now();
        // All 55 jobs are queued before the wait, so the time runs from the first request to the
        // end of the last job and isn't a sum of single renders.
        for (int row = 0; row < 55; ++row) strip->applyThumbnailAtView_atFilterIndex(*cells[row], row);
        (void)h->thumbnailOperationQueue()->waitUntilAllOperationsAreFinished(120);
        RunLoop::main().runUntil([&] { return cells.back()->imageView()->image() != nullptr; }, 10);
        seconds += secondsSince(start);
    }
    if (state.iterations() > 0) gSeconds["thumbnails queued"] = seconds / state.iterations();
}
BENCHMARK(BM_ThumbnailFill_Queued)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Uses the shared helper with its simple catalogue, where rows 0 to 54 are the looks with the same
// numbers. The renders run one after the other on this thread, with no slider changes and opacity
// 100.
void BM_ThumbnailFill_Direct(benchmark::State& state) {
    auto h = helper();
    auto source = photo(1280, 960);
    double seconds = 0;
    for (auto _ : state) {
        // Set again in every iteration to empty the cache, and before the clock starts, as in the
        // queued fill. Otherwise later iterations could find finished thumbnails and measure no
        // rendering.
        h->setThumbnailImage(source);
        const auto start = std::chrono::steady_clock::now();
        for (int id = 0; id < 55; ++id)
            benchmark::DoNotOptimize(h->applyThumbnailFilterWithIndex(id, 0, 0, 0, 100, nullptr));
        seconds += secondsSince(start);
    }
    if (state.iterations() > 0) gSeconds["thumbnails direct"] = seconds / state.iterations();
}
BENCHMARK(BM_ThumbnailFill_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 lets a value already in the environment win. It is set before a benchmark runs,
    // so the filters find their resources from the first lookup.
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& s = gSeconds;
    // Prints one comparison from two keys of gSeconds: 12 ms queued against 10 ms direct gives
    // 1.20, a fifth more time through the queue. If a command-line filter left out either side, it
    // says so instead of dividing.
    auto ratio = [&](const char* what, const char* queued, const char* direct) {
        if (s.count(queued) && s.count(direct))
            std::printf("FilterSelection %s: queued %.1f ms, direct %.1f ms, queued / direct = %.2f\n", what,
                        s.at(queued) * 1000, s.at(direct) * 1000, s.at(queued) / s.at(direct));
        else
            std::printf("FilterSelection %s: no ratio (a side did not run)\n", what);
    };
    ratio("re-render after a slider move", "rerender queued", "rerender direct");
    ratio("55 strip thumbnails", "thumbnails queued", "thumbnails direct");
    benchmark::Shutdown();
    return 0;
}
