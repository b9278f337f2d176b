// SPXCameraFadingSlider: the looks the camera's zoom and exposure sliders share. In use a slider
// shows opaque with its value label; a rest later it either fades to a translucent rest look
// (0.3 at its neutral value, 0.7 off it, label hidden) when the user keeps that slider shown, or
// hides. Each slider says which of these applies and how long its fades take.
// Tests: through tests/camera/SPXCameraSlidersTest.cpp
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

class SPXCameraFadingSlider : public platform::ui::Slider {
public:
    static constexpr double kRestDelay = 1.5;

    ~SPXCameraFadingSlider() override;

    const std::shared_ptr<platform::ui::Label>& valueLabel() const { return valueLabel_; }

    // Shown opaque, then left to rest after kRestDelay; nothing while the slider must hide.
    void activate();
    // The rest look at once: translucent when kept shown, else hidden with animation.
    void deactivate();
    // The rest look after kRestDelay; a newer call replaces a pending one.
    void deactivateAfterDelay();
    void hideSliderAnimated(bool animated);
    void hideSlider();
    void showTranslucentSlider();
    void showOpaqueSlider();

protected:
    // fadeDuration: of the translucent and hiding fades; hideAnimationName: the hiding fade's name.
    SPXCameraFadingSlider(const platform::graphics::Rect& frame, double fadeDuration, const char* hideAnimationName);

    // YES while something else covers the slider's place.
    virtual bool shouldHide() const = 0;
    // YES when the user's setting keeps the slider shown at rest.
    virtual bool keepsShownAtRest() const = 0;
    // YES at the value that changes nothing (zoom 1, exposure 0).
    virtual bool isAtNeutralValue() const = 0;

    std::shared_ptr<platform::ui::Label> valueLabel_;

private:
    bool hidesAtRest() const { return !keepsShownAtRest() || shouldHide(); }

    double fadeDuration_;
    const char* hideAnimationName_;
};
