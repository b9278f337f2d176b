/*
 * Makes a menu row button with its text label, which the factory adds and the constructor does
 * not, so a button constructed directly has a null menuText.
 */
#include "collage/SPXCollagePopupMenuButton.h"

#include "collage/SPXSkinManager+Collage.h"
#include "platform/ui/Label.h"

SPXCollagePopupMenuButton::SPXCollagePopupMenuButton(const platform::graphics::Rect& frame) : Button(frame) {}

std::shared_ptr<SPXCollagePopupMenuButton> SPXCollagePopupMenuButton::create(const platform::graphics::Rect& frame) {
    auto button = std::make_shared<SPXCollagePopupMenuButton>(frame);
    // The 70-point width is a starting value; the menu sets its own when it builds the row.
    button->menuText_ = std::make_shared<platform::ui::Label>(platform::graphics::Rect{37, 10, 70, 15});
    button->menuText_->setBackgroundColor(platform::graphics::Color::clear());
    button->menuText_->setTextAlignment(platform::ui::TextAlignment::Left);
    SPXSkinManager::setCollageTapMenuText(button->menuText_);
    button->addSubview(button->menuText_);
    return button;
}
