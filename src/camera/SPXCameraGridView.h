// SPXCameraGridView: the rule-of-thirds grid over the preview: a white 1-point line at each third
// of the width and height, flanked on both sides by faint dark hairlines 0.75 points away. The
// paths are rebuilt from the bounds whenever the frame is set. Main thread only.
// Tests: tests/camera/SPXCameraGuideViewTest.cpp
#pragma once

#include <memory>

#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ShapeLayer;
}

class SPXCameraGridView : public platform::ui::View {
public:
    static std::shared_ptr<SPXCameraGridView> create();
    SPXCameraGridView();

    void setFrame(const platform::graphics::Rect& frame) override;
    const std::shared_ptr<platform::ui::ShapeLayer>& shapeOuterLayer() const { return shapeOuterLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& shapeInnerLayer() const { return shapeInnerLayer_; }

    // The paths for bounds of size: the four third lines, and each of them twice shifted +-0.75.
    static platform::graphics::Path makeGridPathWithInnerLayer(platform::graphics::Size size);
    static platform::graphics::Path makeGridPathWithOuterLayer(platform::graphics::Size size);

private:
    void initView();

    std::shared_ptr<platform::ui::ShapeLayer> shapeOuterLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> shapeInnerLayer_;
};
