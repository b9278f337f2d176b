// The GPU pipeline's two workloads beside a CPU reference of the same operations (OpenCV), run
// in the same process so the ratio is what matters:
// - the live chain: a 1280 x 720 camera frame (NV12) converted and turned upright, cropped to
//   3:4, exposed up a third of a stop, recoloured through a lookup look and vignetted; measured
//   as frames per second, each frame waited for until the GPU has finished it;
// - a 12-megapixel still (4000 x 3000) through the same four filters, uploaded and read back.
// The look changes each channel on its own, so the CPU side applies it with cv::LUT and computes
// the same colours as the 3-D lookup image does on the GPU. On a machine without a GPU the
// pipeline runs on Mesa's llvmpipe; the ratio then compares two CPU paths.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/RastelContext.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "gpu/RastelVideoCamera.h"
#include "gpu/RastelVignetteFilter.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/graphics/Bitmap.h"

namespace {

using platform::graphics::Bitmap;
using platform::gl::MediaTime;
using platform::gl::PixelBuffer;

constexpr int kLiveWidth = 1280, kLiveHeight = 720;
constexpr int kStillWidth = 4000, kStillHeight = 3000;
constexpr float kExposure = 0.33f;
// The crop keeps the middle three quarters of the upright frame's height (a 3:4 frame from 9:16).
const platform::graphics::Rect kCropRegion(0.0f, 0.125f, 1.0f, 0.75f);

// Seconds per iteration of each workload, for the ratios printed at the end.
std::map<std::string, double> gSecondsPerIteration;

// The look, one curve per channel: warmer reds, cooler blues, slightly lifted greens.
double lookCurve(int channel, double v) {
    switch (channel) {
    case 0: return std::pow(v, 0.85);        // red
    case 1: return 0.04 + 0.96 * v;          // green
    default: return std::pow(v, 1.15);       // blue
    }
}

// The look as a 512 x 512 lookup image: 8 x 8 tiles of 64 x 64, tile n for blue level n, red
// along x and green along y.
std::shared_ptr<Bitmap> lookImage() {
    std::vector<std::uint8_t> bytes(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int tile = (y / 64) * 8 + x / 64;
            const double red = (x % 64) / 63.0, green = (y % 64) / 63.0, blue = tile / 63.0;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * 512 + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(255 * lookCurve(2, blue)));
            p[1] = static_cast<std::uint8_t>(std::lround(255 * lookCurve(1, green)));
            p[2] = static_cast<std::uint8_t>(std::lround(255 * lookCurve(0, red)));
            p[3] = 255;
        }
    }
    return Bitmap::create(512, 512, Bitmap::Format::ARGB32, std::move(bytes));
}

// The look as a cv::LUT table for B, G, R(, A) channels.
cv::Mat lookTable(int channels) {
    cv::Mat table(1, 256, CV_8UC(channels));
    for (int i = 0; i < 256; ++i) {
        auto* entry = table.ptr<std::uint8_t>(0) + i * channels;
        entry[0] = cv::saturate_cast<std::uint8_t>(255 * lookCurve(2, i / 255.0));
        entry[1] = cv::saturate_cast<std::uint8_t>(255 * lookCurve(1, i / 255.0));
        entry[2] = cv::saturate_cast<std::uint8_t>(255 * lookCurve(0, i / 255.0));
        if (channels == 4) entry[3] = static_cast<std::uint8_t>(i);
    }
    return table;
}

// The vignette's factor per pixel (default centre, start 0.3, end 0.75, black), as 8-bit.
cv::Mat vignetteMask(int width, int height, int channels) {
    cv::Mat mask(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y) {
        auto* row = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            const double t = std::clamp((std::hypot(dx, dy) - 0.3) / (0.75 - 0.3), 0.0, 1.0);
            const auto keep = static_cast<std::uint8_t>(std::lround(255 * (1 - t * t * (3 - 2 * t))));
            for (int c = 0; c < channels; ++c) row[x * channels + c] = (channels == 4 && c == 3) ? 255 : keep;
        }
    }
    return mask;
}

