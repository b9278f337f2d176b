/*
 * Describes a layer subtree as a list of 64-bit words and keeps drawn pictures under that list.
 * keyFor() writes the placement, then appendNode() walks the tree and adds what each layer's
 * drawing depends on. The key then goes to find(), and after a miss to store() with the new
 * picture. The entry list (in order of use), the hash index into it and the byte count describe
 * the same pictures, so they change together under one lock. The table of blank drawings is
 * separate and has its own lock.
 */
#include "platform/ui/LayerRasterCache.h"

#include <bit>
#include <cmath>
#include <typeinfo>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDrawingCache.h"

namespace platform::ui {

namespace {

constexpr int kMaxKeyDepth = 512;
// Markers between the values of the layers, so that two different trees never give one list.
constexpr std::uint64_t kRasterKeyBegin = 0xB1;
constexpr std::uint64_t kRasterKeyEnd = 0xE1;
constexpr std::uint64_t kRasterKeyMask = 0x3A;
constexpr std::uint64_t kRasterKeyNone = 0x70;
constexpr std::uint64_t kRasterKeyBlank = 0xBA;
constexpr std::uint64_t kRasterKeyValues = 0x7A;
constexpr std::uint64_t kRasterKeyKept = 0xCA;

struct KeyWords {
    std::vector<std::uint64_t>& out;
    void add(std::uint64_t v) { out.push_back(v); }
    // Negative zero compares equal to zero but has other bits; writing both as 0 keeps equal
    // values from giving different keys.
    void add(float v) { out.push_back(std::bit_cast<std::uint32_t>(v == 0 ? 0.0f : v)); }
    void add(double v) { out.push_back(std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)); }
    void add(Point p) { add(p.x), add(p.y); }
    void add(Size s) { add(s.width), add(s.height); }
    void add(const Rect& r) {
        if (r.isNull()) return add(kRasterKeyNone);
        add(r.origin), add(r.size);
    }
    void add(const Transform3D& t) {
        for (CGFloat v : {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34, t.m41,
                          t.m42, t.m43, t.m44})
            add(v);
    }
    // False for a pattern colour, whose picture is not a value.
    bool add(const std::optional<Color>& c) {
        // No colour is one marker word and a plain colour is four, so a missing colour differs
        // from a clear one.
        if (!c) {
            add(kRasterKeyNone);
            return true;
        }
        if (c->isPattern()) return false;
        add(c->red()), add(c->green()), add(c->blue()), add(c->alpha());
        return true;
    }
};

// Drawings found to paint nothing, by drawing cache and generation.
struct BlankDrawings {
    struct Found {
        // Tells a live cache from a new one at the same address, which the raw pointer used as map
        // key cannot.
        std::weak_ptr<LayerDrawingCache> cache;
        std::uint64_t generation = 0;
        bool blank = false;
    };
    std::mutex mutex;
    std::unordered_map<const LayerDrawingCache*, Found> found;
    std::size_t pruneAt = 1024;

    static BlankDrawings& shared() {
        static BlankDrawings drawings;
        return drawings;
    }
};

}  // namespace

// The order of the words counts. Different lists can still share a hash, so find() and store()
// compare the words themselves.
std::uint64_t LayerRasterCache::Key::hash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t w : words) h = (h ^ w) * 1099511628211ull;
    return h;
}

LayerRasterCache& LayerRasterCache::shared() {
    static LayerRasterCache cache;
    // The kept pictures are only a saving: the memory warning takes them all. Declared after the
    // cache, the observer goes first at exit.
    static const foundation::ObserverToken memoryWarning = foundation::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationDidReceiveMemoryWarningNotification", nullptr,
        [](const foundation::Notification&) { cache.removeAll(); });
    return cache;
}

