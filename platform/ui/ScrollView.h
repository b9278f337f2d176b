// platform::ui::ScrollView: stands in for the phone's scroll view (UIScrollView): a view whose
// bounds origin (the content offset) moves over a larger content, by a finger, by a program or by
// an animation, and whose content may zoom.
//
// Reproduced:
// - content size, offset and inset: the offset runs from (-left, -top) to
//   (content width + right - bounds width, content height + bottom - bounds height), never below
//   the start; negative insets are allowed; a program may set any offset;
// - dragging through the scroll view's own pan recogniser (panGestureRecognizer, visible in
//   gestureRecognizers): the content follows the finger, beyond the edges at half speed when it
//   bounces, not at all when it does not; an axis scrolls only when the content is larger than
//   the bounds on it (or alwaysBounce... is set); directional lock keeps a mostly straight drag
//   on one axis;
// - a simple inertial deceleration after the finger lifts: the speed falls by decelerationRate
//   per millisecond (0.998 normal, 0.99 fast) until the content rests, clamped to the edges (an
//   offset beyond an edge springs back); paging ends on a whole page (the bounds size), at most
//   one page from where the drag began;
// - animated offsets (setContentOffset_animated, scrollRectToVisible_animated) over 0.3 s;
// - zooming: the delegate's viewForZoomingInScrollView is scaled by a scale transform, between
//   minimumZoomScale and maximumZoomScale, by the own pinch recogniser (pinchGestureRecognizer)
//   around the fingers, or by setZoomScale / zoomToRect (animated or not); the content size
//   follows the zoomed view's frame; with bouncesZoom a pinch may go beyond the limits and the
//   scale springs back; the zoom's transform replaces any other the view had, the view keeping
//   the corner it has untransformed (a zoom back to 1 leaves it at its full-size place);
// - touch rules: with delaysContentTouches (YES) the content sees a touch only 0.15 s after it
//   began (or when it ends), so a quick drag never reaches it; once the content has seen a touch,
//   a drag scrolls only when canCancelContentTouches is YES and touchesShouldCancelInContentView
//   answers YES for the touched view (the default: YES unless the view is a control), and the
//   content then gets touchesCancelled; a touch that lands while the content moves stops it, and
//   neither the content's views nor their recognisers see that touch sequence (it selects,
//   opens and ticks nothing, however short);
// - the delegate calls in the order documented in ScrollViewDelegate.h; isTracking, isDragging,
//   isDecelerating, isZooming, isZoomBouncing.
// Time runs on the dispatch clock: every motion steps on a 60 Hz timer of the main run loop, so a
// ManualClock drives it in no real time. Each step goes through the virtual setContentOffset, so
// subclasses that override it see every change.
// Recognisers: the pan, the pinch and a touch-delay recogniser are made with the scroll view and
// attached on first use (any accessor, hit testing, joining a superview or window), because a
// view cannot hand itself out while it is constructed. The scroll view is their delegate: its
// gestureRecognizerShouldBegin and gestureRecognizer_shouldRecognizeSimultaneously... overrides
// carry the rules above; a subclass that overrides them calls the base to keep them.
// Left out: scroll indicators are not drawn (the flags and insets are kept), keyboard scrolling,
//   touchesShouldBegin_withEvent_inContentView (touches reach the content through the recognisers'
//   delivery; the hook is kept for subclasses but the platform does not ask it).
// Main thread only; the delegate is held weakly.
// Tests: tests/platform/ui/ScrollViewTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;

// The phone's scroll indicator styles (UIScrollViewIndicatorStyle).
enum class ScrollViewIndicatorStyle { Default = 0, Black = 1, White = 2 };

inline constexpr CGFloat kScrollViewDecelerationRateNormal = 0.998f;
inline constexpr CGFloat kScrollViewDecelerationRateFast = 0.99f;

// What an observer of a scroll view hears about (in place of the phone's key-value observing of
// "contentOffset", "contentSize", "frame" and "pan.state").
enum class ScrollViewObservedKey { ContentOffset, ContentSize, Frame, PanState };

