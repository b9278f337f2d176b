/*
 * Shows frame packs in tabbed tables and reports the chosen frame to a delegate. The tab index and
 * tableView_ together decide what currentTable returns, with the shop's table coming from its own
 * controller; selectTab changes both and is the path for opening and for tab taps, while
 * moveToSection looks a pack up across the catalogue tabs. A tapped thumbnail opens a preview that
 * remembers its position and hands it back when the frame is applied. The state given at creation
 * sets the opening tab and menu offset, and the destructor sends out a new one.
 */
#include "frames/SPXPostFrameTableViewController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "frames/SPXFrameShopController.h"
#include "frames/SPXFrameTableViewCell.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXPostShopContainer.h"
#include "ui/SPXSegmentedControl.h"

using platform::graphics::Point;

namespace {
// Place 2 has no name here, so no category string can lead to the unused tab.
constexpr std::array<std::pair<const char*, std::int32_t>, 6> kCategoryTabs = {{
    {"HISTORY", SPXFrameTabIndexHistory},
    {"SHOP", SPXFrameTabIndexShop},
    {"SPONSOR", SPXFrameTabIndexSponsor},
    {"SIMPLE", SPXFrameTabIndexSimple},
    {"PATTERN", SPXFrameTabIndexPattern},
    {"SHAPE", SPXFrameTabIndexShape},
}};
// With seven places, a 320-point screen would leave 45.7 points for each, so they take 49 and the
// menu becomes 343 wide and scrolls by 23. At 375 points each gets 53.6 and nothing scrolls.
constexpr float kMinimumTabWidth = 49;

// The tab menu's icons and click actions, by tab; the unused place 2 has none.
constexpr std::array<const char*, 7> kTabIcons = {"category_icon_history", "category_icon_shop", nullptr,
                                                   "category_icon_sponsor", "category_icon_simple",
                                                   "category_icon_pattern", "category_icon_shape"};
// Both arrays are indexed by the tab number, so their order has to follow the tab constants; a
// null entry here stands for a place with no click to log.
constexpr std::array<const char*, 7> kTabActions = {"history", "shop", nullptr, "sponsor", "simple", "pattern", "shape"};

bool isCatalogueTab(std::int32_t tab) { return tab >= SPXFrameTabIndexSponsor && tab <= SPXFrameTabIndexShape; }
// Screens tab numbers from a restored state: the unused place and numbers outside the menu give
// false.
bool hasTable(std::int32_t tab) { return tab == SPXFrameTabIndexHistory || tab == SPXFrameTabIndexShop || isCatalogueTab(tab); }
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

// ---- Class operations ----

std::int32_t SPXPostFrameTableViewController::frameTabIndexFromCategoryString(const std::string& category) {
    for (const auto& [name, tab] : kCategoryTabs)
        if (category == name) return tab;
    // The names are compared exactly, case included; an unknown or empty one falls back to the
    // shop.
    return SPXFrameTabIndexShop;
}

// 23 is what a 343-point menu hides on a 320-point screen, so this offset brings the last tab
// fully into view there.
Point SPXPostFrameTableViewController::getMenuScrollOffsetFromCategoryString(const std::string& category) {
    return category == "SHAPE" ? Point{23, 0} : Point{0, 0};
}

float SPXPostFrameTableViewController::categoryTabWidthForWidth(float screenWidth) {
    return std::max(screenWidth / kTabCount, kMinimumTabWidth);
}

float SPXPostFrameTableViewController::tabMenuContentWidthForWidth(float screenWidth) {
    const float tab = categoryTabWidthForWidth(screenWidth);
    // The exact float comparison works because std::max hands back the constant itself when it
    // wins. A 343-point screen gives 49 by division too, and both branches then yield 343.
    return tab == kMinimumTabWidth ? tab * kTabCount : screenWidth;
}

// A restored tab counts just when the state asks to keep its position and the tab has a table; a
// saved 2, for example, opens the shop.
std::int32_t SPXPostFrameTableViewController::openingTabForState(const SPXFrameTableState& state) {
    if (!state.isMaintainPosition || !hasTable(state.selectedTabIndex)) return SPXFrameTabIndexShop;
    return state.selectedTabIndex;
}

// A state that doesn't keep its position has its offset returned untouched; otherwise the offset
// is moved so that the opening tab's right edge is visible. On a 320-point screen tab 6 ends at 7
// * 49 = 343, which gives 23, while tab 5 ends at 294 and keeps the saved offset.
Point SPXPostFrameTableViewController::openingMenuOffsetForState(const SPXFrameTableState& state, float screenWidth) {
    if (!state.isMaintainPosition) return state.scrollOffset;
    Point offset = state.scrollOffset;
    const float end = categoryTabWidthForWidth(screenWidth) * static_cast<float>(openingTabForState(state) + 1);
    if (end > screenWidth) offset.x = end - screenWidth;
    // Offsets from an older or foreign state stay within the menu's scroll range.
    const float range = std::max(0.0f, tabMenuContentWidthForWidth(screenWidth) - screenWidth);
    offset.x = std::clamp(offset.x, 0.0f, range);
    offset.y = 0;
    return offset;
}

// selectedSection is a zero-based position, and 0 or less gives no target. The plain jump stops
// one pack short so that the animated call has a visible step left: position 5 gives 4 first, then
// 5.
std::optional<std::int64_t> SPXPostFrameTableViewController::scrollTargetForSelectedSection(std::int32_t selectedSection,
                                                                                           bool animated) {
    if (selectedSection < 1) return std::nullopt;
    return animated ? selectedSection : selectedSection - 1;
}

SPXFrameTableState SPXPostFrameTableViewController::savedTableState(std::int32_t tab, Point tableOffset, Point menuOffset,
                                                                    float menuContentWidth, float screenWidth) {
    SPXFrameTableState state;
    state.isMaintainPosition = true;
    state.tableOffset = tableOffset;
    state.scrollOffset = menuOffset;
    // The zero is applied last, so a menu that fits ends at 0 (375 - 375) and so does a
    // pulled-back offset of -10. With 343 points of content on a 320-point screen, an offset of 40
    // is cut to 23.
    state.scrollOffset.x = std::max(0.0f, std::min(menuOffset.x, menuContentWidth - screenWidth));
    state.selectedTabIndex = tab;
    state.selectedSection = 0;
    state.selectedSectionId = 0;
    return state;
}

// ---- Creation and release ----

std::shared_ptr<SPXPostFrameTableViewController> SPXPostFrameTableViewController::create(
    const std::optional<SPXFrameTableState>& tableState, std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate) {
    auto list = std::make_shared<SPXPostFrameTableViewController>(tableState);
    list->setDelegate(std::move(delegate));
    return list;
}

SPXPostFrameTableViewController::SPXPostFrameTableViewController(const std::optional<SPXFrameTableState>& tableState)
    : tableState_(tableState.value_or(SPXFrameTableState{})) {
    // The offset is worked out from the state as received, with the same opening tab as the next
    // line. No tables are made yet: shared_from_this can't be used in a constructor, so that waits
    // for viewDidLoad.
    tableState_.scrollOffset = openingMenuOffsetForState(tableState_, portraitWidth());
    tabIndex_ = openingTabForState(tableState_);
}

// Saves first, while the delegate and the tables are still there to ask. The delegates are then
// cleared so that tables or the shop controller, if something else still holds them, don't call
// into a destroyed list.
SPXPostFrameTableViewController::~SPXPostFrameTableViewController() {
    saveTableState();
    SPXRemoteDecoPreLoader::sharedPreLoader()->emptyPool();
    delegate_.reset();
    for (auto& [tab, table] : frameTableViews_)
        if (table) table->setEventDelegate({});
    if (frameShopController_) frameShopController_->setDelegate(nullptr);
}

// Does nothing when the delegate is gone or doesn't take table states. It runs in the destructor,
// so this goes out as a plain pointer that is good for the length of the call; no shared pointer
// can be made from it any more.
void SPXPostFrameTableViewController::saveTableState() {
    auto target = delegate_.lock();
    if (!target || !target->respondsToDidFinishWithTableState()) return;
    const auto table = currentTable();
    const Point tableOffset = table ? table->contentOffset() : Point{0, 0};
    const float width = portraitWidth();
    target->postFrameTableViewController_didFinishWithTableState(
        this, savedTableState(tabIndex_, tableOffset, tableState_.scrollOffset, tabMenuContentWidthForWidth(width), width));
}

// ---- View ----

void SPXPostFrameTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    SPXSkinManager::setCommonTableViewBackground(view());
    // Parts and thumbnails fetched for the list and its preview are kept in this scope.
    TQDiskCache::sharedDiskCache()->addScope(std::string("TQURLImage/Frame"));
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());

    if (auto item = navigationItem())
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
            *item, weakSelf, "tapCancelButton:",
            [weakSelf](platform::ui::Control&, platform::ui::Event*) {
                if (auto list = weakSelf.lock()) list->tapCancelButton();
            },
            77);

    const float width = portraitWidth();
    const float tabWidth = categoryTabWidthForWidth(width);
    tabMenu_ = SPXSegmentedControl::create(platform::ui::Rect(0, 0, width, kTabMenuHeight));
    tabMenu_->setNumberOfSegments(kTabCount);
    tabMenu_->setSegmentedControlButtonFrameValid(true);
    tabMenu_->scrollMenuView()->setContentSize(platform::graphics::Size(tabMenuContentWidthForWidth(width), kTabMenuHeight));
    SPXSkinManager::setCommonTableViewCategoryBackground(tabMenu_);
    tabMenu_->addTarget_action_forControlEvents(
        weakSelf, "tabChanged:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto list = weakSelf.lock()) list->tabChanged();
        },
        platform::ui::kControlEventValueChanged);
    view()->addSubview(tabMenu_);
    auto line = std::make_shared<platform::ui::View>(platform::ui::Rect(0, kTabMenuHeight - 0.5f, width, 0.5f));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    tabMenu_->addSubview(line);
    tabMenu_->sendSubviewToBack(line);
    for (int tab = 0; tab < kTabCount; ++tab) {
        auto button = tabMenu_->buttonAtSegmentIndex(static_cast<std::size_t>(tab));
        if (!button) continue;
        button->setFrame(platform::ui::Rect(static_cast<float>(tab) * tabWidth, 0.5f, tabWidth, kTabMenuHeight));
        const char* icon = kTabIcons[static_cast<std::size_t>(tab)];
        if (icon)
            SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::string(icon));
        else
            button->setEnabled(false);  // the unused place stays empty
    }
    // The indicators of new marks scrolled out of sight at the menu's ends.
    const auto indicator = [&](const platform::ui::Rect& frame, float markX, auto action) {
        auto button = std::make_shared<platform::ui::Button>(frame);
        auto mark = std::make_shared<platform::ui::ImageView>(platform::ui::Rect(markX, 0, 12, 12));
        SPXSkinManager::setCommonTableViewNewmarkSection(mark);
        button->addSubview(mark);
        button->setHidden(true);
        button->addTarget_action_forControlEvents(
            weakSelf, "handleNewmarkShowingButton:",
            [weakSelf, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto list = weakSelf.lock()) action(*list);
            },
            platform::ui::kControlEventTouchUpInside);
        // The indicators go on the menu itself and not in its scroll view, so they stay at the
        // ends while the tabs move.
        tabMenu_->addSubview(button);
        return button;
    };
    newmarkShowingLeftButton_ = indicator(platform::ui::Rect(0, 0, 25, kTabMenuHeight), 0,
                                          [](SPXPostFrameTableViewController& list) { list.handleNewmarkShowingLeftButton(); });
    newmarkShowingRightButton_ = indicator(platform::ui::Rect(width - 25, 0, 25, kTabMenuHeight), 4,
                                           [](SPXPostFrameTableViewController& list) { list.handleNewmarkShowingRightButton(); });
    tabMenu_->scrollMenuView()->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(weakSelf.lock()));
    // No event here: tabChanged would log a click nobody made and select a tab before the shop
    // controller exists.
    tabMenu_->setSelectedSegmentIndexWithNoEvent(tabIndex_);
    tabMenu_->scrollMenuView()->setContentOffset(tableState_.scrollOffset);
    setupNavigationBar();
    // Made before selectTab, because currentTable finds the shop's table through this controller;
    // without it the shop tab would open with nothing to show.
    frameShopController_ = SPXFrameShopController::initWithDelegate_andViewController(
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this()),
        std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()));
    frameShopController_->tableView()->setHidden(true);
    frameShopController_->tableView()->setNewMarkListener([weakSelf](std::int64_t row) {
        if (auto list = weakSelf.lock()) list->markSectionForNewMark(row);
    });
    setupSectionMenus();
    setupLoadingCover();
    selectTab(tabIndex_);

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The download manager posts status changes from its own threads: the table reloads on the
    // main queue.
    loadObservers_.push_back(center.addObserver("ZipChangeDownloadStatusNotification", nullptr,
                                                [weakSelf](const platform::foundation::Notification&) {
                                                    // The weak pointer is locked on the main queue and
                                                    // not on the posting thread, so this handler can't
                                                    // leave that thread holding the last reference and
                                                    // running the destructor.
                                                    platform::dispatch::RunLoop::main().post([weakSelf] {
                                                        if (auto list = weakSelf.lock()) list->reloadCurrentTable();
                                                    });
                                                }));
    loadObservers_.push_back(center.addObserver("ZipDownloadCompleteNotification", nullptr,
                                                [weakSelf](const platform::foundation::Notification& note) {
                                                    if (auto list = weakSelf.lock()) list->downloadCompleteNotification(note.userInfo);
                                                }));
    showLoadingCover(true);
    isFirstLaunch_ = true;
}