bool LayerRasterCache::ownDrawingIsBlank(const Layer& layer, const std::shared_ptr<LayerDrawingCache>& cache,
                                         std::uint64_t generation) {
    BlankDrawings& drawings = BlankDrawings::shared();
    {
        std::lock_guard<std::mutex> guard(drawings.mutex);
        auto it = drawings.found.find(cache.get());
        // The stored answer holds only for this generation and this very cache; otherwise the
        // drawing is tried again. That happens outside the lock, so two threads may both draw, and
        // the later result is kept.
        if (it != drawings.found.end() && it->second.generation == generation && it->second.cache.lock() == cache)
            return it->second.blank;
    }
    // Drawn once into a scratch picture of the bounds: a drawing that reaches no pixel there
    // paints nothing (the scratch picture is never cleared or scanned).
    const Rect bounds = layer.bounds().standardized();
    // False is the cautious answer: bounds that are empty, not finite or over 4096 on a side are
    // not tried, and the drawing is keyed by its cache instead.
    bool blank = false;
    if (std::isfinite(bounds.width()) && std::isfinite(bounds.height()) && !bounds.isEmpty() && bounds.width() <= 4096 &&
        bounds.height() <= 4096) {
        std::shared_ptr<graphics::BitmapContext> scratch = graphics::BitmapContext::create(
            std::max(1, static_cast<int>(std::ceil(bounds.width()))), std::max(1, static_cast<int>(std::ceil(bounds.height()))));
        if (scratch) {
            // Moves the bounds to the origin and turns y over. For bounds at (5, 10) sized 20 x
            // 30, maxY is 40, so (5, 10) lands at (0, 30) and (5, 40) at (0, 0).
            scratch->concatCTM(graphics::AffineTransform{1, 0, 0, -1, -bounds.minX(), bounds.maxY()});
            if (layer.clipsDrawingToBounds()) scratch->clipToRect(bounds);
            layer.drawInContext(*scratch);
            blank = scratch->isUntouched();
        }
    }
    std::lock_guard<std::mutex> guard(drawings.mutex);
    if (drawings.found.size() >= drawings.pruneAt) {
        std::erase_if(drawings.found, [](const auto& entry) { return entry.second.cache.expired(); });
        // Doubling keeps the sweep from running at each insertion: 900 entries left set the next
        // sweep at 1800, 300 left set it at 1024.
        drawings.pruneAt = std::max<std::size_t>(1024, drawings.found.size() * 2);
    }
    drawings.found[cache.get()] = BlankDrawings::Found{cache, generation, blank};
    return blank;
}

// Adds one layer, its mask and its sublayers depth first. False means the subtree has no key; the
// words written so far stay in key, so it must not be used then.
bool LayerRasterCache::appendNode(const RenderSnapshot::Node& node, bool root, Key& key, int depth) {
    if (depth > kMaxKeyDepth) return false;
    const Layer& layer = *node.layer;
    KeyWords w{key.words};
    w.add(kRasterKeyBegin);
    // Layers of different classes can draw differently from equal values, so the class is part of
    // the key.
    w.add(static_cast<std::uint64_t>(typeid(layer).hash_code()));
    // The root's own place is the placement's; below it, every layer's place is part of the picture.
    if (!root) {
        w.add(layer.position()), w.add(layer.anchorPoint()), w.add(layer.anchorPointZ()), w.add(layer.zPosition());
        w.add(layer.transform());
    }
    w.add(layer.bounds()), w.add(layer.sublayerTransform());
    w.add(layer.opacity());
    w.add(static_cast<std::uint64_t>(layer.isHidden()));
    if (const auto& contents = layer.contents()) {
        w.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(contents.get())));
        // The word above is only an address; this weak reference lets find() notice that the
        // bitmap has gone.
        key.named.push_back(contents);
        w.add(static_cast<std::uint64_t>(layer.contentsGravity())), w.add(layer.contentsScale()), w.add(layer.contentsRect());
    } else {
        w.add(kRasterKeyNone);
    }
    if (!w.add(layer.backgroundColor()) || !w.add(layer.borderColor()) || !w.add(layer.shadowColor())) return false;
    w.add(layer.borderWidth()), w.add(layer.cornerRadius());
    w.add(static_cast<std::uint64_t>(layer.masksToBounds())), w.add(static_cast<std::uint64_t>(layer.edgeAntialiasingMask()));
    w.add(layer.shadowOpacity()), w.add(layer.shadowOffset()), w.add(layer.shadowRadius());
    if (const auto& path = layer.shadowPath()) {
        // The count marks where the path ends, and an empty path (0) stays apart from no path (the
        // marker).
        w.add(static_cast<std::uint64_t>(path->elements().size()));
        for (const graphics::PathElement& e : path->elements()) {
            w.add(static_cast<std::uint64_t>(e.type));
            for (Point p : e.points) w.add(p);
        }
    } else {
        w.add(kRasterKeyNone);
    }
    w.add(layer.drawingExtent());
    // Two flags share a word: clipping is bit 0 and opaque bounds bit 1, so both together give 3.
    w.add(static_cast<std::uint64_t>(layer.clipsDrawingToBounds()) | static_cast<std::uint64_t>(layer.drawsOpaqueBounds()) << 1);

    if (layer.drawsContent()) {
        if (!layer.cachesOwnDrawing()) return false;
        const std::shared_ptr<LayerDrawingCache>& cache = layer.drawingCache();
        std::vector<CGFloat> values = layer.ownDrawingValues();
        // No address is written here, so separate layers with equal values can share a picture.
        if (!layer.delegate() && !values.empty()) {
            w.add(kRasterKeyValues);
        } else if (cache) {
            // lookup() fills in the generation whether or not it finds a picture, so an empty key
            // is enough to read it.
            const std::uint64_t generation = cache->lookup(LayerDrawingCache::Key{}).generation;
            if (ownDrawingIsBlank(layer, cache, generation)) {
                w.add(kRasterKeyBlank);
            } else {
                w.add(kRasterKeyKept);
                w.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cache.get())));
                // Invalidating the drawing cache raises its generation, which changes this word
                // and so the whole key.
                w.add(generation);
                key.named.push_back(cache);
            }
        } else {
            return false;
        }
        // Written in all three cases, so a layer with a delegate is also keyed by its own values.
        w.add(static_cast<std::uint64_t>(values.size()));
        for (CGFloat v : values) w.add(v);
    } else {
        w.add(kRasterKeyNone);
    }

    if (node.mask) {
        w.add(kRasterKeyMask);
        if (!appendNode(*node.mask, false, key, depth + 1)) return false;
    }
    // The count and the end marker fix where each layer's children stop, so a child and a sibling
    // with equal values give different lists.
    w.add(static_cast<std::uint64_t>(node.sublayers.size()));
    for (const RenderSnapshot::Node& child : node.sublayers)
        if (!appendNode(child, false, key, depth + 1)) return false;
    w.add(kRasterKeyEnd);
    return true;
}

