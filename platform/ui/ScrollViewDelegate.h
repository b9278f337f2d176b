// platform::ui::ScrollViewDelegate: stands in for the phone's scroll view delegate
// (UIScrollViewDelegate). Held weakly by the scroll view; every method is optional and an absent
// answer is the phone's default.
//
// The calls come in the phone's order:
// - a drag: scrollViewWillBeginDragging, scrollViewDidScroll while the finger moves,
//   scrollViewWillEndDragging_withVelocity_targetContentOffset (velocity in points per
//   millisecond along the content offset; the target may be changed), then
//   scrollViewDidEndDragging_willDecelerate; when the content still moves,
//   scrollViewWillBeginDecelerating, scrollViewDidScroll per frame, scrollViewDidEndDecelerating;
// - setContentOffset_animated / scrollRectToVisible_animated: scrollViewDidScroll per frame, then
//   scrollViewDidEndScrollingAnimation;
// - zooming: scrollViewWillBeginZooming_withView, scrollViewDidZoom per change, and
//   scrollViewDidEndZooming_withView_atScale once the scale rests (after a pinch, and after an
//   animated setZoomScale or zoomToRect; a change without animation only reports DidZoom).
// Every change of the content offset, by a finger, an animation or a program, reports
// scrollViewDidScroll.
// Called on the main thread. Tests: tests/platform/ui/ScrollViewTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

class ScrollView;
class View;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }

    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // velocity: points per millisecond, positive towards larger offsets. targetContentOffset may
    // be changed; the deceleration then ends there.
    virtual void scrollViewWillEndDragging_withVelocity_targetContentOffset(ScrollView& scrollView,
                                                                          graphics::Point velocity,
                                                                          graphics::Point* targetContentOffset) {
        (void)scrollView;
        (void)velocity;
        (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView& scrollView, bool decelerate) {
        (void)scrollView;
        (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }

    // The view that zooms; nullopt when the delegate does not answer (no zooming either way).
    virtual std::optional<std::shared_ptr<View>> viewForZoomingInScrollView(ScrollView& scrollView) {
        (void)scrollView;
        return std::nullopt;
    }
    virtual void scrollViewWillBeginZooming_withView(ScrollView& scrollView, View* view) {
        (void)scrollView;
        (void)view;
    }
    virtual void scrollViewDidEndZooming_withView_atScale(ScrollView& scrollView, View* view, graphics::CGFloat scale) {
        (void)scrollView;
        (void)view;
        (void)scale;
    }

    // Asked before a scroll to the top (performScrollToTop); YES by default.
    virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) {
        (void)scrollView;
        return true;
    }
    virtual void scrollViewDidScrollToTop(ScrollView& scrollView) { (void)scrollView; }

    // Whether the delegate implements an optional method, by its selector
    // ("scrollViewDidEndZooming:withView:atScale:"), for callers that behave differently when it
    // does not. A delegate that implements such a method says so here; NO by default.
    virtual bool respondsToSelector(std::string_view selector) const {
        (void)selector;
        return false;
    }
};

}  // namespace platform::ui
