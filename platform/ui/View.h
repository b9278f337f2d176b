// platform::ui::View: stands in for the phone's view (UIView): a rectangle of the screen on its
// own layer, in a tree of views, that draws, lays out its subviews, takes touches and animates.
//
// Layers: every view has a layer (made by the view, or given by a subclass) whose delegate is the
// view. A view's subviews are the views whose layers are sublayers of its layer, in layer order:
// subview layers and plain sublayers share the one sublayer list, so inserting a plain layer at
// index 0 puts it below every subview, and the subview order operations move layers. The view
// keeps its subviews alive; a subview keeps its superview weakly.
// Geometry (points): frame is in the superview's space; bounds is the view's own space (its
// origin shifts the content, as scroll views do); center is the layer's position; transform is
// the layer's affine transform about the centre. Setting the frame of a turned or scaled view
// (undefined on the phone) treats the frame as the outer box: the centre moves to its middle and,
// for scales and quarter turns, the bounds size becomes the one whose transformed box it is
// (other turns keep the bounds size).
// Hit testing: hitTest_withEvent skips a view that is hidden, has interaction off, an alpha below
// 0.01, or is being animated without the allow-user-interaction option; otherwise it asks
// pointInside_withEvent (bounds, half-open) and then the subviews front to back. Both are virtual
// so that subclasses widen, narrow or pass touches through.
// Animations: property changes made inside an animation block (animateWithDuration... below, or
// beginAnimations/commitAnimations) animate alpha, frame, bounds, center, transform and the
// background colour, and changes made to the view's layer directly in the block; outside a
// block a view's layer never animates implicitly (its delegate answers the null action).
// drawRect runs when the layer is rendered (on the rendering thread, with the current context
// pushed); render view trees on the main thread.
// Left out: constraints (Auto Layout), tint colours, motion effects, accessibility.
// Main thread only. Tests: tests/platform/ui/ViewTest.cpp, ViewAnimationTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/LayerDelegate.h"
#include "platform/ui/Responder.h"

namespace platform::ui {

class Event;
class GestureRecognizer;
class Layer;
class Window;

using graphics::AffineTransform;
using graphics::CGFloat;
using graphics::Color;
using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// The phone's content modes (UIViewContentMode), with their numbers.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// The phone's autoresizing mask bits (UIViewAutoresizing).
enum ViewAutoresizing : unsigned {
    kViewAutoresizingNone = 0,
    kViewAutoresizingFlexibleLeftMargin = 1u << 0,
    kViewAutoresizingFlexibleWidth = 1u << 1,
    kViewAutoresizingFlexibleRightMargin = 1u << 2,
    kViewAutoresizingFlexibleTopMargin = 1u << 3,
    kViewAutoresizingFlexibleHeight = 1u << 4,
    kViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

// The phone's view animation options (UIViewAnimationOptions), with their bit values.
enum ViewAnimationOptions : unsigned {
    kViewAnimationOptionLayoutSubviews = 1u << 0,
    kViewAnimationOptionAllowUserInteraction = 1u << 1,
    kViewAnimationOptionBeginFromCurrentState = 1u << 2,
    kViewAnimationOptionRepeat = 1u << 3,
    kViewAnimationOptionAutoreverse = 1u << 4,
    kViewAnimationOptionOverrideInheritedDuration = 1u << 5,
    kViewAnimationOptionOverrideInheritedCurve = 1u << 6,
    kViewAnimationOptionAllowAnimatedContent = 1u << 7,
    kViewAnimationOptionShowHideTransitionViews = 1u << 8,
    kViewAnimationOptionOverrideInheritedOptions = 1u << 9,
    kViewAnimationOptionCurveEaseInOut = 0u << 16,
    kViewAnimationOptionCurveEaseIn = 1u << 16,
    kViewAnimationOptionCurveEaseOut = 2u << 16,
    kViewAnimationOptionCurveLinear = 3u << 16,
    kViewAnimationOptionTransitionNone = 0u << 20,
    kViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    kViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    kViewAnimationOptionTransitionCurlUp = 3u << 20,
    kViewAnimationOptionTransitionCurlDown = 4u << 20,
    kViewAnimationOptionTransitionCrossDissolve = 5u << 20,
    kViewAnimationOptionTransitionFlipFromTop = 6u << 20,
    kViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

// The phone's animation curves (UIViewAnimationCurve) for the old-style animation blocks.
enum class ViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// The phone's old-style transitions (UIViewAnimationTransition).
enum class ViewAnimationTransition { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

class View : public Responder, public LayerDelegate {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    View();
    explicit View(const Rect& frame);
    ~View() override;

