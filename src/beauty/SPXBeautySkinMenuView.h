// SPXBeautySkinMenuView: the skin panel's two level sliders, whitening (tag 1000) and smoothing
// (tag 2000), 0 to 100, each with its caption at x 16 and the slider from x 84; the pin reads the
// caption and the level. A settled slider (see SPXBeautyBaseMenuView) sends
// its level, the value rounded half away from zero, to the delegate as the right strength with a
// left level of 0; the level becomes a history entry only when the finger lifted. The beauty
// controller moves the sliders with the update calls, which send nothing.
// Made with create(). Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "beauty/SPXBeautyBaseMenuView.h"

namespace platform::ui {
class Label;
class Slider;
}  // namespace platform::ui

class SPXBeautySkinMenuViewDelegate {
public:
    virtual ~SPXBeautySkinMenuViewDelegate() = default;
    virtual void brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                            bool touchEnded) {}
    virtual void smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                            bool touchEnded) {}
};

class SPXBeautySkinMenuView : public SPXBeautyBaseMenuView {
public:
    static constexpr int kBrightenTag = 1000;
    static constexpr int kSmoothenTag = 2000;

    using SPXBeautyBaseMenuView::SPXBeautyBaseMenuView;
    // A view with its captions and sliders (initView done).
    static std::shared_ptr<SPXBeautySkinMenuView> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautySkinMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautySkinMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void initView();
    void updateMenuText() override;
    // Moves a slider, animated, without telling the delegate.
    void updateBrightenSlider(int value);
    void updateSmoothenSlider(int value);
    void touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) override;
    // "<caption> <level>%" for the two sliders; nil for any other.
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    // The click record of a slider whose touch ended, was cancelled or tapped its track.
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;

    const std::shared_ptr<platform::ui::Slider>& brightenSlider() const { return brightenSlider_; }
    const std::shared_ptr<platform::ui::Slider>& smoothenSlider() const { return smoothenSlider_; }
    const std::shared_ptr<platform::ui::Label>& brightenLabel() const { return brightenLabel_; }
    const std::shared_ptr<platform::ui::Label>& smoothenLabel() const { return smoothenLabel_; }

private:
    std::weak_ptr<SPXBeautySkinMenuViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Slider> brightenSlider_;
    std::shared_ptr<platform::ui::Slider> smoothenSlider_;
    std::shared_ptr<platform::ui::Label> brightenLabel_;
    std::shared_ptr<platform::ui::Label> smoothenLabel_;
};
