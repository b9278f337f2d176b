/*
 * Finds the two key values around the progress fraction and interpolates between them, or holds
 * one value in discrete mode. valueAt ignores the underlying value it is given. Key times that
 * don't fit are replaced in a local copy, so the stored ones stay as set.
 */
#include "platform/ui/KeyframeAnimation.h"

#include <vector>

namespace platform::ui {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
    auto animation = std::make_shared<KeyframeAnimation>();
    animation->setKeyPath(std::move(keyPath));
    return animation;
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    auto animation = std::make_shared<KeyframeAnimation>();
    animation->copyPropertyState(*this);
    animation->frames_ = frames_;
    return animation;
}

AnimationValue KeyframeAnimation::valueAt(const Progress& progress, const AnimationValue&) const {
    const auto& values = frames_.values;
    const std::size_t n = values.size();
    if (n == 0) return {};
    if (n == 1) return values.front();

    // Key times as given when they fit (one per value, or one more in discrete mode), else even.
    std::vector<double> times = frames_.keyTimes;
    bool usable = (times.size() == n || (frames_.mode == CalculationMode::Discrete && times.size() == n + 1)) &&
                  frames_.mode != CalculationMode::Paced;
    // The negated test also rejects NaN key times, which then fall back to even spacing.
    for (std::size_t i = 1; usable && i < times.size(); ++i)
        if (!(times[i] >= times[i - 1])) usable = false;
    if (!usable) {
        times.resize(n);
        // n is at least 2 here, so the divisor is never zero; three values get 0, 0.5 and 1.
        for (std::size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
    }

    const double f = progress.fraction;
    if (frames_.mode == CalculationMode::Discrete) {
        std::size_t index = 0;
        // Stops at n, so the extra closing key time is never read.
        for (std::size_t i = 0; i < n; ++i)
            if (times[i] <= f) index = i;
        return values[index];
    }
    if (f <= times.front()) return values.front();
    if (f >= times[n - 1]) return values[n - 1];
    // The last segment that starts at or before f, so a repeated key time jumps to the later value.
    std::size_t segment = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (times[i] <= f) segment = i;
    const double start = times[segment], end = times[segment + 1];
    // With times 0, 0.25, 1 and f = 0.4, segment 1 gives 0.15 / 0.75 = 0.2.
    double local = end > start ? (f - start) / (end - start) : 1.0;
    // A missing or null timing function leaves the segment linear.
    if (segment < frames_.timingFunctions.size() && frames_.timingFunctions[segment])
        local = frames_.timingFunctions[segment]->evaluate(local);
    return AnimationValue::interpolate(values[segment], values[segment + 1], local);
}

}  // namespace platform::ui
