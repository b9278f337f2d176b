// platform::ui::LayerAnimationEngine: drives the layers' animations on the main run loop.
// One timer on the main loop fires at the next start or end of any running animation (on the
// dispatch Clock, so a manual clock moves straight to it); at each firing the engine marks the
// animations that started or ended, removes the finished ones that are removed on completion,
// and tells their delegates and transactions. Animations removed early are reported on the
// loop's next turn with finished NO. Main thread only; layers are held weakly.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class Animation;
class Layer;
class TransactionCompletion;

// One animation on one layer.
struct LayerAnimationEntry {
    std::string key;
    std::shared_ptr<Animation> animation;
    double beginTime = 0;   // layer time of the animation's begin
    double duration = 0;    // what a duration of 0 stands for (the transaction's, when added)
    bool started = false;
    bool ended = false;
    std::vector<std::shared_ptr<TransactionCompletion>> completions;
};

class LayerAnimationEngine {
public:
    static LayerAnimationEngine& shared();

    // A layer gained an animation: watch it and reschedule.
    void watch(const std::shared_ptr<Layer>& layer);
    // Re-plans the timer (after a removal, a timing change or a clock change).
    void reschedule();
    // Reports an entry that left its layer before its end (finished NO) on the loop's next turn.
    static void reportRemoved(LayerAnimationEntry entry);

    // Whether a watched layer has an animation that has not ended (its picture moves).
    bool hasRunningAnimations() const;
    // Whether such an animation is on a layer that one of `roots` shows: the layer is in that
    // root's tree (through superlayers or as a mask) with no hidden layer on the way up. An
    // animation on a layer left out of every shown tree (a spinner still turning in a view that
    // was removed) moves nothing on screen.
    bool hasRunningAnimationsShownIn(const std::vector<const Layer*>& roots) const;

    // Forgets every watched layer and cancels the timer.
    void resetForTesting();

private:
    LayerAnimationEngine() = default;
    void tick();

    std::vector<std::weak_ptr<Layer>> layers_;
    std::shared_ptr<dispatch::Timer> timer_;
    double timerDate_ = 0;
};

}  // namespace platform::ui
