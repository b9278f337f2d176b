/*
 * Lists the stamps kept in the stamp and brush histories, grouped into sections by id instead of
 * by catalogue pack. No section list is stored: each callback derives the ids from the histories
 * through getTotalSectionIds and then reads the fold state for that id. A section number is thus
 * good only until a history changes, and code that removes something must resolve the number or
 * report it first. Taps go to the event delegate, but deletion by long press is done here: the
 * alert's confirmation leads to deleteStampOfButton, which changes the history and reloads the
 * table.
 */
#include "decorations/SPXHistoryStampTableView.h"

#include <algorithm>

#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampHistoryCell.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXCustomAlertView.h"

using platform::ui::Button;
using platform::ui::IndexPath;
using platform::graphics::CGFloat;

namespace {
std::shared_ptr<SPXPostStampHistory> stampHistory() { return SPXPostStampHistory::sharedHistory(); }
std::shared_ptr<SPXPostBrushHistory> brushHistory() { return SPXPostBrushHistory::sharedHistory(); }

// Serves the sections that store stamp ids. The used-stamps section must not be passed in: its
// history holds stamp objects, and its id would be taken for that of an external section.
std::vector<std::int64_t> idsOfSection(std::int32_t sectionId) {
    auto history = stampHistory();
    if (sectionId == SPXHistoryStampTableView::kPhotoSectionId) return history->photoStampHistoryList();
    if (sectionId == SPXHistoryStampTableView::kBrushSectionId) {
        return brushHistory()->stampList();
    }
    return history->externalStampList(sectionId);
}

// Rounds up to whole rows: with 4 stamps per row, 5 stamps give (5 + 3) / 4 = 2 rows.
std::int64_t rowsFor(std::size_t count) {
    const auto n = static_cast<std::size_t>(std::max(1, SPXStampListRowSize()));
    return static_cast<std::int64_t>((count + n - 1) / n);
}
}  // namespace

std::shared_ptr<SPXHistoryStampTableView> SPXHistoryStampTableView::create(const platform::ui::Rect& frame) {
    auto list = std::make_shared<SPXHistoryStampTableView>(frame);
    list->initList();
    return list;
}

SPXHistoryStampTableView::SPXHistoryStampTableView(const platform::ui::Rect& frame) : SPXGeneralStampTableView(frame, 0) {}

// Leaves out the base class's updateTableList, because the sections here come from the histories
// and not from a catalogue category.
void SPXHistoryStampTableView::initList() { setupView(); }

// The order of the pushes is the order on screen: used, photo, brush, then external sections as
// the history sorts them. The first three appear only when they have stamps. Without photo stamps,
// for example, the brush section moves from index 2 to 1.
std::vector<std::int32_t> SPXHistoryStampTableView::getTotalSectionIds() {
    std::vector<std::int32_t> ids;
    auto history = stampHistory();
    auto brushes = brushHistory();
    if (!history->stampHistoryList().empty()) ids.push_back(kUsedSectionId);
    if (!history->photoStampHistoryList().empty()) ids.push_back(kPhotoSectionId);
    if (!brushes->stampList().empty()) ids.push_back(kBrushSectionId);
    for (auto id : history->getSortedSectionIdsFromExternalStampList()) ids.push_back(id);
    return ids;
}

// Gives nullopt for a number outside the present sections, which can happen when a history shrank
// after the number was taken.
std::optional<std::int32_t> SPXHistoryStampTableView::sectionIdFromTableViewSection(std::int64_t section) {
    const auto ids = getTotalSectionIds();
    if (section < 0 || static_cast<std::size_t>(section) >= ids.size()) return std::nullopt;
    return ids[static_cast<std::size_t>(section)];
}

// The reverse lookup; -1 means that the section is not listed at present, for example because its
// last stamp was deleted.
std::int64_t SPXHistoryStampTableView::sectionIndexFromSectionId(std::int32_t sectionId) {
    const auto ids = getTotalSectionIds();
    const auto found = std::find(ids.begin(), ids.end(), sectionId);
    return found == ids.end() ? -1 : static_cast<std::int64_t>(found - ids.begin());
}

void SPXHistoryStampTableView::removeSection(std::int64_t section) {
    // The id is resolved before anything is removed, since afterwards the same number may mean the
    // next section.
    const auto id = sectionIdFromTableViewSection(section);
    if (!id) return;
    auto history = stampHistory();
    if (*id == kBrushSectionId) {
        brushHistory()->removeStampHistory();
    } else if (*id == kPhotoSectionId) {
        history->removePhotoStampHistory();
    } else if (*id == kUsedSectionId) {
        history->removeStampHistory();
    } else {
        history->removeExternalStamp(*id);
    }
    // The saved state goes together with the stamps, so the fold flag and new-mark date of a
    // removed section are not left behind.
    SPXSectionStateManager::sharedObject()->removeSectionStateInfo(*id);
}

