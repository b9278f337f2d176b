/*
 * Plans and reports layer animations with one one-shot timer. reschedule() looks through the
 * watched layers for the earliest start or end still due, converts it from layer time to clock
 * time and arms the timer. tick() marks what is due, calls delegates and completions once it has
 * walked the entries, then calls reschedule() to plan the next firing. Both read the started and
 * ended flags of an entry to tell what it still waits for. watch() and reschedule() post
 * themselves to the main loop when called on another thread.
 */
#include "platform/ui/LayerAnimationEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"

namespace platform::ui {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Lets a firing that lands a rounding error before its target still count as on time.
constexpr double kTolerance = 1e-9;

// How fast a layer's time runs against the clock (the product of the speeds up its tree).
double timeRate(const Layer& layer) {
    double rate = 1;
    for (const Layer* l = &layer; l; ) {
        rate *= l->speed();
        std::shared_ptr<Layer> parent = l->superlayer();
        l = parent.get();
        if (!parent) break;
    }
    return rate;
}

// Completions get no finished flag, so an animation cut short counts for its transaction like one
// that ran out.
void notifyStop(const LayerAnimationEntry& entry, bool finished) {
    if (auto delegate = entry.animation->delegate()) delegate->animationDidStop_finished(entry.animation, finished);
    for (const auto& completion : entry.completions) completion->animationEnded();
}

}  // namespace

LayerAnimationEngine& LayerAnimationEngine::shared() {
    // Never deleted, so callbacks that run during exit still find a live engine.
    static LayerAnimationEngine* engine = new LayerAnimationEngine();
    return *engine;
}

void LayerAnimationEngine::watch(const std::shared_ptr<Layer>& layer) {
    if (!dispatch::isMainThread()) {
        // Held weakly, so the waiting call does not keep the layer alive.
        std::weak_ptr<Layer> weak = layer;
        dispatch::RunLoop::main().post([weak] {
            if (auto strong = weak.lock()) LayerAnimationEngine::shared().watch(strong);
        });
        return;
    }
    bool known = std::any_of(layers_.begin(), layers_.end(),
                             [&](const std::weak_ptr<Layer>& w) { return w.lock() == layer; });
    if (!known) layers_.push_back(layer);
    // Needed for a known layer too: its new animation may be due before the armed timer.
    reschedule();
}

void LayerAnimationEngine::reportRemoved(LayerAnimationEntry entry) {
    // A transition stopped early takes its old picture away at once.
    if (auto transition = std::dynamic_pointer_cast<Transition>(entry.animation)) transition->detachPicture();
    // The entry has left its layer; this copy keeps the animation and completions alive until the
    // posted call runs.
    auto shared = std::make_shared<LayerAnimationEntry>(std::move(entry));
    dispatch::RunLoop::main().post([shared] { notifyStop(*shared, false); });
}

void LayerAnimationEngine::reschedule() {
    if (!dispatch::isMainThread()) {
        dispatch::RunLoop::main().post([] { LayerAnimationEngine::shared().reschedule(); });
        return;
    }
    const double now = dispatch::Clock::now();
    double next = kNever;
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [](const std::weak_ptr<Layer>& w) { return w.expired(); }),
                  layers_.end());
    for (const auto& weak : layers_) {
        std::shared_ptr<Layer> layer = weak.lock();
        if (!layer || layer->animations_.empty()) continue;
        const double rate = timeRate(*layer);
        // At rate zero or below, layer time never moves forward to a target, and zero would divide
        // below. Such layers arm no timer, so a speed change needs a new reschedule().
        if (!(rate > 0)) continue;
        const double localNow = layer->currentLocalTime();
        for (const auto& entry : layer->animations_) {
            if (entry.ended) continue;
            // Not yet reported as started: wake at its begin (at once when that has passed).
            double target = entry.beginTime;
            if (entry.started) {
                double active = entry.animation->activeDurationInParentTime(entry.duration);
                if (!std::isfinite(active)) continue;
                target = entry.beginTime + active;
            }
            // With localNow 3, target 5 and rate 2, the wake is 1 second after now. A target
            // already passed gives now itself.
            next = std::min(next, now + std::max(0.0, (target - localNow) / rate));
        }
    }
    if (next == kNever) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    // A timer already set for this moment stays, so repeated calls do not replace it.
    if (timer_ && timer_->isValid() && std::fabs(timerDate_ - next) < kTolerance) return;
    if (timer_) timer_->invalidate();
    timerDate_ = next;
    timer_ = dispatch::Timer::create(std::max(0.0, next - now), false, [] { LayerAnimationEngine::shared().tick(); });
    timer_->setFireDate(next);
    dispatch::RunLoop::main().addTimer(timer_);
}

