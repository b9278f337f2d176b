// The filter engine's live chain and a 12-megapixel shot beside an OpenCV reference of the same
// formulas on all cores (cv::parallel_for_), in the same process so the ratio is what matters.
// The chain is the engine's own (setFioroFilter): performance class 0, zoom 1.25, exposure 0.3,
// vignette 3, look 23 "Sakura" (its tone curve with its blur, then its lookup image), ending in
// the mask stage; the shot is the same chain rebuilt with isCaptureOn for a 4000 x 3000 picture
// and read back. Live frames come with frame times, as the camera's do, so the two-input stages
// (the lookup against its still lookup image) draw every frame; a picture's frames carry no time
// and would reach those stages only once per build. Goals: live at or above 60 fps on 8 cores
// and 30 on 2 (llvmpipe); the still within 1.5x of the reference. Missing resources (vignette,
// lookup image) are reported: the engine then skips those steps and so does the reference.
// Threads: bench/BenchThreads.h (llvmpipe and OpenCV take the same count).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchThreads.h"
#include "filters/FilterFioro.h"
#include "filters/FilterFioroColorTableFilter.h"
#include "filters/FilterFioroCurves.h"
#include "filters/FilterFioroUtils.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

namespace {

using platform::graphics::Bitmap;

// The 1.25 zoom divides all four sizes evenly, so the reference crops to 1024 x 576 and 3200 x
// 2400 with nothing lost to rounding.
constexpr int kLiveWidth = 1280, kLiveHeight = 720;
constexpr int kStillWidth = 4000, kStillHeight = 3000;
// A benchmark stores its key only after it has iterated, and main prints a ratio only when both
// keys of a pair exist. The library may call a benchmark several times while it settles the
// iteration count; each call overwrites the value, so the last run counts.
std::map<std::string, double> gSecondsPerIteration;

// Builds the same picture on every run, in B, G, R, A byte order: blue ramps down the rows, green
// is a checkerboard of 37 x 29 cells, red ramps across. No sum passes 255, so nothing wraps: red
// at the last column of 1280 is 30 + 199 = 229.
std::shared_ptr<Bitmap> scene(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bytes[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(40 + 150 * y / h);
            p[1] = static_cast<std::uint8_t>(60 + 120 * ((x / 37 + y / 29) % 2));
            p[2] = static_cast<std::uint8_t>(30 + 200 * x / w);
            p[3] = 255;
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(bytes));
}

// Zoom 1.25, exposure 0.3 and the vignette appear again as literals in Reference, and look 23 is
// passed in Chain::build. A value changed on one side alone makes the two sides do different work,
// and the ratio loses its meaning.
_tFiterFioroParam chainRecord(int w, int h, bool capture) {
    _tFiterFioroParam param;
    param.performanceDeviceType = 0;
    param.frameBufferSize = param.screenPixelSize = param.patternSize = {static_cast<float>(w), static_cast<float>(h)};
    param.zoomScale = 1.25f;
    param.exposure = 0.3f;
    param.vignetteType = 3;
    param.vignettingPower = 1.0f;
    param.isCaptureOn = capture;
    param.viewMode = 1;
    return param;
}

// Frames go in at start and are counted or read back at end. Both stay null until build succeeds,
// and a later build on the same engine replaces them.
struct Chain {
    std::shared_ptr<FilterFioro> engine = std::make_shared<FilterFioro>();
    std::shared_ptr<RastelOutput> start, end;
    // Turns the engine's completion into a blocking call: the handler stores both ends and fulfils
    // the promise, while the caller waits at most 30 seconds. False means that no completion came
    // in that time.
    bool build(const _tFiterFioroParam& param) {
        std::promise<void> built;
        engine->setFioroFilter_filerParam_completion(23, &param, [&](const auto& s, const auto& e) {
            start = s;
            end = e;
            // Comes after both assignments, so a caller that sees the future ready also sees start
            // and end.
            built.set_value();
        });
        return built.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
};

// The CPU time of the whole process (every thread, llvmpipe's included), in seconds: on a shared
// machine it moves far less with the load than the wall time does.
double processCpuSeconds() {
    timespec t{};
    // This clock adds up all threads, so the result can exceed the wall time: eight threads busy
    // for 10 ms count as 80 ms.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// glFinish acts on the calling thread's current context, so it runs on the processing queue, where
// the frames are delivered. Without the wait, a timing could stop while drawing is still pending.
void finishGPU() {
    RastelRunOnProcessingQueueSync([] { glFinish(); });
}

// Hands the picture's frame to the chain's first stage as a live source does: with a frame time.
void deliverTimedFrame(const std::shared_ptr<RastelPicture>& picture, const std::shared_ptr<RastelOutput>& start,
                       std::int64_t index) {
    // The chain's first stage is handed out as an output but has to take frames too, so it must
    // also implement RastelInput.
    auto input = std::dynamic_pointer_cast<RastelInput>(start);
    RastelRunOnProcessingQueueSync([&] {
        input->setCurrentlyReceivingMonochromeInput(false);
        // Size and framebuffer are set on input 0 before the ready call, so the stage has both
        // when it is told that a frame has come.
        input->setInputSize_atIndex(picture->outputImageSize(), 0);
        input->setInputFramebuffer_atIndex(picture->framebufferForOutput(), 0);
        input->newFrameReadyAtTime_atIndex(platform::gl::MediaTime::make(index, 30), 0);
    });
}

// Counts the frames that reach the end of the chain.
void countFramesAtEnd(const std::shared_ptr<RastelOutput>& end, std::shared_ptr<std::atomic<long>> count) {
    // The block holds its own reference to the counter, which therefore outlives the caller's
    // scope if need be. The counter is atomic because the block may run on another thread than the
    // one that reads it.
    end->setFrameProcessingCompletionBlock([count](const std::shared_ptr<RastelOutput>&, platform::gl::MediaTime) { ++*count; });
}

// ---- The reference: the same formulas on the CPU ----

struct Reference {
    std::vector<std::uint8_t> vignette;  // grey, stretched over the output
    int vignetteSize = 0;
    std::vector<std::uint8_t> lookup;  // 512 x 512 RGBA, empty: no lookup
    // Not owned here. curveAt reads entries 0 to 255, so the table needs at least 256 of them.
    const unsigned char* curve = nullptr;

    // Loads what run needs before any timing starts. The vignette and the lookup are independent:
    // one that can't be loaded leaves its vector empty, and run then uses a factor of 1 or
    // lookupAt returns at once.
    Reference() {
        curve = FilterFioroCurveNamed("sakura.r");
        if (auto image = FilterFioroUtils::bundleImage("FilterFioro.bundle/images/vignette/vignette3.jpg")) {
            auto grey = image->uprightBitmap()->asARGB32();
            vignetteSize = 256;
            vignette.resize(256 * 256);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    // Takes the nearest source pixel for each cell of a 256 x 256 grid: with an
                    // image 1024 rows high, y = 100 reads row 400. Rows are stepped by bytesPerRow
                    // because they may be padded.
                    const std::uint8_t* p = grey->data() + grey->bytesPerRow() * (y * grey->height() / 256) +
                                            4 * (x * grey->width() / 256);
                    // Rec. 601 luma, with red at p[2] because the bytes are in B, G, R, A order.
                    // The fraction is cut off: pure red gives 76.245, stored as 76.
                    vignette[y * 256 + x] = static_cast<std::uint8_t>(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]);
                }
            }
        }
        const std::string path =
            platform::foundation::Bundle::mainBundle()->resourcePath() + "/ObfuscateImages.bundle/lut/sakura.dat";
        if (auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(path)) {
            if (auto image = platform::graphics::Image::imageWithData(FilterFioroColorTableFilter::reverseByteArrayData(*data))) {
                auto bitmap = image->uprightBitmap()->asARGB32();
                // lookupAt indexes with a fixed row length of 512, so a picture of another size is
                // left out and the lookup stays empty.
                if (bitmap->width() == 512 && bitmap->height() == 512) lookup = FilterFioroUtils::rgbaBytesOfBitmap(*bitmap);
            }
        }
    }

