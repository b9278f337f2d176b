// The beauty engine on the tour portrait scaled to 1280 x 1280 with its detected geometry: the
// first retouch (smoothing 40 uncached, whitening 20, eyes and cheek 60), a slider preview
// (smoothing from the cache) and a slim stroke of 20 touch pairs at radius 80 with undo
// recording. References in the same run, the same per-pixel work in OpenCV: whitening against
// cv::LUT with the curves and a mask blend; the warp against cv::remap of the engine's
// displacement field over the dab's square; smoothing against cv::bilateralFilter (27, 20, 20)
// on the same region. Goals on 2 cores: preview under 150 ms, first retouch under 500 ms, the
// stroke under 50 ms; whitening and warp within 2x of their references, smoothing no slower.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "BenchThreads.h"
#include "beauty/engine/BeautyEngine.h"
#include "beauty/engine/BeautyEngineState.h"
#include "beauty/engine/BeautyEngineWarp.h"
#include "filters/SPXFilterHelper.h"
#include "platform/graphics/Image.h"

namespace {

// The square's side in pixels. Rows are packed at 4 bytes a pixel, so the stride passed everywhere
// is kSide * 4 = 5120 bytes and a whole image takes 6,553,600 bytes.
constexpr int kSide = 1280;
// Written by each benchmark after its loop and read by printGoal and printRatio, so the keys must
// match the strings used in main. A skipped or filtered benchmark leaves no entry. The library may
// call a function several times while it settles the iteration count, and the last call's value
// stays.
std::map<std::string, double> gSecondsPerIteration;
std::vector<std::uint8_t> gImage;  // 1280 x 1280, engine layout
// prepare fills slots 0, 1, 2, 3 and 7, and the rest stay zero. Slot 0 is the face that the stroke
// and the warp and smoothing references place their work by.
BeautyEngineFaceGeometry gGeometry{};
// Set once in main before any benchmark runs. Each benchmark tests it first, because without it
// gImage may be empty and the rectangles zero.
bool gReady = false;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loads the portrait, hands it to the engine and reads back the face geometry. The order matters:
// the engine needs the image before recognition, and the positions are read only after recognition
// has succeeded. Returns false when the picture is missing or no face is found.
bool prepare() {
    auto image = platform::graphics::Image::imageWithContentsOfFile(std::string(SNAPORA_BENCH_RESOURCES) +
                                                                     "/tour/portrait-astronaut.png");
    if (!image) return false;
    auto bytes = SPXFilterHelper::bitmapFromImage_alphaPremultiply(image, false);
    // Size times scale gives the pixel counts. The Mat below wraps bytes without copying, so bytes
    // has to outlive the resize.
    const int w = static_cast<int>(image->size().width * image->scale());
    const int h = static_cast<int>(image->size().height * image->scale());
    cv::Mat small(h, w, CV_8UC4, bytes.data()), large;
    cv::resize(small, large, cv::Size(kSide, kSide), 0, 0, cv::INTER_LINEAR);
    // resize allocates large itself, so its rows are contiguous and one range of total() * 4 bytes
    // copies the whole picture.
    gImage.assign(large.data, large.data + large.total() * 4);
    BeautyEngineSetImage(gImage.data(), kSide, kSide, kSide * 4, 0, 0);
    const std::string cascades = std::string(SNAPORA_BENCH_RESOURCES) + "/cosmetic.bundle/harr_files";
    // Both calls report success with 0, and recognition is not tried when the cascades fail to
    // load.
    if (BeautyEngineInitFaceDetect(cascades.c_str()) != 0 || BeautyEngineRecognizeFace() != 0) {
        std::printf("BeautyEngine: no face found in the scaled portrait\n");
        return false;
    }
    _tagCOEFFECTRect* g = gGeometry.rects;
    // The fourth result goes to slot 7 and the fifth to slot 3; the order of the arguments is not
    // the order of the slots.
    BeautyEngineFacePosition(&g[0], &g[1], &g[2], &g[7], &g[3]);
    return true;
}

// The settings shared by the first retouch and the preview. Whitening (index 0) and smoothing
// (index 1) are set on the right side only, while indexes 2 and 3 get the same level on both
// sides. The braces zero the rest, so no touches are passed.
_Operation firstRetouch() {
    _Operation op{};
    op.rightLevels[1] = 40;
    op.rightLevels[0] = 20;
    op.leftLevels[2] = op.rightLevels[2] = 60;
    op.leftLevels[3] = op.rightLevels[3] = 60;
    return op;
}

void BM_FirstRetouch(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> buffer(gImage);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs with the library's timer paused and before the local clock starts, so neither
        // figure includes it, yet every iteration has to smooth from scratch.
        BeautyEngineSetImage(gImage.data(), kSide, kSide, kSide * 4, 0, 0);  // drops the smoothing cache
        state.ResumeTiming();
        // A second clock beside the library's: main prints its goals from gSecondsPerIteration,
        // and this sum covers just the engine call.
        const auto start = std::chrono::steady_clock::now();
        _Operation op = firstRetouch();
        BeautyEngineApplyOperations(&op, buffer.data(), 0, kSide, kSide, kSide * 4);
        seconds += secondsSince(start);
    }
    if (state.iterations()) gSecondsPerIteration["first retouch"] = seconds / state.iterations();
}

