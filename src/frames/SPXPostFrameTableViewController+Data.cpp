// The frame list's data: the catalogue loaded at each appearance, the overview request and its
// loading cover, the list error view, empty placeholder and network panel, reachability and the
// application's background and foreground, finished downloads, confirmed expiries, the storage
// alert, the category click events and the new marks of tabs and packs.
#include <filesystem>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "frames/SPXFrameShopController.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXPostShopContainer.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXSegmentedControl.h"

using platform::ui::Rect;

namespace {
// Without a shared reachability object the network counts as absent.
bool isReachable() {
    auto reachability = SPXReachability::sharedSPXReachability();
    return reachability && reachability->m_connect();
}

// A range test, so it depends on the order of the tab constants between Sponsor and Shape.
bool isCatalogueTab(std::int32_t tab) { return tab >= SPXFrameTabIndexSponsor && tab <= SPXFrameTabIndexShape; }

// Catalogue indexes run one below the tab indexes: tab 3 reads category 2. Tab 2 and the tabs
// before the shop have no category and give null, which callers must expect.
std::shared_ptr<SPXCamFrameCategory> categoryOfTab(std::int32_t tab) {
    if (tab < SPXFrameTabIndexShop || tab == 2) return nullptr;
    return SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(tab - 1);
}

float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

Rect SPXPostFrameTableViewController::tableFrame() {
    const auto b = view()->bounds();
    return Rect(b.origin.x, kTabMenuHeight, b.size.width, b.size.height - kTabMenuHeight);
}

// ---- Status views ----

void SPXPostFrameTableViewController::setupLoadingCover() {
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    // Starts one menu height down and is two menu heights shorter than the portrait screen, so in
    // a view as tall as the screen it ends one menu height above the bottom.
    indicatorView_ = std::make_shared<platform::ui::ImageView>(Rect(0, kTabMenuHeight, screen.width, screen.height - 2 * kTabMenuHeight));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    indicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    const auto size = indicator_->frame().size;
    indicator_->setFrame(Rect((indicatorView_->frame().size.width - size.width) / 2,
                              (indicatorView_->frame().size.height - size.height) / 2, size.width, size.height));
    indicatorView_->addSubview(indicator_);
    view()->addSubview(indicatorView_);
}

void SPXPostFrameTableViewController::showLoadingCover(bool show) {
    // The cover and its spinner are made together in setupLoadingCover, so this one test covers
    // both; before that setup the call does nothing.
    if (!indicatorView_) return;
    if (show) {
        // Raised at each showing, because the status views bring themselves to the front as well
        // and may lie above the cover by now.
        view()->bringSubviewToFront(indicatorView_);
        indicatorView_->setHidden(false);
        indicator_->startAnimating();
    } else {
        indicator_->stopAnimating();
        indicatorView_->setHidden(true);
    }
}

// The error, empty and network views, made once and kept in one stacking order under the cover.
void SPXPostFrameTableViewController::ensureStatusViews() {
    // Each method that shows a status view calls this first, so the views are built on first need
    // and the flag keeps later calls from adding a second set.
    if (statusViewsMade_) return;
    statusViewsMade_ = true;
    // shared_from_this needs a controller already owned by a shared_ptr, so this cannot run from
    // the constructor.
    auto self = std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    stampListErrorView_ =
        SPXStampListErrorView::initWithFrame_delegate(tableFrame(), std::static_pointer_cast<SPXStampListErrorViewDelegate>(self));
    stampListErrorView_->setHidden(true);
    view()->addSubview(stampListErrorView_);
    categoryEmptyView_ = SPXCategoryEmptyView::create(tableFrame());
    categoryEmptyView_->setHidden(true);
    view()->addSubview(categoryEmptyView_);
    networkErrorView_ = SPXProgressView::initWithFrame(view()->bounds());
    view()->addSubview(networkErrorView_);
    // Each view is raised over the one before, so the last in the list ends on top: empty
    // placeholder, list error, network panel, loading cover. The null test allows for a cover that
    // has not been set up.
    for (const auto& status : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             categoryEmptyView_, stampListErrorView_, networkErrorView_, indicatorView_})
        if (status) view()->bringSubviewToFront(status);
}

