// SPXFrameClickableButton: the transparent button a strip cell lays over its row; the strip writes
// the row's table section (or, as the unfold control, the section plus kUnfoldTagBase) into its
// tag and reads it back when the button is tapped.
#pragma once

#include "platform/ui/Button.h"

class SPXFrameClickableButton : public platform::ui::Button {
public:
    static constexpr std::int64_t kUnfoldTagBase = 2147473647;
    using platform::ui::Button::Button;
    std::string className() const override { return "SPXFrameClickableButton"; }
};