void BM_SliderPreview(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> buffer(gImage);
    _Operation warm = firstRetouch();
    // Fills the smoothing cache before the clock starts. The loop keeps smoothing at 40, so only
    // the whitening level differs from this call.
    BeautyEngineApplyOperations(&warm, buffer.data(), 0, kSide, kSide, kSide * 4);
    int whitening = 20;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        _Operation op = firstRetouch();
        // Alternates 21, 20, 21 and so on. The first value already differs from the 20 of the
        // warming call, so no iteration repeats the request before it.
        op.rightLevels[0] = whitening = whitening == 20 ? 21 : 20;
        BeautyEngineApplyOperations(&op, buffer.data(), 0, kSide, kSide, kSide * 4);
    }
    if (state.iterations()) gSecondsPerIteration["preview"] = secondsSince(start) / state.iterations();
}

void BM_SlimStroke(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> buffer(gImage);
    const _tagCOEFFECTRect face = gGeometry.rects[0];
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An operation with zero levels and no touches, applied to the same buffer before every
        // stroke and outside both clocks.
        _Operation reset{};
        BeautyEngineApplyOperations(&reset, buffer.data(), 0, kSide, kSide, kSide * 4);
        _Operation op{};
        op.touchParamsType = 1;
        op.touchCount = 40;
        op.touches = static_cast<_Touch*>(std::malloc(40 * sizeof(_Touch)));
        // Each pair is a start and an end 3 pixels to its right, and the next pair starts where
        // the last one ended: x to x + 3, then x + 3 to x + 6, up to x + 60. The row lies two
        // thirds down the face; a height of 500 gives 333.
        for (int i = 0; i < 20; ++i) {
            const int x = face.x + i * 3, y = face.y + face.height * 2 / 3;
            op.touches[2 * i] = {x, y, 80, 60, 0};
            op.touches[2 * i + 1] = {x + 3, y, 80, 60, 0};
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        BeautyEngineApplyOperations(&op, buffer.data(), 1, kSide, kSide, kSide * 4);
        seconds += secondsSince(start);
    }
    if (state.iterations()) gSecondsPerIteration["stroke"] = seconds / state.iterations();
}

// Calls one entry of the engine's effect table directly, without BeautyEngineApplyOperations, so a
// single effect can be timed. Both vectors must hold a full image, and op is used as an index
// unchecked. none and capacity are fresh locals, so nothing written to them carries over to the
// next call.
void runEffect(int op, const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int level1, int level2) {
    std::int32_t none = 0, capacity = 320;
    BeautyEngineEffectTable[op](dst.data(), src.data(), kSide, kSide, kSide * 4, kSide * 4, level1, level2, 1, 24, 0, 0,
                                &capacity, gGeometry.rects, &none, nullptr);
}

void BM_Whitening(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> out(gImage);
    const auto start = std::chrono::steady_clock::now();
    // The source is the untouched gImage each time, so the effect does not build up from one
    // iteration to the next.
    for (auto _ : state) runEffect(BeautyEngineOpWhitenSkin, gImage, out, 60, 2);
    if (state.iterations()) gSecondsPerIteration["whitening"] = secondsSince(start) / state.iterations();
}

