#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "support/TestSupport.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

using namespace platform::graphics;

namespace {

// A premultiplied pixel as four floats 0..1.
struct Px {
    float r, g, b, a;
};

Px pixel(const Bitmap& bitmap, int x, int y) {
    std::uint32_t v = bitmap.pixelAt(x, y);
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, (v >> 24) / 255.0f};
}

void expectPixelNear(const Px& actual, const Px& expected, float tolerance, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

Px premultiplied(const Color& c) { return {c.red() * c.alpha(), c.green() * c.alpha(), c.blue() * c.alpha(), c.alpha()}; }

// The phone's definitions on premultiplied colour: per channel c (colour or alpha) of source S
// and destination D.
using Formula = std::function<float(float s, float d, float sa, float da, bool alphaChannel)>;

// A separable PDF blend B(cs, cb) composited: S(1-Da) + D(1-Sa) + Sa*Da*B.
Formula separable(std::function<float(float cs, float cb)> blend) {
    return [blend](float s, float d, float sa, float da, bool alphaChannel) {
        if (alphaChannel) return sa + da - sa * da;
        float cs = sa > 0 ? s / sa : 0, cb = da > 0 ? d / da : 0;
        return s * (1 - da) + d * (1 - sa) + sa * da * blend(cs, cb);
    };
}

}  // namespace

// Each mode is drawn as a half-transparent rectangle over two kinds of destination pixels and
// compared with the phone's formula; a pixel outside the rectangle must not change, whatever
// Cairo's own operator would do there.
TEST(BitmapContextTest, BlendModesFollowThePhonesFormulasInsideTheShapeOnly) {
    struct Row {
        const char* name;
        BlendMode mode;
        float alpha;
        Formula formula;
    };
    const Row rows[] = {
        {"normal", BlendMode::Normal, 1, [](float s, float d, float sa, float, bool) { return s + d * (1 - sa); }},
        {"normal at alpha 0.5", BlendMode::Normal, 0.5f, [](float s, float d, float sa, float, bool) { return s + d * (1 - sa); }},
        {"multiply", BlendMode::Multiply, 1, separable([](float cs, float cb) { return cs * cb; })},
        {"screen", BlendMode::Screen, 1, separable([](float cs, float cb) { return cs + cb - cs * cb; })},
        {"overlay", BlendMode::Overlay, 1, separable([](float cs, float cb) {
             return cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
         })},
        {"darken", BlendMode::Darken, 1, separable([](float cs, float cb) { return std::min(cs, cb); })},
        {"lighten", BlendMode::Lighten, 1, separable([](float cs, float cb) { return std::max(cs, cb); })},
        {"difference", BlendMode::Difference, 1, separable([](float cs, float cb) { return std::fabs(cs - cb); })},
        {"clear", BlendMode::Clear, 1, [](float, float, float, float, bool) { return 0.0f; }},
        {"copy", BlendMode::Copy, 1, [](float s, float, float, float, bool) { return s; }},
        {"copy at alpha 0.5", BlendMode::Copy, 0.5f, [](float s, float, float, float, bool) { return s; }},
        {"source in", BlendMode::SourceIn, 1, [](float s, float, float, float da, bool) { return s * da; }},
        {"source in at alpha 0.5", BlendMode::SourceIn, 0.5f, [](float s, float, float, float da, bool) { return s * da; }},
        {"source out", BlendMode::SourceOut, 1, [](float s, float, float, float da, bool) { return s * (1 - da); }},
        {"source atop", BlendMode::SourceAtop, 1,
         [](float s, float d, float sa, float da, bool) { return s * da + d * (1 - sa); }},
        {"destination over", BlendMode::DestinationOver, 1,
         [](float s, float d, float, float da, bool) { return s * (1 - da) + d; }},
        {"destination in", BlendMode::DestinationIn, 1, [](float, float d, float sa, float, bool) { return d * sa; }},
        {"destination out", BlendMode::DestinationOut, 1,
         [](float, float d, float sa, float, bool) { return d * (1 - sa); }},
        {"destination atop", BlendMode::DestinationAtop, 1,
         [](float s, float d, float sa, float da, bool) { return s * (1 - da) + d * sa; }},
        {"xor", BlendMode::XOR, 1, [](float s, float d, float sa, float da, bool) { return s * (1 - da) + d * (1 - sa); }},
        {"plus lighter", BlendMode::PlusLighter, 1, [](float s, float d, float, float, bool) { return std::min(1.0f, s + d); }},
        {"plus darker", BlendMode::PlusDarker, 1,
         [](float s, float d, float, float, bool) { return std::max(0.0f, s + d - 1); }},
    };
    const Color destinations[] = {Color::rgb(0.2f, 0.9f, 0.4f, 0.7f), Color::rgb(0.8f, 0.3f, 0.6f, 1)};
    const Color source = Color::rgb(0.9f, 0.5f, 0.1f, 0.6f);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto ctx = BitmapContext::create(6, 1);
        ASSERT_NE(ctx, nullptr);
        ctx->setBlendMode(BlendMode::Copy);
        for (int i = 0; i < 3; ++i) {
            ctx->setFillColor(destinations[i % 2]);
            ctx->fillRect(Rect(static_cast<CGFloat>(2 * i), 0, 2, 1));
        }
        auto before = ctx->makeImage();
        ctx->setBlendMode(row.mode);
        ctx->setAlpha(row.alpha);
        ctx->setFillColor(source);
        ctx->fillRect(Rect(0, 0, 4, 1));
        auto after = ctx->makeImage();

        Px s = premultiplied(source.withAlpha(source.alpha() * row.alpha));
        for (int x : {0, 2}) {
            Px d = pixel(*before, x, 0);
            Px expected{row.formula(s.r, d.r, s.a, d.a, false), row.formula(s.g, d.g, s.a, d.a, false),
                        row.formula(s.b, d.b, s.a, d.a, false), row.formula(s.a, d.a, s.a, d.a, true)};
            expectPixelNear(pixel(*after, x, 0), expected, 2.5f / 255, x == 0 ? "over translucent" : "over opaque");
        }
        EXPECT_EQ(after->pixelAt(4, 0), before->pixelAt(4, 0)) << "a pixel outside the shape changed";
    }
}

