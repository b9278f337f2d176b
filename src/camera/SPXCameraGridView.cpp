/*
 * Draws the thirds grid with two stroked shape layers, a dark one below and a white one above. The
 * layers are made once by create(); after that each setFrame computes both paths anew from the
 * bounds, using one helper that adds the four lines at a given shift.
 */
#include "camera/SPXCameraGridView.h"

#include "platform/graphics/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::ShapeLayer;

std::shared_ptr<ShapeLayer> gridLayer(const Color& stroke, float width) {
    auto layer = ShapeLayer::layer();
    layer->setStrokeColor(stroke);
    layer->setFillColor(std::nullopt);
    layer->setLineWidth(width);
    layer->setLineCap(platform::graphics::LineCap::Butt);
    Layer::Actions actions;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "strokeColor", "lineWidth"})
        actions[key] = nullptr;
    layer->setActions(std::move(actions));
    return layer;
}

// The third lines, each shifted across itself by offset.
void addThirdLines(Path& path, Size size, float offset) {
    const float w = size.width, h = size.height;
    // For a size of 300 by 600 and no offset, the lines lie at y 200 and 400 and at x 100 and 200.
    for (float y : {h / 3, 2 * h / 3}) {
        path.moveTo(Point(0, y + offset));
        path.lineTo(Point(w, y + offset));
    }
    for (float x : {w / 3, 2 * w / 3}) {
        path.moveTo(Point(x + offset, 0));
        path.lineTo(Point(x + offset, h));
    }
}

}  // namespace

std::shared_ptr<SPXCameraGridView> SPXCameraGridView::create() {
    auto view = std::make_shared<SPXCameraGridView>();
    view->initView();
    return view;
}

SPXCameraGridView::SPXCameraGridView() : View(platform::graphics::Rect()) {}

void SPXCameraGridView::initView() {
    shapeOuterLayer_ = gridLayer(Color::rgb(0, 0, 0, 0.2f), 0.5f);
    shapeInnerLayer_ = gridLayer(Color::rgb(1, 1, 1, 0.4f), 1.0f);
    // Sublayers added later draw on top, so the dark layer goes in first.
    layer()->addSublayer(shapeOuterLayer_);
    layer()->addSublayer(shapeInnerLayer_);
}

Path SPXCameraGridView::makeGridPathWithInnerLayer(Size size) {
    Path path;
    addThirdLines(path, size, 0);
    return path;
}

Path SPXCameraGridView::makeGridPathWithOuterLayer(Size size) {
    Path path;
    // The white line covers 0.5 points to each side of a third. A 0.5-point line centred 0.75 away
    // covers 0.5 to 1.0, so it touches the white line without overlapping it.
    addThirdLines(path, size, -0.75f);
    addThirdLines(path, size, 0.75f);
    return path;
}

void SPXCameraGridView::setFrame(const platform::graphics::Rect& frame) {
    View::setFrame(frame);
    // Without create() there are no layers yet, and only the frame changes.
    if (!shapeOuterLayer_) return;
    const Size size = bounds().size;
    shapeOuterLayer_->setPath(makeGridPathWithOuterLayer(size));
    shapeInnerLayer_->setPath(makeGridPathWithInnerLayer(size));
}
