// The editor's Next as it composes and saves: a 4000 x 3000 JPEG source turned a quarter, cropped
// to the stage, drawn at 2560 with a frame layer and 30 stamp layers (turned, scaled, mirrored,
// translucent), encoded at quality 1.0 and written with its metadata through the photo writer.
// Reference in the same program: libjpeg decode of the whole source, the same drawing on Cairo
// through the bitmap context, libjpeg encode at quality 100 and an Exiv2 metadata write. The ratio
// and the goal (250 ms on 8 cores) are printed at the end, then the ratio of the picture alone
// (the editor's compose against the reference's decode and draw), which tells the compose from
// the save: the photo writer's library import flushes the file and the index to disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>

#include "editkit/SPXImageEditUtils.h"
#include "editor/SPXImageEditComposer.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"

using namespace platform::graphics;
using platform::ui::Layer;
using platform::ui::RenderSnapshot;
using platform::ui::Transform3D;

namespace {

std::map<std::string, double> gSeconds;

std::shared_ptr<Bitmap> picture(int width, int height, float hue) {
    auto ctx = BitmapContext::create(width, height);
    auto sky = Gradient::create({Color::hsb(hue, 0.6f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {static_cast<CGFloat>(width) / 3, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 40; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % width), static_cast<CGFloat>(i * 97 % height),
                                    width / 12.0f, height / 15.0f));
    }
    return ctx->makeImage();
}

// What Next works from: the source file, the turned stage, the frame and the stamps.
struct Scene {
    std::string sourcePath;
    SPXImageEditComposeInput input;
    std::vector<std::uint8_t> sourceJpeg;
};

const Scene& scene() {
    static const Scene made = [] {
        Scene s;
        auto source = picture(4000, 3000, 0.6f);
        s.sourceJpeg = *JpegCodec::encode(*source, 0.95f);
        s.sourcePath = (std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "source.jpg").string();
        platform::foundation::FileManager::defaultManager().writeDataAtomically(s.sourcePath, s.sourceJpeg);

        // The stage on a 320 x 408 canvas, turned a quarter: the 4:3 photo fitted at 320 x 240,
        // the 3:4 border 240 x 320 after the turn, the photo scaled by the turn's reduce.
        auto& in = s.input;
        in.sourcePath = s.sourcePath;
        in.rotatedAngle = static_cast<float>(-M_PI / 2);
        in.maxLength = 2560;
        in.stage.stageSize = {320, 408};
        in.stage.layerBoundsSize = {320, 240};
        in.stage.layerPosition = {160, 204};
        const float reduce = 408.0f / 320;
        in.stage.borderRect = {{(320 - 240 * reduce * 0.75f) / 2, 0}, {240 * reduce * 0.75f, 408}};
        in.stage.layerTransform = Transform3D::makeRotation(static_cast<float>(-M_PI / 2)).scaled(reduce, reduce);

        // A frame overlay over the fitted photo, and 30 stamps on the sticker canvas.
        auto frame = Layer::layer();
        frame->setBounds({{0, 0}, {306, 408}});
        frame->setContents(picture(612, 816, 0.1f));
        frame->setOpacity(0.6f);
        in.frameLayer = RenderSnapshot::capture(*frame);
        in.frameViewSize = {306, 408};
        auto canvas = Layer::layer();
        canvas->setBounds({{0, 0}, {320, 408}});
        auto stampArt = picture(240, 240, 0.3f);
        for (int i = 0; i < 30; ++i) {
            auto stamp = Layer::layer();
            stamp->setBounds({{0, 0}, {60, 60}});
            stamp->setPosition({30.0f + (i * 53) % 260, 40.0f + (i * 71) % 330});
            const float scale = 0.6f + (i % 5) * 0.2f;
            stamp->setTransform(Transform3D::makeScale(i % 3 == 0 ? -scale : scale, scale).rotated(0.2f * i));
            stamp->setOpacity(0.5f + (i % 4) * 0.15f);
            stamp->setContents(stampArt);
            canvas->addSublayer(stamp);
        }
        in.stickerLayer = RenderSnapshot::capture(*canvas);
        in.canvasSize = {320, 408};
        in.scrollViewSize = {320, 408};
        return s;
    }();
    return made;
}

void record(benchmark::State& state, const std::string& name, std::chrono::steady_clock::time_point start) {
    if (state.iterations() == 0) return;
    gSeconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
}

void BM_EditorNextComposeAndSave(benchmark::State& state) {
    const auto& s = scene();
    auto helper = std::make_shared<SPXImageMetadataHelper>();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto composed = SPXImageEditComposer::compose(s.input);
        if (!composed) {
            state.SkipWithError("nothing composed");
            return;
        }
        auto image = Image::imageWithCGImage(composed);
        auto metadata = helper->createNewImageMetadataWithImage_imageType(image, SPXImageMetadataTypeEdited);
        auto jpeg = JpegCodec::encode(*composed, 1.0f);
        std::promise<bool> done;
        writer->savePhotoData_metaData_photoKey_completion(*jpeg, metadata, std::nullopt,
                                                           [&](const auto&, const auto& error) { done.set_value(!error); });
        if (!done.get_future().get()) state.SkipWithError("the photo was not saved");
    }
    record(state, "editor", start);
}

