// platform::ui::BasicAnimation: stands in for the phone's basic animation: one key path from a
// value to a value.
// Reproduced: fromValue, toValue, byValue and the phone's rules for the ones left nil: from and
//   to; from and from + by; to - by and to; from and the current value; the current value and to;
//   current and current + by; with none, the current value throughout (an implicit animation
//   made by a layer always has its from value set). "Current value" is the model value with the
//   earlier animations of the layer applied.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/PropertyAnimation.h"

namespace platform::ui {

class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);

    const AnimationValue& fromValue() const { return values_.from; }
    void setFromValue(AnimationValue value) { values_.from = std::move(value); }
    const AnimationValue& toValue() const { return values_.to; }
    void setToValue(AnimationValue value) { values_.to = std::move(value); }
    const AnimationValue& byValue() const { return values_.by; }
    void setByValue(AnimationValue value) { values_.by = std::move(value); }

    std::shared_ptr<Animation> copy() const override;

protected:
    AnimationValue valueAt(const Progress& progress, const AnimationValue& underlying) const override;

private:
    struct Values {
        AnimationValue from, to, by;
    };
    Values values_;
};

}  // namespace platform::ui