class ScrollView : public View, public GestureRecognizerDelegate {
public:
    using KeyObserver = std::function<void(ScrollView& scrollView, ScrollViewObservedKey key)>;

    // The length of setContentOffset_animated's and the zoom animations' motion.
    static constexpr double kScrollAnimationDuration = 0.3;
    // How long a touch waits before the content sees it (delaysContentTouches).
    static constexpr double kContentTouchDelay = 0.15;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    // ---- Content ----
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Moves the content at once, without stopping a motion under way (each motion step uses it).
    virtual void setContentOffset(Point offset);
    // Without animation: stops any motion and moves at once. With animation: moves over
    // kScrollAnimationDuration, then tells the delegate scrollViewDidEndScrollingAnimation.
    void setContentOffset_animated(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    virtual void setContentInset(const EdgeInsets& inset);
    // Scrolls the least distance that shows rect (content space; clipped to the content).
    void scrollRectToVisible_animated(const Rect& rect, bool animated);
    // The smallest and largest offsets a finger can reach (see the class comment).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    // ---- Scrolling behaviour ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool isDirectionalLockEnabled() const { return directionalLockEnabled_; }
    void setDirectionalLockEnabled(bool enabled) { directionalLockEnabled_ = enabled; }
    CGFloat decelerationRate() const { return decelerationRate_; }
    // Clamped to [0.5, 0.9999].
    void setDecelerationRate(CGFloat rate);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrollsToTop) { scrollsToTop_ = scrollsToTop; }
    // What a tap on the status bar does: when scrollsToTop is YES and the delegate agrees, scrolls
    // to the top of the content with animation and tells the delegate scrollViewDidScrollToTop.
    // Answers whether it scrolls.
    bool performScrollToTop();

    // ---- Indicators (kept, not drawn) ----
    EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    virtual void setScrollIndicatorInsets(const EdgeInsets& insets);
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    ScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(ScrollViewIndicatorStyle style) { indicatorStyle_ = style; }
    void flashScrollIndicators() {}

    // ---- Touches reaching the content ----
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays);
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool cancels) { canCancelContentTouches_ = cancels; }
    // Kept for subclasses (see the class comment); YES.
    virtual bool touchesShouldBegin_withEvent_inContentView(const TouchSet& touches, Event* event, View& view);
    // Whether a drag may take over a touch the content view is tracking: YES unless view is a
    // control (a button keeps its touch).
    virtual bool touchesShouldCancelInContentView(View& view);
    // Whether a touch that lands on view waits kContentTouchDelay before view sees it (when
    // delaysContentTouches is YES); YES by default. Lists answer NO for their drag handles.
    virtual bool touchesShouldBeDelayedInContentView(View& view);

    // ---- State ----
    // A finger is on the content (from touch-down until it lifts).
    bool isTracking() const { return tracking_; }
    // A drag is under way.
    bool isDragging() const { return dragging_; }
    // The content moves on after a drag (including a spring back or a page settling).
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }

    // ---- Zooming ----
    CGFloat zoomScale() const { return zoomScale_; }
    // Clamped to the limits; zooms about the centre of the visible area.
    void setZoomScale(CGFloat scale);
    void setZoomScale_animated(CGFloat scale, bool animated);
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale);
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    // Zooms so that rect (in the zoom view's bounds space) fills the bounds as far as the scale
    // limits allow, centred where the content allows.
    void zoomToRect_animated(const Rect& rect, bool animated);
    // The delegate's zoom view (nullptr when it gives none).
    std::shared_ptr<View> zoomView();

    // ---- Gesture recognisers ----
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer();

    // ---- Observers (main thread) ----
    // Called after the content offset, the content size or the frame was set, and when the pan
    // recogniser began, ended or was cancelled (read its state()). Answers a token for removal.
    std::uint64_t addKeyObserver(KeyObserver observer);
    void removeKeyObserver(std::uint64_t token);

    // ---- Delegate ----
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- View ----
    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;
    std::shared_ptr<View> hitTest_withEvent(Point point, Event* event) override;
    void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) override;
    void willMoveToWindow(const std::shared_ptr<Window>& newWindow) override;

    // ---- GestureRecognizerDelegate (the own recognisers' rules; see the class comment) ----
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                             GestureRecognizer& other) override;

    // ---- Used by the platform ----
    // The content saw the touches of the current sequence (the delay is over).
    void noteContentTouchesDelivered() { contentTracking_ = true; }
    // A finger landed on the scroll view or its content (answers whether it stopped a motion,
    // which keeps the whole sequence from the content) / all fingers lifted.
    bool noteTouchDown();
    void noteTouchesEnded();

