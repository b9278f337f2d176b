/*
 * Builds a tab strip over a grouped table and turns taps on brush pictures into calls on the
 * delegate. tabIndex_ selects the data: 0 reads the brush history, a higher index reads catalogue
 * tab tabIndex_ - 1. Fold flags and the versions in which marks were seen are kept in the shared
 * section state manager under the section's title. A tap changes that state or the tab, and
 * reloadTable then makes the table ask for its counts, headers and cells again. The seen marks and
 * scroll offset of the old tab must be stored before tabIndex_ changes.
 */
#include "decorations/brush/SPXPostBrushTableViewController.h"

#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/SPXCamBrush.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXCamBrushSection.h"
#include "decorations/brush/SPXPostBrushCell.h"
#include "decorations/brush/SPXPostBrushHistoryCell.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "decorations/brush/SPXPostRollerStampBrushCell.h"
#include "decorations/brush/SPXSkinManager+Brush.h"
#include "foundation/NSStringSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXSegmentedControl.h"

using namespace platform::ui;
using platform::graphics::Rect;

namespace {

// The two tables below are sized by this count, but tabs 0, 2, 4 and 5 are also tested by number
// further down, so adding or moving a tab means changing those tests too.
constexpr int kTabCount = 6;
// The strip is placed at y = -0.5, so its 44.5 points end at 44, just where the table begins.
constexpr float kTabMenuHeight = 44.5f;
// Tabs 2 and 4 ("category_icon_brush_03" and "_05") are layered and set by their own bindings.
const char* const kTabIcons[kTabCount] = {"category_icon_history", "category_icon_brush_02", nullptr,
                                          "category_icon_brush_04", nullptr, "category_icon_brush_06"};
// The statistics action of each tab, as listed (two tabs share "special").
const char* const kTabActions[kTabCount] = {"history", "simple", "neon", "pattern", "special", "special"};
// The three identifiers must differ: the history and roller cells also pass the cast to
// SPXPostBrushCell, so with a shared identifier a cell of one tab could be reused in another.
const char* const kBrushCellID = "__kPostBrushCellID__";
const char* const kRollerCellID = "__kPostRollerStampBrushCellID__";
const char* const kHistoryCellID = "__kPostBrushHistoryCellID__";

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

SPXPostBrushTableViewController::SPXPostBrushTableViewController(const SPXBrushTableState& state) : tableState_(state) {}

// Splits the id into a thousands band and a remainder. The remainder divided by 12, plus the
// number of names used by the earlier bands, picks the name; the remainder modulo 12 gives the
// place. For 4048 that is 48 / 12 + 11 = 15, "giraffe", and 48 % 12 + 1 = 1, so the result is
// "giraffe1".
std::optional<std::string> SPXPostBrushTableViewController::statisticsName(std::int32_t id) {
    static const char* const kNames[] = {"normal", "whiteborder", "shadow", "seethrough", "beam", "neon", "innerglow",
                                         "inout", "glitter", "dashed1", "dashed2", "pattern", "smalldot", "mediumdot",
                                         "leopard", "giraffe", "zebra", "heart", "star", "musical", "animalfootprints"};
    // The number is the brush's place in its section (1-12), counted within its id band, so
    // "Normal" runs normal1 to normal12 and "Giraffe" giraffe1 to giraffe12.
    int k = -1, base = 0;
    // Ids below 1000 and those from 1000 to 1999 are both reduced modulo 1000, so 13 and 1013 both
    // give "whiteborder2".
    if (id >= 0 && id < 2000) k = (id % 1000) / 12, base = 1000;
    else if (id < 3000) k = (id % 2000) / 12 + 4, base = 2000;
    else if (id < 4000) k = (id % 3000) / 12 + 8, base = 3000;
    else if (id < 5000) k = (id % 4000) / 12 + 11, base = 4000;
    else if (id < 6000) k = (id % 5000) / 12 + 17, base = 5000;
    // k is still -1 for ids of 6000 and up, and it passes 20 when the remainder runs beyond the
    // last name, as 5048 does with 48 / 12 + 17 = 21.
    if (k < 0 || k > 20) return std::nullopt;
    return std::string(kNames[k]) + std::to_string((id % base) % 12 + 1);
}

// ---- Building ----

void SPXPostBrushTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    SPXSkinManager::setCommonTableViewBackground(view());
    previousAppVersion_ = SPXSettings::previousAppVersion();
    // shared_from_this needs the picker to be owned by a shared_ptr already, so this wiring cannot
    // move into the constructor. The callbacks below capture only the weak pointer and do nothing
    // once the picker is gone.
    auto self = std::static_pointer_cast<SPXPostBrushTableViewController>(shared_from_this());
    std::weak_ptr<SPXPostBrushTableViewController> weak = self;
    backgroundObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
        [weak](const platform::foundation::Notification&) {
            if (auto picker = weak.lock()) picker->didEnterBackgroundNotification();
        });

    if (auto item = navigationItem()) {
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
            *item, weak, "cancelButtonAction:",
            [weak](Control&, Event*) {
                if (auto picker = weak.lock()) picker->cancelButtonAction();
            });
        auto title = std::make_shared<Label>(Rect{0, 0, 120, 32});
        title->setText(SPXLocalizedString("Style"));
        title->setTextAlignment(TextAlignment::Center);
        SPXSkinManager::setCommonNavigationTitleLabel(title);
        auto titleButton = std::make_shared<Button>(Rect{0, 0, 120, 32});
        titleButton->addSubview(title);
        titleButton->addTarget_action_forControlEvents(
            weak, "titleButtonAction:",
            [weak](Control&, Event*) {
                // A tap on the title scrolls the list to its top. The table is checked because it
                // is created later in viewDidLoad than this button.
                if (auto picker = weak.lock(); picker && picker->tableView_) picker->tableView_->setContentOffset({0, 0});
            },
            kControlEventTouchUpInside);
        item->setTitleView(titleButton);
    }

    const float W = portraitWidth();
    tabMenu_ = SPXSegmentedControl::create(Rect{0, -0.5f, W, kTabMenuHeight});
    tabMenu_->setNumberOfSegments(kTabCount);
    tabMenu_->setSegmentedControlButtonFrameValid(true);
    SPXSkinManager::setCommonTableViewCategoryBackground(tabMenu_);
    tabMenu_->addTarget_action_forControlEvents(
        weak, "tabChanged:",
        [weak](Control&, Event*) {
            if (auto picker = weak.lock()) picker->tabChanged();
        },
        kControlEventValueChanged);
    view()->addSubview(tabMenu_);
    // In the strip's own coordinates the line starts at y = 44, which is 43.5 in the view: the
    // last half point above the table. It is sent to the back so that it does not cover the
    // buttons.
    auto line = std::make_shared<View>(Rect{0, kTabMenuHeight - 0.5f, W, 0.5f});
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    tabMenu_->addSubview(line);
    tabMenu_->sendSubviewToBack(line);
    // The first W mod 6 tabs are a point wider.
    const int t = static_cast<int>(W / kTabCount);
    // With W = 320, t is 53 and r is 2: tabs 0 and 1 are 54 wide, the other four 53, and the last
    // starts at 53 * 5 + 2 = 267 and ends at 320, leaving no gap.
    const int r = static_cast<int>(W) - kTabCount * t;
    for (int i = 0; i < kTabCount; ++i) {
        auto button = tabMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(i));
        if (!button) continue;
        button->setFrame(Rect{static_cast<float>(t * i + std::min(i, r)), 0.5f, static_cast<float>(t + (i < r ? 1 : 0)), 44});
        // Tabs 2 and 4 carry layered icons of their own; the others the common tab look.
        if (i == 2) SPXSkinManager::setEditBrushTableViewCategoryButton03(button);
        else if (i == 4) SPXSkinManager::setEditBrushTableViewCategoryButton05(button);
        else SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::string(kTabIcons[i]));
    }
    tabMenu_->updateNewmarkButtons();

    const auto bounds = view()->bounds();
    tableView_ = std::make_shared<TableView>(Rect{bounds.origin.x, 44, bounds.size.width, bounds.size.height - 44},
                                             TableViewStyle::Grouped);
    tableView_->setBackgroundColor(platform::graphics::Color::clear());
    // The picker owns the table, so the table gets weak pointers back; strong ones would keep both
    // alive in a cycle.
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    view()->addSubview(tableView_);

    // The history section's menu.
    auto icon = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string("list_layer_icon_del"))->color(71));
    // The menu has a single entry, which is why didSelectRow_atIndex_withKey ignores the index. It
    // starts hidden, and tapSectionMenu reads that hidden flag to tell opening from closing.
    auto menu = SPXSectionMenuView::initWithTitle_icon({SPXLocalizedString("Delete Section")}, {icon});
    menu->setTag(3);
    menu->setDelegate(std::weak_ptr<SPXSectionMenuViewDelegate>(self));
    menu->setHidden(true);
    view()->addSubview(menu);
    deleteMenu_ = menu;

    // The first tab: where the last visit ended, else the history when it holds brushes.
    if (tableState_.isMaintainPosition && tableState_.selectedTabIndex >= 0 && tableState_.selectedTabIndex < kTabCount) {
        // The restored tab counts as chosen again: its click is recorded.
        tabIndex_ = tableState_.selectedTabIndex;
        // The saved index comes from the caller, so the condition above checks its range before it
        // is used to index kTabActions.
        TapsyTracker::didClickWithAreaId_action("cmr_sls", kTabActions[tabIndex_]);
    } else {
        tabIndex_ = SPXPostBrushHistory::sharedHistory()->styleList().empty() ? 1 : 0;
    }
    // tabIndex_ is already set, so the strip only has to follow. An event here would run
    // tabChanged, which records a click of its own and exchanges scroll offsets.
    tabMenu_->setSelectedSegmentIndexWithNoEvent(tabIndex_);
    updateAllCategoryNewMark();
}

void SPXPostBrushTableViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    reloadTable();
    // The offset is applied after the reload, when the table has its rows for the restored tab.
    // Clearing the flag makes this happen once, so a later appearance leaves the user's own
    // scrolling alone.
    if (tableState_.isMaintainPosition) {
        tableView_->setContentOffset(tableState_.tableOffset);
        tableState_.isMaintainPosition = false;
    }
}

void SPXPostBrushTableViewController::reloadTable() {
    // The list holds section numbers of the headers built since the last reload. They mean nothing
    // for another tab, so it is emptied first and filled again as the headers are built.
    shownNewMarks_.clear();
    if (tableView_) tableView_->reloadData();
}

// ---- Tabs and new marks ----

void SPXPostBrushTableViewController::tapSectionMenu(const std::shared_ptr<Button>& button, std::int64_t section) {
    if (!deleteMenu_ || !button) return;
    // A second tap on the same header closes the menu.
    if (!deleteMenu_->isHidden()) {
        // The key is read before hiding and names the section the menu was opened for. A tap for
        // another section falls through and opens the menu there.
        const auto key = deleteMenu_->key();
        deleteMenu_->hideSectionMenuView();
        if (key == static_cast<std::uint32_t>(section)) return;
    }
    // The button sits inside the section header, so the menu is anchored to the whole header,
    // converted to the coordinates of the picker's view, where the menu lives.
    auto header = button->superview();
    const Rect anchor = header ? header->convertRect_toView(header->bounds(), view().get()) : Rect{};
    deleteMenu_->showSectionMenuView_key_button(anchor, static_cast<std::uint32_t>(section), button);
}