void SPXPostFrameTableViewController::showListErrorView(bool show) {
    // Runs for hiding too, so even a first call with false builds the status views.
    ensureStatusViews();
    if (!stampListErrorView_) return;
    if (show) view()->bringSubviewToFront(stampListErrorView_);
    stampListErrorView_->setHidden(!show);
}

void SPXPostFrameTableViewController::showNetworkErrorView() {
    SPXActivityHUD::dismiss();
    ensureStatusViews();
    networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
    view()->bringSubviewToFront(networkErrorView_);
    networkErrorView_->showWithDuration(3.0f);
}

// True only when the archive files of both overview categories, 0 and 1, exist. Their contents are
// not examined. The error_code form of exists does not throw on a file system error; such a file
// counts as missing.
bool SPXPostFrameTableViewController::checkOverviewDataCache() {
    for (int category = 0; category < 2; ++category) {
        const auto path = SPXClient::frameOverviewSerializePathWithUniqueKey(SPXClient::frameOverviewUniqueKeyWithCategory(category));
        std::error_code error;
        if (!std::filesystem::exists(path, error)) return false;
    }
    return true;
}

// Chooses what covers a tab without packs. The placeholder is hidden before any return, so one
// left from another tab goes away when this tab has packs or is the history.
void SPXPostFrameTableViewController::checkNullCategory() {
    ensureStatusViews();
    categoryEmptyView_->setHidden(true);
    if (tabIndex_ == SPXFrameTabIndexHistory) return;
    auto category = categoryOfTab(tabIndex_);
    if (category && !category->sectionList.empty()) return;
    // The list error has priority: offline with no frame data loaded it is shown, and the
    // placeholder below appears only while the error view is hidden. An error view already up from
    // a failed request therefore also keeps the placeholder away.
    if (!isReachable() && !SPXPostDecoList::sharedObject()->isFrameDataLoaded()) showListErrorView(true);
    if (!stampListErrorView_ || stampListErrorView_->isHidden()) {
        categoryEmptyView_->updateViewForCategoryEmptyType(tabIndex_ == SPXFrameTabIndexShop ? SPXCategoryEmptyTypeFrameShop
                                                                                             : SPXCategoryEmptyTypeFrame);
        view()->bringSubviewToFront(categoryEmptyView_);
        categoryEmptyView_->setHidden(false);
    }
}

// ---- The overview request ----

void SPXPostFrameTableViewController::requestFrameData() {
    // The cover is shown only when the archive is incomplete. With both files present the request
    // refreshes the list without hiding what is on screen.
    if (!checkOverviewDataCache()) {
        showListErrorView(false);
        showLoadingCover(true);
    }
    // Both handlers hold the controller weakly, so a pending request does not keep a closed list
    // alive.
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    SPXClient::sharedClient()->requestFrameOverviewWithSuccess_failure(
        [weakSelf](const std::shared_ptr<SPXCamFrameListV4>& list) {
            auto self = weakSelf.lock();
            // An answer is dropped when the controller is gone, and also when only its delegate
            // is.
            if (!self || !self->delegate_.lock()) return;
            self->showLoadingCover(false);
            // A success can arrive without a list. Then the marks, banner and update flags stay as
            // they were, but the cover is still removed and the current table reloaded.
            if (list) {
                self->showListErrorView(false);
                SPXPostDecoList::sharedObject()->decoPreloadThreadFrame();
                self->setupCategoryNewMark();
                self->checkNullCategory();
                if (auto& shop = self->frameShopController_) {
                    shop->updatePromotionBanner(SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(0));
                    shop->tableView()->setIsTableUpdate(true);
                }
                // Flags the table of each catalogue tab made so far, not just the visible one,
                // since the new catalogue concerns them all. The shop's table is reached through
                // its own controller above.
                for (auto& [tab, table] : self->frameTableViews_)
                    if (table && isCatalogueTab(tab)) table->setIsTableUpdate(true);
                if (auto target = self->delegate_.lock()) target->postFrameTableViewControllerDidChagneData(self.get());
            }
            if (auto table = self->currentTable()) {
                table->setFrame(self->tableFrame());
                table->reloadData();
            }
            self->updateNavigationItem();
            // An id of 0 means that no pack was asked for. With a pack selected the list keeps its
            // position instead of jumping to the top.
            if (self->tableState_.selectedSectionId == 0) self->scrollToTopWithAnimation(true);
        },
        [weakSelf](const platform::foundation::Error& error) {
            auto self = weakSelf.lock();
            if (!self || !self->delegate_.lock()) return;
            self->showLoadingCover(false);
            // With a complete archive a failure never raises the list error view. It shows the
            // passing network panel, and only while the thumbnail downloads are incomplete;
            // otherwise the failure goes unannounced.
            if (checkOverviewDataCache()) {
                // The archived catalogue stays on screen.
                if (!SPXPostDecoList::sharedObject()->frameThumbnailDownloadCompleteCacheFlag()) self->showNetworkErrorView();
                return;
            }
            SPXActivityHUD::dismiss();
            self->ensureStatusViews();
            if (auto errorView = self->stampListErrorView_) {
                // The network test comes first: a network error gives 0, a server API error with
                // code 1000, 1001 or 1003 gives 2, and the rest keep 1. A server API error with
                // code 1002 that is not a network error thus stays at 1.
                std::int32_t type = 1;
                if (NSErrorSPXAdditions::isNetworkError(error))
                    type = 0;
                else if (error.domain == SPXServerAPIDomain && (error.code == 1003 || error.code == 1001 || error.code == 1000))
                    type = 2;
                errorView->updateViewWithErrorType(type);
                self->showListErrorView(true);
            }
        });
    // Runs as soon as the request is handed over, without waiting for its answer, so a tab without
    // packs is not left blank meanwhile. The success handler repeats the check with the new data.
    checkNullCategory();
}

