/*
 * Computes one key path's value for a moment and writes it to the presentation layer. The
 * subclass's valueAt supplies the basic value, then the repeat offset and the underlying value are
 * added if asked for. An empty key path, no progress or a nil value leaves the layer untouched.
 */
#include "platform/ui/PropertyAnimation.h"

#include "platform/ui/Layer.h"

namespace platform::ui {

void PropertyAnimation::copyPropertyState(const PropertyAnimation& other) {
    copyAnimationState(other);
    property_ = other.property_;
}

void PropertyAnimation::applyTo(Layer& presentation, double elapsed, double inheritedDuration) const {
    if (property_.keyPath.empty()) return;
    std::optional<Progress> progress = progressAt(elapsed, inheritedDuration);
    if (!progress) return;
    const AnimationValue underlying = presentation.valueForKeyPath(property_.keyPath);
    AnimationValue value = valueAt(*progress, underlying);
    if (value.isNil()) return;
    if (property_.cumulative && progress->iteration > 0) {
        Progress start{0, 0}, end{1, 0};
        AnimationValue step = AnimationValue::difference(valueAt(end, underlying), valueAt(start, underlying));
        // Running from 0 to 10, the step is 10; at iteration 2 a value of 3 becomes 20 + 3 = 23.
        AnimationValue offset = AnimationValue::times(step, progress->iteration);
        AnimationValue summed = AnimationValue::sum(offset, value);
        if (!summed.isNil()) value = summed;
    }
    if (property_.additive) {
        AnimationValue summed = AnimationValue::sum(underlying, value);
        // Values that cannot be summed give nil, and the unsummed value is then used.
        if (!summed.isNil()) value = summed;
    }
    presentation.applyPresentationValue(property_.keyPath, value);
}

}  // namespace platform::ui
