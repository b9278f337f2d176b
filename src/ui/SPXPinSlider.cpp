/*
 * Tracks touches on a platform slider and keeps a value pin above its thumb. Drags run through the
 * begin, continue, end and cancel overrides, while a stationary touch on the track is left to a
 * tap recogniser that moves the value itself. Both paths lay the pin out from the current value
 * and then animate its alpha. They share touchPhase_, touchContinued_ and pinShown_, and the
 * delegate can refuse a begin, a continue or a tap. Delayed fades wait on the main run loop and
 * are cancelled before a new touch or tooltip shows the pin.
 */
#include "ui/SPXPinSlider.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "ui/SPXArchivedView.h"

using platform::dispatch::RunLoop;
using platform::ui::Event;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::TapGestureRecognizer;
using platform::ui::Touch;

namespace {

// Key under which delayed fades are queued. Scheduling and cancelling must both use it, or a stale
// fade would survive the cancel.
constexpr const char* kFadeOutSelector = "_fadePopupViewInAndOut:";
constexpr double kFadeDuration = 0.1;
constexpr double kTooltipAutoDismissDelay = 1.0;
constexpr double kTapPinDismissDelay = 0.4;
// Touches reach the slider this far beside and above / below its bounds.
constexpr float kTouchOutsetX = 20;
constexpr float kTouchOutsetY = 10;
// A touch that begins this close to the thumb shows the pin at once.
constexpr float kPinShowMargin = 10;
// A tap counts on the track when it is this close above or below it.
constexpr float kTrackTapMargin = 5;
// A touch that ends within this distance of where it began, without moving, is a tap.
constexpr float kTapSlop = 1;
// The thumb of the skinned sliders sits 5 points higher than the platform would put it.
constexpr float kRaisedTrackY = 9;
constexpr float kRaisedTrackYReplacement = 4;
constexpr float kDisabledAlpha = 0.2f;

// The platform's touch phases the slider records.
constexpr std::int32_t kTouchPhaseBegan = 0;
constexpr std::int32_t kTouchPhaseMoved = 1;
constexpr std::int32_t kTouchPhaseEnded = 3;
constexpr std::int32_t kTouchPhaseCancelled = 4;

// Rounds half away from zero, as the pin's number and adjustValue do.
std::int32_t roundedValue(float value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

SPXPinSlider::SPXPinSlider(const Rect& frame) : Slider(frame) {}

SPXPinSlider::~SPXPinSlider() {
    // Scheduled fades hold only weak references, but cancel them so none is left queued.
    RunLoop::main().cancelPreviousPerformRequests(this);
    if (valuePopupView_) RunLoop::main().cancelPreviousPerformRequests(valuePopupView_.get());
    delegate_.reset();
}

std::shared_ptr<SPXPinSlider> SPXPinSlider::create(const Rect& frame) {
    auto slider = std::make_shared<SPXPinSlider>(frame);
    // init() calls shared_from_this(), which works only once a shared_ptr owns the slider, so the
    // constructor cannot do this step.
    slider->init();
    return slider;
}

std::shared_ptr<SPXPinSlider> SPXPinSlider::initWithCoder(platform::foundation::Decoder& decoder) {
    const Rect frame = SPXArchivedViewFrame(decoder);
    if (decoder.failed()) return nullptr;
    return create(frame);
}

// Only the frame is passed to the archive. Style, inset, images and text sources have to be set
// again on a decoded slider.
void SPXPinSlider::encodeWithCoder(platform::foundation::Coder& coder) const { SPXArchiveViewFrame(coder, frame()); }

void SPXPinSlider::registerCodableClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(
            "SPXPinSlider", [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                return initWithCoder(decoder);
            });
    });
}

void SPXPinSlider::init() {
    // The popup doubles as the "already initialised" mark, so a second call adds no second popup
    // or recogniser.
    if (valuePopupView_) return;
    valuePopupView_ = std::make_shared<SPXPinPopupView>(Rect());
    valuePopupView_->init();
    valuePopupView_->setBackgroundColor(Color::clear());
    // The pin starts transparent rather than hidden, because the fades animate alpha and never
    // touch the hidden flag.
    valuePopupView_->setAlpha(0);
    valuePopupView_->setUserInteractionEnabled(false);
    addSubview(valuePopupView_);
    sendSubviewToBack(valuePopupView_);

    // The slider owns the recogniser and the recogniser owns the handler, so a strong capture here
    // would form a cycle and keep the slider alive.
    std::weak_ptr<SPXPinSlider> weak = std::static_pointer_cast<SPXPinSlider>(shared_from_this());
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>(weak, "tapSlider:", [weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->tapSlider(static_cast<TapGestureRecognizer&>(recognizer));
    });
    tapRecognizer_->setNumberOfTapsRequired(1);
    // The same touch feeds both the slider's tracking and the recogniser. With this off, a
    // recognised tap does not cancel the tracking.
    tapRecognizer_->setCancelsTouchesInView(false);
    tapRecognizer_->setDelaysTouchesEnded(false);
    addGestureRecognizer(tapRecognizer_);
}

