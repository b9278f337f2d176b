/*
 * Answers the table's questions from the shared history and its fold flag, while the inherited
 * pack list stays empty. The history or the flag may change at any time, but the table shows it
 * only after reloadData. A long press opens a confirmation whose delete action runs
 * deleteFrameOfButton, which removes, reloads and notifies in that order. Instances must come from
 * create, as the constructor alone does not run initList.
 */
#include "frames/SPXHistoryFrameTableView.h"

#include <algorithm>

#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::CGFloat;
using platform::ui::Button;
using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {
// The lower bound of 1 keeps the row count from dividing by zero.
std::size_t rowCapacity() { return static_cast<std::size_t>(std::max(1, SPXFrameTableViewCell::maxRepresentativeFrames())); }

bool historyFolded() {
    return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(SPXHistoryFrameTableView::kHistorySectionId)->fold;
}

std::vector<std::shared_ptr<SPXCamFrameV4>> historyFrames() { return SPXPostFrameHistory::sharedHistory()->frameHistoryList(); }
}  // namespace

std::shared_ptr<SPXHistoryFrameTableView> SPXHistoryFrameTableView::create(const Rect& frame) {
    // initList runs after construction, when a shared_ptr already owns the table and virtual calls
    // reach this class.
    auto table = std::make_shared<SPXHistoryFrameTableView>(frame);
    table->initList();
    return table;
}

SPXHistoryFrameTableView::SPXHistoryFrameTableView(const Rect& frame) : SPXGeneralFrameTableView(frame, kNoCategory) {}

SPXHistoryFrameTableView::~SPXHistoryFrameTableView() { frameDelegate_.reset(); }

void SPXHistoryFrameTableView::initList() {
    setupView();
    frameSectionList_.clear();
}

std::int64_t SPXHistoryFrameTableView::sectionIdFromTableViewSection(std::int64_t) { return kHistorySectionId; }

// The section is ignored and no reload happens here, so the caller has to refresh the table.
void SPXHistoryFrameTableView::removeSection(std::int64_t) { SPXPostFrameHistory::sharedHistory()->removeFrameHistory(); }

std::string SPXHistoryFrameTableView::sectionTitleWithSection(std::int64_t) const { return SPXLocalizedString("History"); }

bool SPXHistoryFrameTableView::checkSectionFoldStatus(std::int64_t) const { return historyFolded(); }

void SPXHistoryFrameTableView::setupSectionMenuButton(const std::shared_ptr<Button>& header, std::int64_t) {
    addSectionMenuButton(header, historyFolded());
}

// ---- Data source ----

std::optional<std::int64_t> SPXHistoryFrameTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    // Zero sections also means no header, so an empty history leaves the table blank.
    return historyFrames().empty() ? 0 : 1;
}

std::int64_t SPXHistoryFrameTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    // A folded history still has one row: the first frames under the cover button and the fade
    // image.
    if (historyFolded()) return 1;
    const auto n = rowCapacity();
    // Rounds up so that a partly filled last row counts: with 4 per row, 9 frames give (9 + 3) / 4
    // = 3 rows and 8 give 2.
    return static_cast<std::int64_t>((historyFrames().size() + n - 1) / n);
}

