/*
 * Turns property changes made inside an animation block into layer animations and reports when
 * they have stopped. Opening a block pushes it on a stack; while the caller's code runs,
 * willChange notes the old values in the innermost block. Closing pops the block, compares the old
 * values with what the layers now hold, and animates those that differ, counted by one shared
 * group. The group calls the completion once its count is back to zero, or after the delay if
 * nothing animated. A global switch turns animating off while the changes themselves still take
 * effect. Transitions instead fade out a picture of the old content laid over the new.
 */
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Screenshot.h"

namespace platform::ui {

namespace {

// The animations made by one block; calls the completion once they have all stopped.
class Group : public AnimationDelegate, public std::enable_shared_from_this<Group> {
public:
    View::Completion completion;
    View::DidStopHandler didStop;
    std::string identifier;
    void* context = nullptr;
    double delay = 0;
    // Views whose blocking count this group raised by one; finish lowers it again for those still
    // alive.
    std::vector<std::weak_ptr<View>> blocked;
    // Animations added but not yet stopped. It is raised before an animation is handed over and
    // lowered in animationDidStop_finished.
    int pending = 0;
    // Stays true only while the stops reported so far were full runs; one interrupted animation
    // makes the completion receive false. With no animations at all it is true.
    bool finished = true;
    // Set once the block has closed. Until then a count of zero means nothing, because the block
    // may still add animations.
    bool committed = false;
    bool done = false;

    void animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool didFinish) override;
    void commit();
    void finish();
};

// Owns the groups between commit and finish, so that a group outlives the block that made it while
// its animations run.
std::set<std::shared_ptr<Group>>& liveGroups() {
    static std::set<std::shared_ptr<Group>> groups;
    return groups;
}

// The value a property had before the block first touched it. The end value is not stored;
// addAnimations reads it from the layer when the block closes.
struct Change {
    std::weak_ptr<Layer> layer;
    std::string keyPath;
    AnimationValue from;
};

struct Block {
    ViewAnimation::Parameters parameters;
    std::vector<Change> changes;
    // Views changed in this block, without duplicates, for the layout pass that the LayoutSubviews
    // option asks for.
    std::vector<std::weak_ptr<View>> views;
    std::shared_ptr<Group> group;
    bool collects = true;  // transitions change their content without animating it
};

// A stack whose last element is the innermost block. A reference to an element holds only until
// the next push or pop, since the vector may move its contents.
std::vector<Block>& openBlocks() {
    static std::vector<Block> blocks;
    return blocks;
}

bool& animationsEnabled() {
    static bool enabled = true;
    return enabled;
}

void Group::animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool didFinish) {
    (void)animation;
    finished = finished && didFinish;
    --pending;
    // An animation can stop while its block is still open. The count may then reach zero here
    // without finishing, and commit takes care of the completion instead.
    if (pending <= 0 && committed) finish();
}

// Closes the group to new animations and makes liveGroups its owner. With animations pending, the
// last one to stop calls finish. Otherwise a run loop callback does, and that holds the group only
// weakly, so a group dropped in the meantime is not called.
void Group::commit() {
    committed = true;
    liveGroups().insert(shared_from_this());
    if (pending > 0) return;
    // Nothing animates: the completion still comes on a later turn, after the delay.
    std::weak_ptr<Group> weak = shared_from_this();
    dispatch::RunLoop::main().performAfterDelay(this, "viewAnimationCompletion", [weak] {
        if (auto self = weak.lock()) self->finish();
    }, std::max(0.0, delay));
}

void Group::finish() {
    if (done) return;
    done = true;
    // Erasing the group from liveGroups may drop the last other reference, so this one keeps it
    // alive until the handlers below have returned.
    auto self = shared_from_this();
    for (const auto& weak : blocked)
        if (auto view = weak.lock()) view->noteBlockingAnimation(-1);
    blocked.clear();
    liveGroups().erase(self);
    // The handlers come last, when the views are released and the group is marked done, so a
    // handler that starts a new animation or causes another stop finds this group already closed.
    if (completion) completion(finished);
    if (didStop) didStop(identifier, finished, context);
}