// Choosing the entry only asks the question; the history is cleared in the confirm action. The
// picker keeps the alert in lastAlert_, so that action holds the picker weakly to avoid a cycle.
void SPXPostBrushTableViewController::didSelectRow_atIndex_withKey(SPXSectionMenuView*, std::uint32_t, std::uint32_t key) {
    deleteMenu_->hideSectionMenuView();
    std::weak_ptr<SPXPostBrushTableViewController> weak =
        std::static_pointer_cast<SPXPostBrushTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), [] {},
        SPXLocalizedString("alert_clear_all"),
        [weak, key] {
            auto picker = weak.lock();
            if (!picker) return;
            // The history section ends unfolded.
            auto state = SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(picker->sectionTitleWithSectionId(key));
            // After the removal the history tab has no sections at all, so the unfolded flag shows
            // only once new brushes have been added to the history.
            TapsyTracker::didClickWithAreaId_action_documentId("cmr_sms", "openselect", state->sectionKey());
            state->setIsFolded(false);
            SPXPostBrushHistory::sharedHistory()->removeStyleHistory();
            picker->reloadTable();
        },
        true);
}

// Order matters here: recording the seen marks looks up section titles through tabIndex_, and the
// scroll offset is stored under it, so both must happen while it still names the tab being left.
void SPXPostBrushTableViewController::tabChanged() {
    if (deleteMenu_) deleteMenu_->hideSectionMenuView();
    hideCheckedSectionNewMark();
    updateAllCategoryNewMark();
    tabOffsets_[tabIndex_] = tableView_->contentOffset();
    tabIndex_ = tabMenu_->selectedSegmentIndex();
    if (tabIndex_ >= 0 && tabIndex_ < kTabCount) TapsyTracker::didClickWithAreaId_action("cmr_sls", kTabActions[tabIndex_]);
    reloadTable();
    // The offset is set after the reload, against the new tab's content. A tab not left before has
    // no entry and starts at the top.
    const auto kept = tabOffsets_.find(tabIndex_);
    tableView_->setContentOffset(kept == tabOffsets_.end() ? platform::graphics::Point{0, 0} : kept->second);
}

