// The GPU pipeline's workloads beside a CPU reference doing the same work (OpenCV, on all the
// program's threads with cv::parallel_for_), run in the same process so the ratio is what
// matters:
// - the live chain: a 1280 x 720 camera frame (NV12) converted and turned upright, cropped to
//   3:4, exposed up a third of a stop, recoloured through a lookup look and vignetted; measured
//   as frames per second, each frame waited for until the GPU has finished it;
// - a 12-megapixel still (4000 x 3000) through the same four filters, uploaded and read back;
//   besides its time it reports the time and minor page faults of the first and second still and
//   the faults of each later one (a repeated still of the same size should map no new memory),
//   and its own peak memory with the growth over what was resident before it (PeakMemory);
// - the whole still road: a 4000 x 3000 JPEG decoded, through the look, read back and encoded at
//   quality 1.0 with metadata.
// The CPU side does what the shaders do, pixel by pixel: exposure, the trilinear lookup in the
// same 512 x 512 look image (two bilinear samples in neighbouring blue tiles, mixed), the
// vignette computed from each pixel's distance to the centre, four channels, every pass rounded
// to 8 bits as a framebuffer stores it, into output memory taken the way the GPU side takes its
// read-back (the pixel memory pool). On a machine without a GPU the pipeline runs on Mesa's
// llvmpipe; the ratio then compares two CPU paths. Threads: bench/BenchThreads.h.
// SNAPORA_BENCH_NO_POOL=1 keeps no idle pixel memory (pool capacity 0), to compare the allocator
// alone with the pool (the numbers in platform/README.md).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchThreads.h"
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
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PixelMemory.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::PixelMemory;
using platform::gl::MediaTime;
using platform::gl::PixelBuffer;

constexpr int kLiveWidth = 1280, kLiveHeight = 720;
constexpr int kStillWidth = 4000, kStillHeight = 3000;
constexpr float kExposure = 0.33f;
constexpr float kVignetteStart = 0.3f, kVignetteEnd = 0.75f;
// The crop keeps the middle three quarters of the upright frame's height (a 3:4 frame from 9:16).
const platform::graphics::Rect kCropRegion(0.0f, 0.125f, 1.0f, 0.75f);

// Seconds per iteration of each workload, for the ratios printed at the end.
std::map<std::string, double> gSecondsPerIteration;
// The still's memory figures, for the goals printed at the end.
double gStillFaultsPerRun = -1, gStillPeakGrowthMB = -1, gStillImageMB = 0;

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes; -1 when it cannot be read.
double statusMegabytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    double megabytes = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            megabytes = std::strtod(line + length + 1, nullptr) / 1024.0;
            break;
        }
    }
    std::fclose(status);
    return megabytes;
}

double peakMegabytes() {
    if (const double peak = statusMegabytes("VmHWM"); peak >= 0) return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The peak memory of one benchmark: the kernel's resident high-water mark is reset before the
// first of its runs (writing 5 to clear_refs), so the peak is this benchmark's own, and its
// growth over the memory resident at that moment is what the benchmark's work added (the
// process's libraries and the GL driver's first context excluded). Memory an earlier benchmark
// in the same process freed and the allocator kept is reused without growth: for a fair
// figure, run each benchmark alone (--benchmark_filter).
struct PeakMemory {
    double startMegabytes = 0;
    bool reset = false;

    PeakMemory() {
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            reset = std::fputs("5", refs) >= 0;
            reset = std::fclose(refs) == 0 && reset;
        }
        startMegabytes = statusMegabytes("VmRSS");
    }
    void report(benchmark::State& state) const {
        state.counters["peak_MB"] = peakMegabytes();
        // Without the reset the high-water mark may be an earlier benchmark's: no growth then.
        if (reset && startMegabytes >= 0) state.counters["peak_growth_MB"] = peakMegabytes() - startMegabytes;
    }
};

// The look, one curve per channel: warmer reds, cooler blues, slightly lifted greens.
double lookCurve(int channel, double v) {
    switch (channel) {
    case 0: return std::pow(v, 0.85);        // red
    case 1: return 0.04 + 0.96 * v;          // green
    default: return std::pow(v, 1.15);       // blue
    }
}