TEST(BitmapContextTest, StrokeWithAnUnboundedModeLeavesTheRestAlone) {
    auto ctx = BitmapContext::create(20, 20);
    ctx->setFillColor(Color::rgb(0, 0, 1));
    ctx->fillRect(Rect(0, 0, 20, 20));
    ctx->setBlendMode(BlendMode::SourceIn);
    ctx->setStrokeColor(Color::rgb(1, 0, 0));
    ctx->setLineWidth(2);
    ctx->strokeLineSegments({{0, 10}, {20, 10}});
    auto image = ctx->makeImage();
    EXPECT_EQ(image->pixelAt(10, 9), 0xFFFF0000u);   // on the line (y up: user y 10 is row 9..10)
    EXPECT_EQ(image->pixelAt(10, 2), 0xFF0000FFu);   // far from it
}

TEST(BitmapContextTest, BitmapContextsAreYUpAndImageContextsYDownAtTheirScale) {
    auto quartz = BitmapContext::create(10, 10);
    quartz->setFillColor(Color::rgb(1, 0, 0));
    quartz->fillRect(Rect(0, 0, 10, 3));
    auto q = quartz->makeImage();
    EXPECT_EQ(q->pixelAt(5, 9), 0xFFFF0000u);
    EXPECT_EQ(q->pixelAt(5, 0), 0u);
    // The matrix reads back in the Quartz device space.
    EXPECT_EQ(quartz->getCTM(), AffineTransform::identity());

    platform::foundation::DeviceProfile profile;
    profile.screenScale = 3;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    {
        ImageContextScope scope(Size{10, 5}, false, 0);
        auto ctx = scope.context();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->width(), 30);
        EXPECT_EQ(ctx->height(), 15);
        ctx->setFillColor(Color::rgb(0, 1, 0));
        ctx->fillRect(Rect(0, 0, 10, 1));
        auto image = scope.image();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), 3);
        EXPECT_EQ(image->size(), (Size{10, 5}));
        EXPECT_EQ(image->CGImage()->pixelAt(15, 1), 0xFF00FF00u);
        EXPECT_EQ(image->CGImage()->pixelAt(15, 14), 0u);
        EXPECT_EQ(ctx->getCTM(), (AffineTransform{3, 0, 0, -3, 0, 15}));
    }
    EXPECT_EQ(getCurrentContext(), nullptr);
}

