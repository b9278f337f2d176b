/*
 * The constructor makes the icon view and create attaches it, so a button built without create
 * shows no icon. setEnabled fades the icon, then passes the state on to the text button.
 */
#include "decorations/brush/SPXBrushStyleTextButton.h"

#include "platform/ui/ImageView.h"

SPXBrushStyleTextButton::SPXBrushStyleTextButton(const platform::graphics::Rect& frame) : SPXTextButton(frame) {
    styleImageView_ = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{5, 4, 36, 36});
    // The icon takes no touches of its own, so they stay with the button.
    styleImageView_->setUserInteractionEnabled(false);
}

std::shared_ptr<SPXBrushStyleTextButton> SPXBrushStyleTextButton::create(const platform::graphics::Rect& frame) {
    auto button = std::make_shared<SPXBrushStyleTextButton>(frame);
    button->addSubview(button->styleImageView_);
    return button;
}

void SPXBrushStyleTextButton::setEnabled(bool enabled) {
    if (styleImageView_) styleImageView_->setAlpha(enabled ? 1.0f : 0.25f);
    SPXTextButton::setEnabled(enabled);
}
