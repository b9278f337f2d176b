// The frame composer at full size: each of the five rendering types composed from 640-class parts
// for a 3000 x 4000 photo, beside the same pieces drawn with plain Cairo calls (scaled image
// paints inside clips, a repeated pattern under an even-odd clip); goal: composer time / Cairo
// time under 1.3. Then the saved photo's frame step: a 640-class overlay scaled onto a 3264 x 2448
// photo at alpha 0.7 through the bitmap context, beside OpenCV's resize and a per-pixel blend;
// goal under 1.5. The strip's scroll figure is not measured here.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "catalogue/SPXCamFrameModels.h"
#include "frames/SPXImageFrameHelper.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

using namespace platform::graphics;

namespace {

// Races two drawing jobs against plain library code and turns the times into ratios. The frame
// parts are made once in scene() and given both to the composer and to the Cairo drawing, so
// neither builds them inside its loop; the photo step makes its inputs before each loop. Reporter
// copies the time of each finished run into gSeconds under the run's full name, and main reads the
// map when the runs are over.
std::map<std::string, double> gSeconds;

std::shared_ptr<Image> flat(int w, int h, std::uint32_t argb) {
    return Image::imageWithCGImage(Bitmap::createFilled(w, h, argb));
}

// Slot i of both arrays belongs to rendering type i.
struct Scene {
    std::shared_ptr<SPXCamFrameV4> frames[5];
    SPXImageFrameHelper::SourceImages images[5];
};

const Scene& scene() {
    static const Scene made = [] {
        Scene s;
        for (int type = 0; type < 5; ++type) {
            auto frame = SPXCamFrameV4::withFrameName("f" + std::to_string(type));
            frame->sectionId = 1;
            frame->renderingType = type;
            frame->stretchMargin = {64, 64};
            frame->rectMaskMargin = {40, 40, 40, 40};
            auto sticker = std::make_shared<SPXCamFrameSticker>();
            sticker->name = "s";
            sticker->positions = std::vector<std::int32_t>{0, 8};
            frame->stickerList = std::vector<std::shared_ptr<SPXCamFrameSticker>>{sticker};
            auto& images = s.images[type];
            // The base part is filed under the bare frame name, the others under keys made from
            // their URLs. Only the sticker is 100 pixels wide, and cairoReference finds it by that
            // width, so no other part may have it.
            images[*frame->name] = flat(640, 640, 0xC0408020);
            images[SPXImageFrameHelper::keyForURL(*frame->stickerURL("s", false))] = flat(100, 100, 0xFF2040A0);
            for (const char* side : {"left", "right", "top", "bottom"}) {
                images[SPXImageFrameHelper::keyForURL(*frame->attachURL(side, 1, false))] = flat(640, 640, 0xFF804020);
                images[SPXImageFrameHelper::keyForURL(*frame->patternURL(side, false))] = flat(40, 40, 0xFF208080);
            }
            s.frames[type] = frame;
        }
        return s;
    }();
    return made;
}

// The surface borrows the bitmap's pixels instead of copying them, so the bitmap has to outlive
// it. Cairo wants a writable pointer, hence the cast; here these surfaces serve only as sources.
cairo_surface_t* surfaceOf(const Bitmap& bitmap) {
    return cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32, bitmap.width(),
                                               bitmap.height(), static_cast<int>(bitmap.bytesPerRow()));
}

// A part scaled into a rectangle, inside its clip.
void paint(cairo_t* cr, cairo_surface_t* part, double pw, double ph, double x, double y, double w, double h,
           cairo_operator_t op = CAIRO_OPERATOR_OVER) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Moving before scaling keeps x and y in canvas pixels. A 640-wide part for a 160-wide cell at
    // x = 320 is scaled by 160 / 640 = 0.25 and covers 320 to 480.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The same pieces as each type draws, with Cairo alone.