    // Samples the table as a 256-texel texture with linear filtering, where entry i has its centre
    // at (i + 0.5) / 256. For v = 0.5, p is 127.5 and the result is the mean of entries 127 and
    // 128. Values at the ends clamp to entry 0 or 255, and the result is scaled to 0..1.
    float curveAt(float v) const {
        const float p = std::clamp(v * 256.0f - 0.5f, 0.0f, 255.0f);
        const int i = static_cast<int>(p);
        const int j = std::min(i + 1, 255);
        return (curve[i] + (curve[j] - curve[i]) * (p - i)) / 255.0f;
    }
    // The base b picks the branch: below 0.5 it multiplies, otherwise it screens. An o of 0.5
    // returns b unchanged; b = 0.8 with o = 0.9 gives 1 - 2 * 0.2 * 0.1 = 0.96.
    static float overlay(float b, float o) { return b < 0.5f ? 2 * b * o : 1 - 2 * (1 - b) * (1 - o); }

    // Replaces the colour in place. The 512 x 512 picture holds 8 x 8 tiles of 64 x 64: blue
    // chooses the tile, red the column inside it and green the row.
    void lookupAt(float& r, float& g, float& b) const {
        if (lookup.empty()) return;
        const float blue = b * 63.0f;
        // Blue mostly falls between two tiles, so both are read: b = 0.5 gives 31.5, hence tile 31
        // (column 7, row 3) and tile 32 (column 0, row 4).
        const int q1 = static_cast<int>(std::floor(blue)), q2 = std::min(63, static_cast<int>(std::ceil(blue)));
        float out[2][3];
        for (int k = 0; k < 2; ++k) {
            const int quad = k == 0 ? q1 : q2;
            // The half-texel inset keeps a sample inside its own tile: in pixels, red 0 lands at
            // 0.5 and red 1 at 63.5 from the tile's left edge. Without it, full red would read the
            // first column of the next tile.
            const float tx = (quad % 8) * 0.125f + 0.5f / 512 + (0.125f - 1.0f / 512) * r;
            const float ty = (quad / 8) * 0.125f + 0.5f / 512 + (0.125f - 1.0f / 512) * g;
            const int x = std::clamp(static_cast<int>(tx * 512), 0, 511), y = std::clamp(static_cast<int>(ty * 512), 0, 511);
            const std::uint8_t* p = &lookup[(static_cast<size_t>(y) * 512 + x) * 4];
            out[k][0] = p[0] / 255.0f, out[k][1] = p[1] / 255.0f, out[k][2] = p[2] / 255.0f;
        }
        // The fraction of blue blends the two tiles. On a whole value, such as b = 1 with blue =
        // 63, both reads hit the same tile and f is 0.
        const float f = blue - std::floor(blue);
        r = out[0][0] + (out[1][0] - out[0][0]) * f;
        g = out[0][1] + (out[1][1] - out[0][1]) * f;
        b = out[0][2] + (out[1][2] - out[0][2]) * f;
    }