void SPXPostFrameTableViewController::tabChanged() {
    if (!tabMenu_) return;
    hideSectionMenus();
    // Runs before selectTab, while tabIndex_ still names the tab being left, whose packs have been
    // seen.
    updateNewMarkStatus();
    const std::int32_t tab = tabMenu_->selectedSegmentIndex();
    if (tab >= 0 && tab < kTabCount && kTabActions[static_cast<std::size_t>(tab)])
        TapsyTracker::didClickWithAreaId_action("cmr_fsm", kTabActions[static_cast<std::size_t>(tab)]);
    selectTab(tab);
    checkNullCategory();
    auto reachability = SPXReachability::sharedSPXReachability();
    // A connection leaves the error view alone here and logs the overview on a later pass of the
    // main queue. Offline, the error appears just when there is nothing local to list: the history
    // tab or catalogue data already loaded hides it.
    if (reachability && reachability->m_connect()) {
        std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
            std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
        platform::dispatch::DispatchQueue::main()->async([weakSelf] {
            if (auto list = weakSelf.lock()) list->sendCategoryOverviewLog();
        });
    } else if (tab == SPXFrameTabIndexHistory || SPXPostDecoList::sharedObject()->isFrameDataLoaded()) {
        showListErrorView(false);
    } else {
        showListErrorView(true);
    }
}

