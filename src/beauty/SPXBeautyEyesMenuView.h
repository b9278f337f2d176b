// SPXBeautyEyesMenuView: the eyes panel: an enlarging slider (tag 11) and a balance slider (tag
// 12, centre 50) with their captions, the balance's marks (left, even, right) under it and pins
// reading the level or the side and distance. A settled slider (see SPXBeautyBaseMenuView) snaps the
// balance to 50 within three points of it and sends the left and right eye levels, by the face
// panel's rule. The beauty controller moves the sliders with the update calls, which send nothing.
// Made with create(). Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "beauty/SPXBeautyBaseMenuView.h"

namespace platform::ui {
class Label;
class Slider;
}  // namespace platform::ui

class SPXBeautyEyesMenuViewDelegate {
public:
    virtual ~SPXBeautyEyesMenuViewDelegate() = default;
    virtual void enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(int leftLevel, int rightLevel,
                                                                       bool touchEnded) {}
};

class SPXBeautyEyesMenuView : public SPXBeautyBaseMenuView {
public:
    static constexpr int kEnlargeTag = 11;
    static constexpr int kBalanceTag = 12;

    using SPXBeautyBaseMenuView::SPXBeautyBaseMenuView;
    static std::shared_ptr<SPXBeautyEyesMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyEyesMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautyEyesMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void initView();
    void updateMenuText() override;
    void updateEnlargeEyesSliderValue(int value);
    void updateEyesLrStrengthSliderValue(int value);
    void touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) override;
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    // The click record of a slider whose touch ended, was cancelled or tapped its track.
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;
    // The sliders' length: the portrait screen width less 98.
    float sliderLength() const { return sliderLength_; }

    const std::shared_ptr<platform::ui::Slider>& enlargeEyesSlider() const { return enlargeEyesSlider_; }
    const std::shared_ptr<platform::ui::Slider>& eyesLrStrengthSlider() const { return eyesLrStrengthSlider_; }
    const std::shared_ptr<platform::ui::Label>& eyesLrStrengthLabel() const { return eyesLrStrengthLabel_; }
    const std::shared_ptr<platform::ui::Label>& enlargeEyesLabel() const { return enlargeEyesLabel_; }
    // The marks under the balance slider: left, middle, right.
    const std::array<std::shared_ptr<platform::ui::Label>, 3>& balanceMarks() const { return marks_; }

private:
    std::weak_ptr<SPXBeautyEyesMenuViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Slider> enlargeEyesSlider_;
    std::shared_ptr<platform::ui::Slider> eyesLrStrengthSlider_;
    std::shared_ptr<platform::ui::Label> enlargeEyesLabel_;
    std::shared_ptr<platform::ui::Label> eyesLrStrengthLabel_;
    std::array<std::shared_ptr<platform::ui::Label>, 3> marks_;
    float sliderLength_ = 0;
};