// Stores the running version in the state of each section whose mark was shown. The header code
// compares against that version, so the mark is gone when the header is next built; a mark already
// on screen is not removed here. The list is then emptied, so a second call does nothing.
void SPXPostBrushTableViewController::hideCheckedSectionNewMark() {
    if (shownNewMarks_.empty()) return;
    auto states = SPXBrushSectionStateManager::sharedObject();
    const std::string running = SPXSettings::getCurrentBundleShortVersion();
    for (auto section : shownNewMarks_) states->sectionStateInfoWithSectionKey(sectionTitleWithSectionId(section))->setCheckedVersion(running);
    shownNewMarks_.clear();
    states->saveSectionState();
}

void SPXPostBrushTableViewController::updateNewMarkStatus() {
    hideCheckedSectionNewMark();
    updateAllCategoryNewMark();
}

void SPXPostBrushTableViewController::didEnterBackgroundNotification() {
    updateNewMarkStatus();
    // Saved here as well because hideCheckedSectionNewMark returns before its own save when no
    // mark was shown, and folds may have changed all the same.
    SPXBrushSectionStateManager::sharedObject()->saveSectionState();
}

void SPXPostBrushTableViewController::updateAllCategoryNewMark() {
    // Catalogue tab numbers run one behind the strip's segments: catalogue tab 0 sets the badge of
    // segment 1, and 4 that of segment 5. Segment 0, the history, gets no badge.
    for (int tab = 0; tab + 1 < kTabCount; ++tab)
        tabMenu_->setNewMark_isShow(tab + 1, SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(tab, previousAppVersion_));
}

// ---- Sections ----

std::string SPXPostBrushTableViewController::sectionTitleWithSectionId(std::int64_t section) const {
    // The returned name serves both as the visible header text and as the key for the fold and
    // seen state, so changing a section's name also detaches it from its stored state.
    if (tabIndex_ == 0) return "History";
    return SPXPostBrushList::sharedInstance()->nameWithTab_withSection(tabIndex_ - 1, static_cast<int>(section)).value_or("History");
}

