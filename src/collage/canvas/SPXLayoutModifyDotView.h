// SPXLayoutModifyDotView: the round handle of the grid modify view on one movable layout point.
// Main thread.
#pragma once

#include <string>

#include "platform/ui/ImageView.h"

class SPXLayoutModifyDotView : public platform::ui::ImageView {
public:
    explicit SPXLayoutModifyDotView(const platform::graphics::Rect& frame) : ImageView(frame) {}
    std::string className() const override { return "SPXLayoutModifyDotView"; }
    const std::string& pointId() const { return pointId_; }
    void setPointId(const std::string& id) { pointId_ = id; }

private:
    std::string pointId_;
};