std::shared_ptr<platform::ui::TableViewCell> SPXHistoryFrameTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& indexPath) {
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!row) {
        row = SPXFrameTableViewCell::create(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        // Added only when a row is created, since a reused row would otherwise collect a further
        // gesture at each pass.
        row->addLongPressGestureToButtons();
    }
    const bool folded = historyFolded();
    row->setDelegate(std::static_pointer_cast<SPXHistoryFrameTableView>(shared_from_this()));
    // This is the table's section, 0, and not the state record id -1 that
    // sectionIdFromTableViewSection returns.
    row->setSectionId(static_cast<std::int32_t>(indexPath.section()));
    // List index of the row's first frame: row 2 with 4 per row starts at 8.
    row->baseIndex = static_cast<std::int32_t>(indexPath.row() * static_cast<std::int64_t>(rowCapacity()));
    row->coverButton()->setTag(indexPath.section());
    // Cover and fade are set in both directions because a reused row may come from the other fold
    // state.
    row->coverButton()->setHidden(!folded);
    row->fadeImageView()->setHidden(!folded);
    row->cellBackgroundView()->setBackgroundColor(platform::graphics::Color::clear());
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Uses the table's own height answer, so the taller first row and its background stay the same
    // size.
    const float height = *tableView_heightForRowAtIndexPath(*this, indexPath);
    row->cellBackgroundView()->setFrame(Rect(0, 0, width, height));
    row->setFrame(Rect(0, 0, width, height));
    // Each history frame keeps the colours of the pack it came from.
    row->updateCellWithFrameArray_endBackgroundColor(getStampListAtIndexPath_fromStampList(indexPath, historyFrames()),
                                                     SPXFrameTableViewCell::kKeepEndColor);
    row->updateButtonFrameOfRow(indexPath.row());
    return row;
}

std::optional<CGFloat> SPXHistoryFrameTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath& indexPath) {
    return indexPath.row() == 0 ? 87.5f : 80.0f;
}

std::shared_ptr<platform::ui::View> SPXHistoryFrameTableView::tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                                              std::int64_t section) {
    auto header = setupHeaderView(section);
    // The pack list is empty here, so the icon is unhidden whatever setupHeaderView chose for it.
    if (auto fold = header->viewWithTag(kFoldIconTag)) fold->setHidden(false);
    return header;
}

std::optional<CGFloat> SPXHistoryFrameTableView::tableView_heightForFooterInSection(platform::ui::TableView&, std::int64_t) {
    return historyFolded() ? 1.0f : 0.0f;
}

std::shared_ptr<platform::ui::View> SPXHistoryFrameTableView::tableView_viewForFooterInSection(platform::ui::TableView&,
                                                                                              std::int64_t) {
    return nullptr;
}

// ---- Deleting one frame ----

void SPXHistoryFrameTableView::primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, Button& button,
                                                                           platform::ui::GestureRecognizer& gesture) {
    // The gesture reports again as the finger moves and lifts; reacting to the start alone gives
    // one alert per press.
    if (gesture.state() != platform::ui::GestureRecognizerState::Began) return;
    // The static cast of the cell below relies on this check.
    if (!dynamic_cast<SPXFrameTableViewCell*>(&cell)) return;
    // The table owns the alert and the alert's action refers to the table, so a strong capture
    // would keep both alive. The row and button are weak too, and if one of the three is gone the
    // action does nothing. The frame is looked up when the action runs, not when the press begins.
    std::weak_ptr<SPXHistoryFrameTableView> weakSelf = std::static_pointer_cast<SPXHistoryFrameTableView>(shared_from_this());
    std::weak_ptr<SPXFrameTableViewCell> weakCell = std::static_pointer_cast<SPXFrameTableViewCell>(cell.shared_from_this());
    std::weak_ptr<Button> weakButton = std::static_pointer_cast<Button>(button.shared_from_this());
    deleteAlert_ = SPXCustomAlertView::initWithStyle(2);
    deleteAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this History?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weakSelf, weakCell, weakButton] {
            auto self = weakSelf.lock();
            auto row = weakCell.lock();
            auto pressed = weakButton.lock();
            if (self && row && pressed) self->deleteFrameOfButton(*row, *pressed);
        },
        true);
}

void SPXHistoryFrameTableView::deleteFrameOfButton(SPXFrameTableViewCell& cell, Button& button) {
    // Removal comes before the reload because the row count and the rows are read straight from
    // the history. The delegate is told last, even when the button held no frame.
    if (auto frame = cell.frameFromButton(button)) SPXPostFrameHistory::sharedHistory()->removeFrame(frame);
    reloadData();
    if (auto target = frameDelegate_.lock()) target->historyFrameTableViewDidDeleteFrame(*this);
}