// Does nothing while offline, which leaves the error view up. With the archive present it only
// redraws from the loaded catalogue; a new request is made only when an archive file is missing.
void SPXPostFrameTableViewController::tapRefreshButton() {
    if (!isReachable()) return;
    if (checkOverviewDataCache()) {
        showListErrorView(false);
        if (tabIndex_ == SPXFrameTabIndexShop && frameShopController_) frameShopController_->tableView()->setIsTableUpdate(true);
        // A table marked kNoCategory is not tied to a catalogue category, so it is not flagged for
        // a catalogue update.
        if (tableView_ && tableView_->categoryIndex() != SPXGeneralFrameTableView::kNoCategory) tableView_->setIsTableUpdate(true);
        reloadCurrentTable();
        return;
    }
    SPXPostDecoList::sharedObject()->removeExpiredFrameSection();
    requestFrameData();
}

// Requests whether the connection came or went. When it is lost the error view is not touched
// here; the request's failure handler decides what to show.
void SPXPostFrameTableViewController::SPXReachabilityChanged() {
    if (isReachable()) showListErrorView(false);
    requestFrameData();
}

void SPXPostFrameTableViewController::didEnterBackgroundNotification() {
    // Must come before the save: it writes the mark dates of the checked packs into their states,
    // and the saved file would otherwise lack them.
    updateNewMarkStatus();
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
}

void SPXPostFrameTableViewController::willEnterForegroundNotification() {
    // Read before the expired packs are removed below, so the removal cannot change the answer.
    // The preview itself is closed only after the table has been reloaded.
    bool previewExpired = false;
    if (previewController_ && previewController_->selectedFrame())
        previewExpired = SPXFrameSectionStateManager::sharedObject()
                             ->sectionStateInfo(previewController_->selectedFrame()->sectionId)
                             ->isWaitingForConfirmation();
    // Packs may have expired while the application was away.
    SPXPostDecoList::sharedObject()->removeExpiredFrameSection();
    // Follows the removal because the current tab may just have lost its last pack and need the
    // placeholder.
    checkNullCategory();
    reloadCurrentTable();
    if (previewExpired) hideFramePreviewWithAnimation(true);
    // The network needs a moment after the return; returns in quick succession make one request.
    auto& loop = platform::dispatch::RunLoop::main();
    // The pending call is identified by this object and the name, so both must match those of the
    // scheduling below. Returns at 0 and 1.5 seconds leave a single request, at 3.5 seconds.
    loop.cancelPreviousPerformRequests(this, "requestFrameData");
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    loop.performAfterDelay(
        this, "requestFrameData",
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->requestFrameData();
        },
        2.0);
    sendCategoryOverviewLog();
}

