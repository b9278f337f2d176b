/*
 * Works out where an animation stands in time from its settings, and keeps its key-value storage
 * and copies. progressAt is the centre: it resolves the duration, takes the active length from
 * activeDurationInParentTime, turns elapsed parent time into local time by the speed, and folds
 * that into an iteration number and a fraction. It answers nullopt while the animation has no
 * effect, which an applyTo override must check before it writes a value.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Repeat counts this large (HUGE_VAL, FLT_MAX, infinity) mean "forever".
bool repeatsForever(float count) { return !(count < 1e30f); }

}  // namespace

std::shared_ptr<Animation> Animation::animation() { return std::make_shared<Animation>(); }

Animation::~Animation() = default;

void Animation::setValue_forKey(const foundation::Value& value, std::string_view key) {
    if (value.isNull()) {
        auto it = storage_.find(key);
        if (it != storage_.end()) storage_.erase(it);
        return;
    }
    storage_.insert_or_assign(std::string(key), value);
}

// The reference points into storage_ when the key is present, so it must not be kept past the
// key's removal.
const foundation::Value& Animation::valueForKey(std::string_view key) const {
    auto it = storage_.find(key);
    return it == storage_.end() ? foundation::Value::null() : it->second;
}

void Animation::copyAnimationState(const Animation& other) {
    timing_ = other.timing_;
    delegate_ = other.delegate_;
    storage_ = other.storage_;
}

// Makes a plain Animation, so a subclass has to override this to keep its own type and fields;
// copyAnimationState carries the shared part.
std::shared_ptr<Animation> Animation::copy() const {
    auto animation = std::make_shared<Animation>();
    animation->copyAnimationState(*this);
    return animation;
}

double Animation::effectiveDuration(double inherited) const {
    double d = timing_.duration > 0 ? timing_.duration : inherited;
    return std::isfinite(d) && d > 0 ? d : 0;
}

double Animation::activeDurationInParentTime(double inheritedDuration) const {
    const double d = effectiveDuration(inheritedDuration);
    const double iteration = d * (timing_.autoreverses ? 2 : 1);
    double active;
    // A repeatDuration wins over the count, even an endless one. Without it, duration 2 with
    // reversal, a count of 1.5 and speed 2 gives 4 * 1.5 = 6 local seconds, so 3 in the parent's
    // time.
    if (timing_.repeatDuration > 0) {
        active = timing_.repeatDuration;
    } else if (repeatsForever(timing_.repeatCount)) {
        return kInfinity;
    } else {
        active = iteration * (timing_.repeatCount > 0 ? timing_.repeatCount : 1);
    }
    if (!(timing_.speed > 0)) return kInfinity;
    return active / timing_.speed;
}

std::optional<Animation::Progress> Animation::progressAt(double elapsed, double inheritedDuration) const {
    const double d = effectiveDuration(inheritedDuration);
    const double iterationLength = d * (timing_.autoreverses ? 2 : 1);
    const double activeParent = activeDurationInParentTime(inheritedDuration);
    const double activeLocal =
        timing_.speed > 0 && std::isfinite(activeParent) ? activeParent * timing_.speed : kInfinity;
    const bool fillsBackwards = timing_.fillMode == FillMode::Backwards || timing_.fillMode == FillMode::Both;
    const bool fillsForwards = timing_.fillMode == FillMode::Forwards || timing_.fillMode == FillMode::Both;

    auto progressOfLocalTime = [&](double t, bool atEnd) {
        Progress p;
        // A zero duration leaves no iteration length to divide by, so the end value shows at once.
        if (!(iterationLength > 0)) {
            p.fraction = 1;
            return p;
        }
        double k = std::floor(t / iterationLength);
        // The end of the last iteration belongs to that iteration, not to the next one.
        if (atEnd && k > 0 && t - k * iterationLength < 1e-12) k -= 1;
        // With d 2, no reversal and a count of 2, the end t = 4 gives k = 2, stepped back to 1, so
        // u is 2 and the fraction 1 instead of 0.
        double u = t - k * iterationLength;
        if (timing_.autoreverses && u > d) u = 2 * d - u;
        double f = std::clamp(u / d, 0.0, 1.0);
        p.iteration = k;
        p.fraction = timing_.timingFunction ? timing_.timingFunction->evaluate(f) : f;
        return p;
    };

    const double tolerance = 1e-9;
    if (elapsed < -tolerance) {
        if (!fillsBackwards) return std::nullopt;
        return progressOfLocalTime(0, false);
    }
    // A paused (or reversed) animation stays at its time offset.
    const double speed = timing_.speed > 0 ? timing_.speed : 0;
    const double played = std::max(0.0, elapsed) * speed;
    if (std::isfinite(activeLocal) && played > activeLocal + tolerance) {
        if (!fillsForwards) return std::nullopt;
        return progressOfLocalTime(activeLocal, true);
    }
    // Within the tolerance of the end the final value still shows, whatever the fill mode.
    if (std::isfinite(activeLocal) && played >= activeLocal - tolerance) return progressOfLocalTime(activeLocal, true);
    double t = played + timing_.timeOffset;
    if (std::isfinite(activeLocal) && activeLocal > 0) t = std::fmod(t, activeLocal);
    return progressOfLocalTime(t, false);
}

void Animation::applyTo(Layer&, double, double) const {}

}  // namespace platform::ui
