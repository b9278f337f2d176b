// SPXCameraTakeButton: the bottom bar's shutter, an accent-coloured disc that shrinks while pressed
// and springs back when released.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

// The disc (T x T, T the layout's take-button width) stays centred in whatever bounds the button
// gets; the button itself carries no image or title. Disabled, the whole button is at half alpha.
// Main thread. Tests: tests/camera/SPXCameraBarsTest.cpp
class SPXCameraTakeButton : public platform::ui::Button {
public:
    using Rect = platform::graphics::Rect;
    SPXCameraTakeButton();
    static std::shared_ptr<SPXCameraTakeButton> make();

    void setBounds(const Rect& bounds) override;
    void setEnabled(bool enabled) override;
    // Pressed: the disc goes to 90 % in 0.1 s; released after a press: springs back to 100 %.
    void setHighlighted(bool highlighted) override;

    const std::shared_ptr<platform::ui::View>& circleView() const { return circleView_; }

private:
    std::shared_ptr<platform::ui::View> circleView_;
};