bool SPXPostBrushTableViewController::checkSectionFoldStatus(std::int64_t section) const {
    return SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(sectionTitleWithSectionId(section))->isFolded();
}

void SPXPostBrushTableViewController::tapSection(std::int64_t section) {
    if (deleteMenu_) deleteMenu_->hideSectionMenuView();
    const std::string key = sectionTitleWithSectionId(section);
    auto state = SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(key);
    // Recorded before the flag is flipped, so the action names what the tap does: a folded section
    // reports "openselect".
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_sms", state->isFolded() ? "openselect" : "closeselect", key);
    state->setIsFolded(!state->isFolded());
    reloadTable();
}

int SPXPostBrushTableViewController::brushesPerRow() const {
    const int n = tabIndex_ == 5 ? SPXPostRollerStampBrushCell::maxRepresentativeStamps() : SPXPostStampCell::maxRepresentativeStamps();
    // The result is used as a divisor for the row count, so it must not drop to 0 on a narrow
    // screen.
    return std::max(n, 1);
}

std::vector<std::shared_ptr<SPXCamBrush>> SPXPostBrushTableViewController::brushesOfSection(std::int64_t section) const {
    // The history is one flat list, so the section number is not looked at. For the catalogue an
    // unknown tab or section gives an empty list, which the row code turns into no rows.
    if (tabIndex_ == 0) return SPXPostBrushHistory::sharedHistory()->styleList();
    const auto* sections = SPXPostBrushList::sharedInstance()->arrayWithTab(tabIndex_ - 1);
    if (!sections || section < 0 || section >= static_cast<std::int64_t>(sections->size())) return {};
    return (*sections)[static_cast<std::size_t>(section)]->brushList();
}

std::optional<std::int64_t> SPXPostBrushTableViewController::numberOfSectionsInTableView(TableView&) {
    // An empty history has no section, so neither its header nor its menu button appears.
    if (tabIndex_ == 0) return SPXPostBrushHistory::sharedHistory()->styleList().empty() ? 0 : 1;
    const auto* sections = SPXPostBrushList::sharedInstance()->arrayWithTab(tabIndex_ - 1);
    return sections ? static_cast<std::int64_t>(sections->size()) : 0;
}

std::int64_t SPXPostBrushTableViewController::tableView_numberOfRowsInSection(TableView&, std::int64_t section) {
    // A folded section keeps one row, which shows its first brushes under the cover button.
    // Unfolded, the count is rounded up: 10 brushes at 4 a row give (10 + 3) / 4 = 3 rows.
    if (checkSectionFoldStatus(section)) return 1;
    const auto count = static_cast<std::int64_t>(brushesOfSection(section).size());
    const int n = brushesPerRow();
    return (count + n - 1) / n;
}

std::shared_ptr<TableViewCell> SPXPostBrushTableViewController::tableView_cellForRowAtIndexPath(TableView& table,
                                                                                                const IndexPath& indexPath) {
    // The choice of identifier must match the choice of class below, as a reused cell is taken
    // back by identifier alone.
    const char* identifier = tabIndex_ == 0 ? kHistoryCellID : tabIndex_ == 5 ? kRollerCellID : kBrushCellID;
    auto cell = std::dynamic_pointer_cast<SPXPostBrushCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        if (tabIndex_ == 0) cell = SPXPostBrushHistoryCell::create(TableViewCellStyle::Subtitle, identifier);
        else if (tabIndex_ == 5) cell = SPXPostRollerStampBrushCell::create(TableViewCellStyle::Subtitle, identifier);
        else cell = SPXPostBrushCell::create(TableViewCellStyle::Subtitle, identifier);
    }
    // Two casts are needed: first down from the base pointer to this class, then up to its cell
    // delegate interface.
    cell->setDelegate(std::static_pointer_cast<SPXPrimeTableViewCellDelegate>(
        std::static_pointer_cast<SPXPostBrushTableViewController>(shared_from_this())));
    const bool folded = checkSectionFoldStatus(indexPath.section());
    // Set on each pass, since a reused cell still carries the values of its former row. The tag is
    // how primeTableViewCell_didTapCoverButton learns which section to unfold.
    cell->coverButton()->setTag(indexPath.section());
    cell->coverButton()->setHidden(!folded);
    cell->fadeImageView()->setHidden(!folded);
    const auto brushes = brushesOfSection(indexPath.section());
    const int n = brushesPerRow();
    // Both bounds are clamped to the list. With 10 brushes and 4 a row, row 2 starts at 8 and
    // takes min(10 - 8, 4) = 2; a row beyond the end gets an empty slice.
    const std::size_t start = std::min(static_cast<std::size_t>(indexPath.row()) * n, brushes.size());
    const std::size_t length = std::min(brushes.size() - start, static_cast<std::size_t>(n));
    cell->updateCellWithBrushArray({brushes.begin() + static_cast<std::ptrdiff_t>(start),
                                    brushes.begin() + static_cast<std::ptrdiff_t>(start + length)});
    return cell;
}