void BM_WhiteningReference(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    cv::Mat src(kSide, kSide, CV_8UC4, gImage.data()), mainOut, fixedOut, blended, mask(kSide, kSide, CV_8UC1);
    cv::Mat mainLut(1, 256, CV_8UC4), fixedLut(1, 256, CV_8UC4);
    const int* c1 = BeautyEngineWhiteningCurve(1);
    const int* c2 = BeautyEngineWhiteningCurve(2);
    for (int v = 0; v < 256; ++v) {
        // The entry halfway between the two curves, in integer arithmetic: 100 and 121 give 100 +
        // 21 / 2 = 110.
        const auto m = static_cast<std::uint8_t>(c1[v] + (c2[v] - c1[v]) / 2);
        // The three colour channels share one curve, and the fourth maps v to itself so that alpha
        // passes through the lookup unchanged.
        mainLut.at<cv::Vec4b>(v) = {m, m, m, static_cast<std::uint8_t>(v)};
        fixedLut.at<cv::Vec4b>(v) = {static_cast<std::uint8_t>(c1[v]), static_cast<std::uint8_t>(c1[v]),
                                     static_cast<std::uint8_t>(c1[v]), static_cast<std::uint8_t>(v)};
    }
    cv::Mat weights;
    // The upper bound is exclusive, so weights run from 0 to 254. Random values will do, as only
    // the cost of the blend is measured.
    cv::randu(mask, 0, 255);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::LUT(src, mainLut, mainOut);
        cv::LUT(src, fixedLut, fixedOut);
        cv::Mat mask4;
        // The per-element product needs equal channel counts, so the mask is repeated four times.
        // This happens inside the loop and counts towards the reference's time.
        cv::Mat planes[] = {mask, mask, mask, mask};
        cv::merge(planes, 4, mask4);
        blended = fixedOut + ((mainOut - fixedOut).mul(mask4, 1.0 / 256));
        benchmark::DoNotOptimize(blended.data);
    }
    if (state.iterations()) gSecondsPerIteration["whitening reference"] = secondsSince(start) / state.iterations();
}

void BM_Warp(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> out(gImage);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) runEffect(BeautyEngineOpSlimFace, gImage, out, 100, 0);
    if (state.iterations()) gSecondsPerIteration["warp"] = secondsSince(start) / state.iterations();
}

void BM_WarpReference(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    // The field of the same push, taken from a live state, remapped over the dab's square.
    const _tagCOEFFECTRect face = gGeometry.rects[0];
    std::vector<std::uint8_t> out(gImage);
    // The dab's radius is 0.8 of the longer face side: a face of 400 x 500 gives 400.
    const int r = static_cast<int>(0.8 * std::max(face.width, face.height));
    BeautyEngineWarpInit(gImage.data(), out.data(), kSide, kSide, kSide * 4, kSide * 4, 4, r, BeautyEngineWarpTableCosine);
    BeautyEngineWarpSetMode(BeautyEngineWarpModePush);
    BeautyEngineWarpSetPower(1.4f);
    const int cx = face.x + 6, cy = static_cast<int>(0.8 * (face.y + face.height));
    BeautyEngineWarpDab(cx, cy, -3, 0, BeautyEngineWarpShapeCircle);
    // The dab reaches r pixels to each side of its centre, hence 2r + 1, and the intersection
    // clips it to the image. With r = 400 and cx = 206 the columns run from 0 to 606 instead of
    // starting at -194.
    const cv::Rect square = cv::Rect(cx - r, cy - r, 2 * r + 1, 2 * r + 1) & cv::Rect(0, 0, kSide, kSide);
    cv::Mat mapX(square.size(), CV_32FC1), mapY(square.size(), CV_32FC1);
    const std::int16_t* field = BeautyEngineWarpField();
    for (int y = 0; y < square.height; ++y)
        for (int x = 0; x < square.width; ++x) {
            // The field covers the whole image as interleaved x and y values, so image row 2,
            // column 5 starts at (2 * 1280 + 5) * 2 = 5130.
            const std::size_t i = (std::size_t(square.y + y) * kSide + square.x + x) * 2;
            // The maps hold absolute source positions, and the field counts in hundredths of a
            // pixel: -250 reads 2.5 pixels further left.
            mapX.at<float>(y, x) = square.x + x + field[i] * 0.01f;
            mapY.at<float>(y, x) = square.y + y + field[i + 1] * 0.01f;
        }
    // The maps now hold their own copy of the displacements, so the state can go before the timed
    // loop; field must not be read after this.
    BeautyEngineWarpRelease();
    cv::Mat src(kSide, kSide, CV_8UC4, gImage.data()), dst;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    if (state.iterations()) gSecondsPerIteration["warp reference"] = secondsSince(start) / state.iterations();
}

