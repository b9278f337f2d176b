/*
 * These tests build small trees of views and check that the view tree and the layer tree under it
 * stay in step as views are added, moved and reordered. They then cover the geometry built on that
 * tree (frames under a transform, point conversion, autoresizing), followed by hit testing, layout
 * and drawing. The tests that need a window take it from the shared fixture, which also supplies
 * the run call that lets pending work happen. Views are told apart by integer tags or by pointer,
 * and the small view subclasses between the tests override one hook apiece to make the behaviour
 * under test observable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"
#include "support/TestSupport.h"
#include "ViewTestSupport.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace {

// Single precision, so the sine and cosine of a quarter turn come out slightly off 0 and 1. That
// is why the geometry checks below compare within 1e-3.
constexpr float kPi = 3.14159265f;

// Tag 0 stands for a view that the test doesn't need to identify by number.
std::shared_ptr<View> makeView(const Rect& frame, std::int64_t tag = 0) {
    auto view = std::make_shared<View>(frame);
    view->setTag(tag);
    return view;
}

// Keeps the order of the list, back to front, so one comparison checks both which subviews there
// are and how they are stacked.
std::vector<std::int64_t> tagsOf(const std::vector<std::shared_ptr<View>>& views) {
    std::vector<std::int64_t> tags;
    for (const auto& v : views) tags.push_back(v->tag());
    return tags;
}

void expectPointNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

}  // namespace

using ViewTest = UITest;

// Subview order is the order of the view-backed layers within the sublayer list, with plain layers
// skipped. The list starts as plain, a, b, while the subviews read 1, 2.
TEST_F(ViewTest, SubviewsAndPlainSublayersShareOneList) {
    auto canvas = makeView({0, 0, 100, 100});
    auto a = makeView({0, 0, 10, 10}, 1), b = makeView({0, 0, 10, 10}, 2), c = makeView({0, 0, 10, 10}, 3);
    canvas->addSubview(a);
    canvas->addSubview(b);
    auto plain = Layer::layer();
    canvas->layer()->insertSublayer_atIndex(plain, 0);
    ASSERT_EQ(canvas->layer()->sublayers().size(), 3u);
    EXPECT_EQ(tagsOf(canvas->subviews()), (std::vector<std::int64_t>{1, 2}));

    // The sticker canvas's round trip: take the views out, put layers at index 0, re-add the views.
    a->removeFromSuperview();
    // Taking both views out leaves only the plain layer, so the next insertion at 0 gives plain2,
    // plain, and the views then go on top.
    b->removeFromSuperview();
    auto plain2 = Layer::layer();
    canvas->layer()->insertSublayer_atIndex(plain2, 0);
    canvas->addSubview(a);
    canvas->addSubview(b);
    const auto& layers = canvas->layer()->sublayers();
    // An assertion that ends the test, since the indexing below would run past a shorter list.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0], plain2);
    EXPECT_EQ(layers[1], plain);
    EXPECT_EQ(layers[2], a->layer());
    EXPECT_EQ(layers[3], b->layer());

    // Order operations move layers: to the back goes below the plain layers too.
    canvas->sendSubviewToBack(b);
    // The list is now b, plain2, plain, a. Bringing b to the front afterwards restores plain2,
    // plain, a, b.
    EXPECT_EQ(canvas->layer()->sublayers()[0], b->layer());
    EXPECT_EQ(tagsOf(canvas->subviews()), (std::vector<std::int64_t>{2, 1}));
    canvas->bringSubviewToFront(b);
    EXPECT_EQ(canvas->layer()->sublayers().back(), b->layer());
    canvas->insertSubview_atIndex(c, 0);  // below the first subview, above the plain layers
    EXPECT_EQ(tagsOf(canvas->subviews()), (std::vector<std::int64_t>{3, 1, 2}));
    // Subview index 0 becomes sublayer index 2, because the two plain layers stay beneath: plain2,
    // plain, c, a, b.
    EXPECT_EQ(canvas->layer()->sublayers()[2], c->layer());
    // Here a is already a subview, so this call reorders it and must not add it twice. The count
    // of 5 at the end confirms that no layer was duplicated or lost.
    canvas->insertSubview_aboveSubview(a, b);
    EXPECT_EQ(tagsOf(canvas->subviews()), (std::vector<std::int64_t>{3, 2, 1}));
    canvas->exchangeSubviewAtIndex_withSubviewAtIndex(0, 2);
    EXPECT_EQ(tagsOf(canvas->subviews()), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(canvas->layer()->sublayers().size(), 5u);
}

// A view has one superview at a time, so adding it elsewhere must also take it off the old
// parent's list.
TEST_F(ViewTest, MovingAViewKeepsTheTreeConsistent) {
    auto root = makeView({0, 0, 100, 100}), left = makeView({0, 0, 50, 50}), right = makeView({50, 0, 50, 50});
    auto child = makeView({0, 0, 10, 10}, 7);
    root->addSubview(left);
    root->addSubview(right);
    left->addSubview(child);
    right->addSubview(child);  // moves
    EXPECT_TRUE(left->subviews().empty());
    EXPECT_EQ(child->superview(), right);
    EXPECT_EQ(root->viewWithTag(7), child);

    // A view cannot go inside itself or its descendants.
    snapora::testing::LogCapture log;
    // At this point root is the grandparent of child, so accepting the call would close a cycle.
    // The refusal must leave the existing links as they were and write a log message.
    child->addSubview(root);
    right->addSubview(right);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(right->superview(), root);
    EXPECT_TRUE(log.contains("subview of itself"));

    std::weak_ptr<View> weakChild = child;
    // Drops the test's own strong reference, leaving the superview's as the one that keeps the
    // view alive.
    child.reset();
    EXPECT_FALSE(weakChild.expired()) << "the superview keeps its subviews";
    // The temporary from lock() holds the view until the end of the statement, so it isn't
    // destroyed while its own method is running. It expires right after.
    weakChild.lock()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
}

// Both a1 and b carry tag 5. The search visits root, a, a1 and then b, so the nested a1 wins over
// b, although b is closer to the root. The receiver itself is also a candidate.
TEST_F(ViewTest, ViewWithTagSearchesDepthFirstInOrder) {
    auto root = makeView({}, 1);
    auto a = makeView({}, 2), a1 = makeView({}, 5), b = makeView({}, 5);
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(a1);
    EXPECT_EQ(root->viewWithTag(5), a1);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST_F(ViewTest, FrameOfATurnedViewIsItsOuterBox) {
    auto strip = makeView({0, 0, 60, 300});
    strip->setTransform(AffineTransform::makeRotation(-kPi / 2));
    // The frame is given in the parent's space, so the setter has to undo the rotation: a 300 by
    // 60 box comes from bounds of 60 by 300. The centre is the middle of the box, 10 + 150 and 20
    // + 30.
    strip->setFrame({10, 20, 300, 60});
    EXPECT_NEAR(strip->bounds().size.width, 60, 1e-3);
    EXPECT_NEAR(strip->bounds().size.height, 300, 1e-3);
    Rect f = strip->frame();
    EXPECT_NEAR(f.origin.x, 10, 1e-3);
    EXPECT_NEAR(f.origin.y, 20, 1e-3);
    EXPECT_NEAR(f.size.width, 300, 1e-3);
    expectPointNear(strip->center(), {160, 50});

    auto scaled = makeView({0, 0, 10, 10});
    scaled->setTransform(AffineTransform::makeScale(2, 2));
    // The scale of 2 is divided out, so a 40 by 20 frame gives bounds of 20 by 10.
    scaled->setFrame({0, 0, 40, 20});
    EXPECT_NEAR(scaled->bounds().size.width, 20, 1e-3);
    EXPECT_NEAR(scaled->bounds().size.height, 10, 1e-3);

    // A view without a size yet, turned by an angle (cos and sin of pi/2 are not exact), takes
    // its bounds from the frame, width and height swapped.
    auto fresh = makeView({0, 0, 0, 0});
    fresh->setTransform(AffineTransform::makeRotation(kPi / 2));
    fresh->setFrame({0, 100, 320, 80});
    EXPECT_NEAR(fresh->bounds().size.width, 80, 1e-3);
    EXPECT_NEAR(fresh->bounds().size.height, 320, 1e-3);
    expectPointNear(fresh->center(), {160, 140});
}

TEST_F(ViewTest, PointsConvertThroughTurnedAndScaledAncestorsAndBack) {
    auto outer = makeView({0, 0, 320, 568});
    window->addSubview(outer);
    auto table = makeView({0, 0, 100, 300});
    outer->addSubview(table);
    table->setTransform(AffineTransform::makeRotation(-kPi / 2));
    // Transforms act about the centre. The table's corner lies at (-50, -150) from it, the turn
    // takes that to (-150, 50), and adding (160, 100) gives the (10, 150) expected below.
    table->setCenter({160, 100});
    auto cell = makeView({0, 0, 100, 50});
    table->addSubview(cell);
    auto zoomed = makeView({200, 300, 50, 50});
    outer->addSubview(zoomed);
    zoomed->setTransform(AffineTransform::makeScale(2, 2));

    // The table turned a quarter to the left: its top-left corner lands at the bottom-left.
    expectPointNear(cell->convertPoint_toView({0, 0}, outer.get()), {10, 150});
    // A null target means window coordinates. They match those of outer here because outer sits at
    // the window's origin.
    expectPointNear(cell->convertPoint_toView({0, 0}, nullptr), {10, 150});
    // Across to a scaled sibling and back.
    Point there = cell->convertPoint_toView({20, 30}, zoomed.get());
    expectPointNear(cell->convertPoint_fromView(there, zoomed.get()), {20, 30});
    // The centre is (225, 325) and the corner offset of -25 doubles to -50, which gives (175,
    // 275).
    expectPointNear(zoomed->convertPoint_toView({0, 0}, nullptr), {175, 275});
    // A converted rectangle is the box around the turned one, so width and height trade places.
    Rect box = cell->convertRect_toView({0, 0, 100, 50}, outer.get());
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
}

// The parent grows by 100 across and 50 down. A single flexible part on an axis takes the whole
// change, so a width of 30 becomes 130 and a height of 40 becomes 90.
TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Row {
        const char* note;
        unsigned mask;
        Rect expected;
    };
    const Row rows[] = {
        {"fixed", platform::ui::kViewAutoresizingNone, {10, 20, 30, 40}},
        {"flexible width", platform::ui::kViewAutoresizingFlexibleWidth, {10, 20, 130, 40}},
        {"flexible left margin", platform::ui::kViewAutoresizingFlexibleLeftMargin, {110, 20, 30, 40}},
        {"width and height", platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight,
         {10, 20, 130, 90}},
        // Left margin 10 and right margin 60 share +100 in proportion: 10 + 100/7 and 60 + 600/7.
        {"both margins",
         platform::ui::kViewAutoresizingFlexibleLeftMargin | platform::ui::kViewAutoresizingFlexibleRightMargin,
         {10 + 100.0f / 7, 20, 30, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // A fresh pair for each row, so that no row starts from a frame that an earlier one has
        // changed.
        auto parent = makeView({0, 0, 100, 100});
        auto child = makeView({10, 20, 30, 40});
        child->setAutoresizingMask(row.mask);
        parent->addSubview(child);
        // The resize triggers the adjustment, so the child must already be attached with its mask
        // set.
        parent->setFrame({0, 0, 200, 150});
        Rect f = child->frame();
        EXPECT_NEAR(f.origin.x, row.expected.origin.x, 1e-3);
        EXPECT_NEAR(f.origin.y, row.expected.origin.y, 1e-3);
        EXPECT_NEAR(f.size.width, row.expected.size.width, 1e-3);
        EXPECT_NEAR(f.size.height, row.expected.size.height, 1e-3);
    }
}

namespace {

// Passes touches on its own area through, as overlay bars do.
class PassThroughView : public View {
public:
    using View::View;
    // Runs the normal search first and drops the result only if it is this view. Hits on subviews
    // still count, and null lets the caller go on to the views beneath.
    std::shared_ptr<View> hitTest_withEvent(Point point, platform::ui::Event* event) override {
        auto hit = View::hitTest_withEvent(point, event);
        return hit.get() == this ? nullptr : hit;
    }
};

// Takes touches 15 points beyond its bounds.
class WideView : public View {
public:
    using View::View;
    // Negative insets enlarge the rectangle: a 50 by 50 view accepts local coordinates from -15 up
    // to 65. Window point (190, 95) is (-10, -5) inside the wheel and hits, while (180, 95) is
    // (-20, -5) and misses.
    bool pointInside_withEvent(Point point, platform::ui::Event*) override {
        return bounds().insetBy(-15, -15).contains(point);
    }
};

}  // namespace

TEST_F(ViewTest, HitTestingHonoursOverridesAndSkipsViewsThatTakeNoTouches) {
    auto below = makeView({0, 0, 320, 200}, 1);
    auto overlay = std::make_shared<PassThroughView>(Rect{0, 0, 320, 200});
    auto button = makeView({10, 10, 40, 40}, 2);
    auto wheel = std::make_shared<WideView>(Rect{200, 100, 50, 50});
    wheel->setTag(3);
    window->addSubview(below);
    // Added after the view below and with the same frame, so it is asked first wherever the two
    // overlap.
    window->addSubview(overlay);
    overlay->addSubview(button);
    overlay->addSubview(wheel);

    struct Row {
        const char* note;
        Point point;
        std::int64_t tag;  // -1: the window itself
    };
    const Row rows[] = {
        {"through the overlay to the view below", {150, 150}, 1},
        {"a button on the overlay", {20, 20}, 2},
        {"inside the widened margin", {190, 95}, 3},
        {"beyond the widened margin", {180, 95}, 1},
        {"outside every view", {150, 400}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        auto hit = window->hitTest_withEvent(row.point, nullptr);
        ASSERT_NE(hit, nullptr);
        if (row.tag < 0)
            EXPECT_EQ(hit, window);
        else
            EXPECT_EQ(hit->tag(), row.tag);
    }

    // From here on one property at a time blocks the button and is put back before the next, so
    // each check has a single cause. The touch falls through to tag 1 because the overlay doesn't
    // claim it either.
    button->setHidden(true);
    EXPECT_EQ(window->hitTest_withEvent({20, 20}, nullptr)->tag(), 1);
    button->setHidden(false);
    // Nearly transparent counts as untouchable, even though the alpha isn't zero.
    button->setAlpha(0.005f);
    EXPECT_EQ(window->hitTest_withEvent({20, 20}, nullptr)->tag(), 1);
    button->setAlpha(1);
    // Switching off interaction on a parent also shuts out its subviews, although the button
    // itself is enabled and visible again.
    overlay->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest_withEvent({20, 20}, nullptr)->tag(), 1);
    window->setUserInteractionEnabled(false);
    // With the window itself disabled the result is null, not the window as in the last table row.
    EXPECT_EQ(window->hitTest_withEvent({20, 20}, nullptr), nullptr);
}

namespace {

// Counts layout passes so that the test can tell a merged or deferred pass from an immediate one.
class LayoutCounter : public View {
public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

class RedSquare : public View {
public:
    using View::View;
    // Relies on a current context being set up while drawing. A failed assertion here only leaves
    // this method, but the test is still marked as failed.
    void drawRect(const Rect&) override {
        auto context = platform::graphics::getCurrentContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor(Color::rgb(1, 0, 0));
        context->fillRect({5, 5, 10, 10});
    }
};

// Paints itself green, then punches a clear hole with copy blending, as an eraser does.
class PunchedSquare : public View {
public:
    using View::View;
    void drawRect(const Rect&) override {
        auto context = platform::graphics::getCurrentContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor(Color::rgb(0, 1, 0));
        context->fillRect(bounds());
        // Copy replaces the destination, alpha included. Under normal blending a clear fill would
        // change nothing and there would be no hole.
        context->setBlendMode(platform::graphics::BlendMode::Copy);
        context->setFillColor(Color::clear());
        context->fillRect({5, 5, 10, 10});
    }
};

}  // namespace

// The punched view starts at (110, 110) in the window, so its hole covers 115 to 125 and contains
// (120, 120), while (112, 112) lies in the green rim. Had it drawn straight onto the window's
// pixels, the copy would have erased the red as well.
TEST_F(ViewTest, OwnDrawingBlendsOnlyWithItselfNotWithWhatLiesBeneath) {
    auto red = std::make_shared<View>(Rect{100, 100, 40, 40});
    red->setBackgroundColor(Color::rgb(1, 0, 0));
    window->addSubview(red);
    red->addSubview(std::make_shared<PunchedSquare>(Rect{10, 10, 20, 20}));
    auto image = window->snapshotImage(1);
    ASSERT_NE(image, nullptr);
    const auto& bitmap = *image->CGImage();
    EXPECT_EQ(bitmap.pixelAt(120, 120), 0xFFFF0000u) << "the hole shows the red view beneath";
    EXPECT_EQ(bitmap.pixelAt(112, 112), 0xFF00FF00u) << "the rest of the drawing is green";
}

TEST_F(ViewTest, LayoutRunsOnceOnTheNextTurnForViewsInAWindow) {
    auto view = std::make_shared<LayoutCounter>(Rect{0, 0, 50, 50});
    window->addSubview(view);
    // Adding the view only marks it for layout; the pass happens when the loop gets its turn.
    run(0);
    EXPECT_EQ(view->layouts, 1);
    view->setNeedsLayout();
    // Two requests before the next turn merge into one pass, and the count stays at 1 until then.
    view->setNeedsLayout();
    EXPECT_EQ(view->layouts, 1);
    run(0);
    EXPECT_EQ(view->layouts, 2);
    view->setFrame({0, 0, 60, 50});  // a size change asks for layout
    // Performs the pending pass at once, without a turn of the loop. The second call finds nothing
    // pending, so the count stays at 3.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST_F(ViewTest, DrawRectPaintsIntoTheRenderedWindow) {
    auto square = std::make_shared<RedSquare>(Rect{100, 100, 20, 20});
    square->setBackgroundColor(Color::rgb(0, 0, 1));
    window->addSubview(square);
    auto image = window->snapshotImage(1);
    ASSERT_NE(image, nullptr);
    const auto& bitmap = *image->CGImage();
    // In the square's own coordinates these are (10, 10), within the red fill from 5 to 15, and
    // (2, 2), outside it.
    std::uint32_t inside = bitmap.pixelAt(110, 110), border = bitmap.pixelAt(102, 102);
    EXPECT_EQ((inside >> 16) & 0xFF, 255u);  // red drawn by drawRect
    EXPECT_EQ(inside & 0xFF, 0u);
    EXPECT_EQ(border & 0xFF, 255u);          // blue background around it
}

TEST_F(ViewTest, SizeToFitKeepsTheOrigin) {
    class Fixed : public View {
    public:
        using View::View;
        // The size offered is ignored, so the result depends only on sizeToFit consulting this
        // override and keeping the corner at (30, 40) instead of the centre.
        Size sizeThatFits(Size) const override { return {80, 24}; }
    };
    auto label = std::make_shared<Fixed>(Rect{30, 40, 10, 10});
    label->sizeToFit();
    EXPECT_EQ(label->frame(), (Rect{30, 40, 80, 24}));
}
