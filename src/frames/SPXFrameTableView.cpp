/*
 * Shows frames in a horizontal strip made from a vertical table turned by a quarter, so row
 * heights are widths on screen and the y offset runs along the strip. Tabs with something to show
 * form frameCategoryArray_; each tab is cut into sections, and tableIndexPathMapping_ leads from a
 * flat table section back to its tab and place. Pack lists are cached per tab and refilled when
 * flagged. Fold and download state is shared through the state manager, while the selection is
 * kept here. Taps set the selection and then go to the delegate. init must follow construction,
 * once a shared_ptr owns the strip.
 */
#include "frames/SPXFrameTableView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/NSArraySPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "frames/SPXFrameClickableButton.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXSkinManager+Frames.h"
#include "net/SPXReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/Transition.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::AffineTransform;
using platform::ui::GestureRecognizer;
using platform::ui::ImageView;
using platform::ui::IndexPath;
using NSArraySPXAdditions::checkObjectAtIndex;

namespace {

// The table is turned by minus this angle, and content that must stand upright inside it is turned
// back by plus this angle.
constexpr float kQuarterTurn = static_cast<float>(M_PI / 2);
// Reuse identifiers, by tab number and then by CellKind. Tab 2 has none because it never enters
// the category array, and tab 1 has two because its pack list stays empty, which leaves it a
// divider and a head.
constexpr const char* kCellIds[7][4] = {
    {"__kCamFrameHistoryDividerCellID__", "__kCamFrameHistoryShopCellID__", "__kCamFrameHistoryEmptyExplainCellID__",
     "__kCamFrameHistoryCellID__"},
    {"__kCamFrameShopDividerCellID__", "__kCamFrameShopShopCellID__", "", ""},
    {"", "", "", ""},
    {"__kCamFrameSponsorDivderCellID__", "__kCamFrameSponsorShopCellID__", "__kCamFrameSponsorNetworkErrorExplainCellID__",
     "__kCamFrameSponsorCellID__"},
    {"__kCamFrameSimpleDivderCellID__", "__kCamFrameSimpleShopCellID__", "__kCamFrameSimpleNetworkErrorExplainCellID__",
     "__kCamFrameSimpleCellID__"},
    {"__kCamFramePatternDivderCellID__", "__kCamFramePatternShopCellID__", "__kCamFramePatternNetworkErrorExplainCellID__",
     "__kCamFramePatternCellID__"},
    {"__kCamFrameShapeDivderCellID__", "__kCamFrameShapeShopCellID__", "__kCamFrameShapeNetworkErrorExplainCellID__",
     "__kCamFrameShapeCellID__"},
};
// The values are column indexes into kCellIds, so the two orders must be changed together.
enum CellKind { kDivider = 0, kHead = 1, kExplain = 2, kFrame = 3 };

std::shared_ptr<SPXFrameSectionStateManager> states() { return SPXFrameSectionStateManager::sharedObject(); }

bool isDownloaded(const SPXFrameSectionState& state) { return state.downloadStatus == SPXSectionDownloadStatusDownloaded; }

// Slot of a new-mark list: by the check's catalogue category, and by tab.
int newmarkSlotOfCategory(std::uint32_t category) {
    // A catalogue category is numbered one below its tab, so category 3 and tab 4 both land in
    // slot 2. This switch and the one by tab must stay in step. -1 means there is no slot and must
    // be tested before indexing.
    switch (category) {
        case 0: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        default: return -1;
    }
}
int newmarkSlotOfTab(std::int32_t tab) {
    // The history has no new-mark list of its own and answers -1, as do tab 2 and unknown numbers.
    switch (tab) {
        case SPXFrameTabIndexShop: return 0;
        case SPXFrameTabIndexSponsor: return 1;
        case SPXFrameTabIndexSimple: return 2;
        case SPXFrameTabIndexPattern: return 3;
        case SPXFrameTabIndexShape: return 4;
        default: return -1;
    }
}

// Keeps the check's result for the hop to the main queue.
class NewMarkCollector : public SPXCamFrameListDelegate {
public:
    // Runs on the background queue of the check, so it only stores the result here and leaves the
    // strip's lists alone.
    void updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& newMarkList) override { result = newMarkList; }
    std::map<std::uint32_t, SectionList> result;
};

}  // namespace

std::string SPXFrameTableViewIndexPath::description() const {
    return "categoryIndex:" + std::to_string(categoryIndex) + ", sectionInCategory:" + std::to_string(sectionInCategory) +
           ", frameTabIndex:" + std::to_string(frameTabIndex);
}

// ---- Construction ----

SPXFrameTableView::SPXFrameTableView(const Rect& frame, std::weak_ptr<SPXFrameTableViewDelegate> delegate,
                                     const std::shared_ptr<SPXFrameEffectManager>& effects)
    : TableView(frame, platform::ui::TableViewStyle::Grouped), frameDelegate_(std::move(delegate)), frameEffectManager_(effects) {}

// The delayed arrow fades are scheduled under this pointer in scrollViewDidEndDecelerating, so
// they are taken back before the pointer goes stale.
SPXFrameTableView::~SPXFrameTableView() { platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this); }

// The second step of construction: it needs shared_from_this, which works only after a shared_ptr
// owns the object and so cannot be called from the constructor.
void SPXFrameTableView::init(const Rect& frame) {
    // The catalogue is loaded first because the tab lists filled further down are read from it.
    SPXPostDecoList::sharedObject()->loadFrameJSONV4();
    setBackgroundView(nullptr);
    setSeparatorColor(platform::graphics::Color::clear());
    setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    states()->resetFrameSelectedRow();
    setScrollIndicatorInsets({0, 0, 0, 90});
    // The constructor handed the base table the box unturned; this call swaps its sides and
    // applies the turn.
    setFrame(frame);
    auto self = std::static_pointer_cast<SPXFrameTableView>(shared_from_this());
    setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    setBackgroundColor(platform::graphics::Color::clear());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);

    // The lists must be filled before the category array is made, because a tab is shown or left
    // out by what its list holds.
    for (std::int32_t tab : {1, 3, 4, 5, 6}) updateTableList(tab);
    remakeFrameCategoryArray();
    // This is a position in the array, not a tab number. The simple tab is kept in the array even
    // with nothing usable, so it is found: with tabs 0, 1 and 4 showing, the strip starts at
    // position 2.
    showingFrameCategory_ = getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    if (showingFrameCategory_ == 0) showingFrameCategory_ = getCategoryIndexForCategoryType(SPXFrameTabIndexShop);

    // The no-frame header: the photo without frame, with the select mark while nothing is chosen.
    const CGFloat stripHeight = frame.size.height;
    originalThumbnailView_ = std::make_shared<platform::ui::View>(Rect(0, 0, 65, 77));
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    auto weak = std::weak_ptr<SPXFrameTableView>(self);
    // The handler holds the strip weakly. The strip owns the header view, which holds this
    // recognizer, so a strong capture would make a cycle that keeps the strip alive.
    tap->addTarget_action(self, "didTapOriginalThumbnail:", [weak](GestureRecognizer& recognizer) {
        auto strip = weak.lock();
        if (!strip) return;
        if (auto delegate = strip->frameDelegate()) delegate->tableView_didTapOriginalThumbnailView(*strip, &recognizer);
    });
    originalThumbnailView_->addGestureRecognizer(tap);
    // (stripHeight - 65) / 2 centres the image across the strip: a strip 107 high gives 21.
    originalThumbnailImageView_ = std::make_shared<ImageView>(Rect((stripHeight - 65) / 2, 12, 65, 65));
    // Turned back by a quarter so that the photo stands upright in the turned table.
    originalThumbnailImageView_->layer()->setTransform(platform::ui::Transform3D::makeRotation(kQuarterTurn));
    originalThumbnailImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    originalThumbnailImageView_->setTag(100);
    originalThumbnailView_->addSubview(originalThumbnailImageView_);
    // The mark is placed in the image's own coordinates: (65 - 18) / 2 = 23.5 centres it, and y
    // from -12 to -1 puts it just above the photo's top edge.
    originalSelectMark_ = std::make_shared<ImageView>(Rect(23.5f, -12, 18, 11));
    originalSelectMark_->setTag(101);
    SPXSkinManager::setEditFrameFrameListScrollViewSelectedMark(originalSelectMark_);
    originalThumbnailImageView_->addSubview(originalSelectMark_);
    setTableHeaderView(originalThumbnailView_);
    // The check runs in the background and delivers on the main queue, so its marks arrive after
    // init has returned.
    reloadCheckMark();
}

void SPXFrameTableView::setFrame(const Rect& frame) {
    // The table's own box is the screen box turned: same centre, sides swapped.
    const CGFloat x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
    // A view's frame is only meaningful while its transform is the identity, so the turn is taken
    // off before the frame is set and put back afterwards.
    setTransform(AffineTransform::identity());
    // A screen box at 0, 400 of size 320 x 107 becomes 106.5, 293.5 of size 107 x 320. Both have
    // their centre at 160, 453.5, so the turn about the centre brings the table onto the screen
    // box.
    TableView::setFrame(Rect{x + (w - h) / 2, y + (h - w) / 2, h, w});
    setTransform(AffineTransform::makeRotation(-kQuarterTurn));
}

// A drag that begins on a button inside a cell still scrolls the strip; by default a scroll view
// leaves such a touch to the control.
bool SPXFrameTableView::touchesShouldCancelInContentView(platform::ui::View&) { return true; }

// ---- No-frame thumbnail and selection ----

void SPXFrameTableView::setOriginalThumbnail(const std::shared_ptr<platform::graphics::Image>& image) {
    // The photo is kept as well as shown, because configureFrameRow puts it behind the frames when
    // the strip is not a live one. Rows already on screen keep the old photo until they are
    // configured again.
    originalThumbnail_ = image;
    if (originalThumbnailImageView_) originalThumbnailImageView_->setImage(image);
    if (originalSelectMark_) originalSelectMark_->setFrame(Rect(23.5f, -12, 18, 11));
}

void SPXFrameTableView::setOriginalThumbnailSelectMarkHidden(bool hidden) {
    if (originalSelectMark_) originalSelectMark_->setHidden(hidden);
}

void SPXFrameTableView::setSelectedFrameIndex(std::int32_t index) {
    selectedFrameIndex_ = index;
    // The header's mark stands for the choice of no frame, so it shows exactly when the index is
    // -1. Writing selectedFrameIndex_ directly would leave the mark out of step.
    setOriginalThumbnailSelectMarkHidden(index != -1);
}

std::optional<IndexPath> SPXFrameTableView::indexPathForSelectedFrame() {
    // -1 means no frame is chosen, and that choice has no row in the table.
    if (selectedFrameIndex_ == -1) return std::nullopt;
    return getIndexPathWithCategory_section_row(selectedFrameCategory_, selectedFrameSection_, selectedFrameIndex_);
}

IndexPath SPXFrameTableView::indexPathForFoldedSectionOfSelectedFrame() {
    return getIndexPathWithCategory_section_row(selectedFrameCategory_, selectedFrameSection_, 0);
}

void SPXFrameTableView::selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                                     platform::ui::TableViewScrollPosition position) {
    std::optional<IndexPath> path = indexPath;
    // A path made while a pack was open may point past the single row the pack has once folded.
    // Row 5 in a section that now has 1 row is replaced by row 0 of the selected pack. The
    // replacement comes from the selection fields, not from the given section, so they must be set
    // before this call.
    if (path && path->row() >= tableView_numberOfRowsInSection(*this, path->section())) path = indexPathForFoldedSectionOfSelectedFrame();
    // An empty path is stored too, and passed on to clear the table's own selection.
    selectedIndexPathOnScreen_ = path;
    TableView::selectRowAtIndexPath_animated_scrollPosition(path, animated, position);
}