void SPXPostFrameTableViewController::scrollToTopWithAnimation(bool animated) {
    const auto target = scrollTargetForSelectedSection(tableState_.selectedSection, animated);
    if (!target) return;
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    // The target is fixed now but the table is looked up when the block runs. The main queue keeps
    // order, so moveToSection's jump is carried out before its animated scroll.
    platform::dispatch::DispatchQueue::main()->async([weakSelf, target, animated] {
        auto list = weakSelf.lock();
        auto table = list ? list->currentTable() : nullptr;
        if (!table) return;
        // The shop lists its packs as rows of one section.
        const bool shop = list->tabIndex_ == SPXFrameTabIndexShop;
        const auto count = shop ? table->numberOfRowsInSection(0) : table->numberOfSections();
        // The list may be shorter by the time the block runs: target 5 needs at least 6 entries,
        // otherwise the scroll is dropped.
        if (*target >= count) return;
        const auto path = shop ? platform::ui::IndexPath::indexPathForRow_inSection(*target, 0)
                               : platform::ui::IndexPath::indexPathForRow_inSection(0, *target);
        table->scrollToRowAtIndexPath_atScrollPosition_animated(path, platform::ui::TableViewScrollPosition::Top, animated);
    });
}

// ---- Tabs and tables ----

std::shared_ptr<SPXGeneralFrameTableView> SPXPostFrameTableViewController::getTableView(std::int32_t tab) {
    // Tested before the map is touched, as operator[] would add an empty entry for the shop or an
    // unused number.
    if (!isCatalogueTab(tab) && tab != SPXFrameTabIndexHistory) return nullptr;
    // Built on first request and then reused; a new table starts hidden, and the caller decides
    // when to show it.
    auto& table = frameTableViews_[tab];
    if (!table) {
        const auto bounds = view()->bounds();
        const platform::ui::Rect frame(bounds.origin.x, kTabMenuHeight, bounds.size.width, bounds.size.height - kTabMenuHeight);
        if (tab == SPXFrameTabIndexHistory) {
            auto history = SPXHistoryFrameTableView::create(frame);
            history->setFrameDelegate(std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this()));
            table = history;
        } else {
            // Table categories are counted one below the tabs, so tab 3 shows category 2;
            // getFrameSection makes the same shift.
            table = SPXGeneralFrameTableView::create(frame, static_cast<unsigned>(tab - 1));
        }
        table->setEventDelegate(std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this()));
        table->setHidden(true);
        view()->addSubview(table);
    }
    return table;
}