bool LayerRasterCache::keyFor(const RenderSnapshot::Node& node, const Placement& placement, Key& key) {
    // Clearing first lets a caller reuse a Key, even one left half written by a failed call.
    key.words.clear();
    key.named.clear();
    KeyWords w{key.words};
    // Where the picture lands: transforms that differ below a 1024th of a pixel (float noise of
    // the layer positions) count as one.
    const auto q = [](double v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(v * 1024))); };
    const graphics::AffineTransform& t = placement.pictureTransform;
    // An offset of 10.0003 becomes 10240, the same as 10, while 10.5 becomes 10752. Negative
    // values keep their sign bits in the unsigned word.
    for (double v : {static_cast<double>(t.a), static_cast<double>(t.b), static_cast<double>(t.c), static_cast<double>(t.d),
                     static_cast<double>(t.tx), static_cast<double>(t.ty)})
        w.add(q(v));
    w.add(static_cast<std::uint64_t>(placement.width)), w.add(static_cast<std::uint64_t>(placement.height));
    w.add(static_cast<std::uint64_t>(placement.interpolationQuality)), w.add(static_cast<std::uint64_t>(placement.antialias));
    return appendNode(node, true, key, 0);
}

LayerRasterCache::Picture LayerRasterCache::find(const Key& key) {
    const std::uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(mutex_);
    auto [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second->key.words != key.words) continue;
        bool gone = false;
        // One object gone is enough to drop the entry, and the call then counts as a miss.
        for (const auto& object : it->second->key.named) gone = gone || object.expired();
        if (gone) {
            // The same address now names another object.
            bytes_ -= it->second->bytes;
            entries_.erase(it->second);
            index_.erase(it);
            break;
        }
        // Splicing moves the entry to the front without copying it, and the iterator held in
        // index_ stays valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        ++hits_;
        return entries_.front().picture;
    }
    ++misses_;
    return {};
}

void LayerRasterCache::store(Key key, Picture picture) {
    if (!picture.bitmap) return;
    const std::size_t bytes = picture.bitmap->bytesPerRow() * static_cast<std::size_t>(picture.bitmap->height());
    // The limit is 4194304 bytes: a picture of 1024 rows of 4096 bytes is still kept, one more row
    // is not.
    if (bytes > kByteBudget / 4) return;
    const std::uint64_t hash = key.hash();
    std::lock_guard<std::mutex> guard(mutex_);
    auto [first, last] = index_.equal_range(hash);
    // Removing an entry with the same words first leaves at most one per key, which is why find()
    // can stop at its first match.
    for (auto it = first; it != last; ++it) {
        if (it->second->key.words != key.words) continue;
        // Another render kept it meanwhile, or an older picture under a reused address.
        bytes_ -= it->second->bytes;
        entries_.erase(it->second);
        index_.erase(it);
        break;
    }
    entries_.push_front(Entry{std::move(key), hash, std::move(picture), bytes});
    index_.emplace(hash, entries_.begin());
    bytes_ += bytes;
    // Drops entries from the least recently used end. The new picture is at the front and at most
    // a quarter of the budget, so it outlasts this loop.
    while (bytes_ > kByteBudget && !entries_.empty()) {
        auto oldest = std::prev(entries_.end());
        auto [from, to] = index_.equal_range(oldest->hash);
        // Several entries can share a hash, so the right one is found by its list position. It
        // leaves the index before the list, while that iterator is still valid.
        for (auto it = from; it != to; ++it)
            if (it->second == oldest) {
                index_.erase(it);
                break;
            }
        bytes_ -= oldest->bytes;
        entries_.erase(oldest);
    }
}

// The hit and miss counts stay. A picture already handed out lives on through its own shared
// pointer.
void LayerRasterCache::removeAll() {
    std::lock_guard<std::mutex> guard(mutex_);
    index_.clear();
    entries_.clear();
    bytes_ = 0;
}

// Locked because find() may be raising the count on another thread.
std::uint64_t LayerRasterCache::hits() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return hits_;
}

std::uint64_t LayerRasterCache::misses() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return misses_;
}

std::size_t LayerRasterCache::pictureCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
}

}  // namespace platform::ui