std::optional<platform::graphics::CGFloat> SPXPostBrushTableViewController::tableView_heightForRowAtIndexPath(TableView&,
                                                                                                              const IndexPath&) {
    return SPXPostBrushCell::calcHeight();
}

std::optional<platform::graphics::CGFloat> SPXPostBrushTableViewController::tableView_heightForHeaderInSection(TableView&,
                                                                                                               std::int64_t) {
    return 37;
}

std::shared_ptr<View> SPXPostBrushTableViewController::tableView_viewForHeaderInSection(TableView& table, std::int64_t section) {
    const float W = table.bounds().size.width;
    auto header = std::make_shared<Button>(Rect{0, 0, W, 33});
    SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
    header->setTag(section);
    std::weak_ptr<SPXPostBrushTableViewController> weak =
        std::static_pointer_cast<SPXPostBrushTableViewController>(shared_from_this());
    header->addTarget_action_forControlEvents(
        weak, "tapSection:",
        [weak, section](Control&, Event*) {
            if (auto picker = weak.lock()) picker->tapSection(section);
        },
        kControlEventTouchUpInside);
    const std::string key = sectionTitleWithSectionId(section);
    auto title = std::make_shared<Label>(Rect{42, 0, W - 84, 33});
    title->setText(key);
    title->setFont(UIFontSPXAdditions::boldTextFontOfSize(12));
    title->setTextAlignment(TextAlignment::Center);
    // Lets a tap on the text reach the header button beneath, which folds the section.
    title->setUserInteractionEnabled(false);
    SPXSkinManager::setCommonSectionHeaderLabel(title);
    header->addSubview(title);
    auto fold = std::make_shared<ImageView>(Rect{(W - 10) / 2, 24, 10, 6});
    fold->setTag(99);
    SPXSkinManager::setCommonSectionFoldIcon_isFolded(fold, checkSectionFoldStatus(section));
    header->addSubview(fold);
    if (tabIndex_ == 0) {
        auto more = std::make_shared<Button>(Rect{W - 43, 4, 42, 29});
        SPXSkinManager::setCommonButtonSectionMenu(more);
        // The action is stored in the button itself, so capturing the button strongly would make
        // it own itself and never be freed. tapSectionMenu accepts the null that a failed lock
        // gives.
        std::weak_ptr<Button> weakMore = more;
        more->addTarget_action_forControlEvents(
            weak, "tapSectionMenu:",
            [weak, weakMore, section](Control&, Event*) {
                if (auto picker = weak.lock()) picker->tapSectionMenu(weakMore.lock(), section);
            },
            kControlEventTouchDown);
        header->addSubview(more);
    }
    // A section shipped since the previous version, not yet seen in this one.
    if (tabIndex_ != 0 && previousAppVersion_) {
        const auto* sections = SPXPostBrushList::sharedInstance()->arrayWithTab(tabIndex_ - 1);
        if (sections && section < static_cast<std::int64_t>(sections->size())) {
            const auto& entry = (*sections)[static_cast<std::size_t>(section)];
            const auto state = SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(key);
            // Both conditions are needed: the section is newer than the previous version, and its
            // mark has not been recorded as seen under the running one.
            if (NSStringSPXAdditions::compareVersion(entry->deployedVersion(), *previousAppVersion_) > 0 &&
                state->checkedVersion() != SPXSettings::getCurrentBundleShortVersion()) {
                auto mark = std::make_shared<ImageView>(Rect{0, 0, 21, 21});
                mark->setTag(section);
                SPXSkinManager::setCommonTableViewNewmarkSection(mark);
                header->addSubview(mark);
                // The table may ask for the same header again while scrolling, so a section is
                // listed only once.
                if (std::find(shownNewMarks_.begin(), shownNewMarks_.end(), section) == shownNewMarks_.end())
                    shownNewMarks_.push_back(section);
            }
        }
    }
    return header;
}

