// platform::ui::ViewAnimation: the machinery under the phone's view animations (the block and
// the old begin/commit forms declared on View): it collects the layer changes made while a block
// runs and turns them into layer animations on the main run loop's clock.
//
// Rules reproduced:
// - a change of alpha, frame, bounds, center, transform or background colour of a view (and of an
//   animatable property of a view's layer) inside a block animates from the old value (the model
//   value, or the value on screen with begin-from-current-state) to the new one; the model value
//   is the new one at once;
// - duration, delay (the old value shows during it), curve (ease-in-out by default; ease-in,
//   ease-out, linear), repeat and autoreverse, allow-user-interaction (without it, hit testing
//   skips the animated views until they finish), layout-subviews (layout runs inside the block);
// - a spring curve overshoots according to the damping ratio;
// - the completion runs once, on the main thread, when every animation of the block has ended:
//   finished YES when all ran to their end, NO when one was removed or replaced by a later
//   animation of the same property; a block that changed nothing (or ran with a duration of 0,
//   or with animations disabled) completes on the loop's next turn, after the delay, with YES;
// - keyframe blocks: each keyframe's changes animate over its share of the duration, linearly;
//   a property changed by several keyframes goes through each value in turn;
// - transitions of a view's content (cross-dissolve; flips and curls drawn as a cross-dissolve)
//   fade a picture of the old content out over the new.
// Main thread only. Tests: tests/platform/ui/ViewAnimationTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/View.h"

namespace platform::ui {

class Animation;
class Layer;
class MediaTimingFunction;

class ViewAnimation {
public:
    struct Parameters {
        double duration = 0.2;
        double delay = 0;
        unsigned options = 0;
        float repeatCount = 0;
        bool autoreverses = false;
        bool beginFromCurrentState = false;
        std::shared_ptr<const MediaTimingFunction> timingFunction;  // nullptr: from the options' curve
        std::string identifier;                                     // old-style blocks
        void* context = nullptr;
        View::DidStopHandler didStop;
    };

    // Runs animations as one block with the parameters; completion as described above.
    static void run(const Parameters& parameters, const View::Animations& animations, View::Completion completion);
    // Old-style blocks: the parameters of the innermost open block (nullptr when none is open).
    static void begin(std::string identifier, void* context);
    static Parameters* openParameters();
    static void commit();

    // True while a block's animations are being collected (and animations are enabled).
    static bool isCollecting();
    // A view is about to change key paths of its layer; the block (if any) remembers the values
    // they animate from.
    static void willChange(View& view, std::string_view keyPath);
    // The action for a direct change of a view's layer inside a block; nullptr outside one.
    static std::shared_ptr<Animation> actionForLayerChange(Layer& layer, std::string_view key);

    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const View::Animations& actions);

    // A timing function for the curve bits of the options.
    static std::shared_ptr<const MediaTimingFunction> timingFunctionForOptions(unsigned options);
    // A cross-dissolve of view's content over the duration (the old picture fades out).
    static void addContentTransition(View& view, const Parameters& parameters);

    // Forgets open blocks and pending completions (for tests).
    static void resetForTesting();
};

}  // namespace platform::ui
