// SPXBeautyToneMenuView: the tone panel's three pin sliders (colour temperature, saturation,
// contrast, each -30..30 starting at 0). Every value change snaps small values to neutral and
// hands the three ready values to the delegate at once (no rest delay); Reset puts all three back
// to neutral and reports once. Main thread only.
// Tests: tests/beauty/SPXBeautyToneControllerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "beauty/SPXBeautyBaseMenuView.h"

namespace platform::ui {
class Label;
}
class SPXPinSlider;
class SPXBeautyToneMenuView;

class SPXBeautyToneMenuViewDelegate {
public:
    virtual ~SPXBeautyToneMenuViewDelegate() = default;
    virtual void beautyToneMenuView_didValueChangedTone_saturation_contrast(SPXBeautyToneMenuView& view, float tone,
                                                                             float saturation, float contrast) = 0;
};

// A panel menu on the shared base, whose rest delay its sliders do not use: tone follows every
// change at once.
class SPXBeautyToneMenuView : public SPXBeautyBaseMenuView {
public:
    static constexpr int kToneSliderTag = 11;
    static constexpr int kSaturationSliderTag = 12;
    static constexpr int kContrastSliderTag = 13;
    static constexpr float kSliderLimit = 30.0f;

    explicit SPXBeautyToneMenuView(const platform::graphics::Rect& frame);
    ~SPXBeautyToneMenuView() override;
    std::string className() const override { return "SPXBeautyToneMenuView"; }

    void setDelegate(std::weak_ptr<SPXBeautyToneMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Builds the captions and sliders, then sets their texts.
    void initView();
    void updateMenuText() override;
    // Every value change of a slider: values under 5 % of the range's end snap to 0, then the
    // delegate gets the three values.
    void touchSlider(SPXPinSlider& slider);
    // All three sliders to 0; the delegate hears (0, 1, 1) once.
    void resetTone();

    // Warm side scaled by 0.25, cool side by 0.3: -0.09..0.075, neutral 0.
    float toneValue() const;
    // Factors 0.7..1.3, neutral 1.
    float saturationValue() const;
    float contrastValue() const;

    const std::shared_ptr<SPXPinSlider>& toneSlider() const { return toneSlider_; }
    const std::shared_ptr<SPXPinSlider>& saturationSlider() const { return saturationSlider_; }
    const std::shared_ptr<SPXPinSlider>& contrastSlider() const { return contrastSlider_; }
    const std::shared_ptr<platform::ui::Label>& toneLabel() const { return toneLabel_; }

    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;

private:
    std::shared_ptr<SPXPinSlider> makeSlider(const platform::graphics::Rect& frame, int tag);
    std::shared_ptr<platform::ui::Label> makeLabel(const platform::graphics::Rect& frame);
    void reportValues();

    std::weak_ptr<SPXBeautyToneMenuViewDelegate> delegate_;
    std::shared_ptr<SPXPinSlider> toneSlider_;
    std::shared_ptr<SPXPinSlider> saturationSlider_;
    std::shared_ptr<SPXPinSlider> contrastSlider_;
    std::shared_ptr<platform::ui::Label> toneLabel_;
    std::shared_ptr<platform::ui::Label> saturationLabel_;
    std::shared_ptr<platform::ui::Label> contrastLabel_;
};
