// One touch move of a live brush stroke, from the injected touch to drawn pixels, on a 1280 x 960
// point live canvas drawn at scale 2 (2560 x 1920 pixels), at the 300th point of a stroke, for the
// default brush and for Neon: the canvas's smoothing step and dirty rectangle, then the canvas
// drawn into a backing store of that size clipped to the rectangle; beside plain Cairo stroking
// the same path, same width and round caps, clipped to the same rectangle on a surface of that
// size. And a brush layer's full redraw of 200 stored strokes beside Cairo stroking the 200 paths.
// The ratios are printed at the end; goals: the default brush and the replay at most 1.5, a Neon
// move under 16 ms. Also printed: the same move as a frame draws the canvas layer, with only the
// changed rectangle of its kept picture redrawn, beside the layer drawn whole.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "BenchThreads.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

using namespace platform::graphics;
using platform::ui::EventInjector;

namespace {

std::map<std::string, double> gSeconds;
constexpr float kScale = 2;
constexpr int kWidth = 1280, kHeight = 960;

template <class Body>
void timed(benchmark::State& state, const std::string& name, Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) gSeconds[name] = seconds / static_cast<double>(state.iterations());
}

// As timed, with a setup before each iteration that is neither timed nor counted.
template <class Setup, class Body>
void timedAfter(benchmark::State& state, const std::string& name, Setup&& setup, Body&& body) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0) gSeconds[name] = seconds / static_cast<double>(state.iterations());
}

// The n-th point of a long wandering stroke.
Point strokePoint(int n) {
    return {640 + 500 * std::sin(n * 0.021f) * std::cos(n * 0.0033f), 480 + 380 * std::sin(n * 0.017f + 1)};
}

struct Recorder : SPXBrushDrawingCanvasDelegate {
    Rect last = Rect::null();
    void brushDrawingCanvas_didDrawAtRect(SPXBrushDrawingCanvas&, const Rect& rect) override { last = rect; }
};

// The path stroked by Cairo: move, lines, curves and closes as the platform path holds them.
void addToCairo(cairo_t* cr, const Path& path) {
    for (const auto& element : path.elements()) {
        const auto& p = element.points;
        switch (element.type) {
            case PathElement::Type::MoveTo: cairo_move_to(cr, p[0].x, p[0].y); break;
            case PathElement::Type::LineTo: cairo_line_to(cr, p[0].x, p[0].y); break;
            case PathElement::Type::CurveTo: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
            case PathElement::Type::QuadCurveTo: {
                double x0 = 0, y0 = 0;
                cairo_get_current_point(cr, &x0, &y0);
                cairo_curve_to(cr, x0 + 2.0 / 3 * (p[0].x - x0), y0 + 2.0 / 3 * (p[0].y - y0), p[1].x + 2.0 / 3 * (p[0].x - p[1].x),
                               p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x, p[1].y);
                break;
            }
            case PathElement::Type::Close: cairo_close_path(cr); break;
        }
    }
}

// A live canvas in a window with 299 points of a stroke drawn; the benchmark feeds the 300th.
// Each measured move starts from a fresh 299-point stroke, so every move is the 300th point (a
// stroke that kept growing, or points fed back and forth over one spot, would measure a longer
// or self-overlapping path than the reference strokes).
struct LiveStroke {
    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>(Rect{0, 0, kWidth, kHeight});
    std::shared_ptr<SPXBrushDrawingCanvas> canvas = SPXBrushDrawingCanvas::create({0, 0, kWidth, kHeight});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<platform::ui::Touch>> touches;
    std::shared_ptr<BitmapContext> store = BitmapContext::create(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale));

    explicit LiveStroke(int brushId) {
        window->makeKeyAndVisible();
        window->addSubview(canvas);
        canvas->setDelegate(recorder);
        canvas->selectCurrentBrush(brushId);
        canvas->setBrushWidth(3);
        store->scaleCTM(kScale, kScale);
        restart();
    }
    ~LiveStroke() { EventInjector::touchUp(touches); }

    // Lifts the finger and draws the first 299 points of a new stroke.
    void restart() {
        if (!touches.empty()) EventInjector::touchUp(touches);
        touches = EventInjector::touchDown({strokePoint(0)});
        for (int n = 1; n < 299; ++n) EventInjector::touchMove(touches, {strokePoint(n)});
    }

    // The 300th point's move and the redraw of its rectangle in the backing store.
    void move() {
        EventInjector::touchMove(touches, {strokePoint(299)});
        const Rect r = recorder->last;
        store->saveGState();
        store->clipToRect(r);
        store->clearRect(r);
        pushContext(std::shared_ptr<BitmapContext>(std::shared_ptr<BitmapContext>(), store.get()));
        canvas->drawRect(r);
        popContext();
        store->restoreGState();
    }
};

void BM_LiveMove(benchmark::State& state, int brushId, const std::string& name) {
    LiveStroke live(brushId);
    timedAfter(state, name, [&] { live.restart(); }, [&] { live.move(); });
}

