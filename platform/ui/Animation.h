// platform::ui::Animation: stands in for the phone's animation base class (CAAnimation with its
// media-timing properties) and the animation delegate.
//
// Reproduced: duration (0 means the default: the enclosing transaction's duration, 0.25 s, at the
//   time the animation is added; inside a group, the group's duration), beginTime (0 means "when
//   added"; otherwise a time in the layer's time space, Clock::now() for a plain layer), speed,
//   timeOffset, repeatCount (HUGE_VAL, infinity or any count of 1e30 and more repeat forever;
//   fractions stop part-way), repeatDuration, autoreverses, fillMode, removedOnCompletion, the
//   timing function, the delegate (animationDidStart, animationDidStop_finished: finished is NO
//   when the animation is removed or replaced before its end) and open key-value storage
//   (setValue_forKey, e.g. "animationName").
// Differences from the phone, on purpose:
// - A layer keeps the very object given to addAnimation_forKey (the phone keeps a copy), so
//   "is the layer's animation under this key this very animation" holds both for the object the
//   caller made and for the one the delegate receives. Do not change an animation after adding it.
// - The delegate is held weakly (the phone retains it); owners outlive their animations here.
// Delegate calls are made on the main thread: the end of a finished animation from the main run
// loop's animation timer, the end of a removed one on the loop's next turn.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/MediaTimingFunction.h"

namespace platform::ui {

class Animation;
class Layer;

// The phone's fill modes (kCAFillModeRemoved, ...Forwards, ...Backwards, ...Both).
enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation : public foundation::Object {
public:
    // Where an animation stands at a time: the fraction of its current iteration after the
    // timing function (0..1; more or less for curves that overshoot) and the iteration number.
    struct Progress {
        double fraction = 0;
        double iteration = 0;
    };

    static std::shared_ptr<Animation> animation();
    ~Animation() override;

    // ---- Media timing ----
    double duration() const { return timing_.duration; }
    void setDuration(double duration) { timing_.duration = duration; }
    double beginTime() const { return timing_.beginTime; }
    void setBeginTime(double time) { timing_.beginTime = time; }
    float speed() const { return timing_.speed; }
    void setSpeed(float speed) { timing_.speed = speed; }
    double timeOffset() const { return timing_.timeOffset; }
    void setTimeOffset(double offset) { timing_.timeOffset = offset; }
    float repeatCount() const { return timing_.repeatCount; }
    void setRepeatCount(float count) { timing_.repeatCount = count; }
    double repeatDuration() const { return timing_.repeatDuration; }
    void setRepeatDuration(double duration) { timing_.repeatDuration = duration; }
    bool autoreverses() const { return timing_.autoreverses; }
    void setAutoreverses(bool autoreverses) { timing_.autoreverses = autoreverses; }
    FillMode fillMode() const { return timing_.fillMode; }
    void setFillMode(FillMode mode) { timing_.fillMode = mode; }
    bool isRemovedOnCompletion() const { return timing_.removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { timing_.removedOnCompletion = removed; }
    const std::shared_ptr<const MediaTimingFunction>& timingFunction() const { return timing_.timingFunction; }
    void setTimingFunction(std::shared_ptr<const MediaTimingFunction> function) {
        timing_.timingFunction = std::move(function);
    }

    std::shared_ptr<AnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AnimationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Open key-value storage; a null value removes the key.
    void setValue_forKey(const foundation::Value& value, std::string_view key);
    const foundation::Value& valueForKey(std::string_view key) const;

    // A new animation of the same class with the same settings (the delegate and storage too).
    virtual std::shared_ptr<Animation> copy() const;

    // ---- Timing arithmetic (used by layers and groups) ----
    // The duration used when duration() is 0: `inherited`.
    double effectiveDuration(double inherited) const;
    // Length of the whole active period in the parent's time (repeats and reversal included, speed
    // and offset applied); infinity for endless repeats or a speed of 0.
    double activeDurationInParentTime(double inheritedDuration) const;
    // Where the animation stands `elapsed` seconds (parent time) after its begin; nullopt while it
    // has no effect (before its begin or after its end without the fill mode asking for it).
    std::optional<Progress> progressAt(double elapsed, double inheritedDuration) const;

    // Applies this animation's value(s) to a presentation copy of a layer, `elapsed` seconds after
    // its begin. inheritedDuration resolves a duration of 0.
    virtual void applyTo(Layer& presentation, double elapsed, double inheritedDuration) const;

protected:
    struct Timing {
        double duration = 0;
        double beginTime = 0;
        float speed = 1;
        double timeOffset = 0;
        float repeatCount = 0;
        double repeatDuration = 0;
        bool autoreverses = false;
        FillMode fillMode = FillMode::Removed;
        bool removedOnCompletion = true;
        std::shared_ptr<const MediaTimingFunction> timingFunction;
    };
    void copyAnimationState(const Animation& other);

private:
    Timing timing_;
    std::weak_ptr<AnimationDelegate> delegate_;
    foundation::Dictionary storage_;
};

}  // namespace platform::ui
