// SPXLayoutModifyMoveButton: the handle of the grid modify view that shifts a group of layout
// points (a layout move button), placed at `scalar` between its first two display points.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "collage/model/SPXCollageGridModelMoveButton.h"
#include "platform/ui/ImageView.h"

class SPXLayoutModifyMoveButton : public platform::ui::ImageView {
public:
    explicit SPXLayoutModifyMoveButton(const platform::graphics::Rect& frame) : ImageView(frame) {}
    std::string className() const override { return "SPXLayoutModifyMoveButton"; }
    const std::string& moveButtonId() const { return moveButtonId_; }
    void setMoveButtonId(const std::string& id) { moveButtonId_ = id; }
    const std::shared_ptr<SPXCollageGridModelMoveButton>& moveButtonModel() const { return moveButtonModel_; }
    void setMoveButtonModel(const std::shared_ptr<SPXCollageGridModelMoveButton>& model) { moveButtonModel_ = model; }
    float scalar() const { return scalar_; }
    void setScalar(float scalar) { scalar_ = scalar; }

private:
    std::string moveButtonId_;
    std::shared_ptr<SPXCollageGridModelMoveButton> moveButtonModel_;
    float scalar_ = 0;
};
