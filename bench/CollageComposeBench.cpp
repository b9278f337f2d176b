// The collage's save render: a nine-photo grid at 3:4 drawn at 1920 x 2560 (640-pixel photos as
// the library road makes them; border 4, roundness 7.2, a pattern background, a coloured photo
// border), through the grid canvas's slots, their masks made at the output resolution and the
// layer renderer. Reference in the same program: the same picture drawn directly with Cairo
// (background tiles, then per slot a group with the aspect-filled photo clipped to the rounded
// outline, the half-border band erased by a DEST_OUT stroke, the photo border stroked). Prints
// the ratio (goal: at most 1.5) and the peak memory growth of each side.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "collage/SPXCollageResolutionRenderer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

using namespace platform::graphics;

namespace {

// The output scale for both sides. The save size is held in points, so 1920 x 2560 pixels are 960
// x 1280 points at scale 2, and the reference multiplies by the same constant to get its surface
// size.
constexpr float kScale = 2;
// Seconds per iteration and peak growth in megabytes, under the keys "collage" and "reference".
// The benchmark library may call a benchmark several times with growing iteration counts; each
// call overwrites the entry, so main prints the figures of the last one.
std::map<std::string, double> gSeconds;
std::map<std::string, double> gPeakGrowth;

// Reads one memory field of the process from the kernel's status text, where a line such as
// "VmHWM: 204800 kB" gives 200. Returns -1 when the file cannot be opened or the field is not
// there.
double statusMegabytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    double megabytes = -1;
    const std::size_t length = std::strlen(field);
    // The colon must follow the name directly, so a longer field that starts with the same letters
    // does not match. strtod skips the blanks before the number and stops at the unit.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            megabytes = std::strtod(line + length + 1, nullptr) / 1024.0;
            break;
        }
    std::fclose(status);
    return megabytes;
}

// Resets the resident high-water mark, so the next peak is this side's own.
double resetPeak() {
    // Writing 5 sets the kernel's high-water mark back to the present resident size. If the file
    // cannot be opened, the mark keeps the highest value since the process started.
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    // The present resident size is the baseline that record later subtracts from the peak.
    return statusMegabytes("VmRSS");
}

// A 640 x 480 photo with its own hue for each index from 0 to 8 and a dark bar down the left edge.
// The reference has this size written into its fill factor and its centring, so the two must
// change together.
std::shared_ptr<Image> photo(int index) {
    const auto context = BitmapContext::createImageContext({640, 480}, true, 1);
    context->setFillColor(Color::hsb(index / 9.0f, 0.7f, 0.85f));
    context->fillRect({0, 0, 640, 480});
    context->setFillColor(Color::rgb(0.1f, 0.1f, 0.1f));
    context->fillRect({0, 0, 80, 480});
    return Image::imageWithCGImage(context->makeImage());
}

// The dot is 8 wide with 4 free on each side of the 16-pixel tile, so the repeated pattern has no
// cut dots at the seams.
std::shared_ptr<Image> tile() {
    const auto context = BitmapContext::createImageContext({16, 16}, true, 1);
    context->setFillColor(Color::rgb(0.95f, 0.9f, 0.8f));
    context->fillRect({0, 0, 16, 16});
    context->setFillColor(Color::rgb(0.8f, 0.4f, 0.4f));
    context->fillEllipseInRect({4, 4, 8, 8});
    return Image::imageWithCGImage(context->makeImage());
}

// What both benchmarks draw from. They share one instance, so layout, photos and tile are the same
// on both sides.
struct Scene {
    std::shared_ptr<SPXCollageGridFactory> factory;
    std::shared_ptr<SPXCollagePropertyManager> manager;
    std::shared_ptr<platform::ui::View> stage;
    std::shared_ptr<SPXCollageGridCanvas> canvas;
    std::vector<std::shared_ptr<SPXCollageImageModel>> models;
    std::shared_ptr<Image> tile;
    Size saveSize;
};

