#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureEnvironment.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;
// A lift faster than this (points per second) turns the page in its direction.
constexpr CGFloat kPagingVelocity = 300;
// The content rests once it is this close to its target.
constexpr CGFloat kRestDistance = 0.5;
// A glide is over once it moves less than a person sees: a quarter of a point a frame (half a
// window pixel at zoom 2). A tap after that chooses what it lands on instead of stopping a glide
// nobody sees any more.
constexpr CGFloat kRestSpeed = 0.25;
// A finger that has not moved for this long before it lifts has no speed.
constexpr double kStaleVelocityAge = 0.1;
// Beyond an edge the content follows the finger at this fraction of its movement.
constexpr CGFloat kRubberBandFactor = 0.5;

CGFloat clampValue(CGFloat value, CGFloat low, CGFloat high) { return std::max(low, std::min(value, high)); }

Point lerp(Point a, Point b, double p) {
    return {static_cast<CGFloat>(a.x + (b.x - a.x) * p), static_cast<CGFloat>(a.y + (b.y - a.y) * p)};
}

double easeInOut(double u) { return u < 0.5 ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3) / 2; }

// Past `edge` towards `raw`, moved at the rubber-band rate.
CGFloat rubberBand(CGFloat raw, CGFloat low, CGFloat high) {
    if (raw < low) return low + (raw - low) * kRubberBandFactor;
    if (raw > high) return high + (raw - high) * kRubberBandFactor;
    return raw;
}

}  // namespace

// The recogniser behind delaysContentTouches: it sees every touch of the scroll view and its
// content first. While it is possible the content sees nothing (delaysTouchesBegan); it fails
// (letting the held touches through) after kContentTouchDelay, when the touches end, or at once
// when the scroll view does not delay; a drag makes it recognise, which drops the held touches.
// A sequence whose first finger stopped moving content belongs to the scroll view alone, however
// short: the recogniser recognises at once and takes the touches from the content's views, and
// the content's own recognisers fail, so that nothing under the finger is selected, opened or
// ticked. The scroll view's own recognisers (a drag that goes on) and those of enclosing views
// are not affected.
class ScrollViewTouchDelayRecognizer final : public GestureRecognizer {
public:
    ScrollViewTouchDelayRecognizer() {
        setCancelsTouchesInView(false);
        setDelaysTouchesBegan(true);
    }
    void setOwner(std::weak_ptr<ScrollView> owner) { owner_ = std::move(owner); }
    ~ScrollViewTouchDelayRecognizer() override { cancelTimer(); }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override {
        (void)event;
        auto owner = owner_.lock();
        if (!sequenceStarted_ && owner) {
            sequenceStarted_ = true;
            if (owner->noteTouchDown() && state() == GestureRecognizerState::Possible) {
                swallowTouches();
                return;
            }
        }
        if (state() != GestureRecognizerState::Possible) return;
        bool delay = owner && owner->delaysContentTouches();
        for (const auto& touch : touches)
            if (owner && touch->view() && !owner->touchesShouldBeDelayedInContentView(*touch->view())) delay = false;
        if (!delay) {
            letTouchesThrough();
            return;
        }
        if (!timer_) {
            std::weak_ptr<foundation::Object> weak = weak_from_this();
            timer_ = dispatch::Timer::create(ScrollView::kContentTouchDelay, false, [weak] {
                auto self = std::static_pointer_cast<ScrollViewTouchDelayRecognizer>(weak.lock());
                if (!self) return;
                self->timer_.reset();
                if (self->state() == GestureRecognizerState::Possible) self->letTouchesThrough();
            });
            dispatch::RunLoop::main().addTimer(timer_);
        }
    }
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override {
        (void)event;
        if (state() == GestureRecognizerState::Possible && touches.size() >= numberOfTouches()) letTouchesThrough();
    }
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override {
        cancelTimer();
        GestureRecognizer::touchesCancelled_withEvent(touches, event);
    }
    void reset() override {
        cancelTimer();
        if (swallowing_) {
            swallowing_ = false;
            setCancelsTouchesInView(false);
        }
        if (sequenceStarted_) {
            sequenceStarted_ = false;
            if (auto owner = owner_.lock()) owner->noteTouchesEnded();
        }
    }
    // A drag took the touches: the content never sees the held ones.
    void takeTouches() {
        cancelTimer();
        if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Recognized);
    }
    bool canPreventGestureRecognizer(const GestureRecognizer& other) const override {
        (void)other;
        return false;
    }

