// Text stamps: the renderer's first render (re-wrap, measuring, three passes, opaque scan, crop)
// and a colour-only re-render (the crop kept), of three lines of Latin and Japanese at scale 4
// (a 4000 x 3000 photo), outline 50 and fill width 20; beside them the reference: Pango and
// Cairo alone doing the same three passes on the same layout, on a surface of the same size, with
// the same opaque scan and crop. The ratios are printed at the end; the goal is at most 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "BenchThreads.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

namespace {

// Also handed to Pango with length -1, so it must stay a null-terminated UTF-8 string.
const char* kText = "Snapora stamps\n日本語のテキスト\nthird line here";
// Filled by timed and read by printRatio once the run is over. The library may run a benchmark
// several times with growing iteration counts; the last run overwrites the earlier ones.
std::map<std::string, double> gSecondsPerIteration;

template <class Body>
void timed(benchmark::State& state, const std::string& name, Body&& body) {
    // One uncounted call first, so that one-time work such as loading fonts stays out of the mean.
    body();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) gSecondsPerIteration[name] = seconds / static_cast<double>(state.iterations());
}

// The widths 50 and 20 and the white and red set here are repeated as literals in the reference,
// so both places must change together.
std::shared_ptr<SPXTextStampMaker> makeMaker() {
    SPXTextStampMaker::setSourceImageSize({4000, 3000});
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(std::string(kText), "HelveticaNeue", 28);
    maker->setTextStrokeColor(platform::graphics::Color::whiteColor());
    maker->setTextStrokeWidth(50);
    maker->setTextFillWidth(20);
    maker->setTextFillColor(platform::graphics::Color::rgb(1, 0, 0));
    return maker;
}

void BM_FirstRender(benchmark::State& state) {
    // The maker is created inside the body, so no iteration can reuse the measurements or crop of
    // an earlier one.
    timed(state, "first", [] { benchmark::DoNotOptimize(makeMaker()->getStampedTextImage()); });
}

void BM_ColourOnlyRerender(benchmark::State& state) {
    auto maker = makeMaker();
    // Renders once so that the crop exists before the colour-only renders start.
    maker->getStampedTextImage();
    int step = 0;
    timed(state, "colour", [&] {
        // Steps the hue through 0, 0.1 ... 0.9 and round again, so consecutive renders differ in
        // colour.
        maker->setTextFillColor(platform::graphics::Color::hsb(static_cast<float>(step++ % 10) / 10, 1, 1));
        benchmark::DoNotOptimize(maker->getStampedTextImage());
    });
}

// Pango and Cairo alone: the layout of the renderer's text in its font and size, three passes on
// a surface of the renderer's canvas size, then the scan for opaque pixels and the crop.
void BM_PangoCairoReference(benchmark::State& state) {
    auto maker = makeMaker();
    // The uncropped canvas. Its size is multiplied by its scale to get pixels, and the reference
    // draws on a surface just as large.
    auto canvas = maker->makeImage();
    const double scale = canvas->scale();
    const int width = static_cast<int>(canvas->size().width * scale), height = static_cast<int>(canvas->size().height * scale);
    const double size = maker->font()->pointSize();
    const double scaleFactor = maker->extendedFontScale();
    // With the factor left out, fw = 20 x 2 / 100 = 0.4 and sw = 55 x 5 / 100 = 2.75.
    const double fw = 20 * 2.0 / 100 * scaleFactor, sw = (50 + 5) * 5.0 / 100 * scaleFactor;
    const std::string family = maker->font()->renderFamily();
    timed(state, "reference", [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string(family.c_str());
        // Pango counts in 1/1024 units, so a size of 28 is passed as 28672.
        pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        // The text wraps at half the canvas width and starts a quarter in: on a canvas 400 wide it
        // runs from 100 to 300, leaving room for the outline.
        pango_layout_set_width(layout, static_cast<int>(canvas->size().width / 2 * PANGO_SCALE));
        pango_layout_set_text(layout, kText, -1);
        cairo_move_to(cr, canvas->size().width / 4, canvas->size().height / 4);
        pango_cairo_layout_path(cr, layout);
        // cairo_stroke and cairo_fill consume the current path. The copy lets the later passes
        // append the same outlines without laying the text out again.
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 2.5);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        // A stroke is centred on the outline, so half of 3.15 lies outside it. The red stroke of
        // 0.4 later covers the inner part, which leaves a white rim of (3.15 - 0.4) / 2 = 1.375
        // times the factor.
        cairo_set_line_width(cr, fw + sw);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
        cairo_append_path(cr, path);
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_fill(cr);
        cairo_append_path(cr, path);
        cairo_set_line_width(cr, fw);
        cairo_stroke(cr);
        cairo_path_destroy(path);
        g_object_unref(layout);
        cairo_destroy(cr);
        // Pending drawing must be finished before the pixels are read directly.
        cairo_surface_flush(surface);
        // The opaque scan and the crop.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The bounds start inside out. If no pixel is set, maxX stays -1, below minX, and the crop
        // is skipped.
        int minX = width, minY = height, maxX = -1, maxY = -1;
        for (int y = 0; y < height; ++y) {
            // The stride is in bytes, so the row is found on the byte pointer before the cast.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // A faint edge pixel counts too: the test is for a non-zero value, not full alpha.
                if (row[x] == 0) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        if (maxX >= minX) {
            // The bounds are inclusive, hence the + 1: columns 10 to 19 make a width of 10.
            cairo_surface_t* crop = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, maxX - minX + 1, maxY - minY + 1);
            cairo_t* copy = cairo_create(crop);
            cairo_set_source_surface(copy, surface, -minX, -minY);
            cairo_paint(copy);
            cairo_destroy(copy);
            cairo_surface_destroy(crop);
        }
        cairo_surface_destroy(surface);
    });
}

void printRatio(const char* what, const std::string& key) {
    auto value = gSecondsPerIteration.find(key);
    auto reference = gSecondsPerIteration.find("reference");
    // Prints nothing when a benchmark was filtered out or the reference time is unusable.
    if (value == gSecondsPerIteration.end() || reference == gSecondsPerIteration.end() || reference->second <= 0) return;
    const double ratio = value->second / reference->second;
    std::printf("TextStamp %s: %.2f ms against %.2f ms (Pango and Cairo alone), ratio %.2f; goal at most 1.30: %s\n",
                what, value->second * 1000, reference->second * 1000, ratio, ratio <= 1.3 ? "met" : "not met");
}

}  // namespace

BENCHMARK(BM_FirstRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourOnlyRerender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PangoCairoReference)->Unit(benchmark::kMillisecond);

// The thread count is set before the benchmarks start, and an unknown argument ends the program
// before a long run. The ratios come last because they need the stored times.
int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("first render", "first");
    printRatio("colour-only re-render", "colour");
    benchmark::Shutdown();
    return 0;
}