const Scene& scene() {
    // Built on the first call and kept until the process ends. Both benchmarks ask for it before
    // they take their memory baseline and start time, so the setup is in neither figure.
    static const Scene made = [] {
        Scene s;
        s.factory = std::make_shared<SPXCollageGridFactory>(
            std::string(SNAPORA_BENCH_RESOURCES) + "/collage.bundle/jsons/gridLayoutControlPoint.json");
        s.manager = std::make_shared<SPXCollagePropertyManager>();
        s.manager->setGridFactory(s.factory);
        s.manager->setLayoutPreDefineSetAtIndex({8, 0});  // nine photos
        s.manager->setLayoutRatio(1);
        s.manager->setCollageCanvasSize({306, 408});
        s.manager->setGridBorderWidth(4);
        s.manager->setGridRoundness(7.2f);
        s.manager->setGridImageBorderWidth(3);
        s.manager->setGridImageBorderColor(Color::rgb(0.2f, 0.3f, 0.8f));
        s.tile = tile();
        s.stage = std::make_shared<platform::ui::View>(Rect{0, 0, 306, 408});
        s.stage->setBackgroundColor(Color::patternWithImage(s.tile));
        const Size grid = s.manager->gridCanvasSize();
        // The origin of 2 is half the border width of 4. The reference gets its offset from the
        // sizes instead, as half of what the grid is narrower than the collage canvas.
        s.canvas = SPXCollageGridCanvas::canvas({2, 2, grid.width, grid.height});
        s.canvas->setPropertyManager(s.manager);
        s.canvas->adjustAreaCountSize();
        for (int i = 0; i < 9; ++i) {
            auto model = std::make_shared<SPXCollageImageModel>();
            model->setImageForSave(photo(i));
            s.models.push_back(model);
        }
        s.canvas->addImageModels_atLayerIndex_animated(s.models, -1, false);
        bool drawn = false;
        // The redraw reports its end through the completion, so the main run loop is turned until
        // that has come, for at most 10 seconds, before the scene is handed out.
        s.canvas->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, true, true,
                                                                                        [&] { drawn = true; });
        platform::dispatch::RunLoop::main().runUntil([&] { return drawn; }, 10);
        s.saveSize = SPXCollageResolutionRenderer::resolutionImageSize(4.0f / 3.0f, 2560, kScale);
        return s;
    }();
    return made;
}

void record(benchmark::State& state, const std::string& name, std::chrono::steady_clock::time_point start,
            double residentBefore) {
    // Without an iteration there is nothing to divide by, and the missing entry makes main report
    // that there is no ratio.
    if (state.iterations() == 0) return;
    // The mean over the loop: 6 iterations in 2.4 s are stored as 0.4. The caller takes the start
    // time just before its loop, so its own setup is not counted.
    gSeconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
    gPeakGrowth[name] = statusMegabytes("VmHWM") - residentBefore;
}

void BM_CollageResolutionStageImage(benchmark::State& state) {
    const auto& s = scene();
    const double resident = resetPeak();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The capture is made anew in each iteration, so the time covers reading the views and the
        // properties as well as the render.
        const auto renderer = SPXCollageResolutionRenderer::capture(*s.stage, s.canvas.get(), *s.manager, nullptr, false, kScale);
        auto image = renderer->render(s.saveSize);
        benchmark::DoNotOptimize(image);
    }
    record(state, "collage", start, resident);
}

