// The beauty screen's slider release on the tour portrait scaled to 1280 x 1280: from the
// release to the new preview on the screen (controller, bridge, tone, photo view), beside the
// bridge alone rendering the same model with the neutral tone pass in the same run. The ratio is
// printed; goals on 2 cores: the screen adds at most 20 % to the render, and the whole release
// stays under the panels' 0.5 s rest.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchThreads.h"
#include "beauty/SPXBeautyImageEditViewController.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXOperationModel.h"
#include "filters/SPXFilterHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"

namespace {

using platform::dispatch::RunLoop;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

constexpr float kSide = 1280;
// Holds "screen" and "bridge", each set after its benchmark's loop. main needs both to print
// anything but "no ratio".
std::map<std::string, double> gSecondsPerIteration;
ImagePtr gPortrait;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws the picture into a square context at scale 1, so 1280 points are 1280 pixels; a portrait
// of another shape is stretched to fill it. Returns null when the file cannot be loaded, which
// makes both benchmarks skip.
ImagePtr portrait1280() {
    auto image = platform::graphics::Image::imageWithContentsOfFile(std::string(SNAPORA_BENCH_RESOURCES) +
                                                                     "/tour/portrait-astronaut.png");
    if (!image) return nullptr;
    platform::graphics::ImageContextScope scope({kSide, kSide}, true, 1);
    image->drawInRect({{0, 0}, {kSide, kSide}});
    return scope.image();
}

// Each benchmark call gets a helper of its own. The cascade folder is set here because recognition
// follows later, in BM_BridgeAlone straight after the image is set.
std::shared_ptr<SPXImageBeautyHelper> makeHelper() {
    auto helper = std::make_shared<SPXImageBeautyHelper>(SPXImageEditUtils::canvasSize());
    helper->setCascadeDirectoryForTesting(std::string(SNAPORA_BENCH_RESOURCES) + "/cosmetic.bundle/harr_files");
    return helper;
}

// Builds the real screen in a window and waits for its first preview before the clock starts, so
// loading and the first render are not part of the release time.
void BM_ScreenSliderRelease(benchmark::State& state) {
    if (!gPortrait) return state.SkipWithError("no portrait");
    SPXImageEditStatusManager::allocInit();
    auto helper = makeHelper();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto& app = platform::ui::Application::sharedApplication();
    app.beginIgnoringInteractionEvents();  // as the router does; the first preview ends it
    auto screen = std::make_shared<SPXBeautyImageEditViewController>(gPortrait, nullptr);
    screen->setBeautyHelper(helper);
    window->setRootViewController(screen);
    screen->loadViewIfNeeded();
    // Nothing else drives the main run loop here, so the benchmark has to run it for the preview
    // to arrive. A false result means the wait ended without one.
    if (!RunLoop::main().runUntil([&] { return screen->renderCount() >= 1; }, 60))
        return state.SkipWithError("no first preview");
    int level = 41;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Read before the action is sent, so that a render finishing during the send is counted as
        // well.
        const int before = screen->renderCount();
        // The value is set first and the touch-up sent by hand, as a finger leaving the slider
        // would do. The level alternates between 41 and 42, so each release asks for a new
        // smoothing level.
        screen->smoothingSlider()->setValue(static_cast<float>(level));
        screen->smoothingSlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        RunLoop::main().runUntil([&] { return screen->renderCount() > before; }, 60);
        level = level == 41 ? 42 : 41;
    }
    if (state.iterations()) gSecondsPerIteration["screen"] = secondsSince(start) / state.iterations();
    // Comes after the time is stored, and lets the helper's pending operations end before the
    // screen and window go out of scope.
    helper->waitUntilAllOperationsAreFinished();
}

void BM_BridgeAlone(benchmark::State& state) {
    if (!gPortrait) return state.SkipWithError("no portrait");
    auto helper = makeHelper();
    helper->setImage(gPortrait);
    // Needs the image set on the line above. Both steps stay outside the clock, leaving only
    // rendering and the tone pass in the loop.
    helper->faceRecognize();
    auto model = std::make_shared<SPXOperationModel>();
    model->setLeftLevel_rightLevel_forOperationType(0, 20, SPXBeautyOperationTypeWhitening);
    int level = 41;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        model->setLeftLevel_rightLevel_forOperationType(0, level, SPXBeautyOperationTypeSmoothing);
        bool done = false;
        helper->applyFilterForOpertion_touchCached_completionBlock(model, false, [&](ImagePtr image, int) {
            // The tone pass runs inside the block and done is set after it, so its cost is part of
            // the bridge's time.
            benchmark::DoNotOptimize(helper->image_tone_saturation_contrast(image, 0, 1, 1));
            done = true;
        });
        RunLoop::main().runUntil([&] { return done; }, 60);
        level = level == 41 ? 42 : 41;
    }
    if (state.iterations()) gSecondsPerIteration["bridge"] = secondsSince(start) / state.iterations();
}

// UseRealTime makes the library measure wall time, which includes waiting in the run loop; CPU
// time of the main thread would miss work done on other threads. MinTime asks for at least two
// seconds of iterations.
BENCHMARK(BM_BridgeAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScreenSliderRelease)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    gPortrait = portrait1280();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& s = gSecondsPerIteration;
    if (!s.count("screen") || !s.count("bridge")) {
        std::printf("BeautyScreen slider release: no ratio\n");
        return 0;
    }
    // Both figures are seconds per iteration, so the units cancel: 240 ms against 200 ms gives
    // 1.2, which still meets the goal. The release limit below is compared in seconds, with 0.5
    // itself not met.
    const double ratio = s.at("screen") / s.at("bridge");
    std::printf("BeautyScreen slider release: %.2f ms vs the bridge alone %.2f ms, ratio %.2f (goal at most 1.2: %s; "
                "under 500 ms: %s)\n",
                s.at("screen") * 1000, s.at("bridge") * 1000, ratio, ratio <= 1.2 ? "met" : "not met",
                s.at("screen") < 0.5 ? "met" : "not met");
    return 0;
}
