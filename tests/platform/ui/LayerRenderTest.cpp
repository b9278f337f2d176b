/*
 * Builds small layer trees, renders them into bitmaps and compares chosen pixels with colours
 * worked out by hand. Tests either go through the render helper or capture a RenderSnapshot
 * themselves and render it into a BitmapContext, which lets them change the tree between the two
 * steps or lay two trees into one context. Probed points are in pixels, so at a scale other than 1
 * a layer coordinate is multiplied by the scale first. Tolerance 0 is used on flat colour, and a
 * few units where blending or a gradient rounds. The clock, the run loop and transactions are
 * process-wide state, which the fixture resets after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RenderTestSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"
#include "support/TestSupport.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::GradientLayer;
using platform::ui::Layer;
using platform::ui::LayerValues;
using platform::ui::ShapeLayer;
using platform::ui::Transform3D;
using uitest::colorNear;
using uitest::render;
using uitest::RGBA;

namespace {

constexpr float kPi = 3.14159265358979f;
// A clear pixel has alpha 0 and so differs from a white one: tests on a root without background
// use it to prove that nothing was drawn there.
const RGBA kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0};

class LayerRenderTest : public ::testing::Test {
protected:
    // ModelAndPresentationRendersDiffer installs a manual clock through a static setter; without
    // these resets later tests would run on that stopped clock.
    void TearDown() override {
        platform::ui::Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
};

// The frame is in the superlayer's coordinates. With std::nullopt the layer paints no background,
// so only its sublayers, contents or shadow can show.
std::shared_ptr<Layer> box(Rect frame, std::optional<Color> color) {
    auto layer = Layer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

// A layer that strokes a line through its middle with a width it reads when drawing.
class LineLayer : public Layer {
public:
    // Read at draw time, so the drawn line depends on which object, the original or a clone, is
    // asked to draw.
    float width = 1;
    // The stroke is centred on half the height and spreads width / 2 to each side: in a 40-point
    // layer a width of 1 covers y from 19.5 to 20.5.
    void drawInContext(BitmapContext& context) const override {
        context.setStrokeColor(Color::black());
        context.setLineWidth(width);
        context.beginPath();
        context.moveToPoint(0, bounds().height() / 2);
        context.addLineToPoint(bounds().width(), bounds().height() / 2);
        context.strokePath();
    }
    bool drawsContent() const override { return true; }
    // copyLayerState is handed the layer as a whole, and the width, declared in this class, is
    // copied by hand; a clone without that line would fall back to the default of 1.
    std::shared_ptr<Layer> clone() const override {
        auto copy = std::make_shared<LineLayer>();
        copy->copyLayerState(*this);
        copy->width = width;
        return copy;
    }
};

}  // namespace

TEST_F(LayerRenderTest, SublayersDrawInZOrderWithOpacityAndWithoutHiddenOnes) {
    auto root = box(Rect(0, 0, 100, 100), Color::whiteColor());
    auto red = box(Rect(0, 0, 60, 60), Color::rgb(1, 0, 0));
    auto blue = box(Rect(40, 40, 60, 60), Color::rgb(0, 0, 1));
    root->addSublayer(red);
    root->addSublayer(blue);
    // The root's own position and transform are not applied.
    root->setPosition({1000, -500});
    root->setTransform(Transform3D::makeRotation(1.0f));

    // The squares share the area from 40 to 60, so 50,50 lies in both, 10,10 in red alone and
    // 90,10 in neither. Were the root's position applied, the tree would land far outside the
    // 100-pixel image.
    auto image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 50, kBlue, 0)) << "the later sibling is on top";
    EXPECT_TRUE(colorNear(*image, 10, 10, kRed, 0));
    EXPECT_TRUE(colorNear(*image, 90, 10, kWhite, 0));

    // Red was added first, so list order alone would keep blue on top at 50,50; only the z
    // position can turn the result around.
    red->setZPosition(1);
    image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 50, kRed, 0)) << "z position sorts before the list order";

    // With red hidden, blue at half opacity lies on white: red and green become 255 * 0.5 = 127.5
    // and blue stays 255. The tolerance of 2 takes rounding in either direction.
    blue->setOpacity(0.5f);
    red->setHidden(true);
    image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 50, RGBA{127, 127, 255, 255}, 2));
    EXPECT_TRUE(colorNear(*image, 10, 10, kWhite, 0)) << "hidden layers are skipped";

    // Opacity of a layer with sublayers applies to the group: the overlap is not darker.
    auto group = box(Rect(0, 0, 100, 100), std::nullopt);
    group->addSublayer(box(Rect(0, 0, 60, 60), Color::rgb(0, 0, 0)));
    group->addSublayer(box(Rect(40, 40, 60, 60), Color::rgb(0, 0, 0)));
    group->setOpacity(0.5f);
    auto backdrop = box(Rect(0, 0, 100, 100), Color::whiteColor());
    backdrop->addSublayer(group);
    image = render(*backdrop, {100, 100});
    // Black at half opacity over white gives about 128 both in the overlap and in a single square.
    // If the opacity went to each square separately, the overlap at 50,50 would be 255 * 0.25,
    // about 64.
    EXPECT_TRUE(colorNear(*image, 50, 50, RGBA{128, 128, 128, 255}, 2));
    EXPECT_TRUE(colorNear(*image, 10, 10, RGBA{128, 128, 128, 255}, 2));
}

TEST_F(LayerRenderTest, MasksToBoundsAndMaskLayersCutTheLayer) {
    auto root = box(Rect(0, 0, 100, 100), std::nullopt);
    auto card = box(Rect(10, 10, 80, 80), Color::rgb(0, 0, 1));
    card->setCornerRadius(30);
    card->setMasksToBounds(true);
    // In the root's space this covers -40 to 160, more than the whole image, so a clear pixel
    // below can come only from clipping and not from a lack of paint.
    auto overflow = box(Rect(-50, -50, 200, 200), Color::rgb(1, 0, 0));
    card->addSublayer(overflow);
    root->addSublayer(card);

    auto image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 50, kRed, 0));
    // 12,12 is 2,2 in the card. The corner's circle has its centre at 30,30 and radius 30, and the
    // point is about 39.6 away from it, hence cut.
    EXPECT_TRUE(colorNear(*image, 12, 12, kClear, 0)) << "rounded corner cut away";
    EXPECT_TRUE(colorNear(*image, 5, 50, kClear, 0)) << "outside the bounds";

    // A circular mask, half transparent on its right half.
    card->setMasksToBounds(false);
    // With clipping and rounding off, the red sublayer would reach the whole image again, so what
    // is cut from here on is cut by the mask.
    card->setCornerRadius(0);
    auto mask = ShapeLayer::layer();
    // The mask lies in the card's own space: the circle's centre 40,40 is 50,50 in the root, with
    // radius 40. Root point 30,50 is 20 from the centre and stays; 95,50 is 45 away and goes.
    mask->setPath(Path::withOvalInRect(Rect(0, 0, 80, 80)));
    // The fill is black, yet the masked pixels are expected to stay pure red: the mask gives its
    // alpha and not its colour.
    mask->setFillColor(Color::black());
    auto maskRoot = box(Rect(0, 0, 80, 80), std::nullopt);
    // The shape sits one level down, so the mask is a whole tree and its root paints nothing
    // itself.
    maskRoot->addSublayer(mask);
    card->setMask(maskRoot);
    image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 30, 50, kRed, 0)) << "inside the circle";
    EXPECT_TRUE(colorNear(*image, 12, 12, kClear, 0)) << "outside the circle";
    EXPECT_TRUE(colorNear(*image, 95, 50, kClear, 0)) << "the sublayer is masked too";

    // Without a fill the circle vanishes, and the mask root's half-transparent background covers
    // the card evenly. The expected red stays 255 beside alpha 128, so the compared values are not
    // premultiplied by alpha.
    mask->setFillColor(std::nullopt);
    maskRoot->setBackgroundColor(Color::rgb(0, 0, 0, 0.5f));
    image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 50, RGBA{255, 0, 0, 128}, 2)) << "the mask's alpha scales the layer";
}

TEST_F(LayerRenderTest, ShapeLayersFillByRuleAndStrokeDashes) {
    auto root = box(Rect(0, 0, 100, 100), std::nullopt);
    auto cover = ShapeLayer::layer();  // empty bounds: the path draws where it lies
    Path ring = Path::withRect(Rect(0, 0, 100, 60));
    // The inner rectangle covers 30 to 70 across and 10 to 50 down. A point in it is enclosed
    // twice: even, so a hole under the even-odd rule, but not zero, so filled under the other.
    ring.appendPath(Path::withRect(Rect(30, 10, 40, 40)));
    cover->setPath(ring);
    cover->setFillColor(Color::rgb(0, 0, 1));
    cover->setFillRule(platform::graphics::FillRule::EvenOdd);
    root->addSublayer(cover);

    auto dashes = ShapeLayer::layer();
    Path line;
    line.moveTo({0, 80});
    line.lineTo({100, 80});
    dashes->setPath(line);
    dashes->setFillColor(std::nullopt);
    dashes->setStrokeColor(Color::rgb(1, 0, 0));
    dashes->setLineWidth(6);
    // Ten points on, ten off: paint from 0 to 10, a gap to 20, paint again to 30. The probes at 5,
    // 15 and 25 sit in the middle of each, away from the edges. The width of 6 covers y from 77 to
    // 83.
    dashes->setLineDashPattern({10, 10});
    root->addSublayer(dashes);

    auto image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 10, 30, kBlue, 0));
    EXPECT_TRUE(colorNear(*image, 50, 30, kClear, 0)) << "the even-odd hole";
    EXPECT_TRUE(colorNear(*image, 5, 80, kRed, 0)) << "first dash";
    EXPECT_TRUE(colorNear(*image, 15, 80, kClear, 0)) << "first gap";
    EXPECT_TRUE(colorNear(*image, 25, 80, kRed, 0)) << "second dash";
    EXPECT_TRUE(colorNear(*image, 5, 86, kClear, 0)) << "below the 6-point stroke";

    cover->setFillRule(platform::graphics::FillRule::NonZero);
    // A phase of 10 starts the pattern ten points in, which is at its gap, so 0 to 10 is now
    // empty.
    dashes->setLineDashPhase(10);
    image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 30, kBlue, 0)) << "non-zero fills the inner rectangle";
    EXPECT_TRUE(colorNear(*image, 5, 80, kClear, 0)) << "the phase shifts the dashes";
}

TEST_F(LayerRenderTest, GradientLayerRunsTopToBottomWithinItsCorners) {
    auto gradient = GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, 100, 100));
    gradient->setColors({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    gradient->setCornerRadius(20);
    // No start or end point is set yet, so this render checks the default direction. Row 0 is
    // sampled slightly inside the gradient and not at its very end, which the tolerance of 4
    // allows for.
    auto image = render(*gradient, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 0, RGBA{255, 0, 0, 255}, 4));
    EXPECT_TRUE(colorNear(*image, 50, 99, RGBA{0, 0, 255, 255}, 4));
    EXPECT_TRUE(colorNear(*image, 50, 50, RGBA{127, 0, 128, 255}, 4));
    EXPECT_TRUE(colorNear(*image, 1, 1, kClear, 0)) << "the corner radius rounds the gradient";

    gradient->setStartPoint({0, 0.5f});
    gradient->setEndPoint({1, 0.5f});
    // The axis now runs left to right, and the blend fills only its second half. At x = 75 the
    // position is about (0.75 - 0.5) / 0.5 = 0.5, an even mix; x = 30 lies before the first
    // location and stays red.
    gradient->setLocations(std::vector<float>{0.5f, 1});
    image = render(*gradient, {100, 100});
    EXPECT_TRUE(colorNear(*image, 30, 50, kRed, 2)) << "the first colour fills up to its location";
    EXPECT_TRUE(colorNear(*image, 75, 50, RGBA{127, 0, 128, 255}, 6));
}

// A shadowed layer whose opaque drawing hides the inside of its shadow lays only the visible ring
// of the shadow; the picture must be exactly the one of laying the whole shadow first and the
// drawing over it (two renders into one context), whatever the corners, alpha and pixel phase.
TEST_F(LayerRenderTest, AShadowHiddenByOpaqueDrawingLooksAsIfLaidWhole) {
    struct Case {
        const char* what;
        // At scale 2 a left edge of 20 falls on pixel 40 exactly, while 20.3 falls at 40.6 and
        // leaves a partly covered pixel column.
        Rect frame;
        Color end;
        float cornerRadius;
        // When true, the end colour and the corner radius are not read, since the paint lambda
        // returns before using them.
        bool ownBackground;  // the opaque paint is the shadowed layer's background, not a gradient
    };
    // The translucent end colour and the rounded corners leave parts of the shadow visible inside
    // the card's frame, so dropping the whole inside would show as differing pixels there.
    const Case cases[] = {
        {"opaque gradient on whole points", Rect(20, 15, 49, 65), Color::rgb(0, 0, 1), 0, false},
        {"opaque gradient between pixels", Rect(20.3f, 15.8f, 49.4f, 64.7f), Color::rgb(0, 0, 1), 0, false},
        {"translucent gradient", Rect(20.3f, 15.8f, 49, 65), Color::rgb(0, 0, 1, 0.6f), 0, false},
        {"rounded gradient", Rect(20, 15, 49, 65), Color::rgb(0, 0, 1), 9, false},
        {"own opaque background", Rect(20.3f, 15.8f, 49.4f, 64.7f), Color::rgb(0, 0, 1), 0, true},
    };
    const Size size{100, 100};
    const float scale = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect bounds(0, 0, c.frame.width(), c.frame.height());
        // The paint: a gradient sublayer filling the card, or the card's own background.
        auto paint = [&](Layer& card) {
            if (c.ownBackground) {
                card.setBackgroundColor(Color::rgb(1, 0.5f, 0));
                return;
            }
            auto gradient = GradientLayer::layer();
            gradient->setFrame(bounds);
            gradient->setColors({Color::rgb(1, 0.5f, 0), c.end});
            gradient->setCornerRadius(c.cornerRadius);
            gradient->setZPosition(-100);
            card.addSublayer(gradient);
        };
        auto shadowed = [&](Layer& card) {
            // The path is one point smaller than the card on each side, so with no offset the
            // shadow outside the card comes from the blur alone and the rest lies under the paint.
            card.setShadowPath(Path::withRect(bounds.insetBy(1, 1)));
            card.setShadowColor(Color::black());
            card.setShadowOpacity(0.8f);
            card.setShadowOffset({0, 0});
            card.setShadowRadius(1.8f);
        };

        auto root = box(Rect(0, 0, 100, 100), Color::whiteColor());
        auto card = box(c.frame, std::nullopt);
        shadowed(*card);
        paint(*card);
        root->addSublayer(card);
        auto once = render(*root, size, scale);

        // The shadow alone, then the paint alone at the same place, into one context.
        auto context = BitmapContext::createImageContext(size, false, scale);
        auto shadowRoot = box(Rect(0, 0, 100, 100), Color::whiteColor());
        // The card has neither background nor sublayer; the explicit shadow path gives the shadow
        // its shape without them.
        auto shadowCard = box(c.frame, std::nullopt);
        shadowed(*shadowCard);
        shadowRoot->addSublayer(shadowCard);
        platform::ui::RenderSnapshot::capture(*shadowRoot)->render(*context);
        // This root has no background: a white one would wipe out the shadow that the first render
        // left in the context.
        auto paintRoot = box(Rect(0, 0, 100, 100), std::nullopt);
        auto paintCard = box(c.frame, std::nullopt);
        paint(*paintCard);
        paintRoot->addSublayer(paintCard);
        platform::ui::RenderSnapshot::capture(*paintRoot)->render(*context);
        auto layered = context->makeImage();

        // The loop below walks the second image with the first one's width and height, so unequal
        // sizes must stop the test here.
        ASSERT_EQ(once->dataSize(), layered->dataSize());
        // Mismatches are counted and not asserted one by one, so a failure reports a single number
        // instead of up to 40,000 lines.
        int differing = 0;
        for (int y = 0; y < once->height(); ++y)
            for (int x = 0; x < once->width(); ++x)
                if (once->pixelAt(x, y) != layered->pixelAt(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
        // The shadow shows around the card (a pixel left of its left edge).
        const int left = static_cast<int>(std::floor(c.frame.minX() * scale)) - 1;
        EXPECT_LT(uitest::rgbaAt(*once, left, static_cast<int>(c.frame.midY() * scale)).r, 250);
    }
}

TEST_F(LayerRenderTest, ContentsFollowTheGravityAndTheFinalTransform) {
    // A 20 x 10 bitmap, red on the left half and blue on the right.
    std::vector<std::uint8_t> pixels(20 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Rows follow each other without padding, four bytes to a pixel: x = 3, y = 2 starts
            // at byte (2 * 20 + 3) * 4 = 172.
            std::uint8_t* p = &pixels[(y * 20 + x) * 4];
            p[0] = x < 10 ? 0 : 255;  // B, G, R, A
            p[1] = 0;
            p[2] = x < 10 ? 255 : 0;
            p[3] = 255;
        }
    auto bitmap = Bitmap::create(20, 10, Bitmap::Format::ARGB32, pixels);
    auto layer = box(Rect(0, 0, 100, 100), std::nullopt);
    layer->setContents(bitmap);
    layer->setContentsGravity(platform::ui::ContentsGravity::ResizeAspect);
    // Fitting 20 x 10 into 100 x 100 enlarges it five times to 100 x 50, centred from y = 25 to
    // 75; y = 10 is therefore empty.
    auto image = render(*layer, {100, 100});
    EXPECT_TRUE(colorNear(*image, 50, 10, kClear, 0)) << "letterbox above the 2:1 picture";
    EXPECT_TRUE(colorNear(*image, 20, 50, kRed, 0));
    EXPECT_TRUE(colorNear(*image, 80, 50, kBlue, 0));

    // A mirrored, turned sublayer shows the contents mirrored, sampled at the target's resolution.
    auto root = box(Rect(0, 0, 100, 100), std::nullopt);
    auto stamp = box(Rect(30, 40, 40, 20), std::nullopt);
    stamp->setContents(bitmap);
    // The mirror turns about the layer's centre, so the stamp still covers x from 30 to 70 and
    // only its halves change sides.
    stamp->setTransform(Transform3D::makeScale(-1, 1));
    root->addSublayer(stamp);
    // The stamp doubles the bitmap and the scale adds a factor of 4, so one bitmap pixel spans 8
    // image pixels. Image column 200 lies midway between the last red and the first blue sample
    // and mixes both.
    image = render(*root, {100, 100}, 4);
    EXPECT_TRUE(colorNear(*image, 4 * 35, 4 * 50, kBlue, 0)) << "the mirror puts blue on the left";
    EXPECT_TRUE(colorNear(*image, 4 * 65, 4 * 50, kRed, 0));
    // Nearest samples would jump; the final transform samples once, so the seam is a short ramp.
    RGBA seam = uitest::rgbaAt(*image, 4 * 50, 4 * 50);
    EXPECT_GT(seam.r, 0);
    EXPECT_GT(seam.b, 0);
}

TEST_F(LayerRenderTest, SelfDrawingLayersDrawAtTheTargetResolution) {
    auto line = std::make_shared<LineLayer>();
    line->setFrame(Rect(0, 0, 40, 40));
    line->width = 1;
    auto root = box(Rect(0, 0, 40, 40), std::nullopt);
    root->addSublayer(line);

    // The capture comes before the width changes and the render after it, so this order is what
    // tests that a snapshot keeps its own values.
    auto snapshot = platform::ui::RenderSnapshot::capture(*root);
    line->width = 10;  // a change after the capture is not seen by it
    auto context = BitmapContext::createImageContext({40, 40}, false, 8);
    snapshot->render(*context);
    auto image = context->makeImage();
    // A 1-point line at scale 8 covers exactly rows 156..163 with full coverage: sharp, not a
    // blurred 1-pixel line scaled up.
    for (int y = 156; y < 164; ++y) EXPECT_EQ(uitest::rgbaAt(*image, 100, y).a, 255) << "row " << y;
    // The line's edges, 19.5 and 20.5 points, times 8 are 156 and 164, so the rows next to it must
    // be empty. Had the later width of 10 been used, rows 120 to 199 would be covered and both
    // checks would fail.
    EXPECT_EQ(uitest::rgbaAt(*image, 100, 155).a, 0);
    EXPECT_EQ(uitest::rgbaAt(*image, 100, 164).a, 0);
}

TEST_F(LayerRenderTest, DegenerateGeometryDrawsNothing) {
    struct Row {
        const char* name;
        Transform3D transform;
        Rect bounds;
    };
    const Row rows[] = {
        {"zero scale", Transform3D::makeScale(0, 0), Rect(0, 0, 20, 20)},
        {"zero x scale", Transform3D::makeScale(0, 1), Rect(0, 0, 20, 20)},
        {"not a number", Transform3D::makeScale(NAN, 1), Rect(0, 0, 20, 20)},
        {"infinite", Transform3D::makeTranslation(INFINITY, 0), Rect(0, 0, 20, 20)},
        {"empty bounds", Transform3D::identity(), Rect(0, 0, 0, 20)},
        {"NaN bounds", Transform3D::identity(), Rect(0, 0, NAN, 20)},
        {"everything behind the eye", [] {
             Transform3D t;
             // The rest stays the identity, so each point of the layer gets w = -1 and none lies
             // in front of the eye.
             t.m44 = -1;
             return t;
         }(), Rect(0, 0, 20, 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = box(Rect(0, 0, 50, 50), std::nullopt);
        auto layer = Layer::layer();
        // Bounds and position are set separately, so the row's zero or NaN width reaches the layer
        // as written and not by way of a frame.
        layer->setBounds(row.bounds);
        layer->setPosition({25, 25});
        layer->setTransform(row.transform);
        layer->setBackgroundColor(Color::rgb(1, 0, 0));
        layer->setBorderWidth(2);
        layer->setOpacity(0.5f);  // through the offscreen group too
        layer->addSublayer(box(Rect(0, 0, 10, 10), Color::rgb(0, 1, 0)));
        root->addSublayer(layer);
        auto image = render(*root, {50, 50});
        ASSERT_NE(image, nullptr);
        // NaN compares unequal to 0, so the NaN row takes the other branch and must stay blank,
        // sublayer included. With a width of 0 the bounds start at 25,15, which puts the green
        // sublayer at x from 25 to 35 and y from 15 to 25.
        if (row.bounds.size.width == 0) {
            // A layer with empty bounds draws nothing itself but still shows its sublayers.
            EXPECT_TRUE(colorNear(*image, 30, 20, RGBA{0, 255, 0, 128}, 2));
            EXPECT_TRUE(colorNear(*image, 20, 20, kClear, 0));
        } else {
            EXPECT_TRUE(uitest::isBlank(*image));
        }
    }
}

TEST_F(LayerRenderTest, PerspectiveSublayerTransformNarrowsAFarEdge) {
    auto root = box(Rect(0, 0, 200, 200), std::nullopt);
    Transform3D perspective;
    // This gives w = 1 - z / 500: what comes nearer grows and what recedes shrinks. The 45-degree
    // turn moves the card's side edges by about 35 points in depth, so they end up roughly 108 and
    // 93 points high.
    perspective.m34 = -1.0f / 500;
    root->setSublayerTransform(perspective);
    auto card = box(Rect(50, 50, 100, 100), Color::rgb(0, 0, 1));
    card->setTransform(Transform3D::makeRotation(kPi / 4, 0, 1, 0));
    root->addSublayer(card);
    auto image = render(*root, {200, 200});
    // The card turns about its vertical axis: narrower than 100 points, and its far side (the
    // one pushed away) shorter than its near side.
    auto columnHeight = [&](int x) {
        int n = 0;
        for (int y = 0; y < 200; ++y) n += uitest::rgbaAt(*image, x, y).a > 128;
        return n;
    };
    // Both scans stop at the image's border. On a blank image they end at 200 and -1, and the
    // assertion after them fails before any column is compared.
    int left = 0, right = 199;
    while (left < 200 && columnHeight(left) == 0) ++left;
    while (right >= 0 && columnHeight(right) == 0) --right;
    ASSERT_LT(left, right);
    // The turn alone gives 100 * cos(45 degrees), about 71 points, with or without perspective. It
    // is the unequal heights below that prove the perspective.
    EXPECT_LT(right - left, 90);
    EXPECT_GT(right - left, 50);
    // Two columns in from each side, so that a partly covered edge column does not decide the
    // result.
    EXPECT_NE(columnHeight(left + 2), columnHeight(right - 2));
    EXPECT_TRUE(colorNear(*image, 100, 100, kBlue, 0));
}

TEST_F(LayerRenderTest, ShadowsFallBelowTheLayer) {
    auto root = box(Rect(0, 0, 100, 100), Color::whiteColor());
    auto card = box(Rect(20, 20, 40, 40), Color::rgb(0, 0, 1));
    card->setShadowOpacity(1);
    // The shadow covers y from 40 to 80, against 20 to 60 for the card: 40 is hidden by the card,
    // 70 is shadow alone and 90 is past both. Radius 0 keeps it unblurred, which allows tolerance
    // 0.
    card->setShadowOffset({0, 20});
    card->setShadowRadius(0);
    root->addSublayer(card);
    auto image = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*image, 40, 40, kBlue, 0)) << "the layer covers its shadow";
    EXPECT_TRUE(colorNear(*image, 40, 70, RGBA{0, 0, 0, 255}, 0)) << "the shadow shows 20 points lower";
    EXPECT_TRUE(colorNear(*image, 40, 90, kWhite, 0));

    // A shadow path casts its own shape, and the radius softens the edge.
    card->setShadowPath(Path::withRect(Rect(0, 0, 10, 10)));
    card->setShadowRadius(4);
    card->setShadowOffset({0, 0});
    // The path lies in the card's space and covers 20 to 30 in the root. The blue background would
    // hide it, so it is removed.
    card->setBackgroundColor(std::nullopt);
    image = render(*root, {100, 100});
    EXPECT_LT(uitest::rgbaAt(*image, 25, 25).r, 100) << "inside the shadow path";
    EXPECT_TRUE(colorNear(*image, 50, 50, kWhite, 0)) << "outside it";
    // Column 30 is the first one past the path and would be pure white without blur; the wide
    // range asks only for a value between shadow and white.
    RGBA edge = uitest::rgbaAt(*image, 30, 25);
    EXPECT_GT(edge.r, 40);
    EXPECT_LT(edge.r, 220);
}

TEST_F(LayerRenderTest, RepeatedShadowsFollowTheirColourAndPlace) {
    // Shadows are blurred once and kept; a change of colour, opacity or place must still show.
    auto root = box(Rect(0, 0, 100, 100), Color::whiteColor());
    auto card = box(Rect(20, 20, 20, 20), std::nullopt);
    card->setShadowPath(Path::withRect(Rect(0, 0, 20, 20)));
    card->setShadowOpacity(1);
    card->setShadowRadius(2);
    root->addSublayer(card);
    // Nothing changes between these two renders, so a kept shadow used for the second must give
    // the same value as the fresh one.
    const auto first = render(*root, {100, 100});
    const auto again = render(*root, {100, 100});
    EXPECT_EQ(uitest::rgbaAt(*first, 30, 30).r, uitest::rgbaAt(*again, 30, 30).r);
    EXPECT_LT(uitest::rgbaAt(*again, 30, 30).r, 40) << "black under the path";

    card->setShadowColor(Color::rgb(1, 0, 0));
    auto red = render(*root, {100, 100});
    EXPECT_GT(uitest::rgbaAt(*red, 30, 30).r, 200) << "the new colour, not the kept black";
    EXPECT_LT(uitest::rgbaAt(*red, 30, 30).g, 60);

    card->setShadowOpacity(0.5f);
    auto half = render(*root, {100, 100});
    EXPECT_GT(uitest::rgbaAt(*half, 30, 30).g, 90) << "half the opacity lets the white through";

    // The position is the layer's centre, so the card now covers 60.5 to 80.5, half a pixel off
    // the grid it was first blurred on. The old centre, 30,30, is well beyond the reach of the
    // blur.
    card->setPosition({70.5f, 70.5f});
    auto moved = render(*root, {100, 100});
    EXPECT_TRUE(colorNear(*moved, 30, 30, kWhite, 0)) << "the shadow left its old place";
    EXPECT_GT(uitest::rgbaAt(*moved, 70, 70).g, 90);
    EXPECT_LT(uitest::rgbaAt(*moved, 70, 70).g, 200);
}

TEST_F(LayerRenderTest, ModelAndPresentationRendersDiffer) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>(1000.0);
    // Installed before the animation is added, so that its start and the later advance are
    // measured on the same clock.
    platform::dispatch::Clock::setClock(clock);
    auto root = box(Rect(0, 0, 100, 100), std::nullopt);
    auto dot = box(Rect(0, 0, 10, 10), Color::rgb(1, 0, 0));
    root->addSublayer(dot);
    auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(Point{5, 5});
    move->setToValue(Point{95, 5});
    move->setDuration(1);
    dot->addAnimation_forKey(move, "move");
    // Halfway through the one-second move the presented centre is 5 + 0.5 * (95 - 5) = 50. The
    // model position is not touched by the animation and stays at 5.
    clock->advance(0.5);

    auto model = render(*root, {100, 100}, 1, LayerValues::Model);
    auto presentation = render(*root, {100, 100}, 1, LayerValues::Presentation);
    EXPECT_TRUE(colorNear(*model, 5, 5, kRed, 0));
    EXPECT_TRUE(colorNear(*model, 50, 5, kClear, 0));
    EXPECT_TRUE(colorNear(*presentation, 50, 5, kRed, 0));
    EXPECT_TRUE(colorNear(*presentation, 5, 5, kClear, 0));
}

TEST_F(LayerRenderTest, VeryDeepTreesAreCutInsteadOfExhaustingTheStack) {
    // Only the root is red; the blue pixel checked at the end proves that nested layers were still
    // drawn after the cut.
    auto root = box(Rect(0, 0, 20, 20), Color::rgb(1, 0, 0));
    auto parent = root;
    for (int i = 0; i < 5000; ++i) {
        auto child = box(Rect(0, 0, 20, 20), Color::rgb(0, 0, 1));
        parent->addSublayer(child);
        parent = child;
    }
    // Must exist before the capture, or the message about the cut would be missed. One line is
    // expected for the whole tree, not one for each dropped layer.
    snapora::testing::LogCapture log;
    auto snapshot = platform::ui::RenderSnapshot::capture(*root);
    // Each layer has a single child, so 513 is the root and the 512 levels below it, out of 5001
    // layers.
    EXPECT_EQ(snapshot->layerCount(), 513u);
    EXPECT_EQ(log.lines().size(), 1u);
    auto context = BitmapContext::createImageContext({20, 20}, false, 1);
    snapshot->render(*context);
    EXPECT_TRUE(colorNear(*context->makeImage(), 10, 10, kBlue, 0));
    // Geometry questions on the deepest layer walk the whole chain without recursion.
    EXPECT_EQ(parent->convertPoint_toLayer({3, 4}, root.get()), (Point{3, 4}));
}
