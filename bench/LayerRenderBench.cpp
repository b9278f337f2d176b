// Saving a photo renders the sticker canvas (up to 30 stamps: turned, scaled, some mirrored and
// semi-transparent) into a bitmap of 2560 pixels on its long side. The layer renderer is measured
// against drawing the same bitmaps through the same transforms straight into the context, so the
// figure that matters is the ratio within one run: the cost of the layer tree, its snapshot and
// its offscreen groups over the raw drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Transform3D;

constexpr int kStamps = 30;
constexpr float kCanvasW = 320, kCanvasH = 427;
constexpr double kScale = 2560.0 / 427.0;

struct Stamp {
    float x, y, side, sx, sy, angle, opacity;
};

// A 256-pixel stamp picture: a disc with a soft ring, transparent around it.
std::shared_ptr<Bitmap> stampBitmap(int seed) {
    const int n = 256;
    std::vector<std::uint8_t> p(static_cast<std::size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double d = std::hypot(x - n / 2.0, y - n / 2.0) / (n / 2.0);
            if (d > 1) continue;
            auto a = static_cast<std::uint8_t>(d < 0.8 ? 255 : 255 * (1 - d) / 0.2);
            std::uint8_t* px = &p[(static_cast<std::size_t>(y) * n + x) * 4];
            px[0] = static_cast<std::uint8_t>((seed * 37 % 256) * a / 255);
            px[1] = static_cast<std::uint8_t>((x % 256) * a / 255);
            px[2] = static_cast<std::uint8_t>((y % 256) * a / 255);
            px[3] = a;
        }
    return Bitmap::create(n, n, Bitmap::Format::ARGB32, std::move(p));
}

std::vector<Stamp> layout() {
    std::vector<Stamp> stamps;
    for (int i = 0; i < kStamps; ++i)
        stamps.push_back({20 + (i % 6) * 56.0f, 30 + (i / 6) * 80.0f, 60 + (i % 4) * 10.0f, (i % 5 == 0) ? -1.2f : 1.2f,
                          1.2f, 0.21f * i, (i % 3 == 0) ? 0.6f : 1.0f});
    return stamps;
}

struct Scene {
    std::shared_ptr<Layer> canvas;
    std::vector<std::shared_ptr<Bitmap>> bitmaps;
    std::vector<Stamp> stamps = layout();

    Scene() {
        canvas = Layer::layer();
        canvas->setFrame(Rect(0, 0, kCanvasW, kCanvasH));
        for (int i = 0; i < kStamps; ++i) {
            const Stamp& s = stamps[static_cast<std::size_t>(i)];
            bitmaps.push_back(stampBitmap(i));
            auto layer = Layer::layer();
            layer->setBounds(Rect(0, 0, s.side, s.side));
            layer->setPosition({s.x, s.y});
            layer->setContents(bitmaps.back());
            layer->setTransform(Transform3D::makeScale(s.sx, s.sy).concat(Transform3D::makeRotation(s.angle)));
            layer->setOpacity(s.opacity);
            canvas->addSublayer(layer);
        }
    }
};

std::shared_ptr<BitmapContext> target() {
    auto context = BitmapContext::createImageContext(
        {static_cast<float>(std::ceil(kCanvasW * kScale)), 2560}, false, 1);
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    context->scaleCTM(static_cast<float>(kScale), static_cast<float>(kScale));
    return context;
}

void BM_Canvas30StampsInto2560(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        auto context = target();
        scene.canvas->renderInContext(*context);
        benchmark::DoNotOptimize(context->data());
    }
}
BENCHMARK(BM_Canvas30StampsInto2560)->Unit(benchmark::kMillisecond);

void BM_Canvas30StampsSnapshotOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(platform::ui::RenderSnapshot::capture(*scene.canvas));
}
BENCHMARK(BM_Canvas30StampsSnapshotOnly)->Unit(benchmark::kMicrosecond);

// The same pictures through the same placement, drawn straight with the context's calls.
void BM_Direct30StampsInto2560_Reference(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        auto context = target();
        for (int i = 0; i < kStamps; ++i) {
            const Stamp& s = scene.stamps[static_cast<std::size_t>(i)];
            context->saveGState();
            context->translateCTM(s.x, s.y);
            context->concatCTM(AffineTransform::makeRotation(s.angle));
            context->concatCTM(AffineTransform::makeScale(s.sx, s.sy));
            context->translateCTM(-s.side / 2, s.side / 2);
            context->scaleCTM(1, -1);
            context->setAlpha(s.opacity);
            context->drawImage(Rect(0, 0, s.side, s.side), *scene.bitmaps[static_cast<std::size_t>(i)]);
            context->restoreGState();
        }
        benchmark::DoNotOptimize(context->data());
    }
}
BENCHMARK(BM_Direct30StampsInto2560_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
