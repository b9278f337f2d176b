// The photo save path as the camera and editor take it: JPEG encoding at quality 1.0, the
// metadata of a shot, and the photo writer's re-encode with metadata, staging and import into
// the photo library, waited for until its completion. The encode alone is the reference; the
// import alone (a staged file taken into the library) shows the library's own share.
// The library lives in a temporary home made for the run (SNAPORA_HOME, unless set).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXAssetWriter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/PhotoLibrary.h"

using namespace platform::graphics;

namespace {

// A photo-like picture of width x 3/4 width pixels: a gradient with shapes over it.
std::shared_ptr<Image> makePhoto(int width) {
    int height = width * 3 / 4;
    auto ctx = BitmapContext::create(width, height);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {static_cast<CGFloat>(width) / 3, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 40; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % width), static_cast<CGFloat>(i * 97 % height), 300, 200));
    }
    return Image::imageWithCGImage(ctx->makeImage());
}

void BM_EncodeAtFullQuality(benchmark::State& state) {
    auto photo = makePhoto(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(imageJPEGRepresentation(*photo, 1.0f));
}

void BM_SaveThroughWriter(benchmark::State& state) {
    auto photo = makePhoto(static_cast<int>(state.range(0)));
    auto helper = std::make_shared<SPXImageMetadataHelper>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    for (auto _ : state) {
        auto jpeg = imageJPEGRepresentation(*photo, 1.0f);
        auto metadata = helper->createNewImageMetadataWithImage_imageType(photo, SPXImageMetadataTypeCapture);
        std::promise<bool> done;
        writer->savePhotoData_metaData_photoKey_completion(*jpeg, metadata, std::nullopt,
                                                           [&](const auto&, const auto& error) { done.set_value(!error); });
        if (!done.get_future().get()) state.SkipWithError("the photo was not saved");
    }
}

void BM_ImportStagedFile(benchmark::State& state) {
    auto jpeg = imageJPEGRepresentation(*makePhoto(static_cast<int>(state.range(0))), 1.0f);
    std::string staged = (std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "staged.JPG").string();
    platform::foundation::FileManager::defaultManager().writeDataAtomically(staged, *jpeg);
    auto library = platform::photos::PhotoLibrary::sharedPhotoLibrary();
    auto url = platform::foundation::URL::fileURLWithPath(staged);
    for (auto _ : state) {
        std::promise<bool> done;
        library->performChanges_completionHandler(
            [&] { platform::photos::AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(url); },
            [&](bool success, const auto&) { done.set_value(success); });
        if (!done.get_future().get()) state.SkipWithError("the file was not imported");
    }
}

}  // namespace

BENCHMARK(BM_EncodeAtFullQuality)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThroughWriter)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStagedFile)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return 0;
}
