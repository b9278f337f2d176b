// platform::ui::KeyframeAnimation: stands in for the phone's key-frame animation: one key path
// through a list of values.
// Reproduced: values; keyTimes (fractions 0..1, one per value, non-decreasing; when missing or of
//   the wrong count the values are spread evenly); timingFunctions, one per segment, applied
//   within each segment (the animation's own timing function, if any, first maps the overall
//   time); calculation modes linear, discrete (each value holds until the next key time) and paced
//   (treated as linear over evenly spread times).
// Left out: motion along a path (the phone's `path` property; no caller uses it).
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PropertyAnimation.h"

namespace platform::ui {

class KeyframeAnimation : public PropertyAnimation {
public:
    enum class CalculationMode { Linear, Discrete, Paced };

    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);

    const std::vector<AnimationValue>& values() const { return frames_.values; }
    void setValues(std::vector<AnimationValue> values) { frames_.values = std::move(values); }
    const std::vector<double>& keyTimes() const { return frames_.keyTimes; }
    void setKeyTimes(std::vector<double> keyTimes) { frames_.keyTimes = std::move(keyTimes); }
    const std::vector<std::shared_ptr<const MediaTimingFunction>>& timingFunctions() const {
        return frames_.timingFunctions;
    }
    void setTimingFunctions(std::vector<std::shared_ptr<const MediaTimingFunction>> functions) {
        frames_.timingFunctions = std::move(functions);
    }
    CalculationMode calculationMode() const { return frames_.mode; }
    void setCalculationMode(CalculationMode mode) { frames_.mode = mode; }

    std::shared_ptr<Animation> copy() const override;

protected:
    AnimationValue valueAt(const Progress& progress, const AnimationValue& underlying) const override;

private:
    struct Frames {
        std::vector<AnimationValue> values;
        std::vector<double> keyTimes;
        std::vector<std::shared_ptr<const MediaTimingFunction>> timingFunctions;
        CalculationMode mode = CalculationMode::Linear;
    };
    Frames frames_;
};

}  // namespace platform::ui