std::size_t SPXHistoryStampTableView::itemCountOfSectionId(std::int32_t sectionId) {
    // Used stamps are counted from their own list, because idsOfSection does not cover them.
    if (sectionId == kUsedSectionId) {
        return stampHistory()->stampHistoryList().size();
    }
    return idsOfSection(sectionId).size();
}

std::string SPXHistoryStampTableView::sectionTitleWithSection(std::int64_t section) {
    const auto id = sectionIdFromTableViewSection(section);
    if (!id) return {};
    switch (*id) {
        case kBrushSectionId: return SPXLocalizedString("Draw Stamps");
        case kPhotoSectionId: return SPXLocalizedString("My Stamps");
        case kUsedSectionId: return SPXLocalizedString("History");
        default: {
            // An external section without a stored title gets an empty header title.
            return stampHistory()->externalSectionTitle(*id).value_or(std::string());
        }
    }
}

// Replaces the lookup by pack, so the inherited sendFoldRequest works here unchanged. An unknown
// section counts as unfolded.
bool SPXHistoryStampTableView::checkSectionFoldStatus(std::int64_t section) {
    const auto id = sectionIdFromTableViewSection(section);
    return id && SPXSectionStateManager::sharedObject()->sectionStateInfo(*id)->fold;
}

std::optional<std::int64_t> SPXHistoryStampTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(getTotalSectionIds().size());
}

std::int64_t SPXHistoryStampTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    const auto id = sectionIdFromTableViewSection(section);
    if (!id) return 0;
    // A folded section keeps one row to carry the fade and the cover button, however many stamps
    // it has.
    if (checkSectionFoldStatus(section)) return 1;
    return rowsFor(itemCountOfSectionId(*id));
}

std::shared_ptr<platform::ui::TableViewCell> SPXHistoryStampTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& indexPath) {
    const auto id = sectionIdFromTableViewSection(indexPath.section());
    if (!id) return std::make_shared<platform::ui::TableViewCell>();
    const bool folded = checkSectionFoldStatus(indexPath.section());
    auto self = std::static_pointer_cast<SPXHistoryStampTableView>(shared_from_this());
    // Shared by both row families. A reused row may come from another section or fold state, so
    // each of these values is set again; deleteStampOfButton also reads the section number from
    // the cover button's tag.
    const auto prepare = [&](SPXPrimeTableViewCell& row) {
        row.setDelegate(self);
        row.coverButton()->setTag(indexPath.section());
        row.coverButton()->setHidden(!folded);
        row.fadeImageView()->setHidden(!folded);
    };
    using Style = platform::ui::TableViewCellStyle;
    // Used stamps are handed over as stamp objects to the same cell class the catalogue lists use;
    // the sections below hand over ids.
    if (*id == kUsedSectionId) {
        auto row = std::dynamic_pointer_cast<SPXPostStampCell>(dequeueReusableCellWithIdentifier("__kPostStampHistoryCellID__"));
        if (!row) row = SPXPostStampCell::create(Style::Subtitle, "__kPostStampHistoryCellID__");
        prepare(*row);
        row->updateCellWithStampArray_isCheckBackground(
            getStampListAtIndexPath_fromStampList(indexPath, stampHistory()->stampHistoryList()), true);
        return row;
    }
    std::shared_ptr<SPXPostStampHistoryCell> row;
    // The row class cannot be deduced from the identifier argument, hence the explicit operator()
    // calls below. Each class has its own identifier, so a reused cell fits the cast, and a failed
    // cast leads to a new row.
    const auto dequeue = [&]<class Row>(const char* identifier) {
        auto reused = std::dynamic_pointer_cast<Row>(dequeueReusableCellWithIdentifier(identifier));
        row = reused ? reused : SPXPostStampHistoryCell::createRow<Row>(Style::Subtitle, identifier);
    };
    if (*id == kPhotoSectionId)
        dequeue.operator()<SPXPostStampHistoryPhotoCell>("__kPostPhotoStampHistoryCellID__");
    else if (*id == kBrushSectionId)
        dequeue.operator()<SPXPostStampHistoryBrushCell>("__kPostBrushStampHistoryCellID__");
    else
        dequeue.operator()<SPXPostStampHistoryExternalCell>("__kPostExternalStampHistoryCellID__");
    prepare(*row);
    // Only external rows need the id, because there can be several external sections. Deletion
    // reads it back to find the right one.
    if (*id != kPhotoSectionId && *id != kBrushSectionId) row->setSectionId(*id);
    row->updateCellWithStampIdArray_isCheckBackground(getStampListAtIndexPath_fromStampList(indexPath, idsOfSection(*id)),
                                                      true);
    return row;
}

std::optional<CGFloat> SPXHistoryStampTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&, const IndexPath&) {
    return 85;
}

std::optional<CGFloat> SPXHistoryStampTableView::tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                    std::int64_t section) {
    // An unfolded section has no footer, a folded one has 1 point.
    return checkSectionFoldStatus(section) ? 1 : 0;
}