// The look as a 512 x 512 lookup image (B, G, R, A bytes): 8 x 8 tiles of 64 x 64, tile n for
// blue level n, red along x and green along y.
std::vector<std::uint8_t> lookBytes() {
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
    return bytes;
}

std::shared_ptr<Bitmap> lookImage() { return Bitmap::create(512, 512, Bitmap::Format::ARGB32, lookBytes()); }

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

// ---- The CPU side of the look ----

// What an 8-bit framebuffer keeps of a shader's value.
inline float stored(float v) { return std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }

// GL_LINEAR sampling of the 512 x 512 look at texture position (s, t): B, G, R into out.
inline void sampleLook(const std::uint8_t* look, float s, float t, float out[3]) {
    const float x = s * 512.0f - 0.5f, y = t * 512.0f - 0.5f;
    const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, 511), y0 = std::clamp(static_cast<int>(std::floor(y)), 0, 511);
    const int x1 = std::min(x0 + 1, 511), y1 = std::min(y0 + 1, 511);
    const float fx = x - std::floor(x), fy = y - std::floor(y);
    const std::uint8_t* p00 = look + (y0 * 512 + x0) * 4;
    const std::uint8_t* p10 = look + (y0 * 512 + x1) * 4;
    const std::uint8_t* p01 = look + (y1 * 512 + x0) * 4;
    const std::uint8_t* p11 = look + (y1 * 512 + x1) * 4;
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = (top + (bottom - top) * fy) / 255.0f;
    }
}

// The look's passes over rows [begin, end) of a BGRA picture into out: exposure, the trilinear
// lookup and the vignette (u, v are the pixel centre's texture coordinates in the output).
void applyLookRows(const cv::Mat& in, cv::Mat& out, const std::uint8_t* look, int begin, int end) {
    const float gain = std::pow(2.0f, kExposure);
    const float du = 1.0f / out.cols, dv = 1.0f / out.rows;
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* source = in.ptr<std::uint8_t>(y);
        std::uint8_t* target = out.ptr<std::uint8_t>(y);
        const float v = (y + 0.5f) * dv - 0.5f;
        for (int x = 0; x < out.cols; ++x) {
            const std::uint8_t* p = source + 4 * x;
            // Exposure.
            const float b = stored(p[0] / 255.0f * gain), g = stored(p[1] / 255.0f * gain), r = stored(p[2] / 255.0f * gain);
            // Lookup: the two blue tiles around b, red and green within each.
            const float blue = b * 63.0f;
            const float tiles[2] = {std::floor(blue), std::ceil(blue)};
            float colours[2][3];
            for (int i = 0; i < 2; ++i) {
                const float row = std::floor(tiles[i] / 8.0f), column = tiles[i] - row * 8.0f;
                sampleLook(look, column * 0.125f + 0.5f / 512.0f + (0.125f - 1.0f / 512.0f) * r,
                           row * 0.125f + 0.5f / 512.0f + (0.125f - 1.0f / 512.0f) * g, colours[i]);
            }
            const float f = blue - tiles[0];
            float looked[3];
            for (int c = 0; c < 3; ++c) looked[c] = stored(colours[0][c] + (colours[1][c] - colours[0][c]) * f);
            // Vignette towards black.
            const float u = (x + 0.5f) * du - 0.5f;
            const float t = std::clamp((std::sqrt(u * u + v * v) - kVignetteStart) / (kVignetteEnd - kVignetteStart), 0.0f, 1.0f);
            const float keep = 1.0f - t * t * (3.0f - 2.0f * t);
            std::uint8_t* q = target + 4 * x;
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::nearbyint(stored(looked[c] * keep) * 255.0f));
            q[3] = p[3];
        }
    }
}

// The look over a whole BGRA picture on all the program's threads.
void applyLook(const cv::Mat& in, cv::Mat& out, const std::uint8_t* look) {
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& rows) {
        applyLookRows(in, out, look, rows.start, rows.end);
    });
}