private:
    void swallowTouches() {
        cancelTimer();
        // A person's tap that only stopped the content is said in the log like any touch dropped.
        foundation::log("ScrollView: a touch stopped the glide; the content does not get it");
        swallowing_ = true;
        setCancelsTouchesInView(true);
        setState(GestureRecognizerState::Recognized);
        // The content's recognisers stop whatever their delegates allow alongside others.
        auto owner = owner_.lock();
        if (!owner) return;
        for (const auto& other : GestureEnvironment::shared().recognizersSharingTouchesWith(*this)) {
            auto view = other->view();
            if (view && view != owner && view->isDescendantOfView(owner.get())) other->cancelOrFail();
        }
    }
    void letTouchesThrough() {
        cancelTimer();
        if (auto owner = owner_.lock()) owner->noteContentTouchesDelivered();
        setState(GestureRecognizerState::Failed);
    }
    void cancelTimer() {
        if (timer_) timer_->invalidate();
        timer_.reset();
    }

    std::weak_ptr<ScrollView> owner_;  // the scroll view that owns this recogniser
    std::shared_ptr<dispatch::Timer> timer_;
    bool sequenceStarted_ = false;
    bool swallowing_ = false;  // this sequence stopped a motion: the content never sees it
};

struct ScrollView::Motion {
    MotionKind kind;
    Point fromOffset;
    Point toOffset;
    CGFloat fromScale = 1;
    CGFloat toScale = 1;
    double start = 0;
    double duration = 0;
    CGFloat rate = 0;  // decelerations: the decay per millisecond; others ease in and out
};

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>();
    pinch_ = std::make_shared<PinchGestureRecognizer>();
    touchDelay_ = std::make_shared<ScrollViewTouchDelayRecognizer>();
}

ScrollView::~ScrollView() {
    if (motionTimer_) motionTimer_->invalidate();
}

// ---- Recognisers ----

