/*
 * Turns the packs of one catalogue category into table sections and decides what rows, header
 * parts and footer each pack gets. updateTableList builds stampSectionList_ from the catalogue and
 * the saved pack states; the table callbacks then find a pack by section number through sectionAt
 * and read its state afresh. Row counts and cells both rest on rowKindOfSection and
 * stampsOfSection, so the two must keep agreeing. When the catalogue or the pack order changes,
 * updateTableList has to run before the table reloads, or section numbers still point into the old
 * list. Taps end at the event delegate.
 */
#include "decorations/SPXGeneralStampTableView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXPostRepresentativeStampCell.h"
#include "decorations/SPXPostStampCell.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXExpiredItemCell.h"

using platform::ui::Button;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::graphics::CGFloat;

namespace {
constexpr const char* kGeneralCellID = "__kPostGeneralStampCellID__";
constexpr const char* kRepresentativeCellID = "__kPostRepresentativeCellID__";
constexpr const char* kExpiredCellID = "__kExpiredItemCell__";
// Rounds up, so a part-filled last row still counts: with 4 stamps per row, 9 stamps give (9 + 3)
// / 4 = 3 rows and 0 stamps give 0. The floor of 1 prevents a division by zero.
std::int64_t rowsFor(std::size_t count) {
    const auto n = static_cast<std::size_t>(std::max(1, SPXStampListRowSize()));
    return static_cast<std::int64_t>((count + n - 1) / n);
}
}  // namespace

// The single source of N. Row counts, row slices and the download row's preview must agree on it,
// or stamps would be skipped or shown twice between rows.
int SPXStampListRowSize() { return SPXPostStampCell::maxRepresentativeStamps(); }

std::shared_ptr<SPXGeneralStampTableView> SPXGeneralStampTableView::create(const Rect& frame, unsigned categoryIndex) {
    auto list = std::make_shared<SPXGeneralStampTableView>(frame, categoryIndex);
    // initList is virtual and runs on the finished object: called from the constructor it would
    // not reach a subclass's override, and shared_from_this would not work yet.
    list->initList();
    return list;
}

SPXGeneralStampTableView::SPXGeneralStampTableView(const Rect& frame, unsigned categoryIndex)
    : SPXGeneralPackTableView(frame, categoryIndex) {}

SPXGeneralStampTableView::~SPXGeneralStampTableView() { eventDelegate_.reset(); }

void SPXGeneralStampTableView::initList() {
    setupView();
    stampSectionList_.clear();
    updateTableList();
}

// All three conditions must hold. A pack with downloadType 0 is never hidden, and a status other
// than None keeps a hideOnList pack in the list.
bool SPXGeneralStampTableView::shouldHideSection(const SPXCamStampSection& section, const SPXStampSectionState& state) {
    return section.downloadType != 0 && section.hideOnList && state.downloadStatus == SPXSectionDownloadStatusNone;
}

void SPXGeneralStampTableView::updateTableList() {
    auto store = SPXPostDecoList::sharedObject();
    auto category = store->stampCategoryWithCategoryIndex(static_cast<int>(categoryIndex_));
    // A missing or empty category leaves the current list as it is instead of emptying it.
    if (!category || category->sectionList.empty()) return;

    stampSectionList_.clear();
    auto states = SPXSectionStateManager::sharedObject();
    std::vector<SectionPtr> unplaced;
    std::vector<std::pair<int, SectionPtr>> placed;
    {
        std::lock_guard<std::recursive_mutex> guard(store->stampDataLock());
        // Read again under the lock, since the first look was taken without it. If the category is
        // gone by now, the loop runs over an empty vector and the list ends up empty.
        category = store->stampCategoryWithCategoryIndex(static_cast<int>(categoryIndex_));
        for (const auto& section : category ? category->sectionList : std::vector<SectionPtr>{}) {
            if (!section) continue;
            const auto state = states->sectionStateInfo(section->sectionId);
            // -1 stands for no stored position. For packs A(-1), B(2), C(0), D(-1) in catalogue
            // order the result is A, D, C, B.
            if (state->sectionRow == -1) {
                if (!shouldHideSection(*section, *state)) unplaced.push_back(section);
            } else {
                placed.emplace_back(state->sectionRow, section);
            }
        }
    }
    // Packs that carry the same saved position (written by another tab) keep catalogue order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    stampSectionList_ = unplaced;
    // Placed packs are tested for hiding only after the sort; dropping some here does not disturb
    // the order of the others.
    for (const auto& [row, section] : placed)
        if (!shouldHideSection(*section, *states->sectionStateInfo(section->sectionId))) stampSectionList_.push_back(section);
}

