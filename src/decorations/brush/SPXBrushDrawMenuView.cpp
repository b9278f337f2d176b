/*
 * Lays out the five brush mode buttons in one row, dresses them through SPXSkinManager and
 * switches the look of two of them. init() creates the buttons and must run before the other
 * methods, which use the button pointers without a check. Titles are set apart from the layout, in
 * updateMenuText(), so it can run again after a language change.
 */
#include "decorations/brush/SPXBrushDrawMenuView.h"

#include <cmath>

#include "decorations/SPXSkinManager+Decorations.h"
#include "decorations/brush/SPXBrushStyleTextButton.h"
#include "decorations/brush/SPXSkinManager+Brush.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Rect;
using platform::ui::kControlStateNormal;

SPXBrushDrawMenuView::SPXBrushDrawMenuView(const Rect& frame) : View(frame) {}

void SPXBrushDrawMenuView::init() {
    // The row is spaced by the portrait screen width, not by this view's frame, so the columns
    // stay the same when the device is turned.
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Six gaps share what five 47-point buttons and 7 spare points leave. At width 320 the gap is
    // 13 and the buttons start at x 16, 76, 136, 196 and 256; at 375 it is trunc(22.17) = 22 and
    // they start at 25, then every 69 points.
    const float gap = std::trunc((width - 242) / 6);
    auto frameOf = [&](int index) { return Rect{gap + 3 + index * (gap + 47), 24, 47, 59}; };
    styleButton_ = SPXBrushStyleTextButton::create(frameOf(0));
    addSubview(styleButton_);
    auto make = [&](int index) {
        auto button = UIButtonSPXAdditions::createTextButton();
        button->setFrame(frameOf(index));
        addSubview(button);
        return button;
    };
    manualButton_ = make(1);
    eraserButton_ = make(2);
    undoButton_ = make(3);
    allClearButton_ = make(4);
    SPXSkinManager::setEditBrushMenuButtonStyle(styleButton_);
    SPXSkinManager::setEditBrushMenuButtonManual(manualButton_);
    SPXSkinManager::setEditBrushMenuButtonEraser(eraserButton_);
    // Undo and clear all start disabled, and no method of this class enables them; that is left to
    // code that knows the strokes.
    undoButton_->setEnabled(false);
    SPXSkinManager::setEditBrushMenuButtonUndo(undoButton_);
    allClearButton_->setEnabled(false);
    SPXSkinManager::setEditBrushMenuButtonAllClear(allClearButton_);
}

void SPXBrushDrawMenuView::updateMenuText() {
    styleButton_->setTitle_forState(SPXLocalizedString("Brush"), kControlStateNormal);
    manualButton_->setTitle_forState(SPXLocalizedString("Detail"), kControlStateNormal);
    eraserButton_->setTitle_forState(SPXLocalizedString("Eraser"), kControlStateNormal);
    undoButton_->setTitle_forState(SPXLocalizedString("Undo"), kControlStateNormal);
    allClearButton_->setTitle_forState(SPXLocalizedString("Clear all"), kControlStateNormal);
}

void SPXBrushDrawMenuView::updateManualButtonStatus(bool active) {
    if (active) {
        SPXSkinManager::setEditBrushMenuButtonManualActive(manualButton_);
    } else {
        SPXSkinManager::setEditBrushMenuButtonManual(manualButton_);
    }
}

void SPXBrushDrawMenuView::updateEraserButtonStatus(bool active) {
    if (active) {
        SPXSkinManager::setEditBrushMenuButtonEraserActive(eraserButton_);
    } else {
        SPXSkinManager::setEditBrushMenuButtonEraser(eraserButton_);
    }
}

void SPXBrushDrawMenuView::setBrushIconImage(const std::shared_ptr<platform::graphics::Image>& image) {
    if (image) styleButton_->styleImageView()->setImage(image);
}
