/*
 * Checks the geometry and tree rules of Layer through its public calls alone: nothing is drawn.
 * Each test builds a small tree by hand, changes it and compares the result with numbers worked
 * out from bounds, position, anchor point and transform. The same four values feed frame, point
 * conversion and hit testing, while the sublayer list decides parentage and stacking. The later
 * tests reach the same properties by key path and check that copies carry them. The fixture resets
 * the shared transaction and run loop state after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"
#include "support/TestSupport.h"

using platform::foundation::Value;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::ShapeLayer;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace layer_geometry_test {

// Single precision, so a turn built from it is slightly off: the cosine of kPi / 2 comes out near
// -4e-8 instead of 0. Results that pass through a rotation therefore need a tolerance.
constexpr float kPi = 3.14159265358979f;

class LayerGeometryTest : public ::testing::Test {
protected:
    // Both resets are static calls: the state they clear outlives the fixture object and would
    // otherwise carry over from one test into the next.
    void TearDown() override {
        Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }

    // Takes bounds and position rather than a frame, and leaves the anchor at its default, the
    // centre. Bounds of 20 by 20 at position (50, 50) thus cover 40 to 60 on both axes of the
    // parent.
    static std::shared_ptr<Layer> makeLayer(Rect bounds, Point position) {
        auto layer = Layer::layer();
        layer->setBounds(bounds);
        layer->setPosition(position);
        return layer;
    }
};

// Each coordinate is compared on its own, so the tolerance is per axis and not a distance. A NaN
// coordinate fails, since no comparison with NaN holds.
void expectPointNear(Point actual, Point expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectRectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

}  // namespace layer_geometry_test
using namespace layer_geometry_test;

// The frame is derived: the corners of the bounds are taken relative to the anchor, transformed,
// moved to the position and boxed. For the eighth turn the half sizes 50 and 25 both project onto
// each axis, giving (50 + 25) * r = 75 * r on either side of (200, 100).
TEST_F(LayerGeometryTest, FrameIsTheBoxAroundTheTransformedBounds) {
    struct Row {
        const char* name;
        Point anchor;
        Transform3D transform;
        Rect expected;
    };
    const float r = std::sqrt(2.0f) / 2;
    // In the last row the anchor is the corner, so x from 0 to 100 becomes -200 to 0 and then 0 to
    // 200 after adding the position. The expected width stays positive although the scale is
    // negative.
    const Row rows[] = {
        {"identity", {0.5f, 0.5f}, Transform3D::identity(), Rect(150, 75, 100, 50)},
        {"quarter turn about the centre", {0.5f, 0.5f}, Transform3D::makeRotation(kPi / 2), Rect(175, 50, 50, 100)},
        {"eighth turn", {0.5f, 0.5f}, Transform3D::makeRotation(kPi / 4),
         Rect(200 - 75 * r, 100 - 75 * r, 150 * r, 150 * r)},
        {"mirrored and doubled about the top-left corner", {0, 0}, Transform3D::makeScale(-2, 2), Rect(0, 100, 200, 100)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto layer = makeLayer(Rect(0, 0, 100, 50), {200, 100});
        layer->setAnchorPoint(row.anchor);
        layer->setTransform(row.transform);
        expectRectNear(layer->frame(), row.expected);
    }

    // An infinite scale leaves no finite box, and frame() reports that as the null rectangle
    // instead of one holding infinities or NaN.
    auto broken = makeLayer(Rect(0, 0, 10, 10), {0, 0});
    broken->setTransform(Transform3D::makeScale(INFINITY, 1));
    EXPECT_TRUE(broken->frame().isNull());
}

TEST_F(LayerGeometryTest, SetFrameMovesTheAnchorAndSizesTheBounds) {
    auto layer = Layer::layer();
    // The anchor has to be set before the frame here, because setFrame uses the current anchor to
    // work out the position.
    layer->setAnchorPoint({0.25f, 1});
    layer->setFrame(Rect(10, 20, 40, 80));
    // The position is the frame's origin plus anchor times size: 10 + 0.25 * 40 = 20 and 20 + 1 *
    // 80 = 100. These values are exact in binary floating point, so plain equality works.
    EXPECT_EQ(layer->position(), (Point{20, 100}));
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 40, 80));
    EXPECT_EQ(layer->frame(), Rect(10, 20, 40, 80));
}

TEST_F(LayerGeometryTest, PointsConvertThroughRotatedAndScaledParents) {
    auto root = makeLayer(Rect(0, 0, 400, 400), {200, 200});
    auto parent = makeLayer(Rect(0, 0, 200, 200), {100, 100});
    // The left operand of concat acts first: scale, then rotate. Both scales used here are
    // uniform, so the order within one transform does not alter the result.
    parent->setTransform(Transform3D::makeScale(2, 2).concat(Transform3D::makeRotation(kPi / 2)));
    auto child = makeLayer(Rect(0, 0, 20, 20), {50, 50});
    child->setTransform(Transform3D::makeScale(0.5f, 0.5f).concat(Transform3D::makeRotation(-kPi / 4)));
    auto sibling = makeLayer(Rect(0, 0, 10, 10), {300, 300});
    root->addSublayer(parent);
    parent->addSublayer(child);
    root->addSublayer(sibling);

    // The child's centre is its anchor: at (50, 50) in the parent, which is 50 left and above the
    // parent's anchor; doubled and turned a quarter it lands 100 right and 100 up of (100, 100).
    expectPointNear(child->convertPoint_toLayer({10, 10}, root.get()), {200, 0});
    // convertPoint_fromLayer called on the destination must agree with convertPoint_toLayer called
    // on the source.
    expectPointNear(root->convertPoint_fromLayer({10, 10}, child.get()), {200, 0});
    // nullptr stands for the root of the tree.
    expectPointNear(child->convertPoint_toLayer({10, 10}, nullptr), {200, 0});

    // Round trips through every pair come back where they started.
    const Layer* layers[] = {root.get(), parent.get(), child.get(), sibling.get()};
    // The pairs include a layer with itself, a parent with its descendant in both directions, and
    // two branches that meet only at the root. Going there and back uses each transform and its
    // inverse.
    for (const Layer* a : layers)
        for (const Layer* b : layers) {
            Point p{3.5f, -7.25f};
            expectPointNear(b->convertPoint_toLayer(a->convertPoint_toLayer(p, b), a), p);
        }

    // A corner of the child: 10 right of the centre in the child, halved and turned -45 degrees
    // in the parent, then doubled and turned 90 degrees in the root.
    const double angle = -kPi / 4 + kPi / 2;
    // The point is 10 right of the child's centre. Scales of 0.5 and 2 cancel and the turns add up
    // to 45 degrees, so it lands about 7.07 right of and 7.07 below (200, 0).
    Point corner = child->convertPoint_toLayer({20, 10}, root.get());
    expectPointNear(corner, {static_cast<float>(200 + 10 * std::cos(angle)), static_cast<float>(10 * std::sin(angle))});

    // The superlayer's sublayer transform acts about its anchor point.
    parent->setTransform(Transform3D::identity());
    // The parent's own transform is reset first so that only the sublayer transform counts. The
    // child's centre lies 50 before the anchor (100, 100) on each axis; tripled that is 150, which
    // gives -50.
    parent->setSublayerTransform(Transform3D::makeScale(3, 3));
    expectPointNear(child->convertPoint_toLayer({10, 10}, root.get()), {100 - 150, 100 - 150});

    // A transform that cannot be inverted gives no answer rather than a wrong one.
    parent->setTransform(Transform3D::makeScale(0, 1));
    // Going from the root into the parent needs the inverse of a transform that flattens x to
    // zero. The failure shows as NaN in the returned point, so callers have to test for it.
    Point lost = parent->convertPoint_fromLayer({1, 1}, root.get());
    EXPECT_TRUE(std::isnan(lost.x));
}

// The root's frame starts at (0, 0), so a point reads the same in its own space and in the space
// around it. The layer below covers 10 to 70 and the one above 30 to 90 on both axes, and they
// overlap at (50, 50).
TEST_F(LayerGeometryTest, HitTestingFollowsTheDrawingOrder) {
    auto root = makeLayer(Rect(0, 0, 100, 100), {50, 50});
    auto below = makeLayer(Rect(0, 0, 60, 60), {40, 40});
    auto above = makeLayer(Rect(0, 0, 60, 60), {60, 60});
    root->addSublayer(below);
    root->addSublayer(above);

    EXPECT_EQ(root->hitTest({50, 50}), above) << "the later sibling is on top";
    EXPECT_EQ(root->hitTest({15, 15}), below);
    EXPECT_EQ(root->hitTest({95, 5}), root);
    EXPECT_EQ(root->hitTest({150, 5}), nullptr);

    // Raising z leaves the sublayer list as it was; list order decides only between layers of
    // equal z.
    below->setZPosition(10);
    EXPECT_EQ(root->hitTest({50, 50}), below) << "z position comes before the order";
    below->setHidden(true);
    EXPECT_EQ(root->hitTest({50, 50}), above) << "hidden layers are not hit";

    // A sublayer reaching outside its parent is hit there unless the parent masks to its bounds.
    auto outside = makeLayer(Rect(0, 0, 20, 20), {110, 50});
    root->addSublayer(outside);
    EXPECT_EQ(root->hitTest({115, 50}), outside);
    root->setMasksToBounds(true);
    EXPECT_EQ(root->hitTest({115, 50}), nullptr);

    // Rotated layers are hit by their turned shape, not their frame.
    auto diamond = makeLayer(Rect(0, 0, 40, 40), {50, 50});
    diamond->setTransform(Transform3D::makeRotation(kPi / 4));
    auto holder = makeLayer(Rect(0, 0, 100, 100), {50, 50});
    holder->addSublayer(diamond);
    EXPECT_EQ(holder->hitTest({50, 25}), diamond) << "inside the turned square";
    EXPECT_EQ(holder->hitTest({33, 33}), holder) << "inside the frame but outside the turned square";
}

// Index 0 is the bottom and the end of the list is the top. Inserting a layer that is already in
// the list moves it, so no layer ever appears twice.
TEST_F(LayerGeometryTest, SublayerListIsTheZOrder) {
    auto root = Layer::layer();
    auto a = Layer::layer(), b = Layer::layer(), c = Layer::layer(), d = Layer::layer();
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayer_atIndex(c, 0);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
    root->insertSublayer_below(d, b);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, d, b}));
    // Moving a layer within its own list: above the last one puts it on top.
    root->insertSublayer_above(c, b);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, d, b, c}));
    root->insertSublayer_atIndex(b, 0);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{b, a, d, c}));
    // An index past the end is taken as the end, so 99 puts b on top of the other three.
    root->insertSublayer_atIndex(b, 99);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, d, c, b}));

    auto e = Layer::layer();
    // The new layer takes over the old one's place in the list, and the old one is left without a
    // parent.
    root->replaceSublayer_with(d, e);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, e, c, b}));
    EXPECT_EQ(d->superlayer(), nullptr);

    // Adding to another parent takes the layer from the first.
    auto other = Layer::layer();
    other->addSublayer(a);
    EXPECT_EQ(a->superlayer(), other);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{e, c, b}));
    c->removeFromSuperlayer();
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{e, b}));
}

TEST_F(LayerGeometryTest, CyclesAreRefused) {
    auto root = Layer::layer(), child = Layer::layer(), grandchild = Layer::layer();
    root->addSublayer(child);
    child->addSublayer(grandchild);
    // Captures what is logged from here on. The three refused calls that follow, adding an
    // ancestor, the layer itself and its direct parent, must log one line each.
    snapora::testing::LogCapture log;
    grandchild->addSublayer(root);
    child->addSublayer(child);
    grandchild->insertSublayer_atIndex(child, 0);
    // A refused call must leave both ends untouched: no new parent on one side, no new entry on
    // the other, and existing links kept.
    EXPECT_EQ(root->superlayer(), nullptr);
    EXPECT_EQ(child->superlayer(), root);
    EXPECT_TRUE(grandchild->sublayers().empty());
    EXPECT_EQ(log.lines().size(), 3u);

    // Masks count as part of the layer they mask: no cycle through them either.
    auto mask = Layer::layer();
    grandchild->setMask(mask);
    // The mask hangs from grandchild, which is under root, so taking root as a sublayer would
    // close a loop that superlayer links alone do not show.
    mask->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);
    auto inTree = Layer::layer();
    root->addSublayer(inTree);
    child->setMask(inTree);
    EXPECT_EQ(child->mask(), nullptr) << "a layer in a tree cannot be a mask";
    root->addSublayer(mask);
    EXPECT_EQ(mask->superlayer(), nullptr) << "a mask cannot be a sublayer";
    child->setMask(child);
    EXPECT_EQ(child->mask(), nullptr);
}

// A component path such as transform.scale.y has no storage of its own. Reading takes the matrix
// apart, and writing puts it together again with that one component replaced.
TEST_F(LayerGeometryTest, KeyPathsReadAndWriteTheProperties) {
    auto layer = Layer::layer();
    layer->setBounds(Rect(0, 0, 30, 40));
    // Scales of (-2, 3) with a turn of 60 degrees give the same matrix as (2, -3) with 240
    // degrees. The checks below pin down the reading that puts the minus sign on x.
    layer->setTransform(Transform3D::composing2D(-2, 3, 1, kPi / 3, 5, 6, 0));

    EXPECT_NEAR(layer->valueForKeyPath("transform.scale.x").doubleValue(), -2, 1e-5);
    EXPECT_NEAR(layer->valueForKeyPath("transform.scale.y").doubleValue(), 3, 1e-5);
    EXPECT_NEAR(layer->valueForKeyPath("transform.rotation").doubleValue(), kPi / 3, 1e-5);
    EXPECT_NEAR(layer->valueForKeyPath("transform.rotation.z").doubleValue(), kPi / 3, 1e-5);
    EXPECT_NEAR(layer->valueForKeyPath("transform.translation.x").doubleValue(), 5, 1e-5);

    // Setting one component keeps the others, the mirror included.
    layer->setValue_forKeyPath(kPi / 2, "transform.rotation.z");
    EXPECT_NEAR(layer->transform().rotationZ(), kPi / 2, 1e-5);
    EXPECT_NEAR(layer->transform().scaleX(), -2, 1e-5);
    EXPECT_NEAR(layer->transform().scaleY(), 3, 1e-5);
    EXPECT_NEAR(layer->transform().m42, 6, 1e-5);
    layer->setValue_forKeyPath(0.5, "transform.scale.y");
    EXPECT_NEAR(layer->transform().scaleY(), 0.5, 1e-5);
    EXPECT_NEAR(layer->transform().rotationZ(), kPi / 2, 1e-5);

    // Writing part of a rectangle or point keeps the rest: the bounds' origin here, and x of the
    // position below.
    layer->setValue_forKeyPath(Size{7, 8}, "bounds.size");
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 7, 8));
    layer->setValue_forKeyPath(12.0, "position.y");
    EXPECT_EQ(layer->position(), (Point{0, 12}));
    layer->setValue_forKeyPath(0.25, "opacity");
    EXPECT_FLOAT_EQ(layer->opacity(), 0.25f);
    layer->setValue_forKeyPath(platform::graphics::Color::rgb(1, 0, 0), "backgroundColor");
    ASSERT_TRUE(layer->backgroundColor());
    EXPECT_EQ(*layer->backgroundColor(), platform::graphics::Color::rgb(1, 0, 0));
    // A null value clears an optional property, which is different from a value of the wrong kind.
    layer->setValue_forKeyPath(nullptr, "backgroundColor");
    EXPECT_FALSE(layer->backgroundColor());

    // Unknown paths and values of the wrong kind change nothing.
    layer->setValue_forKeyPath(Point{1, 2}, "opacity");
    layer->setValue_forKeyPath(1.0, "no.such.path");
    EXPECT_FLOAT_EQ(layer->opacity(), 0.25f);
    EXPECT_TRUE(layer->valueForKeyPath("no.such.path").isNil());

    // A subclass adds its own key paths, path and lineWidth, to those it inherits.
    auto shape = ShapeLayer::layer();
    shape->setValue_forKeyPath(platform::graphics::Path::withRect(Rect(0, 0, 5, 5)), "path");
    ASSERT_TRUE(shape->path());
    shape->setValue_forKeyPath(3.0, "lineWidth");
    EXPECT_FLOAT_EQ(shape->lineWidth(), 3);
}

TEST_F(LayerGeometryTest, AttributesTravelWithCopies) {
    auto shape = ShapeLayer::layer();
    shape->setValue_forKey(Value("Stamp"), "LayerType");
    shape->setValue_forKey(Value(1.5), "LayerZoomScale");
    shape->setName(std::string("stamp-1"));
    shape->setLineWidth(4);
    // The clone is used through the base interface, so the cast check comes first and guards the
    // static cast to ShapeLayer further down.
    auto copy = shape->clone();
    ASSERT_NE(std::dynamic_pointer_cast<ShapeLayer>(copy), nullptr) << "copies keep their class";
    EXPECT_EQ(copy->valueForKey("LayerType"), Value("Stamp"));
    EXPECT_DOUBLE_EQ(copy->valueForKey("LayerZoomScale").doubleValue(), 1.5);
    EXPECT_EQ(copy->name(), std::optional<std::string>("stamp-1"));
    EXPECT_FLOAT_EQ(std::static_pointer_cast<ShapeLayer>(copy)->lineWidth(), 4);

    // The copy is independent, and a null value removes an attribute.
    copy->setValue_forKey(Value(), "LayerType");
    EXPECT_TRUE(copy->valueForKey("LayerType").isNull());
    EXPECT_EQ(shape->valueForKey("LayerType"), Value("Stamp"));
}
