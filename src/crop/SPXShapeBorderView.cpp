/*
 * Strokes a closed four-cornered outline in one shape layer added to the view's own layer.
 * Corners, colour and line width are set separately, so changing one leaves the others alone.
 */
#include "crop/SPXShapeBorderView.h"

#include "skin/SPXSkinManager.h"

using platform::graphics::Path;

SPXShapeBorderView::SPXShapeBorderView(const platform::graphics::Rect& frame) : View(frame) {
    setOpaque(false);
    borderLayer_ = platform::ui::ShapeLayer::layer();
    borderLayer_->setFrame(bounds());
    platform::ui::Layer::Actions off;
    // A null action per key turns off implicit animation, so a new path, colour or width shows at
    // once.
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "strokeColor", "lineWidth", "path"})
        off[key] = nullptr;
    borderLayer_->setActions(std::move(off));
    borderLayer_->setStrokeColor(SPXSkinManager::colorFromColorKey(8));
    borderLayer_->setFillColor(std::nullopt);
    borderLayer_->setLineWidth(3.0f);
    layer()->addSublayer(borderLayer_);
}

void SPXShapeBorderView::drawPathPoint_point2_point3_point4(Point point1, Point point2, Point point3, Point point4) {
    mPoint_ = {point1, point2, point3, point4};
    Path path;
    path.moveTo(point1);
    // point4 goes before point3: taken in argument order, the sides would cross.
    path.lineTo(point2);
    path.lineTo(point4);
    path.lineTo(point3);
    path.closePath();
    borderLayer_->setPath(path);
}

void SPXShapeBorderView::setStrokeColor(const std::optional<platform::graphics::Color>& color) {
    borderLayer_->setStrokeColor(color);
}

void SPXShapeBorderView::updateLineScale(platform::graphics::CGFloat zoom) {
    // Zoom 2 gives 1.5, seen as 3 once magnified; a zoom of zero or less keeps the last width.
    if (zoom > 0) borderLayer_->setLineWidth(3.0f / zoom);
}
