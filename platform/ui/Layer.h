// platform::ui::Layer: stands in for the phone's layer (CALayer): a node of the layer tree that
// holds geometry, a look (colours, contents image, border, corners, shadow, mask) and animations.
//
// Geometry (all in points):
// - bounds is the layer's own coordinate space (y down); position is where the anchor point
//   (unit coordinates of the bounds, default (0.5, 0.5)) lies in the superlayer's space;
//   transform (4 x 4, see Transform3D.h) turns the layer about its anchor point; the superlayer's
//   sublayerTransform is applied about the superlayer's anchor point; zPosition lifts the layer.
//   A point p of this layer maps to its superlayer as
//     (p - anchor in bounds space, z = -anchorPointZ) x transform + (position, zPosition),
//   then the superlayer's sublayerTransform, then the division by w (the tree is flattened into
//   each superlayer's plane, as the phone does without transform layers).
// - frame is the bounding box of the transformed bounds in the superlayer's space; setting it
//   sets the bounds size and the position (meaningful only with the identity transform).
// - The sublayer list is the z-order, bottom first; zPosition sorts before the order when drawn.
//
// Values: the properties are model values and change only by assignment. Animations (added with
// addAnimation_forKey) change only presentation values: presentationLayer() answers a copy with
// them applied at the clock's current time. Changing an animatable property of a layer that is in
// a tree since an earlier transaction runs the implicit action for its key (the delegate's answer,
// then the actions dictionary, then defaultActionForKey: a basic animation over the transaction's
// duration, 0.25 s by default) unless the transaction disables actions; an entry with a nullptr
// action in the actions dictionary switches the implicit animation off for that key.
//
// Key paths (valueForKeyPath, setValue_forKeyPath, animations): "position" (".x", ".y"),
// "bounds" (".origin", ".size", ".size.width", ".size.height"), "anchorPoint", "anchorPointZ",
// "zPosition", "opacity", "hidden", "transform", "transform.scale" (".x", ".y", ".z"),
// "transform.rotation" (same as ".rotation.z"), "transform.translation" (".x", ".y", ".z"),
// "sublayerTransform", "backgroundColor", "borderColor", "borderWidth", "cornerRadius",
// "shadowColor", "shadowOpacity", "shadowOffset", "shadowRadius", "shadowPath", "contents",
// "contentsScale", "contentsRect"; subclasses add theirs. The transform readings follow
// Transform3D's rule (a mirrored transform reads as a negative x scale); the transform setters
// recompose S x Rz x T from those readings with the one component changed.
//
// Open attributes (setValue_forKey / valueForKey): any foundation::Value under any key (the
// system keeps "LayerType", "BrushLayerId", ...); kept by clone(), so copies and render snapshots
// carry them.
//
// Threads: a tree belongs to the main thread (or, off screen, to the one thread that builds it).
// Writes take the process's layer-tree lock (Transaction::lock), so renderInContext and
// RenderSnapshot::capture may run on any thread: they copy the model values of the tree under
// that lock and draw the copy, never the live layers.
// Bad input: adding a layer to itself or to one of its descendants (a cycle), or as a mask while
// it is in a tree, is refused with one log line; a transform or geometry that is not finite, or
// collapses the layer to nothing, is kept but draws nothing.
// Left out: style dictionaries, layout managers, actions for "onOrderIn", "onOrderOut",
//   "sublayers" and "contents" other than the null action (the phone's default for them is a
//   fade transition), rasterizationScale (kept, but a rasterized layer is drawn at the target's
//   resolution).
// Tests: tests/platform/ui/LayerGeometryTest.cpp, LayerRenderTest.cpp, AnimationTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationValue.h"
#include "platform/ui/LayerDelegate.h"
#include "platform/ui/Transform3D.h"

namespace platform::graphics {
class BitmapContext;
}

