/*
 * Drives the table that lists a category's frame packs, one section per pack. updateTableList
 * builds frameSectionList_ from the catalogue and the saved section states, and the data source
 * and header methods turn a section index into a pack through sectionAt. rowKindOfSection then
 * decides between real frames, download previews and an expiry notice; row counts, cells, heights
 * and footers all lean on it, so they must agree for the same state. Fold, download status and
 * position are read afresh from the shared state manager. Taps are passed on to the event
 * delegate.
 */
#include "frames/SPXGeneralFrameTableView.h"

#include <algorithm>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXPostRepresentativeFrameCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXExpiredItemCell.h"

using platform::graphics::CGFloat;
using platform::ui::Button;
using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {
constexpr const char* kGeneralCellID = "__kPostGeneralFrameCellID__";
constexpr const char* kRepresentativeCellID = "__kPostRepresentativeCellID__";
constexpr const char* kExpiredCellID = "__kExpiredItemCell__";
constexpr std::int32_t kExpiredFrameType = 2;
// At least 1, because rowsFor divides by it and the row slicing multiplies by it.
std::size_t rowCapacity() { return static_cast<std::size_t>(std::max(1, SPXFrameTableViewCell::maxRepresentativeFrames())); }

// Rounds up, so a partly filled last row counts: with 4 per row, 9 frames give (9 + 3) / 4 = 3
// rows, and no frames give 0.
std::int64_t rowsFor(std::size_t count) { return static_cast<std::int64_t>((count + rowCapacity() - 1) / rowCapacity()); }

// Callers dereference the result directly, so the state manager has to supply a state for any
// section in the catalogue.
std::shared_ptr<SPXFrameSectionState> stateOf(const SPXCamFrameSection& section) {
    return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId);
}

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

std::shared_ptr<SPXGeneralFrameTableView> SPXGeneralFrameTableView::create(const Rect& frame, unsigned categoryIndex) {
    auto list = std::make_shared<SPXGeneralFrameTableView>(frame, categoryIndex);
    // Done after construction, when the list already has an owning shared_ptr and virtual calls
    // reach the most derived class.
    list->initList();
    return list;
}

SPXGeneralFrameTableView::SPXGeneralFrameTableView(const Rect& frame, unsigned categoryIndex)
    : SPXGeneralPackTableView(frame, categoryIndex) {}

SPXGeneralFrameTableView::~SPXGeneralFrameTableView() { eventDelegate_.reset(); }

void SPXGeneralFrameTableView::initList() {
    setupView();
    // Cleared first because updateTableList returns early, leaving the list as it was, when there
    // is no category or it has no packs.
    frameSectionList_.clear();
    updateTableList();
}

// Hides a pack only when all three hold: it is flagged, it needs a download, and no download state
// is recorded for it. Once its status is anything but none, the flagged pack comes back into the
// list.
bool SPXGeneralFrameTableView::shouldHideSection(const SPXCamFrameSection& section, const SPXFrameSectionState& state) {
    return section.hideOnList && section.downloadType != 0 && state.downloadStatus == SPXSectionDownloadStatusNone;
}

// Puts packs without a saved position first, in catalogue order, then the others by ascending
// position. With A saved at 1, B at 0 and C at -1, the list becomes C, B, A. Only
// frameSectionList_ changes here; the table is not told to reload.
void SPXGeneralFrameTableView::updateTableList() {
    if (categoryIndex_ == kNoCategory) return;
    auto store = SPXPostDecoList::sharedObject();
    const int slot = static_cast<int>(categoryIndex_);
    auto category = store->frameCategoryWithCategoryIndex(slot);
    if (!category || category->sectionList.empty()) return;

    std::vector<SectionPtr> unplaced;
    std::vector<std::pair<std::int64_t, SectionPtr>> placed;
    {
        std::lock_guard<std::recursive_mutex> guard(store->frameDataLock());
        // Fetched again under the lock, as the category may have been replaced since the first
        // look. The loop below runs over a copy of its section list, which is empty if the
        // category is gone.
        category = store->frameCategoryWithCategoryIndex(slot);
        for (const auto& section : category ? category->sectionList : std::vector<SectionPtr>{}) {
            if (!section) continue;
            const auto state = stateOf(*section);
            // -1 means the pack has never been given a position by updateSectionListToSetionState.
            if (state->sectionRow == -1) {
                if (!shouldHideSection(*section, *state)) unplaced.push_back(section);
            } else {
                placed.emplace_back(state->sectionRow, section);
            }
        }
    }
    // Packs that carry the same saved position (written by another tab) keep catalogue order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    frameSectionList_ = std::move(unplaced);
    for (const auto& entry : placed)
        if (!shouldHideSection(*entry.second, *stateOf(*entry.second))) frameSectionList_.push_back(entry.second);
}

