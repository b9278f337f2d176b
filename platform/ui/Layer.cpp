/*
 * Implements one node of a layer tree: its stored model values, its place among sublayers and
 * masks, and the animations that run on it. Around a property change, prepareAction picks an
 * implicit animation and reads the value now showing, and finishChange adds that animation once
 * the new value is stored. Animations leave the model alone: presentationLayer clones the state
 * and lets the animation entries write to the clone. Geometry and time conversions climb the
 * superlayer links, composing one step for each layer passed. Sublayers and masks are owned, while
 * the links back to a parent or mask owner are weak. Tree edits share one process-wide recursive
 * mutex, and new sublayers enter through insertAt, which refuses cycles.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Display.h"
#include "platform/ui/Homography.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/LayerDrawingCache.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"

namespace platform::ui {

namespace {

// One lock serves every tree in the process. It is recursive because edits nest: setSublayers
// holds it while insertAt takes it again. The mutex is allocated and never freed, so layers
// destroyed during static teardown can still lock it.
std::recursive_mutex& treeMutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}


// The homography from a layer's space to its root's space.
Homography toRoot(const Layer& layer) {
    Homography h;
    // Owns the parent that current points into. Without it the raw pointer could dangle once the
    // loop's local shared_ptr goes out of scope.
    std::shared_ptr<Layer> hold;
    const Layer* current = &layer;
    while (true) {
        std::shared_ptr<Layer> parent = current->superlayer();
        // Stops before the root's own transform is added, so the result is in the root's bounds
        // space, and for a root it is the identity.
        if (!parent) break;
        // The child's step comes first and the parent's after it, since a point leaves the
        // innermost space first.
        h = h.then(Homography::from(current->transformToSuperlayer()));
        hold = parent;
        current = hold.get();
    }
    return h;
}

// The answer of the point conversions when a transform on the way down cannot be inverted.
// finitePoint and boundingBox both recognise it.
Point pointNaN() { return {NAN, NAN}; }

bool finitePoint(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The smallest upright rect around four points. One NaN or infinite corner makes the whole result
// the null rect, so a failed conversion cannot pass as a partly valid rect.
Rect boundingBox(const std::array<Point, 4>& corners) {
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Point p : corners) {
        if (!finitePoint(p)) return Rect::null();
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Runs round the rect, so neighbours in the array share an edge.
std::array<Point, 4> corners(const Rect& r) {
    return {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()},
            Point{r.minX(), r.maxY()}};
}

// substr cuts the count to what is there, so a string shorter than the prefix compares unequal and
// does not throw.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Separates two cases that both return nullopt: nil leaves ok true and means "clear the colour",
// while a value of another kind sets ok false and means "leave the property as it is". Callers
// must test ok before they store the result.
const std::optional<Color> colorValue(const AnimationValue& v, bool& ok) {
    ok = true;
    if (v.isNil()) return std::nullopt;
    if (auto c = v.color()) return *c;
    ok = false;
    return std::nullopt;
}

}  // namespace

// ---- Creation ----

std::shared_ptr<Layer> Layer::layer() { return std::make_shared<Layer>(); }

// The drawing cache exists from the start, so the display methods use it without a null check.
Layer::Layer() : drawingCache_(std::make_shared<LayerDrawingCache>()) {}

Layer::~Layer() {
    // The animations still running end with finished NO; their transactions may complete.
    for (auto& entry : animations_)
        if (!entry.ended) LayerAnimationEngine::reportRemoved(std::move(entry));
    // The mask may outlive this layer if someone else holds it. With its owner cleared it can join
    // a tree or mask another layer.
    if (mask_) mask_->maskOwner_.reset();
}

// Lets callers hold the tree mutex over several steps. Each lockTree needs an unlockTree on the
// same thread, and nested pairs are allowed.
void Layer::lockTree() { treeMutex().lock(); }

void Layer::unlockTree() { treeMutex().unlock(); }

// Gives a detached plain Layer with the same state. Superlayer, sublayers, mask and running
// animations are not carried over, so the copy is the root of a tree of its own.
std::shared_ptr<Layer> Layer::clone() const {
    auto copy = std::make_shared<Layer>();
    copy->copyLayerState(*this);
    return copy;
}

void Layer::copyLayerState(const Layer& other) {
    state_ = other.state_;
    delegate_ = other.delegate_;
    // The cache is shared, not duplicated: invalidating it through the copy or the original
    // affects both.
    drawingCache_ = other.drawingCache_;
}

// ---- Changes and implicit actions ----

bool Layer::canRunImplicitActions() const {
    // Implicit animations belong to the main thread. Changes from other threads, or with actions
    // disabled, take effect at once.
    if (!dispatch::isMainThread() || Transaction::disableActions()) return false;
    // A layer outside any superlayer does not animate its changes, so one can be set up freely
    // before it is added. This covers roots too.
    if (superlayer_.expired()) return false;
    // insertAt stamps the generation in which a layer was added. Until the transaction generation
    // moves on, the layer's first values are set without animating from its defaults.
    return addedInGeneration_ != Transaction::currentGeneration();
}

// Must run before the new value is stored, because the start value of the animation is read from
// the layer as it stands. The change is noted even when no action results. An empty result means
// that finishChange adds no animation.
Layer::PendingAction Layer::prepareAction(std::string_view key) {
    Display::noteLayerTreeChange();
    Transaction::noteChange();
    if (!isAnimatableKeyPath(key) || !canRunImplicitActions()) return {};
    std::shared_ptr<Animation> action = actionForKey(key);
    if (!action) return {};
    // The lines below fill in the key path, start value and timing. They work on a copy because
    // the same action object may sit in the actions table and serve many changes.
    std::shared_ptr<Animation> run = action->copy();
    if (auto basic = std::dynamic_pointer_cast<BasicAnimation>(run)) {
        if (basic->keyPath().empty()) basic->setKeyPath(std::string(key));
        // An animation with none of its three values set starts from what is on screen, including
        // the effect of a running animation. If opacity is on its way from 1 to 0 and shows 0.4,
        // the new animation starts at 0.4. An action that has any value of its own is left as it
        // is.
        if (basic->fromValue().isNil() && basic->toValue().isNil() && basic->byValue().isNil())
            basic->setFromValue(presentationValueForKeyPath(basic->keyPath()));
    }
    // The action's own timing wins, then the transaction's, then the default function.
    if (!run->timingFunction()) {
        auto timing = Transaction::animationTimingFunction();
        run->setTimingFunction(timing ? timing
                                      : MediaTimingFunction::functionWithName(MediaTimingFunction::Name::Default));
    }
    return {std::move(run)};
}

// Runs after the value is stored. The action is added under the property's key, so a second change
// of the same property replaces the animation of the first instead of piling up.
void Layer::finishChange(std::string_view key, PendingAction pending) {
    if (key == "bounds" && state_.needsDisplayOnBoundsChange) setNeedsDisplay();
    if (pending.action) addAnimation_forKey(pending.action, key);
}

void Layer::markTreeChanged() {
    Display::noteLayerTreeChange();
    Transaction::noteChange();
}

// Searches the delegate, then the actions table, then the default. A delegate answer or table
// entry that holds a null pointer still ends the search: it means "no animation", which differs
// from having no answer.
std::shared_ptr<Animation> Layer::actionForKey(std::string_view key) {
    if (auto delegate = delegate_.lock()) {
        if (auto answer = delegate->actionForLayer_forKey(*this, key)) return *answer;
    }
    auto it = state_.actions.find(key);
    if (it != state_.actions.end()) return it->second;
    return defaultActionForKey(key);
}

// The animation carries a key path but no values, and prepareAction supplies the start value.
std::shared_ptr<Animation> Layer::defaultActionForKey(std::string_view key) const {
    if (!isAnimatableKeyPath(key)) return nullptr;
    return BasicAnimation::animationWithKeyPath(std::string(key));
}

// Accepts a listed name itself or that name followed by a dot: "bounds" and "bounds.size" match,
// "boundsX" does not. Properties missing from the list, such as hidden and contents, get no
// implicit action.
bool Layer::isAnimatableKeyPath(std::string_view keyPath) const {
    static const std::string_view keys[] = {
        "position",      "bounds",       "anchorPoint",   "anchorPointZ",  "zPosition",    "opacity",
        "transform",     "sublayerTransform", "backgroundColor", "borderColor", "borderWidth", "cornerRadius",
        "shadowColor",   "shadowOpacity", "shadowOffset", "shadowRadius",  "shadowPath",   "contentsRect"};
    // The size test comes before the index, so k.size() is a valid position in keyPath when the
    // dot is looked up.
    for (std::string_view k : keys)
        if (keyPath == k || (startsWith(keyPath, k) && keyPath.size() > k.size() && keyPath[k.size()] == '.'))
            return true;
    return false;
}

// Replaces the whole table. Animations already added are not touched, since actions are looked up
// when a property changes.
void Layer::setActions(Actions actions) {
    lockTree();
    state_.actions = std::move(actions);
    unlockTree();
}

// ---- Property setters ----

void Layer::setPosition(Point position) {
    // The key has to be spelled as isAnimatableKeyPath, the actions table and valueForKeyPath
    // spell it, for it picks the action and the start value. The same holds for the setters below.
    changeProperty("position", [&] { state_.position = position; });
}

void Layer::setBounds(const Rect& bounds) {
    changeProperty("bounds", [&] { state_.bounds = bounds; });
}

void Layer::setAnchorPoint(Point anchorPoint) {
    changeProperty("anchorPoint", [&] { state_.anchorPoint = anchorPoint; });
}

void Layer::setAnchorPointZ(CGFloat z) {
    changeProperty("anchorPointZ", [&] { state_.anchorPointZ = z; });
}

void Layer::setZPosition(CGFloat z) {
    changeProperty("zPosition", [&] { state_.zPosition = z; });
}

void Layer::setTransform(const Transform3D& transform) {
    changeProperty("transform", [&] { state_.transform = transform; });
}

// Stored as a 3D transform, so the change runs the action of "transform" and has no key of its
// own.
void Layer::setAffineTransform(const graphics::AffineTransform& transform) {
    setTransform(Transform3D::makeAffineTransform(transform));
}

void Layer::setSublayerTransform(const Transform3D& transform) {
    changeProperty("sublayerTransform", [&] { state_.sublayerTransform = transform; });
}

void Layer::setHidden(bool hidden) {
    changeProperty("hidden", [&] { state_.hidden = hidden; });
}

void Layer::setOpacity(float opacity) {
    changeProperty("opacity", [&] { state_.opacity = opacity; });
}

// The assignment moves out of the argument, so it may run just once. The other setters that use
// std::move depend on this as well.
void Layer::setName(std::optional<std::string> name) {
    changeProperty("name", [&] { state_.name = std::move(name); });
}

void Layer::setContents(std::shared_ptr<const graphics::Bitmap> contents) {
    changeProperty("contents", [&] { state_.contents = std::move(contents); });
}

void Layer::setContentsGravity(ContentsGravity gravity) {
    changeProperty("contentsGravity", [&] { state_.contentsGravity = gravity; });
}

void Layer::setContentsScale(CGFloat scale) {
    changeProperty("contentsScale", [&] { state_.contentsScale = scale; });
}

void Layer::setContentsRect(const Rect& rect) {
    changeProperty("contentsRect", [&] { state_.contentsRect = rect; });
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    changeProperty("backgroundColor", [&] { state_.backgroundColor = std::move(color); });
}

void Layer::setBorderWidth(CGFloat width) {
    changeProperty("borderWidth", [&] { state_.borderWidth = width; });
}

void Layer::setBorderColor(std::optional<Color> color) {
    changeProperty("borderColor", [&] { state_.borderColor = std::move(color); });
}

void Layer::setCornerRadius(CGFloat radius) {
    changeProperty("cornerRadius", [&] { state_.cornerRadius = radius; });
}

void Layer::setMasksToBounds(bool masks) {
    changeProperty("masksToBounds", [&] { state_.masksToBounds = masks; });
}

void Layer::setEdgeAntialiasingMask(unsigned mask) {
    changeProperty("edgeAntialiasingMask", [&] { state_.edgeAntialiasingMask = mask; });
}

void Layer::setOpaque(bool opaque) {
    changeProperty("opaque", [&] { state_.opaque = opaque; });
}

void Layer::setShouldRasterize(bool rasterize) {
    changeProperty("shouldRasterize", [&] { state_.shouldRasterize = rasterize; });
}

void Layer::setRasterizationScale(CGFloat scale) {
    changeProperty("rasterizationScale", [&] { state_.rasterizationScale = scale; });
}

// Read by finishChange: when set, a change of "bounds" also calls setNeedsDisplay.
void Layer::setNeedsDisplayOnBoundsChange(bool needs) {
    changeProperty("needsDisplayOnBoundsChange", [&] { state_.needsDisplayOnBoundsChange = needs; });
}

void Layer::setShadowColor(std::optional<Color> color) {
    changeProperty("shadowColor", [&] { state_.shadowColor = std::move(color); });
}

void Layer::setShadowOpacity(float opacity) {
    changeProperty("shadowOpacity", [&] { state_.shadowOpacity = opacity; });
}

void Layer::setShadowOffset(Size offset) {
    changeProperty("shadowOffset", [&] { state_.shadowOffset = offset; });
}

void Layer::setShadowRadius(CGFloat radius) {
    changeProperty("shadowRadius", [&] { state_.shadowRadius = radius; });
}

void Layer::setShadowPath(std::optional<graphics::Path> path) {
    changeProperty("shadowPath", [&] { state_.shadowPath = std::move(path); });
}

// Local time is (parent time - beginTime) * speed + timeOffset, so a new speed alone makes it
// jump. At parent time 10 with begin and offset 0, going from speed 1 to 0.5 moves local time from
// 10 to 5. The engine is rescheduled after the store because the times it waits for have moved.
void Layer::setSpeed(float speed) {
    changeProperty("speed", [&] { state_.speed = speed; });
    LayerAnimationEngine::shared().reschedule();
}

// Added after the speed is applied, so at speed 0 the offset is the local time itself. Setting
// speed to 0 and the offset to the current local time holds the layer still.
void Layer::setTimeOffset(double offset) {
    changeProperty("timeOffset", [&] { state_.timeOffset = offset; });
    LayerAnimationEngine::shared().reschedule();
}

// Measured in the superlayer's time, or clock time for a root, and subtracted before the speed is
// applied.
void Layer::setBeginTime(double time) {
    changeProperty("beginTime", [&] { state_.beginTime = time; });
    LayerAnimationEngine::shared().reschedule();
}

// The delegate is held weakly, so its owner must keep it alive. Cached drawing came from the
// previous delegate and is thrown away.
void Layer::setDelegate(std::weak_ptr<LayerDelegate> delegate) {
    lockTree();
    delegate_ = std::move(delegate);
    unlockTree();
    drawingCache_->invalidate();
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    // Setting the present mask again is no change. Going on would note a tree change for nothing.
    if (mask.get() == mask_.get()) return;
    // A mask has one owner and no superlayer. isDescendantOf also climbs through mask owners and
    // counts the layer itself, so a layer cannot mask itself or take a mask that contains it.
    if (mask && (!mask->superlayer_.expired() || !mask->maskOwner_.expired() || isDescendantOf(*mask))) {
        foundation::log("Layer::setMask: the mask is in a tree, masks another layer or holds this one; refused");
        return;
    }
    markTreeChanged();
    std::lock_guard<std::recursive_mutex> guard(treeMutex());
    // The old mask is released first, so that setMask and acceptsAsSublayer take it as free from
    // now on.
    if (mask_) mask_->maskOwner_.reset();
    mask_ = std::move(mask);
    if (mask_) mask_->maskOwner_ = std::static_pointer_cast<Layer>(weak_from_this().lock());
}

// ---- Geometry ----

Point Layer::anchorInBounds() const {
    // The anchor point is a fraction of the bounds, and this turns it into a point in the layer's
    // own space. With bounds (10, 20, 100, 50) and anchor (0.5, 0.5) it is (60, 45).
    const Rect& b = state_.bounds;
    return {b.origin.x + state_.anchorPoint.x * b.size.width, b.origin.y + state_.anchorPoint.y * b.size.height};
}

// Moves the anchor to the origin, applies the transform there, then moves the origin to the
// position, so the transform turns and scales about the anchor. With bounds 100 x 50 at the
// origin, a centred anchor, position (200, 100) and no transform, the corner (0, 0) goes to (-50,
// -25) and then to (150, 75).
Transform3D Layer::transformInSuperlayer(const Transform3D& superSublayerTransform, Point superAnchor) const {
    Point a = anchorInBounds();
    Transform3D m = Transform3D::makeTranslation(-a.x, -a.y, -state_.anchorPointZ)
                        .concat(state_.transform)
                        .concat(Transform3D::makeTranslation(state_.position.x, state_.position.y, state_.zPosition));
    // The superlayer's sublayer transform comes last and works about the superlayer's own anchor.
    // It is skipped when it is the identity, as the two translations would cancel out.
    if (!superSublayerTransform.isIdentity()) {
        m = m.concat(Transform3D::makeTranslation(-superAnchor.x, -superAnchor.y, 0))
                .concat(superSublayerTransform)
                .concat(Transform3D::makeTranslation(superAnchor.x, superAnchor.y, 0));
    }
    return m;
}

Transform3D Layer::transformToSuperlayer() const {
    std::shared_ptr<Layer> parent = superlayer_.lock();
    // A root is placed by its own position and transform alone.
    if (!parent) return transformInSuperlayer(Transform3D::identity(), {});
    return transformInSuperlayer(parent->state_.sublayerTransform, parent->anchorInBounds());
}

// The frame is computed on demand, not stored: the box around the transformed corners of the
// bounds. Bounds of 100 x 50 centred on (200, 100) and turned by 90 degrees give (175, 50, 50,
// 100). The superlayer's sublayer transform is left out.
Rect Layer::frame() const {
    Transform3D m = transformInSuperlayer(Transform3D::identity(), {});
    if (!m.isFinite()) return Rect::null();
    Homography h = Homography::from(m);
    std::array<Point, 4> c = corners(state_.bounds);
    for (Point& p : c) p = h.apply(p);
    return boundingBox(c);
}

// Splits the frame into a position and a bounds size, and keeps the bounds origin. Frame (10, 20,
// 100, 50) with a centred anchor gives position (60, 45) and size 100 x 50. The transform plays no
// part in this, so frame() reads the rect back when the transform is the identity. Position and
// bounds change separately, each with its own action.
void Layer::setFrame(const Rect& frame) {
    Rect f = frame.standardized();
    Rect b = state_.bounds;
    b.size = f.size;
    setPosition({f.origin.x + state_.anchorPoint.x * f.size.width, f.origin.y + state_.anchorPoint.y * f.size.height});
    setBounds(b);
}

// A null layer means that the point is already in this layer's root space. When the two layers
// have different roots, both root spaces are taken as the same one.
Point Layer::convertPoint_fromLayer(Point point, const Layer* layer) const {
    // From the other layer's space up to its root, then down into this layer's space.
    Homography up = layer ? toRoot(*layer) : Homography{};
    Homography mine = toRoot(*this), down;
    // A scale of 0 on the way flattens the space, and then no point can be mapped back into it.
    if (!mine.invert(down)) return pointNaN();
    return down.apply(up.apply(point));
}

// The mirror of convertPoint_fromLayer: here the other layer's transform is the one that must be
// invertible.
Point Layer::convertPoint_toLayer(Point point, const Layer* layer) const {
    Homography up = toRoot(*this);
    Homography other = layer ? toRoot(*layer) : Homography{}, down;
    if (!other.invert(down)) return pointNaN();
    return down.apply(up.apply(point));
}

// Converts the corners one by one and returns the box around them, so under a rotation the result
// is larger than the shape it encloses. If any corner fails to convert, the result is the null
// rect.
Rect Layer::convertRect_fromLayer(const Rect& rect, const Layer* layer) const {
    std::array<Point, 4> c = corners(rect.standardized());
    for (Point& p : c) p = convertPoint_fromLayer(p, layer);
    return boundingBox(c);
}

Rect Layer::convertRect_toLayer(const Rect& rect, const Layer* layer) const {
    std::array<Point, 4> c = corners(rect.standardized());
    for (Point& p : c) p = convertPoint_toLayer(p, layer);
    return boundingBox(c);
}

// The point is in this layer's own space, where the bounds origin need not be (0, 0).
bool Layer::containsPoint(Point point) const { return state_.bounds.contains(point); }

// The point is in the superlayer's space, or for a root in the space its position refers to. The
// recursion passes each sublayer the point in this layer's space, which is the superlayer space
// the sublayer expects.
std::shared_ptr<Layer> Layer::hitTest(Point point) {
    // Hides the whole subtree from the test. Opacity is not looked at, so a fully transparent
    // layer can still be hit.
    if (state_.hidden) return nullptr;
    Homography h = Homography::from(transformToSuperlayer()), inverse;
    if (!h.invert(inverse)) return nullptr;
    Point local = inverse.apply(point);
    if (!finitePoint(local)) return nullptr;
    // Sublayers are clipped only when the layer masks to its bounds. Otherwise one that sticks out
    // can be hit outside them.
    if (state_.masksToBounds && !containsPoint(local)) return nullptr;
    // Front to back: the drawing order reversed (z position first, then the list order).
    std::vector<std::shared_ptr<Layer>> order = sublayers_;
    // Equal z positions must keep the list order, hence the stable sort. With A, B, C at z 0, 1, 0
    // the order becomes A, C, B, and the reversed walk tries B, C, A.
    std::stable_sort(order.begin(), order.end(), [](const std::shared_ptr<Layer>& a, const std::shared_ptr<Layer>& b) {
        return a->zPosition() < b->zPosition();
    });
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto hit = (*it)->hitTest(local)) return hit;
    // The layer's own area lies behind its sublayers, so it is tried last.
    if (containsPoint(local)) return std::static_pointer_cast<Layer>(weak_from_this().lock());
    return nullptr;
}

// ---- Timing ----

double Layer::currentLocalTime() const { return convertTime_fromLayer(dispatch::Clock::now(), nullptr); }

// Converts by way of clock time. A null layer means that the time given is clock time already.
double Layer::convertTime_fromLayer(double time, const Layer* layer) const {
    // Up from the other layer to clock time, then down to this layer.
    double clockTime = time;
    if (layer) {
        std::vector<const Layer*> chain;
        // Keeps the ancestors alive while the raw pointers in chain are in use.
        std::vector<std::shared_ptr<Layer>> hold;
        for (const Layer* l = layer; l;) {
            chain.push_back(l);
            hold.push_back(l->superlayer());
            l = hold.back().get();
        }
        for (const Layer* l : chain) {
            double speed = l->state_.speed;
            // The inverse of the step used on the way down. With begin 2, speed 2 and offset 1,
            // clock time 5 is local (5 - 2) * 2 + 1 = 7, and back (7 - 1) / 2 + 2 = 5. At speed 0
            // no inverse exists, so the begin time stands in and the division by zero is avoided.
            clockTime = speed != 0 ? (clockTime - l->state_.timeOffset) / speed + l->state_.beginTime : l->state_.beginTime;
        }
    }
    std::vector<const Layer*> mine;
    std::vector<std::shared_ptr<Layer>> hold;
    for (const Layer* l = this; l;) {
        mine.push_back(l);
        hold.push_back(l->superlayer());
        l = hold.back().get();
    }
    double t = clockTime;
    // mine was filled from this layer upward, so it is read backward: the root turns clock time
    // into its own time first, and this layer comes last.
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
        t = (t - (*it)->state_.beginTime) * (*it)->state_.speed + (*it)->state_.timeOffset;
    return t;
}

double Layer::convertTime_toLayer(double time, const Layer* layer) const {
    if (!layer) {
        // Up to the clock.
        double t = time;
        for (const Layer* l = this; l;) {
            double speed = l->state_.speed;
            t = speed != 0 ? (t - l->state_.timeOffset) / speed + l->state_.beginTime : l->state_.beginTime;
            std::shared_ptr<Layer> parent = l->superlayer();
            l = parent.get();
            if (!parent) break;
        }
        return t;
    }
    // The same conversion seen from the other side, so both directions share one piece of
    // arithmetic.
    return layer->convertTime_fromLayer(time, this);
}

// ---- Tree ----

bool Layer::isDescendantOf(const Layer& layer) const {
    std::shared_ptr<Layer> hold;
    for (const Layer* l = this; l;) {
        // A layer counts as its own descendant. The cycle checks rely on that to refuse adding a
        // layer to itself.
        if (l == &layer) return true;
        hold = l->superlayer();
        // A mask has no superlayer, so the climb goes on from the layer it masks. Cycles that pass
        // through a mask are found this way.
        if (!hold) hold = l->maskOwner_.lock();
        l = hold.get();
    }
    return false;
}

// Called on the future parent. The argument is a reference, so callers test for null first.
bool Layer::acceptsAsSublayer(const Layer& layer) const {
    if (isDescendantOf(layer)) {
        foundation::log("Layer: adding an ancestor (or the layer itself) as a sublayer would make a cycle; refused");
        return false;
    }
    if (!layer.maskOwner_.expired()) {
        foundation::log("Layer: a mask layer cannot be a sublayer; refused");
        return false;
    }
    return true;
}

// The bare unlinking step. It takes no lock of its own: callers hold the tree mutex and also a
// reference to this layer, because the erase below may drop the last one in the tree.
void Layer::detachFromSuperlayer() {
    std::shared_ptr<Layer> parent = superlayer_.lock();
    if (!parent) return;
    auto& list = parent->sublayers_;
    auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<Layer>& l) { return l.get() == this; });
    // The parent does not list this layer, so just the stale link is cleared and nothing is
    // reported.
    if (it == list.end()) {
        superlayer_.reset();
        return;
    }
    std::vector<std::shared_ptr<Layer>> old;
    // The list is copied only if an observer will be told. Otherwise old stays empty and the
    // notification below is skipped.
    if (parent->sublayersObserver_ && parent->sublayersObserverMuted_ == 0) old = list;
    list.erase(it);
    superlayer_.reset();
    if (!old.empty()) parent->notifySublayersChanged(old);
}

// Stays silent while a larger edit has muted the observer, or when the list ended up as it began.
// The observer can run with the tree mutex held, as insertAt still holds it here.
void Layer::notifySublayersChanged(const std::vector<std::shared_ptr<Layer>>& oldList) {
    if (!sublayersObserver_ || sublayersObserverMuted_ > 0 || oldList == sublayers_) return;
    // A copy: the observer may replace itself or change the list again.
    SublayersObserver observer = sublayersObserver_;
    const std::vector<std::shared_ptr<Layer>> now = sublayers_;
    observer(oldList, now);
}

// The index refers to the list as it is before the call, even when the layer is already in it.
void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || !acceptsAsSublayer(*layer)) return;
    // Sublayers keep a weak link to their parent, which can only be made from a layer that a
    // shared_ptr owns.
    std::shared_ptr<Layer> self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    if (!self) {
        foundation::log("Layer: a layer not made with Layer::layer() cannot hold sublayers; refused");
        return;
    }
    markTreeChanged();
    // The argument may refer to an element of sublayers_ itself, which the detach erases. This
    // copy keeps the layer alive and is the one used from then on.
    std::shared_ptr<Layer> keep = layer;
    std::lock_guard<std::recursive_mutex> guard(treeMutex());
    const std::vector<std::shared_ptr<Layer>> before = sublayers_;
    ++sublayersObserverMuted_;  // a move within this list is one reordering, reported below
    if (layer->superlayer_.lock().get() == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        if (it != sublayers_.end()) {
            std::size_t old = static_cast<std::size_t>(it - sublayers_.begin());
            // Taking the layer out moves everything behind it one place forward. In A, B, C,
            // putting A below C asks for index 2; it becomes 1, and the result is B, A, C.
            if (old < index && index > 0) --index;
        }
    }
    keep->detachFromSuperlayer();
    // Any index past the end means the front-most place.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = self;
    // Read by canRunImplicitActions, so changes made in the same generation do not animate.
    keep->addedInGeneration_ = Transaction::currentGeneration();
    // The observer must be unmuted before the report, or notifySublayersChanged would return at
    // once.
    --sublayersObserverMuted_;
    notifySublayersChanged(before);
}

// The end of the list is the front among sublayers with equal z positions.
void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertAt(layer, sublayers_.size()); }

void Layer::insertSublayer_atIndex(const std::shared_ptr<Layer>& layer, std::size_t index) { insertAt(layer, index); }

// If the sibling is not in the list, the layer goes to the very back.
void Layer::insertSublayer_below(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertAt(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

// If the sibling is not in the list, the layer goes to the very front.
void Layer::insertSublayer_above(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertAt(layer, it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::replaceSublayer_with(const std::shared_ptr<Layer>& oldLayer, const std::shared_ptr<Layer>& newLayer) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), oldLayer);
    if (it == sublayers_.end() || oldLayer == newLayer) return;
    // Checked before the old layer is removed, so a refused replacement leaves the list as it was.
    // A null newLayer passes and the call becomes a plain removal.
    if (newLayer && !acceptsAsSublayer(*newLayer)) return;
    std::size_t index = static_cast<std::size_t>(it - sublayers_.begin());
    const std::vector<std::shared_ptr<Layer>> before = sublayers_;
    // The removal and the insertion reach the observer as one change. The count nests with the one
    // in insertAt.
    ++sublayersObserverMuted_;
    oldLayer->removeFromSuperlayer();
    // The index still fits when the new layer is already in this list. In A, B, C, replacing C by
    // A removes C, insertAt lowers index 2 to 1, and the result is B, A.
    if (newLayer) insertAt(newLayer, index);
    --sublayersObserverMuted_;
    notifySublayersChanged(before);
}

void Layer::removeFromSuperlayer() {
    if (superlayer_.expired()) return;
    markTreeChanged();
    // The superlayer may hold the last reference. Being declared before the guard, this one is let
    // go after the mutex is unlocked, so the layer is not destroyed under the lock.
    std::shared_ptr<Layer> keep = std::static_pointer_cast<Layer>(weak_from_this().lock());
    std::lock_guard<std::recursive_mutex> guard(treeMutex());
    detachFromSuperlayer();
}

void Layer::setSublayers(std::vector<std::shared_ptr<Layer>> sublayers) {
    markTreeChanged();
    std::lock_guard<std::recursive_mutex> guard(treeMutex());
    // Keeps the detached layers alive until the end, including those the new list does not
    // contain, and serves as the observer's old list.
    std::vector<std::shared_ptr<Layer>> old = sublayers_;
    ++sublayersObserverMuted_;
    for (const auto& layer : old) layer->detachFromSuperlayer();
    // Null entries are skipped, and so are layers that insertAt refuses. A layer listed twice ends
    // up at its last place: A, B, A gives B, A.
    for (const auto& layer : sublayers)
        if (layer) insertAt(layer, sublayers_.size());
    --sublayersObserverMuted_;
    notifySublayersChanged(old);
}

// ---- Drawing and layout ----

void Layer::drawInContext(graphics::BitmapContext& context) const {
    // The delegate makes the content. Without one the context is left untouched.
    if (auto delegate = delegate_.lock()) delegate->drawLayer_inContext(*this, context);
}

// True while a delegate is alive, whether or not it draws anything.
bool Layer::drawsContent() const { return !delegate_.expired(); }

// Drops the whole cached drawing. Clones share the cache, so they lose it too.
void Layer::setNeedsDisplay() {
    markTreeChanged();
    drawingCache_->invalidate();
    needsDisplay_ = true;
}

// Invalidates just the part of the cache under the rect, but the flag has no area: displayIfNeeded
// treats it like a full request.
void Layer::setNeedsDisplayInRect(const Rect& rect) {
    markTreeChanged();
    drawingCache_->invalidateRect(rect);
    needsDisplay_ = true;
}

void Layer::displayIfNeeded() {
    if (needsDisplay_) display();
}

// Clears the flag and draws nothing itself. The drawing goes through drawInContext.
void Layer::display() { needsDisplay_ = false; }

// Draws from a snapshot of the model values, so running animations do not show in the result. If
// no snapshot can be taken, nothing is drawn.
void Layer::renderInContext(graphics::BitmapContext& context) const {
    std::shared_ptr<const RenderSnapshot> snapshot = RenderSnapshot::capture(*this, LayerValues::Model);
    if (snapshot) snapshot->render(context);
}

void Layer::setNeedsLayout() {
    markTreeChanged();
    needsLayout_ = true;
}

void Layer::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the layout call, so that a setNeedsLayout made during the layout is kept
        // for the next pass.
        needsLayout_ = false;
        layoutSublayers();
    }
    // Copied after the layout, so sublayers added by it are included, and the loop stays valid if
    // a child's layout changes the list. Children are visited even when this layer needed no
    // layout.
    std::vector<std::shared_ptr<Layer>> children = sublayers_;
    for (const auto& child : children) child->layoutIfNeeded();
}

void Layer::layoutSublayers() {
    if (auto delegate = delegate_.lock()) delegate->layoutSublayersOfLayer(*this);
}

// ---- Attributes ----

void Layer::setValue_forKey(const foundation::Value& value, std::string_view key) {
    markTreeChanged();
    std::lock_guard<std::recursive_mutex> guard(treeMutex());
    // Setting null removes the key, so an absent attribute and a null one read the same in
    // valueForKey.
    if (value.isNull()) {
        auto it = state_.attributes.find(key);
        if (it != state_.attributes.end()) state_.attributes.erase(it);
        return;
    }
    state_.attributes.insert_or_assign(std::string(key), value);
}

// Returns a reference to the stored value, or to the shared null value for an unknown key. Copy it
// if the attributes may change while it is in use.
const foundation::Value& Layer::valueForKey(std::string_view key) const {
    auto it = state_.attributes.find(key);
    return it == state_.attributes.end() ? foundation::Value::null() : it->second;
}

// ---- Key paths ----

namespace {

// Splits "transform.scale.x" into its root ("transform") and the rest ("scale.x").
std::pair<std::string_view, std::string_view> splitRoot(std::string_view keyPath) {
    auto dot = keyPath.find('.');
    // Without a dot the rest is empty, which the helpers below read as "the whole property".
    if (dot == std::string_view::npos) return {keyPath, {}};
    return {keyPath.substr(0, dot), keyPath.substr(dot + 1)};
}

// Reads one component of a matrix, and gives nil for an unknown name. "scale" is the mean of x and
// y, so scales 2 and 4 read as 3. "translation" is a Size and leaves out z.
AnimationValue transformComponent(const Transform3D& t, std::string_view sub) {
    if (sub.empty()) return t;
    if (sub == "rotation" || sub == "rotation.z") return static_cast<double>(t.rotationZ());
    if (sub == "scale.x") return static_cast<double>(t.scaleX());
    if (sub == "scale.y") return static_cast<double>(t.scaleY());
    if (sub == "scale.z") return static_cast<double>(t.scaleZ());
    if (sub == "scale") return (static_cast<double>(t.scaleX()) + t.scaleY()) / 2;
    if (sub == "translation") return Size{t.m41, t.m42};
    if (sub == "translation.x") return static_cast<double>(t.m41);
    if (sub == "translation.y") return static_cast<double>(t.m42);
    if (sub == "translation.z") return static_cast<double>(t.m43);
    return {};
}

// The transform with one component replaced, recomposed as S x Rz x T from the readings.
std::optional<Transform3D> withTransformComponent(const Transform3D& t, std::string_view sub, const AnimationValue& v) {
    // With no component named, the value has to be a whole transform and replaces the old one
    // entirely.
    if (sub.empty()) {
        if (auto m = v.transform()) return *m;
        return std::nullopt;
    }
    // The seven readings are all that composing2D receives. Whatever else the matrix holds, such
    // as perspective, does not survive setting a single component.
    CGFloat sx = t.scaleX(), sy = t.scaleY(), sz = t.scaleZ(), angle = t.rotationZ();
    CGFloat tx = t.m41, ty = t.m42, tz = t.m43;
    if (sub == "translation") {
        const Size* s = v.size();
        if (!s) return std::nullopt;
        tx = s->width;
        ty = s->height;
    } else {
        const double* n = v.number();
        if (!n) return std::nullopt;
        CGFloat x = static_cast<CGFloat>(*n);
        // "scale" sets x, y and z together, though reading it back averages just x and y. An
        // unknown component gives nullopt, and the caller then keeps the old transform.
        if (sub == "rotation" || sub == "rotation.z") angle = x;
        else if (sub == "scale.x") sx = x;
        else if (sub == "scale.y") sy = x;
        else if (sub == "scale.z") sz = x;
        else if (sub == "scale") sx = sy = sz = x;
        else if (sub == "translation.x") tx = x;
        else if (sub == "translation.y") ty = x;
        else if (sub == "translation.z") tz = x;
        else return std::nullopt;
    }
    return Transform3D::composing2D(sx, sy, sz, angle, tx, ty, tz);
}

// Gives the whole point with one coordinate replaced, or nullopt if the value is of the wrong kind
// or the name is unknown. Callers then leave the property alone.
std::optional<Point> withPointComponent(Point p, std::string_view sub, const AnimationValue& v) {
    if (sub.empty()) {
        if (auto q = v.point()) return *q;
        return std::nullopt;
    }
    const double* n = v.number();
    if (!n) return std::nullopt;
    if (sub == "x") p.x = static_cast<CGFloat>(*n);
    else if (sub == "y") p.y = static_cast<CGFloat>(*n);
    else return std::nullopt;
    return p;
}

// The reading counterpart of withPointComponent; an unknown name gives nil.
AnimationValue pointComponent(Point p, std::string_view sub) {
    if (sub.empty()) return p;
    if (sub == "x") return static_cast<double>(p.x);
    if (sub == "y") return static_cast<double>(p.y);
    return {};
}

AnimationValue rectComponent(const Rect& r, std::string_view sub) {
    if (sub.empty()) return r;
    if (sub == "origin") return r.origin;
    if (sub == "origin.x") return static_cast<double>(r.origin.x);
    if (sub == "origin.y") return static_cast<double>(r.origin.y);
    if (sub == "size") return r.size;
    if (sub == "size.width") return static_cast<double>(r.size.width);
    if (sub == "size.height") return static_cast<double>(r.size.height);
    return {};
}

// Replaces the named part and keeps the rest: "size.width" set to 40 on (0, 0, 100, 50) gives (0,
// 0, 40, 50). "origin" takes a point, "size" takes a size, and the single numbers take a number.
std::optional<Rect> withRectComponent(Rect r, std::string_view sub, const AnimationValue& v) {
    if (sub.empty()) {
        if (auto q = v.rect()) return *q;
        return std::nullopt;
    }
    if (sub == "origin") {
        if (auto p = v.point()) r.origin = *p;
        else return std::nullopt;
    } else if (sub == "size") {
        if (auto s = v.size()) r.size = *s;
        else return std::nullopt;
    } else {
        const double* n = v.number();
        if (!n) return std::nullopt;
        CGFloat x = static_cast<CGFloat>(*n);
        if (sub == "origin.x") r.origin.x = x;
        else if (sub == "origin.y") r.origin.y = x;
        else if (sub == "size.width") r.size.width = x;
        else if (sub == "size.height") r.size.height = x;
        else return std::nullopt;
    }
    return r;
}

}  // namespace

// Reads the stored value, without animations. Calling it on the result of presentationLayer gives
// the animated one. An unknown path gives nil.
AnimationValue Layer::valueForKeyPath(std::string_view keyPath) const {
    auto [root, sub] = splitRoot(keyPath);
    const State& s = state_;
    if (root == "position") return pointComponent(s.position, sub);
    if (root == "bounds") return rectComponent(s.bounds, sub);
    if (root == "anchorPoint") return pointComponent(s.anchorPoint, sub);
    if (root == "transform") return transformComponent(s.transform, sub);
    if (root == "sublayerTransform") return transformComponent(s.sublayerTransform, sub);
    if (root == "shadowOffset" && sub.empty()) return s.shadowOffset;
    if (root == "contentsRect") return rectComponent(s.contentsRect, sub);
    // The properties below have no components, so a path such as "opacity.x" is nil.
    // "shadowOffset.width" ends here too, as the offset is served whole only.
    if (!sub.empty()) return {};
    if (root == "anchorPointZ") return static_cast<double>(s.anchorPointZ);
    if (root == "zPosition") return static_cast<double>(s.zPosition);
    if (root == "opacity") return static_cast<double>(s.opacity);
    if (root == "hidden") return s.hidden;
    if (root == "backgroundColor") return s.backgroundColor;
    if (root == "borderColor") return s.borderColor;
    if (root == "borderWidth") return static_cast<double>(s.borderWidth);
    if (root == "cornerRadius") return static_cast<double>(s.cornerRadius);
    if (root == "shadowColor") return s.shadowColor;
    if (root == "shadowOpacity") return static_cast<double>(s.shadowOpacity);
    if (root == "shadowRadius") return static_cast<double>(s.shadowRadius);
    if (root == "shadowPath") return s.shadowPath ? AnimationValue(*s.shadowPath) : AnimationValue();
    if (root == "contents") return s.contents;
    if (root == "contentsScale") return static_cast<double>(s.contentsScale);
    return {};
}

// Unknown paths are dropped silently, since the result of setKeyPathValue is not passed on.
void Layer::setValue_forKeyPath(const AnimationValue& value, std::string_view keyPath) {
    setKeyPathValue(keyPath, value);
}

// Returns whether this method knows the path, not whether the value was stored: a value of the
// wrong kind returns true and changes nothing. It goes through the setters, so implicit actions
// can run, under the root key: setting "position.x" runs the action of "position".
bool Layer::setKeyPathValue(std::string_view keyPath, const AnimationValue& v) {
    auto [root, sub] = splitRoot(keyPath);
    const State& s = state_;
    if (root == "position") {
        if (auto p = withPointComponent(s.position, sub, v)) setPosition(*p);
        return true;
    }
    if (root == "anchorPoint") {
        if (auto p = withPointComponent(s.anchorPoint, sub, v)) setAnchorPoint(*p);
        return true;
    }
    if (root == "bounds") {
        if (auto r = withRectComponent(s.bounds, sub, v)) setBounds(*r);
        return true;
    }
    if (root == "contentsRect") {
        if (auto r = withRectComponent(s.contentsRect, sub, v)) setContentsRect(*r);
        return true;
    }
    if (root == "transform") {
        if (auto t = withTransformComponent(s.transform, sub, v)) setTransform(*t);
        return true;
    }
    if (root == "sublayerTransform") {
        if (auto t = withTransformComponent(s.sublayerTransform, sub, v)) setSublayerTransform(*t);
        return true;
    }
    if (!sub.empty()) return false;
    // Null unless the value is a number, so each numeric case below tests it before use.
    const double* n = v.number();
    bool ok = false;
    if (root == "shadowOffset") {
        if (auto size = v.size()) setShadowOffset(*size);
    } else if (root == "anchorPointZ") {
        if (n) setAnchorPointZ(static_cast<CGFloat>(*n));
    } else if (root == "zPosition") {
        if (n) setZPosition(static_cast<CGFloat>(*n));
    } else if (root == "opacity") {
        if (n) setOpacity(static_cast<float>(*n));
    } else if (root == "hidden") {
        if (n) setHidden(*n != 0);
    } else if (root == "backgroundColor") {
        // Nil clears the colour. colorValue reports a value of another kind through ok, and the
        // old colour stays.
        auto c = colorValue(v, ok);
        if (ok) setBackgroundColor(c);
    } else if (root == "borderColor") {
        auto c = colorValue(v, ok);
        if (ok) setBorderColor(c);
    } else if (root == "borderWidth") {
        if (n) setBorderWidth(static_cast<CGFloat>(*n));
    } else if (root == "cornerRadius") {
        if (n) setCornerRadius(static_cast<CGFloat>(*n));
    } else if (root == "shadowColor") {
        auto c = colorValue(v, ok);
        if (ok) setShadowColor(c);
    } else if (root == "shadowOpacity") {
        if (n) setShadowOpacity(static_cast<float>(*n));
    } else if (root == "shadowRadius") {
        if (n) setShadowRadius(static_cast<CGFloat>(*n));
    } else if (root == "shadowPath") {
        // Nil removes the path, while a value that is neither nil nor a path leaves it as it is.
        if (v.isNil()) setShadowPath(std::nullopt);
        else if (auto p = v.path()) setShadowPath(*p);
    } else if (root == "contents") {
        if (v.isNil()) setContents(nullptr);
        else if (auto b = v.bitmap()) setContents(*b);
    } else if (root == "contentsScale") {
        if (n) setContentsScale(static_cast<CGFloat>(*n));
    } else {
        return false;
    }
    return true;
}

// Follows the same paths as setKeyPathValue but writes straight into the state: no action starts
// and no tree change is noted, which suits the throwaway copy of presentationLayer. A property
// added here must also be added to setKeyPathValue and valueForKeyPath to behave alike in all
// three.
bool Layer::applyPresentationValue(std::string_view keyPath, const AnimationValue& v) {
    auto [root, sub] = splitRoot(keyPath);
    State& s = state_;
    if (root == "position") {
        // Builds on the value already in this state, so an animation of "position.x" and another
        // of "position.y" applied to one copy both take effect.
        if (auto p = withPointComponent(s.position, sub, v)) s.position = *p;
        return true;
    }
    if (root == "anchorPoint") {
        if (auto p = withPointComponent(s.anchorPoint, sub, v)) s.anchorPoint = *p;
        return true;
    }
    if (root == "bounds") {
        if (auto r = withRectComponent(s.bounds, sub, v)) s.bounds = *r;
        return true;
    }
    if (root == "contentsRect") {
        if (auto r = withRectComponent(s.contentsRect, sub, v)) s.contentsRect = *r;
        return true;
    }
    if (root == "transform") {
        if (auto t = withTransformComponent(s.transform, sub, v)) s.transform = *t;
        return true;
    }
    if (root == "sublayerTransform") {
        if (auto t = withTransformComponent(s.sublayerTransform, sub, v)) s.sublayerTransform = *t;
        return true;
    }
    if (!sub.empty()) return false;
    const double* n = v.number();
    bool ok = false;
    if (root == "shadowOffset") {
        if (auto size = v.size()) s.shadowOffset = *size;
    } else if (root == "anchorPointZ") {
        if (n) s.anchorPointZ = static_cast<CGFloat>(*n);
    } else if (root == "zPosition") {
        if (n) s.zPosition = static_cast<CGFloat>(*n);
    } else if (root == "opacity") {
        if (n) s.opacity = static_cast<float>(*n);
    } else if (root == "hidden") {
        if (n) s.hidden = *n != 0;
    } else if (root == "backgroundColor") {
        auto c = colorValue(v, ok);
        if (ok) s.backgroundColor = c;
    } else if (root == "borderColor") {
        auto c = colorValue(v, ok);
        if (ok) s.borderColor = c;
    } else if (root == "borderWidth") {
        if (n) s.borderWidth = static_cast<CGFloat>(*n);
    } else if (root == "cornerRadius") {
        if (n) s.cornerRadius = static_cast<CGFloat>(*n);
    } else if (root == "shadowColor") {
        auto c = colorValue(v, ok);
        if (ok) s.shadowColor = c;
    } else if (root == "shadowOpacity") {
        if (n) s.shadowOpacity = static_cast<float>(*n);
    } else if (root == "shadowRadius") {
        if (n) s.shadowRadius = static_cast<CGFloat>(*n);
    } else if (root == "shadowPath") {
        if (v.isNil()) s.shadowPath.reset();
        else if (auto p = v.path()) s.shadowPath = *p;
    } else if (root == "contents") {
        if (v.isNil()) s.contents.reset();
        else if (auto b = v.bitmap()) s.contents = *b;
    } else if (root == "contentsScale") {
        if (n) s.contentsScale = static_cast<CGFloat>(*n);
    } else {
        return false;
    }
    return true;
}

// ---- Animations ----

void Layer::addAnimation_forKey(const std::shared_ptr<Animation>& animation, std::string_view key) {
    if (!animation) return;
    // Such an animation would not say which property to change. Actions from prepareAction have
    // had an empty path filled in by now if they are basic animations.
    if (auto property = std::dynamic_pointer_cast<PropertyAnimation>(animation); property && property->keyPath().empty()) {
        foundation::log("Layer::addAnimation_forKey: a property animation without a key path; ignored");
        return;
    }
    std::shared_ptr<Layer> self = std::static_pointer_cast<Layer>(weak_from_this().lock());
    markTreeChanged();

    LayerAnimationEntry entry;
    // Gives animations without a key a new generated name each time, so they run side by side and
    // do not replace one another.
    static std::uint64_t unnamed = 0;
    entry.key = key.empty() ? "animation-" + std::to_string(++unnamed) : std::string(key);
    entry.animation = animation;
    // Recorded now, since the transaction that is open here may have closed by the time the
    // animation is applied.
    entry.duration = Transaction::animationDuration();
    const double localNow = currentLocalTime();
    // Begin times are in this layer's local time, and 0 stands for "now". An explicit start later
    // than now gives a negative elapsed time until it is reached.
    entry.beginTime = animation->beginTime() != 0 ? animation->beginTime() : localNow;
    entry.completions = Transaction::openCompletions();
    // The open transactions hear of the new animation before a replaced one is reported below. If
    // one transaction holds both, it learns of the new one before the old one ends.
    for (const auto& completion : entry.completions) completion->animationAdded();
    // A transition takes the picture the layer shows now, before its next change.
    if (auto transition = std::dynamic_pointer_cast<Transition>(animation))
        transition->attachToLayer(*this, entry.beginTime, entry.duration);

    // Carries the old entry out of the locked block, so that it is reported after this method has
    // released the mutex.
    std::optional<LayerAnimationEntry> replaced;
    {
        std::lock_guard<std::recursive_mutex> guard(treeMutex());
        auto it = std::find_if(animations_.begin(), animations_.end(),
                               [&](const LayerAnimationEntry& e) { return e.key == entry.key; });
        if (it != animations_.end()) {
            replaced = std::move(*it);
            animations_.erase(it);
        }
        // A replaced key goes to the end, not into its old place. presentationLayer applies
        // entries in this order, so the newest animation of a property has the last word.
        animations_.push_back(std::move(entry));
    }
    if (replaced && !replaced->ended) LayerAnimationEngine::reportRemoved(std::move(*replaced));
    if (self) LayerAnimationEngine::shared().watch(self);
}

// Returns the stored object itself, not a copy. Adding replaces an entry of the same key, so there
// is at most one match.
std::shared_ptr<Animation> Layer::animationForKey(std::string_view key) const {
    for (const auto& entry : animations_)
        if (entry.key == key) return entry.animation;
    return nullptr;
}

void Layer::removeAnimationForKey(std::string_view key) {
    std::optional<LayerAnimationEntry> removed;
    {
        std::lock_guard<std::recursive_mutex> guard(treeMutex());
        auto it = std::find_if(animations_.begin(), animations_.end(),
                               [&](const LayerAnimationEntry& e) { return e.key == key; });
        // An unknown key changes nothing, so the engine and the display are not bothered.
        if (it == animations_.end()) return;
        removed = std::move(*it);
        animations_.erase(it);
    }
    // Reported after the entry has left the list and the lock is released, so code that runs in
    // response already sees the layer without this animation.
    if (!removed->ended) LayerAnimationEngine::reportRemoved(std::move(*removed));
    LayerAnimationEngine::shared().reschedule();
    Display::noteLayerTreeChange();
}

void Layer::removeAllAnimations() {
    std::vector<LayerAnimationEntry> removed;
    {
        std::lock_guard<std::recursive_mutex> guard(treeMutex());
        // Empties the list in one step under the lock, and the reports follow outside it.
        removed.swap(animations_);
    }
    for (auto& entry : removed)
        if (!entry.ended) LayerAnimationEngine::reportRemoved(std::move(entry));
    // Moving the entries out does not shrink the vector, so this still tells whether there was
    // anything to remove.
    if (!removed.empty()) {
        LayerAnimationEngine::shared().reschedule();
        Display::noteLayerTreeChange();
    }
}

// Lists the keys in the order the animations are applied, with the generated names among them.
std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_) keys.push_back(entry.key);
    return keys;
}

// Builds a new detached copy on each call, even when nothing is animating, so changes to it never
// reach this layer.
std::shared_ptr<Layer> Layer::presentationLayer() const {
    std::shared_ptr<Layer> copy = clone();
    if (animations_.empty()) return copy;
    // Read once, so that the animations are all sampled at the same moment. An entry that began at
    // local time 10 is applied at 0.25 when it is now 10.25.
    const double localNow = currentLocalTime();
    for (const auto& entry : animations_)
        entry.animation->applyTo(*copy, localNow - entry.beginTime, entry.duration);
    return copy;
}

AnimationValue Layer::presentationValueForKeyPath(std::string_view keyPath) const {
    // Without animations the model value is what shows, and the clone can be saved.
    if (animations_.empty()) return valueForKeyPath(keyPath);
    return presentationLayer()->valueForKeyPath(keyPath);
}

}  // namespace platform::ui
