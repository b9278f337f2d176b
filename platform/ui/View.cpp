/*
 * Keeps a view's geometry, look and subview order in its backing layer, while the view object adds
 * ownership, hooks, layout flags, recognisers and responder links. Most setters go through
 * changeLayer, which announces key paths for an animation block and silences the layer's own
 * action. A change of bounds size autoresizes the subviews and marks layout, which a shared pass
 * on the main run loop performs later. Tree changes pass through placeSubview or
 * removeFromSuperview, which call the hooks before and after the layer moves. The layer must know
 * the view as its delegate before subviews() can find it.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// While a view setter changes its own layer, the layer's action request is answered with the
// null action: the view records the change for an animation block itself.
thread_local const View* changingView = nullptr;

// One layout pass for every window on the loop's next turn, however many views ask. The posted
// task holds the token, so a pass dropped with the loop's work (tests reset it) can be posted again.
std::weak_ptr<int>& pendingLayoutPass() {
    // Weak on purpose: only the posted task owns the token, so expired() means that no pass is
    // waiting.
    static std::weak_ptr<int> token;
    return token;
}

void postLayoutPass() {
    // Off the main thread nothing is posted; the view's needsLayout_ mark stays and is served by a
    // later pass.
    if (!pendingLayoutPass().expired() || !dispatch::isMainThread()) return;
    auto token = std::make_shared<int>(0);
    pendingLayoutPass() = token;
    dispatch::RunLoop::main().post([token] {
        // Cleared before the windows lay out, so a view that asks for layout during this pass can
        // post another one.
        pendingLayoutPass().reset();
        for (const auto& window : Application::sharedApplication().windows()) window->layoutIfNeeded();
    });
}

ContentsGravity gravityFor(ContentMode mode) {
    switch (mode) {
        case ContentMode::ScaleAspectFit: return ContentsGravity::ResizeAspect;
        case ContentMode::ScaleAspectFill: return ContentsGravity::ResizeAspectFill;
        case ContentMode::Center: return ContentsGravity::Center;
        case ContentMode::Top: return ContentsGravity::Top;
        case ContentMode::Bottom: return ContentsGravity::Bottom;
        case ContentMode::Left: return ContentsGravity::Left;
        case ContentMode::Right: return ContentsGravity::Right;
        case ContentMode::TopLeft: return ContentsGravity::TopLeft;
        case ContentMode::TopRight: return ContentsGravity::TopRight;
        case ContentMode::BottomLeft: return ContentsGravity::BottomLeft;
        case ContentMode::BottomRight: return ContentsGravity::BottomRight;
        // Both stretch the contents; what sets Redraw apart is the new drawing that
        // boundsSizeChanged asks for.
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return ContentsGravity::Resize;
    }
    // Reached only by a number outside the enumeration that was cast to ContentMode.
    return ContentsGravity::Resize;
}

// The window a root layer belongs to, for conversions between trees.
Point rootOffset(const View* view) {
    const View* root = view;
    while (auto parent = root->superview()) root = parent.get();
    // Only a window has a place on the screen here; a tree without one counts as lying at the
    // origin.
    if (auto window = dynamic_cast<const Window*>(root)) {
        Rect f = window->frame();
        return {f.origin.x, f.origin.y};
    }
    return {};
}

// Climbs the weak superview links to the top; a view without a superview is its own root. The
// pointer is borrowed, so the caller relies on the tree staying alive.
const View* rootOf(const View* view) {
    const View* root = view;
    while (auto parent = root->superview()) root = parent.get();
    return root;
}

// Shares one flexible dimension's change among its flexible segments, in proportion to their
// sizes (equally when they are all zero).
void distribute(CGFloat delta, CGFloat sizes[3], const bool flexible[3]) {
    CGFloat total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (flexible[i]) {
            // A negative size, such as the margin of a view that sticks out of its superview,
            // weighs as zero.
            total += std::max<CGFloat>(sizes[i], 0);
            ++count;
        }
    // With nothing flexible the sizes stay as they are, so the view keeps its origin and size.
    if (count == 0) return;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i]) continue;
        // For example, flexible margins of 10 and 30 sharing a delta of 40 have a total of 40, so
        // they take 10 and 30 and become 20 and 60. Two margins of zero would take 20 each.
        CGFloat share = total > 0 ? std::max<CGFloat>(sizes[i], 0) / total : 1.0f / count;
        sizes[i] += delta * share;
    }
}

}  // namespace

View::View() : View(Rect::zero()) {}

View::View(const Rect& frame) : View(frame, Layer::layer()) {}

// Sets the layer directly, without changeLayer: no shared_ptr owns the view during construction,
// so it cannot be the layer's delegate yet. A null backing layer is replaced by a plain one. The
// position follows from the anchor point: with an anchor of 0.5, 0.5 the frame 10, 20, 100, 50
// gives the position 60, 45.
View::View(const Rect& frame, std::shared_ptr<Layer> backingLayer) : layer_(std::move(backingLayer)) {
    if (!layer_) layer_ = Layer::layer();
    Rect f = frame.standardized();
    layer_->setBounds({0, 0, f.size.width, f.size.height});
    layer_->setPosition({f.origin.x + f.size.width * layer_->anchorPoint().x,
                         f.origin.y + f.size.height * layer_->anchorPoint().y});
}

View::~View() = default;

// ---- Layer ----

void View::attachLayerDelegate() const {
    // Runs from const getters, hence the mutable flag. A call made before the view has an owner
    // leaves the flag false, so the next call tries again.
    if (delegateAttached_) return;
    auto self = std::const_pointer_cast<Object>(weak_from_this().lock());
    if (!self) return;  // not owned by a shared_ptr (yet)
    layer_->setDelegate(std::weak_ptr<LayerDelegate>(std::static_pointer_cast<View>(self)));
    delegateAttached_ = true;
}

const std::shared_ptr<Layer>& View::layer() const {
    attachLayerDelegate();
    return layer_;
}

// Asks the layer for its delegate and then checks that the view's own layer is this one, because a
// view may also be the delegate of plain layers. The returned pointer does not keep the view
// alive.
View* View::viewForLayer(const Layer& layer) {
    auto delegate = layer.delegate();
    auto* view = dynamic_cast<View*>(delegate.get());
    return view && view->layer_.get() == &layer ? view : nullptr;
}

// Common path of the setters that may animate. ViewAnimation hears of each key path while the
// layer still holds its old value, so this loop must stay ahead of the change. An empty list
// announces nothing, and the change then takes effect without animation.
void View::changeLayer(std::initializer_list<const char*> keyPaths, const std::function<void()>& change) {
    attachLayerDelegate();
    for (const char* key : keyPaths) ViewAnimation::willChange(*this, key);
    // The previous view is put back rather than null, so that a setter called from within another
    // view's change leaves the outer one still marked.
    const View* previous = changingView;
    changingView = this;
    change();
    changingView = previous;
}

// ---- Geometry ----

Rect View::frame() const { return layer_->frame(); }

void View::setFrame(const Rect& frame) {
    Rect f = frame.standardized();
    // Tested before anything is written, so a NaN or infinite value leaves the old geometry whole.
    if (!std::isfinite(f.origin.x) || !std::isfinite(f.origin.y) || !std::isfinite(f.size.width) ||
        !std::isfinite(f.size.height)) {
        foundation::log("View: a frame that is not finite is ignored");
        return;
    }
    Size oldSize = layer_->bounds().size;
    Size size = f.size;
    AffineTransform t = transform();
    if (!t.isIdentity()) {
        // The frame is the outer box of the turned bounds: solve for the bounds size when the
        // transform keeps rectangles upright (scales, quarter turns); otherwise keep the size.
        // A quarter turn made from an angle leaves cos(pi/2) as a float a hair off zero.
        auto zero = [](CGFloat v) { return std::fabs(v) < 1e-6f; };
        // The box of a scaled view is |a| times its width by |d| times its height. With a scale of
        // 2, a frame of 100 by 40 gives bounds of 50 by 20. Zero factors are shut out, which also
        // keeps the divisions valid.
        if (zero(t.b) && zero(t.c) && !zero(t.a) && !zero(t.d))
            size = {f.size.width / std::fabs(t.a), f.size.height / std::fabs(t.d)};
        else if (zero(t.a) && zero(t.d) && !zero(t.b) && !zero(t.c))
            size = {f.size.height / std::fabs(t.b), f.size.width / std::fabs(t.c)};
        else
            size = oldSize;
    }
    Point anchor = layer_->anchorPoint();
    Point position = t.isIdentity() ? Point{f.origin.x + anchor.x * f.size.width, f.origin.y + anchor.y * f.size.height}
                                    : Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    changeLayer({"position", "bounds"}, [&] {
        layer_->setPosition(position);
        // Only the size is replaced; the bounds origin, which holds a scrolled content offset,
        // survives a new frame.
        Rect b = layer_->bounds();
        b.size = size;
        layer_->setBounds(b);
    });
    // A mere move stops here: subviews are autoresized and laid out only when the size differs.
    if (!(oldSize == size)) boundsSizeChanged(oldSize);
}

Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(const Rect& bounds) {
    Size oldSize = layer_->bounds().size;
    changeLayer({"bounds"}, [&] { layer_->setBounds(bounds); });
    // Compares with what the layer now holds, not with the argument; a change of origin alone, as
    // in scrolling, triggers no layout.
    if (!(oldSize == layer_->bounds().size)) boundsSizeChanged(oldSize);
}

Point View::center() const { return layer_->position(); }

void View::setCenter(Point center) {
    changeLayer({"position"}, [&] { layer_->setPosition(center); });
}

AffineTransform View::transform() const { return layer_->affineTransform(); }

void View::setTransform(const AffineTransform& transform) {
    changeLayer({"transform"}, [&] { layer_->setAffineTransform(transform); });
}

CGFloat View::contentScaleFactor() const { return layer_->contentsScale(); }

void View::setContentScaleFactor(CGFloat scale) {
    layer_->setContentsScale(scale);
    // Content drawn at the old scale no longer fits the layer's pixels, so it is drawn again.
    setNeedsDisplay();
}

// ---- Look ----

CGFloat View::alpha() const { return layer_->opacity(); }

void View::setAlpha(CGFloat alpha) {
    changeLayer({"opacity"}, [&] { layer_->setOpacity(alpha); });
}

bool View::isHidden() const { return layer_->isHidden(); }

void View::setHidden(bool hidden) {
    changeLayer({}, [&] { layer_->setHidden(hidden); });
}

bool View::isOpaque() const { return layer_->isOpaque(); }
void View::setOpaque(bool opaque) { layer_->setOpaque(opaque); }

std::optional<Color> View::backgroundColor() const { return layer_->backgroundColor(); }

void View::setBackgroundColor(std::optional<Color> color) {
    changeLayer({"backgroundColor"}, [&] { layer_->setBackgroundColor(std::move(color)); });
}

bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) {
    changeLayer({}, [&] { layer_->setMasksToBounds(clips); });
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    changeLayer({}, [&] { layer_->setContentsGravity(gravityFor(mode)); });
}

std::shared_ptr<View> View::viewWithTag(std::int64_t tag) {
    // Tags start at 0, so a search for 0 ends at this view unless it was given another tag.
    if (tag_ == tag) return std::static_pointer_cast<View>(shared_from_this());
    for (const auto& subview : subviews())
        if (auto found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

// ---- Hierarchy ----

std::vector<std::shared_ptr<View>> View::subviews() const {
    std::vector<std::shared_ptr<View>> result;
    for (const auto& sublayer : layer_->sublayers()) {
        View* view = viewForLayer(*sublayer);
        // Skips plain layers, and also a view's layer that was put here by layer calls without the
        // view being added as a subview.
        if (!view || view->superview_.lock().get() != this) continue;
        result.push_back(std::static_pointer_cast<View>(view->shared_from_this()));
    }
    return result;
}

std::shared_ptr<Window> View::window() const {
    const View* root = rootOf(this);
    auto* window = dynamic_cast<const Window*>(root);
    if (!window) return nullptr;
    return std::static_pointer_cast<Window>(std::const_pointer_cast<Object>(window->shared_from_this()));
}

// A view counts as its own descendant, since the walk starts at this view; null answers false.
bool View::isDescendantOfView(const View* view) const {
    if (!view) return false;
    for (const View* v = this; v;) {
        if (v == view) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

// Runs over the whole subtree, parent before subviews, once before the move (after is false) and
// once after it. Both calls must get the same pair of windows; a move within one window tells
// nobody.
void View::notifyWindowChange(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow,
                              bool after) {
    if (oldWindow == newWindow) return;
    if (after) {
            didMoveToWindow();
        // setNeedsLayout posts no pass for a view outside a window, so a mark made there, or the
        // one each view starts with, is served from here.
        if (newWindow && needsLayout_) postLayoutPass();
    } else {
        // A first responder that leaves its window gives the status up.
        if (oldWindow && oldWindow->firstResponder().get() == this) oldWindow->setFirstResponder(nullptr);
        willMoveToWindow(newWindow);
    }
    for (const auto& subview : subviews()) subview->notifyWindowChange(oldWindow, newWindow, after);
}

// First half of a move to this superview: the hooks run while the old links still stand, then
// ownership passes from the old superview to this one. The layer is not touched; placeSubview puts
// it in place right after. The old window must be read before superview_ changes.
void View::adoptSubview(const std::shared_ptr<View>& view) {
    auto self = std::static_pointer_cast<View>(shared_from_this());
    auto oldSuper = view->superview();
    auto oldWindow = view->window();
    auto newWindow = window();
    view->willMoveToSuperview(self);
    view->notifyWindowChange(oldWindow, newWindow, false);
    if (oldSuper && oldSuper.get() != this) {
        oldSuper->willRemoveSubview(view);
        auto& list = oldSuper->owned_;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
    }
    if (std::find(owned_.begin(), owned_.end(), view) == owned_.end()) owned_.push_back(view);
    view->superview_ = self;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview_aboveSubview(view, nullptr);
}

void View::insertSubview_atIndex(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view) return;
    auto siblings = subviews();
    // The view itself is taken out first, so the index counts the other subviews. With A, B, C,
    // inserting A at 1 looks at B, C, places A below C and gives B, A, C.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    if (index >= siblings.size()) {
        insertSubview_aboveSubview(view, nullptr);
        return;
    }
    insertSubview_belowSubview(view, siblings[index]);
}

void View::insertSubview_belowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (!sibling || sibling->superview().get() != this || sibling == view) {
        insertSubview_aboveSubview(view, nullptr);
        return;
    }
    placeSubview(view, [&] { layer()->insertSublayer_below(view->layer(), sibling->layer()); });
}

void View::insertSubview_aboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    placeSubview(view, [&] {
        // layer() rather than layer_ attaches the delegates on both sides; without the subview's
        // delegate, subviews() would not find it.
        if (sibling && sibling->superview().get() == this && sibling != view)
            layer()->insertSublayer_above(view->layer(), sibling->layer());
        else
            layer()->addSublayer(view->layer());
    });
}

// The one way into the tree: it checks, adopts, runs placeLayer and then calls the did-hooks.
// placeLayer runs only for a valid view, so the callers' closures may use the view without testing
// it.
void View::placeSubview(const std::shared_ptr<View>& view, const std::function<void()>& placeLayer) {
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        foundation::log("View: a view cannot become a subview of itself or of its descendants");
        return;
    }
    // A view already here is only reordered: its layer moves, but ownership stays and no hook is
    // called.
    bool moving = view->superview().get() == this;
    // Read before adoptSubview, after which view->window() would already answer the new window.
    auto oldWindow = view->window();
    if (!moving) adoptSubview(view);
    placeLayer();
    if (moving) return;
    view->didMoveToSuperview();
    view->notifyWindowChange(oldWindow, window(), true);
    didAddSubview(view);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (!view || view->superview().get() != this) return;
    layer()->addSublayer(view->layer());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (!view || view->superview().get() != this) return;
    layer()->insertSublayer_atIndex(view->layer(), 0);
}

void View::exchangeSubviewAtIndex_withSubviewAtIndex(std::size_t index1, std::size_t index2) {
    auto list = subviews();
    if (index1 >= list.size() || index2 >= list.size() || index1 == index2) return;
    // Swaps within the full sublayer list, where plain layers may stand between the subviews;
    // these keep their places, so the subview indexes cannot be used on it directly.
    std::vector<std::shared_ptr<Layer>> layers = layer_->sublayers();
    auto a = std::find(layers.begin(), layers.end(), list[index1]->layer_);
    auto b = std::find(layers.begin(), layers.end(), list[index2]->layer_);
    if (a == layers.end() || b == layers.end()) return;
    std::iter_swap(a, b);
    layer_->setSublayers(std::move(layers));
}

// Mirrors adoptSubview and placeSubview: will-hooks with the tree intact, then the layer, the
// ownership and the weak link go, then the did-hooks. Does nothing without a superview.
void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // The superview's owned_ entry may be the last owner; without this copy the erase below could
    // destroy the view while its method still runs.
    auto self = std::static_pointer_cast<View>(shared_from_this());  // alive until the end
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    notifyWindowChange(oldWindow, nullptr, false);
    parent->willRemoveSubview(self);
    layer_->removeFromSuperlayer();
    auto& list = parent->owned_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_.reset();
    didMoveToSuperview();
    notifyWindowChange(oldWindow, nullptr, true);
}

// ---- Layout ----

void View::setNeedsLayout() {
    needsLayout_ = true;
    layer_->setNeedsLayout();
    if (window()) postLayoutPass();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews stays marked for
        // a later pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // The list is taken after this view's own layout, so subviews added by layoutSubviews are laid
    // out too.
    for (const auto& subview : subviews()) subview->layoutIfNeeded();
}

Size View::sizeThatFits(Size size) const {
    (void)size;
    return bounds().size;
}

void View::sizeToFit() {
    Size size = sizeThatFits(bounds().size);
    // setFrame keeps the origin but reads its size as the outer box of a transformed view. Such a
    // view therefore gets the fitting size as its bounds and grows or shrinks about its position.
    if (transform().isIdentity()) {
        setFrame({frame().origin, size});
    } else {
        Rect b = bounds();
        b.size = size;
        setBounds(b);
    }
}

// Follows every change of bounds size made by setFrame or setBounds. Autoresizing comes first, so
// layoutSubviews later starts from the adjusted frames and has the last word.
void View::boundsSizeChanged(Size oldSize) {
    Size newSize = layer_->bounds().size;
    if (autoresizesSubviews_)
        for (const auto& subview : subviews()) subview->autoresize(oldSize, newSize);
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
}

// Splits each axis into leading margin, size and trailing margin, and lets distribute share the
// superview's change among the flexible ones. In a superview growing from 320 to 480, a view at 20
// with width 280 and only its width flexible has segments 20, 280, 20 and ends 440 wide.
void View::autoresize(Size oldSuperSize, Size newSuperSize) {
    if (autoresizingMask_ == kViewAutoresizingNone) return;
    Rect f = frame();
    CGFloat h[3] = {f.minX(), f.width(), oldSuperSize.width - f.maxX()};
    const bool hf[3] = {(autoresizingMask_ & kViewAutoresizingFlexibleLeftMargin) != 0,
                        (autoresizingMask_ & kViewAutoresizingFlexibleWidth) != 0,
                        (autoresizingMask_ & kViewAutoresizingFlexibleRightMargin) != 0};
    CGFloat v[3] = {f.minY(), f.height(), oldSuperSize.height - f.maxY()};
    const bool vf[3] = {(autoresizingMask_ & kViewAutoresizingFlexibleTopMargin) != 0,
                        (autoresizingMask_ & kViewAutoresizingFlexibleHeight) != 0,
                        (autoresizingMask_ & kViewAutoresizingFlexibleBottomMargin) != 0};
    distribute(newSuperSize.width - oldSuperSize.width, h, hf);
    distribute(newSuperSize.height - oldSuperSize.height, v, vf);
    // A superview that shrinks by more than the view's size would leave a negative size, which
    // standardizing would turn into a shifted frame; it stops at zero instead.
    Rect next{h[0], v[0], std::max<CGFloat>(h[1], 0), std::max<CGFloat>(v[1], 0)};
    if (!(next == f)) setFrame(next);
}

// ---- Drawing ----

void View::setNeedsDisplay() { layer_->setNeedsDisplay(); }
void View::setNeedsDisplayInRect(const Rect& rect) { layer_->setNeedsDisplayInRect(rect); }

void View::drawLayer_inContext(const Layer& layer, graphics::BitmapContext& context) {
    // Borrowed for the call: the context stays the caller's.
    graphics::pushContext(std::shared_ptr<graphics::BitmapContext>(&context, [](graphics::BitmapContext*) {}));
    // The saved state undoes any clip, transform or colour that drawRect leaves set, and the pop
    // returns the previous current context.
    context.saveGState();
    drawRect(layer.bounds());
    context.restoreGState();
    graphics::popContext();
}

// The layer's own way into layoutSubviews, beside layoutIfNeeded. Clearing the same flag keeps a
// pass that is still waiting from laying out this view a second time.
void View::layoutSublayersOfLayer(Layer& layer) {
    if (&layer != layer_.get()) return;
    needsLayout_ = false;
    layoutSubviews();
}

// An empty optional gives no answer, for layers that are not this view's own; an optional holding
// a null pointer is the null action. The changingView test must come before the block test, or a
// change already announced by changeLayer would also be handled as a direct layer change.
std::optional<std::shared_ptr<Animation>> View::actionForLayer_forKey(Layer& layer, std::string_view key) {
    if (&layer != layer_.get()) return std::nullopt;
    if (changingView == this) return std::shared_ptr<Animation>();
    if (ViewAnimation::isCollecting()) return ViewAnimation::actionForLayerChange(layer, key);
    // A view's layer does not animate on its own.
    return std::shared_ptr<Animation>();
}

// ---- Coordinates ----

Point View::convertPoint_toView(Point point, const View* view) const {
    const View* mine = rootOf(this);
    // Within one tree the layers convert directly, with no detour through the screen.
    if (view && rootOf(view) == mine) return layer_->convertPoint_toLayer(point, view->layer_.get());
    // Up to this tree's root (its window), across the screen, down into the other tree.
    Point inRoot = layer_->convertPoint_toLayer(point, nullptr);
    if (!view) {
        if (dynamic_cast<const Window*>(mine)) return inRoot;
        return inRoot;
    }
    Point offset = rootOffset(this), other = rootOffset(view);
    // For example, 30, 10 in a window at the screen's origin becomes -70, 10 in a window whose
    // frame starts at 100, 0.
    Point inOtherRoot{inRoot.x + offset.x - other.x, inRoot.y + offset.y - other.y};
    return view->layer_->convertPoint_fromLayer(inOtherRoot, nullptr);
}

Point View::convertPoint_fromView(Point point, const View* view) const {
    // Conversion from a view is that view's conversion to this one, so the rules for separate
    // windows live in one place.
    if (view) return view->convertPoint_toView(point, this);
    return layer_->convertPoint_fromLayer(point, nullptr);
}

Rect View::convertRect_toView(const Rect& rect, const View* view) const {
    const View* mine = rootOf(this);
    if (!view || rootOf(view) == mine) return layer_->convertRect_toLayer(rect, view ? view->layer_.get() : nullptr);
    Rect inRoot = layer_->convertRect_toLayer(rect, nullptr);
    Point offset = rootOffset(this), other = rootOffset(view);
    // The roots differ only by an offset, so the rectangle is shifted between them; each layer
    // conversion handles the transforms of its own tree.
    return view->layer_->convertRect_fromLayer(inRoot.offsetBy(offset.x - other.x, offset.y - other.y), nullptr);
}

Rect View::convertRect_fromView(const Rect& rect, const View* view) const {
    if (view) return view->convertRect_toView(rect, this);
    return layer_->convertRect_fromLayer(rect, nullptr);
}

// ---- Touches ----

std::shared_ptr<View> View::hitTest_withEvent(Point point, Event* event) {
    if (!userInteractionEnabled_ || isHidden() || alpha() < 0.01f || isAnimatingWithoutInteraction()) return nullptr;
    // Comes before the subviews are asked, so a subview's part outside this view gets no touches
    // unless an override widens the test.
    if (!pointInside_withEvent(point, event)) return nullptr;
    auto list = subviews();
    // Last in layer order is frontmost, so the reverse walk lets the top view win where subviews
    // overlap.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Point local = (*it)->layer_->convertPoint_fromLayer(point, layer_.get());
        // A transform that cannot be inverted, such as a scale of zero, may give no finite point;
        // the subview is then passed over.
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) continue;
        if (auto hit = (*it)->hitTest_withEvent(local, event)) return hit;
    }
    return std::static_pointer_cast<View>(shared_from_this());
}

// Sets this view's count of blocking animations to zero for one ordinary hit test and then puts it
// back, so overrides of hitTest_withEvent still take part.
std::shared_ptr<View> View::hitTestAsAtRest(Point point, Event* event) {
    const int blocking = interactionBlockingAnimations_;
    interactionBlockingAnimations_ = 0;
    auto hit = hitTest_withEvent(point, event);
    interactionBlockingAnimations_ = blocking;
    return hit;
}

bool View::pointInside_withEvent(Point point, Event* event) {
    (void)event;
    return bounds().contains(point);
}

// ---- Gesture recognisers ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    auto self = std::static_pointer_cast<View>(shared_from_this());
    // Adding a recogniser again to the same view does nothing, so it is neither listed twice nor
    // interrupted.
    if (recognizer->view() == self) return;
    recognizer->detachFromView();
    recognizers_.push_back(recognizer);
    recognizer->attachToView(self);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    // The argument may be a reference into recognizers_ itself, as gestureRecognizers() hands out;
    // the copy keeps the recogniser valid after the erase.
    auto keep = recognizer;
    recognizers_.erase(it);
    keep->detachFromView();
}

// ---- Responder ----

std::shared_ptr<Responder> View::nextResponder() const {
    // A view with a controller passes events to it instead of straight to its superview.
    if (auto controller = viewDelegate_.lock()) return controller;
    return superview();
}

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto w = window();
    if (!w) return false;
    auto current = w->firstResponder();
    if (current.get() == this) return true;
    // The current responder must agree to resign first; if it refuses, it keeps the status and
    // this view answers false.
    if (current && !current->resignFirstResponder()) return false;
    w->setFirstResponder(std::static_pointer_cast<Responder>(shared_from_this()));
    return true;
}

// Answers true also when this view was not the first responder; the window is changed only if it
// was.
bool View::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
    auto w = window();
    if (w && w->firstResponder().get() == this) w->setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

}  // namespace platform::ui
