// SPXOutlineMagnifier: the loupe of the polygon and curve outline canvases. While a handle is
// dragged it shows, 100 screen points large in the top left or top right corner of the visible
// area, the photo (dimmed outside a closed outline), the outline and twins of the handles around
// the finger at the canvas's scale; it jumps to the other top corner when the finger comes near.
// The canvas owns it and keeps it in step (outline, mask, handles, zoom). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"

class SPXButtonLayer;
namespace platform::ui {
class ShapeLayer;
}

class SPXOutlineMagnifier {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    using HandlePtr = std::shared_ptr<SPXButtonLayer>;

    // Builds the loupe into `host` (the canvas's layer), hidden, at (0, 0, 100, 100). The photo is
    // shown at its own size when it is at most 15 points larger than `fitRect` (the height
    // allowance in proportion), else scaled to fit.
    SPXOutlineMagnifier(platform::ui::Layer& host, const Rect& canvasFrame,
                        const std::shared_ptr<platform::graphics::Image>& photo, const Rect& fitRect);

    // Lays the photo layers and the handle twins over the photo's rectangle in the canvas, so that
    // their coordinates are the canvas's.
    void layoutPhoto(const Rect& rect);
    // Shows the loupe with p in its centre.
    void show(Point p);
    void hide();
    // Puts p in the centre, then steps aside when p comes near.
    void moveTo(Point p);
    // When p lies in the frame or within 15 above or below it, the loupe jumps to the other top
    // corner of the visible area (only x changes).
    void checkPosition(Point p);
    // Hides the loupe and keeps it 100 screen points large; with a scroll offset it moves to the
    // visible area's top left.
    void setZoom(CGFloat zoom, std::optional<Point> scrollOffset);

    void setOutline(const std::optional<platform::graphics::Path>& path,
                    const std::optional<platform::graphics::Path>& moving = std::nullopt);
    // The closed area's mask over the full photo (nil while the outline is open).
    void setContentMask(LayerPtr mask);
    // After a clear or undo only the closed area shows the photo.
    void hideDimmedPhoto();
    // Rebuilds the twins of the canvas's handles, in the same order, with the same look and tag.
    void setHandles(const std::vector<HandlePtr>& handles);

    const LayerPtr& scaleViewLayer() const { return scaleViewLayer_; }
    const LayerPtr& contentLayer() const { return contentLayer_; }
    const LayerPtr& dimmedLayer() const { return dimmedLayer_; }
    const std::vector<HandlePtr>& twins() const { return twins_; }

private:
    std::vector<LayerPtr> movingLayers() const;

    CGFloat zoom_ = 1;
    CGFloat scrollOffsetX_ = 0;
    LayerPtr scaleViewLayer_;
    LayerPtr dimmedLayer_;
    LayerPtr contentLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> cropLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> controlLayer_;
    LayerPtr handlerLayer_;
    std::vector<HandlePtr> twins_;
    // The canvas's handles the twins were made from, same order.
    std::vector<HandlePtr> sources_;
};