// Output memory taken as the GPU side takes its read-back's.
cv::Mat freshOutput(int width, int height, PixelMemory& memory) {
    memory = Bitmap::allocatePixels(width, height, Bitmap::Format::ARGB32);
    return cv::Mat(height, width, CV_8UC4, memory.data(), static_cast<std::size_t>(width) * 4);
}

// ---- The GPU side ----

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
    // One still through the chain, read back.
    std::shared_ptr<const Bitmap> filter(const std::shared_ptr<const Bitmap>& still) {
        auto picture = RastelPicture::initWithCGImage(still);
        picture->addTarget(crop);
        vignette->useNextFrameForImageCapture();
        // A still on each input: the lookup draws once it holds both.
        look->processImage();
        picture->processImage();
        auto filtered = vignette->newCGImageFromCurrentlyProcessedOutput();
        picture->removeAllTargets();
        return filtered;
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

// Times and faults of the first and the second run of a workload, then of each later one.
struct FirstAndLater {
    long faultsBefore = minorPageFaults();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double firstMilliseconds = 0, secondMilliseconds = 0;
    long firstFaults = 0, secondFaults = 0;
    long laterFaultsStart = 0;
    int runs = 0;

    void runDone() {
        const long faults = minorPageFaults() - faultsBefore;
        const double milliseconds = secondsSince(start) * 1000;
        if (++runs == 1) {
            firstMilliseconds = milliseconds;
            firstFaults = faults;
        } else {
            secondMilliseconds = milliseconds;
            secondFaults = faults;
        }
        faultsBefore = laterFaultsStart = minorPageFaults();
        start = std::chrono::steady_clock::now();
    }
    void report(benchmark::State& state) const {
        state.counters["first_ms"] = firstMilliseconds;
        state.counters["first_faults"] = static_cast<double>(firstFaults);
        state.counters["second_ms"] = secondMilliseconds;
        state.counters["second_faults"] = static_cast<double>(secondFaults);
        const auto later = static_cast<double>(minorPageFaults() - laterFaultsStart);
        state.counters["faults_per_run"] = state.iterations() > 0 ? later / static_cast<double>(state.iterations()) : 0;
    }
};

// ---- The live chain ----

std::shared_ptr<PixelBuffer> liveFrame() {
    return platform::capture::YCbCrConverter::pixelBufferFromBitmap(
        *scene(kLiveWidth, kLiveHeight), platform::gl::PixelFormat::YCbCr420BiPlanarFullRange,
        platform::capture::YCbCrMatrix::ITU_R_709_2);
}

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
    auto frame = liveFrame();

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
    auto frame = liveFrame();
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
    const std::vector<std::uint8_t> look = lookBytes();
    cv::Mat bgra, upright, out(crop.height, crop.width, CV_8UC4);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::cvtColor(nv12, bgra, cv::COLOR_YUV2BGRA_NV12);
        cv::rotate(bgra, upright, cv::ROTATE_90_CLOCKWISE);
        applyLook(upright(crop), out, look.data());
        benchmark::DoNotOptimize(out.data);
    }
    record(state, "live CPU", secondsSince(start));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveChain1280x720_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The 12-megapixel still ----