// Adds the selected frame to the history and rebuilds the tabs. It reads the tab and section from
// the on-screen path but the row from selectedFrameIndex_, so both must describe the same frame.
// Without a selection it does nothing.
void SPXFrameTableView::saveHistoryFrame() {
    if (selectedFrameCategory_ == -1 || !selectedIndexPathOnScreen_) return;
    const std::int32_t position = categoryIndexAtTableSection(selectedIndexPathOnScreen_->section());
    const std::int32_t section = getSectionOfCategoryAtTableSection(selectedIndexPathOnScreen_->section());
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(position);
    bool usable = true;
    if (tab != SPXFrameTabIndexHistory) {
        const SectionList* list = listOfTab(tab);
        auto pack = list && section >= 2 ? checkObjectAtIndex(*list, static_cast<std::size_t>(section - 2)) : nullptr;
        if (!pack) return;
        auto state = states()->sectionStateInfo(pack->sectionId);
        // A pack of downloadType 0 needs no download; any other type must have been downloaded
        // before its frame may enter the history.
        usable = pack->downloadType == 0 || (state && isDownloaded(*state));
    }
    if (!usable) return;
    // Folding is ignored here because selectedFrameIndex_ is an index into the pack's frames, not
    // the row on screen.
    if (auto item = getFrameItem_indexPath_foldCheck(tab, IndexPath(section, selectedFrameIndex_), false)) {
        SPXPostFrameHistory::sharedHistory()->addFrame(item);
        if (tab == SPXFrameTabIndexHistory) {
            // A frame used again from the history is taken to be its first entry from now on, so
            // both the stored row and the selection move to 0.
            states()->sectionStateInfo(kHistorySectionId)->selectedRow = 0;
            setSelectedFrameIndex(0);
        }
    }
    // The first frame ever saved makes the history tab appear in front of the others. Tabs 1 and 4
    // then become 0, 1 and 4, and a showing position of 1 has to become 2, which the rebuild takes
    // care of.
    remakeFrameCategoryArray();
}

// ---- Layout model ----

SPXFrameTableView::SectionList* SPXFrameTableView::listOfTab(std::int32_t tab) {
    // Both overloads share the one switch below. Casting const away is allowed because this
    // overload runs on an object that is not const.
    return const_cast<SectionList*>(static_cast<const SPXFrameTableView*>(this)->listOfTab(tab));
}

const SPXFrameTableView::SectionList* SPXFrameTableView::listOfTab(std::int32_t tab) const {
    switch (tab) {
        case SPXFrameTabIndexShop: return &shopFrameSectionList_;
        case SPXFrameTabIndexSponsor: return &sponsorFrameSectionList_;
        case SPXFrameTabIndexSimple: return &simpleFrameSectionList_;
        case SPXFrameTabIndexPattern: return &patternFrameSectionList_;
        case SPXFrameTabIndexShape: return &shapeFrameSectionList_;
        // The history and unknown tabs have no pack list, so callers must be ready for null.
        default: return nullptr;
    }
}

bool& SPXFrameTableView::updateFlagOfTab(std::int32_t tab) {
    switch (tab) {
        case SPXFrameTabIndexShop: return isShopTableUpdate_;
        case SPXFrameTabIndexSponsor: return isSponsorTableUpdate_;
        case SPXFrameTabIndexSimple: return isSimpleTableUpdate_;
        case SPXFrameTabIndexPattern: return isPatternTableUpdate_;
        // Anything that is not tab 1, 3, 4 or 5 ends up at the shape flag, so a caller must filter
        // the tab before asking.
        default: return isShapeTableUpdate_;
    }
}

std::vector<SPXFrameTableView::FramePtr> SPXFrameTableView::historyList() const {
    return SPXPostFrameHistory::sharedHistory()->frameHistoryList();
}

std::vector<SPXFrameTableView::FramePtr> SPXFrameTableView::framesOfSection(const SPXCamFrameSection& section,
                                                                            const SPXFrameSectionState& state) {
    // A downloaded pack takes its frames from the detail info, other packs from their own list.
    // Missing detail gives an empty list, which frameChoiceAtIndexPath answers as Loading.
    if (section.downloadType == 1 && isDownloaded(state)) {
        auto detail = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(section.sectionId);
        return detail ? detail->frameList : std::vector<FramePtr>{};
    }
    return section.frameList.value_or(std::vector<FramePtr>{});
}

std::int32_t SPXFrameTableView::getFrameTabIndexWithCategoryIndex(std::int32_t position) const {
    // A position outside the array, including the -1 of no selection, answers 0, which is also the
    // history's tab number. Where the difference matters, check the position first.
    if (position < 0 || position >= static_cast<std::int32_t>(frameCategoryArray_.size())) return 0;
    return frameCategoryArray_[static_cast<std::size_t>(position)];
}

std::int32_t SPXFrameTableView::getCategoryIndexForCategoryType(std::int32_t tab) const {
    const auto found = std::find(frameCategoryArray_.begin(), frameCategoryArray_.end(), tab);
    // For a tab that is not in the array this is the array's size, not -1: with tabs 1 and 4,
    // asking for tab 5 gives 2. Use isDisplayFrameCategory to tell.
    return static_cast<std::int32_t>(found - frameCategoryArray_.begin());
}

bool SPXFrameTableView::isDisplayFrameCategory(std::int32_t tab) const {
    return std::find(frameCategoryArray_.begin(), frameCategoryArray_.end(), tab) != frameCategoryArray_.end();
}

const SPXFrameTableView::SectionList* SPXFrameTableView::getFrameSectionListWithFrameTabIndex(std::int32_t tab) const {
    return listOfTab(tab);
}

const SPXFrameTableView::SectionList* SPXFrameTableView::getSectionListOfShowingCategory() const {
    return listOfTab(getFrameTabIndexWithCategoryIndex(showingFrameCategory_));
}

const SPXFrameTableView::SectionList* SPXFrameTableView::getSectionListOfSelectedFrame() const {
    // Without a selection the category is -1, which reads as tab 0 and so gives null.
    return listOfTab(getFrameTabIndexWithCategoryIndex(selectedFrameCategory_));
}

// Refills one tab's cached list: packs without a saved row come first in catalogue order, then the
// others by saved row. A catalogue of A, B with row 1, C with row 0 and D gives A, D, C, B. Hidden
// packs are left out.
void SPXFrameTableView::updateTableList(std::int32_t tab) {
    SectionList* list = listOfTab(tab);
    if (!list) return;
    list->clear();
    auto category = SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(tab - 1);
    // The list was emptied above, so the shop, and a tab without a catalogue category, end up with
    // no packs.
    if (!category || tab == SPXFrameTabIndexShop) return;
    SectionList unplaced;
    std::multimap<int, SectionPtr> placed;  // equal saved rows keep catalogue order
    for (const auto& pack : category->sectionList) {
        if (!pack || pack->hideOnList) continue;
        auto state = states()->sectionStateInfo(pack->sectionId);
        if (!state || state->sectionRow == -1) unplaced.push_back(pack);
        else placed.emplace(state->sectionRow, pack);
    }
    *list = unplaced;
    for (const auto& [row, pack] : placed) list->push_back(pack);
}

// Answers 0 when the tab has something to show, 1 when it has nothing usable, and 2 when the frame
// data is not loaded and there is no connection. The explanation row picks its text from the
// difference between 1 and 2.
std::uint32_t SPXFrameTableView::getDisplayStatusOfFrameCategory(std::int32_t tab) const {
    if (tab == SPXFrameTabIndexShop) return 0;
    if (tab == SPXFrameTabIndexHistory) return historyList().empty() ? 1 : 0;
    if (SPXPostDecoList::sharedObject()->isFrameDataLoaded()) {
        if (const SectionList* list = listOfTab(tab))
            for (const auto& pack : *list) {
                auto state = states()->sectionStateInfo(pack->sectionId);
                // A pack counts when its frames can be used now: it needs no download and is not
                // empty, or it has been downloaded. Packs still to be downloaded do not make a tab
                // show by themselves.
                if (pack->downloadType == 0 && pack->frameList && !pack->frameList->empty()) return 0;
                if (pack->downloadType == 1 && state && isDownloaded(*state)) return 0;
            }
        return 1;
    }
    return SPXReachability::sharedSPXReachability()->m_connect() ? 1 : 2;
}

bool SPXFrameTableView::showFrameSectionList(std::int32_t tab) const {
    // The simple tab stays in the strip whatever its status, so it can be displayed while it has
    // nothing usable; its first pack's row then turns into the explanation.
    if (tab == SPXFrameTabIndexSimple) return true;
    return getDisplayStatusOfFrameCategory(tab) == 0;
}

bool SPXFrameTableView::searchCategory_withSectionId(std::int32_t tab, std::int64_t sectionId) const {
    // Searches the cached list, so a pack hidden on the list, or one added since the last refill,
    // is not found.
    const SectionList* list = listOfTab(tab);
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [&](const SectionPtr& pack) { return pack && pack->sectionId == sectionId; });
}

// Brings the whole layout model up to date: flagged pack lists, the array of tabs shown, the flat
// section mapping and the positions stored in the strip. The table itself learns of the new
// sections only when it is reloaded, so reload it before asking for rows by a new path.
void SPXFrameTableView::remakeFrameCategoryArray() {
    // The old array is kept because arrangeFrameCategoryIndex needs it to find out which tab an
    // old position meant.
    preFrameCategoryArray_ = frameCategoryArray_;
    frameCategoryArray_.clear();
    tableIndexPathMapping_.clear();
    for (std::int32_t tab : {1, 3, 4, 5, 6}) {
        bool& flag = updateFlagOfTab(tab);
        if (flag) {
            updateTableList(tab);
            flag = false;
        }
    }
    for (std::int32_t tab : {0, 1, 3, 4, 5, 6})
        if (showFrameSectionList(tab)) frameCategoryArray_.push_back(tab);
    // The mapping is built from the new array, and the stored positions are translated last, when
    // both the old and the new array are complete.
    remakeTableIndexPath();
    arrangeFrameCategoryIndex();
}

// Lays out the flat sections: in each tab 0 is the divider, 1 the head, and packs start at 2; the
// history has a single section of frames. Tabs 0, 1 and 4 with two packs in tab 4 give 3 + 2 + 4 =
// 9 sections, and the second of those packs is section 8.
void SPXFrameTableView::remakeTableIndexPath() {
    tableIndexPathMapping_.clear();
    for (std::size_t p = 0; p < frameCategoryArray_.size(); ++p) {
        const std::int32_t tab = frameCategoryArray_[p];
        const SectionList* list = listOfTab(tab);
        const std::size_t count = tab == SPXFrameTabIndexHistory ? 3 : (list ? list->size() : 0) + 2;
        for (std::size_t j = 0; j < count; ++j)
            tableIndexPathMapping_.push_back({static_cast<std::int32_t>(p), static_cast<std::int32_t>(j), tab});
    }
}

void SPXFrameTableView::arrangeFrameCategoryIndex() {
    // At the first build there is no old array to translate from, and init sets the showing
    // position itself.
    if (preFrameCategoryArray_.empty()) return;
    // Goes from the old position to its tab and from the tab to its new position. With old tabs 1,
    // 4 and new tabs 0, 1, 4, position 1 means tab 4 and becomes 2. `gone` is the answer when the
    // tab is no longer shown.
    auto repoint = [&](std::int32_t old, std::int32_t gone) {
        if (old < 0 || old >= static_cast<std::int32_t>(preFrameCategoryArray_.size())) return gone;
        const std::int32_t tab = preFrameCategoryArray_[static_cast<std::size_t>(old)];
        const auto found = std::find(frameCategoryArray_.begin(), frameCategoryArray_.end(), tab);
        if (found == frameCategoryArray_.end()) return gone;
        return static_cast<std::int32_t>(found - frameCategoryArray_.begin());
    };
    // If the showing tab has gone, the strip falls back to the position before it, but not below
    // 0.
    showingFrameCategory_ = repoint(showingFrameCategory_, std::max(0, showingFrameCategory_ - 1));
    if (selectedFrameCategory_ != -1) selectedFrameCategory_ = repoint(selectedFrameCategory_, 0);
}