void BM_Smoothing(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    std::vector<std::uint8_t> out(gImage);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) runEffect(BeautyEngineOpSmoothSkin, gImage, out, 40, 1);
    if (state.iterations()) gSecondsPerIteration["smoothing"] = secondsSince(start) / state.iterations();
}

void BM_SmoothingReference(benchmark::State& state) {
    if (!gReady) return state.SkipWithError("no portrait");
    const _tagCOEFFECTRect f = gGeometry.rects[0];
    // Widens the face rectangle: x = 300 and width = 400 give a left edge at 270 and a width of
    // 300 + 440 - 270 = 470. The intersection keeps it inside the image.
    const cv::Rect region = cv::Rect(static_cast<int>(0.9 * f.x), static_cast<int>(0.9 * f.y),
                                     static_cast<int>(f.x + 1.1 * f.width - 0.9 * f.x),
                                     static_cast<int>(f.y + 1.1 * f.height - 0.9 * f.y)) &
                            cv::Rect(0, 0, kSide, kSide);
    cv::Mat bgra(kSide, kSide, CV_8UC4, gImage.data()), bgr, out;
    // bilateralFilter accepts one or three channels, so alpha is dropped here, before the clock
    // starts.
    cv::cvtColor(bgra(region), bgr, cv::COLOR_BGRA2BGR);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cv::bilateralFilter(bgr, out, 27, 20, 20);
        benchmark::DoNotOptimize(out.data);
    }
    if (state.iterations()) gSecondsPerIteration["smoothing reference"] = secondsSince(start) / state.iterations();
}

// Iterations fixes the loop count; the entries without it let the library choose how often to
// repeat.
BENCHMARK(BM_FirstRetouch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SliderPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SlimStroke)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Whitening)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteningReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smoothing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothingReference)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit is in milliseconds and the stored value in seconds. The comparison is strict and uses
// the unrounded time, so 149.96 ms prints as 150.0 and still meets a goal of 150.
void printGoal(const char* name, const char* key, double limitMs) {
    const auto it = gSecondsPerIteration.find(key);
    if (it == gSecondsPerIteration.end()) return (void)std::printf("BeautyEngine %s: did not run\n", name);
    std::printf("BeautyEngine %s: %.1f ms (goal under %.0f ms: %s)\n", name, it->second * 1000, limitMs,
                it->second * 1000 < limitMs ? "met" : "not met");
}

// Needs both entries, so filtering out either benchmark gives "no ratio". A ratio equal to the
// limit counts as met: 6 ms against 4 ms is 1.5.
void printRatio(const char* name, const char* key, const char* reference, double limit) {
    const auto& s = gSecondsPerIteration;
    if (!s.count(key) || !s.count(reference)) return (void)std::printf("BeautyEngine %s: no ratio\n", name);
    const double ratio = s.at(key) / s.at(reference);
    std::printf("BeautyEngine %s: %.2f ms vs %.2f ms, ratio %.2f (goal at most %.1f: %s)\n", name, s.at(key) * 1000,
                s.at(reference) * 1000, ratio, limit, ratio <= limit ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    // Runs after the thread count is set and before any benchmark, whatever filter the arguments
    // hold. On failure the benchmarks skip themselves and the summary below still prints.
    gReady = prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoal("first retouch", "first retouch", 500);
    printGoal("slider preview", "preview", 150);
    printGoal("slim stroke", "stroke", 50);
    printRatio("whitening", "whitening", "whitening reference", 2.0);
    printRatio("warp", "warp", "warp reference", 2.0);
    printRatio("smoothing", "smoothing", "smoothing reference", 1.0);
    // A missed goal shows only in the printed text; the exit code stays 0.
    return 0;
}