TEST(BitmapContextTest, BadImageContextSizesDrawNothingAndStayBalanced) {
    snapora::testing::LogCapture log;
    beginImageContextWithOptions(Size{0, 10}, false, 1);
    EXPECT_EQ(getCurrentContext(), nullptr);
    EXPECT_EQ(getImageFromCurrentImageContext(), nullptr);
    endImageContext();
    const std::size_t limit = Bitmap::maxPixelCount();
    Bitmap::setMaxPixelCount(1000);
    beginImageContextWithOptions(Size{100, 100}, false, 1);
    EXPECT_EQ(getImageFromCurrentImageContext(), nullptr);
    endImageContext();
    EXPECT_EQ(BitmapContext::create(1000, 1000), nullptr);
    Bitmap::setMaxPixelCount(limit);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(BitmapContextTest, OpaqueContextsGiveImagesWithoutAlpha) {
    ImageContextScope scope(Size{4, 4}, true, 1);
    scope.context()->setFillColor(Color::rgb(1, 0, 0, 0.5f));
    scope.context()->fillRect(Rect(0, 0, 2, 4));
    scope.context()->clearRect(Rect(0, 0, 1, 1));
    auto bitmap = scope.image()->CGImage();
    EXPECT_TRUE(bitmap->isOpaque());
    EXPECT_EQ(bitmap->pixelAt(3, 3), 0xFF000000u);
    EXPECT_NEAR(static_cast<int>((bitmap->pixelAt(1, 3) >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(bitmap->pixelAt(0, 0), 0xFF000000u);
}

// Contexts and the drawing's own scratch surfaces sit on reused memory: a new one must start
// fully transparent whatever the last user of its block left there (pooled blocks of 4 MB and up
// included), and a shape drawn into it must not pick up old bytes around its edges.
TEST(BitmapContextTest, NewContextsStartClearOnReusedMemory) {
    for (const int side : {64, 1100}) {
        SCOPED_TRACE(side);
        for (int round = 0; round < 2; ++round) {
            auto context = BitmapContext::create(side, side);
            ASSERT_NE(context, nullptr);
            auto before = context->makeImage();
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) ASSERT_EQ(before->pixelAt(x, y), 0u) << x << "," << y;
            context->setFillColor(Color::rgb(0.2f, 0.6f, 1.0f, 0.5f));
            context->fillEllipseInRect(Rect(0, 0, static_cast<CGFloat>(side), static_cast<CGFloat>(side)));
            auto drawn = context->makeImage();
            EXPECT_EQ(drawn->pixelAt(0, 0), 0u);
            EXPECT_NE(drawn->pixelAt(side / 2, side / 2), 0u);
            // Fill the whole block with paint before it goes back, so a second round on the same
            // memory would see it.
            context->setFillColor(Color::rgb(1, 1, 1, 1));
            context->fillRect(Rect(0, 0, static_cast<CGFloat>(side), static_cast<CGFloat>(side)));
        }
    }
}

// A first drawing that is an opaque colour over every pixel replaces the fresh memory without a
// clear first; anything less (a rectangle short of an edge, a slanted one over the whole
// bounds, a shape whose edges span the bounds without filling them, a translucent colour, a
// clip, a rectangle too far out for the rasterizer to draw) must still find the rest of the
// memory cleared.
TEST(BitmapContextTest, AnOpaqueFirstFillOverEverythingLeavesNoOldBytes) {
    constexpr int kSide = 40;
    const Color blue = Color::rgb(0, 0, 1, 1);
    struct Case {
        const char* what;
        std::function<void(BitmapContext&)> draw;
        // The pixel at (0, 0) afterwards; unset where what gets drawn is not the point, only
        // that no old byte shows.
        std::optional<std::uint32_t> corner;
    };
    const auto fillAround = [&](BitmapContext& c, Point p0, Point p1, Point p2, Point p3) {
        Path shape;
        shape.moveTo(p0);
        shape.lineTo(p1);
        shape.lineTo(p2);
        shape.lineTo(p3);
        shape.closePath();
        c.setFillColor(blue);
        c.fillPath(shape);
    };
    const Case cases[] = {
        {"the whole rectangle", [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect(0, 0, kSide, kSide)); },
         0xFF0000FFu},
        {"past every edge", [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect(-5, -5, 60, 60)); },
         0xFF0000FFu},
        {"one column short", [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect(1, 0, kSide, kSide)); }, 0},
        {"slanted over the bounds",
         [&](BitmapContext& c) {
             Path diamond;
             diamond.moveTo({20, -10});
             diamond.lineTo({50, 20});
             diamond.lineTo({20, 50});
             diamond.lineTo({-10, 20});
             diamond.closePath();
             c.setFillColor(blue);
             c.fillPath(diamond);
         },
         0},
        // Straight drawn edges over the bounds, but the implicit close cuts off the top left
        // corner (the context's y axis points up: pixel row 0 is the top).
        {"slanted closing edge",
         [&](BitmapContext& c) {
             Path cut;
             cut.moveTo({10, 40});
             cut.lineTo({40, 40});
             cut.lineTo({40, 0});
             cut.lineTo({0, 0});
             cut.lineTo({0, 30});
             cut.closePath();
             c.setFillColor(blue);
             c.fillPath(cut);
         },
         0},
        // Four corners, three straight drawn edges, and a slanted close: one starting along a
        // row, cutting off the top left, and one starting down a column, cutting off the lower
        // right.
        {"four corners, slanted close after a row",
         [&](BitmapContext& c) { fillAround(c, {0, 0}, {40, 0}, {40, 40}, {20, 40}); }, 0},
        {"four corners, slanted close after a column",
         [&](BitmapContext& c) { fillAround(c, {0, 0}, {0, 40}, {40, 40}, {40, 20}); }, 0xFF0000FFu},
        // Rectangles over the bounds but out where the rasterizer's coordinates no longer hold
        // them: drawn there, they may cover nothing.
        {"far past every edge",
         [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect(-1e13f, -1e13f, 2e13f, 2e13f)); },
         std::nullopt},
        {"the infinite rectangle", [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect::infinite()); },
         std::nullopt},
        {"far past two edges", [&](BitmapContext& c) { c.setFillColor(blue); c.fillRect(Rect(0, 0, 1e7f, 1e7f)); },
         std::nullopt},
        // Every edge axis-aligned, the close too, but the shape is an L missing the lower left.
        {"an L over the bounds",
         [&](BitmapContext& c) {
             Path ell;
             ell.moveTo({0, 40});
             ell.lineTo({40, 40});
             ell.lineTo({40, 0});
             ell.lineTo({20, 0});
             ell.lineTo({20, 20});
             ell.lineTo({0, 20});
             c.setFillColor(blue);
             c.fillPath(ell);
         },
         0xFF0000FFu},
        // A closed triangle and a line from its start: two sub-paths, half the square covered.
        {"a second sub-path after the close",
         [&](BitmapContext& c) {
             Path two;
             two.moveTo({40, 40});
             two.lineTo({40, 0});
             two.lineTo({0, 0});
             two.closePath();
             two.lineTo({0, 40});
             c.setFillColor(blue);
             c.fillPath(two);
         },
         0},
        // Out along the top, down and back up the right edge: the bounds spanned, no area.
        {"back and forth with no area",
         [&](BitmapContext& c) {
             Path line;
             line.moveTo({0, 0});
             line.lineTo({40, 0});
             line.lineTo({40, 40});
             line.lineTo({40, 0});
             line.closePath();
             c.setFillColor(blue);
             c.fillPath(line);
         },
         0},
        {"a curved side",
         [&](BitmapContext& c) {
             Path bulge;
             bulge.moveTo({0, 40});
             bulge.lineTo({40, 40});
             bulge.lineTo({40, 0});
             bulge.quadCurveTo({0, 0}, {20, 30});
             bulge.closePath();
             c.setFillColor(blue);
             c.fillPath(bulge);
         },
         0xFF0000FFu},
        {"the whole rectangle turned",
         [&](BitmapContext& c) {
             c.translateCTM(20, 20);
             c.rotateCTM(static_cast<CGFloat>(M_PI / 4));
             c.translateCTM(-20, -20);
             c.setFillColor(blue);
             c.fillRect(Rect(0, 0, kSide, kSide));
         },
         0},
        {"translucent", [&](BitmapContext& c) { c.setFillColor(Color::rgb(0, 0, 1, 0.5f)); c.fillRect(Rect(0, 0, kSide, kSide)); },
         0x80000080u},
        {"clipped",
         [&](BitmapContext& c) {
             c.clipToRect(Rect(10, 10, 10, 10));
             c.setFillColor(blue);
             c.fillRect(Rect(0, 0, kSide, kSide));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Paint left in a block of the same size for the next context to reuse.
            auto dirty = BitmapContext::create(kSide, kSide);
            dirty->setFillColor(Color::rgb(1, 0, 0, 1));
            dirty->fillRect(Rect(0, 0, kSide, kSide));
        }
        auto context = BitmapContext::create(kSide, kSide);
        ASSERT_NE(context, nullptr);
        c.draw(*context);
        auto image = context->makeImage();
        if (c.corner) { EXPECT_EQ(image->pixelAt(0, 0), *c.corner); }
        int reddened = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) reddened += (image->pixelAt(x, y) & 0x00FF0000u) != 0;
        EXPECT_EQ(reddened, 0) << "pixels where old red shows through";
    }
}