// Builds an animation with the block's timing but no values, delegate or key; the callers add
// those. An explicit timing function, such as the spring's, wins over the curve in the options.
std::shared_ptr<BasicAnimation> makeAnimation(const ViewAnimation::Parameters& p, Layer& layer,
                                              const std::string& keyPath) {
    auto animation = BasicAnimation::animationWithKeyPath(keyPath);
    animation->setDuration(p.duration);
    animation->setTimingFunction(p.timingFunction ? p.timingFunction : ViewAnimation::timingFunctionForOptions(p.options));
    if (p.delay > 0) {
        // The begin time is in the layer's own time, so the clock's time is converted before the
        // delay is added.
        animation->setBeginTime(layer.convertTime_fromLayer(dispatch::Clock::now(), nullptr) + p.delay);
        // The layer already holds its new value during the delay. Filling backwards shows the
        // start value until the animation begins; without it the view would jump to the end and
        // back.
        animation->setFillMode(FillMode::Backwards);
    }
    // The repeat option means without end and wins over a repeat count. A count of zero or less
    // leaves the animation's own default.
    if (p.options & kViewAnimationOptionRepeat)
        animation->setRepeatCount(HUGE_VALF);
    else if (p.repeatCount > 0)
        animation->setRepeatCount(p.repeatCount);
    animation->setAutoreverses(p.autoreverses || (p.options & kViewAnimationOptionAutoreverse));
    return animation;
}

// Raises the view's blocking count at most once per group, however many of its properties animate,
// because finish lowers it just once. The AllowUserInteraction option skips this altogether.
void blockInteraction(Block& block, View& view) {
    if (block.parameters.options & kViewAnimationOptionAllowUserInteraction) return;
    for (const auto& weak : block.group->blocked)
        if (weak.lock().get() == &view) return;
    auto shared = std::static_pointer_cast<View>(view.shared_from_this());
    view.noteBlockingAnimation(1);
    block.group->blocked.push_back(shared);
}

// Gives the block a new group and copies the parameters known so far. commitBlock copies them
// again, since the begin/commit setters may change them while the block is open.
Block makeBlock(const ViewAnimation::Parameters& parameters) {
    Block block;
    block.parameters = parameters;
    block.group = std::make_shared<Group>();
    block.group->delay = parameters.delay;
    block.group->didStop = parameters.didStop;
    block.group->identifier = parameters.identifier;
    block.group->context = parameters.context;
    return block;
}

// Turns a block's recorded changes into animations counted by its group. Keyframes give their
// animations keys of their own (so one keyframe does not replace another of the same property)
// and only the first keyframe of a property shows its start value before it begins.
void addAnimations(Block& block, const std::string& keySuffix, std::set<std::string>* animatedBefore) {
    const auto& p = block.parameters;
    // Without animations the layers simply keep their new values. The group's count is not raised
    // here, so its completion can still come through commit.
    if (p.duration <= 0 || !animationsEnabled()) return;
    auto group = block.group;
    for (const auto& change : block.changes) {
        auto layer = change.layer.lock();
        if (!layer) continue;
        // Read only now, so several changes of one property become one animation. Opacity going
        // from 1 to 0.5 and then to 0 in a block animates straight from 1 to 0.
        AnimationValue to = layer->valueForKeyPath(change.keyPath);
        // A property that ended where it started gets no animation and does not hold back the
        // completion.
        if (to == change.from) continue;
        auto animation = makeAnimation(p, *layer, change.keyPath);
        animation->setFromValue(change.from);
        animation->setToValue(to);
        animation->setDelegate(group);
        if (animatedBefore) {
            // The layer's address keeps equal key paths on different layers apart. When a second
            // keyframe changes the same property, the insert fails and the backwards fill is taken
            // away; otherwise its start value would cover the first keyframe while that one runs.
            std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(layer.get())) + change.keyPath;
            if (!animatedBefore->insert(id).second) animation->setFillMode(FillMode::Removed);
        }
        // Counted before the animation is added, so that a stop reported at once cannot bring the
        // count below zero.
        ++group->pending;
        layer->addAnimation_forKey(animation, change.keyPath + keySuffix);
        if (View* view = View::viewForLayer(*layer)) blockInteraction(block, *view);
    }
}

// Adds the block's animations and hands the completion to its group.
void commitBlock(Block block, View::Completion completion) {
    auto group = block.group;
    group->completion = std::move(completion);
    const auto& p = block.parameters;
    group->didStop = p.didStop;
    group->identifier = p.identifier;
    group->context = p.context;
    group->delay = p.delay;
    addAnimations(block, "", nullptr);
    group->commit();
}