// Saves the given order as each pack's position, which updateTableList reads back on its next run.
// Null entries use up no number, so A, null, B become 0 and 1. It does not touch
// frameSectionList_.
void SPXGeneralFrameTableView::updateSectionListToSetionState(const std::vector<SectionPtr>& sections) {
    auto states = SPXFrameSectionStateManager::sharedObject();
    std::int32_t row = 0;
    for (const auto& section : sections) {
        if (!section) continue;
        auto state = states->sectionStateInfo(section->sectionId);
        state->sectionRow = row++;
        states->setSectionStateInfo(state);
    }
    // Written out once after the loop, when the new positions are complete.
    states->saveFrameSectionState();
}

// Gives null for an index outside the current list, so callers test the result instead of checking
// the range themselves.
SPXGeneralFrameTableView::SectionPtr SPXGeneralFrameTableView::sectionAt(std::int64_t section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= frameSectionList_.size()) return nullptr;
    return frameSectionList_[static_cast<std::size_t>(section)];
}

std::string SPXGeneralFrameTableView::sectionTitleWithSection(std::int64_t section) const {
    auto pack = sectionAt(section);
    return pack && pack->name ? *pack->name : std::string();
}

// An unknown section counts as unfolded.
bool SPXGeneralFrameTableView::checkSectionFoldStatus(std::int64_t section) const {
    auto pack = sectionAt(section);
    return pack && stateOf(*pack)->fold;
}

// Cuts out the frames of one row, with both ends clamped to the list. With 4 per row and 10
// frames, row 2 covers 8 to 10 and gets two frames, while row 3 starts at the end and gets none. A
// negative row is treated as row 0.
SPXGeneralFrameTableView::FrameList SPXGeneralFrameTableView::getStampListAtIndexPath_fromStampList(
    const IndexPath& indexPath, const FrameList& list) {
    const auto n = rowCapacity();
    const auto from = std::min(list.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, indexPath.row())) * n);
    return FrameList(list.begin() + static_cast<std::ptrdiff_t>(from),
                     list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), from + n)));
}

SPXGeneralFrameTableView::RowKind SPXGeneralFrameTableView::rowKindOfSection(const SPXCamFrameSection& section,
                                                                             const SPXFrameSectionState& state) {
    // Packs that need no download show their frames whatever the saved status says.
    if (section.downloadType == 0) return RowKind::Frames;
    if (state.downloadStatus == SPXSectionDownloadStatusDownloaded)
        return state.isWaitingForConfirmation() ? RowKind::Expired : RowKind::Frames;
    // Reached for any status other than downloaded, so a pack still on its way keeps its previews.
    return RowKind::Download;
}

bool SPXGeneralFrameTableView::isSectionNewMarkShown(const SPXCamFrameSection& section, const SPXFrameSectionState& state) {
    return isNewMarkWindowOpen(section.newmarkDate, state.sectionNewMarkDate,
                               state.downloadStatus == SPXSectionDownloadStatusDownloaded, SPXDecoClock::now());
}

// ---- Data source ----

std::optional<std::int64_t> SPXGeneralFrameTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(frameSectionList_.size());
}

