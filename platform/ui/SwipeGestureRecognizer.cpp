/*
 * Decides a swipe by comparing the fingers' present centre and time with those stored when the
 * last finger landed. Movement either recognises the gesture, fails it or leaves it undecided, and
 * lifting a finger fails what is still undecided. reset clears the stored start for the next
 * gesture.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace platform::ui {

SwipeGestureRecognizer::~SwipeGestureRecognizer() = default;

Point SwipeGestureRecognizer::centroid() const { return locationInView(nullptr); }

void SwipeGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    if (numberOfTouches() > touchesRequired_) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Taken again as further fingers land, so a two-finger swipe is measured from the centre of
    // both.
    start_ = centroid();
    startTime_ = timeOfTouches(touches, event);
}

void SwipeGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (numberOfTouches() != touchesRequired_) return;
    // Judged by when the fingers moved, not by when the loop got to the movement.
    if (timeOfTouches(touches, event) - startTime_ > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    Point p = centroid();
    CGFloat dx = p.x - start_.x, dy = p.y - start_.y;
    struct Way {
        unsigned bit;
        CGFloat along, across;
    };
    // y grows downwards, so up is -dy. For a right swipe, dx 60 with dy 20 passes (20 <= 30),
    // while dy 40 does not.
    const Way ways[] = {{kSwipeGestureRecognizerDirectionRight, dx, dy},
                        {kSwipeGestureRecognizerDirectionLeft, -dx, dy},
                        {kSwipeGestureRecognizerDirectionUp, -dy, dx},
                        {kSwipeGestureRecognizerDirectionDown, dy, dx}};
    for (const Way& way : ways) {
        if (!(direction_ & way.bit)) continue;
        if (way.along >= kMinimumDistance && std::fabs(way.across) <= way.along / 2) {
            setState(GestureRecognizerState::Recognized);
            return;
        }
    }
    // Far enough, but in no allowed direction; shorter movements stay undecided.
    if (std::max(std::fabs(dx), std::fabs(dy)) >= kMinimumDistance) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::reset() {
    start_ = {};
    startTime_ = 0;
}

}  // namespace platform::ui