// The keyframe block being collected (animateKeyframesWithDuration), with the properties its
// keyframes have animated so far.
struct KeyframeState {
    // A keyframe is accepted only when the stack has exactly this size, that is, directly inside
    // the keyframe block and not inside another block nested in it.
    std::size_t depth = 0;  // openBlocks() size while its animations run
    std::set<std::string> animated;
    // Numbers the keyframes to make their key suffixes: "#keyframe1", "#keyframe2" and so on.
    int count = 0;
};

std::vector<KeyframeState>& keyframeStates() {
    static std::vector<KeyframeState> states;
    return states;
}

}  // namespace

std::shared_ptr<const MediaTimingFunction> ViewAnimation::timingFunctionForOptions(unsigned options) {
    using Name = MediaTimingFunction::Name;
    // The curve sits in bits 16 to 19. Options of 0x20000 give 2, an ease-out; 0 and values above
    // 3 fall back to ease-in-ease-out.
    switch ((options >> 16) & 0xF) {
        case 1: return MediaTimingFunction::functionWithName(Name::EaseIn);
        case 2: return MediaTimingFunction::functionWithName(Name::EaseOut);
        case 3: return MediaTimingFunction::functionWithName(Name::Linear);
        default: return MediaTimingFunction::functionWithName(Name::EaseInEaseOut);
    }
}

// Opens a block, runs the caller's changes at once and commits. The changes are in the layers when
// this returns; only their display is animated.
void ViewAnimation::run(const Parameters& parameters, const View::Animations& animations, View::Completion completion) {
    Block block = makeBlock(parameters);
    // The option is folded into the flag because willChange and actionForLayerChange look only at
    // the flag.
    block.parameters.beginFromCurrentState =
        parameters.beginFromCurrentState || (parameters.options & kViewAnimationOptionBeginFromCurrentState);
    openBlocks().push_back(std::move(block));
    if (animations) animations();
    if (parameters.options & kViewAnimationOptionLayoutSubviews) {
        for (const auto& weak : openBlocks().back().views)
            if (auto view = weak.lock()) view->layoutIfNeeded();
    }
    Block finished = std::move(openBlocks().back());
    openBlocks().pop_back();
    commitBlock(std::move(finished), std::move(completion));
}

// Leaves a block open across calls until commit. The setters on View change its parameters
// meanwhile, and since addAnimations reads them at commit, a duration set after the changes still
// applies to them.
void ViewAnimation::begin(std::string identifier, void* context) {
    Parameters parameters;
    parameters.identifier = std::move(identifier);
    parameters.context = context;
    openBlocks().push_back(makeBlock(parameters));
}

// Parameters of the innermost open block, or null if there is none, in which case the setters on
// View do nothing. Use the pointer at once: opening or closing a block can make it invalid.
ViewAnimation::Parameters* ViewAnimation::openParameters() {
    if (openBlocks().empty()) return nullptr;
    return &openBlocks().back().parameters;
}

void ViewAnimation::commit() {
    if (openBlocks().empty()) {
        foundation::log("View: commitAnimations without beginAnimations is ignored");
        return;
    }
    Block block = std::move(openBlocks().back());
    openBlocks().pop_back();
    // A begin/commit block has no completion; it reports through the didStop handler, with its
    // identifier and context.
    commitBlock(std::move(block), nullptr);
}

// Only the innermost block counts. A transition that does not collect therefore also keeps its
// changes out of a collecting block around it.
bool ViewAnimation::isCollecting() {
    return animationsEnabled() && !openBlocks().empty() && openBlocks().back().collects;
}

// Must be called before the property changes, because it reads the old value from the layer. The
// first call for a layer and key path in a block wins; later ones return early, so the start value
// is not overwritten by an intermediate one.
void ViewAnimation::willChange(View& view, std::string_view keyPath) {
    if (!isCollecting()) return;
    Block& block = openBlocks().back();
    const auto& layer = view.layer();
    if (std::none_of(block.views.begin(), block.views.end(), [&](const auto& w) { return w.lock().get() == &view; }))
        block.views.push_back(std::static_pointer_cast<View>(view.shared_from_this()));
    for (const auto& change : block.changes)
        if (change.layer.lock() == layer && change.keyPath == keyPath) return;
    // Starting from the current state takes the value now on screen, so an animation that replaces
    // a running one goes on from there and does not jump to the model value.
    AnimationValue from = block.parameters.beginFromCurrentState ? layer->presentationValueForKeyPath(keyPath)
                                                                 : layer->valueForKeyPath(keyPath);
    block.changes.push_back(Change{layer, std::string(keyPath), std::move(from)});
}