protected:
    // Called after every change of the content offset, before the delegate hears of it; the
    // default does nothing. Lists re-tile their cells here.
    virtual void contentOffsetDidChange() {}
    // The offset moved inside the reachable range.
    Point clampedOffset(Point offset) const;
    // Where a deceleration after a drag should end (before the delegate may change it); velocity
    // in points per second along the offset. The default keeps the proposal.
    virtual Point targetContentOffsetForDeceleration(Point proposed, Point velocity) {
        (void)velocity;
        return proposed;
    }
    // The current touch sequence began by stopping a motion (such a touch selects nothing).
    bool touchStoppedMotion() const { return touchStoppedMotion_; }

private:
    struct Motion;
    enum class MotionKind { ScrollAnimation, Deceleration, ZoomAnimation, ScrollToTop };

    void ensureRecognizers();
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    void beginDrag(PanGestureRecognizer& pan);
    void continueDrag(PanGestureRecognizer& pan);
    void endDrag(PanGestureRecognizer& pan, bool cancelled);
    Point pagingTarget(Point offset, Point velocity) const;
    Point decelerationTarget(Point offset, Point velocity) const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    // Zoom steps.
    void applyZoomScale(CGFloat scale);
    Point offsetKeeping(Point zoomViewPoint, Point boundsPosition, CGFloat scale);
    void endZooming();
    // Motions on the 60 Hz timer.
    // rate > 0: an exponential glide at that decay per millisecond; 0: ease in and out.
    void startMotion(MotionKind kind, Point toOffset, CGFloat toScale, double duration, CGFloat rate = 0);
    void stepMotion();
    void finishMotion(bool reachedEnd);
    void stopMotion();
    double decelerationDuration(CGFloat distance, CGFloat rate) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets scrollIndicatorInsets_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool directionalLockEnabled_ = false;
    bool scrollsToTop_ = true;
    bool showsHorizontalScrollIndicator_ = true;
    bool showsVerticalScrollIndicator_ = true;
    ScrollViewIndicatorStyle indicatorStyle_ = ScrollViewIndicatorStyle::Default;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    CGFloat decelerationRate_ = kScrollViewDecelerationRateNormal;

    CGFloat zoomScale_ = 1;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    bool bouncesZoom_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
    bool contentTracking_ = false;
    bool touchStoppedMotion_ = false;

    // Drag state.
    Point dragStartOffset_;
    double lastDragMoveTime_ = 0;
    int lockedAxis_ = -1;  // -1 none decided, 0 free, 1 horizontal only, 2 vertical only
    // Pinch state: the zoom view's point under the fingers, and the scale at the start.
    Point pinchAnchor_;
    Point pinchPosition_;  // the fingers' last place, from the visible top-left
    CGFloat pinchStartScale_ = 1;
    std::weak_ptr<View> zoomingView_;

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::shared_ptr<GestureRecognizer> touchDelay_;
    bool recognizersAttached_ = false;

    std::unique_ptr<Motion> motion_;
    std::shared_ptr<dispatch::Timer> motionTimer_;  // last: cancelled before the state it steps

private:
    void notifyKeyObservers(ScrollViewObservedKey key);
    std::vector<std::pair<std::uint64_t, KeyObserver>> keyObservers_;
    std::uint64_t nextKeyObserver_ = 1;
};

}  // namespace platform::ui
