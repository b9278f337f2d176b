// platform::ui::LayerRenderer: draws the nodes of a RenderSnapshot into a bitmap context (the
// drawing half of renderInContext). See RenderSnapshot.h for the order and the rules; this class
// holds the steps: placing a sublayer (affine or through a projection), the offscreen groups for
// opacity, masks and shadows, contents with their gravity, borders and corner clipping.
// Stateless apart from one renderer per render() call; any thread.
// Tests: tests/platform/ui/LayerRenderTest.cpp, RenderReferenceTest.cpp
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/RenderSnapshot.h"

namespace platform::graphics {
class BitmapContext;
class Bitmap;
class Path;
}

namespace platform::ui {

class LayerRenderer {
public:
    // Draws node (and its subtree) in the context's current space.
    static void drawRoot(graphics::BitmapContext& context, const RenderSnapshot::Node& node);

    // The rectangle a layer's contents are drawn into, in its bounds space, for its gravity.
    static graphics::Rect contentsDestination(const Layer& layer);
    // The outline of the layer's bounds with its corner radius (the radius limited to half the
    // shorter side).
    static graphics::Path boundsShape(const Layer& layer);
    // The area the node and its subtree may paint, in its bounds space (shadows included);
    // Rect::infinite() when it cannot be bounded (a projected sublayer). Groups and damage are
    // sized by it.
    static graphics::Rect paintedExtent(const RenderSnapshot::Node& node);

private:
    using Node = RenderSnapshot::Node;

    explicit LayerRenderer(graphics::BitmapContext& context) : context_(context) {}

    void drawNode(graphics::BitmapContext& context, const Node& node, int depth);
    // drawNode without the rasterized picture of the node itself.
    void drawNodeDirectly(graphics::BitmapContext& context, const Node& node, int depth);
    // A rasterized layer (shouldRasterize) and its subtree as one kept picture (see
    // LayerRasterCache.h); false when the subtree has to be drawn directly.
    bool drawRasterized(graphics::BitmapContext& context, const Node& node, int depth);
    void drawContent(graphics::BitmapContext& context, const Node& node, int depth);
    void drawPlaced(graphics::BitmapContext& context, const Node& node, const Transform3D& placement, int depth);
    void drawProjected(graphics::BitmapContext& context, const Node& node, const Transform3D& placement, int depth);
    void drawContents(graphics::BitmapContext& context, const Layer& layer);
    void drawBorder(graphics::BitmapContext& context, const Layer& layer);
    void drawGrouped(graphics::BitmapContext& context, const Node& node, int depth);
    // The shadow of the layer's shadow path; hidden, in the bounds space, is what the layer's
    // own drawing paints opaque afterwards (null for nothing), where no shadow is laid.
    void drawPathShadow(graphics::BitmapContext& context, const Layer& layer, float opacity, const graphics::Rect& hidden);
    // The layer's own drawing (drawInContext) into a picture of its own, then laid over the
    // context, as a backing store would be: blend modes such as copy or clear in the drawing act
    // on that picture only, never on what lies beneath the layer. The picture is kept in the
    // layer's drawing cache, so later renders of an unchanged layer only lay it over.
    void drawOwnDrawing(graphics::BitmapContext& context, const Layer& layer);

    // paintedExtent below the given depth.
    static graphics::Rect extent(const Node& node, int depth);
    // A user-space rectangle of the context as whole device pixels, cut to the clip and the
    // bitmap; empty when nothing of it can show.
    graphics::Rect deviceRectFor(graphics::BitmapContext& context, const graphics::Rect& userRect) const;

    graphics::BitmapContext& context_;
    bool depthLogged_ = false;
};

}  // namespace platform::ui