std::optional<SPXFrameTableViewIndexPath> SPXFrameTableView::getFrameIndexPathFromTableSection(std::int64_t section) {
    if (section < 0) return std::nullopt;
    // A section past the end may come from a mapping older than the lists, so it is rebuilt once;
    // a second miss means there is no such section.
    if (static_cast<std::size_t>(section) >= tableIndexPathMapping_.size()) remakeTableIndexPath();
    if (static_cast<std::size_t>(section) >= tableIndexPathMapping_.size()) return std::nullopt;
    return tableIndexPathMapping_[static_cast<std::size_t>(section)];
}

std::int32_t SPXFrameTableView::categoryIndexAtTableSection(std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    // An unknown section also gives 0, which cannot be told from the first category. Use
    // getFrameIndexPathFromTableSection where that matters.
    return path ? path->categoryIndex : 0;
}

std::int32_t SPXFrameTableView::getSectionOfCategoryAtTableSection(std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    return path ? path->sectionInCategory : 0;
}

IndexPath SPXFrameTableView::getIndexPathWithCategory_section_row(std::int32_t position, std::int32_t sectionInCategory,
                                                                  std::int64_t row) const {
    // The inverse of the mapping, so it must count sections as remakeTableIndexPath does. With
    // tabs 0, 1 and 4, position 2 and section 3 of that tab give 3 + 3 + 2 = 8.
    std::int64_t section = sectionInCategory;
    for (std::int32_t p = 0; p < position && p < static_cast<std::int32_t>(frameCategoryArray_.size()); ++p) {
        const std::int32_t tab = frameCategoryArray_[static_cast<std::size_t>(p)];
        const SectionList* list = listOfTab(tab);
        section += tab == SPXFrameTabIndexHistory ? 3 : static_cast<std::int64_t>(list ? list->size() : 0) + 2;
    }
    return IndexPath(section, row);
}

SPXFrameTableView::StatePtr SPXFrameTableView::getSectionStateWithCategoryIndex_categorySection(std::int32_t position,
                                                                                              std::int32_t sectionInCategory) {
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(position);
    // The history has one state for the whole tab and answers it for its divider and head as well;
    // pack tabs answer null for theirs.
    if (tab == SPXFrameTabIndexHistory) return states()->sectionStateInfo(kHistorySectionId);
    if (tab == SPXFrameTabIndexShop) return nullptr;
    const SectionList* list = listOfTab(tab);
    // The test for sections below 2 must come before the subtraction is cast to an unsigned index,
    // where -1 would turn into a huge number.
    if (!list || sectionInCategory < 2) return nullptr;
    auto pack = checkObjectAtIndex(*list, static_cast<std::size_t>(sectionInCategory - 2));
    return pack ? states()->sectionStateInfo(pack->sectionId) : nullptr;
}

bool SPXFrameTableView::isSectionFolded(std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    if (!path || path->frameTabIndex == SPXFrameTabIndexShop) return false;
    auto state = getSectionStateWithCategoryIndex_categorySection(path->categoryIndex, path->sectionInCategory);
    // A section without a state, such as a divider in a pack tab, counts as open.
    return state && state->fold;
}

SPXFrameTableView::FramePtr SPXFrameTableView::getFrameItem_indexPath_foldCheck(std::int32_t tab, const IndexPath& indexPath,
                                                                                bool foldCheck) {
    // The section in this path is the place within the tab, not the flat table section. With
    // foldCheck the answer is the frame that a folded pack's single row stands for; without it the
    // row is a plain index into the frames.
    const std::int64_t row = indexPath.row();
    const std::int64_t section = indexPath.section();
    if (tab == SPXFrameTabIndexHistory) {
        const auto history = historyList();
        auto state = states()->sectionStateInfo(kHistorySectionId);
        if (foldCheck && state && state->fold) {
            // A folded history stands for the selected frame: its first entry when the names
            // match, otherwise the entry at the selected index. With nothing selected the given
            // row is used.
            if (!history.empty() && history.front()->name && history.front()->name == selectedFrameName_) return history.front();
            if (selectedFrameIndex_ >= 0) return checkObjectAtIndex(history, static_cast<std::size_t>(selectedFrameIndex_));
        }
        return row < 0 ? nullptr : checkObjectAtIndex(history, static_cast<std::size_t>(row));
    }
    const SectionList* list = listOfTab(tab);
    if (!list || section < 2) return nullptr;
    auto pack = checkObjectAtIndex(*list, static_cast<std::size_t>(section - 2));
    if (!pack) return nullptr;
    auto state = states()->sectionStateInfo(pack->sectionId);
    if (!state) return nullptr;
    // A pack still to be downloaded shows its sample frame, whatever row is asked for.
    if (pack->downloadType == 1 && !isDownloaded(*state)) return pack->representativeFrame;
    const auto frames = framesOfSection(*pack, *state);
    if (foldCheck && state->fold) {
        // A lookup with foldCheck can write: when the selection lies in this folded pack, its
        // index is copied into the shared state, so the single row shows the selected frame.
        if (getFrameTabIndexWithCategoryIndex(selectedFrameCategory_) == tab && selectedFrameSection_ == section)
            state->selectedRow = selectedFrameIndex_;
        // An index that no longer fits, such as -1 or 7 in a pack of 5 frames, is reset to 0, and
        // the given row is used instead.
        if (state->selectedRow < 0 || state->selectedRow >= static_cast<int>(frames.size())) state->selectedRow = 0;
        else return checkObjectAtIndex(frames, static_cast<std::size_t>(state->selectedRow));
    }
    return row < 0 ? nullptr : checkObjectAtIndex(frames, static_cast<std::size_t>(row));
}

SPXFrameTableState SPXFrameTableView::freshTableState(std::int32_t tab, std::int32_t section) {
    SPXFrameTableState state;
    state.isMaintainPosition = true;
    state.selectedTabIndex = tab;
    state.selectedSection = section;
    return state;
}

std::optional<SPXFrameTableState> SPXFrameTableView::tableStateForCategoryButton(std::int32_t tab, std::int32_t section,
                                                                                 std::int64_t sectionId) {
    // Code -3, a tap on a head, opens the tab at its top. It is tested first because the tests
    // below would pass -3 on as a section.
    if (section == -3 && tab >= 0 && tab <= 6 && tab != 2) return freshTableState(tab);
    if (tab == SPXFrameTabIndexShop && sectionId == 0) return freshTableState(tab, section);
    if (tab >= 3 && tab <= 6) return freshTableState(tab, section);
    // Nothing opens for a history tap with another code, for tab 2, or for an unknown tab.
    return std::nullopt;
}

std::optional<SPXFrameTableView::PackPlace> SPXFrameTableView::packStateInShowingCategory(std::int32_t tab, std::int64_t sectionId) {
    // Answers only for the tab now showing; the same pack under another tab gives nothing.
    if (tab != getFrameTabIndexWithCategoryIndex(showingFrameCategory_)) return std::nullopt;
    // The history's frames all sit in section 2 under one state, so the section id is not looked
    // at.
    if (tab == SPXFrameTabIndexHistory) return PackPlace{states()->sectionStateInfo(kHistorySectionId), 2};
    const SectionList* list = listOfTab(tab);
    if (!list) return std::nullopt;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i] && (*list)[i]->sectionId == sectionId)
            return PackPlace{states()->sectionStateInfo(sectionId), static_cast<std::int32_t>(i) + 2};
    return std::nullopt;
}

std::optional<IndexPath> SPXFrameTableView::getIndexPathWithCategoryIndex_frameName(std::int32_t position,
                                                                                    const std::optional<std::string>& name) {
    if (position == -1 || !name) return std::nullopt;
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(position);
    if (tab == SPXFrameTabIndexHistory) {
        auto state = states()->sectionStateInfo(kHistorySectionId);
        // A folded history has a single row, so row 0 is answered without checking that the name
        // is in the history at all.
        if (state && state->fold) return IndexPath(2, 0);
        const auto history = historyList();
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i] && history[i]->name == name) return IndexPath(2, static_cast<std::int64_t>(i));
        return std::nullopt;
    }
    const SectionList* list = listOfTab(tab);
    if (!list) return std::nullopt;
    // The path returned is relative to the tab. The caller turns it into a flat one with
    // getIndexPathWithCategory_section_row, which adds the sections of the tabs before it.
    std::int64_t section = 2;
    for (const auto& pack : *list) {
        auto state = states()->sectionStateInfo(pack->sectionId);
        if (pack->downloadType == 1 && !isDownloaded(*state)) {
            // The sample of a pack not yet downloaded cannot be selected, so a match there ends
            // the search with nothing.
            if (pack->representativeFrame && pack->representativeFrame->name == name) return std::nullopt;
        } else {
            const auto frames = framesOfSection(*pack, *state);
            // In a folded pack the match is reported as row 0, the one row on screen, and not as
            // the frame's index.
            for (std::size_t i = 0; i < frames.size(); ++i)
                if (frames[i] && frames[i]->name == name) return IndexPath(section, state->fold ? 0 : static_cast<std::int64_t>(i));
        }
        // Counted for every pack passed, downloaded or not, because each holds a section of its
        // own in the mapping.
        ++section;
    }
    return std::nullopt;
}

// Takes a flat path and ignores folding, so the row must be the frame's index in its pack.
// Anything without a frame, such as a head or a row past the end, gives no name.
std::optional<std::string> SPXFrameTableView::frameNameFromIndexPathRow(const std::optional<IndexPath>& indexPath) {
    if (!indexPath || indexPath->row() < 0) return std::nullopt;
    auto path = getFrameIndexPathFromTableSection(indexPath->section());
    if (!path) return std::nullopt;
    if (path->frameTabIndex == SPXFrameTabIndexHistory) {
        const auto history = historyList();
        if (history.empty() || indexPath->row() >= static_cast<std::int64_t>(history.size())) return std::nullopt;
    }
    auto item = getFrameItem_indexPath_foldCheck(path->frameTabIndex, IndexPath(path->sectionInCategory, indexPath->row()), false);
    return item ? item->name : std::nullopt;
}

void SPXFrameTableView::remakeFrameCategoryArrayForDownloadComplete(std::int64_t sectionId) {
    std::int32_t found = 0;
    for (std::int32_t tab : {3, 4, 5, 6})
        if (searchCategory_withSectionId(tab, sectionId)) {
            found = tab;
            break;
        }
    // The list is refilled at once, without waiting for its update flag, so that the rebuild below
    // judges the tab by fresh data: a first downloaded pack can make its tab appear.
    if (found) updateTableList(found);
    remakeFrameCategoryArray();
    // A pack found in none of the tabs leaves `found` at 0, and the delegate is then told position
    // 0.
    const std::int32_t position = isDisplayFrameCategory(found) ? getCategoryIndexForCategoryType(found) : found;
    if (auto delegate = frameDelegate()) delegate->tableView_didChangeFrameCategory_withInit(*this, position, false);
}

