// SPXfreeDrawMaskLayer: the mask of a freehand area on the shape crop screen. It fills every
// closed outline of its list on its own, so its opaque area is the union of the outlines
// whatever their windings (one combined path filled with the non-zero rule would leave a hole
// where two outlines of opposite winding overlap). Its shape path is the combined path, kept for
// the readers that only look at the path. Main thread; renders read a copy (clone).
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/ShapeLayer.h"

class SPXfreeDrawMaskLayer : public platform::ui::ShapeLayer {
public:
    const std::vector<platform::graphics::Path>& drawPathList() const { return drawPathList_; }
    void setDrawPathList(std::vector<platform::graphics::Path> paths) { drawPathList_ = std::move(paths); }

    // Whether the point is inside one of the outlines (non-zero rule, each on its own).
    bool coversPoint(platform::graphics::Point point) const;

    void drawInContext(platform::graphics::BitmapContext& context) const override;
    bool drawsContent() const override { return !drawPathList_.empty(); }
    platform::graphics::Rect drawingExtent() const override;
    std::shared_ptr<platform::ui::Layer> clone() const override;

private:
    std::vector<platform::graphics::Path> drawPathList_;
};
