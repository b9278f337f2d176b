// SPXFreeCurveControlView: the curve weight strip of the free-form editor's Curve mode: a slider
// (0 to 100; 50 is the neutral weight 0.67) between a line icon and a curve icon, with Reset and
// Close buttons in a 34-point row above it. It holds no weight and calls nobody: the editor adds
// the targets and turns slider values into the curve canvas's weight. Touches on the empty row
// above the strip pass through to the views beneath. It also keeps the last of the
// "resetButtonEnabled" / "resetButtonDisabled" notifications, which change nothing on screen.
// Main thread.
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}
class SPXPinSlider;

class SPXFreeCurveControlView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    // Use create(): the subviews are added once the control is owned.
    static std::shared_ptr<SPXFreeCurveControlView> create(const Rect& frame);
    explicit SPXFreeCurveControlView(const Rect& frame);

    const std::shared_ptr<platform::ui::View>& curveControlMenuView() const { return curveControlMenuView_; }
    const std::shared_ptr<platform::ui::Button>& resetButton() const { return resetButton_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<SPXPinSlider>& curveWeightSlider() const { return curveWeightSlider_; }
    bool isResetButtonEnabled() const { return isResetButtonEnabled_; }
    void enableResetButton() { isResetButtonEnabled_ = true; }
    void disableResetButton() { isResetButtonEnabled_ = false; }

    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;

private:
    void build();

    std::shared_ptr<platform::ui::View> curveControlMenuView_;
    std::shared_ptr<platform::ui::Button> resetButton_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<SPXPinSlider> curveWeightSlider_;
    bool isResetButtonEnabled_ = false;
    platform::foundation::ObserverToken enabledToken_;
    platform::foundation::ObserverToken disabledToken_;
};