void SPXPostFrameTableViewController::selectTab(std::int32_t tab) {
    hideSectionMenus();
    // Has to come before the next two lines, since currentTable still needs the old tabIndex_ and
    // tableView_ to find what is on screen.
    if (auto shown = currentTable()) shown->setHidden(true);
    tabIndex_ = tab;
    tableView_ = getTableView(tab);
    if (tabMenu_ && tabMenu_->selectedSegmentIndex() != tab) tabMenu_->setSelectedSegmentIndexWithNoEvent(tab);
    auto table = currentTable();
    if (!table) {
        updateNavigationItem();
        return;
    }
    const auto bounds = view()->bounds();
    // Undoes the shift that an open preview gives the table, and follows the view's present size.
    table->setFrame(platform::ui::Rect(bounds.origin.x, kTabMenuHeight, bounds.size.width, bounds.size.height - kTabMenuHeight));
    // Expired packs leave the shared list before the reload, so the table isn't filled with them.
    SPXPostDecoList::sharedObject()->removeExpiredFrameSection();
    table->setHidden(false);
    table->reloadData();
    updateNavigationItem();
}

// selectTab leaves tableView_ null on the shop tab, whose table belongs to the shop controller.
// Null comes back when neither is there, so callers test for it.
std::shared_ptr<platform::ui::TableView> SPXPostFrameTableViewController::currentTable() const {
    if (tabIndex_ == SPXFrameTabIndexShop && frameShopController_) return frameShopController_->tableView();
    return tableView_;
}