void SPXHistoryStampTableView::setupSectionNewMark(const std::shared_ptr<Button>& header, std::int64_t section) {
    const auto id = sectionIdFromTableViewSection(section);
    // Used stamps never get a mark.
    if (!id || *id == kUsedSectionId) return;
    auto mark = std::make_shared<platform::ui::ImageView>(platform::ui::Rect(0, 0, 21, 21));
    SPXSkinManager::setCommonTableViewNewmarkSection(mark);
    // There is no time window as in the catalogue lists: the mark shows as long as the section's
    // state has no sectionNewMarkDate.
    const bool shown = !SPXSectionStateManager::sharedObject()->sectionStateInfo(*id)->sectionNewMarkDate;
    mark->setHidden(!shown);
    header->addSubview(mark);
    auto target = eventDelegate();
    if (shown && target && target->respondsToOptionalCalls()) target->markSectionForNewMark(section);
}

// Here the menu button does not depend on a download state or a sponsor link.
void SPXHistoryStampTableView::setupSectionMenuButton(const std::shared_ptr<Button>& header, std::int64_t) {
    addSectionMenuButton(header);
}

void SPXHistoryStampTableView::primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto target = eventDelegate();
    if (!target) return;
    // The cell's class selects the callback, as the four kinds of row share this one method. Used
    // stamps come last, through the else branch.
    if (dynamic_cast<SPXPostStampHistoryPhotoCell*>(&cell))
        target->stampCell_didTapPhotoStampThumbnail(cell, button);
    else if (dynamic_cast<SPXPostStampHistoryBrushCell*>(&cell))
        target->stampCell_didTapBrushStampThumbnail(cell, button);
    else if (dynamic_cast<SPXPostStampHistoryExternalCell*>(&cell))
        target->stampCell_didTapExternalStampThumbnail(cell, button);
    else
        target->stampCell_didTapStampThumbnail(cell, button);
}

void SPXHistoryStampTableView::primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, Button& button,
                                                                            platform::ui::GestureRecognizer& gesture) {
    // A long press reports further states after Began, and each would otherwise open another
    // alert.
    if (gesture.state() != platform::ui::GestureRecognizerState::Began) return;
    // The alert can stay open after the list, the row or the button is gone. Weak references keep
    // it from extending their lives, and the deletion is dropped if one of them no longer exists.
    std::weak_ptr<SPXHistoryStampTableView> weakSelf = std::static_pointer_cast<SPXHistoryStampTableView>(shared_from_this());
    std::weak_ptr<SPXPrimeTableViewCell> weakCell = std::static_pointer_cast<SPXPrimeTableViewCell>(cell.shared_from_this());
    std::weak_ptr<Button> weakButton = std::static_pointer_cast<Button>(button.shared_from_this());
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this History?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weakSelf, weakCell, weakButton] {
            auto self = weakSelf.lock();
            auto row = weakCell.lock();
            auto pressed = weakButton.lock();
            if (self && row && pressed) self->deleteStampOfButton(*row, *pressed);
        },
        true);
}

void SPXHistoryStampTableView::deleteStampOfButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto history = stampHistory();
    auto target = eventDelegate();
    // Must run before the removal. With sections used, photo and one external, deleting the only
    // photo stamp reports section 1 while it still means photo; afterwards section 1 is the
    // external one. A count of 1 means that the stamp about to go is the last.
    const auto tellIfLast = [&](std::size_t count) {
        if (count == 1 && target && target->respondsToOptionalCalls())
            target->historyStampTableView_didDeleteStampOfSection(*this, cell.coverButton()->tag());
    };
    if (auto photo = dynamic_cast<SPXPostStampHistoryPhotoCell*>(&cell)) {
        // The id is read before the delegate is told, so it does not depend on what the delegate
        // does to the rows.
        const auto id = photo->stampIdFromButton(button);
        tellIfLast(idsOfSection(kPhotoSectionId).size());
        if (id) history->removePhotoStampWithStampId(*id);
    } else if (auto brush = dynamic_cast<SPXPostStampHistoryBrushCell*>(&cell)) {
        const auto id = brush->stampIdFromButton(button);
        tellIfLast(idsOfSection(kBrushSectionId).size());
        if (id) brushHistory()->removeStamp(*id);
    } else if (auto external = dynamic_cast<SPXPostStampHistoryExternalCell*>(&cell)) {
        const auto id = external->stampIdFromButton(button);
        // The count and the removal both use the row's own section id, which the cell method set,
        // and so touch only that external section.
        tellIfLast(idsOfSection(external->sectionId()).size());
        if (id) history->removeExternalStampWithStampId_withSectionId(*id, external->sectionId());
    } else if (auto used = dynamic_cast<SPXPostStampCell*>(&cell)) {
        history->removeStamp(used->stampFromButton(button));
    }
    // Section numbers and row slices may have shifted with the removal, so the whole table is
    // rebuilt.
    reloadData();
}
