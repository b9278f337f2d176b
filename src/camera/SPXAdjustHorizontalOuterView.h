// SPXAdjustHorizontalOuterView: the fixed frame of the camera's level: the classic image
// "take_option_inclinometer_01_bg.png" on a clear background. isAdjustment (the phone is level)
// changes nothing visible. Owned by the viewfinder guide at its order 3. Main thread only.
// Tests: tests/camera/SPXCameraGuideViewTest.cpp
#pragma once

#include "platform/ui/ImageView.h"

class SPXAdjustHorizontalOuterView : public platform::ui::ImageView {
public:
    explicit SPXAdjustHorizontalOuterView(const platform::graphics::Rect& frame);
    bool isAdjustment() const { return isAdjustment_; }
    void setIsAdjustment(bool adjustment) { isAdjustment_ = adjustment; }

private:
    bool isAdjustment_ = false;
};
