// SPXCameraExposureSlider: the vertical exposure-compensation slider at the right edge of the
// preview. Its value runs -2.1 to 2.1 (turned a quarter so larger values are up); the exposure it
// reports runs -2.0 to 2.0 in tenths with a dead zone of +-0.2 around 0 that snaps to 0. It never
// takes touches: the camera screen drives it from its exposure pan (updateStartValue, then
// changeSliderValueWithDistance), wakes it on taps and places it for a stored exposure.
// Looks: active (alpha 1, label shown), resting (alpha 0.3 at 0, 0.7 otherwise, label hidden; only
// when the stored exposure view mode is 1) and hidden; 1.5 s after the last change it rests or
// hides by itself. Every look change cancels the pending one; so does destruction.
// The track images are made on the main thread when the value changes (drawRect runs on the
// render thread and must not change the slider).
// Make with create(); main thread only. Tests: tests/camera/SPXCameraSlidersTest.cpp
#pragma once

#include <memory>
#include <string>

#include "camera/SPXCameraFadingSlider.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {
class Label;
}

class SPXCameraExposureSlider;

class SPXCameraExposureSliderDelegate {
public:
    virtual ~SPXCameraExposureSliderDelegate() = default;
    virtual void exposureSliderDidTouchDown(SPXCameraExposureSlider& slider) {}
    virtual void exposureSlider_didValueChanged(SPXCameraExposureSlider& slider, float exposure) {}
    virtual void exposureSliderDidTouchUpInside(SPXCameraExposureSlider& slider) {}
    // nullopt: the delegate does not answer it.
    virtual std::optional<bool> exposureSliderDidTouchUpOutside(SPXCameraExposureSlider& slider) { return std::nullopt; }
    virtual bool exposureSliderShouldHide() { return false; }
};

class SPXCameraExposureSlider : public SPXCameraFadingSlider {
public:
    static constexpr float kMinimumValue = -2.1f;
    static constexpr float kMaximumValue = 2.1f;

    static std::shared_ptr<SPXCameraExposureSlider> create(const platform::graphics::Rect& frame);
    explicit SPXCameraExposureSlider(const platform::graphics::Rect& frame);

    std::shared_ptr<SPXCameraExposureSliderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXCameraExposureSliderDelegate> delegate) { delegate_ = std::move(delegate); }
    float thumbCenterX() const { return thumbCenterX_; }
    float startValue() const { return startValue_; }

    void resetWithActivate(bool activate);
    void refreshWithLiveExposureValue(float exposure);
    void updateStartValue() { startValue_ = value(); }
    void changeSliderValueWithDistance(float distance);
    // The exposure of the current value (snapping the value to 0 inside the dead zone).
    float adjustedExposureValue();
    float xPositionFromSliderValue() const;
    void updateThumbCenterX() { thumbCenterX_ = xPositionFromSliderValue(); }
    void updateValueLabel();
    void updateViewColor();
    void rotateLabel_withTransform(int orientation, const platform::ui::Transform3D& transform);

    void handleTouchDown();
    void handleValueChanged();
    void handleTouchUpInside();
    void handleTouchUpOutside();

    // The label's text for an exposure: "+%.1f" above 0, "%.1f" otherwise.
    static std::string labelText(float exposure);

private:
    void initView();
    // Rebuilds the track images (the drawing a slider would do in drawRect), on the main thread.
    void redrawTrack();
    bool shouldHide() const override;
    bool keepsShownAtRest() const override;
    bool isAtNeutralValue() const override;

    float thumbCenterX_ = 113.4f;
    float startValue_ = 0;
    std::weak_ptr<SPXCameraExposureSliderDelegate> delegate_;
};