// Marks lists as stale without refilling them; 7 stands for all of them, and 0, 2 and other
// numbers are ignored. The work is done by the next reloadData if the showing tab is marked, or by
// remakeFrameCategoryArray.
void SPXFrameTableView::setTableUpdate(std::int32_t update) {
    if (update == 1 || (update >= 3 && update <= 6)) updateFlagOfTab(update) = true;
    else if (update == 7)
        for (std::int32_t tab : {1, 3, 4, 5, 6}) updateFlagOfTab(tab) = true;
}

void SPXFrameTableView::updateSectionListToSetionState(const SectionList& sections) {
    int row = 0;
    // Rows are numbered from 0 without gaps, null packs being skipped. updateTableList sorts by
    // these rows, so the strip follows the new order only after its tab is marked with
    // setTableUpdate.
    for (const auto& pack : sections)
        if (pack) states()->sectionStateInfo(pack->sectionId)->sectionRow = row++;
    states()->saveFrameSectionState();
}

// Opens or folds one pack: it flips and saves the shared state, brings the section into view,
// reloads it, puts the selection back and measures the tab starts again. The section is a flat
// one; dividers and heads of pack tabs have no state and are left alone.
void SPXFrameTableView::foldSection(std::int64_t section) {
    if (section < 0) return;
    const std::int32_t position = categoryIndexAtTableSection(section);
    const std::int32_t inCategory = getSectionOfCategoryAtTableSection(section);
    auto state = getSectionStateWithCategoryIndex_categorySection(position, inCategory);
    if (!state) return;
    state->fold = !state->fold;
    states()->saveFrameSectionState();
    const bool holdsSelection = position == selectedFrameCategory_ && inCategory == selectedFrameSection_;
    // A folded pack's row shows the frame at selectedRow, so the selection is stored before the
    // section is drawn again.
    if (holdsSelection) state->selectedRow = selectedFrameIndex_;
    // Keep the section in view: its start when it begins before the offset, its first row in the
    // middle when it lies more than half a screen beyond.
    const CGFloat origin = rectForHeaderInSection(section).origin.y;
    // The start is measured on the layout before the reload, which is good enough because a fold
    // moves only what comes after it. On a screen 320 wide, a section beginning 200 beyond the
    // offset is past the 160 limit and is scrolled to the middle.
    if (origin < contentOffset().y)
        setContentOffset_animated({contentOffset().x, origin}, true);
    else if (origin - contentOffset().y > SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / 2)
        scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath(section, 0), platform::ui::TableViewScrollPosition::Middle, false);
    const std::set<std::int64_t> only{section};
    if (state->fold) {
        reloadSections_withRowAnimation(only, platform::ui::TableViewRowAnimation::None);
        // Reloading a section drops its highlight, so it is set again, on row 0 because a folded
        // pack has no other row.
        if (holdsSelection && selectedFrameName_)
            selectRowAtIndexPath_animated_scrollPosition(IndexPath(section, 0), false, platform::ui::TableViewScrollPosition::None);
    } else if (holdsSelection && selectedFrameName_) {
        // Opened on the applied frame: the strip goes to that frame, which may lie out of view.
        reloadData();
        // With the pack open again, the selected index is also the row on screen.
        const auto selected = getIndexPathWithCategory_section_row(position, inCategory, selectedFrameIndex_);
        selectRowAtIndexPath_animated_scrollPosition(selected, false, platform::ui::TableViewScrollPosition::None);
        moveToScrollForIndexPath_animated(selected, true);
    } else {
        reloadSections_withRowAnimation(only, platform::ui::TableViewRowAnimation::None);
    }
    if (state->fold) moveToScrollForIndexPath_animated(IndexPath(section, 0), true);
    // The fold changed the length of this section, so the tabs after it now begin elsewhere.
    saveStartCategoryOffsets();
}

void SPXFrameTableView::reloadData() {
    // The new layout is not measured here; the first cell displayed after the reload triggers
    // saveStartCategoryOffsets.
    reCalcStartCategoryOffset_ = true;
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(showingFrameCategory_);
    // Only the showing tab's flag is tested, but once it is set the rebuild below also refills any
    // other list that is marked.
    if (tab >= 1 && tab <= 6 && listOfTab(tab) && updateFlagOfTab(tab)) {
        updateTableList(tab);
        // Cleared before the rebuild, which would otherwise fill the same list a second time.
        updateFlagOfTab(tab) = false;
        remakeFrameCategoryArray();
    }
    TableView::reloadData();
}

void SPXFrameTableView::reloadData(bool animated) {
    reloadData();
    if (animated) addReloadFade(layer(), 0.5);
}

void SPXFrameTableView::addReloadFade(const std::shared_ptr<platform::ui::Layer>& layer, double duration) {
    if (!layer) return;
    auto fade = platform::ui::Transition::animation();
    fade->setType(platform::ui::kTransitionFade);
    fade->setDuration(duration);
    fade->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName("easeInEaseOut"));
    fade->setFillMode(platform::ui::FillMode::Both);
    // A layer keeps one animation per key, so a second reload replaces a fade still running
    // instead of adding to it.
    layer->addAnimation_forKey(fade, "reloadAnimation");
}

// ---- Table data source and delegate ----

std::optional<std::int64_t> SPXFrameTableView::numberOfSectionsInTableView(platform::ui::TableView&) {
    // An empty mapping is built on demand, so the table may ask before the categories have been
    // remade.
    if (tableIndexPathMapping_.empty()) remakeTableIndexPath();
    return static_cast<std::int64_t>(tableIndexPathMapping_.size());
}

std::int64_t SPXFrameTableView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    if (!path) return 0;
    // Dividers and heads have one row each, whatever the tab holds.
    if (path->sectionInCategory < 2) return 1;
    if (path->frameTabIndex == SPXFrameTabIndexHistory) {
        auto state = states()->sectionStateInfo(kHistorySectionId);
        const auto count = static_cast<std::int64_t>(historyList().size());
        if (count == 0) return 1;  // the explain cell
        return state && state->fold ? 1 : count;
    }
    const SectionList* list = listOfTab(path->frameTabIndex);
    auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(path->sectionInCategory - 2)) : nullptr;
    if (!pack) return 0;
    auto state = states()->sectionStateInfo(pack->sectionId);
    // Folding is tested before the download state, so a folded pack still to be downloaded keeps a
    // row for its sample; once unfolded and not downloaded it has none.
    if (state->fold) return 1;
    if (pack->downloadType == 0) return static_cast<std::int64_t>(pack->frameList ? pack->frameList->size() : 0);
    if (isDownloaded(*state)) return state->numberOfItemsInSection();
    return 0;
}

std::optional<platform::graphics::CGFloat> SPXFrameTableView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                            const IndexPath& indexPath) {
    auto path = getFrameIndexPathFromTableSection(indexPath.section());
    if (!path) return 0;
    const CGFloat w = SPXPostFrameCell::calcHeight(frameThumbSize_);
    // Only the first tab's divider takes up room. The later ones stay as sections with no height,
    // so that pack sections start at 2 in every tab.
    if (path->sectionInCategory == 0) return path->categoryIndex == 0 ? 12.0f : 0.0f;
    if (path->sectionInCategory == 1) return 65.0f;
    if (path->frameTabIndex == SPXFrameTabIndexHistory) {
        const auto count = static_cast<std::int64_t>(historyList().size());
        if (count == 0) return 200.0f;
        auto state = states()->sectionStateInfo(kHistorySectionId);
        // The last row is 5 points shorter than the others, and the single row of a folded history
        // counts as last.
        const bool last = (state && state->fold) || indexPath.row() == count - 1;
        return last ? w + 4 : w + 9;
    }
    const SectionList* list = listOfTab(path->frameTabIndex);
    auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(path->sectionInCategory - 2)) : nullptr;
    if (!pack) return w + 9;
    // A pack of this type with a sample frame gets the same height for each row; the shorter last
    // row applies to the packs handled below.
    if (pack->downloadType == 1 && pack->representativeFrame) return w + 9;
    auto state = states()->sectionStateInfo(pack->sectionId);
    std::int64_t rows = pack->downloadType == 1 && isDownloaded(*state) ? state->numberOfItemsInSection()
                                                                        : static_cast<std::int64_t>(pack->frameList ? pack->frameList->size() : 0);
    // Were w 65, an open pack of three frames would get 74, 74 and 69, and a folded one 69 for its
    // single row.
    const std::int64_t lastRow = state->fold ? 0 : rows - 1;
    return indexPath.row() == lastRow ? w + 4 : w + 9;
}

std::optional<platform::graphics::CGFloat> SPXFrameTableView::tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                             std::int64_t) {
    // A grouped table replaces a height of 0 with its default, so a tiny height stands for no
    // header. The footers use the same value.
    return 0.01f;
}

std::optional<platform::graphics::CGFloat> SPXFrameTableView::tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                             std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    if (!path || path->sectionInCategory < 2 || path->frameTabIndex == SPXFrameTabIndexShop) return 0.01f;
    if (path->frameTabIndex == SPXFrameTabIndexHistory) return historyList().empty() ? 0.01f : 32.0f;
    const SectionList* list = listOfTab(path->frameTabIndex);
    auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(path->sectionInCategory - 2)) : nullptr;
    if (!pack) return 0.01f;
    auto state = states()->sectionStateInfo(pack->sectionId);
    // The 32 points hold the fold button, so a pack not yet downloaded, which has nothing to open,
    // gets no room for it.
    return pack->downloadType == 0 || isDownloaded(*state) ? 32.0f : 0.01f;
}

std::shared_ptr<platform::ui::View> SPXFrameTableView::tableView_viewForFooterInSection(platform::ui::TableView&, std::int64_t section) {
    auto path = getFrameIndexPathFromTableSection(section);
    if (!path || path->sectionInCategory < 2 || path->frameTabIndex == SPXFrameTabIndexShop) return nullptr;
    if (path->frameTabIndex == SPXFrameTabIndexHistory) {
        if (historyList().empty()) return nullptr;
    } else {
        const SectionList* list = listOfTab(path->frameTabIndex);
        auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(path->sectionInCategory - 2)) : nullptr;
        if (!pack) return nullptr;
        if (pack->downloadType == 1 && !isDownloaded(*states()->sectionStateInfo(pack->sectionId)) && pack->representativeFrame)
            return nullptr;
    }
    auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, bounds().size.width, 20));
    auto button = std::make_shared<platform::ui::Button>(Rect(19, 0, 69, 20));
    // The tag carries the flat section above a base, and the handler subtracts the base again:
    // section 8 becomes base + 8 and returns as 8. The base keeps fold tags apart from the plain
    // section tags of the cells' buttons.
    button->setTag(section + SPXFrameClickableButton::kUnfoldTagBase);
    SPXSkinManager::setEditFrameFrameListScrollSectionButton(button);
    updateSectionViewArrow_section(button, section);
    auto weak = std::weak_ptr<SPXFrameTableView>(std::static_pointer_cast<SPXFrameTableView>(shared_from_this()));
    button->addTarget_action_forControlEvents(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()), "handleSectionButton:",
        [weak](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto strip = weak.lock()) strip->foldSection(sender.tag() - SPXFrameClickableButton::kUnfoldTagBase);
        },
        platform::ui::kControlEventTouchUpInside);
    footer->addSubview(button);
    return footer;
}

void SPXFrameTableView::updateSectionViewArrow_section(const std::shared_ptr<platform::ui::Button>& button, std::int64_t section) {
    // The arrow is drawn when the footer is made. foldSection reloads the section, which asks for
    // a new footer and so turns the arrow.
    if (isSectionFolded(section))
        SPXSkinManager::setEditFrameFrameListScrollSectionArrowOpen(button);
    else
        SPXSkinManager::setEditFrameFrameListScrollSectionArrowClose(button);
}

