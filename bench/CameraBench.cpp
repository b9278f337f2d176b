// The camera screen's two hot paths, each beside a reference in the same program:
// - the live preview: frames of the 1280 x 720 preset handed over one at a time (step mode,
//   converted to NV12 by the session) through SPXCamManager and the camera screen's chain for
//   look 38 "Sepia" with vignette 1 at 3:4, counted as they reach the RastelView; the reference
//   is the same camera path with the view as the camera's only target (no look chain);
// - a shot: a 3264 x 2448 still from the shutter through the look chain, the hand-over and the
//   save into the photo library at quality 1.0 with its metadata; the reference writes the same
//   picture plainly through ImageDestination at the same quality and metadata.
// Both ratios are printed after the runs. Runs in a temporary home (SNAPORA_HOME, unless set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "camera/SPXCameraViewController.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXSettings.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelView.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDestination.h"

using namespace platform::graphics;
using platform::capture::CaptureDevice;
using platform::capture::StepFrameSource;
using platform::dispatch::RunLoop;

namespace {

constexpr double kWait = 30;

std::shared_ptr<Bitmap> makeScene(int width, int height) {
    auto ctx = BitmapContext::create(width, height);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {static_cast<CGFloat>(width) / 3, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 30; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % width), static_cast<CGFloat>(i * 97 % height),
                                    width / 8.0f, height / 8.0f));
    }
    return ctx->makeImage();
}

class Owner : public SPXCameraViewControllerDelegate {};

// A camera screen on a step-mode camera at the given preset, appeared and running.
struct Screen {
    std::shared_ptr<StepFrameSource> source = std::make_shared<StepFrameSource>();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXCameraViewController> camera;

    explicit Screen(const char* preset) {
        CaptureDevice::resetForTesting();
        for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo)) {
            device->setFrameSource(source);
        }
        SPXSettings::saveFirstCameraIntroViewShowed();
        SPXSettings::setRatioMode_isSync(1, true);
        SPXCameraStatusManager::resetForTesting();
        auto state = SPXCameraStatusManager::sharedInstance();
        state->setSelectedFilterId(38);
        state->setSelectedVignettingId(1);
        SPXCameraViewController::sessionPresetOverride() = preset;
        camera = SPXCameraViewController::make();
        camera->setDelegate(owner);
        camera->loadViewIfNeeded();
        camera->viewWillAppear(false);
        camera->viewDidAppear(false);
    }
    ~Screen() {
        camera->viewWillDisappear(false);
        camera->viewDidDisappear(false);
        (void)camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(kWait);
    }
    bool ready(const std::shared_ptr<Bitmap>& frame) {
        return camera->camManager() && RunLoop::main().runUntil(
                                           [&] {
                                               source->deliverFrame(frame);
                                               return camera->liveFilterView()->presentedImage() != nullptr;
                                           },
                                           kWait);
    }
    // Hands one frame over and waits until the view has shown a new one. The view shows a frame
    // before the camera lets it go on its processing queue, and the camera drops a frame handed
    // over while the previous one is still there (on a busy machine, often): so the frame is
    // handed over only once that queue has finished the previous one, the end of that frame's
    // own work.
    bool oneFrame(const std::shared_ptr<Bitmap>& frame) {
        RastelRunOnProcessingQueueSync([] {});
        auto before = camera->liveFilterView()->presentedImage();
        if (source->deliverFrame(frame) != platform::capture::FrameDelivery::Delivered) return false;
        return RunLoop::main().runUntil([&] { return camera->liveFilterView()->presentedImage() != before; }, kWait);
    }
};

void BM_PreviewThroughLook(benchmark::State& state) {
    Screen screen(platform::capture::kAVCaptureSessionPreset1280x720);
    auto frame = makeScene(1280, 720);
    if (!screen.ready(frame)) {
        state.SkipWithError("the preview did not start");
        return;
    }
    for (auto _ : state) {
        if (!screen.oneFrame(frame)) state.SkipWithError("a frame did not reach the preview");
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PreviewPassThrough(benchmark::State& state) {
    Screen screen(platform::capture::kAVCaptureSessionPreset1280x720);
    auto frame = makeScene(1280, 720);
    if (!screen.ready(frame)) {
        state.SkipWithError("the preview did not start");
        return;
    }
    // The view as the camera's only target: the camera path without the look chain.
    screen.camera->removeAllTargets();
    screen.camera->camManager()->addTarget(screen.camera->liveFilterView());
    for (auto _ : state) {
        if (!screen.oneFrame(frame)) state.SkipWithError("a frame did not reach the preview");
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShotToSaved(benchmark::State& state) {
    Screen screen(platform::capture::kAVCaptureSessionPresetPhoto);
    auto frame = makeScene(640, 480);
    if (!screen.ready(frame)) {
        state.SkipWithError("the preview did not start");
        return;
    }
    screen.source->setStillFrame(makeScene(3264, 2448));
    for (auto _ : state) {
        screen.camera->handleTakeButton();
        const bool saved = RunLoop::main().runUntil(
            [&] { return !screen.camera->isTakingPicture() && screen.camera->photoSaveQueue()->operationCount() == 0; },
            kWait);
        if (!saved) state.SkipWithError("the shot was not saved");
    }
}

void BM_PlainWrite(benchmark::State& state) {
    auto picture = makeScene(2448, 3264);
    auto image = Image::imageWithCGImage(picture);
    SPXImageMetadataHelper helper;
    auto metadata = helper.createNewImageMetadataWithImage_imageType(image, 0).value_or(platform::foundation::Dictionary{});
    metadata[kImageDestinationLossyCompressionQuality] = 1.0;
    const auto path = std::filesystem::temp_directory_path() / "snapora-camera-bench.jpg";
    for (auto _ : state) {
        auto destination = ImageDestination::createWithData("public.jpeg");
        destination->addImage(picture, metadata);
        if (!destination->finalize()) state.SkipWithError("the picture was not encoded");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(destination->data().data(), 1, destination->data().size(), file);
            std::fclose(file);
        }
    }
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_PreviewThroughLook)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PreviewPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ShotToSaved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints each run and keeps its real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run that stopped on an error has no time worth a ratio.
            if (run.iterations > 0 && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

int main(int argc, char** argv) {
    std::filesystem::path home;
    if (!std::getenv("SNAPORA_HOME")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "snapora-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 2;
        home = pattern;
        setenv("SNAPORA_HOME", pattern.c_str(), 1);
    }
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The real time per iteration of the run whose name begins with prefix (0 when it did not run).
    auto timeOf = [&](const std::string& prefix) {
        for (const auto& [name, time] : reporter.times)
            if (name.rfind(prefix, 0) == 0) return time;
        return 0.0;
    };
    const double look = timeOf("BM_PreviewThroughLook"), plain = timeOf("BM_PreviewPassThrough");
    const double shot = timeOf("BM_ShotToSaved"), write = timeOf("BM_PlainWrite");
    // Frames per second is the inverse of the time per frame.
    if (look > 0 && plain > 0) {
        std::printf("preview frames per second, look chain / pass-through: %.2f (%.1f ms against %.1f ms a frame)\n",
                    plain / look, look, plain);
    } else {
        std::printf("preview frames per second: no ratio (a side did not run)\n");
    }
    if (write > 0 && shot > 0) {
        std::printf("shot-to-saved time / plain write time: %.2f (%.0f ms against %.0f ms); goal within 1.5x: %s\n",
                    shot / write, shot, write, shot / write <= 1.5 ? "met" : "not met");
    } else {
        std::printf("shot-to-saved: no ratio (a side did not run)\n");
    }
    benchmark::Shutdown();
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return 0;
}
