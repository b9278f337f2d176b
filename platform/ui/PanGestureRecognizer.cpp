/*
 * Follows the fingers by their centroid in window space. The translation is not stored but read as
 * lastCentroid_ minus origin_, so setting it, or keeping it while fingers join or leave, is done
 * by moving origin_. Landing sets the zero point, movement updates centroid, speed and state, and
 * lifting ends the pan, fails it or carries on with the fingers left. A zero lastTime_, as reset
 * leaves it, marks a gesture not yet started.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

// A window-space vector in view's space (nullptr: the window's).
Point vectorInView(Point vector, const View* view) {
    if (!view) return vector;
    // Converting both ends and subtracting cancels the view's position and leaves its scale and
    // rotation. In a view drawn at twice its size, (10, 0) comes back as (5, 0).
    Point a = view->convertPoint_fromView({0, 0}, nullptr);
    Point b = view->convertPoint_fromView(vector, nullptr);
    return {b.x - a.x, b.y - a.y};
}

Point vectorFromView(Point vector, const View* view) {
    if (!view) return vector;
    Point a = view->convertPoint_toView({0, 0}, nullptr);
    Point b = view->convertPoint_toView(vector, nullptr);
    return {b.x - a.x, b.y - a.y};
}

bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

}  // namespace

PanGestureRecognizer::~PanGestureRecognizer() = default;

Point PanGestureRecognizer::centroid() const {
    const auto& list = touches();
    if (list.empty()) return lastCentroid_;
    CGFloat x = 0, y = 0;
    for (const auto& touch : list) {
        x += touch->windowLocation().x;
        y += touch->windowLocation().y;
    }
    auto n = static_cast<CGFloat>(list.size());
    return {x / n, y / n};
}

void PanGestureRecognizer::rebase() {
    // The centroid jumps when fingers join or leave: keep the translation where it was.
    Point translation{lastCentroid_.x - origin_.x, lastCentroid_.y - origin_.y};
    // The old translation must be read before this. With the origin at 0 and the centroid at 30, a
    // finger landing at 130 moves the centroid to 80 and the origin to 50, so the translation
    // stays 30.
    lastCentroid_ = centroid();
    origin_ = {lastCentroid_.x - translation.x, lastCentroid_.y - translation.y};
}

void PanGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    // Fingers beyond the maximum are not the pan's.
    for (const auto& touch : touches)
        if (numberOfTouches() > maximumTouches_) ignoreTouch_forEvent(touch, event);
    if (numberOfTouches() == touches.size() && state() == GestureRecognizerState::Possible &&
        lastTime_ == 0) {
        origin_ = lastCentroid_ = centroid();
        velocity_ = {};
    } else {
        // After reset the origin equals the last centroid, so a first landing that comes here
        // still starts at zero translation.
        rebase();
    }
    lastTime_ = lastEventTime_ = timeOfTouches(touches, event);
}

void PanGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    // The speed between the times the fingers were at the two places, however late they are read.
    const double now = timeOfTouches(touches, event);
    Point c = centroid();
    // Movements with the same time stamp keep the old speed; 12 points in 0.02 s give 600 points
    // per second.
    double dt = now - lastTime_;
    if (dt > 0) velocity_ = {static_cast<CGFloat>((c.x - lastCentroid_.x) / dt),
                             static_cast<CGFloat>((c.y - lastCentroid_.y) / dt)};
    lastCentroid_ = c;
    lastTime_ = lastEventTime_ = now;
    if (state() == GestureRecognizerState::Possible) {
        if (numberOfTouches() < minimumTouches_) return;
        // A move of (6, 8) is exactly 10 and begins the pan. The origin stays, so the translation
        // starts at those 10 points, not at zero.
        if (std::hypot(c.x - origin_.x, c.y - origin_.y) >= kHysteresis) setState(GestureRecognizerState::Began);
    } else if (isUnderWay(state())) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    lastEventTime_ = timeOfTouches(touches, event);
    // The lifting touches are still counted here; min keeps the unsigned subtraction from wrapping
    // round.
    std::size_t remaining = numberOfTouches() - std::min(numberOfTouches(), touches.size());
    if (isUnderWay(state())) {
        if (remaining < minimumTouches_) {
            setState(GestureRecognizerState::Ended);
            return;
        }
    } else if (remaining == 0) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Fingers remain: the centroid of the others carries on at the next movement.
    Point translation{lastCentroid_.x - origin_.x, lastCentroid_.y - origin_.y};
    // centroid() would still include the lifting fingers, so the others are averaged by hand.
    CGFloat x = 0, y = 0;
    std::size_t n = 0;
    for (const auto& touch : this->touches()) {
        bool ending = false;
        for (const auto& t : touches) ending = ending || t == touch;
        if (ending) continue;
        x += touch->windowLocation().x;
        y += touch->windowLocation().y;
        ++n;
    }
    if (n > 0) {
        lastCentroid_ = {x / n, y / n};
        origin_ = {lastCentroid_.x - translation.x, lastCentroid_.y - translation.y};
    }
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorInView({lastCentroid_.x - origin_.x, lastCentroid_.y - origin_.y}, view);
}

void PanGestureRecognizer::setTranslation_inView(Point translation, const View* view) {
    Point t = vectorFromView(translation, view);
    // The origin moves and the centroid stays: with the centroid at 80, a translation of 0 puts
    // the origin at 80.
    origin_ = {lastCentroid_.x - t.x, lastCentroid_.y - t.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocity_, view); }

void PanGestureRecognizer::reset() {
    origin_ = lastCentroid_;
    velocity_ = {};
    lastTime_ = 0;
    lastEventTime_ = 0;
}

}  // namespace platform::ui