    // ---- Layer ----
    // The backing layer; its delegate is this view (set on first use, once the view is owned by a
    // shared_ptr).
    const std::shared_ptr<Layer>& layer() const;

    // ---- Geometry ----
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const;
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    virtual void setCenter(Point center);
    AffineTransform transform() const;
    virtual void setTransform(const AffineTransform& transform);
    CGFloat contentScaleFactor() const;
    void setContentScaleFactor(CGFloat scale);

    // ---- Look ----
    CGFloat alpha() const;
    virtual void setAlpha(CGFloat alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    bool isOpaque() const;
    void setOpaque(bool opaque);
    std::optional<Color> backgroundColor() const;
    virtual void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode);

    // ---- Identity and interaction ----
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    // This view when its tag matches, else the first match of a depth-first search of the
    // subviews in order; nullptr when none.
    std::shared_ptr<View> viewWithTag(std::int64_t tag);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // ---- Resizing ----
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

    // ---- Hierarchy ----
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // In layer order, back to front.
    std::vector<std::shared_ptr<View>> subviews() const;
    // The window at the root of this view's tree; nullptr when the tree is in none.
    std::shared_ptr<Window> window() const;
    // On top of the subviews (and of the plain sublayers). A view that is elsewhere moves here.
    void addSubview(const std::shared_ptr<View>& view);
    // At an index of the subview list (clamped); the layer goes right below the layer of the
    // subview now at that index (on top when the index is past the end).
    void insertSubview_atIndex(const std::shared_ptr<View>& view, std::size_t index);
    // Right below / above a sibling; on top when sibling is not a subview.
    void insertSubview_belowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubview_aboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    // On top of / below every sublayer; nothing when view is not a subview.
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviewAtIndex_withSubviewAtIndex(std::size_t index1, std::size_t index2);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;

    // Hooks, called around tree changes (the defaults do nothing).
    virtual void didAddSubview(const std::shared_ptr<View>& subview) { (void)subview; }
    virtual void willRemoveSubview(const std::shared_ptr<View>& subview) { (void)subview; }
    virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}

    // ---- Layout ----
    void setNeedsLayout();
    // Lays out this view (when marked) and then its subviews, before answering.
    void layoutIfNeeded();
    // Lays out the subviews; the default does nothing (autoresizing is applied on bounds changes).
    virtual void layoutSubviews() {}
    // The size that fits: the default answers the current bounds size.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the bounds to sizeThatFits(bounds size), keeping the frame's origin.
    void sizeToFit();

    // ---- Drawing ----
    // Draws the view's content in its bounds space into the current context; the default draws
    // nothing. rect is the area asked for (the whole bounds here).
    virtual void drawRect(const Rect& rect) { (void)rect; }
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);

    // ---- Coordinates ----
    // A point or rectangle of this view's space in view's space (nullptr: the window's), and back.
    // Views in different windows convert through the screen. Rectangles answer the bounding box
    // of the converted corners.
    Point convertPoint_toView(Point point, const View* view) const;
    Point convertPoint_fromView(Point point, const View* view) const;
    Rect convertRect_toView(const Rect& rect, const View* view) const;
    Rect convertRect_fromView(const Rect& rect, const View* view) const;

    // ---- Touches ----
    // The deepest view under point (this view's space) that takes touches; nullptr when none.
    virtual std::shared_ptr<View> hitTest_withEvent(Point point, Event* event);
    virtual bool pointInside_withEvent(Point point, Event* event);

    // ---- Gesture recognisers ----
    // Attaching moves a recogniser from the view it was on; removing cancels a gesture underway.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser leaves the possible state when the touches landed in this view or
    // one of its subviews, and the recogniser is on this view or an ancestor; NO makes it fail.
    // YES by default (controls answer NO for their superviews' taps, as the phone's do).
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }

    // ---- Responder ----
    std::shared_ptr<Responder> nextResponder() const override;
    // The controller whose root view this is: it becomes the next responder (held weakly).
    void setViewDelegate(std::weak_ptr<Responder> controller) { viewDelegate_ = std::move(controller); }
    std::shared_ptr<Responder> viewDelegate() const { return viewDelegate_.lock(); }
    // First responder status lives in the window: a view outside a window cannot take it.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    // ---- Block animations (see ViewAnimation.h for the rules) ----
    static void animateWithDuration_delay_options_animations_completion(double duration, double delay,
                                                                       unsigned options, Animations animations,
                                                                       Completion completion);
    static void animateWithDuration_animations_completion(double duration, Animations animations,
                                                          Completion completion);
    static void animateWithDuration_animations(double duration, Animations animations);
    // A spring: the curve is an ease-out whose overshoot the damping ratio sets (1: none).
    static void animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
        double duration, double delay, CGFloat damping, CGFloat velocity, unsigned options, Animations animations,
        Completion completion);
    // A transition of one view's content (cross-dissolve, flips and curls drawn as a cross-fade).
    static void transitionWithView_duration_options_animations_completion(const std::shared_ptr<View>& view,
                                                                          double duration, unsigned options,
                                                                          Animations animations,
                                                                          Completion completion);
    // Replaces fromView by toView in fromView's superview (or, with the show/hide option, hides
    // one and shows the other), with the transition.
    static void transitionFromView_toView_duration_options_completion(const std::shared_ptr<View>& fromView,
                                                                      const std::shared_ptr<View>& toView,
                                                                      double duration, unsigned options,
                                                                      Completion completion);
    // Keyframe animations: changes made in animations animate over the whole duration (linearly);
    // each addKeyframe... call inside animates its changes over its part of the duration (start and
    // length as fractions of it). The options are the phone's keyframe options (their low bits
    // match the view animation options: 2 allows user interaction).
    static void animateKeyframesWithDuration_delay_options_animations_completion(double duration, double delay,
                                                                                unsigned options,
                                                                                Animations animations,
                                                                                Completion completion);
    static void addKeyframeWithRelativeStartTime_relativeDuration_animations(double frameStartTime,
                                                                            double frameDuration,
                                                                            Animations animations);
    // Runs changes with no animation, even inside a block.
    static void performWithoutAnimation(const Animations& actions);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Old-style blocks: beginAnimations ... commitAnimations. The did-stop handler receives the
    // animation's identifier, whether it finished, and the context given to beginAnimations.
    using DidStopHandler = std::function<void(const std::string& animationID, bool finished, void* context)>;
    static void beginAnimations_context(std::string animationID, void* context);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(ViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    static void setAnimationRepeatCount(float count);
    static void setAnimationRepeatAutoreverses(bool autoreverses);
    // The phone's delegate and did-stop selector, as one handler.
    static void setAnimationDidStopHandler(DidStopHandler handler);
    static void setAnimationTransition_forView_cache(ViewAnimationTransition transition,
                                                     const std::shared_ptr<View>& view, bool cache);

    // ---- LayerDelegate ----
    void drawLayer_inContext(const Layer& layer, graphics::BitmapContext& context) override;
    void layoutSublayersOfLayer(Layer& layer) override;
    std::optional<std::shared_ptr<Animation>> actionForLayer_forKey(Layer& layer, std::string_view key) override;

    // ---- Used by the platform ----
    // True while a block animation without allow-user-interaction runs on this view.
    bool isAnimatingWithoutInteraction() const { return interactionBlockingAnimations_ > 0; }
    void noteBlockingAnimation(int delta) { interactionBlockingAnimations_ += delta; }
    // The hit test as it will answer once this view's own animations are over (those of its
    // subviews still count): where a touch on a view fading in is meant to land.
    std::shared_ptr<View> hitTestAsAtRest(Point point, Event* event);
    // The view whose layer this is; nullptr for a plain layer.
    static View* viewForLayer(const Layer& layer);

protected:
    // For subclasses with their own layer class (gradient, shape, GL layers).
    View(const Rect& frame, std::shared_ptr<Layer> backingLayer);

    // Sets layer properties the way view setters do: inside an animation block the changed key
    // paths animate, elsewhere nothing animates.
    void changeLayer(std::initializer_list<const char*> keyPaths, const std::function<void()>& change);

private:
    friend class Window;

    void attachLayerDelegate() const;
    void adoptSubview(const std::shared_ptr<View>& view);
    void placeSubview(const std::shared_ptr<View>& view, const std::function<void()>& placeLayer);
    void detachFromSuperview();
    void notifyWindowChange(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow,
                            bool after);
    void boundsSizeChanged(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    void layoutTree();
    std::vector<std::shared_ptr<View>> ownedSubviewsInLayerOrder() const;

    std::shared_ptr<Layer> layer_;
    mutable bool delegateAttached_ = false;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> owned_;  // kept alive; order comes from the layer list
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<Responder> viewDelegate_;
    std::int64_t tag_ = 0;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    unsigned autoresizingMask_ = kViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    int interactionBlockingAnimations_ = 0;
};

}  // namespace platform::ui