// For a layer change that asks for its animation directly. Call it before the change, as it reads
// the old value; no end value is set. The animation counts as pending as soon as it is returned,
// so the caller must add it to the layer, or its stop never comes and the group waits for good.
std::shared_ptr<Animation> ViewAnimation::actionForLayerChange(Layer& layer, std::string_view key) {
    if (!isCollecting()) return nullptr;
    Block& block = openBlocks().back();
    if (block.parameters.duration <= 0) return nullptr;
    auto animation = makeAnimation(block.parameters, layer, std::string(key));
    animation->setFromValue(block.parameters.beginFromCurrentState ? layer.presentationValueForKeyPath(key)
                                                                   : layer.valueForKeyPath(key));
    animation->setDelegate(block.group);
    ++block.group->pending;
    if (View* view = View::viewForLayer(layer)) blockInteraction(block, *view);
    return animation;
}

void ViewAnimation::setAnimationsEnabled(bool enabled) { animationsEnabled() = enabled; }
bool ViewAnimation::areAnimationsEnabled() { return animationsEnabled(); }

// Restores the earlier setting rather than switching animations on, so nested calls, or a call
// made while animations are disabled, leave the outer setting as it was.
void ViewAnimation::performWithoutAnimation(const View::Animations& actions) {
    bool was = animationsEnabled();
    animationsEnabled() = false;
    if (actions) actions();
    animationsEnabled() = was;
}

namespace {

// Removes the picture of the old content once it has faded, then tells the block's group.
class FadeEnd : public AnimationDelegate {
public:
    FadeEnd(std::shared_ptr<Layer> overlay, std::shared_ptr<Group> group)
        : overlay_(std::move(overlay)), group_(std::move(group)) {}
    void animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) override {
        // The overlay goes before the group is told, so a completion called from here already
        // finds the layer without it.
        overlay_->removeFromSuperlayer();
        if (group_) group_->animationDidStop_finished(animation, finished);
        // This comes last, since dropping the reference to itself may destroy the object.
        self_.reset();
    }
    std::shared_ptr<FadeEnd> self_;  // alive until the fade stops

private:
    std::shared_ptr<Layer> overlay_;
    std::shared_ptr<Group> group_;
};

}  // namespace

// Lays a picture of the view's present content over its layer and fades it out, uncovering
// whatever the content becomes. It has to run before the content changes. With no duration,
// animations off, empty bounds or no picture, it adds nothing and the change shows at once.
void ViewAnimation::addContentTransition(View& view, const Parameters& parameters) {
    if (parameters.duration <= 0 || !animationsEnabled()) return;
    const auto& layer = view.layer();
    Rect bounds = layer->bounds();
    if (bounds.isEmpty()) return;
    Screenshot::Options options;
    options.size = bounds.size;
    auto picture = Screenshot::imageOfLayer(*layer, options);
    if (!picture) return;
    auto overlay = Layer::layer();
    overlay->setFrame(bounds);
    overlay->setContents(picture->CGImage());
    overlay->setContentsScale(picture->scale());
    // The overlay's real opacity is already 0 and only the animation shows it, so it does not
    // flash back between the end of the fade and its removal.
    overlay->setOpacity(0);
    // Null actions keep these settings of the overlay from starting animations of their own.
    overlay->setActions({{"opacity", nullptr}, {"position", nullptr}, {"bounds", nullptr}, {"contents", nullptr}});
    layer->addSublayer(overlay);
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(parameters.duration);
    fade->setTimingFunction(timingFunctionForOptions(parameters.options));
    // The fade counts towards the innermost open block, whose completion then waits for it. With
    // no block open it runs on its own.
    std::shared_ptr<Group> group = openBlocks().empty() ? nullptr : openBlocks().back().group;
    auto end = std::make_shared<FadeEnd>(overlay, group);
    end->self_ = end;
    fade->setDelegate(end);
    if (group) ++group->pending;
    overlay->addAnimation_forKey(fade, "transition");
}