void SPXPostFrameTableViewController::downloadCompleteNotification(const platform::foundation::Dictionary& info) {
    const auto type = info.find("ProductType");
    const auto section = info.find("SectionId");
    // The tests run left to right, so the type's value is read only when the entry exists. Other
    // product types and notices without a section id are ignored.
    if (type == info.end() || type->second.stringValue() != "Frame" || section == info.end()) return;
    const std::int64_t id = section->second.integerValue();
    moveToSection(id);
    notifyOrderChanged(id);
    // A pack downloaded from its detail page leaves it; the pager itself closes on the later
    // systems when its top page is the pager (the store's), not a detail page.
    std::shared_ptr<platform::ui::ViewController> host = std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
    while (auto parent = host->parentViewController()) host = parent;
    // Asked of the outermost parent, found by the loop above, because this list is nested in other
    // controllers and the detail page may have been presented from any level of them.
    auto presented = host->presentedViewController();
    if (!presented) return;
    if (SPXUtility::isOSVersionOverIOS8()) {
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented);
        auto top = navigation ? navigation->topViewController() : nullptr;
        if (top && top->className() == "SPXFrameDownloadViewController") return;
    }
    std::weak_ptr<platform::ui::ViewController> weakHost = host;
    // Posted to a later turn of the main queue, so this notification handler returns before the
    // dismissal starts. The host is held weakly and may be gone by then.
    platform::dispatch::DispatchQueue::main()->async([weakHost] {
        if (auto presenter = weakHost.lock()) presenter->dismissViewControllerAnimated_completion(true);
    });
}

// Records that the user has confirmed the expiry of the pack at this section, then refreshes the
// list without it. A section that no longer resolves to a pack is ignored.
void SPXPostFrameTableViewController::handleExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) {
    auto pack = getFrameSection(indexPath.section());
    if (!pack) return;
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto state = states->sectionStateInfo(pack->sectionId);
    state->isExpiredConfirmed = true;
    // The confirmation is stored before removeExpiredFrameSection is called, so the removal can
    // take it into account.
    states->setSectionStateInfo(state);
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fsc", "okselect", std::to_string(pack->sectionId));
    SPXPostDecoList::sharedObject()->removeExpiredFrameSection();
    // The order counts: the placeholder check needs the catalogue after the removal, and the
    // update flag has to be set before the table is reloaded.
    checkNullCategory();
    if (tableView_ && tableView_->categoryIndex() != SPXGeneralFrameTableView::kNoCategory) tableView_->setIsTableUpdate(true);
    reloadCurrentTable();
    updateNewMarkStatus();
}

void SPXPostFrameTableViewController::checkFreeSpace(double availableKByte, bool downloadsComplete) {
    // The threshold is 20 kilobytes, as the catalogue's own check uses.
    if (availableKByte >= 20 || downloadsComplete || diskAlertView_) return;
    diskAlertView_ = SPXCustomAlertView::init();
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    diskAlertView_->showMessage_withButtonText_action_animated(
        SPXLocalizedString("Unable to download decoration due to lack of storage."), SPXLocalizedString("OK"),
        [weakSelf] {
            // Releasing the view here is what allows a later check to show the alert again.
            if (auto self = weakSelf.lock()) self->diskAlertView_.reset();
        },
        true);
}

void SPXPostFrameTableViewController::sendCategoryOverviewLog() {
    auto navigation = navigationController();
    // Logs only a category the user can see: nothing while the navigation view is hidden or on the
    // history tab. The test below also needs a category with an id, and a connection.
    if ((navigation && navigation->view()->isHidden()) || tabIndex_ == SPXFrameTabIndexHistory) return;
    auto category = categoryOfTab(tabIndex_);
    if (!category || !category->categroyId || !isReachable()) return;
    SPXClient::sharedClient()->sendCategoryClickEvent_logType(*category->categroyId, 1);
}

// ---- New marks ----

void SPXPostFrameTableViewController::setupCategoryNewMark() {
    auto store = SPXPostDecoList::sharedObject();
    // Slot n belongs to tab n + 1. Slot 1 therefore maps to tab 2, which the method called here
    // turns away, so that slot never sets a mark.
    for (int slot = 0; slot < SPXCamFrameListV4::kSlotCount; ++slot)
        updateCategoryNewMarkWithCategory_buttonIndex(store->frameCategoryWithCategoryIndex(slot), slot + 1);
}

