// platform::ui::ShapeLayer: stands in for the phone's shape layer (CAShapeLayer): a layer that
// draws a path, filled and stroked, in its bounds space.
// Reproduced: path; fillColor (opaque black by default, nil for none) and fillRule; strokeColor
//   (nil by default), lineWidth (1), lineCap, lineJoin, miterLimit (10), lineDashPattern (empty:
//   solid) and lineDashPhase; the path is drawn where it lies, not clipped to the bounds (shape
//   layers often have empty bounds); "path", "fillColor", "strokeColor", "lineWidth",
//   "lineDashPhase" and "miterLimit" are key paths and animate (paths of the same structure
//   point by point).
// Left out: strokeStart and strokeEnd (no caller uses them).
// Tests: tests/platform/ui/LayerRenderTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> layer();

    const std::optional<graphics::Path>& path() const { return shape_.path; }
    void setPath(std::optional<graphics::Path> path);
    const std::optional<Color>& fillColor() const { return shape_.fillColor; }
    void setFillColor(std::optional<Color> color);
    graphics::FillRule fillRule() const { return shape_.fillRule; }
    void setFillRule(graphics::FillRule rule);
    const std::optional<Color>& strokeColor() const { return shape_.strokeColor; }
    void setStrokeColor(std::optional<Color> color);
    CGFloat lineWidth() const { return shape_.lineWidth; }
    void setLineWidth(CGFloat width);
    graphics::LineCap lineCap() const { return shape_.lineCap; }
    void setLineCap(graphics::LineCap cap);
    graphics::LineJoin lineJoin() const { return shape_.lineJoin; }
    void setLineJoin(graphics::LineJoin join);
    CGFloat miterLimit() const { return shape_.miterLimit; }
    void setMiterLimit(CGFloat limit);
    const std::vector<CGFloat>& lineDashPattern() const { return shape_.lineDashPattern; }
    void setLineDashPattern(std::vector<CGFloat> pattern);
    CGFloat lineDashPhase() const { return shape_.lineDashPhase; }
    void setLineDashPhase(CGFloat phase);

    void drawInContext(graphics::BitmapContext& context) const override;
    // Its drawing reads its own (animatable) values: drawn on every render.
    bool cachesOwnDrawing() const override { return false; }
    // Its path, colours and line values: what its drawing reads (see Layer::ownDrawingValues).
    std::vector<CGFloat> ownDrawingValues() const override;
    // True without a delegate and with plain colours: then equal values draw equal pictures.
    bool ownDrawingFollowsItsValues() const override;
    bool drawsContent() const override;
    bool clipsDrawingToBounds() const override { return false; }
    Rect drawingExtent() const override;
    std::shared_ptr<Layer> clone() const override;

    AnimationValue valueForKeyPath(std::string_view keyPath) const override;
    bool applyPresentationValue(std::string_view keyPath, const AnimationValue& value) override;
    bool isAnimatableKeyPath(std::string_view keyPath) const override;

protected:
    bool setKeyPathValue(std::string_view keyPath, const AnimationValue& value) override;

private:
    struct Shape {
        std::optional<graphics::Path> path;
        std::optional<Color> fillColor = Color::black();
        graphics::FillRule fillRule = graphics::FillRule::NonZero;
        std::optional<Color> strokeColor;
        CGFloat lineWidth = 1;
        graphics::LineCap lineCap = graphics::LineCap::Butt;
        graphics::LineJoin lineJoin = graphics::LineJoin::Miter;
        CGFloat miterLimit = 10;
        std::vector<CGFloat> lineDashPattern;
        CGFloat lineDashPhase = 0;
    };
    Shape shape_;
};

}  // namespace platform::ui