// A context drawn for the last time hands its own pixels over: the bitmap must be what
// makeImage answers, also for a context never drawn into (its memory is cleared only when paint
// first reaches it, so old bytes would show) and for an opaque one (alpha set on the way). A
// context someone else still holds is copied and stays as it was.
TEST(BitmapContextTest, TakenImagesEqualTheSnapshots) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<BitmapContext>()> make;
        std::function<void(BitmapContext&)> draw;
    };
    const auto paint = [](BitmapContext& c) {
        c.setFillColor(Color::rgb(0.2f, 0.6f, 1.0f, 0.5f));
        c.fillEllipseInRect(Rect(1, 2, 40, 30));
    };
    const Case cases[] = {
        {"drawn", [] { return BitmapContext::create(48, 40); }, paint},
        {"never drawn", [] { return BitmapContext::create(48, 40); }, [](BitmapContext&) {}},
        {"opaque image context", [] { return BitmapContext::createImageContext(Size{24, 20}, true, 2); }, paint},
        {"pooled size (4 MB and up)", [] { return BitmapContext::create(1100, 1000); }, paint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) {  // the second round runs on reused memory
            // Leave paint in a block of the same size for the next context to reuse.
            {
                auto dirty = c.make();
                dirty->setFillColor(Color::rgb(1, 0, 0, 1));
                dirty->fillRect(Rect(0, 0, 2000, 2000));
            }
            auto context = c.make();
            ASSERT_NE(context, nullptr);
            c.draw(*context);
            auto taken = BitmapContext::takeImage(std::move(context));
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(context, nullptr);
            // The same drawing in a twin, snapshotted (after the take, so that the taken context
            // was the one on the painted block).
            auto twin = c.make();
            c.draw(*twin);
            auto expected = twin->makeImage();
            ASSERT_EQ(taken->width(), expected->width());
            ASSERT_EQ(taken->height(), expected->height());
            EXPECT_EQ(taken->copyData(), expected->copyData());
        }
    }
    auto shared = BitmapContext::create(8, 8);
    auto holder = shared;
    shared->setFillColor(Color::rgb(0, 1, 0, 1));
    shared->fillRect(Rect(0, 0, 8, 8));
    auto copied = BitmapContext::takeImage(std::move(shared));
    ASSERT_NE(copied, nullptr);
    holder->clearRect(Rect(0, 0, 8, 8));
    EXPECT_NE(copied->pixelAt(4, 4), 0u);
    EXPECT_NE(copied->data(), holder->data());
    EXPECT_EQ(BitmapContext::takeImage(nullptr), nullptr);
}