// ---- Pin ----

void SPXPinSlider::setPinImage_pinResizableImage_pinCenterImage(std::shared_ptr<Image> pinImage,
                                                                 std::shared_ptr<Image> pinResizableImage,
                                                                 std::shared_ptr<Image> pinCenterImage) {
    if (!valuePopupView_) return;
    valuePopupView_->setPinImage(std::move(pinImage));
    // This image and the next are read only when the popup first builds its stretching views, so
    // they must arrive before the first style 1 layout that creates them.
    valuePopupView_->setPinResizableImage(std::move(pinResizableImage));
    valuePopupView_->setPinCenterImage(std::move(pinCenterImage));
}

void SPXPinSlider::setPinShadowColor(std::optional<Color> color) {
    if (valuePopupView_) valuePopupView_->setPinShadowColor(color);
}

void SPXPinSlider::updatePopupView_opacityValue(const std::string& text, float opacityValue) {
    (void)opacityValue;
    // Replaces any block set earlier and captures its own copy of the text. With "Opacity" and a
    // value of 49.5 the pin reads "Opacity 50%". A data source that returns text still takes
    // precedence.
    dataSourceBlock_ = [text](float value) { return text + " " + std::to_string(roundedValue(value)) + "%"; };
    positionAndUpdatePopupView();
}

void SPXPinSlider::showTooltip() { showTooltipWithAutoDisMiss(true); }

void SPXPinSlider::showTooltipWithAutoDisMiss(bool autoDismiss) {
    // Drops a fade left by an earlier call. Without this, a tooltip shown at 0 s and again at 0.8
    // s would vanish at 1.0 s instead of 1.8 s.
    cancelScheduledFades();
    positionAndUpdatePopupView();
    fadePopupViewInAndOut(true);
    if (autoDismiss) scheduleFadeOut(kTooltipAutoDismissDelay);
}

void SPXPinSlider::hideTooltip() { fadePopupViewInAndOut(false); }

void SPXPinSlider::hidePin() {
    if (valuePopupView_) valuePopupView_->setHidden(true);
}

std::string SPXPinSlider::pinText() {
    if (auto source = dataSource_.lock()) {
        // A live data source may return no text for this value; the block or the plain number then
        // fills in.
        if (auto text = source->pinTextWithValueTrackingSlider(*this)) return *text;
    }
    if (dataSourceBlock_) return dataSourceBlock_(value());
    return std::to_string(roundedValue(value()));
}

void SPXPinSlider::positionAndUpdatePopupView() {
    if (!valuePopupView_) return;
    const Rect thumb = thumbRect();
    // The rectangle just above the thumb.
    const Rect above = thumb.offsetBy(-1.5f, -thumb.size.height);
    const std::string text = pinText();

    if (sliderStyle_ != 1) {
        // Negative insets enlarge the frame. With a zero pinFrameXYInset_ it grows by 8 points on
        // each side and 10 at top and bottom, so a 30 x 30 area becomes 46 x 50.
        valuePopupView_->setFrame(above.insetBy(pinFrameXYInset_.width - 8, pinFrameXYInset_.height - 10));
        valuePopupView_->textLabel()->setText(text);
        return;
    }

    // Must run before the label and the pin width are read, since it may replace both frames. It
    // returns early when the measured size is unchanged, so a first text measuring 0 x 0 creates
    // no pointer view; hence the null check below.
    valuePopupView_->remakePopupView(text);
    auto label = valuePopupView_->textLabel();
    Rect labelFrame = label->frame();
    labelFrame.origin.y = -6;
    label->setFrame(labelFrame);

    // Centre the body over the thumb, but keep it inside the window.
    const float pinWidth = valuePopupView_->sliderPin()->frame().size.width;
    // For a thumb 30 wide at x 50 and a pin 56 wide: 48.5 - 28 + 15 = 35.5.
    float x = above.origin.x - pinWidth / 2 + above.size.width / 2;
    if (auto window = this->window()) {
        // The window's edges are converted to slider coordinates, the space in which x and the
        // popup's frame are expressed.
        const float left = convertPoint_fromView({0, 0}, window.get()).x;
        const float right = convertPoint_fromView({window->bounds().size.width, 0}, window.get()).x;
        x = std::max(x, left);
        // Applied last, so the right edge wins when the pin is wider than the window, and the pin
        // then overhangs on the left.
        x = std::min(x, right - pinWidth);
    }
    // The inset is added after the clamp, so it also shifts a pin held at an edge. The pointer
    // lies inside the popup and must subtract this final x: with a thumb 30 wide at x 50 and
    // popupX 35.5, its x is 65 - 35.5 - 20.5 = 9, which puts its centre back at 65.
    const float popupX = x + pinFrameXYInset_.width;
    valuePopupView_->setFrame(Rect(popupX, above.origin.y + pinFrameXYInset_.height - 10, pinWidth, 35));

    // The pointer stays over the thumb's centre even when the body is held at an edge.
    if (auto pointer = valuePopupView_->centerImageView())
        pointer->setFrame(Rect(thumb.size.width / 2 + thumb.origin.x - popupX - 20.5f, -2.5f, 41, 35));
}

