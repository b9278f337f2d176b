/*
 * Draws a spinner once into an image and leaves the turning to a repeating rotation animation on
 * the layer that shows it, so nothing is redrawn from frame to frame. A change of style or colour
 * draws a new image; layout only sizes and centres the layer. The layer joins the view's own on
 * the first layout or start, whichever comes first. Visibility follows from two flags, whether it
 * is animating and whether it hides when stopped.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <limits>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {

constexpr int kSpokeCount = 12;
constexpr double kTurnDuration = 1.0;

CGFloat sideFor(ActivityIndicatorViewStyle style) { return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }

Color defaultColorFor(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::Gray ? Color::white(0.5f) : Color::whiteColor();
}

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(0, 0, sideFor(style), sideFor(style))), spokes_(Layer::layer()), style_(style) {
    View::setUserInteractionEnabled(false);
    // Matches the starting flags: not animating, and hidesWhenStopped_ true.
    View::setHidden(true);
    redrawSpokes();
}

// The default style gives 20-point spokes, which keep that size whatever the frame; layout centres
// them in it.
ActivityIndicatorView::ActivityIndicatorView(const Rect& frame) : ActivityIndicatorView() { setFrame(frame); }

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    redrawSpokes();
    setNeedsLayout();
}

Color ActivityIndicatorView::color() const { return color_.value_or(defaultColorFor(style_)); }

void ActivityIndicatorView::setColor(std::optional<Color> color) {
    color_ = std::move(color);
    redrawSpokes();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, the setting is only stored and takes effect in stopAnimating. While
    // stopped, false shows the spokes standing still.
    if (!animating_) setHidden(hides);
}

Size ActivityIndicatorView::sizeThatFits(Size size) const {
    (void)size;
    return {sideFor(style_), sideFor(style_)};
}

// The spokes: the first one (pointing up) full strength, each one after it clockwise fainter.
void ActivityIndicatorView::redrawSpokes() {
    const CGFloat side = sideFor(style_);
    graphics::ImageContextScope scope({side, side}, false, 0);
    auto context = scope.context();
    if (!context) return;
    const Color base = color();
    const CGFloat center = side / 2;
    const CGFloat inner = side * 0.24f;
    const CGFloat outer = side * 0.48f;
    context->setLineWidth(side * (style_ == ActivityIndicatorViewStyle::WhiteLarge ? 0.08f : 0.1f));
    context->setLineCap(graphics::LineCap::Round);
    for (int i = 0; i < kSpokeCount; ++i) {
        const double angle = 2 * M_PI * i / kSpokeCount;
        // y grows downwards, so the minus makes spoke 0 point up; spoke 3 (a quarter turn) gives
        // dx 1, dy 0 and points right.
        const auto dx = static_cast<CGFloat>(std::sin(angle)), dy = static_cast<CGFloat>(-std::cos(angle));
        // Spoke 0 gets 1.0, spoke 1 gets 1 - 0.75 * 11 / 12 = 0.3125, spoke 11 gets 0.9375. The
        // outer modulo keeps spoke 0 from counting as 12 and coming out at 0.25.
        const CGFloat strength = 1.0f - 0.75f * static_cast<CGFloat>((kSpokeCount - i) % kSpokeCount) / kSpokeCount;
        context->setStrokeColor(base.withAlpha(base.alpha() * strength));
        context->strokeLineSegments({{center + dx * inner, center + dy * inner}, {center + dx * outer, center + dy * outer}});
    }
    std::shared_ptr<graphics::Image> image = scope.image();
    if (!image) return;
    spokes_->setContents(image->CGImage());
    spokes_->setContentsScale(image->scale());
}

void ActivityIndicatorView::attachSpokes() {
    if (spokes_->superlayer() != layer()) layer()->addSublayer(spokes_);
}

void ActivityIndicatorView::layoutSubviews() {
    attachSpokes();
    const CGFloat side = sideFor(style_);
    const Rect b = bounds();
    // Bounds and position are used because the frame of a layer under rotation is the box around
    // the turned shape.
    spokes_->setBounds(Rect(0, 0, side, side));
    spokes_->setPosition({b.midX(), b.midY()});
}

void ActivityIndicatorView::startAnimating() {
    // A repeated start leaves the running turn alone instead of beginning it again from angle 0.
    if (animating_) return;
    animating_ = true;
    attachSpokes();
    setNeedsLayout();
    setHidden(false);
    auto spin = BasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setFromValue(0.0);
    spin->setToValue(2 * M_PI);
    spin->setDuration(kTurnDuration);
    spin->setRepeatCount(std::numeric_limits<float>::infinity());
    spokes_->addAnimation_forKey(spin, kSpinAnimationKey);
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    spokes_->removeAnimationForKey(kSpinAnimationKey);
    if (hidesWhenStopped_) setHidden(true);
}

}  // namespace platform::ui
