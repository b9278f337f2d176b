// The stamp picker's loading and status: the archived catalogue first, then the server's
// overviews; the loading cover, list error view, empty-category view, network toast and storage
// alert; reachability, background and foreground, downloads and confirmed expiries.
#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "catalogue/SPXCamStoreList.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "stats/TapsyTracker.h"
#include "store/SPXStampShopController.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"

using platform::ui::Rect;

namespace {
// The same scope string serves the path lookup and the fetch in downloadCoverImagesForStoreList.
// If the two differed, a stored cover would be looked for elsewhere and count as missing on every
// check.
constexpr const char* kStampScope = "TQURLImage/Stamp";
// The preloader's queue of pack thumbnails, cleared so that the covers go first.
constexpr int kPreloadHighQueue = 2;

// A missing reachability object counts as offline.
bool isReachable() {
    auto reachability = SPXReachability::sharedSPXReachability();
    return reachability && reachability->m_connect();
}
}  // namespace

// The cover leaves a band of kTabMenuHeight free at the top and at the bottom. If that constant
// were 40, a view 480 high would get a cover from y 40 to y 440. It is built hidden, and
// showLoadingCover reveals it.
void SPXPostStampTableViewController::setupLoadingCover() {
    const auto b = view()->bounds();
    indicatorView_ = std::make_shared<platform::ui::ImageView>(
        Rect(0, kTabMenuHeight, b.size.width, b.size.height - 2 * kTabMenuHeight));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    const auto size = activityIndicator_->frame().size;
    // The spinner is centred by the cover's size alone, because its frame is relative to the
    // cover. A cover 320 wide and a spinner 20 wide give x = 150.
    activityIndicator_->setFrame(Rect((indicatorView_->frame().size.width - size.width) / 2,
                                      (indicatorView_->frame().size.height - size.height) / 2, size.width, size.height));
    indicatorView_->addSubview(activityIndicator_);
    view()->addSubview(indicatorView_);
}

// Does nothing until setupLoadingCover has run. The cover's hidden state doubles as the "still
// loading" flag that checkNullCategory reads, so hide the cover before asking for the empty check.
void SPXPostStampTableViewController::showLoadingCover(bool show) {
    if (!indicatorView_) return;
    if (show) {
        view()->bringSubviewToFront(indicatorView_);
        indicatorView_->setHidden(false);
        activityIndicator_->startAnimating();
    } else {
        activityIndicator_->stopAnimating();
        indicatorView_->setHidden(true);
    }
}

// Each view is brought to the front in turn, so the last in the list ends on top: the empty view
// lies lowest, the loading cover above both error views, and the toast host highest. Views not
// made yet are skipped.
void SPXPostStampTableViewController::stackStatusViews() {
    auto root = view();
    for (const auto& status : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             categoryEmptyView_, stampListErrorView_, networkErrorView_, indicatorView_, toastView_})
        if (status) root->bringSubviewToFront(status);
}

