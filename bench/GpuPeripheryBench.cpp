// The GPU pipeline's filter families and movies beside references doing the same work in the same
// run, ratios printed:
// - on a 1280 x 720 frame already on the GPU: Sobel (cv::Sobel twice and cv::magnitude), median
//   3 x 3 (cv::medianBlur), dilation radius 2 (cv::dilate 5 x 5), box blur radius 8 (cv::blur
//   17 x 17), Lanczos to 640 x 360 (cv::resize), the RGB histogram (cv::calcHist) and the average
//   colour (cv::mean); each GPU frame is waited for until the GPU has finished it;
// - writing 150 frames offline through RastelMovieWriter beside the asset writer (libavcodec's
//   libx264, the same settings) fed the same frames from memory, the two run in pairs;
// - reading the fixture clip through RastelMovie beside the asset reader (libavcodec and
//   libswscale) with the frames turned to BGRA by OpenCV.
// - a 10 s live recording of 1280 x 720 frames handed over at 30 a second, dropped frames counted;
// - a pass-through draw of the frame: the floor every filter pass pays on this GPU.
// Goals: each filter under 33 ms a frame on 2 cores; writing within 1.3x; reading within 1.5x; the
// live recording drops no frame on 8 cores.
// Threads: bench/BenchThreads.h.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <GLES2/gl2.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "BenchThreads.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelMovie.h"
#include "gpu/RastelMovieWriter.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/filters/RastelAverageColor.h"
#include "gpu/filters/RastelBoxBlurFilter.h"
#include "gpu/filters/RastelDilationFilter.h"
#include "gpu/filters/RastelHistogramFilter.h"
#include "gpu/filters/RastelLanczosResamplingFilter.h"
#include "gpu/filters/RastelMedianFilter.h"
#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/URLAsset.h"

namespace {

namespace fs = std::filesystem;
using platform::gl::MediaTime;

constexpr int kWidth = 1280, kHeight = 720;
std::map<std::string, double> gMilliseconds;

std::vector<std::uint8_t>& frameBytes() {
    static std::vector<std::uint8_t> bytes = [] {
        std::mt19937 random(7);
        std::vector<std::uint8_t> made(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (std::size_t i = 0; i < made.size(); ++i) made[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i / 4 % kWidth) / 5 + random() % 64);
        return made;
    }();
    return bytes;
}

cv::Mat frameMat() { return cv::Mat(kHeight, kWidth, CV_8UC4, frameBytes().data()); }

// CPU time of every thread of the process so far (the software GPU's rasteriser threads among
// them): on a shared machine a frame's wall time includes waiting for a core, its CPU time does
// not, and CPU time over the thread count is the wall time the frame would take on idle cores.
double processCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One filter of a family over the frame on the GPU, each frame finished before the next.
void runFilter(benchmark::State& state, const std::string& name, const std::function<std::shared_ptr<RastelOutput>()>& make) {
    if (platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError("no OpenGL ES");
        return;
    }
    auto input = RastelMake<RastelRawDataInput>(frameBytes().data(), platform::graphics::Size(kWidth, kHeight));
    auto filter = make();
    input->addTarget(std::dynamic_pointer_cast<RastelInput>(filter));
    std::int64_t frame = 0;
    const double cpuStart = processCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        input->processDataForTimestamp(MediaTime::make(++frame, 30));
        RastelRunOnProcessingQueueSync([] { glFinish(); });
    }
    const double frames = static_cast<double>(std::max<std::int64_t>(1, frame));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    const double cpu = (processCpuMilliseconds() - cpuStart) / frames;
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = cpu;
    gMilliseconds[name + " GPU"] = ms;
    gMilliseconds[name + " GPU cpu"] = cpu;
}

void runReference(benchmark::State& state, const std::string& name, const std::function<void(const cv::Mat&)>& work) {
    const cv::Mat frame = frameMat();
    std::int64_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        work(frame);
        ++runs;
    }
    gMilliseconds[name + " CPU"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / std::max<std::int64_t>(1, runs);
}

// The floor of a frame on this GPU: one pass-through draw of the same frame, waited for the same
// way. A filter's frame costs at least its passes times this.
void BM_Passthrough_GPU(benchmark::State& s) { runFilter(s, "pass-through", [] { return RastelMake<RastelFilter>(); }); }