void cairoReference(int type) {
    const auto& images = scene().images[type];
    auto base = images.at("f" + std::to_string(type))->CGImage();
    auto small = images.begin()->second->CGImage();
    for (const auto& [key, image] : images)
        if (image->CGImage()->width() == 100) small = image->CGImage();
    cairo_surface_t* b = surfaceOf(*base);
    cairo_surface_t* sticker = surfaceOf(*small);
    // Both canvases keep the photo's 3:4 shape: 480 x 640, or 640 wide with 640 * 4 / 3 = 853
    // rows.
    const int cw = type == 2 ? 640 : 480, ch = type == 2 ? 853 : 640;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
    cairo_t* cr = cairo_create(out);
    switch (type) {
        case 0: paint(cr, b, 640, 640, 0, 0, cw, ch); break;
        case 1:
            // Column is i % 3 and row is i / 3, so i = 5 lands at (320, 213). DEST_ATOP also
            // clears where the source is empty; the clip set in paint confines that to the cell.
            for (int i = 0; i < 9; ++i) paint(cr, b, 640, 640, (i % 3) * 160, (i / 3) * 213, 160, 213, CAIRO_OPERATOR_DEST_ATOP);
            break;
        case 2:
            paint(cr, b, 640, 640, 0, 0, 640, 107);
            // Starts one row above the end of the first band, at 106 instead of 107, and ends at
            // 746, where the last band begins.
            paint(cr, b, 640, 640, 0, 106, 640, 640);
            paint(cr, b, 640, 640, 0, 746, 640, 107);
            break;
        case 3: {
            // Under the even-odd rule the area inside both rectangles is left out, so the pattern
            // fills just a 30-pixel border around a 420 x 580 hole.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, cw, ch);
            cairo_rectangle(cr, 30, 30, cw - 60, ch - 60);
            cairo_clip(cr);
            cairo_scale(cr, 0.75, 0.75);
            cairo_set_source_surface(cr, b, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
            cairo_paint(cr);
            // Scale and clip must be undone here, or the stickers below would be shrunk to 0.75
            // and cut to the border.
            cairo_identity_matrix(cr);
            cairo_reset_clip(cr);
            break;
        }
        default:
            for (int i = 0; i < 4; ++i) paint(cr, b, 640, 640, (i % 2) * 432, (i / 2) * 592, 48, 48, CAIRO_OPERATOR_DEST_ATOP);
            for (int i = 0; i < 4; ++i) paint(cr, sticker, 100, 100, i < 2 ? 47 : 0, i < 2 ? i * 610 : 47, i < 2 ? 386 : 30, i < 2 ? 30 : 546);
            break;
    }
    paint(cr, sticker, 100, 100, 0, 0, 75, 75);
    // On the 480 x 640 canvas this is the centre: (480 - 75) / 2 = 202.5 and (640 - 75) / 2 =
    // 282.5, cut to whole pixels.
    paint(cr, sticker, 100, 100, 202, 282, 75, 75);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so it is flushed before the pixels are read directly.
    cairo_surface_flush(out);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    cairo_surface_destroy(out);
    cairo_surface_destroy(sticker);
    cairo_surface_destroy(b);
}

void BM_ComposerFiveTypes(benchmark::State& state) {
    SPXImageFrameHelper helper;
    const auto& s = scene();
    for (auto _ : state)
        for (int type = 0; type < 5; ++type) {
            auto image = helper.getFrameImageWithCamFrame_sizeType_frameSize_sourceImages(*s.frames[type], 1, {3000, 4000}, s.images[type]);
            benchmark::DoNotOptimize(image);
        }
}

void BM_CairoFiveTypes(benchmark::State& state) {
    // Builds the scene ahead of the timing, also when this benchmark runs alone.
    scene();
    for (auto _ : state)
        for (int type = 0; type < 5; ++type) cairoReference(type);
}

// The saved photo's frame step: the overlay scaled over the photo at 0.7.
void BM_FrameStep(benchmark::State& state) {
    auto photo = Bitmap::createFilled(3264, 2448, 0xFF808080);
    auto overlay = flat(640, 480, 0xC0208040);
    for (auto _ : state) {
        // The context is made anew in each pass, as the photo is cloned in each pass on the OpenCV
        // side. The alpha is set after the photo is drawn, so it fades the overlay alone.
        auto ctx = BitmapContext::create(3264, 2448);
        ctx->drawImage(Rect(0, 0, 3264, 2448), *photo);
        ctx->setAlpha(0.7f);
        ctx->setInterpolationQuality(InterpolationQuality::High);
        ctx->drawImage(Rect(0, 0, 3264, 2448), *overlay->CGImage());
        benchmark::DoNotOptimize(ctx->makeImage());
    }
}

void BM_OpenCVFrameStep(benchmark::State& state) {
    cv::Mat photo(2448, 3264, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    cv::Mat overlay(480, 640, CV_8UC4, cv::Scalar(64, 128, 32, 192));
    for (auto _ : state) {
        cv::Mat big, out = photo.clone();
        cv::resize(overlay, big, photo.size(), 0, 0, cv::INTER_LINEAR);
        for (int y = 0; y < out.rows; ++y) {
            auto* d = out.ptr<cv::Vec4b>(y);
            const auto* o = big.ptr<cv::Vec4b>(y);
            for (int x = 0; x < out.cols; ++x) {
                // The overlay counts as premultiplied: its colours are multiplied by 0.7 alone,
                // the photo by 1 - a. Here a = 0.7 * 192 / 255 = 0.527, and the first channel
                // becomes 128 * 0.473 + 64 * 0.7 = 105.
                const float a = 0.7f * o[x][3] / 255.0f;
                for (int c = 0; c < 3; ++c) d[x][c] = static_cast<std::uint8_t>(d[x][c] * (1 - a) + o[x][c] * 0.7f);
            }
        }
        benchmark::DoNotOptimize(out.data);
    }
}

struct Reporter : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override {
        // The time is in the unit of the registration, so both sides of a ratio must use the same
        // one.
        for (const auto& run : runs) gSeconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// MinTime(1.0) and UseRealTime become part of the run's name. The suffix that ratio appends in
// main must match them, or the lookup finds nothing.
BENCHMARK(BM_ComposerFiveTypes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CairoFiveTypes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_OpenCVFrameStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
    setenv("SNAPORA_RESOURCES", SNAPORA_BENCH_RESOURCES, 0);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto ratio = [](const char* a, const char* b) {
        const auto x = gSeconds.find(std::string(a) + "/min_time:1.000/real_time");
        const auto y = gSeconds.find(std::string(b) + "/min_time:1.000/real_time");
        // A run left out by a filter gives -1, which the checks below report as not met.
        return x != gSeconds.end() && y != gSeconds.end() && y->second > 0 ? x->second / y->second : -1.0;
    };
    const double compose = ratio("BM_ComposerFiveTypes", "BM_CairoFiveTypes");
    const double step = ratio("BM_FrameStep", "BM_OpenCVFrameStep");
    std::printf("FrameCompose five types: composer time / Cairo time = %.2f; goal under 1.3: %s\n", compose,
                compose >= 0 && compose < 1.3 ? "met" : "not met");
    std::printf("FrameCompose saved photo's frame step: bitmap context time / OpenCV time = %.2f; goal under 1.5: %s\n", step,
                step >= 0 && step < 1.5 ? "met" : "not met");
    std::printf("FrameCompose strip scroll: not measured\n");
    return 0;
}