// The error, empty, network and toast views, made on first use.
void SPXPostStampTableViewController::ensureStatusViews() {
    // loadedOnce_ lets this shortcut pass even without a list error view, which is why callers
    // still test stampListErrorView_ for null.
    if (categoryEmptyView_ && networkErrorView_ && toastView_ && (stampListErrorView_ || loadedOnce_)) return;
    loadedOnce_ = true;
    if (!stampListErrorView_) {
        stampListErrorView_ = SPXStampListErrorView::initWithFrame_delegate(
            tableFrame(), std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
        stampListErrorView_->setHidden(true);
        view()->addSubview(stampListErrorView_);
    }
    if (!categoryEmptyView_) {
        categoryEmptyView_ = SPXCategoryEmptyView::create(tableFrame());
        categoryEmptyView_->setHidden(true);
        view()->addSubview(categoryEmptyView_);
    }
    if (!networkErrorView_) {
        networkErrorView_ = SPXProgressView::initWithFrame(view()->bounds());
        view()->addSubview(networkErrorView_);
    }
    if (!toastView_) {
        const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
        // A host without area at the middle of the portrait screen, at (160, 240) on a 320 by 480
        // screen. It covers nothing itself; fetchAndPick shows its loading HUD in it.
        toastView_ = std::make_shared<platform::ui::View>(Rect(screen.width / 2, screen.height / 2, 0, 0));
        view()->addSubview(toastView_);
    }
    // A view just added lies above its older siblings, the loading cover among them, so the order
    // is restored after any view was made.
    stackStatusViews();
}

// Showing lifts the error view above the loading cover too; hiding leaves the order alone.
// checkNullCategory reads this view's hidden state to avoid showing the empty message together
// with the error.
void SPXPostStampTableViewController::showListErrorView(bool show) {
    ensureStatusViews();
    if (!stampListErrorView_) return;
    if (show) view()->bringSubviewToFront(stampListErrorView_);
    stampListErrorView_->setHidden(!show);
}

void SPXPostStampTableViewController::showNetworkErrorToast() {
    ensureStatusViews();
    networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
    view()->bringSubviewToFront(networkErrorView_);
    networkErrorView_->showWithDuration(3.0f);
}

// True only when the archive files of both categories 0 and 1 exist. One missing file, or a file
// system error while looking, makes it false. The contents are not read here.
bool SPXPostStampTableViewController::checkOverviewDataCache() const {
    for (int category = 0; category < 2; ++category) {
        const auto path = SPXClient::stampOverviewSerializePathWithUniqueKey(SPXClient::stampOverviewUniqueKeyWithCategory(category));
        std::error_code error;
        if (!std::filesystem::exists(path, error)) return false;
    }
    return true;
}

// The cover goes up only when the archive is incomplete; otherwise the list stays usable while the
// request runs. The answers hold the picker weakly and do nothing once its delegate is gone.
void SPXPostStampTableViewController::requestStampData() {
    if (!checkOverviewDataCache()) {
        showListErrorView(false);
        showLoadingCover(true);
    }
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    SPXClient::sharedClient()->requestStampOverviewWithSuccess_failure(
        [weakSelf](const std::shared_ptr<SPXCamStampListV2>& list) {
            auto picker = weakSelf.lock();
            if (!picker || !picker->delegate()) return;
            // This must come before checkNullCategory below, which gives up while the cover is
            // visible and would then never report an empty tab.
            picker->showLoadingCover(false);
            // Without a list the overview is unchanged, so marks, empty state and the general
            // tables need no update.
            if (list) {
                picker->showListErrorView(false);
                SPXPostDecoList::sharedObject()->decoPreloadThreadStamp();
                picker->setupCategoryNewMark();
                picker->checkNullCategory();
                // The general tables of all tabs are flagged, not just the open one's, since the
                // new catalogue concerns them all. The reload further down reaches the current
                // table alone.
                for (auto& [key, table] : picker->stampTableViews_)
                    if (auto general = std::dynamic_pointer_cast<SPXGeneralStampTableView>(table)) general->setIsTableUpdate(true);
            }
            // The shop front takes the shop category: its packs, and its banners when it has
            // none yet (an unchanged overview answers without a list).
            if (auto& shop = picker->shopController_) {
                shop->tableView()->setIsTableUpdate(true);
                if (list || !shop->tableView()->leftBannerButton())
                    shop->updatePromotionBanner(SPXPostDecoList::sharedObject()->stampCategoryWithCategoryIndex(0));
            }
            if (auto table = picker->tableView()) {
                table->setFrame(picker->tableFrame());
                table->reloadData();
            }
            picker->updateNavigationItem();
        },
        [weakSelf](const platform::foundation::Error& error) {
            auto picker = weakSelf.lock();
            if (!picker || !picker->delegate()) return;
            picker->showLoadingCover(false);
            // With a complete archive a failed request is not fatal: the list stays, and the toast
            // appears only while stamp thumbnails are still not all downloaded.
            if (picker->checkOverviewDataCache()) {
                picker->showListErrorView(false);
                if (!SPXPostDecoList::sharedObject()->stampThumbnailDownloadCompleteCacheFlag()) {
                    SPXActivityHUD::dismiss();
                    picker->showNetworkErrorToast();
                }
                return;
            }
            SPXActivityHUD::dismiss();
            picker->ensureStatusViews();
            if (auto errorView = picker->stampListErrorView_) {
                // The network test comes first and gives 0. Server API codes 1000, 1001 and 1003
                // give 2, and the rest keep 1; server code 1002, for example, ends as 1.
                std::int32_t type = 1;
                if (NSErrorSPXAdditions::isNetworkError(error)) {
                    type = 0;
                } else if (error.domain == SPXServerAPIDomain &&
                           (error.code == 1003 || error.code == 1001 || error.code == 1000)) {
                    type = 2;
                }
                errorView->updateViewWithErrorType(type);
                picker->showListErrorView(true);
            }
        });
    requestStoreOverview();
    // This runs before an answer has come. If the cover was just put up, the check ends without
    // showing the empty message; with an archive on disk it judges the packs at hand.
    checkNullCategory();
}

// The error is not looked at. A null list starts no cover download, but the header view and the
// marks are still refreshed.
void SPXPostStampTableViewController::client_didGetStoreOverview_error(const std::shared_ptr<SPXCamStoreList>& list,
                                                                        const std::optional<platform::foundation::Error>&) {
    if (!delegate()) return;
    // The new list may name covers that are not cached yet.
    SPXSettings::setIsAllStampStoreCoverImageDownloaded_isSync(false, true);
    // The download returns at once while the setting is YES, so the reset above has to come first.
    downloadCoverImagesForStoreList(list);
    if (shopController_) {
        std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
        shopController_->tableView()->updateHeaderViewWithStoreList_buttonCallback(
            list, [weakSelf](const std::shared_ptr<SPXCamStore>& store) {
                auto picker = weakSelf.lock();
                if (picker && picker->delegate() && picker->shopDelegate_)
                    picker->shopDelegate_->didSelectStampStore_fromButton(store, nullptr);
            });
    }
    // New stores can mark the shop tab, so the marks are worked out again after the header has its
    // list.
    setupCategoryNewMark();
}

// Stores without a cover name or URL are skipped. The URLs are gathered before the jump to the
// background queue, so the block works on its own copy and never touches the list.
void SPXPostStampTableViewController::downloadCoverImagesForStoreList(const std::shared_ptr<SPXCamStoreList>& list) {
    if (SPXSettings::isAllStampStoreCoverImageDownloaded() || !list) return;
    std::vector<platform::foundation::URL> covers;
    for (const auto& store : list->storeList)
        if (store && store->coverImageName)
            if (auto url = store->coverImageURL()) covers.push_back(*url);
    platform::dispatch::DispatchQueue::global()->async([covers] {
        auto cache = TQDiskCache::sharedDiskCache();
        std::vector<platform::foundation::URL> missing;
        for (const auto& url : covers) {
            const auto path = cache->pathForRemoteURL_scope(url, std::string(kStampScope));
            std::error_code error;
            // A URL for which the cache gives no path counts as missing too.
            if (!path || !std::filesystem::exists(*path, error)) missing.push_back(url);
        }
        // This is the single place that sets the setting to YES. It is also reached when the list
        // names no covers at all.
        if (missing.empty()) {
            SPXSettings::setIsAllStampStoreCoverImageDownloaded_isSync(true, true);
            return;
        }
        // Offline, the setting stays NO, so the next store overview tries again.
        if (!isReachable()) return;
        SPXRemoteDecoPreLoader::sharedPreLoader()->clearQueue(kPreloadHighQueue);
        // Each fetch stores the cover in the disk cache, where the store page finds it; the
        // setting stays NO until a later check finds nothing missing.
        for (const auto& url : missing)
            UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, std::string(kStampScope));
    });
}

