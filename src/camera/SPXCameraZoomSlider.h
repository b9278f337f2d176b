// SPXCameraZoomSlider: the horizontal zoom slider over the viewfinder, 1.0 to 3.9, with an
// "x%.1f" label riding above the thumb; accent-coloured while zoomed, white at 1.0. It takes no
// touches: the camera screen moves it through its zoom pan (updateStartValue, then
// changeSliderValueWithDistance) and it tells its delegate the new scale with a scaling
// transform. Looks: opaque while changing, then after 1.5 s translucent (alpha 0.7 zoomed, 0.3 at
// 1.0, label hidden; when the stored zoom view mode is 1) or hidden; mode 2 hides it at creation.
// Every look change cancels the pending one; so does destruction. Track images are made on the
// main thread when the value changes.
// Make with create(); main thread only. Tests: tests/camera/SPXCameraSlidersTest.cpp
#pragma once

#include <memory>

#include "camera/SPXCameraFadingSlider.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {
class Label;
}

class SPXCameraZoomSlider;

class SPXCameraZoomSliderDelegate {
public:
    virtual ~SPXCameraZoomSliderDelegate() = default;
    virtual void zoomSlider_didChangeScale_transform(SPXCameraZoomSlider& slider, float scale,
                                                     const platform::ui::Transform3D& transform) {}
    virtual void zoomSliderDidTouchUpInside(SPXCameraZoomSlider& slider) {}
    virtual void zoomSliderDidTouchUpOutside(SPXCameraZoomSlider& slider) {}
    virtual bool zoomSliderShouldHide() { return false; }
};

class SPXCameraZoomSlider : public SPXCameraFadingSlider {
public:
    static constexpr float kMinimumValue = 1.0f;
    static constexpr float kMaximumValue = 3.9f;

    static std::shared_ptr<SPXCameraZoomSlider> create(const platform::graphics::Rect& frame);
    explicit SPXCameraZoomSlider(const platform::graphics::Rect& frame);

    std::shared_ptr<SPXCameraZoomSliderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXCameraZoomSliderDelegate> delegate) { delegate_ = std::move(delegate); }
    float startValue() const { return startValue_; }
    float thumbCenterX() const { return thumbCenterX_; }
    int deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(int orientation) { deviceOrientation_ = orientation; }

    float xPositionFromSliderValue() const;
    void updateThumbCenterX() { thumbCenterX_ = xPositionFromSliderValue(); }
    void updateStartValue() { startValue_ = value(); }
    void changeSliderValueWithDistance(float distance);
    void updateViewColor();
    void updateValueLabel();
    void refreshWithLiveZoomScale(float scale);
    void resetWithActivate(bool activate);
    void rotateLabel_withTransform(int orientation, const platform::ui::Transform3D& transform);
    void handleValueChanged();

private:
    void initView();
    void redrawTrack();
    bool shouldHide() const override;
    bool keepsShownAtRest() const override;
    bool isAtNeutralValue() const override;

    float startValue_ = 1.0f;
    float thumbCenterX_ = 11.0f;
    int deviceOrientation_ = 1;
    std::weak_ptr<SPXCameraZoomSliderDelegate> delegate_;
};