namespace platform::ui {

class Animation;
class Layer;
class LayerDrawingCache;
struct LayerAnimationEntry;

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// The phone's contents gravities (kCAGravityCenter, ...Top, ...ResizeAspect, ...).
enum class ContentsGravity {
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Resize,
    ResizeAspect,
    ResizeAspectFill,
};

// The phone's edge antialiasing flags; 0 switches edge antialiasing off.
enum LayerEdge : unsigned {
    kLayerLeftEdge = 1u << 0,
    kLayerRightEdge = 1u << 1,
    kLayerBottomEdge = 1u << 2,
    kLayerTopEdge = 1u << 3,
    kLayerAllEdges = 0xFu,
};

// Which values a render or snapshot reads: the model (offscreen composition) or the
// presentation (what the screen shows while animations run).
enum class LayerValues { Model, Presentation };

class Layer : public foundation::Object {
public:
    using Actions = std::map<std::string, std::shared_ptr<Animation>, std::less<>>;

    // A new layer of this class (CALayer's +layer).
    static std::shared_ptr<Layer> layer();
    Layer();
    ~Layer() override;

    // ---- Geometry ----
    Point position() const { return state_.position; }
    void setPosition(Point position);
    Rect bounds() const { return state_.bounds; }
    void setBounds(const Rect& bounds);
    Point anchorPoint() const { return state_.anchorPoint; }
    void setAnchorPoint(Point anchorPoint);
    CGFloat anchorPointZ() const { return state_.anchorPointZ; }
    void setAnchorPointZ(CGFloat z);
    CGFloat zPosition() const { return state_.zPosition; }
    void setZPosition(CGFloat z);
    const Transform3D& transform() const { return state_.transform; }
    void setTransform(const Transform3D& transform);
    // The transform's 2-D part, and setting the transform from one.
    graphics::AffineTransform affineTransform() const { return state_.transform.affineTransform(); }
    void setAffineTransform(const graphics::AffineTransform& transform);
    const Transform3D& sublayerTransform() const { return state_.sublayerTransform; }
    void setSublayerTransform(const Transform3D& transform);
    // The bounding box of the transformed bounds in the superlayer's space (null when the
    // transform is not finite or sends a corner to infinity).
    Rect frame() const;
    void setFrame(const Rect& frame);

    // ---- Look ----
    bool isHidden() const { return state_.hidden; }
    void setHidden(bool hidden);
    float opacity() const { return state_.opacity; }
    void setOpacity(float opacity);
    const std::optional<std::string>& name() const { return state_.name; }
    void setName(std::optional<std::string> name);
    const std::shared_ptr<const graphics::Bitmap>& contents() const { return state_.contents; }
    void setContents(std::shared_ptr<const graphics::Bitmap> contents);
    ContentsGravity contentsGravity() const { return state_.contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);
    // Pixels per point of the contents bitmap (for the gravities that keep its size).
    CGFloat contentsScale() const { return state_.contentsScale; }
    void setContentsScale(CGFloat scale);
    // The part of the contents shown, in unit coordinates of the bitmap (default (0, 0, 1, 1)).
    Rect contentsRect() const { return state_.contentsRect; }
    void setContentsRect(const Rect& rect);
    const std::optional<Color>& backgroundColor() const { return state_.backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    CGFloat borderWidth() const { return state_.borderWidth; }
    void setBorderWidth(CGFloat width);
    // Opaque black by default.
    const std::optional<Color>& borderColor() const { return state_.borderColor; }
    void setBorderColor(std::optional<Color> color);
    CGFloat cornerRadius() const { return state_.cornerRadius; }
    void setCornerRadius(CGFloat radius);
    bool masksToBounds() const { return state_.masksToBounds; }
    void setMasksToBounds(bool masks);
    unsigned edgeAntialiasingMask() const { return state_.edgeAntialiasingMask; }
    void setEdgeAntialiasingMask(unsigned mask);
    bool isOpaque() const { return state_.opaque; }
    void setOpaque(bool opaque);
    // A rasterized layer is drawn with its subtree into one kept picture (at the target's
    // resolution), which renders lay over until something under the layer changes; see
    // LayerRasterCache.h. The pixels are those of the direct drawing.
    bool shouldRasterize() const { return state_.shouldRasterize; }
    void setShouldRasterize(bool rasterize);
    CGFloat rasterizationScale() const { return state_.rasterizationScale; }
    void setRasterizationScale(CGFloat scale);
    bool needsDisplayOnBoundsChange() const { return state_.needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs);

    // Shadow: drawn under the layer from its rendered alpha, or from shadowPath when set; offset
    // and radius in the layer's space (the phone's defaults: black, opacity 0, offset (0, -3),
    // radius 3).
    const std::optional<Color>& shadowColor() const { return state_.shadowColor; }
    void setShadowColor(std::optional<Color> color);
    float shadowOpacity() const { return state_.shadowOpacity; }
    void setShadowOpacity(float opacity);
    Size shadowOffset() const { return state_.shadowOffset; }
    void setShadowOffset(Size offset);
    CGFloat shadowRadius() const { return state_.shadowRadius; }
    void setShadowRadius(CGFloat radius);
    const std::optional<graphics::Path>& shadowPath() const { return state_.shadowPath; }
    void setShadowPath(std::optional<graphics::Path> path);

    // The mask: a layer (with no superlayer) whose alpha, placed in this layer's space by its own
    // geometry, masks this layer and its sublayers. Refused (logged, mask unchanged) for a layer
    // that is in a tree, that is this layer, or whose own mask chain leads back here.
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);