// Raises the storage alert only when the failed URL belongs to a catalogue stamp, as thumbnail or
// original. Failed writes of other pictures pass silently, as do notifications without a string
// under "url".
void SPXPostStampTableViewController::handleDiskCacheWriteFailedNotification(
    const platform::foundation::Notification& notification) {
    if (diskAlertView_) return;
    const auto found = notification.userInfo.find("url");
    if (found == notification.userInfo.end() || !found->second.isString()) return;
    const std::string url = found->second.stringValue();
    auto store = SPXPostDecoList::sharedObject();
    // With both download flags set there is no stamp picture left to fetch, so the walk through
    // the catalogue is spared.
    if (store->stampThumbnailDownloadCompleteCacheFlag() && store->stampOriginalDownloadCompleteCacheFlag()) return;
    auto catalogue = store->mStampDataV2();
    if (!catalogue) return;
    for (const auto& stamp : store->totalStampListV2_includeRepresentative(*catalogue, true)) {
        if (!stamp) continue;
        const auto thumbnail = stamp->thumbnailURL();
        const auto original = stamp->originalURL();
        if ((thumbnail && thumbnail->absoluteString() == url) || (original && original->absoluteString() == url)) {
            showStorageAlert();
            return;
        }
    }
}

// Shows the empty view only if the tab is not the history, its pack count is 0, the loading cover
// is hidden and the list error is hidden. The view is hidden first, so each early return leaves it
// out of sight.
void SPXPostStampTableViewController::checkNullCategory() {
    ensureStatusViews();
    categoryEmptyView_->setHidden(true);
    if (tabIndex_ == SPXStampTabIndexHistory) return;
    std::size_t packs = 0;
    if (tabIndex_ != SPXStampTabIndexShop) {
        auto category = currentStampCategory();
        packs = category ? category->sectionList.size() : 0;
    } else {
        auto shop = SPXPostDecoList::sharedObject()->stampCategoryWithCategoryIndex(0);
        packs = shop ? shop->sectionList.size() : 0;
    }
    // While the overviews load behind the cover, no answer says the shop is empty yet.
    if (packs != 0 || (indicatorView_ && !indicatorView_->isHidden())) return;
    // Offline with no catalogue loaded, an empty list proves nothing. The error view is shown
    // instead, and the test that follows sees it and keeps the empty view hidden.
    if (!isReachable() && !SPXPostDecoList::sharedObject()->isStampDataLoaded()) showListErrorView(true);
    if (!stampListErrorView_ || stampListErrorView_->isHidden()) {
        categoryEmptyView_->updateViewForCategoryEmptyType(tabIndex_ == SPXStampTabIndexShop ? SPXCategoryEmptyTypeStampShop
                                                                                             : SPXCategoryEmptyTypeStamp);
        view()->bringSubviewToFront(categoryEmptyView_);
        categoryEmptyView_->setHidden(false);
    }
}