void ScrollView::ensureRecognizers() {
    if (recognizersAttached_) return;
    auto self = std::static_pointer_cast<ScrollView>(weak_from_this().lock());
    if (!self) return;  // not owned yet: attached on the next use
    recognizersAttached_ = true;
    std::weak_ptr<ScrollView> weak = self;
    std::weak_ptr<GestureRecognizerDelegate> delegate = std::static_pointer_cast<GestureRecognizerDelegate>(self);
    static_cast<ScrollViewTouchDelayRecognizer&>(*touchDelay_).setOwner(weak);
    pan_->setDelegate(delegate);
    pinch_->setDelegate(delegate);
    pan_->addTarget_action(weak, "handlePan:", [weak](GestureRecognizer& recognizer) {
        if (auto scrollView = weak.lock()) scrollView->handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    pinch_->addTarget_action(weak, "handlePinch:", [weak](GestureRecognizer& recognizer) {
        if (auto scrollView = weak.lock()) scrollView->handlePinch(static_cast<PinchGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(touchDelay_);
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() {
    ensureRecognizers();
    return pan_;
}

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() {
    ensureRecognizers();
    return pinch_;
}

std::shared_ptr<View> ScrollView::hitTest_withEvent(Point point, Event* event) {
    ensureRecognizers();
    return View::hitTest_withEvent(point, event);
}

void ScrollView::willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {
    ensureRecognizers();
    View::willMoveToSuperview(newSuperview);
}

void ScrollView::willMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    ensureRecognizers();
    View::willMoveToWindow(newWindow);
}

void ScrollView::setDelaysContentTouches(bool delays) {
    ensureRecognizers();
    delaysContentTouches_ = delays;
}

bool ScrollView::noteTouchDown() {
    tracking_ = true;
    contentTracking_ = false;
    // A finger on moving content stops it where it is.
    touchStoppedMotion_ = motion_ && motion_->kind != MotionKind::ZoomAnimation;
    if (touchStoppedMotion_) stopMotion();
    return touchStoppedMotion_;
}

void ScrollView::noteTouchesEnded() {
    tracking_ = false;
    contentTracking_ = false;
    touchStoppedMotion_ = false;
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == pan_.get()) {
        if (!scrollEnabled_) return false;
        // A drag mostly along an axis this scroll view cannot scroll (its content no larger than
        // its bounds there, no alwaysBounce...) is not its drag: the pan fails, so that an
        // enclosing scroll view takes it, as the pager around a photo viewer's zoomable pages.
        const Point moved = pan_->translationInView(this);
        const CGFloat across = std::fabs(moved.x), along = std::fabs(moved.y);
        if (across > along && !canScrollHorizontally()) return false;
        if (along > across && !canScrollVertically()) return false;
        if (across == along && !canScrollHorizontally() && !canScrollVertically()) return false;
        if (!contentTracking_) return true;
        // The content already sees the touch: take it over only when allowed.
        for (const auto& touch : recognizer.touches()) {
            const auto& view = touch->view();
            if (!view || view.get() == this || !view->isDescendantOfView(this)) continue;
            if (!canCancelContentTouches_ || !touchesShouldCancelInContentView(*view)) return false;
        }
        return true;
    }
    if (&recognizer == pinch_.get()) return maximumZoomScale_ > minimumZoomScale_ && zoomView() != nullptr;
    return true;
}

bool ScrollView::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                     GestureRecognizer& other) {
    auto own = [this](const GestureRecognizer& r) {
        return &r == pan_.get() || &r == pinch_.get() || &r == touchDelay_.get();
    };
    return own(recognizer) && own(other);
}

bool ScrollView::touchesShouldBegin_withEvent_inContentView(const TouchSet& touches, Event* event, View& view) {
    (void)touches;
    (void)event;
    (void)view;
    return true;
}

bool ScrollView::touchesShouldBeDelayedInContentView(View& view) {
    (void)view;
    return true;
}

bool ScrollView::touchesShouldCancelInContentView(View& view) { return dynamic_cast<Control*>(&view) == nullptr; }

// ---- Content ----

void ScrollView::setContentSize(Size size) {
    ensureRecognizers();
    contentSize_ = size;
    notifyKeyObservers(ScrollViewObservedKey::ContentSize);
}

std::uint64_t ScrollView::addKeyObserver(KeyObserver observer) {
    const std::uint64_t token = nextKeyObserver_++;
    keyObservers_.emplace_back(token, std::move(observer));
    return token;
}

void ScrollView::removeKeyObserver(std::uint64_t token) {
    std::erase_if(keyObservers_, [token](const auto& entry) { return entry.first == token; });
}

void ScrollView::notifyKeyObservers(ScrollViewObservedKey key) {
    if (keyObservers_.empty()) return;
    // A copy: an observer may remove itself or others while it is told.
    const auto observers = keyObservers_;
    for (const auto& [token, observer] : observers) {
        const bool stillThere = std::any_of(keyObservers_.begin(), keyObservers_.end(),
                                            [token = token](const auto& entry) { return entry.first == token; });
        if (stillThere && observer) observer(*this, key);
    }
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    ensureRecognizers();
    contentInset_ = inset;
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets& insets) { scrollIndicatorInsets_ = insets; }

void ScrollView::setDecelerationRate(CGFloat rate) { decelerationRate_ = clampValue(rate, 0.5f, 0.9999f); }

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setBounds(const Rect& newBounds) {
    ensureRecognizers();
    const Point oldOrigin = bounds().origin;
    View::setBounds(newBounds);
    if (bounds().origin == oldOrigin) return;
    contentOffsetDidChange();
    notifyKeyObservers(ScrollViewObservedKey::ContentOffset);
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setFrame(const Rect& frame) {
    ensureRecognizers();
    View::setFrame(frame);
    notifyKeyObservers(ScrollViewObservedKey::Frame);
}

void ScrollView::setContentOffset_animated(Point offset, bool animated) {
    stopMotion();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    startMotion(MotionKind::ScrollAnimation, offset, zoomScale_, kScrollAnimationDuration);
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    const Size size = bounds().size;
    const Point low = minimumContentOffset();
    return {std::max(contentSize_.width + contentInset_.right - size.width, low.x),
            std::max(contentSize_.height + contentInset_.bottom - size.height, low.y)};
}

Point ScrollView::clampedOffset(Point offset) const {
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    return {clampValue(offset.x, low.x, high.x), clampValue(offset.y, low.y, high.y)};
}

bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal_ ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

void ScrollView::scrollRectToVisible_animated(const Rect& rect, bool animated) {
    const Rect content(0, 0, contentSize_.width, contentSize_.height);
    const Rect target = rect.intersection(content);
    if (target.isNull()) return;
    const Rect visible = bounds();
    Point offset = visible.origin;
    // The least movement per axis: bring the far edge in, then the near edge (which wins when the
    // rectangle is larger than the bounds).
    if (target.maxX() > visible.maxX()) offset.x = target.maxX() - visible.width();
    if (target.minX() < offset.x) offset.x = target.minX();
    if (target.maxY() > visible.maxY()) offset.y = target.maxY() - visible.height();
    if (target.minY() < offset.y) offset.y = target.minY();
    setContentOffset_animated(clampedOffset(offset), animated);
}

bool ScrollView::performScrollToTop() {
    if (!scrollsToTop_) return false;
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    stopMotion();
    startMotion(MotionKind::ScrollToTop, {contentOffset().x, -contentInset_.top}, zoomScale_, kScrollAnimationDuration);
    return true;
}

// ---- Dragging ----

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    const auto state = pan.state();
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended ||
        state == GestureRecognizerState::Cancelled || state == GestureRecognizerState::Failed)
        notifyKeyObservers(ScrollViewObservedKey::PanState);
    switch (pan.state()) {
    case GestureRecognizerState::Began:
        beginDrag(pan);
        break;
    case GestureRecognizerState::Changed:
        continueDrag(pan);
        break;
    case GestureRecognizerState::Ended:
        endDrag(pan, false);
        break;
    case GestureRecognizerState::Cancelled:
        endDrag(pan, true);
        break;
    default:
        break;
    }
}

void ScrollView::beginDrag(PanGestureRecognizer& pan) {
    if (!scrollEnabled_) return;
    stopMotion();
    static_cast<ScrollViewTouchDelayRecognizer&>(*touchDelay_).takeTouches();
    dragging_ = true;
    dragStartOffset_ = contentOffset();
    lastDragMoveTime_ = pan.lastTouchTimestamp();
    lockedAxis_ = -1;
    // The content moves from here on; the pan's first 10 points are not a jump.
    pan.setTranslation_inView({0, 0}, this);
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::continueDrag(PanGestureRecognizer& pan) {
    if (!dragging_ || zooming_) return;
    Point translation = pan.translationInView(this);
    if (directionalLockEnabled_) {
        if (lockedAxis_ < 0 && (std::fabs(translation.x) > 0 || std::fabs(translation.y) > 0)) {
            const CGFloat ax = std::fabs(translation.x);
            const CGFloat ay = std::fabs(translation.y);
            lockedAxis_ = ax > 2 * ay ? 1 : (ay > 2 * ax ? 2 : 0);
        }
        if (lockedAxis_ == 1) translation.y = 0;
        if (lockedAxis_ == 2) translation.x = 0;
    }
    lastDragMoveTime_ = pan.lastTouchTimestamp();
    Point raw = contentOffset();
    if (canScrollHorizontally()) raw.x = dragStartOffset_.x - translation.x;
    if (canScrollVertically()) raw.y = dragStartOffset_.y - translation.y;
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    Point offset;
    if (bounces_) {
        offset = {rubberBand(raw.x, low.x, high.x), rubberBand(raw.y, low.y, high.y)};
    } else {
        offset = clampedOffset(raw);
    }
    setContentOffset(offset);
}

void ScrollView::endDrag(PanGestureRecognizer& pan, bool cancelled) {
    if (!dragging_) return;
    dragging_ = false;
    const Point offset = contentOffset();
    // The finger's velocity turned into the offset's direction, per axis that scrolls.
    // A finger that rested before it lifted throws nothing. How long it rested is read from the
    // touches' own times: a main loop that got to the lift late has not made the finger rest.
    Point velocity;
    if (!cancelled && pan.lastTouchTimestamp() - lastDragMoveTime_ <= kStaleVelocityAge) {
        const Point fingers = pan.velocityInView(this);
        if (canScrollHorizontally()) velocity.x = -fingers.x;
        if (canScrollVertically()) velocity.y = -fingers.y;
        if (lockedAxis_ == 1) velocity.y = 0;
        if (lockedAxis_ == 2) velocity.x = 0;
    }
    Point target = pagingEnabled_ ? pagingTarget(offset, velocity) : decelerationTarget(offset, velocity);
    target = targetContentOffsetForDeceleration(target, velocity);
    const Point perMillisecond{velocity.x / 1000, velocity.y / 1000};
    if (auto d = delegate()) d->scrollViewWillEndDragging_withVelocity_targetContentOffset(*this, perMillisecond, &target);
    target = clampedOffset(target);
    const CGFloat distance = std::max(std::fabs(target.x - offset.x), std::fabs(target.y - offset.y));
    const bool decelerate = distance > kRestDistance;
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(*this, decelerate);
    if (!decelerate) {
        setContentOffset(target);
        return;
    }
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // A flick glides at the view's own rate; a page settling or a spring back is quick.
    const bool glide = !pagingEnabled_ && (velocity.x != 0 || velocity.y != 0) && clampedOffset(offset) == offset;
    const CGFloat rate = glide ? decelerationRate_ : kScrollViewDecelerationRateFast;
    startMotion(MotionKind::Deceleration, target, zoomScale_, decelerationDuration(distance, rate), rate);
}

Point ScrollView::decelerationTarget(Point offset, Point velocity) const {
    // Speed v decays as v * rate^ms: the content glides -v / (1000 ln rate) points further.
    const double reach = -1.0 / (1000.0 * std::log(static_cast<double>(decelerationRate_)));
    if (clampedOffset(offset) != offset) return clampedOffset(offset);  // beyond an edge: spring back
    return clampedOffset({static_cast<CGFloat>(offset.x + velocity.x * reach),
                          static_cast<CGFloat>(offset.y + velocity.y * reach)});
}

Point ScrollView::pagingTarget(Point offset, Point velocity) const {
    const Size page = bounds().size;
    auto axis = [](CGFloat position, CGFloat start, CGFloat speed, CGFloat length) -> CGFloat {
        if (length <= 0) return position;
        const double current = position / length;
        const double startPage = std::round(start / length);
        double target = std::round(current);
        if (speed > kPagingVelocity) target = std::floor(current) + 1;
        if (speed < -kPagingVelocity) target = std::ceil(current) - 1;
        target = std::clamp(target, startPage - 1, startPage + 1);
        return static_cast<CGFloat>(target * length);
    };
    return clampedOffset({axis(offset.x, dragStartOffset_.x, velocity.x, page.width),
                          axis(offset.y, dragStartOffset_.y, velocity.y, page.height)});
}

double ScrollView::decelerationDuration(CGFloat distance, CGFloat rate) const {
    // The time for an exponential glide to slow below kRestSpeed: its speed is the remaining
    // distance times the decay, so it rests once that distance falls below kRestSpeed over one
    // frame's decay (and never later than kRestDistance). The glide is scaled to reach its target
    // then, on a last step no larger than a slow frame's.
    if (distance <= kRestDistance) return kFrameInterval;
    const double decayPerFrame = -std::log(static_cast<double>(rate)) * 1000.0 * kFrameInterval;
    const double rest = std::max(static_cast<double>(kRestDistance), kRestSpeed / decayPerFrame);
    const double duration = std::log(rest / distance) / (1000.0 * std::log(static_cast<double>(rate)));
    return std::max(duration, 2 * kFrameInterval);
}

// ---- Zooming ----

std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate();
    if (!d) return nullptr;
    auto answer = d->viewForZoomingInScrollView(*this);
    return answer ? *answer : nullptr;
}

void ScrollView::setMinimumZoomScale(CGFloat scale) {
    ensureRecognizers();
    minimumZoomScale_ = scale;
}

void ScrollView::setMaximumZoomScale(CGFloat scale) {
    ensureRecognizers();
    maximumZoomScale_ = scale;
}

void ScrollView::applyZoomScale(CGFloat scale) {
    const CGFloat previous = zoomScale_;
    zoomScale_ = scale;
    auto view = zoomingView_.lock();
    if (!view) return;
    // Scale the zoom view about its frame's origin, and let the content follow its new size.
    // The zoom replaces the view's transform. A transform the scroll view did not set (a screen
    // shrinking its content for a tool) is not part of the zoom: the origin kept is then the one
    // the view has untransformed, so zooming back to 1 puts the view where it lies at full size
    // rather than where the foreign transform had moved its corner.
    Point origin = view->frame().origin;
    if (!(view->transform() == AffineTransform::makeScale(previous, previous))) {
        const Point center = view->center();
        const Size size = view->bounds().size;
        origin = {center.x - size.width / 2, center.y - size.height / 2};
    }
    view->setTransform(AffineTransform::makeScale(scale, scale));
    const Rect zoomed = view->frame();
    const Point center = view->center();
    view->setCenter({center.x + origin.x - zoomed.origin.x, center.y + origin.y - zoomed.origin.y});
    setContentSize(view->frame().size);
}

// The offset that puts zoomViewPoint (zoom view bounds space) at boundsPosition (distance from
// the visible top-left) once the scale is `scale`.
Point ScrollView::offsetKeeping(Point zoomViewPoint, Point boundsPosition, CGFloat scale) {
    auto view = zoomingView_.lock();
    if (!view) return contentOffset();
    const Point origin = view->frame().origin;
    const Point base = view->bounds().origin;
    return {origin.x + (zoomViewPoint.x - base.x) * scale - boundsPosition.x,
            origin.y + (zoomViewPoint.y - base.y) * scale - boundsPosition.y};
}

void ScrollView::setZoomScale(CGFloat scale) { setZoomScale_animated(scale, false); }

void ScrollView::setZoomScale_animated(CGFloat scale, bool animated) {
    auto view = zoomView();
    if (!view) return;
    zoomingView_ = view;
    scale = clampValue(scale, minimumZoomScale_, maximumZoomScale_);
    // Keep the content point at the centre of the visible area where it is.
    const Size size = bounds().size;
    const Point middle{size.width / 2, size.height / 2};
    const Point offset = contentOffset();
    const Point anchor = view->convertPoint_fromView({offset.x + middle.x, offset.y + middle.y}, this);
    const Point unclamped = offsetKeeping(anchor, middle, scale);
    stopMotion();
    if (animated) {
        // Clamp against the content size the target scale gives.
        const Size saved = contentSize_;
        contentSize_ = {view->bounds().size.width * scale, view->bounds().size.height * scale};
        const Point target = clampedOffset(unclamped);
        contentSize_ = saved;
        startMotion(MotionKind::ZoomAnimation, target, scale, kScrollAnimationDuration);
        return;
    }
    // Setting the scale it already has zooms nothing and tells the delegate nothing.
    const CGFloat before = zoomScale_;
    applyZoomScale(scale);
    setContentOffset(clampedOffset(unclamped));
    if (zoomScale_ == before) return;
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::zoomToRect_animated(const Rect& rect, bool animated) {
    auto view = zoomView();
    if (!view || rect.isEmpty()) return;
    zoomingView_ = view;
    const Size size = bounds().size;
    const CGFloat scale = clampValue(std::min(size.width / rect.width(), size.height / rect.height()),
                                     minimumZoomScale_, maximumZoomScale_);
    const Point center{rect.midX(), rect.midY()};
    const Point unclamped = offsetKeeping(center, {size.width / 2, size.height / 2}, scale);
    stopMotion();
    const Size saved = contentSize_;
    contentSize_ = {view->bounds().size.width * scale, view->bounds().size.height * scale};
    const Point target = clampedOffset(unclamped);
    contentSize_ = saved;
    if (animated) {
        startMotion(MotionKind::ZoomAnimation, target, scale, kScrollAnimationDuration);
        return;
    }
    applyZoomScale(scale);
    setContentOffset(target);
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
    const Point location = pinch.locationInView(this);
    const Point offset = contentOffset();
    const Point boundsPosition{location.x - offset.x, location.y - offset.y};
    switch (pinch.state()) {
    case GestureRecognizerState::Began: {
        auto view = zoomView();
        if (!view) return;
        stopMotion();
        zoomingView_ = view;
        zooming_ = true;
        pinchStartScale_ = zoomScale_;
        pinchAnchor_ = view->convertPoint_fromView(location, this);
        pinchPosition_ = boundsPosition;
        if (auto d = delegate()) d->scrollViewWillBeginZooming_withView(*this, view.get());
        break;
    }
    case GestureRecognizerState::Changed: {
        if (!zooming_) return;
        CGFloat scale = pinchStartScale_ * pinch.scale();
        if (bouncesZoom_) {
            // Beyond a limit the scale grows by the square root of the excess.
            if (scale > maximumZoomScale_) scale = maximumZoomScale_ * std::sqrt(scale / maximumZoomScale_);
            if (scale < minimumZoomScale_) scale = minimumZoomScale_ * std::sqrt(scale / minimumZoomScale_);
        } else {
            scale = clampValue(scale, minimumZoomScale_, maximumZoomScale_);
        }
        applyZoomScale(scale);
        pinchPosition_ = boundsPosition;
        const Point next = offsetKeeping(pinchAnchor_, boundsPosition, scale);
        setContentOffset(bounces_ ? next : clampedOffset(next));
        if (auto d = delegate()) d->scrollViewDidZoom(*this);
        break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        if (!zooming_) return;
        zooming_ = false;
        // A drag that goes on with the remaining finger starts from here.
        dragStartOffset_ = contentOffset();
        pan_->setTranslation_inView({0, 0}, this);
        const CGFloat scale = clampValue(zoomScale_, minimumZoomScale_, maximumZoomScale_);
        auto view = zoomingView_.lock();
        const Size saved = contentSize_;
        if (view) contentSize_ = {view->bounds().size.width * scale, view->bounds().size.height * scale};
        // Where the fingers last were (the lift itself carries no position).
        const Point target = clampedOffset(offsetKeeping(pinchAnchor_, pinchPosition_, scale));
        contentSize_ = saved;
        if (scale != zoomScale_ || target != contentOffset()) {
            zoomBouncing_ = true;
            startMotion(MotionKind::ZoomAnimation, target, scale, kScrollAnimationDuration);
            return;
        }
        endZooming();
        break;
    }
    default:
        break;
    }
}

void ScrollView::endZooming() {
    zoomBouncing_ = false;
    auto view = zoomingView_.lock();
    if (auto d = delegate()) d->scrollViewDidEndZooming_withView_atScale(*this, view.get(), zoomScale_);
}

// ---- Motions ----

void ScrollView::startMotion(MotionKind kind, Point toOffset, CGFloat toScale, double duration, CGFloat rate) {
    stopMotion();
    motion_ = std::make_unique<Motion>();
    motion_->kind = kind;
    motion_->rate = rate;
    motion_->fromOffset = contentOffset();
    motion_->toOffset = toOffset;
    motion_->fromScale = zoomScale_;
    motion_->toScale = toScale;
    motion_->start = dispatch::Clock::now();
    motion_->duration = std::max(duration, kFrameInterval);
    std::weak_ptr<foundation::Object> weak = weak_from_this();
    if (weak.expired()) {
        // Not owned by a shared_ptr: no timer can reach it, so the motion ends at once.
        finishMotion(true);
        return;
    }
    motionTimer_ = dispatch::Timer::create(kFrameInterval, true, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->stepMotion();
    });
    dispatch::RunLoop::main().addTimer(motionTimer_);
}

void ScrollView::stepMotion() {
    if (!motion_) return;
    const double u = (dispatch::Clock::now() - motion_->start) / motion_->duration;
    if (u >= 1) {
        finishMotion(true);
        return;
    }
    double p;
    if (motion_->rate > 0) {
        // The exponential glide, scaled so that it ends exactly at the target.
        const double msRate = std::log(static_cast<double>(motion_->rate)) * 1000.0;
        p = (1 - std::exp(msRate * u * motion_->duration)) / (1 - std::exp(msRate * motion_->duration));
    } else {
        p = easeInOut(u);
    }
    const bool zooms = motion_->kind == MotionKind::ZoomAnimation;
    if (zooms) applyZoomScale(static_cast<CGFloat>(motion_->fromScale + (motion_->toScale - motion_->fromScale) * p));
    setContentOffset(lerp(motion_->fromOffset, motion_->toOffset, p));
    if (zooms) {
        if (auto d = delegate()) d->scrollViewDidZoom(*this);
    }
}

void ScrollView::finishMotion(bool reachedEnd) {
    if (!motion_) return;
    const Motion motion = *motion_;
    motion_.reset();
    if (motionTimer_) motionTimer_->invalidate();
    motionTimer_.reset();
    if (!reachedEnd) return;
    // The last frame lands exactly on the target.
    const bool zooms = motion.kind == MotionKind::ZoomAnimation;
    if (zooms) applyZoomScale(motion.toScale);
    setContentOffset(motion.toOffset);
    if (zooms) {
        if (auto d = delegate()) d->scrollViewDidZoom(*this);
    }
    auto d = delegate();
    switch (motion.kind) {
    case MotionKind::ScrollAnimation:
        if (d) d->scrollViewDidEndScrollingAnimation(*this);
        break;
    case MotionKind::Deceleration:
        decelerating_ = false;
        if (d) d->scrollViewDidEndDecelerating(*this);
        break;
    case MotionKind::ZoomAnimation:
        endZooming();
        break;
    case MotionKind::ScrollToTop:
        if (d) d->scrollViewDidScrollToTop(*this);
        break;
    }
}

void ScrollView::stopMotion() {
    if (!motion_) return;
    const MotionKind kind = motion_->kind;
    finishMotion(false);
    if (kind == MotionKind::Deceleration) decelerating_ = false;
    if (kind == MotionKind::ZoomAnimation) zoomBouncing_ = false;
}

}  // namespace platform::ui