SPXGeneralStampTableView::SectionPtr SPXGeneralStampTableView::sectionAt(std::int64_t section) const {
    // The negative test is needed because the cast would turn -1 into a huge index. Callers take
    // null as "no such section" and fall back, for example to 0 rows or an empty cell.
    if (section < 0 || static_cast<std::size_t>(section) >= stampSectionList_.size()) return nullptr;
    return stampSectionList_[static_cast<std::size_t>(section)];
}

std::string SPXGeneralStampTableView::sectionTitleWithSection(std::int64_t section) {
    auto pack = sectionAt(section);
    return pack && pack->name ? *pack->name : std::string();
}

// An unknown section counts as unfolded. sendFoldRequest relies on this method, and the history
// list overrides it to find the state by its own section ids.
bool SPXGeneralStampTableView::checkSectionFoldStatus(std::int64_t section) {
    auto pack = sectionAt(section);
    return pack && SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId)->fold;
}

// The download status matters only when downloadType is not 0. A downloaded pack that waits for
// confirmation shows one confirm row in place of its stamps.
SPXGeneralStampTableView::RowKind SPXGeneralStampTableView::rowKindOfSection(const SPXCamStampSection& section,
                                                                             const SPXStampSectionState& state) const {
    if (section.downloadType == 0) return RowKind::Stamps;
    if (state.downloadStatus == SPXSectionDownloadStatusDownloaded)
        return state.isWaitingForConfirmation() ? RowKind::Expired : RowKind::Stamps;
    return RowKind::Download;
}

SPXGeneralStampTableView::StampList SPXGeneralStampTableView::stampsOfSection(const SPXCamStampSection& section,
                                                                              const SPXStampSectionState& state) const {
    auto store = SPXPostDecoList::sharedObject();
    // A pack in the download state shows only representative stamps, requested with the size of
    // one row.
    if (rowKindOfSection(section, state) == RowKind::Download)
        return store->representativeStampListV2WithSection(section, SPXStampListRowSize());
    return store->stampListV2WithSection(section);
}

bool SPXGeneralStampTableView::isSectionNewMarkShown(const SPXCamStampSection& section,
                                                     const SPXStampSectionState& state) {
    return isNewMarkWindowOpen(section.newmarkDate, state.sectionNewMarkDate,
                               state.downloadStatus == SPXSectionDownloadStatusDownloaded, SPXDecoClock::now());
}

// ---- Data source ----

std::optional<std::int64_t> SPXGeneralStampTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    return static_cast<std::int64_t>(stampSectionList_.size());
}

// Folding is tested first: a folded pack keeps one row, which carries the fade and the cover
// button. An expired pack also has one row, whatever its stamp count. An unfolded pack without
// stamps has none.
std::int64_t SPXGeneralStampTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 0;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    if (state->fold) return 1;
    if (rowKindOfSection(*pack, *state) == RowKind::Expired) return 1;
    return rowsFor(stampsOfSection(*pack, *state).size());
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralStampTableView::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath& indexPath) {
    auto pack = sectionAt(indexPath.section());
    if (!pack) return std::make_shared<platform::ui::TableViewCell>();
    // The row kind is worked out again here and not remembered from the row count, so a change of
    // pack state must be followed by a reload, or the rows and their cells disagree.
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    switch (rowKindOfSection(*pack, *state)) {
        case RowKind::Stamps: return generalStampCell(indexPath, *pack, *state);
        case RowKind::Download: return representativeStampCell(indexPath, *pack);
        case RowKind::Expired: return expiredStampCell(indexPath);
    }
    return nullptr;
}

