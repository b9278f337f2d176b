// SPXAdjustHorizontalInnerView: the turning needle of the camera's level, with the forward-tilt
// marker: a fixed back and a marker that moves up or down with the tilt inside a circular window
// of radius 30.5, narrowing towards the window's edge; a marker of its own shows while the phone
// lies flat (tilt within 1.5) and both markers hide beyond a tilt of 30. The needle shows its
// level image while isAdjustment. Owned by the viewfinder guide at its order 4. Main thread only.
// Tests: tests/camera/SPXCameraGuideViewTest.cpp
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"

class SPXAdjustHorizontalInnerView : public platform::ui::ImageView {
public:
    static std::shared_ptr<SPXAdjustHorizontalInnerView> create(const platform::graphics::Rect& frame);
    explicit SPXAdjustHorizontalInnerView(const platform::graphics::Rect& frame);

    bool isAdjustment() const { return mIsAdjustment_; }
    void setIsAdjustment(bool adjustment);
    bool isAdjustmentZ() const { return mIsAdjustmentZ_; }
    void setIsAdjustmentZ(bool adjustment);
    // The filtered z acceleration (in g): the tilt t = z x 90 places the marker.
    void drawInclinometerZ(double z);
    void animationInclinometerZ(float tilt);

    const std::shared_ptr<platform::ui::ImageView>& inclinometerZ() const { return inclinometerZ_; }
    const std::shared_ptr<platform::ui::ImageView>& inclinometerZOn() const { return inclinometerZOn_; }
    const std::shared_ptr<platform::ui::ImageView>& inclinometerZOff() const { return inclinometerZOff_; }
    platform::graphics::Rect prevInclinometerZOffFrame() const { return prevInclinometerZOffFrame_; }

private:
    void initView();

    bool mIsAdjustment_ = false;
    bool mIsAdjustmentZ_ = false;
    std::shared_ptr<platform::graphics::Image> inclinometerOn_;
    std::shared_ptr<platform::graphics::Image> inclinometerOff_;
    std::shared_ptr<platform::ui::ImageView> inclinometerZ_;
    std::shared_ptr<platform::ui::ImageView> inclinometerZOn_;
    std::shared_ptr<platform::ui::ImageView> inclinometerZOff_;
    platform::graphics::Rect prevInclinometerZOffFrame_;
};
