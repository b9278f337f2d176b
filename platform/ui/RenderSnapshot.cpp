/*
 * Copies a layer tree into nested nodes that can be drawn later without going back to the
 * originals. capture() settles which values to read, takes the tree lock and copies the root;
 * Builder then walks the tree recursively, reading masks and sublayers from the original layers
 * but the hidden flag and z position from the copies. A node's hidden flag is tested by whoever
 * calls build(), so build() never tests the layer it is given.
 */
#include "platform/ui/RenderSnapshot.h"

#include <algorithm>
#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/ui/LayerRenderer.h"

namespace platform::ui {

namespace {

constexpr int kMaxDepth = 512;

// Holds the layer-tree lock for the whole copy, so no write lands half-way through it.
struct TreeLock {
    TreeLock() { Layer::lockTree(); }
    ~TreeLock() { Layer::unlockTree(); }
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;
};

struct Builder {
    LayerValues values;
    std::size_t count = 0;
    bool depthLogged = false;

    std::shared_ptr<const Layer> copyOf(const Layer& layer) {
        // Counted before the hidden test, so a sublayer that is copied and then left out for being
        // hidden still adds to layerCount().
        ++count;
        if (values == LayerValues::Presentation) return layer.presentationLayer();
        return layer.clone();
    }

    RenderSnapshot::Node build(const Layer& layer, std::shared_ptr<const Layer> copy, int depth) {
        RenderSnapshot::Node node;
        node.layer = std::move(copy);
        node.source = &layer;
        // The root is depth 0, and a mask counts as a level like a sublayer. A node at the limit
        // keeps its own copy but gets no mask and no sublayers.
        if (depth >= kMaxDepth) {
            if (!depthLogged) foundation::log("RenderSnapshot: layer tree deeper than 512 levels; cut there");
            depthLogged = true;
            return node;
        }
        if (const auto& mask = layer.mask()) node.mask = std::make_shared<RenderSnapshot::Node>(build(*mask, copyOf(*mask), depth + 1));
        for (const auto& sublayer : layer.sublayers()) {
            std::shared_ptr<const Layer> child = copyOf(*sublayer);
            if (child->isHidden()) continue;
            node.sublayers.push_back(build(*sublayer, std::move(child), depth + 1));
        }
        // Siblings A, B, C at z positions 1, 0, 1 come out as B, A, C; an unstable sort could swap
        // A and C.
        std::stable_sort(node.sublayers.begin(), node.sublayers.end(),
                         [](const RenderSnapshot::Node& a, const RenderSnapshot::Node& b) {
                             return a.layer->zPosition() < b.layer->zPosition();
                         });
        return node;
    }
};

}  // namespace

std::shared_ptr<const RenderSnapshot> RenderSnapshot::capture(const Layer& root, LayerValues values) {
    // Animations are driven on the main thread; elsewhere the model is what is consistent.
    if (values == LayerValues::Presentation && !dispatch::isMainThread()) values = LayerValues::Model;
    Builder builder{values};
    TreeLock lock;
    std::shared_ptr<const Layer> copy = builder.copyOf(root);
    if (copy->isHidden()) return nullptr;
    Node node = builder.build(root, std::move(copy), 0);
    return std::make_shared<RenderSnapshot>(std::move(node), builder.count);
}

void RenderSnapshot::render(graphics::BitmapContext& context) const { LayerRenderer::drawRoot(context, root_); }

}  // namespace platform::ui
