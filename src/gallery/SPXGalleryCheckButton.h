// SPXGalleryCheckButton: the check box of a thumbnail in multi-pick pickers. Its selected state
// is the checked state; a finger on it already shows the other state. The touch area is the box
// image plus 17 points to its left and 22 below it, with the image in the top-right corner.
// An animated change pops the box (smaller, then back, overshooting when it checks) while the
// button is shrunk to its image; the touch area comes back with the last step.
// Main thread. Tests: tests/gallery/SPXGalleryViewUtilTest.cpp
#pragma once

#include <memory>

#include "platform/ui/Button.h"

class SPXGalleryCheckButton : public platform::ui::Button {
public:
    static constexpr float kTouchMarginLeft = 17;
    static constexpr float kTouchMarginBottom = 22;

    // initWithFrame: (the cell makes it with a zero frame).
    static std::shared_ptr<SPXGalleryCheckButton> create(const platform::graphics::Rect& frame = {});
    explicit SPXGalleryCheckButton(const platform::graphics::Rect& frame) : Button(frame) {}
    std::string className() const override { return "SPXGalleryCheckButton"; }

    // The same state does nothing; otherwise the state is set, with the pop when animated.
    void setSelected_animated(bool selected, bool animated);

private:
    void commonInit();
};
