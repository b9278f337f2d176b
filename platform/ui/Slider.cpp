/*
 * Shows a value as three image views, two track halves and a thumb, and turns a finger's movement
 * back into a value. Changes to the value pass through storeValue, which clamps it and asks for a
 * layout; layoutSubviews then derives the three frames from the two virtual geometry methods.
 * Tracking uses the same geometry in reverse, starting from the value and finger position saved at
 * touch-down. Image and control state changes meet in refreshImages, which also asks for a layout
 * because the image sizes feed the geometry.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// Used both to draw the default tracks and as the fallback height in trackRectForBounds, so that
// the picture and its frame agree.
constexpr CGFloat kDefaultTrackHeight = 2;
constexpr CGFloat kDefaultThumbSide = 28;
constexpr double kAnimationDuration = 0.3;

std::shared_ptr<Image> solidImage(Color color, Size size) {
    graphics::ImageContextScope scope(size, false, 0);
    if (auto context = scope.context()) {
        context->setFillColor(color);
        context->fillRect(Rect(Point{}, size));
    }
    return scope.image();
}

// The default look: the phone's blue left of the thumb, light grey right of it, a white disc.
std::shared_ptr<Image> defaultMinimumTrack() {
    // Made on first use and then shared by all sliders. One point of width is enough to draw,
    // since layoutSubviews gives the view its length.
    static const auto image = solidImage(Color::rgb(0, 0.478f, 1), {1, kDefaultTrackHeight});
    return image;
}

std::shared_ptr<Image> defaultMaximumTrack() {
    static const auto image = solidImage(Color::white(0.72f), {1, kDefaultTrackHeight});
    return image;
}

std::shared_ptr<Image> defaultThumb() {
    static const std::shared_ptr<Image> image = [] {
        graphics::ImageContextScope scope({kDefaultThumbSide, kDefaultThumbSide}, false, 0);
        if (auto context = scope.context()) {
            // The disc is 25 points wide in a 28-point picture; the 1.5 points left on each side
            // give the outline and part of the shadow room.
            const Rect disc(1.5f, 1.5f, kDefaultThumbSide - 3, kDefaultThumbSide - 3);
            context->setShadowWithColor({0, 1}, 2, Color::white(0, 0.3f));
            context->setFillColor(Color::whiteColor());
            context->fillEllipseInRect(disc);
            // The shadow is switched off before the outline is stroked, or the outline would cast
            // a second one.
            context->setShadowWithColor({0, 0}, 0, std::nullopt);
            context->setStrokeColor(Color::white(0.8f));
            context->setLineWidth(0.5f);
            context->strokeEllipseInRect(disc);
        }
        return scope.image();
    }();
    return image;
}

}  // namespace

Slider::Slider() : Slider(Rect()) {}

// The views exist from here on, so images can be set before the first layout, but they have no
// superview until layoutSubviews adds them. refreshImages uses all three and so has to come last.
Slider::Slider(const Rect& frame) : Control(frame) {
    minimumTrackView_ = std::make_shared<ImageView>();
    maximumTrackView_ = std::make_shared<ImageView>();
    thumbView_ = std::make_shared<ImageView>();
    refreshImages();
}

Slider::~Slider() = default;

// ---- Value ----

float Slider::clamped(float value) const {
    // NaN fails both comparisons inside std::clamp and would come through unchanged, so it is
    // caught first. The clamp needs minimum <= maximum, which the two range setters keep.
    if (std::isnan(value)) return minimumValue_;
    return std::clamp(value, minimumValue_, maximumValue_);
}

bool Slider::storeValue(float value) {
    float next = clamped(value);
    // The clamped value is compared, so pushing past an end counts as no change: at value 1 in the
    // range 0 to 1, a request for 1.4 becomes 1 and answers false.
    if (next == value_) return false;
    value_ = next;
    setNeedsLayout();
    return true;
}

void Slider::setValue(float value) { setValue_animated(value, false); }

void Slider::setValue_animated(float value, bool animated) {
    storeValue(value);
    if (!animated) return;
    // The thumb and tracks glide to the new value; the value itself is already the new one.
    std::weak_ptr<foundation::Object> weak = weak_from_this();
    // storeValue left a layout pending; carrying it out inside the block puts the frame changes
    // under the animation. The weak pointer keeps the block from prolonging the slider's life.
    View::animateWithDuration_animations(kAnimationDuration, [weak] {
        if (auto self = std::static_pointer_cast<Slider>(weak.lock())) self->layoutIfNeeded();
    });
}

void Slider::setMinimumValue(float value) {
    if (std::isnan(value)) return;
    minimumValue_ = value;
    // The other end is pushed along before the value is clamped, so the range never turns upside
    // down: setting a minimum of 3 on the range 0 to 1 gives 3 to 3 and the value 3.
    maximumValue_ = std::max(maximumValue_, value);
    storeValue(value_);
    setNeedsLayout();
}

void Slider::setMaximumValue(float value) {
    if (std::isnan(value)) return;
    maximumValue_ = value;
    minimumValue_ = std::min(minimumValue_, value);
    storeValue(value_);
    // Needed even when the value stays the same, as the thumb's place depends on the range: 0.5
    // sits in the middle of 0 to 1 but a quarter of the way along 0 to 2.
    setNeedsLayout();
}

// ---- Images ----

std::shared_ptr<Image> Slider::imageFor(const ImagesByState& images, unsigned state) {
    auto exact = images.find(state);
    // The state is looked up as one whole key, not bit by bit. A null image stored for it counts
    // as none, so passing null brings back the normal state's image.
    if (exact != images.end() && exact->second) return exact->second;
    auto normal = images.find(kControlStateNormal);
    return normal != images.end() ? normal->second : nullptr;
}

void Slider::setImage(ImagesByState& images, std::shared_ptr<Image> image, unsigned state) {
    images[state] = std::move(image);
    refreshImages();
}

void Slider::setThumbImage_forState(std::shared_ptr<Image> image, unsigned state) {
    setImage(thumbImages_, std::move(image), state);
}
std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const { return imageFor(thumbImages_, state); }

void Slider::setMinimumTrackImage_forState(std::shared_ptr<Image> image, unsigned state) {
    setImage(minimumTrackImages_, std::move(image), state);
}
std::shared_ptr<Image> Slider::minimumTrackImageForState(unsigned state) const {
    return imageFor(minimumTrackImages_, state);
}

void Slider::setMaximumTrackImage_forState(std::shared_ptr<Image> image, unsigned state) {
    setImage(maximumTrackImages_, std::move(image), state);
}
std::shared_ptr<Image> Slider::maximumTrackImageForState(unsigned state) const {
    return imageFor(maximumTrackImages_, state);
}

void Slider::refreshImages() {
    auto minimumTrack = currentMinimumTrackImage();
    auto maximumTrack = currentMaximumTrackImage();
    auto thumb = currentThumbImage();
    minimumTrackView_->setImage(minimumTrack ? minimumTrack : defaultMinimumTrack());
    maximumTrackView_->setImage(maximumTrack ? maximumTrack : defaultMaximumTrack());
    thumbView_->setImage(thumb ? thumb : defaultThumb());
    // The images decide the track's height and the thumb's size, so new ones can move all three
    // frames.
    setNeedsLayout();
}

void Slider::stateDidChange() {
    Control::stateDidChange();
    refreshImages();
}

// ---- Geometry ----

Rect Slider::trackRectForBounds(const Rect& bounds) const {
    CGFloat height = 0;
    if (auto image = currentMinimumTrackImage()) height = std::max(height, image->size().height);
    if (auto image = currentMaximumTrackImage()) height = std::max(height, image->size().height);
    // The taller track image sets the height for both halves; without images the default applies.
    // Images 4 and 6 points high in bounds 30 high give a height of 6, placed 12 points down.
    if (height <= 0) height = kDefaultTrackHeight;
    return Rect(bounds.origin.x, bounds.origin.y + (bounds.size.height - height) / 2, bounds.size.width, height);
}

Rect Slider::thumbRectForBounds_trackRect_value(const Rect& bounds, const Rect& trackRect, float value) const {
    (void)bounds;
    auto thumb = currentThumbImage();
    Size size = thumb ? thumb->size() : Size{kDefaultThumbSide, kDefaultThumbSide};
    const float range = maximumValue_ - minimumValue_;
    // An empty range would divide by zero and puts the thumb at the left end instead. The clamp is
    // there because callers may pass a value outside the range.
    const float fraction = range > 0 ? std::clamp((value - minimumValue_) / range, 0.0f, 1.0f) : 0.0f;
    // The thumb travels the track's width less its own, so its edges stay on the track: 28 points
    // wide on a 200-point track, it has 172 to travel, and at half way x is 86 and its centre 100.
    const CGFloat x = trackRect.origin.x + (trackRect.size.width - size.width) * fraction;
    const CGFloat y = trackRect.midY() - size.height / 2;
    return Rect({x, y}, size);
}

void Slider::layoutSubviews() {
    // The parts go in on the first layout, on top of what a subclass added while it was made
    // (as the phone's slider builds its parts when it first lays out).
    if (!minimumTrackView_->superview()) {
        addSubview(minimumTrackView_);
        addSubview(maximumTrackView_);
        addSubview(thumbView_);
    }
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const Rect thumb = thumbRectForBounds_trackRect_value(b, track, value_);
    // A subclass may place the thumb's centre beyond the track; clamping keeps both track widths
    // from going negative.
    const CGFloat split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    minimumTrackView_->setFrame(Rect(track.origin.x, track.origin.y, split - track.origin.x, track.size.height));
    maximumTrackView_->setFrame(Rect(split, track.origin.y, track.maxX() - split, track.size.height));
    thumbView_->setFrame(thumb);
}

Size Slider::sizeThatFits(Size size) const {
    const Rect track = trackRectForBounds(bounds());
    const Rect thumb = thumbRectForBounds_trackRect_value(bounds(), track, value_);
    return {std::max(size.width, thumb.size.width), std::max(thumb.size.height, track.size.height)};
}

// ---- Tracking ----

bool Slider::beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    const Point point = touch.locationInView(this);
    const Rect b = bounds();
    const Rect thumb = thumbRectForBounds_trackRect_value(b, trackRectForBounds(b), value_);
    // The negative inset enlarges the rectangle: a 28-point thumb takes touches over 58 by 58
    // points.
    if (!thumb.insetBy(-kSliderThumbTouchMargin, -kSliderThumbTouchMargin).contains(point)) return false;
    valueAtTouchDown_ = value_;
    touchDownX_ = point.x;
    return true;
}

bool Slider::continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    const Point point = touch.locationInView(this);
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const Rect thumb = thumbRectForBounds_trackRect_value(b, track, value_);
    const CGFloat span = track.size.width - thumb.size.width;
    // With no room to travel there is nothing to divide by; the touch stays tracked and the value
    // stays put.
    if (span <= 0) return true;
    // Measured from touch-down rather than from the previous move, so the thumb keeps its distance
    // to the finger. With a span of 172, a range of 0 to 1 and a start at 0.25, moving 43 points
    // right gives 0.5.
    const float next = valueAtTouchDown_ + (point.x - touchDownX_) / span * (maximumValue_ - minimumValue_);
    if (storeValue(next)) {
        // Laid out before the event goes out, so handlers find the thumb already at the new value.
        layoutIfNeeded();
        if (continuous_) sendActionsForControlEvents(kControlEventValueChanged);
    }
    return true;
}

void Slider::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    (void)touch, (void)event;
    if (!continuous_ && value_ != valueAtTouchDown_) sendActionsForControlEvents(kControlEventValueChanged);
}

void Slider::cancelTrackingWithEvent(Event* event) {
    (void)event;
    // A cancelled drag keeps the value it reached, so it is reported just as after a normal end.
    if (!continuous_ && value_ != valueAtTouchDown_) sendActionsForControlEvents(kControlEventValueChanged);
}

bool Slider::recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const {
    if (!isTracking()) return false;
    return dynamic_cast<PanGestureRecognizer*>(&recognizer) || dynamic_cast<SwipeGestureRecognizer*>(&recognizer);
}

}  // namespace platform::ui