// A picture for the camera and the still: colour ramps, so every table entry is exercised.
std::shared_ptr<Bitmap> scene(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(255 * x / width);
            p[1] = static_cast<std::uint8_t>(255 * y / height);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = 255;
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// The four filters, connected: crop -> exposure -> lookup (look picture on its second input) ->
// vignette. Frames finished by the vignette are counted.
struct FilterChain {
    std::shared_ptr<RastelCropFilter> crop = RastelMake<RastelCropFilter>(kCropRegion);
    std::shared_ptr<RastelExposureFilter> exposure = RastelMake<RastelExposureFilter>();
    std::shared_ptr<RastelLookupFilter> lookup = RastelMake<RastelLookupFilter>();
    std::shared_ptr<RastelPicture> look = RastelPicture::initWithCGImage(lookImage());
    std::shared_ptr<RastelVignetteFilter> vignette = RastelMake<RastelVignetteFilter>();

    std::mutex mutex;
    std::condition_variable finished;
    long framesDone = 0;

    FilterChain() {
        exposure->setExposure(kExposure);
        crop->addTarget(exposure);
        exposure->addTarget(lookup);
        look->addTarget(lookup);  // index 1
        look->processImage();
        lookup->addTarget(vignette);
        vignette->setFrameProcessingCompletionBlock([this](const std::shared_ptr<RastelOutput>&, MediaTime) {
            std::lock_guard lock(mutex);
            ++framesDone;
            finished.notify_all();
        });
    }
    bool waitForFrames(long count) {
        std::unique_lock lock(mutex);
        return finished.wait_for(lock, std::chrono::seconds(30), [&] { return framesDone >= count; });
    }
};

// Waits until the GPU has executed everything queued so far.
void finishGPU() {
    RastelRunOnProcessingQueueSync([] { glFinish(); });
}

bool skipWithoutGL(benchmark::State& state) {
    if (auto reason = platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError(("OpenGL ES is unavailable: " + *reason).c_str());
        return true;
    }
    return false;
}

void record(benchmark::State& state, const std::string& name, double seconds) {
    if (state.iterations() > 0) gSecondsPerIteration[name] = seconds / static_cast<double>(state.iterations());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- The live chain ----

void BM_LiveChain1280x720_GPU(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    platform::capture::CaptureDevice::resetForTesting();
    auto camera = RastelVideoCamera::initWithSessionPreset_cameraPosition(
        platform::capture::kAVCaptureSessionPreset1280x720, platform::capture::CaptureDevicePosition::Back);
    if (!camera) {
        state.SkipWithError("no camera");
        return;
    }
    auto step = std::make_shared<platform::capture::StepFrameSource>();
    camera->inputCamera()->setFrameSource(step);
    camera->setOutputImageOrientation(1);
    FilterChain chain;
    camera->addTarget(chain.crop);
    camera->startCameraCapture();
    auto frame = platform::capture::YCbCrConverter::pixelBufferFromBitmap(
        *scene(kLiveWidth, kLiveHeight), platform::gl::PixelFormat::YCbCr420BiPlanarFullRange,
        platform::capture::YCbCrMatrix::ITU_R_709_2);

    long frames = 0;
    // One frame before timing: programs linked, framebuffers in the cache.
    step->deliverPixelBuffer(frame, MediaTime::make(frames, 30));
    if (!chain.waitForFrames(++frames)) state.SkipWithError("the chain delivered no frame");
    finishGPU();

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A frame only goes in once the previous one is through: none is dropped.
        step->deliverPixelBuffer(frame, MediaTime::make(frames, 30));
        if (!chain.waitForFrames(++frames)) {
            state.SkipWithError("a frame did not come through");
            break;
        }
        finishGPU();
    }
    record(state, "live GPU", secondsSince(start));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    camera->stopCameraCapture();
}
BENCHMARK(BM_LiveChain1280x720_GPU)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveChain1280x720_OpenCVReference(benchmark::State& state) {
    // The same frame as NV12 bytes: luma rows, then the interleaved chroma rows.
    auto frame = platform::capture::YCbCrConverter::pixelBufferFromBitmap(
        *scene(kLiveWidth, kLiveHeight), platform::gl::PixelFormat::YCbCr420BiPlanarFullRange,
        platform::capture::YCbCrMatrix::ITU_R_709_2);
    cv::Mat nv12(kLiveHeight * 3 / 2, kLiveWidth, CV_8UC1);
    for (int y = 0; y < kLiveHeight; ++y) {
        std::memcpy(nv12.ptr(y), frame->baseAddressOfPlane(0) + y * frame->bytesPerRowOfPlane(0), kLiveWidth);
    }
    for (int y = 0; y < kLiveHeight / 2; ++y) {
        std::memcpy(nv12.ptr(kLiveHeight + y), frame->baseAddressOfPlane(1) + y * frame->bytesPerRowOfPlane(1),
                    kLiveWidth);
    }
    const cv::Rect crop(0, static_cast<int>(kLiveWidth * kCropRegion.origin.y), kLiveHeight,
                        static_cast<int>(kLiveWidth * kCropRegion.size.height));
    const cv::Mat table = lookTable(3);
    const cv::Mat mask = vignetteMask(crop.width, crop.height, 3);
    const double gain = std::pow(2.0, kExposure);
    cv::Mat bgr, upright, exposed, looked, out;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::cvtColor(nv12, bgr, cv::COLOR_YUV2BGR_NV12);
        cv::rotate(bgr, upright, cv::ROTATE_90_CLOCKWISE);
        upright(crop).convertTo(exposed, CV_8UC3, gain);
        cv::LUT(exposed, table, looked);
        cv::multiply(looked, mask, out, 1.0 / 255);
        benchmark::DoNotOptimize(out.data);
    }
    record(state, "live CPU", secondsSince(start));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveChain1280x720_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The 12-megapixel still ----

void BM_Still12MP_GPU(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    auto still = scene(kStillWidth, kStillHeight);
    FilterChain chain;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto picture = RastelPicture::initWithCGImage(still);
        picture->addTarget(chain.crop);
        chain.vignette->useNextFrameForImageCapture();
        // A still on each input: the lookup draws once it holds both.
        chain.look->processImage();
        picture->processImage();
        auto filtered = chain.vignette->newCGImageFromCurrentlyProcessedOutput();
        if (!filtered) {
            state.SkipWithError("the still came back empty");
            break;
        }
        benchmark::DoNotOptimize(filtered->data());
        picture->removeAllTargets();
    }
    record(state, "still GPU", secondsSince(start));
}
BENCHMARK(BM_Still12MP_GPU)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Still12MP_OpenCVReference(benchmark::State& state) {
    auto still = scene(kStillWidth, kStillHeight);
    const cv::Mat bgra(kStillHeight, kStillWidth, CV_8UC4, const_cast<std::uint8_t*>(still->data()), still->bytesPerRow());
    const cv::Rect crop(0, static_cast<int>(kStillHeight * kCropRegion.origin.y), kStillWidth,
                        static_cast<int>(kStillHeight * kCropRegion.size.height));
    const cv::Mat table = lookTable(4);
    const cv::Mat mask = vignetteMask(crop.width, crop.height, 4);
    const double gain = std::pow(2.0, kExposure);
    cv::Mat exposed, looked, out;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bgra(crop).convertTo(exposed, CV_8UC4, gain);
        cv::LUT(exposed, table, looked);
        cv::multiply(looked, mask, out, 1.0 / 255);
        benchmark::DoNotOptimize(out.data);
    }
    record(state, "still CPU", secondsSince(start));
}
BENCHMARK(BM_Still12MP_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void printRatio(const char* what, const char* gpuKey, const char* cpuKey) {
    const auto gpu = gSecondsPerIteration.find(gpuKey), cpu = gSecondsPerIteration.find(cpuKey);
    if (gpu == gSecondsPerIteration.end() || cpu == gSecondsPerIteration.end()) {
        std::printf("GpuPipeline %s: no ratio (a side did not run)\n", what);
        return;
    }
    std::printf("GpuPipeline %s: GPU %.2f ms, OpenCV %.2f ms, GPU time / OpenCV time = %.2f\n", what,
                gpu->second * 1000, cpu->second * 1000, gpu->second / cpu->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("live chain 1280x720 per frame", "live GPU", "live CPU");
    printRatio("12-megapixel still", "still GPU", "still CPU");
    benchmark::Shutdown();
    return 0;
}
