/*
 * Reads and writes view geometry through a few private helpers, and puts effects on a view's
 * layer. The frame setters hand a small edit to one function that reads the frame, changes it and
 * writes it back, so the parts not edited keep their values. The screen positions share a single
 * walk up the superviews. The blink functions find their animation by one shared key, and its
 * presence on the layer is the only record that a blink was added. Null views are accepted
 * throughout.
 */
#include "foundation/UIViewTTCategory.h"

#include <cmath>
#include <functional>

#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

namespace UIViewTTCategory {

namespace {

Rect frameOf(const View* view) { return view ? view->frame() : Rect{0, 0, 0, 0}; }

void changeFrame(View* view, const std::function<void(Rect&)>& change) {
    if (!view) return;
    Rect frame = view->frame();
    change(frame);
    view->setFrame(frame);
}

// Sums a coordinate up the chain, less the scroll offsets when asked.
CGFloat sumUp(const View* view, bool horizontal, bool lessOffsets) {
    CGFloat sum = 0;
    for (const View* current = view; current;) {
        const Rect frame = current->frame();
        sum += horizontal ? frame.origin.x : frame.origin.y;
        if (lessOffsets) {
            if (auto scroll = dynamic_cast<const platform::ui::ScrollView*>(current)) {
                const Point offset = scroll->contentOffset();
                // The offset is taken off because scrolling moves the content the other way. A
                // view at x = 10 inside a scroll view at x = 20 that is scrolled by 100 comes to
                // 10 + 20 - 100 = -70.
                sum -= horizontal ? offset.x : offset.y;
            }
        }
        auto superview = current->superview();
        current = superview.get();
    }
    return sum;
}

}  // namespace

CGFloat left(const View* view) { return frameOf(view).origin.x; }
void setLeft(View* view, CGFloat x) { changeFrame(view, [x](Rect& f) { f.origin.x = x; }); }
CGFloat top(const View* view) { return frameOf(view).origin.y; }
void setTop(View* view, CGFloat y) { changeFrame(view, [y](Rect& f) { f.origin.y = y; }); }
CGFloat right(const View* view) { return frameOf(view).origin.x + frameOf(view).size.width; }
// The width is kept, so the view moves and does not stretch: a right edge of 300 on an 80-point
// width gives x = 220.
void setRight(View* view, CGFloat r) { changeFrame(view, [r](Rect& f) { f.origin.x = r - f.size.width; }); }
CGFloat bottom(const View* view) { return frameOf(view).origin.y + frameOf(view).size.height; }
void setBottom(View* view, CGFloat b) { changeFrame(view, [b](Rect& f) { f.origin.y = b - f.size.height; }); }
CGFloat centerX(const View* view) { return view ? view->center().x : 0; }
void setCenterX(View* view, CGFloat x) {
    if (view) view->setCenter(Point{x, view->center().y});
}
CGFloat centerY(const View* view) { return view ? view->center().y : 0; }
void setCenterY(View* view, CGFloat y) {
    if (view) view->setCenter(Point{view->center().x, y});
}
CGFloat width(const View* view) { return frameOf(view).size.width; }
void setWidth(View* view, CGFloat w) { changeFrame(view, [w](Rect& f) { f.size.width = w; }); }
CGFloat height(const View* view) { return frameOf(view).size.height; }
void setHeight(View* view, CGFloat h) { changeFrame(view, [h](Rect& f) { f.size.height = h; }); }
Point origin(const View* view) { return frameOf(view).origin; }
void setOrigin(View* view, Point o) { changeFrame(view, [o](Rect& f) { f.origin = o; }); }
Size size(const View* view) { return frameOf(view).size; }
void setSize(View* view, Size s) { changeFrame(view, [s](Rect& f) { f.size = s; }); }

CGFloat ttScreenX(const View* view) { return sumUp(view, true, false); }
CGFloat ttScreenY(const View* view) { return sumUp(view, false, false); }
CGFloat screenViewX(const View* view) { return sumUp(view, true, true); }
CGFloat screenViewY(const View* view) { return sumUp(view, false, true); }
Rect screenFrame(const View* view) { return Rect{screenViewX(view), screenViewY(view), width(view), height(view)}; }

void removeAllSubviews(View* view) {
    if (!view) return;
    // The list is fetched again after each removal, so the loop works from the current subviews
    // even if a removal changes more than one of them.
    for (auto subviews = view->subviews(); !subviews.empty(); subviews = view->subviews()) {
        subviews.back()->removeFromSuperview();
    }
}

CGFloat angle(const View* view) {
    if (!view) return 0;
    const auto t = view->transform();
    // The result is in radians, from -pi to pi. A quarter turn has a = 0 and b = 1 and gives pi /
    // 2; a uniform positive scale multiplies both terms alike and leaves the angle unchanged.
    return std::atan2(t.b, t.a);
}

CGFloat scaleX(const View* view) {
    if (!view) return 0;
    const auto t = view->transform();
    // Both terms are needed so that a turned view still reports its scale: a uniform scale of 2
    // with a quarter turn has a = 0 and c of size 2, which gives 2.
    return std::sqrt(t.a * t.a + t.c * t.c);
}

CGFloat scaleY(const View* view) {
    if (!view) return 0;
    const auto t = view->transform();
    return std::sqrt(t.b * t.b + t.d * t.d);
}

float layerScaleX(const View* view) {
    // In Core Animation this key path reads the value set on the layer, not the one on screen
    // partway through an animation.
    return view ? static_cast<float>(view->layer()->valueForKeyPath("transform.scale.x").doubleValue()) : 0.f;
}

float layerScaleY(const View* view) {
    return view ? static_cast<float>(view->layer()->valueForKeyPath("transform.scale.y").doubleValue()) : 0.f;
}

void blinkAnimation(View* view, bool on) {
    if (!view) return;
    auto& layer = view->layer();
    if (!on) {
        layer->removeAnimationForKey(kBlinkAnimationKey);
        return;
    }
    // A blink that has run out still counts as present, because it is kept on the layer after
    // completion. To blink again, callers must switch it off first; a second "on" call by itself
    // changes nothing.
    if (layer->animationForKey(kBlinkAnimationKey)) return;
    auto blink = platform::ui::KeyframeAnimation::animationWithKeyPath("opacity");
    blink->setValues({1.0, 1.0, 0.25, 1.0, 1.0});
    // Times are fractions of the 1.6 seconds and pair with the values by index: full opacity until
    // 0.16 s, down to 0.25 at 0.8 s, back to full at 1.44 s. Five rounds take 8 seconds.
    blink->setKeyTimes({0, 0.1, 0.5, 0.9, 1.0});
    blink->setDuration(1.6);
    blink->setRepeatCount(5);
    // Without this the layer would drop the animation at its end, and hasBlinkAnimation would turn
    // false without a removal call.
    blink->setRemovedOnCompletion(false);
    blink->setFillMode(platform::ui::FillMode::Forwards);
    layer->addAnimation_forKey(blink, kBlinkAnimationKey);
}

bool hasBlinkAnimation(const View* view) {
    return view && view->layer()->animationForKey(kBlinkAnimationKey) != nullptr;
}

void removeBlinkAnimation(View* view) {
    if (hasBlinkAnimation(view)) view->layer()->removeAnimationForKey(kBlinkAnimationKey);
}

void applyShadow(View* view) {
    if (!view) return;
    auto& layer = view->layer();
    const Rect b = layer->bounds();
    // The path is fixed from the bounds at this moment and does not follow a later resize, so the
    // shadow has to be applied again after one. Bounds of 100 by 40 at the origin give a path of
    // 98 by 38 at (1, 1).
    layer->setShadowPath(platform::graphics::Path::withRect(
        Rect{b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2}));
    layer->setShadowColor(platform::graphics::Color::black());
    layer->setShadowOpacity(0.8f);
    layer->setShadowOffset(Size{0, 0});
    layer->setShadowRadius(1.8);
}

}  // namespace UIViewTTCategory

namespace UIViewSPXAdditions {

void removeShadowBorderViewsAtTop_bottom(platform::ui::View* view, bool top, bool bottom) {
    if (!view) return;
    // Looks at direct subviews only. Returning right after the removal also ends the loop before
    // it steps on through a list that may just have changed.
    auto removeFirst = [view](std::int64_t tag) {
        for (auto& subview : view->subviews()) {
            if (subview->tag() == tag) {
                subview->removeFromSuperview();
                return;
            }
        }
    };
    if (top) removeFirst(kTopShadowBorderTag);
    if (bottom) removeFirst(kBottomShadowBorderTag);
}

}  // namespace UIViewSPXAdditions
