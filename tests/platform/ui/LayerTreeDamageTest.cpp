#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDelegate.h"
#include "platform/ui/LayerTreeDamage.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/ShapeLayer.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::LayerTreeDamage;
using platform::ui::RenderSnapshot;

namespace {

std::shared_ptr<Layer> square(const Rect& frame, const Color& color) {
    auto layer = Layer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

LayerTreeDamage::Record recordOf(const Layer& root) {
    return LayerTreeDamage::Record(RenderSnapshot::capture(root));
}

}  // namespace

// Where a tree's picture changes, in the root's space: the areas before and after of what changed,
// nothing for what did not, and "unknown" where no part can be drawn alone.
TEST(LayerTreeDamageTest, AnswersTheAreasThatChanged) {
    struct Case {
        const char* what;
        std::function<void(Layer& root, Layer& a, Layer& b)> change;
        Rect expected;  // null: nothing; infinite: unknown
    };
    const std::vector<Case> cases = {
        {"nothing", [](Layer&, Layer&, Layer&) {}, Rect::null()},
        {"a colour", [](Layer&, Layer& a, Layer&) { a.setBackgroundColor(Color::rgb(0, 1, 0)); }, Rect{10, 10, 20, 20}},
        {"a move: both places", [](Layer&, Layer& a, Layer&) { a.setPosition({60, 25}); }, Rect{10, 10, 60, 25}},
        {"a sublayer moves with its superlayer",
         [](Layer&, Layer&, Layer& b) { b.setPosition({b.position().x + 5, b.position().y}); }, Rect{100, 100, 35, 40}},
        {"a hidden sublayer: its area only", [](Layer&, Layer& a, Layer&) { a.setHidden(true); }, Rect{10, 10, 20, 20}},
        {"a new sublayer on top: its area only",
         [](Layer& root, Layer&, Layer&) { root.addSublayer(square({200, 0, 10, 10}, Color::rgb(1, 1, 1))); },
         Rect{200, 0, 10, 10}},
        {"a perspective anywhere",
         [](Layer&, Layer&, Layer& b) {
             platform::ui::Transform3D t;
             t.m14 = 0.002f;  // x reaches w: a true projection of the plane
             b.setTransform(t);
         },
         Rect::infinite()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = square({0, 0, 320, 568}, Color::rgb(1, 0, 0));
        auto a = square({10, 10, 20, 20}, Color::rgb(0, 0, 1));
        auto b = square({100, 100, 30, 40}, Color::rgb(0, 0, 1));
        b->addSublayer(square({5, 5, 10, 10}, Color::rgb(1, 1, 0)));
        root->addSublayer(a);
        root->addSublayer(b);
        const auto before = recordOf(*root);
        c.change(*root, *a, *b);
        const Rect changed = LayerTreeDamage::between(before, recordOf(*root));
        if (c.expected.isNull()) EXPECT_TRUE(changed.isNull());
        else if (c.expected.isInfinite()) EXPECT_TRUE(changed.isInfinite());
        else EXPECT_EQ(changed, c.expected);
    }
}

// A shape layer's drawing is made afresh at every render, but from its own values: unchanged, it is
// not drawn again (a mask on a whole screen would otherwise make every frame whole); a new path or
// colour changes its area. With a delegate its drawing may read anything: it counts as changed at
// every comparison. A shadow touched by a change is drawn whole, since it is blurred from the
// whole layer.
TEST(LayerTreeDamageTest, FreshDrawingsAndTouchedShadowsAreDrawnWhole) {
    auto root = square({0, 0, 320, 568}, Color::rgb(1, 1, 1));
    auto shape = platform::ui::ShapeLayer::layer();
    shape->setFrame({200, 200, 40, 40});
    shape->setPath(platform::graphics::Path::withRect({0, 0, 40, 40}));
    shape->setFillColor(Color::rgb(0, 0, 0));
    root->addSublayer(shape);
    auto masked = square({0, 300, 320, 268}, Color::rgb(0, 0.5, 0));
    auto mask = platform::ui::ShapeLayer::layer();
    mask->setFrame({0, 0, 320, 268});
    mask->setPath(platform::graphics::Path::withRect({10, 10, 100, 100}));
    masked->setMask(mask);
    root->addSublayer(masked);
    {
        const auto before = recordOf(*root);
        EXPECT_TRUE(LayerTreeDamage::between(before, recordOf(*root)).isNull()) << "nothing changed";
        shape->setFillColor(Color::rgb(0, 0, 1));
        EXPECT_EQ(LayerTreeDamage::between(before, recordOf(*root)), Rect(200, 200, 40, 40));
        const auto recolored = recordOf(*root);
        mask->setPath(platform::graphics::Path::withRect({10, 10, 120, 100}));
        EXPECT_EQ(LayerTreeDamage::between(recolored, recordOf(*root)), Rect(0, 300, 320, 268));
    }
    // A subclass that draws more than the shape's values is drawn afresh, values unchanged or not.
    struct OwnDrawing : platform::ui::ShapeLayer {
        void drawInContext(platform::graphics::BitmapContext&) const override {}
        std::shared_ptr<Layer> clone() const override {
            auto copy = std::make_shared<OwnDrawing>();
            copy->copyLayerState(*this);
            copy->setPath(path());
            return copy;
        }
    };
    auto own = std::make_shared<OwnDrawing>();
    own->setFrame({100, 20, 30, 30});
    own->setPath(platform::graphics::Path::withRect({0, 0, 30, 30}));
    root->addSublayer(own);
    {
        const auto before = recordOf(*root);
        EXPECT_TRUE(LayerTreeDamage::between(before, recordOf(*root)).contains(Rect(100, 20, 30, 30)));
    }
    own->removeFromSuperlayer();
    struct Drawer : platform::ui::LayerDelegate {};
    auto drawer = std::make_shared<Drawer>();
    shape->setDelegate(drawer);
    auto shadowed = square({20, 20, 100, 100}, Color::rgb(0, 0, 1));
    shadowed->setShadowOpacity(1);
    shadowed->setShadowRadius(4);
    shadowed->setShadowOffset({0, 0});
    root->addSublayer(shadowed);
    auto small = square({150, 150, 4, 4}, Color::rgb(0, 1, 0));
    root->addSublayer(small);

    const auto first = recordOf(*root);
    const Rect unchanged = LayerTreeDamage::between(first, recordOf(*root));
    ASSERT_FALSE(unchanged.isNull());
    EXPECT_TRUE(unchanged.contains(Rect(200, 200, 40, 40)));
    EXPECT_FALSE(unchanged.intersects(Rect(20, 20, 100, 100)));

    // The small layer moves onto the shadow's edge: the changed part takes in the whole shadowed layer.
    small->setPosition({122, 60});
    const Rect changed = LayerTreeDamage::between(first, recordOf(*root));
    EXPECT_TRUE(changed.contains(Rect(20, 20, 100, 100)));
}
