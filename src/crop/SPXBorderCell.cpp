/*
 * Builds the strip cell's views once, in the constructor, and keeps the selection mark in step
 * with the selected state. The thumbnail and the mark lie inside one frame image, so a single turn
 * stands them upright together; the label is turned by itself and drawn over them. The cell holds
 * its table weakly and asks it about touches before changing selection.
 */
#include "crop/SPXBorderCell.h"

#include "crop/SPXSkinManager+Crop.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {
constexpr float kQuarterTurn = 1.5707964f;
}

// Width and height swap because turnedFrame is measured after the turn: a 20 by 50 frame needs
// bounds of 50 by 20. The centre is the same before and after.
void SPXBorderCell::placeUpright(View& view, const Rect& turnedFrame) {
    view.setTransform(AffineTransform::identity());
    view.setBounds(Rect(0, 0, turnedFrame.size.height, turnedFrame.size.width));
    view.setCenter({turnedFrame.midX(), turnedFrame.midY()});
    view.setTransform(AffineTransform::makeRotation(kQuarterTurn));
}

SPXBorderCell::SPXBorderCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    effectImageView_ = std::make_shared<ImageView>(Rect());
    placeUpright(*effectImageView_, Rect(13, 1.5f, 71, 71));
    SPXSkinManager::setShapeCropBorderCellBackground(effectImageView_);
    boardImageView_ = std::make_shared<ImageView>(Rect(3.5f, 3.5f, 64, 64));
    boardImageView_->setBackgroundColor(Color::clear());
    boardImageView_->setContentMode(ContentMode::ScaleAspectFit);
    // With y at -8, 8 of the mark's 11 points stick out above the frame image.
    selectionMark_ = std::make_shared<ImageView>(Rect(26, -8, 18, 11));
    selectionMark_->setHidden(true);
    SPXSkinManager::setShapeCropBorderScrollMarker(selectionMark_);
    effectImageView_->addSubview(boardImageView_);
    effectImageView_->addSubview(selectionMark_);
    contentView()->addSubview(effectImageView_);

    boardText_ = std::make_shared<Label>(Rect());
    placeUpright(*boardText_, Rect(13, 3, 71, 71));
    boardText_->setBackgroundColor(Color::clear());
    boardText_->setNumberOfLines(2);
    boardText_->setLineBreakMode(LineBreakMode::WordWrapping);
    boardText_->setText(SPXLocalizedString("No Frame"));
    boardText_->setTextAlignment(TextAlignment::Center);
    boardText_->setHidden(true);
    SPXSkinManager::setShapeCropBorderCellLabelColor(boardText_);
    contentView()->addSubview(boardText_);
}

void SPXBorderCell::setSelected_animated(bool selected, bool animated) {
    auto table = customTableView_.lock();
    // Returning before the base call leaves state and mark both unchanged. If the table is gone,
    // the selection goes through.
    if (table && table->inTouchSequence()) return;
    TableViewCell::setSelected_animated(selected, animated);
    selectionMark_->setHidden(!selected);
}