void SPXPostFrameTableViewController::updateCategoryNewMarkWithCategory_buttonIndex(
    const std::shared_ptr<SPXCamFrameCategory>& category, std::int32_t tab) {
    // Also the bounds check for tabNewMarks_ below: a tab that passes lies between 1 and kTabCount
    // - 1. A null category is allowed and clears the tab's mark.
    if (tab == 2 || tab < 1 || tab >= kTabCount || !tabMenu_) return;
    const bool updated = category && SPXCamFrameListV4::hasUpdatedFrame(*category);
    tabMenu_->setNewMark_isShow(tab, updated);
    tabNewMarks_[static_cast<std::size_t>(tab)] = updated;
    const float width = categoryTabWidthForWidth(portraitWidth());
    // Compares the tab's left edge with the screen as if the menu were not scrolled. With 90-point
    // tabs on a 320-point screen, tab 4 starts at 360 and shows the indicator, tab 3 at 270 does
    // not. This only shows it; hiding is left to scrolling and to a tap on the indicator.
    if (updated && static_cast<float>(tab) * width > portraitWidth() && newmarkShowingRightButton_)
        newmarkShowingRightButton_->setHidden(false);
    // Only the marks this list sets count (a segment without a mark reads as not hidden).
    bool anyShown = false;
    for (const bool mark : tabNewMarks_) anyShown = anyShown || mark;
    auto navigation = navigationController();
    // The picker is the parent of the navigation controller. When the list is hosted elsewhere the
    // cast gives null and only the tab menu shows marks.
    if (auto picker = navigation ? std::dynamic_pointer_cast<SPXPostShopContainer>(navigation->parentViewController()) : nullptr)
        picker->showFrameNewMark(anyShown);
}

void SPXPostFrameTableViewController::updateNewMarkStatus() {
    // The dates of the checked packs are stored first, so the recount of the tab's mark can take
    // them into account. In the other order the mark would be worked out from the old states.
    hideCheckedSectionNewMark();
    if (tabIndex_ != SPXFrameTabIndexHistory) updateCategoryNewMarkWithCategory_buttonIndex(categoryOfTab(tabIndex_), tabIndex_);
}

void SPXPostFrameTableViewController::markSectionForNewMark(std::int64_t section) {
    // A section is kept once however often it is reported. The list only gathers; states change
    // when hideCheckedSectionNewMark runs.
    if (std::find(newmarkCheckedSections_.begin(), newmarkCheckedSections_.end(), section) == newmarkCheckedSections_.end())
        newmarkCheckedSections_.push_back(section);
}

// The gathered values are section indexes, not pack ids, and become packs only here, through the
// shop's own table on the shop tab and getFrameSection elsewhere. An index without a pack is
// skipped, and is forgotten with the rest at the end.
void SPXPostFrameTableViewController::hideCheckedSectionNewMark() {
    auto states = SPXFrameSectionStateManager::sharedObject();
    const bool shop = tabIndex_ == SPXFrameTabIndexShop && frameShopController_;
    for (const auto section : newmarkCheckedSections_) {
        auto pack = shop ? frameShopController_->tableView()->getFrameSectionFromIndex(section) : getFrameSection(section);
        if (!pack) continue;
        auto state = states->sectionStateInfo(pack->sectionId);
        // Stores the pack's own mark date rather than the current time, so the state records which
        // mark was seen.
        state->sectionNewMarkDate = pack->newmarkDate;
        states->setSectionStateInfo(state);
    }
    newmarkCheckedSections_.clear();
}

// ---- Edge indicators ----