namespace {
// Row 0 reaches 10 points above its place and the last row 10 points below, so the section's
// background joins the header and the footer.
void placeRow(SPXPrimeTableViewCell& row, platform::ui::TableView& list, std::int64_t rowIndex, std::int64_t rows) {
    // With several rows, the first background runs from -10 to 75, a middle one from 0 to 75 and
    // the last from 0 to 85. A single row is first and last at once: top -10 and height 95, so it
    // runs from -10 to 85.
    float height = 75, top = 0;
    if (rowIndex == 0) {
        top = -10;
        height += 10;
    }
    if (rowIndex == rows - 1) height += 10;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // top + height is the lower edge of the background. The frame therefore grows for the last row
    // only (85), while the 10 points above the first row lie outside its frame.
    row.setFrame(Rect(0, 0, width, top + height));
    row.cellBackgroundView()->setFrame(Rect(0, top, list.bounds().size.width, height));
    // The cover button may be absent. Where there is one, it takes the background's whole area, so
    // the extra points react to a tap too.
    if (row.coverButton()) row.coverButton()->setFrame(Rect(0, top, list.bounds().size.width, height));
}
}  // namespace

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralStampTableView::generalStampCell(const IndexPath& indexPath,
                                                                                        const SPXCamStampSection& section,
                                                                                        const SPXStampSectionState& state) {
    auto row = std::dynamic_pointer_cast<SPXPostStampCell>(dequeueReusableCellWithIdentifier(kGeneralCellID));
    // A new row is made both when there is none to reuse and when the reused cell is of another
    // class.
    if (!row) row = SPXPostStampCell::create(platform::ui::TableViewCellStyle::Subtitle, kGeneralCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralStampTableView>(shared_from_this()));
    // A reused row may come from another section, so its tag and both hidden flags are set each
    // time. sendFoldRequest later reads the section number from this tag.
    row->coverButton()->setTag(indexPath.section());
    row->coverButton()->setHidden(!state.fold);
    row->fadeImageView()->setHidden(!state.fold);
    // placeRow needs the row count to recognise the last row. For a folded pack the count is 1, so
    // row 0 gets both extensions.
    placeRow(*row, *this, indexPath.row(), tableView_numberOfRowsInSection(*this, indexPath.section()));
    // The row receives only its own slice: with 4 stamps per row, row 2 of a pack of 10 takes
    // stamps 8 and 9.
    row->updateCellWithStampArray_isCheckBackground(
        getStampListAtIndexPath_fromStampList(indexPath, stampsOfSection(section, state)), true);
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralStampTableView::representativeStampCell(
    const IndexPath& indexPath, const SPXCamStampSection& section) {
    auto row =
        std::dynamic_pointer_cast<SPXPostRepresentativeStampCell>(dequeueReusableCellWithIdentifier(kRepresentativeCellID));
    if (!row) row = SPXPostRepresentativeStampCell::create(platform::ui::TableViewCellStyle::Default, kRepresentativeCellID);
    row->setDelegate(std::static_pointer_cast<SPXGeneralStampTableView>(shared_from_this()));
    // The row carries the pack's id and not its section number, because the id does not depend on
    // the order of the list.
    row->setSectionId(static_cast<std::int32_t>(section.sectionId));
    placeRow(*row, *this, indexPath.row(), tableView_numberOfRowsInSection(*this, indexPath.section()));
    row->updateCellWithStampList(
        SPXPostDecoList::sharedObject()->representativeStampListV2WithSection(section, SPXStampListRowSize()));
    return row;
}

std::shared_ptr<platform::ui::TableViewCell> SPXGeneralStampTableView::expiredStampCell(const IndexPath& indexPath) {
    auto row = std::dynamic_pointer_cast<SPXExpiredItemCell>(dequeueReusableCellWithIdentifier(kExpiredCellID));
    if (!row) {
        // The action is stored beyond this call, so it holds the delegate weakly. It keeps the
        // delegate that was set when the row was made; the event delegate must therefore be set
        // before the first expired row appears.
        std::weak_ptr<SPXStampTableViewDelegate> target = eventDelegate_;
        row = SPXExpiredItemCell::initWithType(0, [target](const IndexPath& path) {
            if (auto picker = target.lock()) picker->tapExpiredSectionConfirm(path);
        }, kExpiredCellID);
    }
    // Set on each use, since a reused row may still hold the path of another section.
    row->setIndexPath(indexPath);
    return row;
}

// ---- Heights, header and footer ----

std::optional<CGFloat> SPXGeneralStampTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath&) {
    // The same for each row. The 10 extra points placeRow gives the first and last row are not
    // counted here, so they overlap the header and the footer.
    return 75;
}

