/*
 * Runs several animations on one clock: applyTo turns the group's own progress into a local time
 * and hands each child its elapsed time from that, with the group's duration as the inherited one.
 */
#include "platform/ui/AnimationGroup.h"

namespace platform::ui {

std::shared_ptr<AnimationGroup> AnimationGroup::animation() { return std::make_shared<AnimationGroup>(); }

std::shared_ptr<Animation> AnimationGroup::copy() const {
    auto group = std::make_shared<AnimationGroup>();
    group->copyAnimationState(*this);
    for (const auto& child : animations_)
        if (child) group->animations_.push_back(child->copy());
    return group;
}

void AnimationGroup::applyTo(Layer& presentation, double elapsed, double inheritedDuration) const {
    std::optional<Progress> progress = progressAt(elapsed, inheritedDuration);
    if (!progress) return;
    const double d = effectiveDuration(inheritedDuration);
    const double groupTime = progress->fraction * d;
    for (const auto& child : animations_) {
        if (!child) continue;
        // With d 4 and fraction 0.5, a child beginning at 0.5 gets 1.5.
        child->applyTo(presentation, groupTime - child->beginTime(), d);
    }
}

}  // namespace platform::ui