void BM_Still12MP_GPU(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    static const PeakMemory peak;  // from the first of the runs the library makes
    std::shared_ptr<const Bitmap> still = scene(kStillWidth, kStillHeight);
    FilterChain chain;
    FirstAndLater figures;
    // Two stills before timing: the first makes everything, the second shows what a repeat costs.
    for (int i = 0; i < 2; ++i) {
        if (!chain.filter(still)) {
            state.SkipWithError("the still came back empty");
            return;
        }
        figures.runDone();
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto filtered = chain.filter(still);
        if (!filtered) {
            state.SkipWithError("the still came back empty");
            break;
        }
        benchmark::DoNotOptimize(filtered->data());
    }
    record(state, "still GPU", secondsSince(start));
    figures.report(state);
    peak.report(state);
    state.counters["image_MB"] = (still->dataSize() + kStillWidth * kStillHeight * 3.0) / (1024.0 * 1024.0);
    gStillFaultsPerRun = state.counters["faults_per_run"];
    if (state.counters.count("peak_growth_MB")) gStillPeakGrowthMB = state.counters["peak_growth_MB"];
    gStillImageMB = state.counters["image_MB"];
}
BENCHMARK(BM_Still12MP_GPU)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Still12MP_OpenCVReference(benchmark::State& state) {
    static const PeakMemory peak;  // from the first of the runs the library makes
    auto still = scene(kStillWidth, kStillHeight);
    const cv::Mat bgra(kStillHeight, kStillWidth, CV_8UC4, const_cast<std::uint8_t*>(still->data()), still->bytesPerRow());
    const cv::Rect crop(0, static_cast<int>(kStillHeight * kCropRegion.origin.y), kStillWidth,
                        static_cast<int>(kStillHeight * kCropRegion.size.height));
    const std::vector<std::uint8_t> look = lookBytes();
    FirstAndLater figures;
    auto filter = [&] {
        PixelMemory memory;
        cv::Mat out = freshOutput(crop.width, crop.height, memory);
        applyLook(bgra(crop), out, look.data());
        benchmark::DoNotOptimize(out.data);
    };
    for (int i = 0; i < 2; ++i) {
        filter();
        figures.runDone();
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) filter();
    record(state, "still CPU", secondsSince(start));
    figures.report(state);
    peak.report(state);
}
BENCHMARK(BM_Still12MP_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---- The whole still road ----

// A 4000 x 3000 photo-like JPEG: smooth gradients with hard-edged shapes over them.
const platform::foundation::Data& stillJpeg() {
    using namespace platform::graphics;
    static const platform::foundation::Data data = [] {
        auto ctx = BitmapContext::create(kStillWidth, kStillHeight);
        auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
        ctx->drawLinearGradient(*sky, {0, 0}, {kStillWidth / 3.0f, static_cast<CGFloat>(kStillHeight)}, 3);
        for (int i = 0; i < 60; ++i) {
            ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
            ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % kStillWidth), static_cast<CGFloat>(i * 97 % kStillHeight), 300, 200));
        }
        return *JpegCodec::encode(*ctx->makeImage(), 0.9f);
    }();
    return data;
}

const platform::foundation::Dictionary& saveMetadata() {
    static const platform::foundation::Dictionary metadata{
        {"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", "2015:07:01 12:00:00"}}},
        {"{TIFF}", platform::foundation::Dictionary{{"Software", "snapora bench"}}},
    };
    return metadata;
}

// Encodes a filtered still as the save path does.
bool saveStill(const Bitmap& filtered) {
    auto jpeg = platform::graphics::JpegCodec::encode(filtered, 1.0f);
    if (!jpeg) return false;
    auto withMetadata = platform::graphics::ImageMetadata::write(*jpeg, saveMetadata());
    benchmark::DoNotOptimize(withMetadata);
    return true;
}

