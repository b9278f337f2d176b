// SPXColorButton: a button that colours a related view while pressed (see the header).
#include "ui/SPXColorButton.h"

void SPXColorButton::applyToRelativeView(const std::optional<Color>& color) {
    if (!color || !relativeView_) return;
    if (relativeView_->backgroundColor() == color) return;
    relativeView_->setBackgroundColor(color);
}

void SPXColorButton::colorHighlight() { applyToRelativeView(customColorHighlight_); }

void SPXColorButton::colorNormal() { applyToRelativeView(customColorNormal_); }

void SPXColorButton::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    colorHighlight();
    Button::touchesBegan_withEvent(touches, event);
}

void SPXColorButton::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    // Read before the platform handles the move, so the state is the one of the previous move.
    if (state() == platform::ui::kControlStateHighlighted)
        colorHighlight();
    else
        colorNormal();
    Button::touchesMoved_withEvent(touches, event);
}

void SPXColorButton::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    colorNormal();
    Button::touchesEnded_withEvent(touches, event);
}

void SPXColorButton::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    colorNormal();
    Button::touchesCancelled_withEvent(touches, event);
}
