// Thumbnails of the gallery grid: a library of generated 3000 x 2000 JPEGs (1000 by default,
// SNAPORA_GALLERY_BENCH_PHOTOS to change) asked for at the grid's pixel size (aspect fill)
// through the caching image manager, cold (memory and disk caches emptied before each run) and
// warm (everything cached), beside the plainest fast road in the same run: libjpeg-turbo's
// scaled decode and OpenCV's area resize, no cache. The two ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <jpeglib.h>
#include <opencv2/imgproc.hpp>

#include "BenchThreads.h"
#include "gallery/SPXGalleryAssetsLayout.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/photos/PhotoStore.h"
#include "platform/photos/ThumbnailCache.h"

using namespace platform::graphics;
namespace fs = std::filesystem;

namespace {

// Times three ways to the same thumbnails and prints two ratios. The first call of library()
// writes the photos to disk and returns them as assets; requestAll asks the caching manager for
// them, while the reference opens the same files itself. Each benchmark leaves its mean seconds
// per pass in this map under a short name, which main reads after the runs. SNAPORA_HOME must be
// set before the first benchmark, because cache() builds its folder from it.
std::map<std::string, double> gSecondsPerIteration;

int photoCount() {
    const char* text = std::getenv("SNAPORA_GALLERY_BENCH_PHOTOS");
    const int n = text ? std::atoi(text) : 1000;
    // Text that is not a number reads as 0 in atoi and so ends at 1000, like zero or a negative
    // count.
    return n > 0 ? n : 1000;
}

// The grid's thumbnail size on the default phone: the item side times the screen scale.
Size targetSize() {
    const float side = SPXGalleryAssetsLayout::itemSizeForWidth(320, false) * 2;
    return {side, side};
}

platform::foundation::Data makePhoto() {
    auto ctx = BitmapContext::create(3000, 2000);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {1000, 2000}, 3);
    // Place and hue depend on the index alone, so the picture is the same in each run: i = 30
    // gives x = 3930 % 3000 = 930, y = 2910 % 2000 = 910 and hue 0.1.
    for (int i = 0; i < 40; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % 3000), static_cast<CGFloat>(i * 97 % 2000), 300, 200));
    }
    return *JpegCodec::encode(*ctx->makeImage(), 0.85f);
}

// The library, written once: every file the same picture, each its own photo to the cache.
const std::vector<std::shared_ptr<platform::photos::Asset>>& library() {
    static const std::vector<std::shared_ptr<platform::photos::Asset>> assets = [] {
        const auto root = platform::photos::PhotoStore::defaultRoot();
        fs::create_directories(root);
        const auto photo = makePhoto();
        for (int i = 0; i < photoCount(); ++i)
            std::ofstream(root / ("IMG_" + std::to_string(10000 + i) + ".JPG"), std::ios::binary)
                .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
        // Fetched after the loop, so that the files just written are there to be found.
        auto result = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        return result->objects();
    }();
    return assets;
}

std::shared_ptr<platform::photos::ThumbnailCache> cache() {
    // Cold and warm share this one cache, with limits of 512 MiB and 1 GiB. The path is read from
    // the environment once, on the first call.
    static const auto made = std::make_shared<platform::photos::ThumbnailCache>(
        fs::path(std::getenv("SNAPORA_HOME")) / "Library" / "Caches" / "BenchThumbnails", 512u << 20, 1024u << 20);
    return made;
}

std::size_t requestAll(platform::photos::CachingImageManager& manager) {
    platform::photos::ImageRequestOptions options;
    // The handler adds to a local variable by reference, so its answers must be in before this
    // function returns. A null image is not counted, which lets the cold run notice a missing
    // thumbnail.
    options.synchronous = true;
    std::size_t answered = 0;
    for (const auto& asset : library())
        manager.requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *asset, targetSize(), platform::photos::ImageContentMode::AspectFill, options,
            [&](std::shared_ptr<Image> image, const platform::foundation::Dictionary&) { answered += image ? 1 : 0; });
    return answered;
}

template <class Body>
void timed(benchmark::State& state, const std::string& name, Body&& body, bool warmUp) {
    // The extra pass runs before the clock starts and is not counted as an iteration.
    if (warmUp) body();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    if (state.iterations() == 0) return;
    gSecondsPerIteration[name] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
}

