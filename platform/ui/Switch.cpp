/*
 * Draws a two-state control of one fixed size and flips it by tap or drag. Touch-down stores the
 * finger's x, movement decides whether the touch counts as a drag, and lifting works out the new
 * state. Changes to the state or a colour ask for a redraw, and drawRect reads them afresh.
 */
#include "platform/ui/Switch.h"

#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// A finger that moves this far along the switch drags the thumb instead of tapping it.
constexpr CGFloat kDragDistance = 6;
constexpr CGFloat kThumbInset = 2;

}  // namespace

Switch::Switch() : Switch(Rect()) {}

Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, {kWidth, kHeight})) {}

Switch::~Switch() = default;

void Switch::setOn_animated(bool on, bool animated) {
    (void)animated;
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

Color Switch::onTintColor() const { return onTintColor_.value_or(Color::rgb(0.298f, 0.851f, 0.392f)); }
void Switch::setOnTintColor(std::optional<Color> color) {
    onTintColor_ = std::move(color);
    setNeedsDisplay();
}

Color Switch::tintColor() const { return tintColor_.value_or(Color::white(0.9f)); }
void Switch::setTintColor(std::optional<Color> color) {
    tintColor_ = std::move(color);
    setNeedsDisplay();
}

Color Switch::thumbTintColor() const { return thumbTintColor_.value_or(Color::whiteColor()); }
void Switch::setThumbTintColor(std::optional<Color> color) {
    thumbTintColor_ = std::move(color);
    setNeedsDisplay();
}

void Switch::setFrame(const Rect& frame) { Control::setFrame(Rect(frame.origin, {kWidth, kHeight})); }

Size Switch::sizeThatFits(Size size) const {
    (void)size;
    return {kWidth, kHeight};
}

void Switch::drawRect(const Rect& rect) {
    (void)rect;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    // Half the 1.5-point border lies outside the path it follows, so an inset of 0.75 keeps the
    // border within the bounds.
    const Rect track = b.insetBy(0.75f, 0.75f);
    const CGFloat radius = track.size.height / 2;
    graphics::Path outline = graphics::Path::withRoundedRect(track, radius);
    if (on_) {
        context->setFillColor(isEnabled() ? onTintColor() : onTintColor().withAlpha(0.5f));
        context->fillPath(outline);
    } else {
        context->setFillColor(Color::whiteColor());
        context->fillPath(outline);
        outline.setLineWidth(1.5f);
        context->setStrokeColor(tintColor());
        context->strokePath(outline);
    }
    // At the fixed height of 31 the thumb is 27 wide; its left edge is at 2 when off and at 51 - 2
    // - 27 = 22 when on.
    const CGFloat side = b.size.height - 2 * kThumbInset;
    const CGFloat x = on_ ? b.maxX() - kThumbInset - side : b.minX() + kThumbInset;
    const Rect thumb(x, b.minY() + kThumbInset, side, side);
    // The saved state confines the shadow to the thumb's fill; the thin outline below is drawn
    // without it.
    context->saveGState();
    context->setShadowWithColor({0, 2}, 3, Color::white(0, 0.25f));
    context->setFillColor(thumbTintColor());
    context->fillEllipseInRect(thumb);
    context->restoreGState();
    context->setStrokeColor(Color::white(0, 0.08f));
    context->setLineWidth(0.5f);
    context->strokeEllipseInRect(thumb);
}

bool Switch::beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    touchDownX_ = touch.locationInView(this).x;
    dragged_ = false;
    return true;
}

bool Switch::continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    // Once set, this holds until the next touch-down, so a finger that returns to its start still
    // counts as dragging.
    if (std::fabs(touch.locationInView(this).x - touchDownX_) >= kDragDistance) dragged_ = true;
    return true;
}

void Switch::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    (void)event;
    // Without a touch, or with the finger lifted outside, the state stays as it was.
    if (!touch || !isTouchInside()) return;
    // The middle is at 25.5: a drag ending at x 30 means on, whatever the state was before, while
    // a tap inverts the state.
    const bool next = dragged_ ? touch->locationInView(this).x >= bounds().midX() : !on_;
    if (next == on_) return;
    // Stored before the event is sent, so handlers read the new state from isOn.
    setOn(next);
    sendActionsForControlEvents(kControlEventValueChanged);
}

bool Switch::recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const {
    return isSingleTapRecognizer(recognizer);
}

}  // namespace platform::ui