std::int64_t SPXGeneralFrameTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 0;
    const auto state = stateOf(*pack);
    // Tested before the row kind: a folded pack keeps a single row, even one that is expired or
    // has no frames.
    if (state->fold) return 1;
    auto store = SPXPostDecoList::sharedObject();
    switch (rowKindOfSection(*pack, *state)) {
        case RowKind::Expired: return 1;
        case RowKind::Frames: return rowsFor(store->frameListV4WithSection(*pack).size());
        case RowKind::Download: return rowsFor(store->representativeFrameListV4WithSection(*pack).size());
    }
    return 0;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& indexPath) {
    auto pack = sectionAt(indexPath.section());
    // The table still gets an empty cell when the index no longer matches a pack.
    if (!pack) return std::make_shared<platform::ui::TableViewCell>();
    const auto state = stateOf(*pack);
    // Has to choose by the same kind as the row count above, or the table would ask for rows the
    // cell's list cannot fill.
    switch (rowKindOfSection(*pack, *state)) {
        case RowKind::Frames: return generalFrameCell(indexPath, *pack, *state);
        case RowKind::Download: return representativeFrameCell(indexPath, *pack);
        case RowKind::Expired: return expiredFrameCell(indexPath);
    }
    return nullptr;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::generalFrameCell(const IndexPath& indexPath,
                                                                                        const SPXCamFrameSection& section,
                                                                                        const SPXFrameSectionState& state) {
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(dequeueReusableCellWithIdentifier(kGeneralCellID));
    if (!row) row = SPXFrameTableViewCell::create(platform::ui::TableViewCellStyle::Default, kGeneralCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this()));
    // This is the section's index in the table, not the pack's own sectionId.
    row->setSectionId(static_cast<std::int32_t>(indexPath.section()));
    // Position in the pack of the row's first frame, so adding a button's slot gives the frame's
    // position: row 2 with 4 per row starts at 8, and slot 1 is frame 9.
    row->baseIndex = static_cast<std::int32_t>(indexPath.row() * static_cast<std::int64_t>(rowCapacity()));
    // handleSection reads the section back from this tag when the cover is tapped.
    row->coverButton()->setTag(indexPath.section());
    // Cover and fade are set both ways on each fill, since a reused cell may come from a folded
    // pack.
    row->coverButton()->setHidden(!state.fold);
    row->fadeImageView()->setHidden(!state.fold);
    row->cellBackgroundView()->setBackgroundColor(platform::graphics::Color::clear());
    // The height method returns a value on each of its paths, which is what allows the direct
    // dereference.
    const float height = *tableView_heightForRowAtIndexPath(*this, indexPath);
    row->cellBackgroundView()->setFrame(Rect(0, 0, portraitWidth(), height));
    row->setFrame(Rect(0, 0, portraitWidth(), height));
    // frameListV4WithSection reads a downloaded package's frames from its detail.
    const auto frames = SPXPostDecoList::sharedObject()->frameListV4WithSection(section);
    // The pack's end colour replaces the one in each frame shown, unless it equals kKeepEndColor.
    row->updateCellWithFrameArray_endBackgroundColor(getStampListAtIndexPath_fromStampList(indexPath, frames),
                                                     section.endBackgroundColor);
    row->updateButtonFrameOfRow(indexPath.row());
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::representativeFrameCell(
    const IndexPath& indexPath, const SPXCamFrameSection& section) {
    auto row =
        std::dynamic_pointer_cast<SPXPostRepresentativeFrameCell>(dequeueReusableCellWithIdentifier(kRepresentativeCellID));
    if (!row) row = SPXPostRepresentativeFrameCell::create(platform::ui::TableViewCellStyle::Default, kRepresentativeCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralFrameTableView>(shared_from_this()));
    row->setSectionId(static_cast<std::int32_t>(indexPath.section()));
    const float height = *tableView_heightForRowAtIndexPath(*this, indexPath);
    row->cellBackgroundView()->setFrame(Rect(0, 0, portraitWidth(), height));
    row->setFrame(Rect(0, 0, portraitWidth(), height));
    // Receives the whole preview list, not a slice by row as in generalFrameCell.
    row->updateCellWithFrameArray(SPXPostDecoList::sharedObject()->representativeFrameListV4WithSection(section));
    row->updateButtonFrameOfRow(indexPath.row());
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralFrameTableView::expiredFrameCell(const IndexPath& indexPath) {
    auto row = std::dynamic_pointer_cast<SPXExpiredItemCell>(dequeueReusableCellWithIdentifier(kExpiredCellID));
    if (!row) {
        // The handler holds the delegate weakly, so a confirmation after the delegate is gone does
        // nothing.
        std::weak_ptr<SPXPostFrameTableViewDelegate> target = eventDelegate_;
        row = SPXExpiredItemCell::initWithType(kExpiredFrameType, [target](const IndexPath& path) {
            if (auto list = target.lock()) list->handleExpiredSectionConfirm(path);
        }, kExpiredCellID);
    }
    // Set on each use, because a reused notice may now stand for another section.
    row->setIndexPath(indexPath);
    return row;
}

// ---- Heights, header and footer ----

std::optional<CGFloat> SPXGeneralFrameTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath& indexPath) {
    auto pack = sectionAt(indexPath.section());
    // Download previews and the expiry notice are measured as a single row.
    std::int64_t rows = 1;
    if (pack && rowKindOfSection(*pack, *stateOf(*pack)) == RowKind::Frames)
        rows = std::max<std::int64_t>(1, rowsFor(SPXPostDecoList::sharedObject()->frameListV4WithSection(*pack).size()));
    // Thumbnails sit 15 points in at the pack's ends and 7.5 between rows.
    if (indexPath.row() == 0 || indexPath.row() == rows - 1) return rows == 1 ? 95.0f : 87.5f;
    return 80.0f;
}

// Gives text only for an unfolded, downloaded pack of download type 1 that is not waiting for
// confirmation and has a limited date. The footer height relies on an empty result to mean there
// is nothing to show.
std::optional<std::string> SPXGeneralFrameTableView::validUntilText(std::int64_t section) const {
    auto pack = sectionAt(section);
    if (!pack) return std::nullopt;
    const auto state = stateOf(*pack);
    if (state->fold || rowKindOfSection(*pack, *state) == RowKind::Expired) return std::nullopt;
    if (pack->downloadType != 1 || state->downloadStatus != SPXSectionDownloadStatusDownloaded) return std::nullopt;
    if (!state->useValidDate || isUnlimitedDate(state->useValidDate)) return std::nullopt;
    return validUntilString(*state->useValidDate);
}

std::optional<CGFloat> SPXGeneralFrameTableView::tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                    std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 1;
    const auto state = stateOf(*pack);
    // Comes before the expiry test, so a folded pack gets the thin footer even while its expiry is
    // unconfirmed.
    if (state->fold) return 1;
    // Only a downloaded package waits for its expiry to be confirmed: a pack whose frames are
    // always there has no validity date and never expires.
    if (rowKindOfSection(*pack, *state) == RowKind::Expired) return 16;
    if (!validUntilText(section)) return 1;
    return validUntilFooterHeight();
}