void BM_Sobel_GPU(benchmark::State& s) { runFilter(s, "Sobel", [] { return RastelMake<RastelSobelEdgeDetectionFilter>(); }); }
void BM_Sobel_OpenCV(benchmark::State& s) {
    runReference(s, "Sobel", [](const cv::Mat& frame) {
        cv::Mat grey, dx, dy, magnitude;
        cv::cvtColor(frame, grey, cv::COLOR_BGRA2GRAY);
        cv::Sobel(grey, dx, CV_32F, 1, 0);
        cv::Sobel(grey, dy, CV_32F, 0, 1);
        cv::magnitude(dx, dy, magnitude);
        benchmark::DoNotOptimize(magnitude.data);
    });
}
void BM_Median_GPU(benchmark::State& s) { runFilter(s, "median 3x3", [] { return RastelMake<RastelMedianFilter>(); }); }
void BM_Median_OpenCV(benchmark::State& s) {
    runReference(s, "median 3x3", [](const cv::Mat& frame) {
        cv::Mat bgr, out;
        cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
        cv::medianBlur(bgr, out, 3);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Dilation_GPU(benchmark::State& s) { runFilter(s, "dilation 2", [] { return RastelMake<RastelDilationFilter>(2u); }); }
void BM_Dilation_OpenCV(benchmark::State& s) {
    runReference(s, "dilation 2", [](const cv::Mat& frame) {
        cv::Mat red, out;
        cv::extractChannel(frame, red, 2);
        cv::dilate(red, out, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_BoxBlur_GPU(benchmark::State& s) {
    runFilter(s, "box 8", [] {
        auto box = RastelMake<RastelBoxBlurFilter>();
        box->setBlurRadiusInPixels(8);
        return box;
    });
}
void BM_BoxBlur_OpenCV(benchmark::State& s) {
    runReference(s, "box 8", [](const cv::Mat& frame) {
        cv::Mat out;
        cv::blur(frame, out, {17, 17});
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Lanczos_GPU(benchmark::State& s) {
    runFilter(s, "Lanczos 640x360", [] {
        auto lanczos = RastelMake<RastelLanczosResamplingFilter>();
        lanczos->forceProcessingAtSize({640, 360});
        return lanczos;
    });
}
void BM_Lanczos_OpenCV(benchmark::State& s) {
    runReference(s, "Lanczos 640x360", [](const cv::Mat& frame) {
        cv::Mat out;
        cv::resize(frame, out, {640, 360}, 0, 0, cv::INTER_LANCZOS4);
        benchmark::DoNotOptimize(out.data);
    });
}
void BM_Histogram_GPU(benchmark::State& s) {
    runFilter(s, "RGB histogram", [] { return std::static_pointer_cast<RastelOutput>(RastelHistogramFilter::initWithHistogramType(RastelHistogramTypeRGB)); });
}
void BM_Histogram_OpenCV(benchmark::State& s) {
    runReference(s, "RGB histogram", [](const cv::Mat& frame) {
        const int channels[] = {0, 1, 2};
        const int size[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        for (int c : channels) {
            cv::Mat histogram;
            cv::calcHist(&frame, 1, &c, cv::Mat(), histogram, 1, size, ranges);
            benchmark::DoNotOptimize(histogram.data);
        }
    });
}
void BM_AverageColor_GPU(benchmark::State& s) { runFilter(s, "average colour", [] { return RastelMake<RastelAverageColor>(); }); }
void BM_AverageColor_OpenCV(benchmark::State& s) {
    runReference(s, "average colour", [](const cv::Mat& frame) { benchmark::DoNotOptimize(cv::mean(frame)); });
}

BENCHMARK(BM_Passthrough_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sobel_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sobel_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilation_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilation_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lanczos_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lanczos_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageColor_GPU)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageColor_OpenCV)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Movies ----

fs::path scratch(const std::string& name) {
    auto path = fs::temp_directory_path() / ("snapora-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove(path);
    return path;
}

// 150 frames through RastelMovieWriter (offline), from handing over the first to the completion.
double writeThroughRastel() {
    const auto path = scratch("writer.mov");
    platform::foundation::Dictionary settings;
    settings["EncodingLiveVideo"] = platform::foundation::Value(false);
    auto writer = std::make_shared<RastelMovieWriter>(path.string(), platform::graphics::Size(kWidth, kHeight), "com.apple.quicktime-movie", settings);
    auto input = RastelMake<RastelRawDataInput>(frameBytes().data(), platform::graphics::Size(kWidth, kHeight));
    input->addTarget(writer);
    const auto start = std::chrono::steady_clock::now();
    writer->startRecording();
    for (int n = 0; n < 150; ++n) {
        while (!input->processDataForTimestamp(MediaTime::make(n, 30))) RastelRunOnProcessingQueueSync([] {});
    }
    RastelRunOnProcessingQueueSync([] {});
    std::promise<void> done;
    writer->finishRecordingWithCompletionHandler([&] { done.set_value(); });
    done.get_future().wait();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fs::remove(path);
    return ms;
}

// The same 150 frames appended to the asset writer (libavcodec's libx264, the same settings).
double writeReference() {
    static const auto buffer = [] {
        auto made = platform::gl::PixelBuffer::create(kWidth, kHeight, platform::gl::PixelFormat::BGRA32);
        for (int y = 0; y < kHeight; ++y) std::memcpy(made->baseAddress() + y * made->bytesPerRow(), frameBytes().data() + y * kWidth * 4, kWidth * 4);
        return made;
    }();
    const auto path = scratch("reference.mov");
    const auto start = std::chrono::steady_clock::now();
    auto writer = platform::media::AssetWriter::create(path.string(), platform::media::kAVFileTypeQuickTimeMovie, nullptr);
    platform::media::VideoSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    auto input = platform::media::AssetWriterInput::videoInput(settings);
    writer->addInput(input);
    writer->startWriting();
    writer->startSessionAtSourceTime(MediaTime::make(0, 30));
    for (int n = 0; n < 150; ++n) input->appendPixelBuffer(buffer, MediaTime::make(n, 30));
    std::promise<void> done;
    writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
    done.get_future().wait();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fs::remove(path);
    return ms;
}

// Writing, each iteration one pair run back to back (the order turning every time), so that the
// other work on a shared machine weighs on both sides of a pair alike: the ratio of the sums and
// the spread of the pairs' ratios are printed.
std::vector<double> gWritePairRatios;
void BM_Write150Frames_Paired(benchmark::State& state) {
    if (platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError("no OpenGL ES");
        return;
    }
    double gpuTotal = 0, cpuTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        double gpu, cpu;
        if (runs % 2 == 0) {
            gpu = writeThroughRastel();
            cpu = writeReference();
        } else {
            cpu = writeReference();
            gpu = writeThroughRastel();
        }
        gpuTotal += gpu;
        cpuTotal += cpu;
        gWritePairRatios.push_back(gpu / cpu);
        ++runs;
    }
    gMilliseconds["write GPU"] = gpuTotal / std::max(1, runs);
    gMilliseconds["write CPU"] = cpuTotal / std::max(1, runs);
}

// A live recording: 300 frames handed to a live writer at 30 a second, as a camera would, each
// at its own time on the clock. A frame the source could not hand over (the previous one was
// still on its way) counts as dropped, as does one the writer dropped.
void BM_LiveRecording10s_RastelMovieWriter(benchmark::State& state) {
    if (platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError("no OpenGL ES");
        return;
    }
    long dropped = 0, written = 0, refusedTotal = 0;
    for (auto _ : state) {
        const auto path = scratch("live.mov");
        auto writer = std::make_shared<RastelMovieWriter>(path.string(), platform::graphics::Size(kWidth, kHeight));
        auto input = RastelMake<RastelRawDataInput>(frameBytes().data(), platform::graphics::Size(kWidth, kHeight));
        input->addTarget(writer);
        writer->startRecording();
        long refused = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < 300; ++n) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000LL / 30));
            if (!input->processDataForTimestamp(MediaTime::make(n, 30))) ++refused;
        }
        RastelRunOnProcessingQueueSync([] {});
        std::promise<void> done;
        writer->finishRecordingWithCompletionHandler([&] { done.set_value(); });
        done.get_future().wait();
        dropped += refused + writer->droppedFrames();
        refusedTotal += refused;
        written += writer->assetWriter() ? writer->assetWriter()->videoFramesWritten() : 0;
        fs::remove(path);
    }
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["written"] = static_cast<double>(written);
    state.counters["refused"] = static_cast<double>(refusedTotal);
    gMilliseconds["live dropped"] = static_cast<double>(dropped);
    gMilliseconds["live written"] = static_cast<double>(written);
}

std::string clipPath() { return std::string(SNAPORA_BENCH_SOURCE_DIR) + "/tests/fixtures/gpu/clip-bt709-full.mov"; }

void BM_ReadClip_RastelMovie(benchmark::State& state) {
    if (platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError("no OpenGL ES");
        return;
    }
    double total = 0;
    int runs = 0;
    const double cpuStart = processCpuMilliseconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto movie = RastelMake<RastelMovie>(platform::media::URLAsset::assetWithURL(clipPath()));
        auto sink = RastelMake<RastelFilter>();
        movie->addTarget(sink);
        movie->startProcessing();
        RastelRunOnProcessingQueueSync([] { glFinish(); });
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    gMilliseconds["read GPU"] = total / std::max(1, runs);
    gMilliseconds["read GPU cpu"] = (processCpuMilliseconds() - cpuStart) / std::max(1, runs);
}

void BM_ReadClip_libavcodec(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    const double cpuStart = processCpuMilliseconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto asset = platform::media::URLAsset::assetWithURL(clipPath());
        auto reader = std::make_shared<platform::media::AssetReader>(asset);
        auto output = std::make_shared<platform::media::AssetReaderTrackOutput>(asset->tracksWithMediaType("vide")[0], 875704422);
        reader->addOutput(output);
        reader->startReading();
        while (auto sample = output->copyNextSampleBuffer()) {
            const auto& frame = *sample->imageBuffer();
            cv::Mat y(frame.height(), frame.width(), CV_8UC1, frame.baseAddressOfPlane(0), frame.bytesPerRowOfPlane(0));
            cv::Mat uv(frame.height() / 2, frame.width() / 2, CV_8UC2, frame.baseAddressOfPlane(1), frame.bytesPerRowOfPlane(1));
            cv::Mat bgra;
            cv::cvtColorTwoPlane(y, uv, bgra, cv::COLOR_YUV2BGRA_NV12);
            benchmark::DoNotOptimize(bgra.data);
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    gMilliseconds["read CPU"] = total / std::max(1, runs);
    gMilliseconds["read CPU cpu"] = (processCpuMilliseconds() - cpuStart) / std::max(1, runs);
}

// The reader's frames without their decoding: the clip decoded once into memory, then each frame
// handed to the movie's conversion on the processing queue as the reader hands it, with no
// target (the conversion alone) or with a pass-through filter as the reading benchmark's
// consumer. Each frame is finished before the next: llvmpipe drops the work of a draw that a
// later draw wholly covers before anything read it, so without the wait a frame nobody reads
// would cost nothing. CPU ms a frame of every thread, the rasteriser's among them.
std::vector<std::shared_ptr<platform::gl::PixelBuffer>>& decodedClip() {
    static std::vector<std::shared_ptr<platform::gl::PixelBuffer>> frames = [] {
        std::vector<std::shared_ptr<platform::gl::PixelBuffer>> made;
        auto asset = platform::media::URLAsset::assetWithURL(clipPath());
        auto reader = std::make_shared<platform::media::AssetReader>(asset);
        auto output = std::make_shared<platform::media::AssetReaderTrackOutput>(asset->tracksWithMediaType("vide")[0], 875704422);
        reader->addOutput(output);
        reader->startReading();
        while (auto sample = output->copyNextSampleBuffer()) made.push_back(sample->imageBuffer());
        return made;
    }();
    return frames;
}

void runConversion(benchmark::State& state, const std::string& name, bool withConsumer) {
    if (platform::gl::GLContext::unavailableReason()) {
        state.SkipWithError("no OpenGL ES");
        return;
    }
    const auto& frames = decodedClip();
    auto movie = RastelMake<RastelMovie>(platform::media::URLAsset::assetWithURL(clipPath()));
    if (withConsumer) movie->addTarget(RastelMake<RastelFilter>());
    std::int64_t count = 0;
    const double cpuStart = processCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t n = 0; n < frames.size(); ++n) {
            RastelRunOnProcessingQueueSync([&] {
                movie->processMovieFrame_withSampleTime(frames[n], MediaTime::make(static_cast<std::int64_t>(n), 30));
                glFinish();
            });
            ++count;
        }
        RastelRunOnProcessingQueueSync([] { glFinish(); });
    }
    const double perFrame = static_cast<double>(std::max<std::int64_t>(1, count));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / perFrame;
    const double cpu = (processCpuMilliseconds() - cpuStart) / perFrame;
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = cpu;
    gMilliseconds[name + " ms"] = ms;
    gMilliseconds[name + " cpu"] = cpu;
}

void BM_ReadClipConversionOnly(benchmark::State& s) { runConversion(s, "conversion", false); }
void BM_ReadClipConversionAndConsumer(benchmark::State& s) { runConversion(s, "conversion and consumer", true); }

BENCHMARK(BM_Write150Frames_Paired)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LiveRecording10s_RastelMovieWriter)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadClip_RastelMovie)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadClip_libavcodec)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadClipConversionOnly)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadClipConversionAndConsumer)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

}  // namespace