// ---- Rows ----

void SPXPostBrushTableViewController::primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, Button& button) {
    auto row = dynamic_cast<SPXPostBrushCell*>(&cell);
    // Cells of the three kinds all arrive here; the brush comes from the row's own mapping of
    // buttons, so no index has to be worked out from the tab.
    if (row) finishWithBrush(row->brushFromButton(button));
}

void SPXPostBrushTableViewController::primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell&, Button& button) {
    tapSection(button.tag());
}

void SPXPostBrushTableViewController::primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell,
                                                                                   Button& button,
                                                                                   GestureRecognizer& gesture) {
    auto row = dynamic_cast<SPXPostBrushHistoryCell*>(&cell);
    // A long press reports further states after Began, and reacting to those would raise the
    // question again. The cast limits deletion to rows of the history tab.
    if (!row || gesture.state() != GestureRecognizerState::Began) return;
    // The brush is looked up now and kept by the confirm action, because the cell may be showing
    // other brushes by the time the user answers. The removal goes ahead even if the picker is
    // gone; only the reload needs it.
    auto brush = row->brushFromButton(button);
    std::weak_ptr<SPXPostBrushTableViewController> weak =
        std::static_pointer_cast<SPXPostBrushTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this History?"), SPXLocalizedString("alert_cancel"), [] {},
        SPXLocalizedString("alert_delete"),
        [weak, brush] {
            SPXPostBrushHistory::sharedHistory()->removeBrush(brush);
            if (auto picker = weak.lock(); picker && brush) picker->reloadTable();
        },
        true);
}

// ---- Finishing ----

void SPXPostBrushTableViewController::cancelButtonAction() {
    TapsyTracker::didClickWithAreaId_action("cmr_sls", "cancelbutton");
    // The marks must be recorded before the delegate is told, as it may dismiss the picker in
    // response. The separate save covers fold changes when no mark was shown.
    hideCheckedSectionNewMark();
    SPXBrushSectionStateManager::sharedObject()->saveSectionState();
    finishWithBrush(nullptr);
}

// A null brush means the picker was closed: the delegate still gets both calls, but no selection
// is recorded. Without a delegate nothing happens, statistics included.
void SPXPostBrushTableViewController::finishWithBrush(const std::shared_ptr<SPXCamBrush>& brush) {
    // The local strong pointer keeps the delegate alive through both calls, since the picker
    // itself holds it only weakly.
    auto target = delegate();
    if (!target) return;
    SPXBrushTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = tableView_ ? tableView_->contentOffset() : platform::graphics::Point{0, 0};
    state.selectedTabIndex = tabIndex_;
    target->postBrushTableViewController_didFinishWithTableState(*this, state);
    target->postBrushTableViewController_didFinishWithBrush(*this, brush);
    if (brush) {
        // Brushes without a statistics name are still delivered to the delegate; they are just not
        // counted.
        if (auto name = statisticsName(brush->brushID())) TapsyTracker::didClickWithAreaId_action_documentId("cmr_sts", "select", *name);
    }
}