// The same picture with Cairo alone, in output pixels.
void BM_ReferenceCairo(benchmark::State& state) {
    const auto& s = scene();
    const double resident = resetPeak();
    const int width = static_cast<int>(s.saveSize.width * kScale), height = static_cast<int>(s.saveSize.height * kScale);
    // Output pixels per canvas point: 1920 / 306 is about 6.27. With this scale set, the reference
    // can use the property manager's rectangles and paths in points as they are.
    const double k = s.saveSize.width * kScale / s.manager->collageCanvasSize().width;
    const Size grid = s.manager->gridCanvasSize();
    const double offset = (s.manager->collageCanvasSize().width - grid.width) / 2;
    // The photos as Cairo surfaces, made once like the decoded photos the app holds.
    std::vector<cairo_surface_t*> photos;
    for (const auto& model : s.models) {
        const auto& bitmap = *model->imageForSave()->CGImage();
        // Cairo neither copies nor frees these pixels, so the bitmap must outlive the surface. The
        // cast only satisfies the signature: the surface is used as a source and is not drawn on.
        auto* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32,
                                                            bitmap.width(), bitmap.height(),
                                                            static_cast<int>(bitmap.bytesPerRow()));
        photos.push_back(surface);
    }
    const auto& tileBitmap = *s.tile->CGImage();
    auto* tileSurface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(tileBitmap.data()), CAIRO_FORMAT_ARGB32,
                                                            tileBitmap.width(), tileBitmap.height(),
                                                            static_cast<int>(tileBitmap.bytesPerRow()));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A new target for each iteration, so its allocation and clearing are part of the
        // reference time.
        auto* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(target);
        // Background tiles at the output scale.
        cairo_save(cr);
        // The pattern is scaled with the canvas, so a 16-point tile covers about 100 output
        // pixels. It is painted before the move by the offset and so starts at the canvas corner,
        // not at the grid's.
        cairo_scale(cr, k, k);
        cairo_pattern_t* tiles = cairo_pattern_create_for_surface(tileSurface);
        cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, tiles);
        cairo_paint(cr);
        cairo_pattern_destroy(tiles);
        cairo_restore(cr);
        // The restore has undone the scale used for the tiles. Without it the two would multiply
        // to about 39 instead of 6.27.
        cairo_scale(cr, k, k);
        cairo_translate(cr, offset, offset);
        for (std::size_t i = 0; i < s.models.size(); ++i) {
            const std::string id = s.manager->frameIdAtIndex(i);
            // Flattening turns the curves into short lines, which is why the lambda below handles
            // only moves, lines and closes; a curve element would be left out without notice.
            const Path outline = s.manager->newPathOfFrame(id).flattened(0.05f);
            const Rect frame = s.manager->rectOfFrameOnCollageCanvas(id);
            // Clipping and stroking both use up the current path, so the outline has to be laid
            // down again before each of them.
            const auto appendOutline = [&] {
                cairo_new_path(cr);
                for (const auto& element : outline.elements()) {
                    if (element.type == PathElement::Type::MoveTo) cairo_move_to(cr, element.points[0].x, element.points[0].y);
                    else if (element.type == PathElement::Type::LineTo) cairo_line_to(cr, element.points[0].x, element.points[0].y);
                    else if (element.type == PathElement::Type::Close) cairo_close_path(cr);
                }
            };
            // Each slot is drawn on a transparent layer of its own. The erasing stroke further
            // down then removes only this photo's pixels and not the background already on the
            // target.
            cairo_push_group(cr);
            // The photo aspect-filled into the slot's frame grown by 1 point, clipped to the outline.
            cairo_save(cr);
            appendOutline();
            cairo_clip(cr);
            const Rect r = s.manager->rectOfFrame(id);
            // The larger factor makes the photo cover the slot both ways. A slot of 100 x 134
            // gives 102 / 640 = 0.16 and 136 / 480 = 0.28; with 0.28 the photo is about 181 x 136
            // and its sides are clipped.
            const double fill = std::max((r.size.width + 2) / 640.0, (r.size.height + 2) / 480.0);
            (void)frame;
            // The origin moves to the slot's centre, and the photo is then placed at minus half
            // its size, so whatever is cut off is cut equally on both sides.
            cairo_translate(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
            cairo_scale(cr, fill, fill);
            cairo_set_source_surface(cr, photos[i], -320, -240);
            cairo_paint(cr);
            cairo_restore(cr);
            // The half-border band erased, then the photo border.
            appendOutline();
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
            // The stroke is centred on the outline, so 2 of its 4 points fall inside, where the
            // photo is. With this operator only the source's alpha counts, and 1 erases
            // completely.
            cairo_set_line_width(cr, 4);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
            // Back to normal drawing, otherwise the next stroke would erase too instead of laying
            // down colour.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_save(cr);
            appendOutline();
            cairo_clip(cr);
            appendOutline();
            // The clip keeps only the inner half of this 7-point stroke, 3.5 points, so no colour
            // gets outside the slot's outline.
            cairo_set_line_width(cr, 4 + 3);
            cairo_set_source_rgb(cr, 0.2, 0.3, 0.8);
            cairo_stroke(cr);
            cairo_restore(cr);
            // Ends the layer and lays the finished slot over the background and the slots drawn
            // before it.
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        cairo_surface_destroy(target);
    }
    record(state, "reference", start, resident);
    // After record, so the release is not timed. Only the surfaces go; the pixels stay with the
    // scene for the next call.
    for (auto* surface : photos) cairo_surface_destroy(surface);
    cairo_surface_destroy(tileSurface);
}

}  // namespace

// Wall-clock time decides when the 2 seconds are reached, in line with the steady clock used in
// record.
BENCHMARK(BM_CollageResolutionStageImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReferenceCairo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    platform::foundation::Bundle::mainBundle();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both keys are tested first because the subscript would add a missing one as 0. A filter on
    // the command line that leaves out one side ends in the other branch.
    if (gSeconds.count("collage") && gSeconds.count("reference")) {
        std::printf("CollageCompose nine photos at 1920 x 2560: collage %.0f ms, reference %.0f ms, "
                    "collage time / reference time = %.2f (goal: at most 1.5); peak growth collage %.0f MB, "
                    "reference %.0f MB\n",
                    gSeconds["collage"] * 1000, gSeconds["reference"] * 1000, gSeconds["collage"] / gSeconds["reference"],
                    gPeakGrowth["collage"], gPeakGrowth["reference"]);
    } else {
        std::printf("CollageCompose: no ratio (a side did not run)\n");
    }
    return 0;
}