    // ---- Timing (the layer's own time space, for pausing and shifting its animations) ----
    float speed() const { return state_.speed; }
    void setSpeed(float speed);
    double timeOffset() const { return state_.timeOffset; }
    void setTimeOffset(double offset);
    double beginTime() const { return state_.beginTime; }
    void setBeginTime(double time);
    // A time of `layer`'s time space (nullptr: the clock's) in this layer's, and back.
    double convertTime_fromLayer(double time, const Layer* layer) const;
    double convertTime_toLayer(double time, const Layer* layer) const;

    // ---- Tree ----
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // The list as a whole: each layer is taken from its old place; cycles and nullptr entries
    // are dropped (logged).
    void setSublayers(std::vector<std::shared_ptr<Layer>> sublayers);
    // On top. A layer that is already in a tree moves here.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // At index (clamped to the list).
    void insertSublayer_atIndex(const std::shared_ptr<Layer>& layer, std::size_t index);
    // Right below / above sibling; on top (above) or at the bottom (below) when sibling is not a
    // sublayer of this layer.
    void insertSublayer_below(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
    void insertSublayer_above(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
    // oldLayer's place taken by newLayer (newLayer nullptr: oldLayer removed).
    void replaceSublayer_with(const std::shared_ptr<Layer>& oldLayer, const std::shared_ptr<Layer>& newLayer);
    void removeFromSuperlayer();
    // Key-value observation of "sublayers": called synchronously inside every addition, removal
    // (also by removeFromSuperlayer of a sublayer, or its move to another layer), reordering and
    // setSublayers of this layer's list, once per change, with the old and the new list. Not
    // called when a change leaves the list as it was. nullptr stops the observation.
    using SublayersObserver = std::function<void(const std::vector<std::shared_ptr<Layer>>& oldList,
                                                 const std::vector<std::shared_ptr<Layer>>& newList)>;
    void setSublayersObserver(SublayersObserver observer) { sublayersObserver_ = std::move(observer); }
    // True when this layer is `layer` or one of its descendants (a mask counts as a descendant of
    // the layer it masks).
    bool isDescendantOf(const Layer& layer) const;

    // ---- Points, hit testing ----
    // A point or rectangle of `layer`'s space (nullptr: the root of this layer's tree) in this
    // layer's space, and back. NaN coordinates when a transform on the way cannot be inverted.
    Point convertPoint_fromLayer(Point point, const Layer* layer) const;
    Point convertPoint_toLayer(Point point, const Layer* layer) const;
    Rect convertRect_fromLayer(const Rect& rect, const Layer* layer) const;
    Rect convertRect_toLayer(const Rect& rect, const Layer* layer) const;
    // Whether a point of this layer's space is inside it (its bounds, half-open).
    virtual bool containsPoint(Point point) const;
    // The deepest visible layer under a point of the superlayer's space: sublayers front to back
    // first (skipping hidden ones), then this layer when it contains the point; nullptr when
    // none. A layer that masks to its bounds hides sublayer parts outside them.
    virtual std::shared_ptr<Layer> hitTest(Point point);

    // ---- Drawing ----
    std::shared_ptr<LayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LayerDelegate> delegate);
    // Draws this layer's own content (not its background, contents or sublayers) in its bounds
    // space; the default asks the delegate. Subclasses that override it must override clone()
    // too, so renders on other threads draw a copy that holds their values.
    virtual void drawInContext(graphics::BitmapContext& context) const;
    // Whether drawInContext draws anything (a delegate is set, or the subclass says so).
    virtual bool drawsContent() const;
    // Whether what drawInContext draws is clipped to the bounds (as the phone's backing store
    // is); shape layers draw their path wherever it lies.
    virtual bool clipsDrawingToBounds() const { return true; }
    // The area, in the bounds space, that drawInContext may paint outside the bounds; null for
    // none. Renderers size their offscreen groups with it.
    virtual Rect drawingExtent() const { return Rect::null(); }
    // Whether the picture of drawInContext may be kept between renders until setNeedsDisplay
    // (see LayerDrawingCache.h). Subclasses whose drawInContext reads values of their own answer
    // false: a presentation copy with those values animated shares the original's cache.
    virtual bool cachesOwnDrawing() const { return true; }
    // The values of its own that drawInContext reads (colours, points, radii), for layers whose
    // drawing follows such values rather than setNeedsDisplay: the kept picture serves only a
    // render with the same values, so a presentation copy with animated values, which shares the
    // cache, never shows the model's picture. Empty for layers drawn by a delegate.
    virtual std::vector<CGFloat> ownDrawingValues() const { return {}; }
    // Whether ownDrawingValues holds all that drawInContext reads beyond the values every layer
    // has (geometry, contents scale), so that equal values surely draw equal pictures even where
    // the drawing is made afresh at every render (shape layers without a delegate).
    virtual bool ownDrawingFollowsItsValues() const { return false; }
    // Whether drawInContext surely paints every point of the bounds fully opaque (with square
    // corners): renderers then skip what it hides, such as the inside of the layer's own shadow.
    virtual bool drawsOpaqueBounds() const { return false; }
    // The kept picture of the own drawing, shared by this layer and its copies.
    const std::shared_ptr<LayerDrawingCache>& drawingCache() const { return drawingCache_; }
    // Drawing happens at render time at the target's resolution; the picture is kept while its
    // target's transform and size, the bounds and the contents scale stay the same. These mark
    // the content changed, so the next render draws it again.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    virtual void display();
    // Draws the layer and its sublayers into the context, in this layer's bounds space (its own
    // position and transform are not applied), from a copy of the model values taken under the
    // tree lock. Safe on any thread.
    void renderInContext(graphics::BitmapContext& context) const;

    // ---- Layout ----
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    // The default asks the delegate.
    virtual void layoutSublayers();

    // ---- Key paths and attributes ----
    // The value of a key path (see the header comment); nil for an unknown path.
    virtual AnimationValue valueForKeyPath(std::string_view keyPath) const;
    // Sets a key path like the matching property setter (implicit actions included); an unknown
    // path or a value of the wrong kind is ignored.
    void setValue_forKeyPath(const AnimationValue& value, std::string_view keyPath);
    // Open attributes; a null value removes the key.
    void setValue_forKey(const foundation::Value& value, std::string_view key);
    const foundation::Value& valueForKey(std::string_view key) const;
    const foundation::Dictionary& attributes() const { return state_.attributes; }

    // ---- Actions ----
    const Actions& actions() const { return state_.actions; }
    void setActions(Actions actions);
    // The action for a key: the delegate's answer, else the actions dictionary's entry, else
    // defaultActionForKey; nullptr for none.
    virtual std::shared_ptr<Animation> actionForKey(std::string_view key);
    // A basic animation of the key path for the animatable keys, nullptr for the others.
    virtual std::shared_ptr<Animation> defaultActionForKey(std::string_view key) const;
    // Keys whose changes run implicit actions.
    virtual bool isAnimatableKeyPath(std::string_view keyPath) const;

    // ---- Animations ----
    // Adds (or replaces: the old one stops with finished NO) the animation under key; an empty key
    // gets a unique one. The layer keeps this very object. Ignored for nullptr, and for a property
    // animation without a key path.
    void addAnimation_forKey(const std::shared_ptr<Animation>& animation, std::string_view key);
    std::shared_ptr<Animation> animationForKey(std::string_view key) const;
    void removeAnimationForKey(std::string_view key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // A copy of this layer (no sublayers) with its animations applied at the clock's time.
    std::shared_ptr<Layer> presentationLayer() const;
    // The value of a key path with the animations applied at the clock's time.
    AnimationValue presentationValueForKeyPath(std::string_view keyPath) const;

    // A new layer of this class holding this layer's own values (geometry, look, attributes,
    // actions, delegate); no superlayer, sublayers, mask or animations. Subclasses with their own
    // values override it and call copyLayerState.
    virtual std::shared_ptr<Layer> clone() const;

    // Sets a key path's value without actions; animations use it on presentation copies.
    virtual bool applyPresentationValue(std::string_view keyPath, const AnimationValue& value);

    // The placement of this layer in its superlayer's space: anchor, transform, position and the
    // superlayer's sublayerTransform (identity sublayer transform when there is no superlayer).
    Transform3D transformToSuperlayer() const;
    // The same for a given superlayer sublayer transform and anchor (renderers use it on copies).
    Transform3D transformInSuperlayer(const Transform3D& superSublayerTransform, Point superAnchorInBounds) const;
    // The anchor point in bounds coordinates.
    Point anchorInBounds() const;

    // The layer time of this layer at the clock's time.
    double currentLocalTime() const;

    // Lock of the layer trees, taken by every write; Transaction::lock takes it too.
    static void lockTree();
    static void unlockTree();

protected:
    struct State {
        Point position;
        Rect bounds;
        Point anchorPoint{0.5f, 0.5f};
        CGFloat anchorPointZ = 0;
        CGFloat zPosition = 0;
        Transform3D transform;
        Transform3D sublayerTransform;
        bool hidden = false;
        float opacity = 1;
        std::optional<std::string> name;
        std::shared_ptr<const graphics::Bitmap> contents;
        ContentsGravity contentsGravity = ContentsGravity::Resize;
        CGFloat contentsScale = 1;
        Rect contentsRect{0, 0, 1, 1};
        std::optional<Color> backgroundColor;
        CGFloat borderWidth = 0;
        std::optional<Color> borderColor = Color::black();
        CGFloat cornerRadius = 0;
        bool masksToBounds = false;
        unsigned edgeAntialiasingMask = kLayerAllEdges;
        bool opaque = false;
        bool shouldRasterize = false;
        CGFloat rasterizationScale = 1;
        bool needsDisplayOnBoundsChange = false;
        std::optional<Color> shadowColor = Color::black();
        float shadowOpacity = 0;
        Size shadowOffset{0, -3};
        CGFloat shadowRadius = 3;
        std::optional<graphics::Path> shadowPath;
        float speed = 1;
        double timeOffset = 0;
        double beginTime = 0;
        foundation::Dictionary attributes;
        Actions actions;
    };

    // Copies the base layer's values (and delegate) from another layer; for clone().
    void copyLayerState(const Layer& other);

    // Changes a property: looks up the implicit action for key (when the layer can animate),
    // runs assign under the tree lock, then starts the action from the old presentation value.
    template <class Assign>
    void changeProperty(std::string_view key, Assign&& assign) {
        PendingAction pending = prepareAction(key);
        lockTree();
        assign();
        unlockTree();
        finishChange(key, std::move(pending));
    }

    // For subclasses' setValue_forKeyPath: true when the key path was theirs.
    virtual bool setKeyPathValue(std::string_view keyPath, const AnimationValue& value);

private:
    friend class LayerAnimationEngine;
    friend class Transaction;

    struct PendingAction {
        std::shared_ptr<Animation> action;
    };
    PendingAction prepareAction(std::string_view key);
    void finishChange(std::string_view key, PendingAction pending);
    bool canRunImplicitActions() const;
    void markTreeChanged();

    bool acceptsAsSublayer(const Layer& layer) const;
    void detachFromSuperlayer();
    void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);

    State state_;
    std::weak_ptr<Layer> superlayer_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::shared_ptr<Layer> mask_;
    std::weak_ptr<LayerDelegate> delegate_;
    std::shared_ptr<LayerDrawingCache> drawingCache_;
    std::vector<LayerAnimationEntry> animations_;
    std::weak_ptr<Layer> maskOwner_;  // the layer this one masks
    std::uint64_t addedInGeneration_ = 0;
    SublayersObserver sublayersObserver_;
    int sublayersObserverMuted_ = 0;  // set while one change runs through several steps
    void notifySublayersChanged(const std::vector<std::shared_ptr<Layer>>& oldList);
    bool needsDisplay_ = false;
    bool needsLayout_ = false;
};

}  // namespace platform::ui
