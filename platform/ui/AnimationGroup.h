// platform::ui::AnimationGroup: stands in for the phone's animation group: several animations
// run together on one layer under one timing.
// Reproduced: the children run in the group's local time (after the group's own speed, offset,
//   repeats and timing function), each from its own beginTime; a child whose duration is 0 takes
//   the group's; children are clipped at the group's end, and the group's fill mode decides
//   whether the values at its end stay. Only the group's delegate and removedOnCompletion count;
//   those of the children are ignored, as on the phone.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Animation.h"

namespace platform::ui {

class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> animation();

    const std::vector<std::shared_ptr<Animation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<Animation>> animations) { animations_ = std::move(animations); }

    std::shared_ptr<Animation> copy() const override;
    void applyTo(Layer& presentation, double elapsed, double inheritedDuration) const override;

private:
    std::vector<std::shared_ptr<Animation>> animations_;
};

}  // namespace platform::ui
