// Decoding a 12-megapixel JPEG: the codec's full decode beside libjpeg-turbo decoding into a
// warm buffer (the floor any decode has here), and the decode to the editor's caps (2560 and
// 1280 pixels) through the codec's DCT scaling and one area resample, against a full decode
// followed by a resize; the area resample under the capped decode alone, against OpenCV's; and
// the save path's encode at quality 1.0 with metadata.
// "peak_bitmap_MB" is the largest pixel buffer each path holds; "faults_per_run" the minor page
// faults of each decode once the first has run. The ratios are printed at the end.
// Threads: bench/BenchThreads.h.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <opencv2/imgproc.hpp>

#include "BenchThreads.h"
#include "platform/graphics/AreaResampler.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"

using namespace platform::graphics;

namespace {

std::map<std::string, double> gSecondsPerIteration;

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Runs body once untimed, then times it; reports the faults of the timed runs.
template <class Body>
void timed(benchmark::State& state, const std::string& name, Body&& body) {
    body();
    const long faults = minorPageFaults();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() == 0) return;
    const auto runs = static_cast<double>(state.iterations());
    gSecondsPerIteration[name] = seconds / runs;
    state.counters["faults_per_run"] = static_cast<double>(minorPageFaults() - faults) / runs;
}

// A 4000 x 3000 photo-like picture: smooth gradients with hard-edged shapes over them.
std::shared_ptr<Bitmap> makePicture(int w, int h) {
    auto ctx = BitmapContext::create(w, h);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {static_cast<CGFloat>(w) / 3, static_cast<CGFloat>(h)}, 3);
    for (int i = 0; i < 60; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % w), static_cast<CGFloat>(i * 97 % h), 300, 200));
    }
    return ctx->makeImage();
}

const platform::foundation::Data& twelveMegapixelJpeg() {
    static const platform::foundation::Data data = *JpegCodec::encode(*makePicture(4000, 3000), 0.9f);
    return data;
}

double megabytes(const Bitmap& b) { return b.dataSize() / (1024.0 * 1024.0); }

// libjpeg-turbo alone: the same BGRA output, into one buffer reused for every decode.
struct PlainErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

bool plainDecode(const platform::foundation::Data& jpeg, std::vector<std::uint8_t>& buffer) {
    jpeg_decompress_struct cinfo;
    PlainErrors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<PlainErrors*>(c->err)->jump, 1); };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
    buffer.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void BM_FullDecode(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    double peak = 0;
    timed(state, "full", [&] {
        auto bitmap = JpegCodec::decode(jpeg.data(), jpeg.size());
        peak = megabytes(*bitmap);
        benchmark::DoNotOptimize(bitmap);
    });
    state.counters["peak_bitmap_MB"] = peak;
}

void BM_LibjpegTurboWarmBufferReference(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    std::vector<std::uint8_t> buffer;
    timed(state, "libjpeg-turbo", [&] {
        if (!plainDecode(jpeg, buffer)) state.SkipWithError("libjpeg-turbo failed");
        benchmark::DoNotOptimize(buffer.data());
    });
}

void BM_ScaledDecodeToLimit(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    auto source = ImageSource::createWithData(jpeg);
    int limit = static_cast<int>(state.range(0));
    double peak = 0;
    timed(state, "scaled " + std::to_string(limit), [&] {
        auto thumbnail = source->createThumbnail(0, {limit, true});
        // The thumbnail is the largest buffer on this path: the decoder's rows pass through a
        // ring of 64 rows (1 MB at 4000 pixels) on their way to the resampler.
        peak = megabytes(*thumbnail);
        benchmark::DoNotOptimize(thumbnail);
    });
    state.counters["peak_bitmap_MB"] = peak;
}

void BM_FullDecodeThenResize(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    int limit = static_cast<int>(state.range(0));
    double peak = 0;
    timed(state, "full+resize " + std::to_string(limit), [&] {
        auto full = JpegCodec::decode(jpeg.data(), jpeg.size());
        auto small = resizeBitmap(*full, limit, limit * 3 / 4);
        peak = megabytes(*full);
        benchmark::DoNotOptimize(small);
    });
    state.counters["peak_bitmap_MB"] = peak;
}

// The area resample alone, 4000 x 3000 to 2560 x 1920 on one thread: the row-by-row resampler
// under the capped decode beside OpenCV's INTER_AREA (its general path, the ratio not being whole).
void BM_AreaResample(benchmark::State& state) {
    const bool opencv = state.range(0) != 0;
    auto full = JpegCodec::decode(twelveMegapixelJpeg().data(), twelveMegapixelJpeg().size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(2560) * 1920 * 4);
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    timed(state, opencv ? "resample OpenCV" : "resample rows", [&] {
        if (opencv) {
            const cv::Mat source(full->height(), full->width(), CV_8UC4, const_cast<std::uint8_t*>(full->data()),
                                 full->bytesPerRow());
            cv::Mat target(1920, 2560, CV_8UC4, out.data());
            cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
        } else {
            AreaResampler resampler(full->width(), full->height(), 2560, 1920, out.data(), 2560 * 4);
            for (int y = 0; y < full->height(); ++y) resampler.addRow(full->data() + full->bytesPerRow() * y);
        }
        benchmark::DoNotOptimize(out.data());
    });
    cv::setNumThreads(threads);
}

void BM_EncodeForSaveWithMetadata(benchmark::State& state) {
    auto picture = makePicture(2560, 1920);
    platform::foundation::Dictionary metadata{
        {"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", "2015:07:01 12:00:00"}}},
        {"{TIFF}", platform::foundation::Dictionary{{"Software", "velmo 1.0"}}},
        {"{GPS}", platform::foundation::Dictionary{{"Latitude", 35.0}, {"LatitudeRef", "N"}}},
    };
    for (auto _ : state) {
        auto jpeg = JpegCodec::encode(*picture, 1.0f);
        auto withMetadata = ImageMetadata::write(*jpeg, metadata);
        benchmark::DoNotOptimize(withMetadata);
    }
}

// The ratio of a figure to its reference and, where one is set, the goal it is held to.
void printRatio(const char* what, const std::string& key, const std::string& referenceKey, double goal = 0) {
    const auto value = gSecondsPerIteration.find(key), reference = gSecondsPerIteration.find(referenceKey);
    if (value == gSecondsPerIteration.end() || reference == gSecondsPerIteration.end()) {
        std::printf("ImageDecode %s: no ratio (a side did not run)\n", what);
        return;
    }
    const double ratio = value->second / reference->second;
    std::printf("ImageDecode %s: %.2f ms against %.2f ms (%s), ratio %.2f", what, value->second * 1000,
                reference->second * 1000, referenceKey.c_str(), ratio);
    if (goal > 0) std::printf("; goal at most %.2f: %s", goal, ratio <= goal ? "met" : "not met");
    std::printf("\n");
}

}  // namespace

BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboWarmBufferReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDecodeToLimit)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeThenResize)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaResample)->ArgName("opencv")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeForSaveWithMetadata)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("full 12 MP decode", "full", "libjpeg-turbo", 1.3);
    // A capped decode is never slower than the full one.
    printRatio("decode capped at 2560", "scaled 2560", "full", 1.0);
    printRatio("decode capped at 1280", "scaled 1280", "full", 1.0);
    printRatio("area resample 4000 to 2560, one thread", "resample rows", "resample OpenCV");
    benchmark::Shutdown();
    return 0;
}