int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const char* name : {"pass-through", "Sobel", "median 3x3", "dilation 2", "box 8", "Lanczos 640x360", "RGB histogram", "average colour"}) {
        const double gpu = gMilliseconds[std::string(name) + " GPU"], cpu = gMilliseconds[std::string(name) + " CPU"];
        if (gpu <= 0) continue;
        const double threads = snapora::bench::benchThreadCount();
        const double gpuCpu = gMilliseconds[std::string(name) + " GPU cpu"];
        if (cpu <= 0) {
            std::printf("GpuPeriphery %s (the floor of a pass): GPU %.2f ms (CPU %.1f ms, %.2f ms a thread)\n", name, gpu, gpuCpu,
                        gpuCpu / threads);
            continue;
        }
        std::printf("GpuPeriphery %s: GPU %.2f ms (CPU %.1f ms, %.2f ms a thread), OpenCV %.2f ms, ratio %.2f; goal under 33 ms "
                    "a frame: %s\n",
                    name, gpu, gpuCpu, gpuCpu / threads, cpu, gpu / cpu, verdict(gpu < 33));
    }
    const auto ratio = [](const char* what, const char* gpuKey, const char* cpuKey, double goal) {
        const double gpu = gMilliseconds[gpuKey], cpu = gMilliseconds[cpuKey];
        if (gpu > 0 && cpu > 0) {
            std::printf("GpuPeriphery %s: %.1f ms beside %.1f ms, ratio %.2f; goal within %.1fx: %s\n", what, gpu, cpu, gpu / cpu,
                        goal, verdict(gpu / cpu <= goal));
        }
    };
    ratio("writing 150 frames", "write GPU", "write CPU", 1.3);
    if (!gWritePairRatios.empty()) {
        const auto [least, most] = std::minmax_element(gWritePairRatios.begin(), gWritePairRatios.end());
        std::printf("GpuPeriphery writing 150 frames, %zu pairs run back to back: ratios %.2f-%.2f\n", gWritePairRatios.size(),
                    *least, *most);
    }
    ratio("reading the clip", "read GPU", "read CPU", 1.5);
    if (gMilliseconds["read GPU cpu"] > 0 && gMilliseconds["read CPU cpu"] > 0) {
        // On a busy machine wall time follows CPU time; the CPU ratio is what idle cores would not hide.
        std::printf("GpuPeriphery reading the clip, CPU of every thread: %.1f ms beside %.1f ms, ratio %.2f\n",
                    gMilliseconds["read GPU cpu"], gMilliseconds["read CPU cpu"],
                    gMilliseconds["read GPU cpu"] / gMilliseconds["read CPU cpu"]);
    }
    for (const char* name : {"conversion", "conversion and consumer"}) {
        if (gMilliseconds.count(std::string(name) + " ms")) {
            std::printf("GpuPeriphery reading, the clip's frames already decoded, %s: %.3f ms a frame (CPU %.3f ms)\n", name,
                        gMilliseconds[std::string(name) + " ms"], gMilliseconds[std::string(name) + " cpu"]);
        }
    }
    if (gMilliseconds.count("live written")) {
        const long dropped = std::lround(gMilliseconds["live dropped"]);
        std::printf("GpuPeriphery live recording 10 s at 30 fps on %d threads: %ld frames written, %ld dropped; goal no "
                    "frame dropped on 8 cores: %s\n",
                    snapora::bench::benchThreadCount(), std::lround(gMilliseconds["live written"]), dropped,
                    verdict(dropped == 0));
    }
    benchmark::Shutdown();
    return 0;
}
