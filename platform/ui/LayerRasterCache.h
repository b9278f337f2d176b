// platform::ui::LayerRasterCache: the kept pictures of rasterized layers (shouldRasterize). Such a
// layer is drawn with its whole subtree (shadow, background, contents, own drawing, sublayers,
// border) into one picture at the target's resolution, which later renders lay over in one draw
// for as long as nothing under the layer changes.
//
// A picture is found by what it shows, not by the layer that showed it: its key holds every value
// the subtree's drawing reads (the geometry below the layer, the looks, the contents bitmaps, the
// shadows, masks and sublayer order, the own drawings) and where the picture lands in device
// pixels (the device transform less whole-pixel moves, so a row scrolled by whole pixels keeps its
// picture). Any change under the layer (a property, the contents, a sublayer added, removed or
// hidden, a geometry change, setNeedsDisplay) so gives a new key and a new picture, and two layers
// that show the same thing (table rows trading places on reuse) share one.
// Own drawings: a layer without a delegate whose drawing follows its own values
// (ownDrawingValues) is keyed by those values; any other by its drawing cache and that cache's
// generation, which setNeedsDisplay moves on, except that a drawing found to paint nothing is
// keyed as empty, so views that draw nothing of their own (image views, buttons) do not tie a
// picture to one layer.
// Subtrees that cannot be keyed are drawn directly: a layer whose own drawing is not kept
// (cachesOwnDrawing() NO) or a pattern colour anywhere in the subtree.
// The pictures are bounded by bytes (the least recently used go first). A key names bitmaps and
// drawing caches by address and keeps them weakly: once one has gone, its pictures are not found.
// Threads: any (one lock).
// Tests: tests/platform/ui/LayerRasterTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/RenderSnapshot.h"

namespace platform::ui {

class LayerDrawingCache;

class LayerRasterCache {
public:
    struct Key {
        std::vector<std::uint64_t> words;
        // What the words name by address: a kept picture whose objects have gone is not found
        // (their addresses may be another object's now).
        std::vector<std::weak_ptr<const void>> named;
        std::uint64_t hash() const;
    };

    // Where a picture lands and how it is drawn.
    struct Placement {
        graphics::AffineTransform pictureTransform;  // the root's bounds space to the picture's pixels
        int width = 0;
        int height = 0;
        int interpolationQuality = 0;
        bool antialias = true;
    };

    // A kept picture: the part of the placement's width x height pixels that holds paint (the
    // rest is fully clear, so laying it over would change nothing), and where that part lies in
    // them (pixels from the top left).
    struct Picture {
        std::shared_ptr<const graphics::Bitmap> bitmap;  // nullptr when none is kept
        int left = 0;
        int top = 0;
    };

    // The pictures kept are at most this many bytes together.
    static constexpr std::size_t kByteBudget = 16u << 20;

    static LayerRasterCache& shared();

    // The key of the subtree under node drawn with placement; false when it cannot be keyed.
    static bool keyFor(const RenderSnapshot::Node& node, const Placement& placement, Key& key);

    // The picture kept for key; one without a bitmap when none.
    Picture find(const Key& key);
    // Keeps a picture (pictures larger than a quarter of the budget are not kept).
    void store(Key key, Picture picture);
    void removeAll();

    // For tests and measurements: lookups answered and missed since the start.
    std::uint64_t hits() const;
    std::uint64_t misses() const;
    std::size_t pictureCount() const;

private:
    struct Entry {
        Key key;
        std::uint64_t hash = 0;
        Picture picture;
        std::size_t bytes = 0;
    };
    // Whether a layer's own drawing, at its drawing cache's current generation, paints nothing
    // (found once per generation by drawing it into a scratch picture).
    static bool ownDrawingIsBlank(const Layer& layer, const std::shared_ptr<LayerDrawingCache>& cache,
                                  std::uint64_t generation);
    static bool appendNode(const RenderSnapshot::Node& node, bool root, Key& key, int depth);

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_multimap<std::uint64_t, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

}  // namespace platform::ui
