// SPXIconButton: an image button that grows while pressed and bounces back when released (the
// chat button of a friend row). pressedScale is 1.2 at creation; 1.0 turns the scale animation
// off. An optional delegate may refuse touches at given points.
// Main thread only. Tests: tests/share/SPXVomoFriendsListCellTest.cpp
#pragma once

#include <memory>

#include "platform/ui/Button.h"

class SPXIconButton;

class SPXIconButtonDelegate {
public:
    virtual ~SPXIconButtonDelegate() = default;
    // NO: the button takes no touch at that point. Not answered: the normal hit test.
    virtual bool iconButton_shouldReceiveTouch(SPXIconButton& button, platform::graphics::Point point) {
        (void)button, (void)point;
        return true;
    }
};

class SPXIconButton : public platform::ui::Button {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    static constexpr const char* kPressAnimationKey = "SPXIconButtonPress";

    explicit SPXIconButton(const Rect& frame = Rect());
    std::string className() const override { return "SPXIconButton"; }

    float pressedScale() const { return pressedScale_; }
    void setPressedScale(float scale) { pressedScale_ = scale; }
    std::shared_ptr<SPXIconButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXIconButtonDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;
    // Pressed: half opacity and a 0.1 s grow to pressedScale. Released: full opacity and a 0.2 s
    // bounce back to 1. Asking for the state it already has does nothing.
    void setHighlighted(bool highlighted) override;

private:
    float pressedScale_ = 1.2f;
    std::weak_ptr<SPXIconButtonDelegate> delegate_;
};