std::optional<IndexPath> SPXFrameTableView::tableView_willSelectRowAtIndexPath(platform::ui::TableView&, const IndexPath& indexPath) {
    auto cell = cellForRowAtIndexPath(indexPath);
    // Dividers and heads carry this tag from tableView_cellForRowAtIndexPath. A row off the screen
    // has no cell to ask and is let through.
    if (cell && cell->tag() == kUnselectableTag) return std::nullopt;
    return indexPath;
}

void SPXFrameTableView::tableView_didSelectRowAtIndexPath(platform::ui::TableView&, const IndexPath& indexPath) {
    auto path = getFrameIndexPathFromTableSection(indexPath.section());
    if (!path || path->sectionInCategory < 2) return;
    // The selection fields are complete before the delegate is called, because
    // frameChoiceAtIndexPath reads the pack from selectedFrameSection_ rather than from the path.
    selectedIndexPathOnScreen_ = indexPath;
    selectedFrameCategory_ = path->categoryIndex;
    selectedFrameSection_ = path->sectionInCategory;
    setSelectedFrameIndex(static_cast<std::int32_t>(indexPath.row()));
    if (auto delegate = frameDelegate()) delegate->tableView_didSelectRowAtIndexPath(*this, indexPath);
}

void SPXFrameTableView::tableView_willDisplayCell_forRowAtIndexPath(platform::ui::TableView&, platform::ui::TableViewCell&,
                                                                   const IndexPath&) {
    // The first cell shown after a reload means the table has its new layout, so the tab starts
    // can be measured now, once per reload.
    if (reCalcStartCategoryOffset_) {
        reCalcStartCategoryOffset_ = false;
        saveStartCategoryOffsets();
    }
    if (!firstInitDataLoad_) return;
    // Cleared before the delegate is told, since its answer may reload the strip and display cells
    // again, and the opening must be reported once.
    firstInitDataLoad_ = false;
    if (auto delegate = frameDelegate()) delegate->tableView_didChangeFrameCategory_withInit(*this, showingFrameCategory_, true);
}

void SPXFrameTableView::handleClickableButton(std::int64_t tag) {
    // Tags from the base upward belong to foldSection; below it the tag is a flat table section.
    if (tag > SPXFrameClickableButton::kUnfoldTagBase - 1) return;
    auto path = getFrameIndexPathFromTableSection(tag);
    if (!path || path->sectionInCategory == 0) return;
    const std::int32_t tab = path->frameTabIndex;
    // For pack tabs the code is the pack's index, so the first pack is 0 and the head -1. The
    // history and the shop use -3 for the head and -2 for the explanation, the codes that
    // takeCategoryTap and tableStateForCategoryButton look for.
    std::int32_t code = path->sectionInCategory - 2;
    if (tab == SPXFrameTabIndexHistory || tab == SPXFrameTabIndexShop) code = path->sectionInCategory == 1 ? -3 : -2;
    if (auto delegate = frameDelegate()) delegate->tableView_didSelectCategory_section_sectionId(*this, tab, code, 0);
}

std::shared_ptr<platform::ui::TableViewCell> SPXFrameTableView::tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                               const IndexPath& indexPath) {
    auto path = getFrameIndexPathFromTableSection(indexPath.section());
    // The table must be given a cell, so a section that cannot be mapped is treated as a frame row
    // of the simple tab.
    const std::int32_t tab = path ? path->frameTabIndex : SPXFrameTabIndexSimple;
    const std::int32_t inCategory = path ? path->sectionInCategory : 2;
    CellKind kind = kFrame;
    if (inCategory == 0) kind = kDivider;
    else if (inCategory == 1) kind = kHead;
    else if (tab == SPXFrameTabIndexHistory && historyList().empty()) kind = kExplain;
    // One explanation, in place of the first pack's row; the other packs keep their own rows.
    else if (tab != SPXFrameTabIndexHistory && inCategory == 2 && indexPath.row() == 0 && getDisplayStatusOfFrameCategory(tab) != 0)
        kind = kExplain;
    // The clamp keeps the array index in range whatever the tab. The kind is part of the
    // identifier because cells of different kinds are created with different sizes.
    const std::string identifier = kCellIds[std::clamp(tab, 0, 6)][kind];
    auto cell = std::dynamic_pointer_cast<SPXPostFrameCell>(dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        // The size is given only at creation, so a reused cell keeps the one it was made with.
        const Size size = kind == kExplain ? Size(213, 107) : frameThumbSize_;
        cell = SPXPostFrameCell::create(identifier, size, frameEffectManager_.lock());
    }
    // A reused cell must lose its old tag, or tableView_willSelectRowAtIndexPath could refuse it.
    cell->setTag(0);
    // These parts start out hidden, and each kind uncovers what it needs below. A part shown by
    // one kind and missing here would stay visible on reuse.
    for (const auto& hidden : {std::static_pointer_cast<platform::ui::View>(cell->clickableButton()),
                               std::static_pointer_cast<platform::ui::View>(cell->shopButton()),
                               std::static_pointer_cast<platform::ui::View>(cell->shopExplainLabel()),
                               std::static_pointer_cast<platform::ui::View>(cell->mNewmarkView()),
                               std::static_pointer_cast<platform::ui::View>(cell->shopArrowImageView()),
                               std::static_pointer_cast<platform::ui::View>(cell->shopNewMarkImageView()),
                               std::static_pointer_cast<platform::ui::View>(cell->shopThickImageView()),
                               std::static_pointer_cast<platform::ui::View>(cell->frameDividerImageView())})
        hidden->setHidden(true);
    // A reused cell may carry the Detail transparency of the frame it showed before.
    for (const auto& shown : {std::static_pointer_cast<platform::ui::View>(cell->selectMark()),
                              std::static_pointer_cast<platform::ui::View>(cell->mNewmarkView()),
                              std::static_pointer_cast<platform::ui::View>(cell->shopArrowImageView()),
                              std::static_pointer_cast<platform::ui::View>(cell->shopNewMarkImageView()),
                              std::static_pointer_cast<platform::ui::View>(cell->shopThickImageView()),
                              std::static_pointer_cast<platform::ui::View>(cell->shopCategoryImageView()),
                              std::static_pointer_cast<platform::ui::View>(cell->frameImageView())})
        shown->setAlpha(1);
    cell->shopButton()->setHighlighted(false);
    auto button = cell->clickableButton();
    // A plain section tag leads to handleClickableButton. configureFrameRow adds the base for a
    // folded pack, which sends the tap to foldSection instead.
    button->setTag(indexPath.section());
    auto weak = std::weak_ptr<SPXFrameTableView>(std::static_pointer_cast<SPXFrameTableView>(shared_from_this()));
    // A reused cell still has the handler from its last use; without this removal, one tap would
    // run several of them.
    button->removeTarget_action_forControlEvents(nullptr, "", platform::ui::kControlEventTouchUpInside);
    button->addTarget_action_forControlEvents(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()), "handleClickableButton:",
        [weak](platform::ui::Control& sender, platform::ui::Event*) {
            auto strip = weak.lock();
            if (!strip) return;
            if (sender.tag() >= SPXFrameClickableButton::kUnfoldTagBase) strip->foldSection(sender.tag() - SPXFrameClickableButton::kUnfoldTagBase);
            else strip->handleClickableButton(sender.tag());
        },
        platform::ui::kControlEventTouchUpInside);

    switch (kind) {
        case kDivider:
            cell->setFrameCellType(SPXFrameCellTypeDivider);
            cell->setTag(kUnselectableTag);
            // The first tab's divider is hidden but keeps its 12 points, as there is no tab before
            // it to part from.
            cell->frameDividerImageView()->setHidden(path && path->categoryIndex == 0);
            cell->updateView_withIndex_imageSize_imageFrameHelper_offset(nullptr, -1, Size(0, 107), imageFrameHelper_, 12);
            break;
        case kHead:
            cell->setFrameCellType(SPXFrameCellTypeShop);
            cell->setTag(kUnselectableTag);
            switch (tab) {
                case SPXFrameTabIndexHistory: SPXSkinManager::setEditFrameFrameListScrollButtonHistory(cell->shopButton()); break;
                case SPXFrameTabIndexShop: SPXSkinManager::setEditFrameFrameListScrollButtonShop(cell->shopButton()); break;
                case SPXFrameTabIndexSponsor: SPXSkinManager::setEditFrameFrameListScrollButtonSponsor(cell->shopButton()); break;
                case SPXFrameTabIndexSimple: SPXSkinManager::setEditFrameFrameListScrollButtonSimple(cell->shopButton()); break;
                case SPXFrameTabIndexPattern: SPXSkinManager::setEditFrameFrameListScrollButtonNormal(cell->shopButton()); break;
                default: SPXSkinManager::setEditFrameFrameListScrollButtonShape(cell->shopButton()); break;
            }
            SPXSkinManager::setEditFrameFrameListScrollButtonShopBackground_withColor(cell->shopButton(),
                                                                                      tab == SPXFrameTabIndexShop ? 10 : 59);
            cell->shopButton()->setHidden(false);
            cell->shopArrowImageView()->setHidden(false);
            button->setHidden(false);
            cell->targetImageView()->setImage(nullptr);
            {
                // New packs: HISTORY's and SHOP's heads follow the shop's list; the others their
                // own, drawing the first new pack's frame in place of the arrow.
                FramePtr news;
                if (tab == SPXFrameTabIndexHistory || tab == SPXFrameTabIndexShop) {
                    // A list never delivered and an empty list both mean that there is nothing
                    // new.
                    const auto* shop = getNewMarkCheckedList(SPXFrameTabIndexShop);
                    cell->shopNewMarkImageView()->setHidden(!(shop && !shop->empty()));
                } else if (const auto* own = getNewMarkCheckedList(tab); own && !own->empty()) {
                    cell->shopNewMarkImageView()->setHidden(false);
                    cell->shopArrowImageView()->setHidden(true);
                    // The frame drawn here takes the place of the arrow hidden above, so the head
                    // shows one or the other.
                    news = categoryNewMarkRepresentativeFrame(tab);
                }
                cell->updateView_withIndex_imageSize_imageFrameHelper_offset(news, -1, Size(53, 53), imageFrameHelper_, 10);
            }
            break;
        case kExplain: {
            cell->setFrameCellType(SPXFrameCellTypeExplain);
            // Status 2, data not loaded and no connection, selects the network message; otherwise
            // the text says that nothing usable is there.
            const char* key = tab == SPXFrameTabIndexHistory            ? "no_use_frame_item"
                              : getDisplayStatusOfFrameCategory(tab) == 2 ? "Network Error"
                                                                          : "no_useful_frame_item";
            cell->shopExplainLabel()->setText(SPXLocalizedString(key));
            cell->shopExplainLabel()->setHidden(false);
            // The button covers the explanation, so a tap goes to the delegate as a category tap:
            // code -2 in the history, 0 in a pack tab.
            button->setHidden(false);
            cell->updateView_withIndex_imageSize_imageFrameHelper_offset(nullptr, -1, Size(213, 107), imageFrameHelper_, 20);
            break;
        }
        case kFrame: configureFrameRow(cell, tab, indexPath, inCategory); break;
    }
    return cell;
}

