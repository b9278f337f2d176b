// platform::ui::RenderSnapshot: an immutable copy of a layer tree's values, taken at one moment,
// that draws into a bitmap context on any thread (the phone's renderInContext:, split in two so
// a render can run on a background queue while the main thread goes on changing the tree).
//
// capture() copies every layer (clone()), its mask and its visible sublayers (hidden layers are
// left out with their subtrees, sublayers sorted by z position, then list order) under the
// layer-tree lock, with model or presentation values. The copies share the contents bitmaps and
// are never changed afterwards, so render() needs no lock.
//
// render() draws the root in the context's current space (its own position and transform are not
// applied; its sublayerTransform, opacity, mask and the rest are) and every sublayer through its
// full placement, in this order per layer: shadow, background, contents, own drawing
// (drawInContext, called at the target's resolution), sublayers, border (on top). Opacity below 1,
// masks and shadows are composited through an offscreen group bounded by the layer's visible
// extent; a layer with only one kind of content draws it with the opacity directly. Contents are
// sampled once, through the final transform, with the context's interpolation quality.
// Transforms with perspective are drawn by rendering the sublayer flat and resampling it through
// the projection.
// Bad input: a layer whose placement is not finite or collapses it (zero scale), or whose bounds
// are empty, draws nothing of its own; trees deeper than 512 levels are cut there (one log line).
// Tests: tests/platform/ui/LayerRenderTest.cpp, RenderReferenceTest.cpp, RenderSnapshotTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform::graphics {
class BitmapContext;
}

namespace platform::ui {

class RenderSnapshot {
public:
    struct Node {
        std::shared_ptr<const Layer> layer;
        // The layer copied, to pair a layer's nodes across snapshots; an address only, never
        // followed (the layer may be gone).
        const void* source = nullptr;
        std::vector<Node> sublayers;
        std::shared_ptr<const Node> mask;
    };

    // A snapshot of the tree under root; nullptr when root is hidden. Presentation values are
    // only available on the main thread (elsewhere the model is taken).
    static std::shared_ptr<const RenderSnapshot> capture(const Layer& root, LayerValues values = LayerValues::Model);

    // Draws the tree (see above). Thread-safe; the context belongs to the caller.
    void render(graphics::BitmapContext& context) const;

    const Node& root() const { return root_; }
    // The number of layers copied (masks included).
    std::size_t layerCount() const { return count_; }

    explicit RenderSnapshot(Node root, std::size_t count) : root_(std::move(root)), count_(count) {}

private:
    Node root_;
    std::size_t count_ = 0;
};

}  // namespace platform::ui
