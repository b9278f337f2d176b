#include "platform/ui/LayerTreeDamage.h"

#include <bit>
#include <cmath>
#include <typeinfo>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Homography.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDrawingCache.h"
#include "platform/ui/LayerRenderer.h"

namespace platform::ui {

namespace {

using graphics::CGFloat;
using Entry = LayerTreeDamage::Record::Entry;
using Node = RenderSnapshot::Node;

constexpr int kMaxDamageDepth = 512;
// Markers between values of different kinds, so that two different layers never give one list.
constexpr std::uint64_t kDamageNone = 0x70;
constexpr std::uint64_t kDamageContents = 0xC0;
constexpr std::uint64_t kDamageDrawing = 0xD0;
constexpr std::uint64_t kDamagePath = 0x9A;

struct DamageWords {
    std::vector<std::uint64_t>& out;
    void add(std::uint64_t v) { out.push_back(v); }
    void add(const void* p) { out.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(float v) { out.push_back(std::bit_cast<std::uint32_t>(v)); }
    void add(double v) { out.push_back(std::bit_cast<std::uint64_t>(v)); }
    void add(graphics::Point p) { add(p.x), add(p.y); }
    void add(graphics::Size s) { add(s.width), add(s.height); }
    void add(const graphics::Rect& r) { add(r.origin), add(r.size); }
    void add(const Transform3D& t) {
        for (CGFloat v : {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34, t.m41,
                          t.m42, t.m43, t.m44})
            add(v);
    }
    void add(const std::optional<graphics::Color>& c) {
        if (!c) return add(kDamageNone);
        // A pattern colour draws its image: named by address, kept alive by the snapshot's copy.
        if (c->isPattern()) add(static_cast<const void*>(c->patternImage().get()));
        add(c->red()), add(c->green()), add(c->blue()), add(c->alpha());
    }
};

// Every value of the layer that its drawing reads; volatileDrawing when its own drawing is redrawn
// at every render, so that no value says whether it changed.
void recordDrawnValues(const Layer& layer, Entry& entry) {
    DamageWords w{entry.values};
    w.add(static_cast<std::uint64_t>(typeid(layer).hash_code()));
    w.add(layer.position()), w.add(layer.anchorPoint()), w.add(layer.anchorPointZ()), w.add(layer.zPosition());
    w.add(layer.transform()), w.add(layer.sublayerTransform()), w.add(layer.bounds());
    w.add(layer.opacity());
    w.add(static_cast<std::uint64_t>(layer.isHidden()) | static_cast<std::uint64_t>(layer.masksToBounds()) << 1 |
          static_cast<std::uint64_t>(layer.isOpaque()) << 2 | static_cast<std::uint64_t>(layer.shouldRasterize()) << 3 |
          static_cast<std::uint64_t>(layer.clipsDrawingToBounds()) << 4 |
          static_cast<std::uint64_t>(layer.drawsOpaqueBounds()) << 5);
    w.add(static_cast<std::uint64_t>(layer.edgeAntialiasingMask()));
    if (const auto& contents = layer.contents()) {
        w.add(kDamageContents);
        w.add(static_cast<const void*>(contents.get()));
        w.add(static_cast<std::uint64_t>(layer.contentsGravity())), w.add(layer.contentsScale()), w.add(layer.contentsRect());
    } else {
        w.add(kDamageNone);
        w.add(layer.contentsScale());  // the scale an own drawing is made at
    }
    w.add(layer.backgroundColor()), w.add(layer.borderColor()), w.add(layer.shadowColor());
    w.add(layer.borderWidth()), w.add(layer.cornerRadius());
    w.add(layer.shadowOpacity()), w.add(layer.shadowOffset()), w.add(layer.shadowRadius());
    if (const auto& path = layer.shadowPath()) {
        w.add(kDamagePath);
        w.add(static_cast<std::uint64_t>(path->elements().size()));
        for (const graphics::PathElement& e : path->elements()) {
            w.add(static_cast<std::uint64_t>(e.type));
            for (graphics::Point p : e.points) w.add(p);
        }
    } else {
        w.add(kDamageNone);
    }
    w.add(layer.drawingExtent());
    if (!layer.drawsContent()) {
        w.add(kDamageNone);
        return;
    }
    w.add(kDamageDrawing);
    const std::shared_ptr<LayerDrawingCache>& cache = layer.drawingCache();
    if (!layer.cachesOwnDrawing() && layer.ownDrawingFollowsItsValues()) {
        // Drawn afresh at every render, but from these values alone.
        const std::vector<CGFloat> values = layer.ownDrawingValues();
        w.add(static_cast<std::uint64_t>(values.size()));
        for (CGFloat v : values) w.add(v);
        return;
    }
    if (!layer.cachesOwnDrawing() || !cache) {
        entry.volatileDrawing = true;
        return;
    }
    w.add(static_cast<const void*>(cache.get()));
    w.add(cache->lookup(LayerDrawingCache::Key{}).generation);
    w.add(static_cast<const void*>(layer.delegate().get()));
    const std::vector<CGFloat> values = layer.ownDrawingValues();
    w.add(static_cast<std::uint64_t>(values.size()));
    for (CGFloat v : values) w.add(v);
}

Entry recordEntry(const Node& node, int depth) {
    Entry entry;
    recordDrawnValues(*node.layer, entry);
    if (depth >= kMaxDamageDepth) return entry;
    if (node.mask) entry.mask = std::make_shared<Entry>(recordEntry(*node.mask, depth + 1));
    entry.sublayers.reserve(node.sublayers.size());
    for (const Node& child : node.sublayers) entry.sublayers.push_back(recordEntry(child, depth + 1));
    return entry;
}

bool sameEntries(const Entry& a, const Entry& b) {
    if (a.volatileDrawing || b.volatileDrawing || a.values != b.values) return false;
    if (static_cast<bool>(a.mask) != static_cast<bool>(b.mask)) return false;
    if (a.mask && !sameEntries(*a.mask, *b.mask)) return false;
    if (a.sublayers.size() != b.sublayers.size()) return false;
    for (std::size_t i = 0; i < a.sublayers.size(); ++i)
        if (!sameEntries(a.sublayers[i], b.sublayers[i])) return false;
    return true;
}

Rect uniteAreas(const Rect& a, const Rect& b) {
    if (a.isInfinite() || b.isInfinite()) return Rect::infinite();
    if (a.isNull() || a.isEmpty()) return b;
    if (b.isNull() || b.isEmpty()) return a;
    return a.unionWith(b);
}

Rect mapToRoot(const Rect& r, const Homography& toRoot) {
    if (r.isNull() || r.isEmpty()) return Rect::null();
    if (r.isInfinite() || !toRoot.isAffine()) return Rect::infinite();
    const graphics::AffineTransform t = toRoot.affine();
    const graphics::Point corners[] = {t.apply(graphics::Point{r.minX(), r.minY()}), t.apply(graphics::Point{r.maxX(), r.minY()}),
                                       t.apply(graphics::Point{r.maxX(), r.maxY()}), t.apply(graphics::Point{r.minX(), r.maxY()})};
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (graphics::Point p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Rect::infinite();
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Whether a layer's own drawing may reach beyond every area the renderer knows of it.
bool drawsUnbounded(const Layer& layer) {
    return layer.drawsContent() && !layer.clipsDrawingToBounds() && layer.drawingExtent().isNull();
}

bool anyUnbounded(const Node& node, int depth) {
    if (drawsUnbounded(*node.layer)) return true;
    if (depth >= kMaxDamageDepth) return false;
    for (const Node& child : node.sublayers)
        if (anyUnbounded(child, depth + 1)) return true;
    return false;
}

// The area the subtree under node paints, in the root's space.
Rect paintedArea(const Node& node, const Homography& toRoot, int depth) {
    if (anyUnbounded(node, depth)) return Rect::infinite();
    return mapToRoot(LayerRenderer::paintedExtent(node), toRoot);
}

// The placement of a sublayer in the root's space: its own, then its superlayer's.
Homography childToRoot(const Node& parent, const Node& child, const Homography& parentToRoot, bool& finite) {
    const Transform3D placement =
        child.layer->transformInSuperlayer(parent.layer->sublayerTransform(), parent.layer->anchorInBounds());
    finite = placement.isFinite();
    return Homography::from(placement).then(parentToRoot);
}

// Walks both trees side by side and unites into `changed` what differs.
void compareTrees(const Node& beforeNode, const Entry& beforeEntry, const Homography& beforeToRoot, const Node& afterNode,
             const Entry& afterEntry, const Homography& afterToRoot, int depth, Rect& changed) {
    if (changed.isInfinite()) return;
    const bool same = !beforeEntry.volatileDrawing && !afterEntry.volatileDrawing &&
                      beforeEntry.values == afterEntry.values &&
                      static_cast<bool>(beforeEntry.mask) == static_cast<bool>(afterEntry.mask) &&
                      (!beforeEntry.mask || sameEntries(*beforeEntry.mask, *afterEntry.mask)) &&
                      beforeNode.sublayers.size() == beforeEntry.sublayers.size() &&
                      afterNode.sublayers.size() == afterEntry.sublayers.size() && depth < kMaxDamageDepth;
    if (!same) {
        changed = uniteAreas(changed, paintedArea(beforeNode, beforeToRoot, depth));
        changed = uniteAreas(changed, paintedArea(afterNode, afterToRoot, depth));
        return;
    }
    // Sublayers are paired by the layer they copy, in order: a sublayer added, removed or hidden
    // changes its own area only, and so does one that changed places with others (all of
    // them unpaired then but one), since the paired ones keep their order.
    const auto& before = beforeNode.sublayers;
    const auto& after = afterNode.sublayers;
    std::size_t next = 0;  // the first sublayer before that is not yet paired or passed
    for (std::size_t i = 0; i < after.size(); ++i) {
        std::size_t found = next;
        while (found < before.size() && before[found].source != after[i].source) ++found;
        bool afterFinite = true;
        const Homography afterChild = childToRoot(afterNode, after[i], afterToRoot, afterFinite);
        if (found == before.size()) {
            if (afterFinite) changed = uniteAreas(changed, paintedArea(after[i], afterChild, depth + 1));
            continue;
        }
        for (; next < found; ++next) {
            bool finite = true;
            const Homography passed = childToRoot(beforeNode, before[next], beforeToRoot, finite);
            if (finite) changed = uniteAreas(changed, paintedArea(before[next], passed, depth + 1));
        }
        bool beforeFinite = true;
        const Homography beforeChild = childToRoot(beforeNode, before[found], beforeToRoot, beforeFinite);
        next = found + 1;
        // A layer that cannot be placed draws nothing (the same values give the same nothing).
        if (!beforeFinite && !afterFinite) continue;
        compareTrees(before[found], beforeEntry.sublayers[found], beforeChild, after[i], afterEntry.sublayers[i],
                     afterChild, depth + 1, changed);
    }
    for (; next < before.size(); ++next) {
        bool finite = true;
        const Homography passed = childToRoot(beforeNode, before[next], beforeToRoot, finite);
        if (finite) changed = uniteAreas(changed, paintedArea(before[next], passed, depth + 1));
    }
}

// Whether the node's picture depends on pixels of its own beyond a clip: a shadow blurred from
// its drawing, or one cast from a path, is made from the whole layer.
bool readsAround(const Layer& layer) {
    const auto& color = layer.shadowColor();
    return layer.shadowOpacity() > 0 && color && (color->isPattern() || color->alpha() > 0);
}

// Grows `changed` by the painted area (and the margin) of every such node it meets; false when
// nothing grew.
bool growByReaders(const Node& node, const Homography& toRoot, int depth, CGFloat margin, Rect& changed) {
    bool grew = false;
    if (readsAround(*node.layer)) {
        Rect area = paintedArea(node, toRoot, depth);
        if (!area.isNull() && !area.isInfinite()) area = area.insetBy(-margin, -margin);
        if (area.isInfinite()) {
            changed = Rect::infinite();
            return true;
        }
        if (!area.isNull() && area.intersects(changed) && !changed.contains(area)) {
            changed = uniteAreas(changed, area);
            grew = true;
        }
    }
    if (depth >= kMaxDamageDepth) return grew;
    for (const Node& child : node.sublayers) {
        bool finite = true;
        const Homography placed = childToRoot(node, child, toRoot, finite);
        if (!finite) continue;
        grew = growByReaders(child, placed, depth + 1, margin, changed) || grew;
        if (changed.isInfinite()) return true;
    }
    return grew;
}

// Whether any layer of the tree is placed through a perspective: its picture is resampled from a
// flat one cut to the clip, so no part of it can be drawn alone.
bool anyProjected(const Node& node, const Homography& toRoot, int depth) {
    if (!toRoot.isAffine()) return true;
    if (depth >= kMaxDamageDepth) return false;
    if (node.mask) {
        const Transform3D placement = node.mask->layer->transformInSuperlayer(Transform3D::identity(), {});
        if (placement.isFinite() && !Homography::from(placement).isAffine()) return true;
    }
    for (const Node& child : node.sublayers) {
        bool finite = true;
        const Homography placed = childToRoot(node, child, toRoot, finite);
        if (finite && anyProjected(child, placed, depth + 1)) return true;
    }
    return false;
}

}  // namespace

LayerTreeDamage::Record::Record(std::shared_ptr<const RenderSnapshot> snapshot) : snapshot_(std::move(snapshot)) {
    if (snapshot_) root_ = recordEntry(snapshot_->root(), 0);
}

Rect LayerTreeDamage::between(const Record& before, const Record& after, CGFloat margin) {
    const auto& a = before.snapshot();
    const auto& b = after.snapshot();
    if (!a && !b) return Rect::null();
    const Homography identity;
    if (!a || !b) {
        const Rect area = paintedArea(a ? a->root() : b->root(), identity, 0);
        if (area.isInfinite()) return area;
        return area.isNull() || area.isEmpty() ? Rect::null() : area.insetBy(-margin, -margin);
    }
    if (anyProjected(a->root(), identity, 0) || anyProjected(b->root(), identity, 0)) return Rect::infinite();
    Rect changed = Rect::null();
    compareTrees(a->root(), before.root(), identity, b->root(), after.root(), identity, 0, changed);
    if (changed.isInfinite()) return changed;
    if (changed.isNull() || changed.isEmpty()) return Rect::null();
    changed = changed.insetBy(-margin, -margin);
    // Each round can only add areas; a tree's areas are few, so it ends (bounded all the same).
    for (int round = 0; round < 64 && !changed.isInfinite(); ++round)
        if (!growByReaders(b->root(), identity, 0, margin, changed)) break;
    return changed;
}

}  // namespace platform::ui