std::vector<std::shared_ptr<SPXCamFrameSection>> SPXPostFrameTableViewController::currentSectionList() const {
    if (tabIndex_ == SPXFrameTabIndexShop && frameShopController_) return frameShopController_->tableView()->frameSectionList();
    return tableView_ ? tableView_->frameSectionList() : std::vector<std::shared_ptr<SPXCamFrameSection>>{};
}

void SPXPostFrameTableViewController::didSelectFrameProduct_fromBanner(const std::shared_ptr<SPXCamFrameSection>& section,
                                                                      bool fromBanner) {
    if (fromBanner && section)
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_fsc", "promotion", std::to_string(section->sectionId));
    didSelectSection(section);
}

void SPXPostFrameTableViewController::reloadCurrentTable() {
    if (auto table = currentTable()) table->reloadData();
}

// section is a position in the current list, not a pack id. With a table on screen its own list
// answers, so the result matches the rows the user sees; a position outside it gives null. Without
// one, the history has nothing to offer and other tabs ask the catalogue.
std::shared_ptr<SPXCamFrameSection> SPXPostFrameTableViewController::getFrameSection(std::int64_t section) {
    if (tableView_) {
        const auto& packs = tableView_->frameSectionList();
        if (section < 0 || static_cast<std::size_t>(section) >= packs.size()) return nullptr;
        return packs[static_cast<std::size_t>(section)];
    }
    if (tabIndex_ == SPXFrameTabIndexHistory) return nullptr;
    return SPXPostDecoList::sharedObject()->sectionV4WithFrameCategory_WithSection(tabIndex_ - 1, static_cast<int>(section));
}

// Switches to the table if it holds the pack with this id and reports whether it did. A miss
// leaves the visible table on screen, so moveToSection can try one tab after another.
bool SPXPostFrameTableViewController::changeTableWithSection_inTableView(std::int64_t sectionId,
                                                                        const std::shared_ptr<SPXGeneralFrameTableView>& table) {
    table->updateTableList();
    const auto& packs = table->frameSectionList();
    const auto at = std::find_if(packs.begin(), packs.end(), [&](const auto& pack) { return pack && pack->sectionId == sectionId; });
    if (at == packs.end()) return false;
    // The caller changes tabIndex_ after this returns; until then currentTable still finds the old
    // table, the shop's included.
    if (auto shown = currentTable()) shown->setHidden(true);
    tableView_ = table;
    tableView_->reloadData();
    tableView_->setHidden(false);
    updateNavigationItem();
    tableState_.selectedSection = static_cast<std::int32_t>(at - packs.begin());
    return true;
}

