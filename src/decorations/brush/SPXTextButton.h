// SPXTextButton: a button with an image on top and a small title of up to two lines under it,
// centred; a title too wide for the button drops to one line in a smaller font. Used for the
// brush size menu's fill box and, through SPXBrushStyleTextButton, the brush bar's style button.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Button.h"

class SPXTextButton : public platform::ui::Button {
public:
    explicit SPXTextButton(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXTextButton"; }

    // Title alpha 0.75 enabled, 0.25 disabled.
    void setEnabled(bool enabled) override;
    // Sets the title, then fits it: wider than the button, one line at 7.5, 7 or 5 points.
    void setTitle_forState(std::optional<std::string> title, unsigned state);
};
