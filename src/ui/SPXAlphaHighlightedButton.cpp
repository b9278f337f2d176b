/*
 * Ties the button's alpha to its highlight state at each change.
 */
#include "ui/SPXAlphaHighlightedButton.h"

void SPXAlphaHighlightedButton::setHighlighted(bool highlighted) {
    platform::ui::Button::setHighlighted(highlighted);
    setAlpha(highlighted ? kHighlightedAlpha : 1.0f);
}