// A tap while offline is dropped before it is logged. With a complete archive the table is merely
// reloaded; otherwise expired packs are purged and the overviews requested.
void SPXPostStampTableViewController::tapRefreshButton() {
    if (!isReachable()) return;
    TapsyTracker::didClickWithAreaId_action("cmr_ssm", "refreshbutton");
    if (checkOverviewDataCache()) {
        showListErrorView(false);
        if (auto general = std::dynamic_pointer_cast<SPXGeneralStampTableView>(tableView())) general->setIsTableUpdate(true);
        if (auto table = tableView()) table->reloadData();
        return;
    }
    SPXPostDecoList::sharedObject()->removeExpiredStampSection();
    requestStampData();
}

// The request is made whether the connection came or went. When it went, the failure branch of
// requestStampData chooses between the archived list and the error view.
void SPXPostStampTableViewController::reachabilityChanged() {
    const bool reachable = isReachable();
    if (reachable) showListErrorView(false);
    requestStampData();
    if (reachable) updatePromotionBanner();
}

// The marks are updated before saving because that writes the seen dates into the section states;
// the other way round, they would miss this save.
void SPXPostStampTableViewController::didEnterBackgroundNotification() {
    updateNewMarkStatus();
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
}

void SPXPostStampTableViewController::willEnterForegroundNotification() {
    // Packs may have expired while the application was away.
    SPXPostDecoList::sharedObject()->removeExpiredStampSection();
    // The purge may have taken the tab's last pack, so the empty check follows it.
    checkNullCategory();
    if (auto table = tableView()) table->reloadData();
    // The network needs a moment after the return to the foreground; returns in quick
    // succession make one request.
    auto& loop = platform::dispatch::RunLoop::main();
    // The pair of this object and the name identifies the pending call, so it must match the one
    // used below. Returns at 0 s and 1.5 s cancel the call due at 2.0 s and make a single request
    // at 3.5 s.
    loop.cancelPreviousPerformRequests(this, "requestStampData");
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    loop.performAfterDelay(
        this, "requestStampData",
        [weakSelf] {
            if (auto picker = weakSelf.lock()) picker->requestStampData();
        },
        2.0);
    sendCategoryOverviewLog();
}