    // Crop to the zoom, exposure, vignette, then Sakura's tone (7-tap diagonal blur, its curve,
    // overlay at 15 %) and its lookup; BGRA in, BGRA out.
    void run(const cv::Mat& input, cv::Mat& exposed, cv::Mat& output) const {
        // Takes the centre: for 1280 x 720 that is 1024 x 576 starting at (128, 72). crop is a
        // view into input's pixels, not a copy, so its rows keep input's stride and must be
        // reached through ptr.
        const int cw = static_cast<int>(std::round(input.cols / 1.25)), ch = static_cast<int>(std::round(input.rows / 1.25));
        const cv::Mat crop = input(cv::Rect((input.cols - cw) / 2, (input.rows - ch) / 2, cw, ch));
        // create keeps the existing buffer when size and type already match, so a caller that
        // passes the same Mats again doesn't pay for new memory in each iteration.
        exposed.create(ch, cw, CV_32FC3);
        output.create(ch, cw, CV_8UC4);
        // Exposure counts in stops: 2 to the power 0.3 is about 1.231.
        const float gain = std::pow(2.0f, 0.3f);
        cv::parallel_for_(cv::Range(0, ch), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const std::uint8_t* in = crop.ptr<std::uint8_t>(y);
                cv::Vec3f* ex = exposed.ptr<cv::Vec3f>(y);
                // Nearest row of the 256 x 256 vignette: with ch = 576, y = 288 reads row 128. A
                // null v stands for no vignette.
                const std::uint8_t* v = vignette.empty() ? nullptr : &vignette[(y * vignetteSize / ch) * vignetteSize];
                for (int x = 0; x < cw; ++x) {
                    const float k = v ? v[x * vignetteSize / cw] / 255.0f : 1.0f;
                    // The index 2 - c turns B, G, R into R, G, B. Clamping comes before the
                    // vignette: red 229 becomes 0.898 * 1.231 = 1.106, is cut to 1, and only then
                    // darkens by k.
                    for (int c = 0; c < 3; ++c) ex[x][c] = std::min(1.0f, in[4 * x + 2 - c] / 255.0f * gain) * k;
                }
            }
        });
        static const float offsets[3] = {1.37754f, 3.37754f, 5.37754f};
        // Each weight is used for two taps, one on either side. With the centre's 0.25449 they add
        // up to 0.99999, so the blur keeps the brightness.
        static const float weights[3] = {0.24797f, 0.09122f, 0.03356f};
        // A separate pass, because a pixel reads rows up to 5 above and below it, which may belong
        // to another thread's range. parallel_for_ returns only when its whole range is done, so
        // exposed is complete by now.
        cv::parallel_for_(cv::Range(0, ch), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                std::uint8_t* out = output.ptr<std::uint8_t>(y);
                for (int x = 0; x < cw; ++x) {
                    const cv::Vec3f c = exposed.at<cv::Vec3f>(y, x);
                    cv::Vec3f blur = c * 0.25449f;
                    for (int t = 0; t < 3; ++t) {
                        // Offsets are rounded to whole pixels, giving 1, 3 and 5, so every tap
                        // reads one pixel without interpolation.
                        const int d = static_cast<int>(std::lround(offsets[t]));
                        // Each axis clamps on its own, as a texture clamped to its edge does: at x
                        // = 0 the taps to the left all read column 0.
                        const int x1 = std::clamp(x + d, 0, cw - 1), y1 = std::clamp(y + d, 0, ch - 1);
                        const int x2 = std::clamp(x - d, 0, cw - 1), y2 = std::clamp(y - d, 0, ch - 1);
                        blur += (exposed.at<cv::Vec3f>(y1, x1) + exposed.at<cv::Vec3f>(y2, x2)) * weights[t];
                    }
                    float rgb[3];
                    for (int i = 0; i < 3; ++i) {
                        // The sharp colour is the base and the curve of the blurred colour is laid
                        // over it. The same curve serves all three channels.
                        const float o = overlay(c[i], curveAt(blur[i]));
                        rgb[i] = c[i] + (o - c[i]) * 0.15f;
                    }
                    lookupAt(rgb[0], rgb[1], rgb[2]);
                    // Back to B, G, R order. The clamp keeps the cast in range, and adding 0.5
                    // rounds to the nearest value: 0.5 becomes 128.
                    out[4 * x] = static_cast<std::uint8_t>(std::clamp(rgb[2], 0.0f, 1.0f) * 255 + 0.5f);
                    out[4 * x + 1] = static_cast<std::uint8_t>(std::clamp(rgb[1], 0.0f, 1.0f) * 255 + 0.5f);
                    out[4 * x + 2] = static_cast<std::uint8_t>(std::clamp(rgb[0], 0.0f, 1.0f) * 255 + 0.5f);
                    out[4 * x + 3] = 255;
                }
            }
        });
    }
};