// Unfinished groups are dropped here without calling their completions.
void ViewAnimation::resetForTesting() {
    openBlocks().clear();
    keyframeStates().clear();
    liveGroups().clear();
    animationsEnabled() = true;
}

// ---- The class methods on View ----

void View::animateWithDuration_delay_options_animations_completion(double duration, double delay, unsigned options,
                                                                  Animations animations, Completion completion) {
    ViewAnimation::Parameters parameters;
    parameters.duration = duration;
    parameters.delay = delay;
    parameters.options = options;
    ViewAnimation::run(parameters, animations, std::move(completion));
}

void View::animateWithDuration_animations_completion(double duration, Animations animations, Completion completion) {
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, std::move(animations),
                                                            std::move(completion));
}

void View::animateWithDuration_animations(double duration, Animations animations) {
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, std::move(animations), nullptr);
}

void View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
    double duration, double delay, CGFloat damping, CGFloat velocity, unsigned options, Animations animations,
    Completion completion) {
    // An ease-out whose second half overshoots more as the damping ratio falls below 1.
    CGFloat ratio = std::clamp<CGFloat>(damping, 0.05f, 1.0f);
    // The velocity moves the first control point to the right, within 0.1 to 0.5. Damping 0.5 and
    // velocity 5 give a start of 0.1 + 0.1 = 0.2 and a height of 1 + 0.5 * 0.8 = 1.4, so the
    // points are (0.2, 1.4) and (0.4, 1). At damping 1 the height is 1 and there is no overshoot.
    CGFloat start = std::clamp<CGFloat>(0.1f + velocity * 0.02f, 0.1f, 0.5f);
    ViewAnimation::Parameters parameters;
    parameters.duration = duration;
    parameters.delay = delay;
    parameters.options = options;
    parameters.timingFunction =
        MediaTimingFunction::functionWithControlPoints(start, 1.0f + (1.0f - ratio) * 0.8f, 0.4f, 1.0f);
    ViewAnimation::run(parameters, animations, std::move(completion));
}

void View::transitionWithView_duration_options_animations_completion(const std::shared_ptr<View>& view,
                                                                     double duration, unsigned options,
                                                                     Animations animations, Completion completion) {
    ViewAnimation::Parameters parameters;
    parameters.duration = duration;
    parameters.options = options;
    // Bits 20 to 23 name the transition. Zero means no fade; the other values all give the same
    // fade.
    bool transition = ((options >> 20) & 0xF) != 0;
    Block block = makeBlock(parameters);
    // Normally the new content is set without animating, as the fade already covers the change.
    // AllowAnimatedContent lets property changes inside the block animate as well.
    block.collects = (options & kViewAnimationOptionAllowAnimatedContent) != 0;
    openBlocks().push_back(std::move(block));
    // The block is already open, so the fade joins its group, and the caller's changes have not
    // run yet, so the picture shows the old content.
    if (view && transition) ViewAnimation::addContentTransition(*view, parameters);
    if (animations) animations();
    Block finished = std::move(openBlocks().back());
    openBlocks().pop_back();
    commitBlock(std::move(finished), std::move(completion));
}

void View::transitionFromView_toView_duration_options_completion(const std::shared_ptr<View>& fromView,
                                                                 const std::shared_ptr<View>& toView, double duration,
                                                                 unsigned options, Completion completion) {
    // The fade covers the whole superview of fromView. If there is none, nothing fades, but the
    // changes and the completion still run.
    auto container = fromView ? fromView->superview() : nullptr;
    transitionWithView_duration_options_animations_completion(
        container, duration, options,
        [&] {
            if (options & kViewAnimationOptionShowHideTransitionViews) {
                if (fromView) fromView->setHidden(true);
                if (toView) toView->setHidden(false);
                return;
            }
            // toView takes its place relative to fromView, so it must go in while fromView is
            // still a subview.
            if (container && toView) container->insertSubview_belowSubview(toView, fromView);
            if (fromView) fromView->removeFromSuperview();
        },
        std::move(completion));
}