// Changes alpha only. pinShown_ is left to the callers, so it records whether the current or last
// touch showed the pin, not whether the pin is visible now.
void SPXPinSlider::fadePopupViewInAndOut(bool fadeIn) {
    std::weak_ptr<SPXPinPopupView> popup = valuePopupView_;
    if (!valuePopupView_) return;
    View::animateWithDuration_animations(kFadeDuration, [popup, fadeIn] {
        if (auto view = popup.lock()) view->setAlpha(fadeIn ? 1.0f : 0.0f);
    });
}

void SPXPinSlider::scheduleFadeOut(double delay) {
    // A weak reference lets the slider be destroyed while a fade is still queued.
    std::weak_ptr<SPXPinSlider> weak = std::static_pointer_cast<SPXPinSlider>(shared_from_this());
    RunLoop::main().performAfterDelay(this, kFadeOutSelector, [weak] {
        if (auto self = weak.lock()) self->fadePopupViewInAndOut(false);
    }, delay);
}

void SPXPinSlider::fadeOutAfterAutoDismissDelay() {
    if (autoDismissDelay_ != 0)
        scheduleFadeOut(autoDismissDelay_);
    else
        fadePopupViewInAndOut(false);
}

void SPXPinSlider::cancelScheduledFades() { RunLoop::main().cancelPreviousPerformRequests(this, kFadeOutSelector); }

// ---- Values and geometry ----

std::int32_t SPXPinSlider::adjustValue() const { return roundedValue(value()); }

SPXPinSlider::Rect SPXPinSlider::thumbRect() const {
    const Rect b = bounds();
    // Goes through the override below, so the pin's position and the thumb hit tests all include
    // the raised track.
    return thumbRectForBounds_trackRect_value(b, trackRectForBounds(b), value());
}

SPXPinSlider::Rect SPXPinSlider::thumbRectForBounds_trackRect_value(const Rect& bounds, const Rect& trackRect,
                                                                    float value) const {
    Rect track = trackRect;
    // An exact match: only a track at y 9 is moved, and other layouts keep the platform's thumb
    // position.
    if (track.origin.y == kRaisedTrackY) track.origin.y = kRaisedTrackYReplacement;
    return Slider::thumbRectForBounds_trackRect_value(bounds, track, value);
}

void SPXPinSlider::setEnabled(bool enabled) {
    // Only the look and the touches change; the control's enabled state is left as it is.
    setAlpha(enabled ? 1.0f : kDisabledAlpha);
    setUserInteractionEnabled(enabled);
}

bool SPXPinSlider::pointInside_withEvent(Point point, Event* event) {
    (void)event;
    return bounds().insetBy(-kTouchOutsetX, -kTouchOutsetY).contains(point);
}

// ---- Tracking ----

