// platform::ui::AnimationDelegate: stands in for the phone's animation delegate: told when an
// animation starts and when it stops (finished NO when it was removed or replaced before its
// end). Called on the main thread; held weakly by the animation; both methods are optional.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>

namespace platform::ui {

class Animation;

class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(const std::shared_ptr<Animation>& animation) { (void)animation; }
    virtual void animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};

}  // namespace platform::ui