std::optional<bool> SPXPostFrameTableViewController::leftIndicatorShownFor(const std::array<bool, kTabCount>& marks,
                                                                          float tabWidth, float offsetX) {
    // Only the leftmost marked tab decides, and the last tab is not considered. With 80-point tabs
    // and tab 1 marked, d is 103 - offsetX: offset 110 gives -7, so show; offset 70 gives 33, so
    // hide. Offset 90 gives 13, inside the band from 0 to 23, and the empty result leaves the
    // indicator as it is, as does a list without marks.
    for (int i = 0; i < kTabCount - 1; ++i) {
        if (!marks[static_cast<std::size_t>(i)]) continue;
        const float d = tabWidth * static_cast<float>(i) + 23 - offsetX;
        if (d < 0) return true;
        if (d > 23) return false;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> SPXPostFrameTableViewController::rightIndicatorShownFor(const std::array<bool, kTabCount>& marks,
                                                                           float tabWidth, float offsetX, float screenWidth) {
    // The mirror case: the rightmost marked tab decides, by its left edge on screen. With 80-point
    // tabs, a 320-point screen and tab 5 marked, offset 0 gives 400, so show; offset 110 gives
    // 290, below 297, so hide. Offset 100 gives 300, between 297 and 320, and changes nothing.
    for (int i = kTabCount - 1; i >= 0; --i) {
        if (!marks[static_cast<std::size_t>(i)]) continue;
        const float d = tabWidth * static_cast<float>(i) - offsetX;
        if (d < screenWidth - 23) return false;
        if (d > screenWidth) return true;
        return std::nullopt;
    }
    return std::nullopt;
}

void SPXPostFrameTableViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // Only the tab menu's scrolling moves the indicators.
    if (!tabMenu_ || &scrollView != static_cast<platform::ui::ScrollView*>(tabMenu_->scrollMenuView().get())) return;
    const float width = categoryTabWidthForWidth(portraitWidth());
    const float x = scrollView.contentOffset().x;
    // The condition asks whether there is an answer, not whether it is true: left holds a value
    // for both show and hide, and *left is the answer itself.
    if (auto left = leftIndicatorShownFor(tabNewMarks_, width, x); left && newmarkShowingLeftButton_)
        newmarkShowingLeftButton_->setHidden(!*left);
    if (auto right = rightIndicatorShownFor(tabNewMarks_, width, x, portraitWidth()); right && newmarkShowingRightButton_)
        newmarkShowingRightButton_->setHidden(!*right);
}

void SPXPostFrameTableViewController::handleNewmarkShowingLeftButton() {
    if (!tabMenu_) return;
    auto menu = tabMenu_->scrollMenuView();
    auto indicator = newmarkShowingLeftButton_;
    // The blocks hold the menu and the indicator themselves, not the controller, so the animation
    // can finish after the list has closed.
    platform::ui::View::animateWithDuration_animations_completion(
        0.3, [menu] { menu->setContentOffset({0, menu->contentOffset().y}); },
        [indicator](bool) {
            if (indicator) indicator->setHidden(true);
        });
}

void SPXPostFrameTableViewController::handleNewmarkShowingRightButton() {
    if (!tabMenu_) return;
    auto menu = tabMenu_->scrollMenuView();
    auto indicator = newmarkShowingRightButton_;
    // The offset at which the last tab meets the right edge: all tabs together less one screen, so
    // 560 points of tabs on a 320-point screen give 240.
    const float end = categoryTabWidthForWidth(portraitWidth()) * kTabCount - portraitWidth();
    platform::ui::View::animateWithDuration_animations_completion(
        0.3,
        [menu, indicator, end] {
            menu->setContentOffset({end, menu->contentOffset().y});
            if (indicator) indicator->setAlpha(0);
        },
        [indicator](bool) {
            // Hidden, and opaque again for a later showing.
            if (!indicator) return;
            indicator->setHidden(true);
            indicator->setAlpha(1);
        });
}

// ---- Appearance ----

void SPXPostFrameTableViewController::viewWillAppear(bool animated) {
    // Appearance calls are ignored while the picker shows the stamp list.
    auto navigation = navigationController();
    // The first appearance goes through even with a hidden navigation view, because the first
    // catalogue request depends on it: isFirstLaunch_ stays set until afterFrameDataLoaded has
    // run.
    if (!isFirstLaunch_ && navigation && navigation->view()->isHidden()) return;
    SPXBaseViewController::viewWillAppear(animated);
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Emptied before adding, because viewWillDisappear can return early and leave the old
    // observers here; each event would otherwise be handled twice.
    appearanceObservers_.clear();
    appearanceObservers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto self = weakSelf.lock()) self->didEnterBackgroundNotification();
                                                      }));
    appearanceObservers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto self = weakSelf.lock()) self->willEnterForegroundNotification();
                                                      }));
    appearanceObservers_.push_back(center.addObserver(kSPXReachabilityChangedNotification, nullptr,
                                                      [weakSelf](const platform::foundation::Notification&) {
                                                          if (auto self = weakSelf.lock()) self->SPXReachabilityChanged();
                                                      }));
}

