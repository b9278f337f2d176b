/*
 * Builds a row of five text-menu buttons and keeps their titles, skins and touch handling up to
 * date. init creates the buttons, adds them as subviews, applies skins and starting states, then
 * calls updateMenuText for the titles. updateMenuText uses the button pointers unchecked, and the
 * constructor leaves them null, so init has to come first. After that it can be called again to
 * refresh the titles.
 */
#include "decorations/text/SPXTextMenuView.h"

#include <cmath>

#include "decorations/SPXSkinManager+Decorations.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::Button;

SPXTextMenuView::SPXTextMenuView(const Rect& frame) : SPXTextMenuViewContract(frame) {}

void SPXTextMenuView::init() {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The 235 is five buttons of 47 points; of the other 7, 3 go on the left and 4 on the right.
    // At width 320 the gap is trunc(78 / 6) = 13, so the buttons start at x = 16, 76, 136, 196 and
    // 256.
    const float gap = std::trunc((width - 235 - 7) / 6);
    auto frameAt = [&](int index) { return Rect(gap + 3 + index * (gap + 47), 24, 47, 59); };
    auto make = [&](int index) {
        auto button = UIButtonSPXAdditions::createTextButton();
        button->setFrame(frameAt(index));
        return button;
    };
    auto wrap = [&](int index) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frameAt(index));
        return button;
    };
    textButton_ = make(0);
    // A wrap button and its partner take the same index and so the same frame; move one and the
    // other must follow.
    colorButtonWrap_ = wrap(1);
    colorButton_ = make(1);
    fontButtonWrap_ = wrap(2);
    fontButton_ = make(2);
    undoButton_ = make(3);
    trashButton_ = make(4);
    // The wrap buttons lie under the buttons they stand for.
    for (const auto& button : {textButton_, colorButtonWrap_, colorButton_, fontButtonWrap_, fontButton_, undoButton_,
                               trashButton_})
        addSubview(button);
    SPXSkinManager::setEditTextMenuButtonText(textButton_);
    SPXSkinManager::setEditTextMenuButtonColor(colorButton_);
    SPXSkinManager::setEditTextMenuButtonFont(fontButton_);
    SPXSkinManager::setEditTextMenuButtonUndo(undoButton_);
    SPXSkinManager::setEditTextMenuButtonTrash(trashButton_);
    colorButton_->setEnabled(false);
    fontButton_->setEnabled(false);
    undoButton_->setEnabled(false);
    trashButton_->setEnabled(false);
    colorButtonWrap_->setEnabled(true);
    fontButtonWrap_->setEnabled(true);
    updateMenuText();
}

void SPXTextMenuView::updateMenuText() {
    const unsigned normal = platform::ui::kControlStateNormal;
    textButton_->setTitle_forState(SPXLocalizedString("Text"), normal);
    colorButton_->setTitle_forState(SPXLocalizedString("Color"), normal);
    fontButton_->setTitle_forState(SPXLocalizedString("Font"), normal);
    undoButton_->setTitle_forState(SPXLocalizedString("Undo"), normal);
    // Both branches set the insets, so a switch away from French restores the usual ones.
    trashButton_->setTitleEdgeInsets(SPXSettings::getQBLanguageCode() == "fr" ? EdgeInsets{39, -2, 0, -1}
                                                                               : EdgeInsets{39, 1, 0, 0});
    trashButton_->setTitle_forState(SPXLocalizedString("Delete"), normal);
}

void SPXTextMenuView::setTrashOpen(bool open) {
    trashOpen_ = open;
    if (open)
        SPXSkinManager::setEditTextMenuButtonTrashOpen(trashButton_);
    else
        SPXSkinManager::setEditTextMenuButtonTrash(trashButton_);
}

// Reads as false before init, while the button pointer is still null.
bool SPXTextMenuView::isEnabled() const { return trashButton_ && trashButton_->isUserInteractionEnabled(); }

// Changes touch handling, not the buttons' own enabled state: a disabled Undo is still disabled
// after a false and true pair. The cast takes in the wrap buttons and skips subviews of other
// types.
void SPXTextMenuView::setEnabled(bool enabled) {
    for (const auto& view : subviews())
        if (std::dynamic_pointer_cast<Button>(view)) view->setUserInteractionEnabled(enabled);
}