// Looks through the catalogue tabs from sponsor to shape and stops at the first that lists the
// pack. Tables not yet opened are built along the way. The history and shop tabs aren't searched,
// and without a match tabIndex_ stays as it was.
bool SPXPostFrameTableViewController::moveToSection(std::int64_t sectionId) {
    // From the stamp side of the picker the frame list comes forward first.
    auto navigation = navigationController();
    if (navigation && navigation->view()->isHidden())
        if (auto picker = std::dynamic_pointer_cast<SPXPostShopContainer>(navigation->parentViewController()))
            picker->tapFrameListButton(nullptr);
    bool found = false;
    for (std::int32_t tab = SPXFrameTabIndexSponsor; tab <= SPXFrameTabIndexShape && !found; ++tab) {
        if (changeTableWithSection_inTableView(sectionId, getTableView(tab))) {
            tabIndex_ = tab;
            found = true;
        }
    }
    tableState_.scrollOffset = found && tabIndex_ == SPXFrameTabIndexShape ? Point{23, 0} : Point{0, 0};
    if (tabMenu_) {
        tabMenu_->scrollMenuView()->setContentOffset(tableState_.scrollOffset);
        tabMenu_->setSelectedSegmentIndexWithNoEvent(tabIndex_);
    }
    if (isViewLoaded()) checkNullCategory();
    // Two queued scrolls: a jump to just before the pack, then a short glide onto it, so a distant
    // pack isn't reached through a long animation.
    scrollToTopWithAnimation(false);
    scrollToTopWithAnimation(true);
    return found;
}

// ---- Results ----

void SPXPostFrameTableViewController::finishWithFrame_posInfo(const std::shared_ptr<SPXCamFrameV4>& frame,
                                                              const SPXFramePositionInfo& position) {
    // A null frame stands for leaving without a choice, as tapCancelButton sends it.
    if (auto target = delegate_.lock())
        target->postFrameTableViewController_didFinishWithFrame_positionInfo(this, frame, position.categoryIndex,
                                                                              position.sectionIndex, position.columnIndex);
}

void SPXPostFrameTableViewController::tapCancelButton() {
    SPXActivityHUD::dismiss();
    TapsyTracker::didClickWithAreaId_action("cmr_fsm", "closebutton");
    // The packs seen on the last tab are no longer new.
    updateNewMarkStatus();
    // Saved after the marks are updated, so the packs just seen are stored as seen.
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
    finishWithFrame_posInfo(nullptr, SPXFramePositionInfo{});
}

// ---- Table events ----

void SPXPostFrameTableViewController::frameCell_didTapFrameThumbnail(SPXFrameTableViewCell& cell, Button& button) {
    hideSectionMenus();
    auto frame = cell.frameFromButton(button);
    if (!frame) return;  // an empty slot
    if (tabIndex_ == SPXFrameTabIndexHistory && deleteExpiredFrameHistory(frame)) return;
    // One preview serves repeated taps: it stays in the member until hideFramePreviewWithAnimation
    // lets go of it, and a later tap just gives it another frame.
    if (!previewController_) {
        previewController_ = std::make_shared<SPXFramePreviewController>();
        previewController_->setDelegate(std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this()));
        // The panel slides down over the whole screen's top: the list's parent (its navigation
        // controller) holds it; a list shown alone holds it itself.
        auto parent = parentViewController();
        if (!parent) parent = std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
        UIViewControllerSPXAdditions::containerAddChildViewController(*parent, previewController_);
    }
    previewController_->view()->setHidden(false);
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_frm", "previewselect", frame->name.value_or(""));
    // The position is stored on the preview because the frame is applied later, and
    // framePreviewControllerDelegate_didApplyFrame reads it back from there.
    previewController_->framePositionTab = tabIndex_;
    previewController_->framePositionSection = cell.sectionId();
    // The row's start plus the place in the row: baseIndex 8 and button 2 give column 10.
    previewController_->framePositionColumn = cell.baseIndex + cell.indexOfButton(button);
    previewController_->setPreviewImageOfFrame_withFrameRatio_stagePhotoView(frame, frameRatio, stagePhotoView);
}