void SPXFrameTableView::configureFrameRow(const std::shared_ptr<SPXPostFrameCell>& cell, std::int32_t tab, const IndexPath& indexPath,
                                          std::int32_t inCategory) {
    // The fold check is on, so a folded pack's single row shows the frame it stands for and not
    // simply its first.
    auto item = getFrameItem_indexPath_foldCheck(tab, IndexPath(inCategory, indexPath.row()), true);
    // A pack still to download: one row, its sample under a download face.
    if (tab != SPXFrameTabIndexHistory) {
        const SectionList* list = listOfTab(tab);
        auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(inCategory - 2)) : nullptr;
        if (pack && pack->downloadType == 1 && !isDownloaded(*states()->sectionStateInfo(pack->sectionId))) {
            cell->setFrameCellType(SPXFrameCellTypeShop);
            cell->targetImageView()->setImage(nullptr);
            SPXSkinManager::setEditFrameFrameListScrollButtonDownload(cell->shopButton());
            // The cell may have served a frame row before and still have its long press, which the
            // sample of a pack to download does not take.
            for (const auto& recognizer : cell->gestureRecognizers())
                if (std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(recognizer)) cell->removeGestureRecognizer(recognizer);
            // With the button over the cell, a tap is sent as a category tap with the pack's index
            // and does not select the row.
            cell->clickableButton()->setHidden(false);
            cell->shopButton()->setHidden(false);
            cell->shopThickImageView()->setHidden(false);
            cell->mNewmarkView()->setHidden(!(item && searchNerMarkFrame_category(item->sectionId, tab)));
            cell->updateView_withIndex_imageSize_imageFrameHelper_offset(item, -1, Size(53, 53), imageFrameHelper_, 15);
            return;
        }
    }
    cell->setFrameCellType(SPXFrameCellTypeFrame);
    // A reused frame cell may already have its long press. A second one would report the same
    // press twice, so one is added only when none is found.
    bool hasPress = false;
    for (const auto& recognizer : cell->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(recognizer)) hasPress = true;
    if (!hasPress) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        // The delegate is captured weakly and directly, so the press needs neither the strip nor a
        // delegate that has gone.
        auto weakDelegate = frameDelegate_;
        press->addTarget_action(std::static_pointer_cast<platform::foundation::Object>(shared_from_this()), "tapFrameThumbLongPress:",
                                [weakDelegate](GestureRecognizer& recognizer) {
                                    if (auto delegate = weakDelegate.lock()) delegate->tapFrameThumbLongPress(recognizer);
                                });
        cell->addGestureRecognizer(press);
    }
    // What lies behind the frame: the photo in the editor, the frame's colour in the camera.
    if (isLiveFrameTableView_) {
        cell->targetImageView()->setImage(nullptr);
        cell->targetImageView()->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(item ? item->backgroundColor : 0xF1F2F2));
    } else {
        cell->targetImageView()->setImage(originalThumbnail_);
    }
    // Without a frame, for instance when a downloaded pack's detail is missing, the cell is drawn
    // empty at the normal size.
    if (!item) {
        cell->updateView_withIndex_imageSize_imageFrameHelper_offset(nullptr, -1, frameThumbSize_, imageFrameHelper_, 9);
        return;
    }
    auto state = getSectionStateWithCategoryIndex_categorySection(categoryIndexAtTableSection(indexPath.section()), inCategory);
    if (state && state->fold) {
        auto button = cell->clickableButton();
        button->setHidden(false);
        // The base in the tag turns a tap on a folded pack into opening it, where the same cell in
        // an open pack would be selected.
        button->setTag(indexPath.section() + SPXFrameClickableButton::kUnfoldTagBase);
    }
    // Marked while its pack is new; shown marks are acknowledged by updateNewMark.
    if (tab != SPXFrameTabIndexHistory && searchNerMarkFrame_category(item->sectionId, tab)) {
        cell->mNewmarkView()->setHidden(false);
        // The same id may be queued several times as cells are configured again; updateNewMark
        // finds nothing for the repeats. Packs still to be downloaded return earlier and are not
        // queued, so showing them does not clear their mark.
        disableNewmarkList_.push_back(item->sectionId);
    }
    // The first row of the first pack behind the leading packs to download gets an offset of 15,
    // other rows 9.
    const CGFloat offset = indexPath.row() == 0 && inCategory == getSectionAfterDownloadButton(tab) ? 15 : 9;
    cell->updateView_withIndex_imageSize_imageFrameHelper_offset(item, static_cast<int>(indexPath.row()), frameThumbSize_,
                                                                  imageFrameHelper_, offset);
}

void SPXFrameTableView::updateFrameThumbnail(const std::optional<IndexPath>& indexPath) {
    if (!indexPath) return;
    auto path = getFrameIndexPathFromTableSection(indexPath->section());
    if (!path || path->sectionInCategory < 2) return;
    IndexPath at = *indexPath;
    // A folded pack has one row, so a selected row of 4 is looked for on screen at row 0.
    if (at.row() >= numberOfRowsInSection(at.section())) at = IndexPath(at.section(), 0);
    auto cell = std::dynamic_pointer_cast<SPXPostFrameCell>(cellForRowAtIndexPath(at));
    if (!cell) return;  // off screen: drawn afresh when it comes back
    // The lookup keeps the row that was passed in; for a folded pack the fold check then chooses
    // the frame from the state.
    auto item = getFrameItem_indexPath_foldCheck(path->frameTabIndex, IndexPath(path->sectionInCategory, indexPath->row()), true);
    cell->updateView_withIndex_imageSize_imageFrameHelper_offset(item, static_cast<int>(indexPath->row()), frameThumbSize_,
                                                                  imageFrameHelper_, -1);
}

// ---- Chosen rows ----

SPXFrameTableView::FramePtr SPXFrameTableView::getSelectedCategoryFrame(const IndexPath& indexPath) {
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(categoryIndexAtTableSection(indexPath.section()));
    const std::int32_t section = getSectionOfCategoryAtTableSection(indexPath.section());
    const std::int64_t row = indexPath.row();
    // Takes a flat path and answers only for rows that hold a frame: dividers, heads and the shop
    // give null.
    if (section < 2 || row < 0 || tab == SPXFrameTabIndexShop) return nullptr;
    if (tab == SPXFrameTabIndexHistory) {
        const auto history = historyList();
        return row < static_cast<std::int64_t>(history.size()) ? history[static_cast<std::size_t>(row)] : nullptr;
    }
    auto category = SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(tab - 1);
    if (!category || category->sectionList.empty()) return nullptr;
    const SectionList* list = listOfTab(tab);
    auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(section - 2)) : nullptr;
    if (!pack) return nullptr;
    auto state = states()->sectionStateInfo(pack->sectionId);
    // Here a pack not yet downloaded gives null, where getFrameItem_indexPath_foldCheck would give
    // its sample.
    if (pack->downloadType != 0 && !isDownloaded(*state)) return nullptr;
    const auto frames = framesOfSection(*pack, *state);
    return row < static_cast<std::int64_t>(frames.size()) ? frames[static_cast<std::size_t>(row)] : nullptr;
}

// Decides what choosing a row leads to: applying a frame, confirming an expired pack, waiting for
// the frames to load, no frame, or the default choice when nothing fits. It changes nothing
// itself. The tab comes from the path but the pack from selectedFrameSection_, so the selection
// must be set before this is called.
SPXFrameTableView::FrameChoice SPXFrameTableView::frameChoiceAtIndexPath(const IndexPath& indexPath) {
    using Kind = FrameChoice::Kind;
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(categoryIndexAtTableSection(indexPath.section()));
    const std::int64_t i = frameIndexFromIndexPathRow(indexPath.row());
    if (tab == SPXFrameTabIndexShop) return {Kind::NoFrame, nullptr, 0};
    if (tab == SPXFrameTabIndexHistory) {
        const auto history = historyList();
        // An index past the end of the history gives the choice of no frame, while a negative one
        // gives the default choice.
        if (i >= static_cast<std::int64_t>(history.size())) return {Kind::NoFrame, nullptr, 0};
        if (i < 0) return {};
        const auto& entry = history[static_cast<std::size_t>(i)];
        auto state = states()->sectionStateInfo(entry->sectionId);
        // A history entry can belong to any pack, so the state is looked up by the entry's own
        // section id. The user is asked first when that pack is downloaded and waits for
        // confirmation.
        if (isDownloaded(*state) && state->isWaitingForConfirmation()) return {Kind::ConfirmExpiry, nullptr, entry->sectionId};
        return {Kind::Apply, entry, 0};
    }
    const SectionList* list = listOfTab(tab);
    auto pack = list ? checkObjectAtIndex(*list, static_cast<std::size_t>(selectedFrameSection_ - 2)) : nullptr;
    if (!pack || selectedFrameSection_ < 2) return {};
    auto state = states()->sectionStateInfo(pack->sectionId);
    // The sample is handed out whatever the row, with no test of the index.
    if (pack->downloadType == 1 && !isDownloaded(*state)) return {Kind::Apply, pack->representativeFrame, 0};
    const auto frames = framesOfSection(*pack, *state);
    // This must come before the index test, because with an empty list every index is out of range
    // and the loading case would be lost.
    if (frames.empty()) return {Kind::Loading, nullptr, 0};
    if (i < 0 || i >= static_cast<std::int64_t>(frames.size())) return {};
    const auto& frame = frames[static_cast<std::size_t>(i)];
    if (pack->downloadType == 1 && state->isWaitingForConfirmation()) return {Kind::ConfirmExpiry, nullptr, frame->sectionId};
    return {Kind::Apply, frame, 0};
}

bool SPXFrameTableView::remakeFrameCategoryArrayForDownloadStatus(const platform::foundation::Dictionary& userInfo) {
    const auto type = userInfo.find("ProductType");
    const auto status = userInfo.find("status");
    const auto section = userInfo.find("sectionId");
    // Only a finished download of a frame pack rebuilds the strip: the product type must be Frame,
    // the status 2 and the section id a number. Any other notification returns false and changes
    // nothing.
    if (type == userInfo.end() || !type->second.asString() || *type->second.asString() != "Frame") return false;
    if (status == userInfo.end() || !status->second.isNumber() || status->second.integerValue() != 2) return false;
    if (section == userInfo.end() || !section->second.isNumber()) return false;
    remakeFrameCategoryArrayForDownloadComplete(section->second.integerValue());
    return true;
}

// ---- New marks ----

bool SPXFrameTableView::reloadCheckMark() {
    // Starts the check for new packs and returns at once. The search runs on a background queue,
    // and its result comes back to the main queue, where the strip is updated if it still exists.
    auto weak = std::weak_ptr<SPXFrameTableView>(std::static_pointer_cast<SPXFrameTableView>(shared_from_this()));
    platform::dispatch::DispatchQueue::global()->async([weak] {
        if (weak.expired()) return;
        // The collector takes the strip's place as the delegate, so the background queue never
        // writes lists that cells are reading.
        auto collector = std::make_shared<NewMarkCollector>();
        const int found = SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(collector, true);
        // The lists are replaced on the main queue, where cells read them.
        platform::dispatch::DispatchQueue::main()->async([weak, collector, found] {
            auto strip = weak.lock();
            if (!strip) return;
            // isHasCheckMark_ keeps the answer of the check itself, while hasCheckMark_ is worked
            // out from the stored lists in updateNewmarkFrame. This one must be set first, because
            // that method reads it.
            strip->isHasCheckMark_ = found != 0;
            strip->updateNewmarkFrame(collector->result);
        });
    });
    // This is what earlier checks left behind; the one just started reports later through the
    // delegate.
    return hasCheckMark_;
}

void SPXFrameTableView::updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& newMarkList) {
    // With no delegate or an empty result the stored lists stay as they are and nothing is
    // reported.
    if (!frameDelegate() || newMarkList.empty()) return;
    for (const auto& [category, packs] : newMarkList) {
        const int slot = newmarkSlotOfCategory(category);
        // Only categories named in the result are replaced; the other slots keep their earlier
        // lists.
        if (slot >= 0) newmarkCheckedLists_[slot] = packs;
    }
    hasCheckMark_ = std::any_of(std::begin(newmarkCheckedLists_), std::end(newmarkCheckedLists_),
                                [](const auto& list) { return list && !list->empty(); });
    auto delegate = frameDelegate();
    delegate->tableView_didFinishReloadCheckMark(*this, isHasCheckMark_);
    // A strip never dragged opens at its first category when there is something new.
    if (firstInitSectionScroll_ && isHasCheckMark_) {
        // Cleared before the delegate is called, so later checks do not move the strip again.
        firstInitSectionScroll_ = false;
        showingFrameCategory_ = 0;
        if (auto alive = frameDelegate()) alive->tableView_didChangeFrameCategory_withInit(*this, 0, true);
    }
}