void SPXPostFrameTableViewController::viewDidAppear(bool animated) {
    auto navigation = navigationController();
    if (!isFirstLaunch_ && navigation && navigation->view()->isHidden()) return;
    SPXBaseViewController::viewDidAppear(animated);
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    // The catalogue loads off the main thread; the list shows it when it is there.
    platform::dispatch::DispatchQueue::global()->async([weakSelf] {
        // The flags and the free space are read after the load, still off the main thread, and
        // passed on by value. Whatever touches views or the controller's fields waits for the
        // inner main-queue block.
        auto store = SPXPostDecoList::sharedObject();
        store->loadFrameJSONV4();
        const bool complete = store->frameThumbnailDownloadCompleteCacheFlag() && store->frameOriginalDownloadCompleteCacheFlag();
        const double available = static_cast<double>(SPXUtility::getAvailableDiskSpaceKByte());
        platform::dispatch::DispatchQueue::main()->async([weakSelf, complete, available] {
            auto self = weakSelf.lock();
            if (!self) return;
            // Goes first because it refreshes the table and, on the first launch, sends the
            // overview request; the marks and the log then work with the loaded catalogue.
            self->afterFrameDataLoaded();
            self->checkFreeSpace(available, complete);
            self->setupCategoryNewMark();
            self->sendCategoryOverviewLog();
        });
    });
}

// Runs on the main queue after each appearance's load. The update flags and the overview request
// belong to the first launch only; later appearances just reload the current table.
void SPXPostFrameTableViewController::afterFrameDataLoaded() {
    showLoadingCover(false);
    if (frameShopController_)
        frameShopController_->updatePromotionBanner(SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(0));
    // Copied because the two first-launch parts lie on either side of the reload, and the field is
    // cleared only at the very end.
    const bool first = isFirstLaunch_;
    if (first) {
        if (tabIndex_ == SPXFrameTabIndexShop && frameShopController_) frameShopController_->tableView()->setIsTableUpdate(true);
        if (tableView_ && tableView_->categoryIndex() != SPXGeneralFrameTableView::kNoCategory) tableView_->setIsTableUpdate(true);
        requestFrameData();
    }
    if (auto table = currentTable()) {
        table->reloadData();
        table->setHidden(false);
        table->setFrame(tableFrame());
        if (tableState_.isMaintainPosition) {
            // Applied after the reload and the new frame, since an offset set earlier would refer
            // to the old content. The flag is cleared so that the position is restored once.
            table->setContentOffset(tableState_.tableOffset);
            tableState_.isMaintainPosition = false;
        }
    }
    checkNullCategory();
    updateNavigationItem();
    if (first) {
        // Comes after the reload, so the rows to scroll to exist. A selected id of 0 means no
        // particular pack, and the list opens at its top.
        if (tableState_.selectedSectionId != 0)
            moveToSection(tableState_.selectedSectionId);
        else
            scrollToTopWithAnimation(false);
        isFirstLaunch_ = false;
    }
}

void SPXPostFrameTableViewController::viewWillDisappear(bool animated) {
    auto navigation = navigationController();
    // A hidden list skips the whole teardown, so its observers stay registered and it still
    // follows background, foreground and reachability changes.
    if (navigation && navigation->view()->isHidden()) return;
    SPXActivityHUD::dismiss();
    hideSectionMenus();
    SPXBaseViewController::viewWillDisappear(animated);
    // Ends the handling of those events once the list has left the screen; the next viewWillAppear
    // registers anew.
    appearanceObservers_.clear();
}

void SPXPostFrameTableViewController::didReceiveMemoryWarning() {
    SPXBaseViewController::didReceiveMemoryWarning();
    // Beyond the base class's work only the preloader's pool is emptied; the tables and the loaded
    // catalogue are kept.
    SPXRemoteDecoPreLoader::sharedPreLoader()->emptyPool();
}
