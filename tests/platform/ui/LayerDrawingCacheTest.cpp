#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include "RenderTestSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDelegate.h"
#include "platform/ui/LayerDrawingCache.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transaction.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::LayerDelegate;
using platform::ui::LayerDrawingCache;
using platform::ui::Transaction;

namespace layer_drawing_cache_test {

class LayerDrawingCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
};

// Draws an antialiased disc in its colour over the layer's bounds and counts its drawings.
class DiscDrawer : public LayerDelegate {
public:
    void drawLayer_inContext(const Layer& layer, BitmapContext& context) override {
        ++draws;
        context.setFillColor(color);
        context.fillEllipseInRect(layer.bounds().insetBy(3, 3));
    }
    Color color = Color::rgb(0.9f, 0.2f, 0.1f);
    std::atomic<int> draws{0};
};

struct Scene {
    std::shared_ptr<Layer> root = Layer::layer();
    std::shared_ptr<Layer> disc = Layer::layer();
    std::shared_ptr<DiscDrawer> drawer = std::make_shared<DiscDrawer>();

    Scene() {
        Transaction::setDisableActions(true);
        root->setBounds(Rect(0, 0, 80, 60));
        disc->setFrame(Rect(10.5f, 7, 33, 29));
        disc->setDelegate(drawer);
        root->addSublayer(disc);
    }

    std::shared_ptr<Bitmap> render(float scale = 2) const {
        auto context = BitmapContext::createImageContext(Size{80, 60}, false, scale);
        root->renderInContext(*context);
        return context->makeImage();
    }
};

bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && a.dataSize() == b.dataSize() &&
           std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
}

}  // namespace layer_drawing_cache_test
using namespace layer_drawing_cache_test;

TEST_F(LayerDrawingCacheTest, AnUnchangedLayerIsDrawnOnceAndItsKeptPictureMatchesAFreshDrawing) {
    Scene scene;
    auto first = scene.render();
    auto second = scene.render();
    EXPECT_EQ(scene.drawer->draws, 1);
    EXPECT_TRUE(samePixels(*first, *second));

    // Moved by whole device pixels (half points at scale 2): the same picture, laid over
    // elsewhere, exactly as a layer drawn for the first time there.
    scene.disc->setPosition(Point{scene.disc->position().x + 7.5f, scene.disc->position().y - 3});
    auto moved = scene.render();
    EXPECT_EQ(scene.drawer->draws, 1);
    Scene fresh;
    fresh.disc->setFrame(scene.disc->frame());
    EXPECT_TRUE(samePixels(*moved, *fresh.render()));
    EXPECT_EQ(fresh.drawer->draws, 1);
}

