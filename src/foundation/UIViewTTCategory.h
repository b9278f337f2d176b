#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

// UIViewTTCategory: the view helpers every screen uses: frame accessors, positions summed up the
// view tree (with the content offsets of scroll views), searches by class, the transform readers,
// a blink animation and a drop shadow.
// Frame accessors are in points, in the superview's space; the getters answer 0 for a null view
// and the setters do nothing on one.
// Main thread only. Tests: tests/foundation/UIViewCategoriesTest.cpp
namespace UIViewTTCategory {

using platform::graphics::CGFloat;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

// The layer animation key of the blink.
inline constexpr const char* kBlinkAnimationKey = "blinkAnimation";

CGFloat left(const View* view);
void setLeft(View* view, CGFloat x);
CGFloat top(const View* view);
void setTop(View* view, CGFloat y);
CGFloat right(const View* view);
void setRight(View* view, CGFloat right);  // origin x = right - width
CGFloat bottom(const View* view);
void setBottom(View* view, CGFloat bottom);
CGFloat centerX(const View* view);
void setCenterX(View* view, CGFloat x);
CGFloat centerY(const View* view);
void setCenterY(View* view, CGFloat y);
CGFloat width(const View* view);
void setWidth(View* view, CGFloat width);
CGFloat height(const View* view);
void setHeight(View* view, CGFloat height);
Point origin(const View* view);
void setOrigin(View* view, Point origin);
Size size(const View* view);
void setSize(View* view, Size size);

// Sums of left (top) of the view and of every ancestor.
CGFloat ttScreenX(const View* view);
CGFloat ttScreenY(const View* view);
// The same less the content offsets of the scroll views on the chain (the view included).
CGFloat screenViewX(const View* view);
CGFloat screenViewY(const View* view);
Rect screenFrame(const View* view);

// The view when it is a T, else the first T found depth first through the subviews in order.
template <typename T>
std::shared_ptr<T> descendantOrSelfWithClass(const std::shared_ptr<View>& view) {
    if (!view) return nullptr;
    if (auto match = std::dynamic_pointer_cast<T>(view)) return match;
    for (auto& subview : view->subviews()) {
        if (auto match = descendantOrSelfWithClass<T>(subview)) return match;
    }
    return nullptr;
}
// The view when it is a T, else the nearest T among its ancestors.
template <typename T>
std::shared_ptr<T> ancestorOrSelfWithClass(const std::shared_ptr<View>& view) {
    for (auto current = view; current; current = current->superview()) {
        if (auto match = std::dynamic_pointer_cast<T>(current)) return match;
    }
    return nullptr;
}
// Removes the last subview until none is left.
void removeAllSubviews(View* view);

// Transform readers: atan2(b, a); sqrt(a² + c²); sqrt(b² + d²); the layer's "transform.scale.x"
// and "transform.scale.y".
CGFloat angle(const View* view);
CGFloat scaleX(const View* view);
CGFloat scaleY(const View* view);
float layerScaleX(const View* view);
float layerScaleY(const View* view);

// YES: adds the blink (opacity 1, 1, 0.25, 1, 1 at 0, 0.1, 0.5, 0.9, 1; 1.6 s; five times; kept
// on the layer afterwards) unless one is there; NO: removes it.
void blinkAnimation(View* view, bool on);
bool hasBlinkAnimation(const View* view);
void removeBlinkAnimation(View* view);
// A black shadow (opacity 0.8, no offset, radius 1.8) along the bounds inset by one point.
void applyShadow(View* view);

}  // namespace UIViewTTCategory

// UIViewSPXAdditions: removes the shadow border views of the editors: the first subview tagged
// 1001 (top) and the first tagged 2001 (bottom).
namespace UIViewSPXAdditions {

inline constexpr std::int64_t kTopShadowBorderTag = 1001;
inline constexpr std::int64_t kBottomShadowBorderTag = 2001;

void removeShadowBorderViewsAtTop_bottom(platform::ui::View* view, bool top, bool bottom);

}  // namespace UIViewSPXAdditions