// The same move through the platform: the canvas layer's kept picture after the move, as a frame
// draws it (the changed rectangle patched into the kept picture, or, with `whole`, the layer
// drawn again as a whole), into a context of the canvas's pixel size.
void BM_LiveMoveFrame(benchmark::State& state, bool whole, const std::string& name) {
    LiveStroke live(1000);
    auto frame = BitmapContext::createImageContext({kWidth, kHeight}, false, kScale);
    timedAfter(state, name,
               [&] {
                   live.restart();
                   live.canvas->layer()->renderInContext(*frame);
               },
               [&] {
                   EventInjector::touchMove(live.touches, {strokePoint(299)});
                   if (whole) live.canvas->setNeedsDisplay();
                   live.canvas->layer()->renderInContext(*frame);
               });
}
void BM_LiveMoveFramePatched(benchmark::State& state) { BM_LiveMoveFrame(state, false, "frame-patched"); }
void BM_LiveMoveFrameWhole(benchmark::State& state) { BM_LiveMoveFrame(state, true, "frame-whole"); }

void BM_LiveMoveDefault(benchmark::State& state) { BM_LiveMove(state, 1000, "default"); }
void BM_LiveMoveNeon(benchmark::State& state) { BM_LiveMove(state, 2015, "neon"); }

void BM_CairoMoveReference(benchmark::State& state) {
    LiveStroke live(1000);
    live.move();
    // The 300-point path and the rectangle of its last move, as the canvas drew them.
    const Path path = live.canvas->resultPath()->path();
    const float width = live.canvas->resultPath()->strokeWidth();
    const Rect r = live.recorder->last;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * 2, kHeight * 2);
    timed(state, "move-reference", [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kScale, kScale);
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        addToCairo(cr, path);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
    });
    cairo_surface_destroy(surface);
}

// 200 stored strokes of the default brush in alternating colours, so runs are not joined.
std::shared_ptr<SPXBrushLayer> storedLayer() {
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    layer->setFrame({0, 0, kWidth, kHeight});
    for (int s = 0; s < 200; ++s) {
        auto stroke = SPXBrushClass::make("SPXDefaultBrush");
        stroke->setLineCapStyle(LineCap::Round);
        stroke->setLineJoinStyle(LineJoin::Round);
        stroke->setSizeTypeIndex(3);
        stroke->setBrushTypeIndex(s % 2 ? 4 : 9);
        stroke->setWidth(3);
        stroke->setBrushIndex(stroke->brushTypeIndex());
        stroke->moveToPoint(strokePoint(s * 37));
        for (int n = 1; n < 40; ++n) stroke->addPoint(strokePoint(s * 37 + n * 3));
        layer->addDrawingPath(*stroke);
    }
    return layer;
}

void BM_LayerReplay(benchmark::State& state) {
    auto layer = storedLayer();
    auto store = BitmapContext::create(kWidth * 2, kHeight * 2);
    store->scaleCTM(kScale, kScale);
    timed(state, "replay", [&] {
        store->clearRect({0, 0, kWidth, kHeight});
        layer->drawInContext(*store);
    });
}

void BM_CairoReplayReference(benchmark::State& state) {
    auto layer = storedLayer();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * 2, kHeight * 2);
    timed(state, "replay-reference", [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kScale, kScale);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_line_width(cr, 9);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        int s = 0;
        for (const auto& stroke : layer->drawingPathList()) {
            addToCairo(cr, stroke->path());
            cairo_set_source_rgb(cr, s % 2 ? 1 : 0, 0.3, 0.4);
            cairo_stroke(cr);
            ++s;
        }
        cairo_destroy(cr);
    });
    cairo_surface_destroy(surface);
}

void printRatio(const char* what, const std::string& key, const std::string& reference, double goal) {
    auto value = gSeconds.find(key);
    auto base = gSeconds.find(reference);
    if (value == gSeconds.end() || base == gSeconds.end() || base->second <= 0) return;
    const double ratio = value->second / base->second;
    std::printf("BrushStroke %s: %.3f ms against %.3f ms (Cairo alone), ratio %.2f; goal at most %.2f: %s\n", what,
                value->second * 1000, base->second * 1000, ratio, goal, ratio <= goal ? "met" : "not met");
}

}  // namespace

BENCHMARK(BM_LiveMoveDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveMoveNeon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveMoveFramePatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveMoveFrameWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoMoveReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoReplayReference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    snapora::bench::applyBenchThreadCount();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatio("default brush move", "default", "move-reference", 1.5);
    printRatio("200-stroke replay", "replay", "replay-reference", 1.5);
    if (auto neon = gSeconds.find("neon"); neon != gSeconds.end())
        std::printf("BrushStroke Neon move: %.2f ms; goal under 16 ms: %s\n", neon->second * 1000,
                    neon->second < 0.016 ? "met" : "not met");
    auto patched = gSeconds.find("frame-patched"), whole = gSeconds.find("frame-whole");
    if (patched != gSeconds.end() && whole != gSeconds.end())
        std::printf("BrushStroke move as a frame draws the canvas layer: %.3f ms with the changed rectangle patched, "
                    "%.3f ms drawn whole\n",
                    patched->second * 1000, whole->second * 1000);
    benchmark::Shutdown();
    return 0;
}