// Previews and expiry notices get no fold icon, as only packs showing real frames have one.
bool SPXGeneralFrameTableView::showsFoldIcon(std::int64_t section) {
    auto pack = sectionAt(section);
    return pack && rowKindOfSection(*pack, *stateOf(*pack)) == RowKind::Frames;
}

void SPXGeneralFrameTableView::setupSectionNewMark(const std::shared_ptr<Button>& header, std::int64_t section) {
    // The mark is added to the header in any case and is unhidden below only while the pack counts
    // as new.
    auto mark = addNewMark(header);
    auto pack = sectionAt(section);
    if (!pack || !isSectionNewMarkShown(*pack, *stateOf(*pack))) return;
    auto target = eventDelegate();
    // Told after the decision to show the mark has been made, so what the delegate records cannot
    // change this header.
    if (target && target->respondsToOptionalCalls()) target->markSectionForNewMark(section);
    mark->setHidden(false);
}

// The fold flag is ignored: the button is the same for folded and open packs.
void SPXGeneralFrameTableView::addSectionMenuButton(const std::shared_ptr<Button>& header, bool) {
    SPXGeneralPackTableView::addSectionMenuButton(header);
}

void SPXGeneralFrameTableView::menuTapped(Button& menu) {
    if (auto target = eventDelegate()) target->handleSectionMenu(menu);
}

void SPXGeneralFrameTableView::setupSectionMenuButton(const std::shared_ptr<Button>& header, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return;
    const auto state = stateOf(*pack);
    // A sponsor link is enough for a menu by itself. Without one, the pack must either need no
    // download or be of download type 1 and already downloaded.
    if (pack->sponsorLink || pack->downloadType == 0 ||
        (pack->downloadType == 1 && state->downloadStatus == SPXSectionDownloadStatusDownloaded))
        addSectionMenuButton(header, state->fold);
}

// ---- Taps ----

void SPXGeneralFrameTableView::handleSection(Button& sender) {
    auto target = eventDelegate();
    if (!target || !target->respondsToOptionalCalls()) return;
    if (checkSectionFoldStatus(sender.tag()))
        target->selectSectionUnFoldMenu(sender);
    else
        target->selectSectionFoldMenu(sender);
}

// The cover carries the section index as its tag, so a tap on a folded row takes the same path as
// one on the header.
void SPXGeneralFrameTableView::primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, Button& button) {
    handleSection(button);
}

void SPXGeneralFrameTableView::primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto target = eventDelegate();
    auto* row = dynamic_cast<SPXFrameTableViewCell*>(&cell);
    if (!target || !row) return;
    // A preview cell also passes the cast to SPXFrameTableViewCell above, so it has to be told
    // apart here: its buttons start a download request, while those of a plain row pick a frame.
    if (dynamic_cast<SPXPostRepresentativeFrameCell*>(&cell))
        target->frameCell_didTapDownloadButton(*row, button);
    else
        target->frameCell_didTapFrameThumbnail(*row, button);
}

void SPXGeneralFrameTableView::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    SPXGeneralPackTableView::touchesBegan_withEvent(touches, event);
    // Passed on by hand so that the parent view also sees touches that land on the table.
    if (auto parent = superview()) parent->touchesBegan_withEvent(touches, event);
}

void SPXGeneralFrameTableView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    // Passes this list itself rather than the scroll view argument.
    if (auto target = eventDelegate()) target->scrollViewWillBeginDragging(*this);
}