void LayerAnimationEngine::tick() {
    timer_.reset();
    struct Stop {
        LayerAnimationEntry entry;
    };
    std::vector<std::shared_ptr<Animation>> starts;
    std::vector<Stop> stops;
    // Copy the list: delegates may add animations to new layers while we report.
    std::vector<std::weak_ptr<Layer>> layers = layers_;
    for (const auto& weak : layers) {
        std::shared_ptr<Layer> layer = weak.lock();
        if (!layer) continue;
        const double localNow = layer->currentLocalTime();
        auto& entries = layer->animations_;
        // The index moves on only past entries that stay; after an erase the next entry has slid
        // into place i.
        for (std::size_t i = 0; i < entries.size();) {
            LayerAnimationEntry& entry = entries[i];
            if (entry.ended) {
                ++i;
                continue;
            }
            const double elapsed = localNow - entry.beginTime;
            if (!entry.started && elapsed >= -kTolerance) {
                entry.started = true;
                starts.push_back(entry.animation);
            }
            const double active = entry.animation->activeDurationInParentTime(entry.duration);
            // A late firing can start and end an entry in one pass: begin 1, active 0.25 and local
            // time 2 give elapsed 1, so it joins both lists. An infinite active duration never
            // ends here.
            if (entry.started && std::isfinite(active) && elapsed >= active - kTolerance) {
                entry.ended = true;
                if (entry.animation->isRemovedOnCompletion()) {
                    Layer::lockTree();
                    stops.push_back({std::move(entry)});
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                    Layer::unlockTree();
                    continue;
                }
                // Copied before the completions are cleared, so the report still reaches them.
                stops.push_back({entry});
                // Kept animations report their end once; their transactions are done with them.
                entry.completions.clear();
            }
            ++i;
        }
    }
    // Starts are told before stops, so an animation in both lists reports in order.
    for (const auto& animation : starts)
        if (auto delegate = animation->delegate()) delegate->animationDidStart(animation);
    for (const auto& stop : stops) notifyStop(stop.entry, true);
    // Comes after the callbacks so that animations they added are planned for too.
    reschedule();
}

// Looks only at ended, so animations that are paused or waiting for their begin count as running.
bool LayerAnimationEngine::hasRunningAnimations() const {
    for (const auto& weak : layers_) {
        auto layer = weak.lock();
        if (!layer) continue;
        for (const auto& entry : layer->animations_)
            if (!entry.ended) return true;
    }
    return false;
}

bool LayerAnimationEngine::hasRunningAnimationsShownIn(const std::vector<const Layer*>& roots) const {
    for (const auto& weak : layers_) {
        auto layer = weak.lock();
        if (!layer) continue;
        const bool running = std::any_of(layer->animations_.begin(), layer->animations_.end(),
                                         [](const LayerAnimationEntry& entry) { return !entry.ended; });
        if (!running) continue;
        // Up the tree to its root; a hidden layer on the way hides the animation with it.
        std::shared_ptr<Layer> at = layer;
        while (at && !at->isHidden()) {
            std::shared_ptr<Layer> up = at->superlayer();
            // A mask without a superlayer is followed through the layer it masks.
            if (!up) up = at->maskOwner_.lock();
            if (!up) break;
            at = std::move(up);
        }
        // The walk stops at a hidden layer or at the top, so the hidden test is repeated. Only
        // that last layer is compared with roots, by address.
        if (at && !at->isHidden() && std::find(roots.begin(), roots.end(), at.get()) != roots.end()) return true;
    }
    return false;
}

// Entries stay on their layers and no delegate is told; a layer is followed again after its next
// watch().
void LayerAnimationEngine::resetForTesting() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    layers_.clear();
}

}  // namespace platform::ui