bool SPXPinSlider::beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    // The delegate is asked before any state changes, so a refused touch leaves the phase, the
    // queued fade and the pin as they were.
    auto delegate = delegate_.lock();
    if (delegate && !delegate->valueTrackingSlider_willBeginTrackingWithTouch_withEvent(*this, touch, event))
        return false;

    touchPhase_ = kTouchPhaseBegan;
    touchContinued_ = false;
    touchBeginPoint_ = touch.locationInView(this);
    // A fade queued by the previous touch would otherwise hide the pin in the middle of this drag.
    cancelScheduledFades();
    // Cleared for each accepted touch, so one that begins away from the thumb brings the pin up on
    // its first move.
    pinShown_ = false;

    if (thumbRect().insetBy(-kPinShowMargin, -kPinShowMargin).contains(touchBeginPoint_)) {
        positionAndUpdatePopupView();
        fadePopupViewInAndOut(true);
        pinShown_ = true;
    }
    return Slider::beginTrackingWithTouch_withEvent(touch, event);
}

bool SPXPinSlider::continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    auto delegate = delegate_.lock();
    if (delegate && !delegate->valueTrackingSlider_willContinueTrackingWithTouch_withEvent(*this, touch, event)) {
        fadeOutAfterAutoDismissDelay();
        return false;
    }

    // The platform updates the value first; the pin text and position below are computed from it.
    const bool tracking = Slider::continueTrackingWithTouch_withEvent(touch, event);
    touchPhase_ = kTouchPhaseMoved;
    // Marks the touch as a drag, so it does not count as a tap even if it ends where it began.
    touchContinued_ = true;
    positionAndUpdatePopupView();
    // Fades in once per touch instead of restarting the animation on every move.
    if (!pinShown_) {
        fadePopupViewInAndOut(true);
        pinShown_ = true;
    }
    return tracking;
}

void SPXPinSlider::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    touchPhase_ = kTouchPhaseEnded;
    // Comes before the tap check so that a pin shown by a mere tap on the thumb fades too.
    fadeOutAfterAutoDismissDelay();

    // A touch that stayed where it began is a tap: the tap recogniser handles it.
    if (!touchContinued_ && touch) {
        // Each axis is compared separately: from (10, 10), ending at (11, 9) is still a tap, while
        // (12, 10) is a normal end.
        const Point end = touch->locationInView(this);
        const bool stayed = std::fabs(end.x - touchBeginPoint_.x) <= kTapSlop &&
                            std::fabs(end.y - touchBeginPoint_.y) <= kTapSlop;
        if (stayed) return;
    }

    Slider::endTrackingWithTouch_withEvent(touch, event);
    touchContinued_ = false;
    if (auto delegate = delegate_.lock()) delegate->valueTrackingSlider_didEndTracking(*this, true);
}

void SPXPinSlider::cancelTrackingWithEvent(Event* event) {
    touchPhase_ = kTouchPhaseCancelled;
    fadeOutAfterAutoDismissDelay();
    Slider::cancelTrackingWithEvent(event);
    touchContinued_ = false;
    // The delegate gets the same end call as after a completed drag; only touchPhase_ tells the
    // two apart.
    if (auto delegate = delegate_.lock()) delegate->valueTrackingSlider_didEndTracking(*this, true);
}

// ---- Taps on the track ----

void SPXPinSlider::tapSlider(TapGestureRecognizer& recognizer) {
    const Point point = recognizer.locationInView(this);
    const Rect track = trackRectForBounds(bounds());
    // A tap on the thumb itself must not make the value jump.
    if (thumbRect().contains(point)) return;
    // The margin extends the track only vertically, so the tapped x stays within the track's width
    // and the fraction below within 0 to 1.
    if (!track.insetBy(0, -kTrackTapMargin).contains(point)) return;

    auto delegate = delegate_.lock();
    if (delegate && !delegate->valueTrackingSlider_didTapped(*this, recognizer)) return;

    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Changed || state == GestureRecognizerState::Ended) {
        touchPhase_ = kTouchPhaseEnded;
        // Sent before the value changes. Listeners that need the new value get it from the control
        // events below.
        if (delegate) delegate->valueTrackingSlider_didEndTracking(*this, true);
        if (track.size.width > 0) {
            // On a track starting at x 2 and 200 wide, a tap at x 52 gives 0.25; with a range of
            // -50 to 50 the value becomes -25.
            const float fraction = (point.x - track.minX()) / track.size.width;
            setValue_animated(minimumValue() + (maximumValue() - minimumValue()) * fraction, true);
        }
        if (!touchContinued_) sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
        sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }

    // When the touch itself already showed the pin, the end of tracking handles its fade.
    // Otherwise the pin appears briefly here, laid out after the value was set so that it follows
    // the new thumb position.
    if (!pinShown_) {
        positionAndUpdatePopupView();
        fadePopupViewInAndOut(true);
        scheduleFadeOut(kTapPinDismissDelay);
    }
}