void View::animateKeyframesWithDuration_delay_options_animations_completion(double duration, double delay,
                                                                           unsigned options, Animations animations,
                                                                           Completion completion) {
    ViewAnimation::Parameters parameters;
    parameters.duration = duration;
    parameters.delay = delay;
    // The keyframe options share the low bits with the view animation options; their curve is linear.
    parameters.options = (options & 0x3FFu) | kViewAnimationOptionCurveLinear;
    parameters.beginFromCurrentState = (options & kViewAnimationOptionBeginFromCurrentState) != 0;
    openBlocks().push_back(makeBlock(parameters));
    // Recorded after the push, so the depth includes the keyframe block itself.
    keyframeStates().push_back(KeyframeState{openBlocks().size(), {}, 0});
    if (animations) animations();
    keyframeStates().pop_back();
    Block finished = std::move(openBlocks().back());
    openBlocks().pop_back();
    commitBlock(std::move(finished), std::move(completion));
}

// Runs the keyframe's changes in a block of its own that shares the outer group, so the outer
// completion waits for all keyframes. Its animations are added straight away, before the next
// keyframe changes the same properties, so the end values read are this keyframe's own.
void View::addKeyframeWithRelativeStartTime_relativeDuration_animations(double frameStartTime,
                                                                       double frameDuration,
                                                                       Animations animations) {
    if (keyframeStates().empty() || keyframeStates().back().depth != openBlocks().size()) {
        foundation::log("View: a keyframe outside a keyframe animation runs without animating");
        ViewAnimation::performWithoutAnimation(animations);
        return;
    }
    KeyframeState& state = keyframeStates().back();
    Block& outer = openBlocks().back();
    Block frame;
    frame.parameters = outer.parameters;
    // Relative times become seconds of the outer animation. With an outer delay of 1 and duration
    // of 4, a start of 0.25 and a length of 0.5 give a delay of 1 + 0.25 * 4 = 2 and a duration of
    // 2.
    frame.parameters.delay = outer.parameters.delay + std::clamp(frameStartTime, 0.0, 1.0) * outer.parameters.duration;
    frame.parameters.duration = std::clamp(frameDuration, 0.0, 1.0) * outer.parameters.duration;
    frame.group = outer.group;
    openBlocks().push_back(std::move(frame));
    if (animations) animations();
    Block done = std::move(openBlocks().back());
    openBlocks().pop_back();
    addAnimations(done, "#keyframe" + std::to_string(++state.count), &state.animated);
}

void View::performWithoutAnimation(const Animations& actions) { ViewAnimation::performWithoutAnimation(actions); }
void View::setAnimationsEnabled(bool enabled) { ViewAnimation::setAnimationsEnabled(enabled); }
bool View::areAnimationsEnabled() { return ViewAnimation::areAnimationsEnabled(); }

void View::beginAnimations_context(std::string animationID, void* context) {
    ViewAnimation::begin(std::move(animationID), context);
}

void View::commitAnimations() { ViewAnimation::commit(); }

void View::setAnimationDuration(double duration) {
    if (auto* p = ViewAnimation::openParameters()) p->duration = duration;
}

void View::setAnimationDelay(double delay) {
    if (auto* p = ViewAnimation::openParameters()) p->delay = delay;
}

void View::setAnimationCurve(ViewAnimationCurve curve) {
    if (auto* p = ViewAnimation::openParameters())
        p->options = (p->options & ~(0xFu << 16)) | (static_cast<unsigned>(curve) << 16);
}

void View::setAnimationBeginsFromCurrentState(bool fromCurrentState) {
    if (auto* p = ViewAnimation::openParameters()) p->beginFromCurrentState = fromCurrentState;
}

void View::setAnimationRepeatCount(float count) {
    if (auto* p = ViewAnimation::openParameters()) p->repeatCount = count;
}

void View::setAnimationRepeatAutoreverses(bool autoreverses) {
    if (auto* p = ViewAnimation::openParameters()) p->autoreverses = autoreverses;
}

void View::setAnimationDidStopHandler(DidStopHandler handler) {
    if (auto* p = ViewAnimation::openParameters()) p->didStop = std::move(handler);
}

void View::setAnimationTransition_forView_cache(ViewAnimationTransition transition, const std::shared_ptr<View>& view,
                                                bool cache) {
    (void)cache;
    auto* p = ViewAnimation::openParameters();
    if (!p || !view || transition == ViewAnimationTransition::None) return;
    // The picture is taken now, with the duration and curve set so far, so set those first and
    // change the content after this call.
    ViewAnimation::addContentTransition(*view, *p);
}

}  // namespace platform::ui
