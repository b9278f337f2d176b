// A handle drag on the sticker canvas must keep up with the finger (one event well under 16 ms with
// 30 stamps): each event hit-tests the handles, rotates and scales the item, redraws the border
// and places the handles. Undo pushes and pops whole-canvas snapshots (31 deep, 50 layers each).
// The references set the same transforms directly on plain layers and copy plain layers, so the
// figures that matter are the ratios within one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Transform3D;

std::shared_ptr<SPXStickerCanvas> canvasWith(int stamps) {
    auto canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
    auto image = Image::imageWithCGImage(Bitmap::createFilled(80, 80, 0xffff0000));
    for (int i = 0; i < stamps; ++i)
        canvas->createNewLayerWithImage_atPoint_animation(image, Point(40 + (i % 6) * 48.0f, 40 + (i / 6) * 70.0f), false);
    return canvas;
}

void BM_CanvasHandleDragEvent30(benchmark::State& state) {
    auto canvas = canvasWith(30);
    auto layer = canvas->stickerLayers()[15];
    canvas->selectLayer(layer);
    const Point c = layer->position();
    int step = 0;
    for (auto _ : state) {
        // Back and forth between two radii and angles, so the limits never refuse the event.
        const float r = (step % 2 == 0) ? 60.0f : 50.0f, a = (step % 2 == 0) ? 0.3f : -0.2f;
        canvas->setPrevLocation(Point(c.x + ((step % 2 == 0) ? 50.0f : 60.0f), c.y));
        const Point touch(c.x + r * std::cos(a), c.y + r * std::sin(a));
        benchmark::DoNotOptimize(canvas->isPointInHandlingImage(touch));
        canvas->processHandlingLayer_point(layer, touch);
        ++step;
    }
}
BENCHMARK(BM_CanvasHandleDragEvent30)->Unit(benchmark::kMicrosecond);

void BM_CanvasHandleDragEvent30_Reference(benchmark::State& state) {
    auto parent = Layer::layer();
    std::vector<std::shared_ptr<Layer>> layers;
    for (int i = 0; i < 30; ++i) {
        auto layer = Layer::layer();
        layer->setBounds(Rect(0, 0, 80, 80));
        parent->addSublayer(layer);
        layers.push_back(layer);
    }
    int step = 0;
    for (auto _ : state) {
        const float s = (step % 2 == 0) ? 1.2f : 1.0f, a = (step % 2 == 0) ? 0.3f : -0.2f;
        layers[15]->setTransform(Transform3D::makeScale(s, s, 1).concat(Transform3D::makeRotation(a, 0, 0, 1)));
        ++step;
    }
}
BENCHMARK(BM_CanvasHandleDragEvent30_Reference)->Unit(benchmark::kMicrosecond);

void BM_UndoPush31Pop50(benchmark::State& state) {
    auto canvas = canvasWith(50);
    const auto layers = canvas->stickerLayersIncludeBrushDraw();
    for (auto _ : state) {
        SPXStickerManager manager;
        for (int i = 0; i < 31; ++i) manager.pushLayers(layers);
        for (int i = 0; i < 31; ++i) benchmark::DoNotOptimize(manager.popLayers());
    }
}
BENCHMARK(BM_UndoPush31Pop50)->Unit(benchmark::kMillisecond);

void BM_UndoPush31Pop50_Reference(benchmark::State& state) {
    auto canvas = canvasWith(50);
    const auto layers = canvas->stickerLayersIncludeBrushDraw();
    for (auto _ : state) {
        std::vector<std::vector<std::shared_ptr<Layer>>> stack;
        for (int i = 0; i < 31; ++i) {
            std::vector<std::shared_ptr<Layer>> copies;
            for (const auto& layer : layers) copies.push_back(layer->clone());
            stack.push_back(std::move(copies));
        }
        for (int i = 0; i < 31; ++i) {
            std::vector<std::shared_ptr<Layer>> copies;
            for (const auto& layer : stack.back()) copies.push_back(layer->clone());
            benchmark::DoNotOptimize(copies);
            stack.pop_back();
        }
    }
}
BENCHMARK(BM_UndoPush31Pop50_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
