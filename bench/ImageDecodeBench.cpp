// Decoding a 12-megapixel JPEG to the editor's caps (1280 and 2560 pixels) through the codec's
// DCT scaling, against a full decode followed by a resize; and the save path's encode at
// quality 1.0 with metadata. "peak_bitmap_MB" is the largest pixel buffer each path holds.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"

using namespace platform::graphics;

namespace {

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

void BM_FullDecode(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    double peak = 0;
    for (auto _ : state) {
        auto bitmap = JpegCodec::decode(jpeg.data(), jpeg.size());
        peak = megabytes(*bitmap);
        benchmark::DoNotOptimize(bitmap);
    }
    state.counters["peak_bitmap_MB"] = peak;
}

void BM_ScaledDecodeToLimit(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    auto source = ImageSource::createWithData(jpeg);
    int limit = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        auto thumbnail = source->createThumbnail(0, {limit, true});
        benchmark::DoNotOptimize(thumbnail);
    }
    // The codec's reduced decode is the largest buffer on this path.
    auto reduced = JpegCodec::decode(jpeg.data(), jpeg.size(), limit);
    peak = megabytes(*reduced);
    state.counters["peak_bitmap_MB"] = peak;
}

void BM_FullDecodeThenResize(benchmark::State& state) {
    const auto& jpeg = twelveMegapixelJpeg();
    int limit = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        auto full = JpegCodec::decode(jpeg.data(), jpeg.size());
        auto small = resizeBitmap(*full, limit, limit * 3 / 4);
        peak = megabytes(*full);
        benchmark::DoNotOptimize(small);
    }
    state.counters["peak_bitmap_MB"] = peak;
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

}  // namespace

BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDecodeToLimit)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeThenResize)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeForSaveWithMetadata)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
