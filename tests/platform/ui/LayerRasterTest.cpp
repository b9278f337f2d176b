/*
 * Checks that a layer drawn through the raster cache looks like the same layer drawn directly, and
 * that the cache is used exactly when it should be. RasterScene builds a thumbnail subtree and
 * renders it with rasterization on or off; sameRasterPixels compares the bitmaps, and the cache's
 * hit and miss counts tell which way a drawing came about. The cache is shared by the whole
 * process, so the fixture empties it around each test and the tests compare counts with values
 * read just before.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDelegate.h"
#include "platform/ui/LayerRasterCache.h"
#include "platform/ui/Transaction.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::GradientLayer;
using platform::ui::Layer;
using platform::ui::LayerDelegate;
using platform::ui::LayerRasterCache;
using platform::ui::Transaction;

namespace layer_raster_test {

class LayerRasterTest : public ::testing::Test {
protected:
    // With actions disabled a property change is not animated, so a render right after a setter
    // shows the final value. Emptying the cache keeps pictures made elsewhere from turning an
    // expected miss into a hit.
    void SetUp() override {
        Transaction::setDisableActions(true);
        LayerRasterCache::shared().removeAll();
    }
    void TearDown() override {
        LayerRasterCache::shared().removeAll();
        Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
};

// A view's drawing that paints nothing (image views, buttons).
class EmptyRasterDrawer : public LayerDelegate {
public:
    void drawLayer_inContext(const Layer&, BitmapContext&) override {}
};

// A disc in a colour, drawn again only after setNeedsDisplay.
class RasterDiscDrawer : public LayerDelegate {
public:
    void drawLayer_inContext(const Layer& layer, BitmapContext& context) override {
        context.setFillColor(color);
        // The inset keeps the disc clear of the layer's edges: a badge of 15 by 15 gets a disc 11
        // across.
        context.fillEllipseInRect(layer.bounds().insetBy(2, 2));
    }
    // A plain field that no layer watches. After changing it, call setNeedsDisplay on the layer,
    // or the earlier drawing stays valid.
    Color color = Color::rgb(0.9f, 0.2f, 0.1f);
};

// Stripes, opaque on the left half and half transparent on the right, so that what lies under
// the thumbnail shows through part of it.
std::shared_ptr<const Bitmap> stripedThumbnail(std::uint32_t colour) {
    std::vector<std::uint8_t> pixels(98 * 130 * 4);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 98; ++x) {
            // Cells are 7 pixels wide and 9 high, and they alternate in both directions between
            // the colour and white.
            const bool on = (x / 7 + y / 9) % 2 == 0;
            const std::uint8_t a = x < 49 ? 255 : 128;
            const std::uint32_t c = on ? colour : 0xFFFFFFFFu;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 98 + x) * 4];
            // Colour channels are stored multiplied by alpha, lowest byte first. For 0xFFC03050 in
            // the right half, where alpha is 128, the bytes are 80 * 128 / 255 = 40, then 24, 96
            // and 128.
            p[0] = static_cast<std::uint8_t>((c & 0xFF) * a / 255);
            p[1] = static_cast<std::uint8_t>(((c >> 8) & 0xFF) * a / 255);
            p[2] = static_cast<std::uint8_t>(((c >> 16) & 0xFF) * a / 255);
            p[3] = a;
        }
    // The buffer is moved into the bitmap, so pixels and the pointers into it must not be used
    // after this.
    return Bitmap::create(98, 130, Bitmap::Format::ARGB32, std::move(pixels));
}

// A thumbnail as the frame list draws it: a shadowed button over a gradient, its image and a
// badge drawn by a delegate, on a screen.
struct RasterScene {
    std::shared_ptr<Layer> screen = Layer::layer();
    std::shared_ptr<Layer> thumbnail = Layer::layer();
    std::shared_ptr<GradientLayer> gradient = GradientLayer::layer();
    std::shared_ptr<Layer> image = Layer::layer();
    std::shared_ptr<Layer> badge = Layer::layer();
    // The scene owns both delegates along with the layers, so they live as long as the layers it
    // holds.
    std::shared_ptr<EmptyRasterDrawer> empty = std::make_shared<EmptyRasterDrawer>();
    std::shared_ptr<RasterDiscDrawer> disc = std::make_shared<RasterDiscDrawer>();

    explicit RasterScene(std::shared_ptr<const Bitmap> picture, bool withBadge = true) {
        screen->setBounds(Rect(0, 0, 160, 120));
        screen->setBackgroundColor(Color::rgb(0.93f, 0.92f, 0.88f));
        // At scale 2 the origin (23, 15) falls on device pixel (46, 30). Staying on whole pixels
        // is what lets direct and rasterized output be compared exactly.
        thumbnail->setFrame(Rect(23, 15, 49, 65));
        thumbnail->setDelegate(empty);
        thumbnail->setShadowPath(Path::withRect(Rect(1, 1, 47, 63)));
        thumbnail->setShadowOpacity(0.8f);
        thumbnail->setShadowOffset(Size{0, 0});
        thumbnail->setShadowRadius(1.8f);
        gradient->setFrame(Rect(0, 0, 49, 65));
        // Far below the default of 0, so the gradient stays under the image and the badge whatever
        // the list order.
        gradient->setZPosition(-100);
        gradient->setColors({Color::rgb(0.2f, 0.6f, 0.9f), Color::rgb(0.9f, 0.9f, 0.3f)});
        image->setFrame(Rect(0, 0, 49, 65));
        image->setDelegate(empty);
        image->setContents(std::move(picture));
        image->setContentsScale(2);
        image->setContentsGravity(platform::ui::ContentsGravity::ResizeAspect);
        badge->setFrame(Rect(31, 3, 15, 15));
        badge->setDelegate(disc);
        thumbnail->addSublayer(gradient);
        thumbnail->addSublayer(image);
        // Without the badge, nothing in the subtree is painted by a delegate, which the sharing
        // test relies on.
        if (withBadge) thumbnail->addSublayer(badge);
        screen->addSublayer(thumbnail);
    }

    // Const only as far as the pointers go: it switches shouldRasterize on the thumbnail, and the
    // setting stays until the next call. The thumbnail alone is rasterized; the screen around it
    // is drawn directly either way.
    std::shared_ptr<Bitmap> render(bool rasterized) const {
        thumbnail->setShouldRasterize(rasterized);
        return uitest::render(*screen, Size{160, 120}, 2);
    }
};

// Equal pixels, or within tolerance levels per channel.
::testing::AssertionResult sameRasterPixels(const Bitmap& a, const Bitmap& b, int tolerance = 0) {
    if (a.width() != b.width() || a.height() != b.height()) return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            // Takes the four bytes one by one, alpha included. They are cast to int before
            // subtracting, as an unsigned 3 - 5 would wrap to a huge number instead of giving -2.
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << p << " against " << q;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace layer_raster_test
using namespace layer_raster_test;

TEST_F(LayerRasterTest, ARasterizedSubtreeShowsTheDirectDrawingAndIsLaidOverFromOnePicture) {
    RasterScene scene(stripedThumbnail(0xFFC03050));
    // The direct drawing is the reference. The first rasterized render must make the picture, one
    // miss, and the second must reuse it, one hit; both must match the reference exactly.
    auto direct = scene.render(false);
    LayerRasterCache& cache = LayerRasterCache::shared();
    const auto misses = cache.misses(), hits = cache.hits();
    auto first = scene.render(true);
    auto again = scene.render(true);
    EXPECT_TRUE(sameRasterPixels(*direct, *first));
    EXPECT_TRUE(sameRasterPixels(*direct, *again));
    EXPECT_EQ(cache.misses(), misses + 1);
    EXPECT_EQ(cache.hits(), hits + 1);

    // Moved by whole device pixels, and partly out of the screen: the same picture, cut there.
    for (Point to : {Point{80.5f, 40}, Point{140, 90.5f}}) {
        scene.thumbnail->setPosition(to);
        const auto before = cache.hits();
        auto moved = scene.render(true);
        EXPECT_EQ(cache.hits(), before + 1);
        EXPECT_TRUE(sameRasterPixels(*scene.render(false), *moved));
    }
}

TEST_F(LayerRasterTest, TwoLayersShowingTheSameThingShareOnePicture) {
    auto picture = stripedThumbnail(0xFF3080C0);
    // The two scenes are separate objects that show the same bitmap with the same settings. A hit
    // for the second one proves that the cache goes by what is shown and not by which layer shows
    // it.
    RasterScene one(picture, false), two(picture, false);
    // Moves by whole points, so the shared picture still lands on whole device pixels.
    two.thumbnail->setPosition(Point{two.thumbnail->position().x + 60, two.thumbnail->position().y + 20});
    one.render(true);
    const auto hits = LayerRasterCache::shared().hits();
    auto shared = two.render(true);
    EXPECT_EQ(LayerRasterCache::shared().hits(), hits + 1);
    EXPECT_TRUE(sameRasterPixels(*two.render(false), *shared));

    // The memory warning takes the kept pictures; the next draw makes its picture again.
    ASSERT_GT(LayerRasterCache::shared().pictureCount(), 0u);
    // The count is read straight after the post, so the cache has to respond before post returns.
    platform::foundation::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_EQ(LayerRasterCache::shared().pictureCount(), 0u);
    const auto misses = LayerRasterCache::shared().misses();
    // The two renders may run in either order, since argument order is unspecified. The count
    // still rises by just one because the direct render adds no miss.
    EXPECT_TRUE(sameRasterPixels(*two.render(false), *two.render(true)));
    EXPECT_EQ(LayerRasterCache::shared().misses(), misses + 1);
}

// Each case changes one thing in or below the thumbnail between two rasterized renders. A stale
// picture would match the render before the change, and a wrongly redrawn one would differ from
// the direct drawing, so both are checked.
TEST_F(LayerRasterTest, EveryKindOfChangeUnderTheLayerDrawsItAgain) {
    struct Case {
        const char* what;
        std::function<void(RasterScene&)> change;
    };
    const Case cases[] = {
        {"sublayer property (gradient colours)",
         [](RasterScene& s) { s.gradient->setColors({Color::rgb(0.9f, 0.1f, 0.4f), Color::rgb(0.1f, 0.2f, 0.3f)}); }},
        {"contents", [](RasterScene& s) { s.image->setContents(stripedThumbnail(0xFF20A040)); }},
        {"sublayer geometry", [](RasterScene& s) { s.image->setFrame(Rect(4, 6, 40, 50)); }},
        {"sublayer transform", [](RasterScene& s) { s.badge->setAffineTransform(platform::graphics::AffineTransform::makeScale(1.5f, 0.5f)); }},
        {"sublayer added",
         [](RasterScene& s) {
             auto dot = Layer::layer();
             dot->setFrame(Rect(5, 40, 12, 12));
             dot->setBackgroundColor(Color::rgb(0.1f, 0.1f, 0.1f));
             // Added to the image and not to the thumbnail, so the change sits two levels below
             // the rasterized layer and must still be noticed there.
             s.image->addSublayer(dot);
         }},
        {"sublayer removed", [](RasterScene& s) { s.badge->removeFromSuperlayer(); }},
        {"sublayer hidden", [](RasterScene& s) { s.image->setHidden(true); }},
        {"sublayer opacity", [](RasterScene& s) { s.image->setOpacity(0.4f); }},
        {"sublayer order", [](RasterScene& s) { s.gradient->setZPosition(100); }},
        {"own drawing (setNeedsDisplay)",
         [](RasterScene& s) {
             // The colour belongs to the delegate, so the setNeedsDisplay call is the only sign of
             // the change that the layer gets.
             s.disc->color = Color::rgb(0.1f, 0.3f, 0.9f);
             s.badge->setNeedsDisplay();
         }},
        {"mask",
         [](RasterScene& s) {
             auto mask = Layer::layer();
             mask->setFrame(Rect(0, 0, 30, 30));
             mask->setBackgroundColor(Color::black());
             // The mask covers 30 by 30 of the 49 by 65 image, so the rest of the image disappears
             // and the gradient shows there.
             s.image->setMask(mask);
         }},
        {"the layer's shadow", [](RasterScene& s) { s.thumbnail->setShadowRadius(4); }},
        {"the layer's bounds", [](RasterScene& s) { s.thumbnail->setBounds(Rect(0, 0, 40, 65)); }},
        {"the layer's border", [](RasterScene& s) { s.thumbnail->setBorderWidth(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case keeps one change from adding to the next.
        RasterScene scene(stripedThumbnail(0xFFC03050));
        auto before = scene.render(true);
        c.change(scene);
        auto after = scene.render(true);
        // Some pixel must differ by more than one level in a channel, so a mere rounding
        // difference does not pass for a visible change.
        EXPECT_FALSE(sameRasterPixels(*before, *after, 1));
        // A resampled image or an edge between pixels (a scaled, moved or turned sublayer) may
        // round a level or two apart when drawn through the picture's origin instead of the
        // screen's; everything on whole pixels is equal.
        EXPECT_TRUE(sameRasterPixels(*scene.render(false), *after, 2));
    }
}

// One such layer anywhere below is enough: the whole thumbnail bypasses the cache although
// shouldRasterize is on.
TEST_F(LayerRasterTest, SubtreesThatCannotBeKeptAreDrawnDirectly) {
    RasterScene scene(stripedThumbnail(0xFFC03050));
    // A pattern colour is a picture, not a value.
    scene.image->setBackgroundColor(Color::patternWithImage(platform::graphics::Image::imageWithCGImage(stripedThumbnail(0xFF102030))));
    const auto misses = LayerRasterCache::shared().misses(), hits = LayerRasterCache::shared().hits();
    auto rasterized = scene.render(true);
    // Neither count may move: the subtree is not looked up and then missed, it never enters the
    // counting at all.
    EXPECT_EQ(LayerRasterCache::shared().misses(), misses);
    EXPECT_EQ(LayerRasterCache::shared().hits(), hits);
    EXPECT_TRUE(sameRasterPixels(*scene.render(false), *rasterized));
}
