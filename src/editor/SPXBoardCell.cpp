#include "editor/SPXBoardCell.h"

#include "editkit/SPXSkinManager+EditorTools.h"
#include "platform/ui/ImageView.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// A rectangle given in the cell's turned axes inside a parent whose extent along those axes'
// x is parentWidth, as a frame in the parent's upright space (the parent is turned back).
Rect upright(const Rect& turned, float parentWidth) {
    return {turned.origin.y, parentWidth - turned.origin.x - turned.size.width, turned.size.height, turned.size.width};
}

}  // namespace

SPXBoardCell::SPXBoardCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    effectImageView_ = std::make_shared<ImageView>(Rect());
    boardImageView_ = std::make_shared<ImageView>(Rect());
    selectionMark_ = std::make_shared<ImageView>(Rect());
    selectionMark_->setHidden(true);
    SPXSkinManager::setBoardSelectMark(selectionMark_);
    effectImageView_->addSubview(boardImageView_);
    effectImageView_->addSubview(selectionMark_);
    contentView()->addSubview(effectImageView_);
    layout(Rect(13, 1.5f, 71, 71), Rect(3, 3, 65, 65), Rect(26.5f, -8, 18, 11));
}

void SPXBoardCell::layout(const Rect& frame, const Rect& thumbnail, const Rect& mark) {
    // The frame image stands upright: its own bounds are the turned frame's sides swapped.
    effectImageView_->setTransform(AffineTransform::identity());
    effectImageView_->setBounds(Rect(0, 0, frame.size.height, frame.size.width));
    effectImageView_->setCenter({frame.midX(), frame.midY()});
    effectImageView_->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    boardImageView_->setFrame(upright(thumbnail, frame.size.width));
    // The mark is placed in the upright frame image itself: centred over the thumbnail, just
    // above it, as the shape crop's border strip shows its own.
    selectionMark_->setFrame(mark);
}

void SPXBoardCell::updateViewWithIndex_imageRatio(std::int64_t row, std::int32_t ratio) {
    (void)row;
    switch (ratio) {
        case 1:
            layout(Rect(13, 1.5f, 71, 55), Rect(3.5f, 3.5f, 64, 48), Rect(18.5f, -8, 18, 11));
            SPXSkinManager::setBoardBackgroundCell_withImageName(effectImageView_, "effect_frame_34");
            break;
        case 2:
            layout(Rect(21, 1.5f, 55, 71), Rect(3.5f, 3.5f, 48, 64), Rect(26.5f, -16, 18, 11));
            SPXSkinManager::setBoardBackgroundCell_withImageName(effectImageView_, "effect_frame_43");
            break;
        default:
            layout(Rect(13, 1.5f, 71, 71), Rect(3.5f, 3.5f, 64, 64), Rect(26.5f, -8, 18, 11));
            SPXSkinManager::setBoardBackgroundCell_withImageName(effectImageView_, "effect_frame_11");
            break;
    }
}

void SPXBoardCell::setSelected_animated(bool selected, bool animated) {
    auto table = customTableView_.lock();
    if (table && table->inTouchSequence()) return;
    TableViewCell::setSelected_animated(selected, animated);
    selectionMark_->setHidden(!selected);
}

void SPXBoardCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    selectionMark_->setHidden(true);
}