TEST_F(LayerDrawingCacheTest, ChangesOfTheDrawingOrItsTargetDrawItAgain) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        float scale;
    };
    const Case cases[] = {
        {"setNeedsDisplay", [](Scene& s) { s.disc->setNeedsDisplay(); }, 2},
        {"bounds size", [](Scene& s) { s.disc->setBounds(Rect(0, 0, 30, 29)); }, 2},
        {"contents scale", [](Scene& s) { s.disc->setContentsScale(2); }, 2},
        {"fraction of a pixel", [](Scene& s) { s.disc->setPosition(Point{s.disc->position().x + 0.25f, s.disc->position().y}); }, 2},
        {"target scale", [](Scene&) {}, 3},
        {"delegate", [](Scene& s) { s.disc->setDelegate(std::make_shared<DiscDrawer>()); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.render();
        scene.drawer->color = Color::rgb(0.1f, 0.3f, 0.9f);
        const int before = scene.drawer->draws;
        c.change(scene);
        auto after = scene.render(c.scale);
        if (std::string(c.what) == "delegate") {
            EXPECT_EQ(scene.drawer->draws, before);  // the new delegate drew instead
            continue;
        }
        EXPECT_EQ(scene.drawer->draws, before + 1);
        if (std::string(c.what) == "setNeedsDisplay") {
            // The new colour shows at the disc's centre.
            const int cx = static_cast<int>(scene.disc->frame().midX() * 2), cy = static_cast<int>(scene.disc->frame().midY() * 2);
            EXPECT_TRUE(uitest::colorNear(*after, cx, cy, {26, 77, 230, 255}, 3));
        }
    }
}

TEST_F(LayerDrawingCacheTest, ARenderThatBeganBeforeAnInvalidationDoesNotKeepItsPicture) {
    LayerDrawingCache cache;
    LayerDrawingCache::Key key;
    key.width = 2;
    key.height = 1;
    auto picture = Bitmap::createFilled(2, 1, 0xFF00FF00u);

    LayerDrawingCache::Lookup started = cache.lookup(key);
    ASSERT_FALSE(started.found);
    cache.invalidate();  // the view changed while the render was drawing
    cache.store(key, started.generation, picture);
    EXPECT_FALSE(cache.lookup(key).found);

    LayerDrawingCache::Lookup again = cache.lookup(key);
    cache.store(key, again.generation, picture);
    LayerDrawingCache::Lookup kept = cache.lookup(key);
    ASSERT_TRUE(kept.found);
    EXPECT_EQ(kept.picture, picture);
    LayerDrawingCache::Key other = key;
    other.width = 3;
    EXPECT_FALSE(cache.lookup(other).found);

    // A picture with no paint is kept without its pixels.
    LayerDrawingCache::Lookup blank = cache.lookup(other);
    cache.store(other, blank.generation, Bitmap::createFilled(3, 1, 0));
    LayerDrawingCache::Lookup empty = cache.lookup(other);
    EXPECT_TRUE(empty.found);
    EXPECT_EQ(empty.picture, nullptr);
}

// A layer whose drawing paints nothing leaves the target as it was and is kept as empty; once it
// draws (after setNeedsDisplay) its paint shows.
TEST_F(LayerDrawingCacheTest, ABlankDrawingLeavesTheTargetAloneUntilItPaints) {
    Scene scene;
    scene.drawer->color = Color::rgb(0, 0, 0, 0);
    scene.root->setBackgroundColor(Color::rgb(0.1f, 0.8f, 0.3f));
    auto blank = scene.render();
    EXPECT_EQ(scene.drawer->draws, 1);
    const int cx = static_cast<int>(scene.disc->frame().midX() * 2), cy = static_cast<int>(scene.disc->frame().midY() * 2);
    EXPECT_TRUE(uitest::colorNear(*blank, cx, cy, {26, 204, 77, 255}, 2));
    EXPECT_TRUE(samePixels(*blank, *scene.render()));
    EXPECT_EQ(scene.drawer->draws, 1);  // kept as empty: not drawn again

    scene.drawer->color = Color::rgb(0.9f, 0.2f, 0.1f);
    scene.disc->setNeedsDisplay();
    auto painted = scene.render();
    EXPECT_EQ(scene.drawer->draws, 2);
    EXPECT_TRUE(uitest::colorNear(*painted, cx, cy, {230, 51, 26, 255}, 3));
}

namespace layer_drawing_cache_test {

// Draws antialiased discs, one per added centre; records the clip of its last drawing.
class DotsDrawer : public LayerDelegate {
public:
    void drawLayer_inContext(const Layer&, BitmapContext& context) override {
        ++draws;
        lastClip = context.getClipBoundingBox();
        context.setFillColor(Color::rgb(0.1f, 0.3f, 0.8f, 0.7f));
        for (const Point& p : dots) context.fillEllipseInRect(Rect(p.x - 4.3f, p.y - 4.3f, 8.6f, 8.6f));
    }
    std::vector<Point> dots;
    Rect lastClip = Rect::null();
    std::atomic<int> draws{0};
};

}  // namespace layer_drawing_cache_test

// A changed rectangle redraws only that part of the kept picture: the drawing is clipped to it,
// and the result matches a whole fresh drawing pixel for pixel (overlapping translucent discs
// included); a plain setNeedsDisplay afterwards draws the whole layer again.
TEST_F(LayerDrawingCacheTest, AChangedRectangleIsRedrawnAloneAndMatchesAFreshDrawing) {
    Scene scene;
    auto dots = std::make_shared<DotsDrawer>();
    scene.disc->setDelegate(dots);
    dots->dots = {{6, 6}, {12.3f, 9}};
    scene.render();
    ASSERT_EQ(dots->draws, 1);
    const Rect whole = dots->lastClip;
    // Two more discs, one overlapping the earlier ones; each marks only its own square.
    for (const Point p : {Point{15.7f, 11.2f}, Point{26, 20}}) {
        dots->dots.push_back(p);
        scene.disc->setNeedsDisplayInRect(Rect(p.x - 5, p.y - 5, 10, 10));
    }
    auto patched = scene.render();
    EXPECT_EQ(dots->draws, 2);
    EXPECT_LT(dots->lastClip.size.width * dots->lastClip.size.height, whole.size.width * whole.size.height)
        << "the patch drew over the whole layer";
    // The same discs drawn afresh.
    Scene fresh;
    auto all = std::make_shared<DotsDrawer>();
    all->dots = dots->dots;
    fresh.disc->setDelegate(all);
    auto expected = fresh.render();
    ASSERT_TRUE(patched && expected);
    EXPECT_TRUE(samePixels(*patched, *expected));
    // A full invalidation draws the whole layer again.
    scene.disc->setNeedsDisplay();
    scene.render();
    EXPECT_EQ(dots->draws, 3);
    EXPECT_EQ(dots->lastClip, whole);
}

namespace layer_drawing_cache_test {

// Counts the drawings of a layer and paints nothing: a gradient layer asks its delegate before
// filling, so the count is the number of times its picture was drawn.
class CountingDrawer : public LayerDelegate {
public:
    void drawLayer_inContext(const Layer&, BitmapContext&) override { ++draws; }
    std::atomic<int> draws{0};
};

struct GradientLook {
    std::vector<Color> colors{Color::rgb(0.9f, 0.2f, 0.1f), Color::rgb(0.1f, 0.3f, 0.9f)};
    std::optional<std::vector<float>> locations;
    Point start{0.5f, 0};
    Point end{0.5f, 1};
    float cornerRadius = 0;
    Rect frame{10.5f, 7, 33, 29};
};

struct GradientScene {
    std::shared_ptr<Layer> root = Layer::layer();
    std::shared_ptr<platform::ui::GradientLayer> gradient = platform::ui::GradientLayer::layer();
    std::shared_ptr<CountingDrawer> counter = std::make_shared<CountingDrawer>();

    explicit GradientScene(const GradientLook& look) {
        Transaction::setDisableActions(true);
        root->setBounds(Rect(0, 0, 80, 60));
        gradient->setDelegate(counter);
        apply(look);
        root->addSublayer(gradient);
    }
    void apply(const GradientLook& look) {
        gradient->setColors(look.colors);
        gradient->setLocations(look.locations);
        gradient->setStartPoint(look.start);
        gradient->setEndPoint(look.end);
        gradient->setCornerRadius(look.cornerRadius);
        gradient->setFrame(look.frame);
    }
    std::shared_ptr<Bitmap> render(float scale, platform::ui::LayerValues values = platform::ui::LayerValues::Model) const {
        return uitest::render(*root, Size{80, 60}, scale, values);
    }
};

}  // namespace layer_drawing_cache_test

// A gradient is drawn once and laid over from the kept picture while nothing it reads changes;
// each of its values, its size and the target's scale draw it again, exactly as a fresh layer.
TEST_F(LayerDrawingCacheTest, AGradientIsKeptUntilItsValuesSizeOrScaleChange) {
    struct Case {
        const char* what;
        std::function<void(GradientLook&)> change;
        float scale;
        bool looksDifferent;
    };
    const Case cases[] = {
        {"a colour", [](GradientLook& l) { l.colors[0] = Color::rgb(0.2f, 0.8f, 0.1f); }, 2, true},
        {"a colour's alpha", [](GradientLook& l) { l.colors[1] = Color::rgb(0.1f, 0.3f, 0.9f, 0.5f); }, 2, true},
        {"a third colour", [](GradientLook& l) { l.colors.push_back(Color::rgb(1, 1, 0)); }, 2, true},
        {"locations", [](GradientLook& l) { l.locations = std::vector<float>{0.4f, 0.6f}; }, 2, true},
        // Spread evenly like no locations at all: drawn again, the same picture.
        {"locations of another count", [](GradientLook& l) { l.locations = std::vector<float>{0.5f}; }, 2, false},
        {"start point", [](GradientLook& l) { l.start = Point{0, 0.5f}; }, 2, true},
        {"end point", [](GradientLook& l) { l.end = Point{1, 0.5f}; }, 2, true},
        {"corner radius", [](GradientLook& l) { l.cornerRadius = 8; }, 2, true},
        {"size", [](GradientLook& l) { l.frame.size.height = 40; }, 2, true},
        {"target scale", [](GradientLook&) {}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GradientLook look;
        GradientScene scene(look);
        auto before = scene.render(2);
        ASSERT_TRUE(before);
        EXPECT_TRUE(samePixels(*before, *scene.render(2)));
        EXPECT_EQ(scene.counter->draws, 1) << "unchanged: laid over from the kept picture";

        c.change(look);
        scene.apply(look);
        auto after = scene.render(c.scale);
        EXPECT_EQ(scene.counter->draws, 2);
        GradientScene fresh(look);
        EXPECT_TRUE(samePixels(*after, *fresh.render(c.scale))) << "the same pixels as a layer drawn for the first time";
        if (c.looksDifferent) { EXPECT_FALSE(samePixels(*after, *before)); }
    }
}

// A presentation copy shares the model's cache: while the points animate it shows its own
// gradient, and the model's render afterwards shows the model's.
TEST_F(LayerDrawingCacheTest, AnAnimatedGradientNeverShowsTheModelsPicture) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>(1000.0);
    platform::dispatch::Clock::setClock(clock);
    GradientLook look;
    GradientScene scene(look);
    auto model = scene.render(2);
    auto move = platform::ui::BasicAnimation::animationWithKeyPath("startPoint");
    move->setFromValue(Point{0.5f, 0});
    move->setToValue(Point{0.5f, 1});
    move->setDuration(1);
    move->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::Linear));
    scene.gradient->addAnimation_forKey(move, "move");
    clock->advance(0.5);

    auto presentation = scene.render(2, platform::ui::LayerValues::Presentation);
    GradientLook halfway = look;
    halfway.start = Point{0.5f, 0.5f};
    EXPECT_TRUE(samePixels(*presentation, *GradientScene(halfway).render(2)));
    EXPECT_FALSE(samePixels(*presentation, *model));
    EXPECT_TRUE(samePixels(*scene.render(2), *model));
}
