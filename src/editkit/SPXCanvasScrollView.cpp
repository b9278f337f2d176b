/*
 * Extends a scroll view so that its own pan and pinch can be found, limited and switched. Each
 * lookup searches the attached recognisers on first use and caches what it finds, and the
 * touch-count and pinch controls work through those caches. Zooming to a point becomes a rectangle
 * that the base class zooms to. Touch delivery is answered by the gesture delegate, while the zoom
 * view and the zoom-end report belong to the separate scroll-view delegate.
 */
#include "editkit/SPXCanvasScrollView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"

using namespace platform::ui;

SPXCanvasScrollView::SPXCanvasScrollView(const Rect& frame) : ScrollView(frame) { setDelaysContentTouches(false); }

std::shared_ptr<PanGestureRecognizer> SPXCanvasScrollView::scrollPanGesture() {
    if (!scrollPan_) {
        // The loop runs on past a match, so with several pans each gets the one-touch limit and
        // the last is kept. If none is attached yet, the next call searches again.
        for (const auto& recognizer : gestureRecognizers()) {
            if (auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(recognizer)) {
                pan->setMinimumNumberOfTouches(1);
                pan->setMaximumNumberOfTouches(1);
                scrollPan_ = pan;
            }
        }
    }
    return scrollPan_;
}

std::shared_ptr<PinchGestureRecognizer> SPXCanvasScrollView::scrollPinchGesture() {
    if (!scrollPinch_) {
        for (const auto& recognizer : gestureRecognizers()) {
            if (auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(recognizer)) scrollPinch_ = pinch;
        }
    }
    return scrollPinch_;
}

std::uint32_t SPXCanvasScrollView::requiredNumberOfTouchesForScroll() {
    auto pan = scrollPanGesture();
    return pan ? static_cast<std::uint32_t>(pan->minimumNumberOfTouches()) : 0;
}

void SPXCanvasScrollView::setRequiredNumberOfTouchesForScroll(std::uint32_t count) {
    if (auto pan = scrollPanGesture()) {
        // Equal limits demand exactly this many fingers: 2 leaves one-finger drags to the content.
        // The lookup has already cached the pan, so its one-touch default cannot overwrite the
        // count later.
        pan->setMinimumNumberOfTouches(count);
        pan->setMaximumNumberOfTouches(count);
    }
}

void SPXCanvasScrollView::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    // Reaches just the recognisers attached now; one added later keeps its own state.
    for (const auto& recognizer : gestureRecognizers()) recognizer->setEnabled(enabled);
    // Setting the offset where it is stops a running scroll or deceleration.
    if (!enabled) setContentOffset_animated(contentOffset(), false);
}

void SPXCanvasScrollView::enablePinchGesture(bool enabled) {
    // Works on the cached pinch, so scrollPinchGesture() or its setter must have supplied one
    // first.
    if (scrollPinch_) scrollPinch_->setEnabled(enabled);
}

platform::graphics::Rect SPXCanvasScrollView::zoomRectForPoint_withScale(Point point, CGFloat scale) const {
    // A larger scale shows a smaller area: bounds of 320 x 480 at scale 2 around (100, 100) give
    // 160 x 240 at (20, -20). The origin is not clamped, and the scale must not be zero.
    const CGFloat width = bounds().size.width / scale;
    const CGFloat height = bounds().size.height / scale;
    return {{point.x - width / 2, point.y - height / 2}, {width, height}};
}

void SPXCanvasScrollView::zoomToPoint_withScale_animated_completionBlock(Point point, CGFloat scale, bool animated,
                                                                         std::function<void()> completion) {
    // Keeps zero out of the division and negative sizes out of the target; the completion does not
    // run.
    if (scale <= 0) return;
    const Rect target = zoomRectForPoint_withScale(point, scale);
    if (!animated) {
        zoomToRect_animated(target, false);
        return;
    }
    // The animation blocks hold the view weakly, so a pending zoom does not keep a closed canvas
    // alive. shared_from_this() needs the view to be owned by a shared_ptr.
    std::weak_ptr<SPXCanvasScrollView> weakSelf =
        std::static_pointer_cast<SPXCanvasScrollView>(shared_from_this());
    View::animateWithDuration_animations_completion(
        0.3,
        [weakSelf, target] {
            // Unanimated, because the enclosing block already supplies the animation.
            if (auto self = weakSelf.lock()) self->zoomToRect_animated(target, false);
        },
        [weakSelf, scale, completion = std::move(completion)](bool finished) {
            auto self = weakSelf.lock();
            if (!self || !finished) return;
            auto delegate = self->delegate();
            if (!delegate || !delegate->respondsToSelector("scrollViewDidEndZooming:withView:atScale:")) return;
            auto zoomView = delegate->viewForZoomingInScrollView(*self);
            delegate->scrollViewDidEndZooming_withView_atScale(*self, zoomView ? zoomView->get() : nullptr, scale);
            if (completion) completion();
        });
}

bool SPXCanvasScrollView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) {
    if (auto delegate = gestureDelegate()) {
        if (auto answer = delegate->gestureRecognizer_shouldReceiveTouch(recognizer, touch)) return *answer;
    }
    return true;
}

bool SPXCanvasScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    auto pinch = scrollPinchGesture();
    // Called for its side effect: a pan not yet looked up gets its one-touch limit before the
    // pinch begins.
    if (pinch && pinch.get() == &recognizer) scrollPanGesture();
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

bool SPXCanvasScrollView::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                                              GestureRecognizer&) {
    return true;
}

bool SPXCanvasScrollView::touchesShouldCancelInContentView(View&) {
    auto delegate = this->delegate();
    if (delegate && !isScrollEnabled()) {
        auto zoomView = delegate->viewForZoomingInScrollView(*this);
        // An engaged optional holding null means the delegate answered that nothing zooms. With
        // scrolling off as well, the content keeps its touches; an unanswered call falls through
        // to true.
        if (zoomView.has_value() && !*zoomView) return false;
    }
    return true;
}