// Returns true when the benchmark has been marked as skipped; the caller must then return at once.
// No time is stored in that case, so main reports no ratio while the OpenCV side still runs.
bool skipWithoutGL(benchmark::State& state) {
    if (auto reason = platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError(("OpenGL ES is unavailable: " + *reason).c_str());
        return true;
    }
    return false;
}

// Times only the delivery and drawing of frames: the chain and the source picture are made once,
// before the clock starts.
void BM_FilterEngineLive1280x720(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    Chain chain;
    if (!chain.build(chainRecord(kLiveWidth, kLiveHeight, false))) {
        state.SkipWithError("the chain was not built");
        return;
    }
    auto frame = RastelPicture::initWithCGImage(scene(kLiveWidth, kLiveHeight));
    auto reachedEnd = std::make_shared<std::atomic<long>>(0);
    countFramesAtEnd(chain.end, reachedEnd);
    std::int64_t index = 0;
    // One frame goes through untimed, so first-use costs stay out of the measurement. It is
    // finished before the counter is read, so it isn't taken for a timed frame either.
    deliverTimedFrame(frame, chain.start, index++);
    finishGPU();
    const long before = *reachedEnd;
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        deliverTimedFrame(frame, chain.start, index++);
        // Waiting after each frame makes an iteration cover the whole drawing and keeps frames
        // from overlapping.
        finishGPU();
    }
    const double seconds = secondsSince(start);
    if (state.iterations() > 0)
        state.counters["cpu_ms_per_frame"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(state.iterations());
    chain.end->setFrameProcessingCompletionBlock(nullptr);
    chain.engine->releaseFioroFilter();
    // Each iteration must add exactly one frame at the end: from a count of 1, 200 iterations must
    // lead to 201. Dropped frames would make the chain look faster than it is, so a mismatch is an
    // error and stores no time.
    if (*reachedEnd - before != static_cast<long>(state.iterations())) {
        state.SkipWithError("not every frame reached the end of the chain");
    } else if (state.iterations() > 0) {
        gSecondsPerIteration["live GPU"] = seconds / state.iterations();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is needed because the work runs on other threads, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_FilterEngineLive1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterEngineLive1280x720_OpenCVReference(benchmark::State& state) {
    Reference reference;
    auto frame = scene(kLiveWidth, kLiveHeight);
    // Wraps the bitmap's pixels without copying them, so frame must outlive input. The const_cast
    // only satisfies the constructor; run doesn't write to its input.
    const cv::Mat input(kLiveHeight, kLiveWidth, CV_8UC4, const_cast<std::uint8_t*>(frame->data()), frame->bytesPerRow());
    cv::Mat exposed, output;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        reference.run(input, exposed, output);
        benchmark::DoNotOptimize(output.data);
    }
    if (state.iterations() > 0) gSecondsPerIteration["live CPU"] = secondsSince(start) / state.iterations();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilterEngineLive1280x720_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// An iteration covers the whole shot: building the chain, loading the picture, drawing and reading
// back. Only the source bitmap is made beforehand.
void BM_FilterEngineShot12MP(benchmark::State& state) {
    if (skipWithoutGL(state)) return;
    auto shot = scene(kStillWidth, kStillHeight);
    Chain chain;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A shot rebuilds the chain with isCaptureOn, as the camera does; the picture is a still
        // source, which two-input stages take once per build.
        if (!chain.build(chainRecord(kStillWidth, kStillHeight, true))) {
            state.SkipWithError("the chain was not built");
            // Leaves by break rather than return, so that the engine is still released below.
            break;
        }
        auto picture = RastelPicture::initWithCGImage(shot);
        picture->addTarget(std::dynamic_pointer_cast<RastelInput>(chain.start));
        // The capture is requested before processImage draws, and the result is fetched
        // afterwards.
        chain.end->useNextFrameForImageCapture();
        picture->processImage();
        auto result = chain.end->newCGImageFromCurrentlyProcessedOutput();
        if (!result) {
            state.SkipWithError("the shot came back empty");
            break;
        }
        benchmark::DoNotOptimize(result->data());
        // Detaches the picture from this build's first stage before the next iteration builds
        // again.
        picture->removeAllTargets();
    }
    if (state.iterations() > 0) gSecondsPerIteration["still GPU"] = secondsSince(start) / state.iterations();
    chain.engine->releaseFioroFilter();
}
BENCHMARK(BM_FilterEngineShot12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FilterEngineShot12MP_OpenCVReference(benchmark::State& state) {
    Reference reference;
    auto shot = scene(kStillWidth, kStillHeight);
    const cv::Mat input(kStillHeight, kStillWidth, CV_8UC4, const_cast<std::uint8_t*>(shot->data()), shot->bytesPerRow());
    cv::Mat exposed, output;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        reference.run(input, exposed, output);
        benchmark::DoNotOptimize(output.data);
    }
    if (state.iterations() > 0) gSecondsPerIteration["still CPU"] = secondsSince(start) / state.iterations();
}
BENCHMARK(BM_FilterEngineShot12MP_OpenCVReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Comes first, before a benchmark can create a GL context or start OpenCV's threads, so both
    // sides work with the same count.
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The cores this process may run on (taskset narrows them), else the machine's.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t allowed;
    // If the call fails, the hardware count above stays in use.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    const auto& s = gSecondsPerIteration;
    if (s.count("live GPU") && s.count("live CPU")) {
        const double fps = 1.0 / s.at("live GPU");
        // The goal has two steps only: 8 or more cores ask for 60 fps, anything less, such as 4,
        // for 30.
        const double goal = cores >= 8 ? 60 : 30;
        std::printf("FilterEngine live chain 1280x720: %.1f fps, OpenCV %.1f fps, GPU time / OpenCV time = %.2f; goal %.0f fps on %u cores: %s\n",
                    fps, 1.0 / s.at("live CPU"), s.at("live GPU") / s.at("live CPU"), goal, cores,
                    fps >= goal ? "met" : "not met");
    } else {
        std::printf("FilterEngine live chain: no ratio (a side did not run)\n");
    }
    if (s.count("still GPU") && s.count("still CPU")) {
        // Above 1 the GPU side is the slower one; exactly 1.5 still meets the goal.
        const double ratio = s.at("still GPU") / s.at("still CPU");
        std::printf("FilterEngine 12-megapixel shot: GPU %.0f ms, OpenCV %.0f ms, GPU time / OpenCV time = %.2f; goal within 1.5x: %s\n",
                    s.at("still GPU") * 1000, s.at("still CPU") * 1000, ratio, ratio <= 1.5 ? "met" : "not met");
    } else {
        std::printf("FilterEngine shot: no ratio (a side did not run)\n");
    }
    benchmark::Shutdown();
    // A missed goal or a skipped side shows only in the printed text, not in the exit code.
    return 0;
}
