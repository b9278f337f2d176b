/*
 * Works out the animated value by choosing two end points from the from, to, by and underlying
 * values, then interpolating between them by the progress fraction. The choice is made anew in
 * each call, so an end taken from the underlying value follows it as it changes.
 */
#include "platform/ui/BasicAnimation.h"

namespace platform::ui {

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
    auto animation = std::make_shared<BasicAnimation>();
    animation->setKeyPath(std::move(keyPath));
    return animation;
}

// The base state and values_ are copied separately; a new field outside Values must be added here
// too, or copies lose it.
std::shared_ptr<Animation> BasicAnimation::copy() const {
    auto animation = std::make_shared<BasicAnimation>();
    animation->copyPropertyState(*this);
    animation->values_ = values_;
    return animation;
}

AnimationValue BasicAnimation::valueAt(const Progress& progress, const AnimationValue& underlying) const {
    const AnimationValue& from = values_.from;
    const AnimationValue& to = values_.to;
    const AnimationValue& by = values_.by;
    AnimationValue a, b;
    // Pairs are tested before single values and from with to comes first, so by is ignored when
    // the three are set. With by 10 and to 50 the ends are 40 and 50.
    if (!from.isNil() && !to.isNil()) {
        a = from;
        b = to;
    } else if (!from.isNil() && !by.isNil()) {
        a = from;
        b = AnimationValue::sum(from, by);
    } else if (!by.isNil() && !to.isNil()) {
        a = AnimationValue::difference(to, by);
        b = to;
    } else if (!from.isNil()) {
        a = from;
        b = underlying;
    } else if (!to.isNil()) {
        a = underlying;
        b = to;
    } else if (!by.isNil()) {
        a = underlying;
        b = AnimationValue::sum(underlying, by);
    } else {
        return underlying;
    }
    if (a.isNil()) a = underlying;
    if (b.isNil()) b = underlying;
    return AnimationValue::interpolate(a, b, progress.fraction);
}

}  // namespace platform::ui