// Gives a text only for an unfolded, downloaded pack with a limited use date that is not waiting
// for confirmation. No text means a footer of 1 point.
std::optional<std::string> SPXGeneralStampTableView::validUntilText(std::int64_t section) const {
    auto pack = sectionAt(section);
    if (!pack) return std::nullopt;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    if (state->fold || state->isWaitingForConfirmation()) return std::nullopt;
    if (pack->downloadType == 0 || state->downloadStatus != SPXSectionDownloadStatusDownloaded) return std::nullopt;
    if (!state->useValidDate || isUnlimitedDate(state->useValidDate)) return std::nullopt;
    return validUntilString(*state->useValidDate);
}

std::optional<CGFloat> SPXGeneralStampTableView::tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                    std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return 1;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    // The order matters: a folded pack gets 1 even while it waits for confirmation, so 16 applies
    // to an unfolded one only.
    if (state->fold) return 1;
    if (state->isWaitingForConfirmation()) return 16;
    if (!validUntilText(section)) return 1;
    return validUntilFooterHeight();
}

bool SPXGeneralStampTableView::showsFoldIcon(std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return false;
    // Only rows of stamps offer folding; a download row or an expired row gets no icon.
    return rowKindOfSection(*pack, *SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId)) ==
           RowKind::Stamps;
}

void SPXGeneralStampTableView::setupSectionNewMark(const std::shared_ptr<Button>& header, std::int64_t section) {
    auto mark = addNewMark(header);
    auto pack = sectionAt(section);
    if (!pack) return;
    // The mark is added to the header in either case, but it is revealed and reported to the
    // delegate only while the new-mark rule holds.
    if (!isSectionNewMarkShown(*pack, *SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId))) return;
    mark->setHidden(false);
    auto target = eventDelegate();
    if (target && target->respondsToOptionalCalls()) target->markSectionForNewMark(section);
}

void SPXGeneralStampTableView::menuTapped(Button& menu) {
    if (auto target = eventDelegate()) target->tapSectionMenu(menu);
}

void SPXGeneralStampTableView::setupSectionMenuButton(const std::shared_ptr<Button>& header, std::int64_t section) {
    auto pack = sectionAt(section);
    if (!pack) return;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(pack->sectionId);
    // A pack that still has to be downloaded gets a menu only if it has a sponsorLink.
    if (pack->sponsorLink || pack->downloadType == 0 || state->downloadStatus == SPXSectionDownloadStatusDownloaded)
        addSectionMenuButton(header);
}

// ---- Taps ----

void SPXGeneralStampTableView::sendFoldRequest(Button& button) {
    auto target = eventDelegate();
    if (!target || !target->respondsToOptionalCalls()) return;
    // The tag is the section number. The delegate gets the request opposite to the present state,
    // and the state itself stays unchanged here.
    if (checkSectionFoldStatus(button.tag()))
        target->selectSectionUnFoldMenu(button);
    else
        target->selectSectionFoldMenu(button);
}

void SPXGeneralStampTableView::tapSection(Button& button) { sendFoldRequest(button); }

void SPXGeneralStampTableView::primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, Button& button) {
    sendFoldRequest(button);
}

void SPXGeneralStampTableView::primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto target = eventDelegate();
    if (!target) return;
    // The class of the cell tells the taps apart: a representative row asks for a download, and
    // another row class counts as a stamp thumbnail.
    if (dynamic_cast<SPXPostRepresentativeStampCell*>(&cell))
        target->stampCell_didTapDownloadButton(cell, button);
    else
        target->stampCell_didTapStampThumbnail(cell, button);
}

void SPXGeneralStampTableView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    if (auto target = eventDelegate()) target->scrollViewWillBeginDragging(*this);
}

void SPXGeneralStampTableView::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    SPXGeneralPackTableView::touchesBegan_withEvent(touches, event);
    if (auto parent = superview()) parent->touchesBegan_withEvent(touches, event);
}

void SPXGeneralStampTableView::updateSectionListToSetionState(const std::vector<SectionPtr>& list) {
    auto states = SPXSectionStateManager::sharedObject();
    // A null entry is skipped but uses up its index; such gaps do no harm, since updateTableList
    // only compares rows. A pack absent from the list keeps its former row, so two packs can end
    // up with the same number.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]) states->sectionStateInfo(list[i]->sectionId)->sectionRow = static_cast<int>(i);
    states->saveStampSectionState();
}
