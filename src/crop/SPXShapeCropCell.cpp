/*
 * Turns the base border cell into an icon-only cell. The constructor rearranges the inherited
 * views, setIcons supplies the two pictures, and both setIcons and the selection change pick the
 * one that matches the selected state.
 */
#include "crop/SPXShapeCropCell.h"

#include "crop/SPXSkinManager+Crop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using namespace platform::ui;

SPXShapeCropCell::SPXShapeCropCell(TableViewCellStyle style, std::string reuseIdentifier)
    : SPXBorderCell(style, std::move(reuseIdentifier)) {
    // The shape list shows the icon alone: no frame image, no label.
    effectImageView_->setImage(nullptr);
    // Has to run before the marker is placed, because the container's width is read from its
    // bounds afterwards.
    placeUpright(*effectImageView_, Rect(29, 2, 51, 47));
    boardImageView_->setFrame(Rect(2, 0, 47, 47));
    boardImageView_->setBackgroundColor(Color::clear());
    boardImageView_->setContentMode(ContentMode::ScaleAspectFit);
    // Centred over the icon: w is the container's width once it stands upright.
    const float w = effectImageView_->bounds().size.width;
    selectionMark_->setFrame(Rect((w - 13) / 2, -7, 18, 11));
    SPXSkinManager::setShapeCropShapeMarker(selectionMark_);
    boardText_->setHidden(true);
}

void SPXShapeCropCell::setIcons(ImagePtr normalIcon, ImagePtr selectedIcon) {
    normalIcon_ = std::move(normalIcon);
    selectedIcon_ = std::move(selectedIcon);
    // Uses the current selection, so new icons given to a selected cell show the selected one at
    // once.
    boardImageView_->setImage(isSelected() ? selectedIcon_ : normalIcon_);
}

void SPXShapeCropCell::setSelected_animated(bool selected, bool animated) {
    auto table = customTableView();
    // Leaving before the base call keeps the selected state and the icon in step while a touch is
    // under way. Without a table the change goes through.
    if (table && table->inTouchSequence()) return;
    SPXBorderCell::setSelected_animated(selected, animated);
    boardImageView_->setImage(selected ? selectedIcon_ : normalIcon_);
}
