// platform::ui::Switch: stands in for the phone's on/off switch (UISwitch).
// Reproduced: on/off (setOn and setOn_animated send no event); the phone's fixed size of
//   51 x 31 points (a frame of another size keeps only its origin); a tap toggles the switch, a
//   drag that ends on one half sets it to that side; value-changed when the state changed, then
//   touch-up-inside as every control; onTintColor, tintColor (the border when off) and
//   thumbTintColor with the phone's defaults; a one-tap recogniser of a view above the switch
//   does not take the tap.
// Left out: on/off images (ignored since iOS 7 on the phone too); the thumb is drawn at its end
//   position at once (no slide).
// Main thread only. Tests: tests/platform/ui/SwitchTest.cpp
#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform::ui {

class Switch : public Control {
public:
    static constexpr CGFloat kWidth = 51;
    static constexpr CGFloat kHeight = 31;

    Switch();
    explicit Switch(const Rect& frame);
    ~Switch() override;

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn_animated(on, false); }
    void setOn_animated(bool on, bool animated);

    // nullopt restores the default.
    Color onTintColor() const;
    void setOnTintColor(std::optional<Color> color);
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    Color thumbTintColor() const;
    void setThumbTintColor(std::optional<Color> color);

    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;

    bool beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    bool continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    void endTrackingWithTouch_withEvent(const Touch* touch, Event* event) override;

protected:
    bool recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const override;

private:
    std::optional<Color> onTintColor_;
    std::optional<Color> tintColor_;
    std::optional<Color> thumbTintColor_;
    CGFloat touchDownX_ = 0;
    bool dragged_ = false;
    bool on_ = false;
};

}  // namespace platform::ui
