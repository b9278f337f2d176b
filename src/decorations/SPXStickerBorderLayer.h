// SPXStickerBorderLayer: the view over a sticker canvas that outlines the selected item, draws the
// dotted 80-point touch area of small items with its corner marks, and answers the geometric
// questions of hit testing, two-finger gestures and handle placement.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class SPXStickerBorderLayer : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;

    explicit SPXStickerBorderLayer(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStickerBorderLayer"; }

    // 0 normal; 1 (adjustment place) and 2 (a snapped angle or scale) use the adjustment colour.
    int stickerBorderLayerType() const { return type_; }
    void setStickerBorderLayerType(int type) { type_ = type; }
    CGFloat zoomScale() const { return zoomScale_; }

    void drawBorder_zoomScale(const LayerPtr& layer, CGFloat zoomScale);
    void updatePoints(const LayerPtr& layer);
    // The point scaled and rotated about the layer's position like the layer.
    Point pointFromLayerTransform_initialPoint(const LayerPtr& layer, Point point) const;
    // The point rotated about the layer's position by the layer's rotation.
    Point rotatedPointForLayer_fromPoint(const LayerPtr& layer, Point point) const;
    // The touch-area rectangle for an outline of size (screen points); moves the corners to it.
    std::optional<platform::graphics::Path> pathOfLayer_withBorderSize(const LayerPtr& layer, Size size);
    bool isPoint_inDottedLayer(Point point, const LayerPtr& layer);
    // Whether the segment a-b touches the quadrilateral of the last corners.
    bool isIntersectInStickerLayer_points(const LayerPtr& layer, const std::array<Point, 2>& points) const;
    // The crossing of the two infinite lines, (-1, -1) when they are parallel.
    static Point getIntersectPoint_line2(const std::array<Point, 2>& line1, const std::array<Point, 2>& line2);
    Size dottedLayerSize() const;
    bool isDottedLayerHidden() const { return dottedLayer_->isHidden(); }

    const std::array<Point, 4>& corners() const { return point_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& borderShape() const { return borderLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& dottedShape() const { return dottedLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& cornerShape() const { return cornerLayer_; }
    CGFloat currentWidth() const { return currentWidth_; }
    platform::graphics::Color currentColor() const { return currentColor_; }

    void setNormalColor(platform::graphics::Color color) { normalColor_ = color; }
    void setAdjustmentColor(platform::graphics::Color color) { adjustmentColor_ = color; }

private:
    platform::graphics::Path quadPath() const;
    int type_ = 0;
    CGFloat zoomScale_ = 1;
    platform::graphics::Color normalColor_;
    platform::graphics::Color adjustmentColor_;
    platform::graphics::Color currentColor_;
    CGFloat currentWidth_ = 2;
    std::array<Point, 4> point_{};
    std::array<Point, 4> prevPoint_{};
    std::shared_ptr<platform::ui::ShapeLayer> borderLayer_, dottedLayer_, cornerLayer_;
};