// The reference's decode of the whole source and its drawing of the same picture on Cairo.
std::shared_ptr<BitmapContext> referenceDecodeAndDraw(const Scene& s) {
    const auto& in = s.input;
    const Size crop = SPXImageEditComposer::cropRenderSize(in.stage, {4000, 3000});
    const Size output = SPXImageEditComposer::outputSize(crop, in.maxLength);
    const AffineTransform toOutput = SPXImageEditComposer::sourceToCropRender(in, {4000, 3000}, crop)
                                         .concat(AffineTransform::makeScale(output.width / crop.width,
                                                                            output.height / crop.height));
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(s.sourcePath);
    auto source = JpegCodec::decode(data->data(), data->size());
    auto ctx = BitmapContext::createImageContext(output, false, 1);
    ctx->setFillColor(Color::whiteColor());
    ctx->fillRect({{0, 0}, output});
    ctx->setInterpolationQuality(InterpolationQuality::High);
    ctx->saveGState();
    ctx->concatCTM(toOutput);
    ctx->translateCTM(0, 3000);
    ctx->scaleCTM(1, -1);
    ctx->drawImage({{0, 0}, {4000, 3000}}, *source);
    ctx->restoreGState();
    SPXImageEditComposer::drawOverlays(*ctx, in, output);
    return ctx;
}

void BM_ReferenceDecodeDrawEncodeWrite(benchmark::State& state) {
    const auto& s = scene();
    const platform::foundation::Dictionary metadata{{"{TIFF}", platform::foundation::Dictionary{{"Software", "reference"}}}};
    const std::string out = (std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "reference.jpg").string();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto ctx = referenceDecodeAndDraw(s);
        auto jpeg = JpegCodec::encode(*ctx->makeImage(), 1.0f);
        auto tagged = ImageMetadata::write(*jpeg, metadata);
        platform::foundation::FileManager::defaultManager().writeDataAtomically(out, *tagged);
    }
    record(state, "reference", start);
}

// The two sides' picture alone (no encoding, no writing), to tell the compose from the save.
void BM_EditorComposeOnly(benchmark::State& state) {
    const auto& s = scene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto composed = SPXImageEditComposer::compose(s.input);
        if (!composed) state.SkipWithError("nothing composed");
        benchmark::DoNotOptimize(composed);
    }
    record(state, "editorCompose", start);
}

void BM_ReferenceDecodeDrawOnly(benchmark::State& state) {
    const auto& s = scene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto ctx = referenceDecodeAndDraw(s);
        benchmark::DoNotOptimize(ctx);
    }
    record(state, "referenceDraw", start);
}

}  // namespace

BENCHMARK(BM_EditorNextComposeAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReferenceDecodeDrawEncodeWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EditorComposeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReferenceDecodeDrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
    if (gSeconds.count("editor") && gSeconds.count("reference")) {
        const double editor = gSeconds["editor"] * 1000, reference = gSeconds["reference"] * 1000;
        std::printf("EditorCompose Next at 2560: editor %.0f ms, reference %.0f ms, editor time / reference time = %.2f; "
                    "goal under 250 ms on 8 cores: %s\n",
                    editor, reference, editor / reference, editor < 250 ? "met" : "not met");
    } else {
        std::printf("EditorCompose: no ratio (a side did not run)\n");
    }
    if (gSeconds.count("editorCompose") && gSeconds.count("referenceDraw")) {
        // The picture alone: the rest of Next's time is the encode and the photo library's import.
        std::printf("EditorCompose picture only: editor compose time / reference decode and draw time = %.2f\n",
                    gSeconds["editorCompose"] / gSeconds["referenceDraw"]);
    }
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return 0;
}