void BM_StillRoad12MP_GPU(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    static const PeakMemory peak;  // from the first of the runs the library makes
    const auto& jpeg = stillJpeg();
    FilterChain chain;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::shared_ptr<const Bitmap> decoded = platform::graphics::JpegCodec::decode(jpeg.data(), jpeg.size());
        auto filtered = decoded ? chain.filter(decoded) : nullptr;
        if (!filtered || !saveStill(*filtered)) {
            state.SkipWithError("the still road failed");
            break;
        }
    }
    record(state, "road GPU", secondsSince(start));
    peak.report(state);
}
BENCHMARK(BM_StillRoad12MP_GPU)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same road on the CPU: the same libjpeg-turbo decode and encode, the look by OpenCV.
void BM_StillRoad12MP_OpenCVReference(benchmark::State& state) {
    const auto& jpeg = stillJpeg();
    const std::vector<std::uint8_t> look = lookBytes();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto decoded = platform::graphics::JpegCodec::decode(jpeg.data(), jpeg.size());
        if (!decoded) {
            state.SkipWithError("the decode failed");
            break;
        }
        const cv::Mat in(decoded->height(), decoded->width(), CV_8UC4, const_cast<std::uint8_t*>(decoded->data()),
                         decoded->bytesPerRow());
        const cv::Rect crop(0, static_cast<int>(decoded->height() * kCropRegion.origin.y), decoded->width(),
                            static_cast<int>(decoded->height() * kCropRegion.size.height));
        PixelMemory memory;
        cv::Mat out = freshOutput(crop.width, crop.height, memory);
        applyLook(in(crop), out, look.data());
        auto filtered = Bitmap::createWithMemory(crop.width, crop.height, Bitmap::Format::ARGB32, std::move(memory));
        if (!filtered || !saveStill(*filtered)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    record(state, "road CPU", secondsSince(start));
}
BENCHMARK(BM_StillRoad12MP_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void printRatio(const char* what, const char* gpuKey, const char* cpuKey) {
    const auto gpu = gSecondsPerIteration.find(gpuKey), cpu = gSecondsPerIteration.find(cpuKey);
    if (gpu == gSecondsPerIteration.end() || cpu == gSecondsPerIteration.end()) {
        std::printf("GpuPipeline %s: no ratio (a side did not run)\n", what);
        return;
    }
    std::printf("GpuPipeline %s: GPU %.2f ms, OpenCV %.2f ms, GPU time / OpenCV time = %.2f\n", what,
                gpu->second * 1000, cpu->second * 1000, gpu->second / cpu->second);
}

// The goals, each beside its figure: the live chain's frame rate, the still's time and its ratio
// to the reference, the page faults of a repeated still and its peak memory growth.
void printGoals(int cores) {
    const bool wide = cores >= 8;
    auto verdict = [](bool met) { return met ? "met" : "not met"; };
    if (auto live = gSecondsPerIteration.find("live GPU"); live != gSecondsPerIteration.end()) {
        const double fps = 1.0 / live->second, goal = wide ? 60 : 30;
        std::printf("GpuPipeline goal: live chain %.0f fps, at least %.0f on %d cores: %s\n", fps, goal, cores,
                    verdict(fps >= goal));
    }
    const auto gpu = gSecondsPerIteration.find("still GPU"), cpu = gSecondsPerIteration.find("still CPU");
    if (gpu != gSecondsPerIteration.end()) {
        const double ms = gpu->second * 1000, goal = wide ? 100 : 300;
        std::printf("GpuPipeline goal: 12-megapixel still %.0f ms, at most %.0f on %d cores: %s\n", ms, goal, cores,
                    verdict(ms <= goal));
        if (cpu != gSecondsPerIteration.end()) {
            const double ratio = gpu->second / cpu->second;
            std::printf("GpuPipeline goal: still within 2x of the reference (%.2f): %s\n", ratio, verdict(ratio <= 2));
        }
    }
    if (gStillFaultsPerRun >= 0) {
        // Near zero: under one in a hundred of the still's pages faulted in again.
        const double pages = gStillImageMB * 1024 * 1024 / 4096;
        std::printf("GpuPipeline goal: %.0f minor faults per repeated still, near zero: %s\n", gStillFaultsPerRun,
                    verdict(gStillFaultsPerRun < pages / 100));
    }
    if (gStillPeakGrowthMB >= 0) {
        std::printf("GpuPipeline goal: still peak growth %.0f MB, at most twice the %.0f MB of image data: %s\n",
                    gStillPeakGrowthMB, gStillImageMB, verdict(gStillPeakGrowthMB <= 2 * gStillImageMB));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int cores = snapora::bench::applyBenchThreadCount();
    if (std::getenv("SNAPORA_BENCH_NO_POOL")) platform::graphics::PixelMemoryPool::shared().setCapacityBytes(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("live chain 1280x720 per frame", "live GPU", "live CPU");
    printRatio("12-megapixel still", "still GPU", "still CPU");
    printRatio("12-megapixel still road (decode, look, read back, encode)", "road GPU", "road CPU");
    printGoals(cores);
    benchmark::Shutdown();
    return 0;
}
