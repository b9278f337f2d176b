// SPXShapeBorderView: the four-sided outline the crop canvas strokes through the placed shape's
// corners, in the skin's outline colour or in the snap colour while an angle or a proportion
// has snapped. Its line keeps its on-screen width at any zoom (3 / zoom points).
#pragma once

#include <array>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class SPXShapeBorderView : public platform::ui::View {
public:
    using Point = platform::graphics::Point;

    explicit SPXShapeBorderView(const platform::graphics::Rect& frame);

    // The closed outline point1, point2, point4, point3 (corners: top left, top right, bottom
    // left, bottom right).
    void drawPathPoint_point2_point3_point4(Point point1, Point point2, Point point3, Point point4);
    void setStrokeColor(const std::optional<platform::graphics::Color>& color);
    void updateLineScale(platform::graphics::CGFloat zoom);

    const std::array<Point, 4>& mPoint() const { return mPoint_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& borderLayer() const { return borderLayer_; }

private:
    std::array<Point, 4> mPoint_{};
    std::shared_ptr<platform::ui::ShapeLayer> borderLayer_;
};