bool SPXFrameTableView::checkNewMarkStatus() const {
    const bool none = std::none_of(std::begin(newmarkCheckedLists_), std::end(newmarkCheckedLists_),
                                   [](const auto& list) { return list.has_value(); });
    // Until a first result arrives no slot has a list, and the remembered flag is the best answer.
    // Afterwards the lists are counted, because updateNewMark empties them without touching the
    // flag.
    if (none) return hasCheckMark_;
    return std::any_of(std::begin(newmarkCheckedLists_), std::end(newmarkCheckedLists_),
                       [](const auto& list) { return list && !list->empty(); });
}

const SPXFrameTableView::SectionList* SPXFrameTableView::getNewMarkCheckedList(std::int32_t tab) const {
    const int slot = newmarkSlotOfTab(tab);
    // Null means that no list has been delivered for the tab, which differs from an empty one. The
    // pointer leads into the slot itself, so do not keep it across an update of the marks.
    return slot >= 0 && newmarkCheckedLists_[slot] ? &*newmarkCheckedLists_[slot] : nullptr;
}

bool SPXFrameTableView::searchNerMarkFrame_category(std::int64_t sectionId, std::int32_t tab) const {
    const auto* list = getNewMarkCheckedList(tab);
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [sectionId](const SectionPtr& pack) { return pack && pack->sectionId == sectionId; });
}

SPXFrameTableView::FramePtr SPXFrameTableView::categoryNewMarkRepresentativeFrame(std::int32_t tab) {
    // Tabs 3 to 6 only, the ones whose heads can draw a new pack's frame.
    if (tab < SPXFrameTabIndexSponsor || tab > SPXFrameTabIndexShape) return nullptr;
    const auto* list = getNewMarkCheckedList(tab);
    if (!list || list->empty() || !list->front()) return nullptr;
    const std::int64_t id = list->front()->sectionId;
    auto category = SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(tab - 1);
    if (!category) return nullptr;
    // The pack is sought in the catalogue and not in the strip's list, so one hidden on the list
    // is found too. Its sample serves while it is not downloaded, otherwise its first frame.
    for (const auto& pack : category->sectionList) {
        if (!pack || pack->sectionId != id) continue;
        auto state = states()->sectionStateInfo(pack->sectionId);
        if (pack->downloadType == 1 && !isDownloaded(*state)) return pack->representativeFrame;
        const auto frames = framesOfSection(*pack, *state);
        return frames.empty() ? nullptr : frames.front();
    }
    return nullptr;
}

// Acknowledges the marks that frame rows have shown since the last call: each queued pack leaves
// the new-mark lists, and its mark date is stored in its state. Cells on screen are not redrawn
// here.
void SPXFrameTableView::updateNewMark() {
    if (disableNewmarkList_.empty()) return;
    bool removed = false;
    auto store = states();
    {
        // The background check reads these dates under the frame lock.
        std::lock_guard<std::recursive_mutex> guard(SPXPostDecoList::sharedObject()->frameDataLock());
        for (const std::int64_t id : disableNewmarkList_) {
            // Starts at slot 1, so the shop's list in slot 0 is not changed by frames seen in the
            // strip.
            for (int slot = 1; slot < 5; ++slot) {
                auto& list = newmarkCheckedLists_[slot];
                if (!list) continue;
                // Walks from the back because packs are erased on the way. In A, B, C, erasing B
                // leaves the iterator at C, and the next step back reaches A, so nothing is
                // skipped.
                for (auto it = list->end(); it != list->begin();) {
                    --it;
                    if (!*it || (*it)->sectionId != id) continue;
                    store->sectionStateInfo(id)->sectionNewMarkDate = (*it)->newmarkDate;
                    it = list->erase(it);
                    removed = true;
                }
            }
        }
    }
    disableNewmarkList_.clear();
    // Saved after the lock is released, and only when a mark was really removed.
    if (removed) store->saveFrameSectionState();
}

std::int32_t SPXFrameTableView::getSectionAfterDownloadButton(std::int32_t tab) const {
    // These two tabs have no packs to download, so their content begins right after the head.
    if (tab == SPXFrameTabIndexHistory || tab == SPXFrameTabIndexShop) return 2;
    std::int32_t section = 2;
    if (const SectionList* list = listOfTab(tab)) {
        for (const auto& pack : *list) {
            // Stops at the first pack that can be used. Two packs to download, a usable one and
            // another to download give section 4; if none can be used, the answer is one past the
            // last pack.
            if (!pack || pack->downloadType == 0 || isDownloaded(*states()->sectionStateInfo(pack->sectionId))) break;
            ++section;
        }
    }
    return section;
}

// ---- Scrolling ----

SPXFrameTableView::CGFloat SPXFrameTableView::getOffsetForCategory(std::int32_t position) {
    // The first position answers 0 and not the start of its section, so going there also brings
    // the no-frame header into view.
    if (position <= 0) return 0;
    const auto path = getIndexPathWithCategory_section_row(position, 0, 0);
    // The table may still have fewer sections than the mapping until it is reloaded; the end of
    // the content then stands in for a section it does not know.
    if (path.section() >= numberOfSections()) return contentSize().height;
    return rectForSection(path.section()).origin.y;
}

std::int32_t SPXFrameTableView::getCategoryForContentOffset(CGFloat offset) {
    const auto count = static_cast<std::int32_t>(frameCategoryArray_.size());
    if (offset <= 0 || count == 0) return 0;
    if (offset >= contentSize().height) return count - 1;
    // Finds the last tab that starts before the offset. With starts at 0, 300 and 700, an offset
    // of 650 gives 1, and exactly 700 still gives 1 because the comparison is strict.
    std::int32_t found = 0;
    for (std::int32_t p = 0; p < count; ++p)
        if (getOffsetForCategory(p) < offset) found = p;
    return found;
}

namespace {

platform::graphics::CGFloat portraitScreenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

void SPXFrameTableView::moveToScrollForCategory_animated(std::int32_t position, bool animated) {
    scrollToTarget(getOffsetForCategory(position), animated);
}

void SPXFrameTableView::moveToScrollForIndexPath_animated(const std::optional<IndexPath>& indexPath, bool animated) {
    scrollToTarget(getOffsetForIndexPath(indexPath), animated);
}

void SPXFrameTableView::scrollToTarget(CGFloat target, bool animated) {
    // L is the furthest offset allowed. With content 1000 long on a screen 320 wide it is 1000 -
    // 267 = 733, so a target of 900 becomes 733.
    const CGFloat L = contentSize().height - (portraitScreenWidth() - 53);
    // A target within about one thumbnail of the start goes to the very start, so the no-frame
    // header is not left half cut.
    if (target < frameThumbSize_.width + 10) target = 0;
    if (target > L) target = L;
    // The lower bound comes last because L is negative for short content: a length of 200 gives
    // -67, which must end as 0.
    setContentOffset_animated({0, std::max<CGFloat>(0, target)}, animated);
}

SPXFrameTableView::CGFloat SPXFrameTableView::getOffsetForIndexPath(const std::optional<IndexPath>& indexPath) {
    if (!indexPath) return 0;
    auto path = getFrameIndexPathFromTableSection(indexPath->section());
    if (!path) return 0;
    // A divider or a head stands for its tab, so the tab's start is used.
    if (path->sectionInCategory < 2) return getOffsetForCategory(path->categoryIndex);
    const std::int64_t rows = numberOfRowsInSection(indexPath->section());
    // A section without rows has no row rectangle to ask for, so its own start is taken.
    if (rows <= 0) return rectForSection(indexPath->section()).origin.y;
    // A folded pack's one row stands for every row of it.
    const bool folded = indexPath->row() >= rows || isSectionFolded(indexPath->section());
    const std::int64_t row = folded ? 0 : indexPath->row();
    // A first row leaves 6 points before it, other rows 4.5: a row at 500 gives 494 or 495.5. The
    // single row of a folded history counts as first whichever row was asked for.
    const bool first = indexPath->row() == 0 || (folded && path->frameTabIndex == SPXFrameTabIndexHistory);
    return rectForRowAtIndexPath(IndexPath(indexPath->section(), row)).origin.y - (first ? 6.0f : 4.5f);
}

void SPXFrameTableView::saveStartCategoryOffsets() {
    // The starts are stored by tab number, not by position, and are cleared first so that a tab no
    // longer shown reads 0.
    mCategoryStartOffsets_.fill(0);
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(frameCategoryArray_.size()); ++p) {
        const std::int32_t tab = frameCategoryArray_[static_cast<std::size_t>(p)];
        if (tab >= 0 && tab < 7 && tab != 2) mCategoryStartOffsets_[static_cast<std::size_t>(tab)] = getOffsetForCategory(p);
    }
}

void SPXFrameTableView::moveToScrollForRatio(std::int32_t) {
    // While no start has been measured there is no layout worth keeping in place, so nothing is
    // done.
    if (std::all_of(mCategoryStartOffsets_.begin(), mCategoryStartOffsets_.end(), [](CGFloat v) { return v == 0; })) return;
    // The row at the front is noted before the reload, on the old layout. Afterwards the strip
    // moves to wherever that row lies in the new one, so the user keeps looking at the same
    // frames.
    std::optional<IndexPath> anchor;
    const auto visible = indexPathsForVisibleRows();
    if (!visible.empty()) {
        anchor = visible.front();
        // Once more than a quarter of a thumbnail of the first visible row has been scrolled past,
        // the second row is kept instead: with a width of 65 and a row at 400, the limit is
        // 416.25.
        if (visible.size() >= 2 && contentOffset().y > rectForRowAtIndexPath(visible.front()).origin.y + frameThumbSize_.width / 4)
            anchor = visible[1];
    }
    reloadData(true);
    if (selectedIndexPathOnScreen_)
        selectRowAtIndexPath_animated_scrollPosition(selectedIndexPathOnScreen_, false, platform::ui::TableViewScrollPosition::None);
    if (anchor) moveToScrollForIndexPath_animated(anchor, false);
}

void SPXFrameTableView::saveCategoryOffsets() {
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(showingFrameCategory_);
    // Stored under the tab number, so the offset still belongs to the right tab when other tabs
    // appear or vanish. Call it before the showing category changes.
    if (tab >= 0 && tab < 7 && tab != 2) mCategoryOffsets_[static_cast<std::size_t>(tab)] = contentOffset().y;
}

void SPXFrameTableView::resetCategoryOffsets(std::int32_t tab) {
    if (tab >= 0 && tab < 7) mCategoryOffsets_[static_cast<std::size_t>(tab)] = 0;
    else mCategoryOffsets_.fill(0);
}

void SPXFrameTableView::moveToSavedCategoryOffset(bool animated) {
    // The showing category picks the offset to restore, so it must be set before this call.
    const std::int32_t tab = getFrameTabIndexWithCategoryIndex(showingFrameCategory_);
    setContentOffset_animated({0, savedCategoryOffset(tab)}, animated);
}

// ---- Fast scroll ----

