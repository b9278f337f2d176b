#include "decorations/brush/SPXBrushStyleTextButton.h"

#include "platform/ui/ImageView.h"

SPXBrushStyleTextButton::SPXBrushStyleTextButton(const platform::graphics::Rect& frame) : SPXTextButton(frame) {
    styleImageView_ = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{5, 4, 36, 36});
    styleImageView_->setUserInteractionEnabled(false);
    addSubview(styleImageView_);
}

void SPXBrushStyleTextButton::setEnabled(bool enabled) {
    if (styleImageView_) styleImageView_->setAlpha(enabled ? 1.0f : 0.25f);
    SPXTextButton::setEnabled(enabled);
}