// A context tells whether anything reached its pixels: layers skip the check of their picture for
// paint when nothing did. Every kind of drawing counts, and so does handing out the pixel store.
TEST(BitmapContextTest, KnowsWhetherAnythingWasDrawnIntoIt) {
    struct Case {
        const char* what;
        std::function<void(BitmapContext&)> draw;
        bool untouched;
    };
    const Rect all(0, 0, 8, 8);
    const Case cases[] = {
        {"nothing", [](BitmapContext&) {}, true},
        {"state only", [](BitmapContext& c) { c.setFillColor(Color::rgb(1, 0, 0)); c.translateCTM(2, 2); }, true},
        {"a fill outside", [](BitmapContext& c) { c.fillRect(Rect(20, 20, 4, 4)); }, true},
        {"a fill", [all](BitmapContext& c) { c.fillRect(all); }, false},
        {"a stroke", [](BitmapContext& c) { c.strokeEllipseInRect(Rect(1, 1, 6, 6)); }, false},
        {"a clear", [all](BitmapContext& c) { c.clearRect(all); }, false},
        {"an image", [all](BitmapContext& c) { c.drawImage(all, *Bitmap::createFilled(2, 2, 0xFF00FF00u)); }, false},
        {"a gradient",
         [](BitmapContext& c) {
             c.drawLinearGradient(*Gradient::create({Color::rgb(0, 0, 0), Color::rgb(1, 1, 1)}), {0, 0}, {8, 8}, 0);
         },
         false},
        {"the pixel store", [](BitmapContext& c) { (void)c.data(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = BitmapContext::create(8, 8);
        ASSERT_TRUE(context->isUntouched());
        c.draw(*context);
        EXPECT_EQ(context->isUntouched(), c.untouched);
    }
}

TEST(BitmapContextTest, ClipsToRectanglePathAndMask) {
    // Even-odd clip of two nested squares leaves a ring.
    auto ctx = BitmapContext::create(20, 20);
    ctx->addRect(Rect(0, 0, 20, 20));
    ctx->addRect(Rect(5, 5, 10, 10));
    ctx->eoClip();
    ctx->setFillColor(Color::rgb(1, 1, 1));
    ctx->fillRect(Rect(0, 0, 20, 20));
    auto ring = ctx->makeImage();
    EXPECT_EQ(ring->pixelAt(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(ring->pixelAt(10, 10), 0u);

    // Rectangle clip, then restore lifts it.
    auto rect = BitmapContext::create(10, 10);
    rect->saveGState();
    rect->clipToRect(Rect(0, 0, 5, 10));
    rect->setFillColor(Color::rgb(1, 0, 0));
    rect->fillRect(Rect(0, 0, 10, 10));
    rect->restoreGState();
    rect->setFillColor(Color::rgb(0, 0, 1));
    rect->fillRect(Rect(0, 0, 10, 1));
    auto r = rect->makeImage();
    EXPECT_EQ(r->pixelAt(2, 5), 0xFFFF0000u);
    EXPECT_EQ(r->pixelAt(7, 5), 0u);
    EXPECT_EQ(r->pixelAt(7, 9), 0xFF0000FFu);

    // A grey mask: white shows, black hides, grey lets half through. Its first row lies at the
    // top of the mask rectangle in y-up space.
    auto maskContext = BitmapContext::create(3, 1, Bitmap::Format::Gray8);
    maskContext->setFillColor(Color::white(1));
    maskContext->fillRect(Rect(0, 0, 1, 1));
    maskContext->setFillColor(Color::white(0.5f));
    maskContext->fillRect(Rect(1, 0, 1, 1));
    auto mask = maskContext->makeImage();
    ASSERT_EQ(mask->format(), Bitmap::Format::Gray8);
    auto masked = BitmapContext::create(3, 1);
    masked->setInterpolationQuality(InterpolationQuality::None);
    masked->clipToMask(Rect(0, 0, 3, 1), *mask);
    masked->setFillColor(Color::rgb(0, 1, 0));
    masked->fillRect(Rect(0, 0, 3, 1));
    auto m = masked->makeImage();
    EXPECT_EQ(m->pixelAt(0, 0), 0xFF00FF00u);
    EXPECT_NEAR(static_cast<int>(m->pixelAt(1, 0) >> 24), 128, 2);
    EXPECT_EQ(m->pixelAt(2, 0), 0u);
}

TEST(BitmapContextTest, LinearGradientStopsAtItsEndsUnlessExtended) {
    auto gradient = Gradient::create({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    ASSERT_NE(gradient, nullptr);
    struct Row {
        const char* name;
        unsigned options;
        std::uint32_t left, right;
    } rows[] = {
        {"no extension", 0, 0u, 0u},
        {"both ends", kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation, 0xFFFF0000u, 0xFF0000FFu},
        {"after the end only", kGradientDrawsAfterEndLocation, 0u, 0xFF0000FFu},
        {"before the start only", kGradientDrawsBeforeStartLocation, 0xFFFF0000u, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto ctx = BitmapContext::create(100, 4);
        ctx->drawLinearGradient(*gradient, {20, 0}, {80, 0}, row.options);
        auto image = ctx->makeImage();
        EXPECT_EQ(image->pixelAt(5, 2), row.left);
        EXPECT_EQ(image->pixelAt(95, 2), row.right);
        Px start = pixel(*image, 20, 2), middle = pixel(*image, 50, 2), end = pixel(*image, 79, 2);
        EXPECT_NEAR(start.r, 1, 0.03f);
        EXPECT_NEAR(end.b, 1, 0.03f);
        EXPECT_NEAR(middle.r, 0.5f, 0.03f);
        EXPECT_NEAR(middle.b, 0.5f, 0.03f);
    }
}

TEST(BitmapContextTest, RadialGradientRunsFromTheStartCircleOutwards) {
    auto gradient = Gradient::create({Color::rgb(1, 1, 1), Color::rgb(0, 0, 0)}, {0, 1});
    auto ctx = BitmapContext::create(40, 40);
    ctx->drawRadialGradient(*gradient, {20, 20}, 0, {20, 20}, 10, kGradientDrawsBeforeStartLocation);
    auto image = ctx->makeImage();
    // White at the centre fading to black at radius 10, sampled at pixel centres.
    for (int x : {20, 23, 27}) {
        float distance = std::hypot(x + 0.5f - 20, 0.5f);
        EXPECT_NEAR(pixel(*image, x, 20).r, 1 - distance / 10, 0.02f) << "x = " << x;
    }
    EXPECT_EQ(image->pixelAt(38, 20), 0u);  // beyond the end circle, not extended
}

TEST(BitmapContextTest, ShadowFallsAtItsOffsetInTheBaseSpace) {
    ImageContextScope scope(Size{20, 20}, false, 1);
    auto ctx = scope.context();
    ctx->setShadowWithColor(Size{6, 6}, 0, Color::rgb(1, 0, 0));
    ctx->setFillColor(Color::rgb(0, 0, 1));
    ctx->fillRect(Rect(2, 2, 8, 8));
    auto image = scope.image()->CGImage();
    EXPECT_EQ(image->pixelAt(5, 5), 0xFF0000FFu);     // the shape over its shadow
    EXPECT_EQ(image->pixelAt(13, 13), 0xFFFF0000u);   // shadow moved right and down
    EXPECT_EQ(image->pixelAt(3, 13), 0u);

    // With blur, the shadow's edge is soft.
    ImageContextScope blurred(Size{40, 40}, false, 1);
    blurred.context()->setShadowWithColor(Size{0, 0}, 8, Color::rgb(0, 0, 0));
    blurred.context()->setFillColor(Color::rgb(1, 1, 1));
    blurred.context()->fillRect(Rect(10, 10, 20, 20));
    auto soft = blurred.image()->CGImage();
    int edgeAlpha = static_cast<int>(soft->pixelAt(8, 20) >> 24);
    EXPECT_GT(edgeAlpha, 10);
    EXPECT_LT(edgeAlpha, 250);
}

TEST(BitmapContextTest, PatternColourTilesFromTheTopLeftAtThePointSize) {
    // A 2 x 1 tile, left red and right blue, at scale 1, drawn in a scale-2 context: each tile
    // cell is 2 points = 4 pixels wide.
    std::vector<std::uint8_t> px = {0, 0, 255, 255, 255, 0, 0, 255};
    auto tile = Image::imageWithCGImage(Bitmap::create(2, 1, Bitmap::Format::ARGB32, px), 1);
    ImageContextScope scope(Size{8, 2}, false, 2);
    scope.context()->setInterpolationQuality(InterpolationQuality::None);
    scope.context()->translateCTM(1, 0);  // the matrix does not move the pattern
    scope.context()->setFillPattern(tile);
    scope.context()->fillRect(Rect(-1, 0, 8, 2));
    auto image = scope.image()->CGImage();
    EXPECT_EQ(image->pixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->pixelAt(3, 3), 0xFF0000FFu);
    EXPECT_EQ(image->pixelAt(4, 0), 0xFFFF0000u);
    EXPECT_EQ(image->pixelAt(7, 1), 0xFF0000FFu);
}

TEST(BitmapContextTest, StrokesHonourWidthCapAndDash) {
    auto ctx = BitmapContext::create(40, 10);
    ctx->setStrokeColor(Color::rgb(1, 1, 1));
    ctx->setLineWidth(4);
    ctx->setLineCap(LineCap::Butt);
    ctx->setLineDash(0, {5, 5});
    ctx->setShouldAntialias(false);
    ctx->moveToPoint(0, 5);
    ctx->addLineToPoint(40, 5);
    ctx->strokePath();
    EXPECT_TRUE(ctx->isPathEmpty());
    auto image = ctx->makeImage();
    EXPECT_EQ(image->pixelAt(2, 4), 0xFFFFFFFFu);  // first dash
    EXPECT_EQ(image->pixelAt(7, 4), 0u);           // first gap
    EXPECT_EQ(image->pixelAt(12, 4), 0xFFFFFFFFu);
    EXPECT_EQ(image->pixelAt(2, 0), 0u);           // beyond half the width
    EXPECT_EQ(image->pixelAt(2, 3), 0xFFFFFFFFu);
}

TEST(BitmapContextTest, DrawImagePlacesTheFirstRowAtTheTopOfYUpSpace) {
    // 1 x 2 bitmap: top row red, bottom row blue.
    std::vector<std::uint8_t> px = {0, 0, 255, 255, 255, 0, 0, 255};
    auto bitmap = Bitmap::create(1, 2, Bitmap::Format::ARGB32, px);
    auto quartz = BitmapContext::create(2, 4);
    quartz->setInterpolationQuality(InterpolationQuality::None);
    quartz->drawImage(Rect(0, 0, 2, 4), *bitmap);
    auto q = quartz->makeImage();
    EXPECT_EQ(q->pixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(q->pixelAt(1, 3), 0xFF0000FFu);
    // In an image context the same call shows it upside down, as on the phone.
    ImageContextScope scope(Size{2, 4}, false, 1);
    scope.context()->setInterpolationQuality(InterpolationQuality::None);
    scope.context()->drawImage(Rect(0, 0, 2, 4), *bitmap);
    auto flipped = scope.image()->CGImage();
    EXPECT_EQ(flipped->pixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(flipped->pixelAt(0, 3), 0xFFFF0000u);
}

// A picture made apart at an exact landing and laid over gives, byte for byte, what drawing the
// image directly gives: downscaled, upscaled, mirrored, through a clip, over varied pixels, at
// each quality. Placements that land between pixels, turn, or sample at points the fixed point
// cannot hold have no exact landing.
TEST(BitmapContextTest, ImagesLaidOverFromExactLandingsEqualDirectDrawing) {
    // A bitmap of every kind of pixel: colours, partly and fully clear ones, sharp edges.
    auto makeBitmap = [](int width, int height) {
        std::vector<std::uint8_t> bytes(Bitmap::strideForWidth(width, Bitmap::Format::ARGB32) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t a = static_cast<std::uint8_t>((x * 37 + y * 11) % 5 == 0 ? 0 : 80 + (x * 7 + y * 13) % 176);
                std::uint8_t* p = &bytes[(y * width + x) * 4];
                p[0] = static_cast<std::uint8_t>(((x * 29 + y * 3) % 256) * a / 255);
                p[1] = static_cast<std::uint8_t>(((x * 5 + y * 31) % 256) * a / 255);
                p[2] = static_cast<std::uint8_t>(((x * y + 17) % 256) * a / 255);
                p[3] = a;
            }
        return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
    };
    struct Case {
        const char* name;
        int bitmapWidth, bitmapHeight;
        Rect rect;
        CGFloat scale;
        bool mirrored;
        InterpolationQuality quality;
    };
    const Case cases[] = {
        {"double-size artwork at scale 1", 64, 48, Rect(7, 5, 32, 24), 1, false, InterpolationQuality::Default},
        {"the same, low quality", 64, 48, Rect(7, 5, 32, 24), 1, false, InterpolationQuality::Low},
        {"four times smaller", 64, 48, Rect(3, 9, 16, 12), 1, false, InterpolationQuality::High},
        {"upscaled", 20, 10, Rect(2, 3, 40, 20), 1, false, InterpolationQuality::Default},
        {"at scale 2", 64, 48, Rect(4.5f, 2.5f, 16, 12), 2, false, InterpolationQuality::Default},
        {"mirrored", 64, 48, Rect(10, 6, 32, 24), 1, true, InterpolationQuality::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = makeBitmap(c.bitmapWidth, c.bitmapHeight);
        ASSERT_TRUE(bitmap);
        auto prepare = [&](BitmapContext& context) {
            context.setFillColor(Color::rgb(0.2, 0.6, 0.9, 0.7));
            context.fillRect(Rect(0, 0, 30, 60));
            context.setFillColor(Color::rgb(0.9, 0.3, 0.1));
            context.fillRect(Rect(30, 0, 30, 60));
            context.clipToRect(Rect(5, 4, 33, 19));  // cuts the image
            context.setInterpolationQuality(c.quality);
            if (c.mirrored) {
                context.translateCTM(c.rect.minX() * 2 + c.rect.width(), 0);
                context.scaleCTM(-1, 1);
            }
        };
        auto direct = BitmapContext::createImageContext(Size(60, 40), false, c.scale);
        auto apart = BitmapContext::createImageContext(Size(60, 40), false, c.scale);
        ASSERT_TRUE(direct && apart);
        prepare(*direct);
        prepare(*apart);
        direct->drawImage(c.rect, *bitmap);
        const auto landing = apart->exactImageLanding(c.rect, bitmap->width(), bitmap->height());
        ASSERT_TRUE(landing);
        EXPECT_EQ(landing->width, static_cast<int>(c.rect.width() * c.scale));
        EXPECT_EQ(landing->height, static_cast<int>(c.rect.height() * c.scale));
        ASSERT_TRUE(apart->acceptsDevicePictures());
        auto picture = BitmapContext::imageAtLanding(*bitmap, *landing, c.quality);
        ASSERT_TRUE(picture);
        apart->drawDevicePicture(*picture, landing->x, landing->y);
        auto a = direct->makeImage(), b = apart->makeImage();
        ASSERT_EQ(a->dataSize(), b->dataSize());
        int differing = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x) differing += a->pixelAt(x, y) != b->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
    }

    auto bitmap = Bitmap::createFilled(64, 48, 0xFF336699);
    auto context = BitmapContext::createImageContext(Size(60, 40), false, 1);
    EXPECT_FALSE(context->exactImageLanding(Rect(7.5f, 5, 32, 24), 64, 48)) << "between pixels";
    EXPECT_FALSE(context->exactImageLanding(Rect(0, 0, 21, 16), 64, 48)) << "a third: not exact in fixed point";
    context->rotateCTM(0.3f);
    EXPECT_FALSE(context->exactImageLanding(Rect(7, 5, 32, 24), 64, 48)) << "turned";
}