// Notifications for products other than "Stamp", or without a section id, are ignored. The list
// moves to the pack first, so it is in place when the page on top goes away.
void SPXPostStampTableViewController::downloadCompleteNotification(const platform::foundation::Notification& notification) {
    const auto& info = notification.userInfo;
    auto type = info.find("ProductType");
    auto section = info.find("SectionId");
    if (type == info.end() || type->second.stringValue() != "Stamp" || section == info.end()) return;
    moveToSection(section->second.integerValue());
    // A presentation asked of a child is made by its top ancestor: the detail page opened from
    // this picker is presented by the screen that holds it.
    std::shared_ptr<platform::ui::ViewController> host = self();
    while (auto parent = host->parentViewController()) host = parent;
    if (host->presentedViewController()) {
        std::weak_ptr<platform::ui::ViewController> weakHost = host;
        // The dismissal waits for a later turn of the main queue, and the weak reference covers a
        // host that is gone by then.
        platform::dispatch::DispatchQueue::main()->async([weakHost] {
            if (auto presenter = weakHost.lock()) presenter->dismissViewControllerAnimated_completion(true);
        });
    }
}

void SPXPostStampTableViewController::tapExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) {
    // The pack is looked up before the purge; afterwards the same index could name another pack.
    auto section = getStampSection(indexPath.section());
    if (!section) return;
    SPXSectionStateManager::sharedObject()->sectionStateInfo(section->sectionId)->isExpiredConfirmed = true;
    SPXPostDecoList::sharedObject()->removeExpiredStampSection();
    checkNullCategory();
    if (auto general = std::dynamic_pointer_cast<SPXGeneralStampTableView>(tableView())) general->setIsTableUpdate(true);
    if (auto table = tableView()) table->reloadData();
    // The history has no category object, so its mark is asked for with null.
    if (tabIndex_ == SPXStampTabIndexHistory)
        updateCategoryNewMarkWithCategory_categoryIndex(nullptr, SPXStampTabIndexHistory);
    else
        updateCategoryNewMarkWithCategory_categoryIndex(currentStampCategory(), tabIndex_);
}

// diskAlertView_ is both the alert and the guard against a second one. The OK action clears it,
// after which a later failed write can raise the alert again.
void SPXPostStampTableViewController::showStorageAlert() {
    if (diskAlertView_) return;
    diskAlertView_ = SPXCustomAlertView::init();
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    diskAlertView_->showMessage_withButtonText_action_animated(
        SPXLocalizedString("Unable to download decoration due to lack of storage."), SPXLocalizedString("OK"),
        [weakSelf] {
            if (auto picker = weakSelf.lock()) picker->diskAlertView_.reset();
        },
        true);
}

// Nothing is sent for a hidden navigation view, the history tab, a category without an id, or
// while offline. A picker without a navigation controller still logs.
void SPXPostStampTableViewController::sendCategoryOverviewLog() {
    auto navigation = navigationController();
    if ((navigation && navigation->view()->isHidden()) || tabIndex_ == SPXStampTabIndexHistory) return;
    auto category = currentStampCategory();
    if (!category || !category->categroyId || !isReachable()) return;
    SPXClient::sharedClient()->sendCategoryClickEvent_logType(*category->categroyId, 0);
}