void SPXPostFrameTableViewController::hideFramePreviewWithAnimation(bool animated) {
    if (!previewController_) return;
    // The local pointer keeps the preview alive for the animation blocks, while the cleared member
    // makes a second call return at once and lets a new tap build a new preview.
    auto preview = previewController_;
    previewController_.reset();
    const auto bounds = view()->bounds();
    const auto table = currentTable();
    // Holds on to the table shown now, so the right one is resized even if the tab changes while
    // the animation runs.
    const auto tableFrame = [table, bounds] {
        if (!table) return;
        auto frame = table->frame();
        frame.origin.y = kTabMenuHeight;
        frame.size.height = bounds.size.height - kTabMenuHeight;
        table->setFrame(frame);
    };
    const auto remove = [preview] {
        if (auto parent = preview->parentViewController())
            UIViewControllerSPXAdditions::containerRemoveChildViewController(*parent, preview);
        else
            preview->view()->removeFromSuperview();
    };
    if (!animated) {
        tableFrame();
        remove();
        return;
    }
    // The table grows back while the panel slides up under the tab menu, its last 88 points in a
    // second step (the entrance in reverse), then the panel goes.
    auto panel = preview->framePreview() ? preview->framePreview() : preview->view();
    const auto slide = [panel](float by) {
        auto frame = panel->frame();
        frame.origin.y -= by;
        panel->setFrame(frame);
    };
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, platform::ui::kViewAnimationOptionCurveLinear,
        [tableFrame, slide, panel] {
            tableFrame();
            // A 300-point panel moves up by 212 here and by 88 in the next step, 300 in all, its
            // full height.
            slide(panel->frame().size.height - 88);
        },
        [remove, slide](bool) {
            // Starts in the completion of the first step, and the preview is removed in the
            // completion of this one; removing it sooner would cut the slide short.
            platform::ui::View::animateWithDuration_delay_options_animations_completion(
                0.15, 0, platform::ui::kViewAnimationOptionCurveLinear, [slide] { slide(88); }, [remove](bool) { remove(); });
        });
}

void SPXPostFrameTableViewController::framePreviewControllerDelegateDidHideFramePreview(SPXFramePreviewController&) {
    hideSectionMenus();
    hideFramePreviewWithAnimation(true);
}

void SPXPostFrameTableViewController::framePreviewControllerDelegateDidHappenNetworkError(SPXFramePreviewController&) {
    // The list stays and says so; the preview shows what it had.
    showNetworkErrorView();
}

void SPXPostFrameTableViewController::framePreviewControllerDelegateDidAnimateFramePreview(SPXFramePreviewController&) {
    // 92 points of the table's top stay under the panel.
    auto table = currentTable();
    if (!table) return;
    auto frame = table->frame();
    // The height below fits this top edge when kTabMenuHeight is 44, as 44 + 92 = 136. A 480-point
    // view then gives a height of 344, and the table still ends at 480.
    frame.origin.y = 136;
    frame.size.height = view()->bounds().size.height - kTabMenuHeight - 92;
    table->setFrame(frame);
}

void SPXPostFrameTableViewController::framePreviewControllerDelegate_didApplyFrame(SPXFramePreviewController& panel,
                                                                                 const std::shared_ptr<SPXCamFrameV4>& frame) {
    finishWithFrame_posInfo(frame, SPXFramePositionInfo{panel.framePositionTab, panel.framePositionSection,
                                                        panel.framePositionColumn});
}

void SPXPostFrameTableViewController::frameCell_didTapDownloadButton(SPXFrameTableViewCell& cell, Button&) {
    cell.setHighlighted_animated(false, false);
    std::int64_t section = cell.sectionId();
    // The table's present index path wins over the number stored in the cell, which remains the
    // fallback when the table gives no path for the cell or there is no table.
    if (tableView_)
        if (const auto path = tableView_->indexPathForCell(&cell)) section = path->section();
    auto pack = getFrameSection(section);
    if (!pack) return;
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fsc", "select", std::to_string(pack->sectionId));
    didSelectSection(pack);
}
