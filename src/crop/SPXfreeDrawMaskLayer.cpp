/*
 * Holds a list of paths, fills them in white and answers whether a point lies in one of them.
 * Painting, hit test and extent all walk the same list, so they describe the same area.
 */
#include "crop/SPXfreeDrawMaskLayer.h"

#include "platform/graphics/BitmapContext.h"

using platform::graphics::Color;
using platform::graphics::FillRule;
using platform::graphics::Rect;

// Uses the same non-zero rule as the drawing, path by path, so overlapping paths add up and do not
// cut holes in each other.
bool SPXfreeDrawMaskLayer::coversPoint(platform::graphics::Point point) const {
    for (const auto& path : drawPathList_)
        if (path.containsPoint(point, FillRule::NonZero)) return true;
    return false;
}

void SPXfreeDrawMaskLayer::drawInContext(platform::graphics::BitmapContext& context) const {
    // Saving and restoring keeps the white fill from leaking into later drawing.
    context.saveGState();
    context.setFillColor(Color::whiteColor());
    for (const auto& path : drawPathList_) context.fillPath(path, FillRule::NonZero);
    context.restoreGState();
}

Rect SPXfreeDrawMaskLayer::drawingExtent() const {
    // The null rectangle adds nothing to a union, whereas a zero one would pull in the origin;
    // with no paths it is returned as is.
    Rect extent = Rect::null();
    for (const auto& path : drawPathList_) extent = extent.unionWith(path.boundingBox());
    return extent;
}

// Copies the path list by hand after the layer state; a field added to this class has to be added
// here too, or clones lose it.
std::shared_ptr<platform::ui::Layer> SPXfreeDrawMaskLayer::clone() const {
    auto copy = std::make_shared<SPXfreeDrawMaskLayer>();
    copy->copyLayerState(*this);
    copy->setPath(path());
    copy->setFillColor(fillColor());
    copy->setStrokeColor(strokeColor());
    copy->drawPathList_ = drawPathList_;
    return copy;
}