void BM_CachingManagerCold(benchmark::State& state) {
    library();
    platform::photos::CachingImageManager manager(cache());
    const auto start = std::chrono::steady_clock::now();
    double inside = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before each pass, with the benchmark's clock paused. The sum in inside leaves
        // this out too, which timed could not do, as it measures the loop as a whole.
        cache()->removeAll();
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        if (requestAll(manager) != library().size()) state.SkipWithError("a thumbnail was missing");
        inside += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    (void)start;
    if (state.iterations() > 0) gSecondsPerIteration["cold"] = inside / static_cast<double>(state.iterations());
}

void BM_CachingManagerWarm(benchmark::State& state) {
    library();
    platform::photos::CachingImageManager manager(cache());
    // The warm-up pass fills the cache, so this run does not depend on the cold one having gone
    // before.
    timed(
        state, "warm", [&] { benchmark::DoNotOptimize(requestAll(manager)); }, /*warmUp=*/true);
    state.counters["hits"] = static_cast<double>(manager.cacheHitCount());
}

// libjpeg-turbo decoding at the smallest DCT scale that still covers the target, then OpenCV's
// area resize to the aspect-fill size: the plainest fast road, nothing kept.
struct PlainErrors {
    // Must stay the first member: the error handler gets a pointer to base and casts it to the
    // whole struct to reach jump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

bool plainThumbnail(const fs::path& file, int target, std::vector<std::uint8_t>& buffer, cv::Mat& out) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    jpeg_decompress_struct cinfo;
    PlainErrors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<PlainErrors*>(c->err)->jump, 1); };
    // The library's own error_exit would end the process; the one set above jumps back here
    // instead, and the file is reported as failed. The vectors and the stream are made before this
    // point, so the jump skips no destructor.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    const unsigned shorter = std::min(cinfo.image_width, cinfo.image_height);
    // Tries 1/8 first and halves the divisor until the shorter side covers the target. For a 3000
    // x 2000 photo, a target of 200 keeps 8 (2000 / 8 = 250), while 300 needs 4 (500). At 1 it
    // stops, even if the photo is smaller than the target.
    unsigned denom = 8;
    while (denom > 1 && shorter / denom < static_cast<unsigned>(target)) denom /= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // The output size is read after jpeg_start_decompress, which settles it for the chosen scale.
    // Four bytes a pixel match JCS_EXT_BGRA and CV_8UC4.
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
    buffer.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Aspect fill without a crop: the shorter side becomes the target and the longer one follows.
    // 375 x 250 with a target of 200 gives the scale 0.8 and 300 x 200.
    const double scale = static_cast<double>(target) / std::min(w, h);
    // Wraps the caller's buffer without a copy; the resize writes to out, so the buffer can be
    // used again for the next file.
    cv::Mat decoded(h, w, CV_8UC4, buffer.data());
    cv::resize(decoded, out, cv::Size(static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale))), 0,
               0, cv::INTER_AREA);
    return true;
}

void BM_LibjpegTurboScaledOpenCVAreaReference(benchmark::State& state) {
    const auto root = platform::photos::PhotoStore::defaultRoot();
    std::vector<fs::path> files;
    for (const auto& asset : library()) files.push_back(root / asset->record().relativePath);
    // Kept across files, so that photos of equal size do not need a new allocation each time.
    std::vector<std::uint8_t> buffer;
    cv::Mat out;
    const int target = static_cast<int>(targetSize().width);
    timed(
        state, "reference",
        [&] {
            for (const auto& file : files)
                if (!plainThumbnail(file, target, buffer, out)) state.SkipWithError("libjpeg-turbo failed");
            benchmark::DoNotOptimize(out.data);
        },
        /*warmUp=*/false);
}

}  // namespace

BENCHMARK(BM_LibjpegTurboScaledOpenCVAreaReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CachingManagerCold)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CachingManagerWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Stays empty when the caller has set SNAPORA_HOME; the removal at the end then leaves that
    // folder alone.
    fs::path home;
    if (!std::getenv("SNAPORA_HOME")) {
        std::string pattern = (fs::temp_directory_path() / "snapora-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) return 2;
        home = pattern;
        setenv("SNAPORA_HOME", pattern.c_str(), 1);
    }
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark that did not run reads as 0 here, and the check below then skips the division.
    const double reference = gSecondsPerIteration["reference"];
    if (reference > 0 && gSecondsPerIteration.count("cold") && gSecondsPerIteration.count("warm")) {
        std::printf("cold / reference: %.3f\n", gSecondsPerIteration["cold"] / reference);
        std::printf("warm / reference: %.3f\n", gSecondsPerIteration["warm"] / reference);
    }
    if (!home.empty()) {
        // With an error code the removal does not throw on a file system error, and the exit code
        // stays 0.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return 0;
}
