/*
 * A table row that hosts one history cell of the requested kind and stands between it and the
 * screen. Ids, frames and visibility go down to the cell; its thumbnail events come back through
 * the delegate methods and leave through the row's handlers. Rows must come from create(), because
 * a row built directly has no cell and its forwarding calls then do nothing.
 */
#include "decorations/SPXStampHistoryRow.h"

#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<SPXStampHistoryRow> SPXStampHistoryRow::create(unsigned historyType, const std::string& reuseIdentifier) {
    const auto style = platform::ui::TableViewCellStyle::Default;
    std::shared_ptr<SPXPostStampHistoryCell> cell;
    switch (historyType) {
        case SPXStampHistoryTypeBrush:
            cell = SPXPostStampHistoryCell::createRow<SPXPostStampHistoryBrushCell>(style, reuseIdentifier);
            break;
        case SPXStampHistoryTypePhoto:
            cell = SPXPostStampHistoryCell::createRow<SPXPostStampHistoryPhotoCell>(style, reuseIdentifier);
            break;
        case SPXStampHistoryTypeText:
            cell = SPXPostStampHistoryCell::createRow<SPXPostTextCell>(style, reuseIdentifier);
            break;
        // An unknown kind leaves before any row is built, so callers must be ready for nullptr.
        default: return nullptr;
    }
    // The row has to be owned by a shared_ptr before wrap runs, since wrap calls shared_from_this;
    // that is why wrapping is not done in the constructor.
    auto row = std::make_shared<SPXStampHistoryRow>(style, reuseIdentifier);
    row->wrap(std::move(cell));
    return row;
}

void SPXStampHistoryRow::wrap(std::shared_ptr<SPXPostStampHistoryCell> cell) {
    cell_ = std::move(cell);
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());
    cell_->setDelegate(std::static_pointer_cast<SPXStampHistoryRow>(shared_from_this()));
    cell_->setFrame(contentView()->bounds());
    contentView()->addSubview(cell_);
}

// The cell lives in the content view, so it takes the row's size but a zero origin: a row at (0,
// 120) sized 320 x 80 gives the cell (0, 0, 320, 80).
void SPXStampHistoryRow::setFrame(const platform::ui::Rect& frame) {
    platform::ui::TableViewCell::setFrame(frame);
    if (cell_) cell_->setFrame(platform::ui::Rect(0, 0, frame.size.width, frame.size.height));
}

void SPXStampHistoryRow::updateCellWithStampIdArray_isCheckBackground(const std::vector<std::int64_t>& stampIds,
                                                                      bool checkBackground) {
    if (cell_) cell_->updateCellWithStampIdArray_isCheckBackground(stampIds, checkBackground);
}

std::optional<std::int64_t> SPXStampHistoryRow::stampIdFromButton(const platform::ui::Button& button) const {
    return cell_ ? cell_->stampIdFromButton(button) : std::nullopt;
}

// The cover and the fade picture are tested separately, as a cell may lack either one.
void SPXStampHistoryRow::setCoverAndFadeHidden(bool hidden) {
    if (!cell_) return;
    if (cell_->coverButton()) cell_->coverButton()->setHidden(hidden);
    if (cell_->fadeImageView()) cell_->fadeImageView()->setHidden(hidden);
}

// Handlers receive this row rather than the wrapped cell, so the cell argument is dropped.
void SPXStampHistoryRow::primeTableViewCell_didTapButton(SPXPrimeTableViewCell&, platform::ui::Button& button) {
    thumbnailTapped(button);
}

// Cover taps end here and reach no handler.
void SPXStampHistoryRow::primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, platform::ui::Button&) {}

// Every reported gesture state is forwarded, with began true only for Began. A handler that should
// act once per press must therefore check the flag.
void SPXStampHistoryRow::primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell&, platform::ui::Button& button,
                                                                      platform::ui::GestureRecognizer& gesture) {
    thumbnailLongPressed(button, gesture.state() == platform::ui::GestureRecognizerState::Began);
}