void SPXFrameTableView::setupFastScrollView(const std::shared_ptr<platform::ui::View>& view) {
    // The bars are made once; a later call leaves them as they are, even with another parent view.
    if (!view || leftFastScroll_) return;
    // The table's box is turned: its thickness is the bounds' width, its screen top lies that
    // much above the box's centre.
    const Rect box = frame();
    const CGFloat thickness = bounds().size.width;
    const CGFloat top = box.origin.y + box.size.height / 2 - thickness / 2;
    // The bar starts at the top of the parent and leaves as much below the strip as above it: a
    // strip 107 thick at a top of 10 gives 127.
    const CGFloat h = thickness + 2 * top;
    const CGFloat S = portraitScreenWidth();
    auto weak = std::weak_ptr<SPXFrameTableView>(std::static_pointer_cast<SPXFrameTableView>(shared_from_this()));
    auto make = [&](CGFloat x, float turn, bool left) {
        auto bar = std::make_shared<ImageView>(Rect(x, 0, 27, h));
        // An image view ignores touches by default, so the tap recognizer would never fire without
        // this.
        bar->setUserInteractionEnabled(true);
        // The bars start out invisible, and scrollViewWillBeginDecelerating shows the one that
        // fits the movement.
        bar->layer()->setOpacity(0);
        UIViewSkin::applySkin(bar, SPXSkinModel::skinModelWithImageName("collage_layout_sortingbar")->color(30));
        auto arrow = std::make_shared<ImageView>(Rect((27 - 14) / 2.0f, (h - 14) / 2, 14, 14));
        UIViewSkin::applySkin(arrow, SPXSkinModel::skinModelWithImageName("collage_layout_sortingbar_arrow01")->color(66));
        arrow->layer()->setTransform(platform::ui::Transform3D::makeRotation(turn));
        bar->addSubview(arrow);
        auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
        tap->addTarget_action(std::static_pointer_cast<platform::foundation::Object>(shared_from_this()),
                              left ? "handleLeftFastScroll:" : "handleRightFastScroll:", [weak, left](GestureRecognizer&) {
                                  auto strip = weak.lock();
                                  if (!strip) return;
                                  if (left) strip->handleLeftFastScroll();
                                  else strip->handleRightFastScroll();
                              });
        bar->addGestureRecognizer(tap);
        view->addSubview(bar);
        return bar;
    };
    leftFastScroll_ = make(57, kQuarterTurn, true);
    rightFastScroll_ = make(S - 27, -kQuarterTurn, false);
}

void SPXFrameTableView::hideFastScroll() {
    // Hidden at once, unlike hideLeftFastScroll and hideRightFastScroll, which fade.
    if (leftFastScroll_) leftFastScroll_->layer()->setOpacity(0);
    if (rightFastScroll_) rightFastScroll_->layer()->setOpacity(0);
}

void SPXFrameTableView::handleLeftFastScroll() {
    if (leftFastScroll_) leftFastScroll_->layer()->setOpacity(0);
    setContentOffset_animated({0, 0}, true);
    // A scroll started from code need not count as the user's movement, so scrollViewDidScroll may
    // stay silent and the delegate is told the new category here.
    if (auto delegate = frameDelegate()) delegate->tableView_didScrollCategory(*this, getCategoryForContentOffset(0));
}

void SPXFrameTableView::handleRightFastScroll() {
    if (rightFastScroll_) rightFastScroll_->layer()->setOpacity(0);
    // Content 1000 long on a screen 320 wide gives 1000 - 263 = 737; content shorter than the
    // strip gives 0.
    const CGFloat target = std::max<CGFloat>(0, contentSize().height - (portraitScreenWidth() - 57));
    setContentOffset_animated({0, target}, true);
    // Worked out from the target, because the animation has only begun and the current offset is
    // still the old one.
    if (auto delegate = frameDelegate()) delegate->tableView_didScrollCategory(*this, getCategoryForContentOffset(target));
}

namespace {

void fadeOut(const std::shared_ptr<ImageView>& arrow, const char* key) {
    if (!arrow) return;
    auto layer = arrow->layer();
    auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(layer->opacity());
    fade->setToValue(0.0f);
    fade->setDuration(0.5);
    fade->setRepeatCount(1);
    layer->addAnimation_forKey(fade, key);
    // The animation changes only what is drawn. Without setting the layer's own opacity to 0, the
    // arrow would come back when the fade ends.
    layer->setOpacity(0);
}

}  // namespace

void SPXFrameTableView::hideLeftFastScroll() { fadeOut(leftFastScroll_, "leftFastScrollOpacity"); }

void SPXFrameTableView::hideRightFastScroll() { fadeOut(rightFastScroll_, "rightFastScrollOpacity"); }

void SPXFrameTableView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    // These keys must match those given to fadeOut. A new drag stops a fade that is still running.
    if (leftFastScroll_) leftFastScroll_->layer()->removeAnimationForKey("leftFastScrollOpacity");
    if (rightFastScroll_) rightFastScroll_->layer()->removeAnimationForKey("rightFastScrollOpacity");
    isTableScrollMoving_ = true;
    // Once the user has dragged the strip, a late result of the new-mark check no longer moves it
    // to the first category.
    firstInitSectionScroll_ = false;
    // Kept so that the direction of the movement can be told when the strip starts to glide or
    // reaches another tab.
    scrollStartingPosition_ = contentOffset().y;
}

// If the strip glides on after the finger lifts, scrollViewWillBeginDecelerating sets the flag
// again.
void SPXFrameTableView::scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView&, bool) { isTableScrollMoving_ = false; }

void SPXFrameTableView::scrollViewWillBeginDecelerating(platform::ui::ScrollView&) {
    isTableScrollMoving_ = true;
    const CGFloat offset = contentOffset().y;
    // With the drag begun at 500 and an end of 900, a glide at 300 shows the left arrow and one at
    // 700 the right. At either end itself, the arrow leading there stays hidden.
    const CGFloat end = contentSize().height - portraitScreenWidth();
    // Flung back towards the start, or on towards the end: that end's arrow offers the jump.
    if (leftFastScroll_) leftFastScroll_->layer()->setOpacity(offset > 0 && offset < scrollStartingPosition_ ? 1 : 0);
    if (rightFastScroll_) rightFastScroll_->layer()->setOpacity(scrollStartingPosition_ < offset && offset < end ? 1 : 0);
}

void SPXFrameTableView::scrollViewDidEndDecelerating(platform::ui::ScrollView&) {
    isTableScrollMoving_ = false;
    auto weak = std::weak_ptr<SPXFrameTableView>(std::static_pointer_cast<SPXFrameTableView>(shared_from_this()));
    auto& loop = platform::dispatch::RunLoop::main();
    // A visible arrow can be tapped for another 0.8 seconds and then fades. The callback holds the
    // strip weakly, and the destructor cancels whatever is still waiting.
    if (leftFastScroll_ && leftFastScroll_->layer()->opacity() != 0)
        loop.performAfterDelay(this, "hideLeftFastScroll:", [weak] {
            if (auto strip = weak.lock()) strip->hideLeftFastScroll();
        }, 0.8);
    if (rightFastScroll_ && rightFastScroll_->layer()->opacity() != 0)
        loop.performAfterDelay(this, "hideRightFastScroll:", [weak] {
            if (auto strip = weak.lock()) strip->hideRightFastScroll();
        }, 0.8);
}

void SPXFrameTableView::scrollViewDidScroll(platform::ui::ScrollView&) {
    const CGFloat offset = contentOffset().y;
    // Pulled past an end, the strip has no further to go there, so that end's arrow disappears at
    // once.
    if (offset < 0 && leftFastScroll_) leftFastScroll_->layer()->setOpacity(0);
    if (offset > contentSize().height - portraitScreenWidth() && rightFastScroll_) rightFastScroll_->layer()->setOpacity(0);
    // Only movement by the user is reported. Otherwise an animated jump from code would send the
    // switcher through every tab on its way.
    if (!isTableScrollMoving_ || frameCategoryArray_.empty()) return;
    const std::int32_t category = getCategoryForContentOffset(offset);
    if (category == showingFrameCategory_) return;
    // The last category cannot always reach its start: while the user keeps scrolling towards
    // the end on it, it stays.
    const auto last = static_cast<std::int32_t>(frameCategoryArray_.size()) - 1;
    const CGFloat S = portraitScreenWidth();
    // With content 1000 long, a screen 320 wide and a last tab starting at 800, the limit is 685,
    // so that start cannot be brought to the front. The 2 points of slack let small movements
    // still count as going towards the end.
    if (getOffsetForCategory(last) > contentSize().height - (S - 5) && showingFrameCategory_ == last &&
        scrollStartingPosition_ < offset + 2)
        return;
    // The showing category is not changed here; followStripScroll is the step that sets it,
    // together with the switcher.
    if (auto delegate = frameDelegate()) delegate->tableView_didScrollCategory(*this, std::clamp(category, 0, last));
}

std::optional<SPXFrameTableView::ListSelection> SPXFrameTableView::selectFrameFromList(std::int32_t tab,
                                                                                     const std::optional<std::string>& name) {
    // The pack lists that the list marked stale (a new order, a deleted pack) are rebuilt before
    // the table reloads: the selection below is computed on the rebuilt lists, and a table still
    // laid out on the old ones would have no row where it points.
    remakeFrameCategoryArray();
    const auto& tabs = frameCategoryArray();
    const auto at = std::find(tabs.begin(), tabs.end(), tab);
    const std::int32_t position = at == tabs.end() ? tab : static_cast<std::int32_t>(at - tabs.begin());
    setShowingFrameCategory(position);
    // The pack that holds the frame is opened while it is selected: a folded pack's one row
    // stands for whichever frame it last showed, not for the chosen one.
    bool unfolded = false;
    StatePtr holder;
    if (name) {
        // The history has a single state, so it is taken without looking for the name; a name that
        // is missing shows up in the lookup further down.
        if (tab == SPXFrameTabIndexHistory) {
            holder = states()->sectionStateInfo(kHistorySectionId);
        } else if (const SectionList* list = listOfTab(tab); list && tab != SPXFrameTabIndexShop) {
            for (const auto& pack : *list) {
                auto state = pack ? states()->sectionStateInfo(pack->sectionId) : nullptr;
                if (!state) continue;
                const auto frames = framesOfSection(*pack, *state);
                if (std::any_of(frames.begin(), frames.end(), [&](const FramePtr& f) { return f && f->name == name; })) {
                    holder = state;
                    break;
                }
            }
        }
        // The fold is changed in memory and not saved here, unlike in foldSection. The result
        // tells the caller that a pack was opened for this selection.
        if (holder && holder->fold) {
            holder->fold = false;
            unfolded = true;
        }
    }
    reloadData();
    remakeFrameCategoryArray();
    // Looked up after the pack was opened, so the row is the frame's real index. In a folded pack
    // it would be 0.
    const auto place = getIndexPathWithCategoryIndex_frameName(position, name);
    if (!place) {
        if (unfolded) {
            // Nothing to select there: the pack goes back as it was.
            holder->fold = true;
            reloadData();
        }
        return std::nullopt;
    }
    // The place found is relative to the tab, while the table needs the flat section, so the
    // sections of the earlier tabs are added.
    const auto ip = getIndexPathWithCategory_section_row(position, static_cast<std::int32_t>(place->section()), place->row());
    setShowingFrameCategory(position);
    // The selection fields are set before the row is selected, because
    // selectRowAtIndexPath_animated_scrollPosition falls back on them when the row does not exist.
    setSelectedFrameCategory(position);
    setSelectedFrameSection(static_cast<std::int32_t>(place->section()));
    setSelectedFrameIndex(static_cast<std::int32_t>(place->row()));
    setSelectedIndexPathOnScreen(ip);
    selectRowAtIndexPath_animated_scrollPosition(ip, false, platform::ui::TableViewScrollPosition::None);
    moveToScrollForIndexPath_animated(ip, false);
    return ListSelection{ip, unfolded};
}
