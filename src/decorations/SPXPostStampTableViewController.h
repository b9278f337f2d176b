// SPXPostStampTableViewController: the stamp picker. A tab menu of eight tabs (history, shop and
// the six theme categories) over one table per tab, made on first use and kept; the title is a
// "Frame"/"Stamp" switch of the decoration picker container, or a plain "Stamp" label in the
// stamps-only mode. It shows the catalogue store's content at once, then asks the server for
// fresh overviews and refreshes (loading cover, list error view, empty-category view, network
// toast, storage alert). A tapped stamp is handed to the delegate once its original is in the
// disk cache (fetched first, behind the activity HUD; "Network Error" when that fails); taps
// during a pick are ignored. Date and clock stamps go through their panels and are composed from
// their glyph maps. The picker never dismisses itself and never writes the stamp history: its
// opener does both. It hands back a table state when released, with which it can be reopened
// where it was. Main thread only; the delegate is held weakly.
// Tests: tests/decorations/SPXStampPickerTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SPXCamStoreList.h"
#include "decorations/SPXClockPickerWrapperView.h"
#include "decorations/SPXDatePickerWrapperView.h"
#include "decorations/SPXGeneralStampTableView.h"
#include "decorations/SPXPostStampEditTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXStampSectionMenus.h"
#include "ui/SPXStampTableState.h"

class SPXCamStampCategory;
class SPXCamStampSection;
class SPXCamStampV2;
class SPXCategoryEmptyView;
class SPXCustomAlertView;
class SPXProgressView;
class SPXSegmentedControl;
class SPXShopControllerDelegate;
class SPXStampShopController;
namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class TableView;
}  // namespace platform::ui

// The picker's tab, by category string (value 2 names no tab).
using SPXStampTabIndex = std::int32_t;
enum : SPXStampTabIndex {
    SPXStampTabIndexHistory = 0,
    SPXStampTabIndexShop = 1,
    SPXStampTabIndexSponsor = 3,
    SPXStampTabIndexKirakira = 4,
    SPXStampTabIndexCharacter = 5,
    SPXStampTabIndexAccessory = 6,
    SPXStampTabIndexMessage = 7,
    SPXStampTabIndexAlphabet = 8,
};

class SPXPostStampTableViewController;

// The stamp list's results. The item is nil when the list closed without a choice.
class SPXPostStampTableViewControllerDelegate {
public:
    using Item = std::shared_ptr<platform::foundation::Object>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using List = SPXPostStampTableViewController;
    virtual ~SPXPostStampTableViewControllerDelegate() = default;
    virtual void postStampTableViewController_didFinishWithStamp(List* list, const Item& stamp) { (void)list, (void)stamp; }
    virtual void postStampTableViewController_didFinishWithDateStamp_image(List* list, const Item& stamp,
                                                                          const ImagePtr& image) {
        (void)list, (void)stamp, (void)image;
    }
    virtual void postStampTableViewController_didFinishWithClockStamp_image(List* list, const Item& stamp,
                                                                           const ImagePtr& image) {
        (void)list, (void)stamp, (void)image;
    }
    virtual void postStampTableViewController_didFinishWithPhotoStamp(List* list, const Item& stamp) {
        (void)list, (void)stamp;
    }
    virtual void postStampTableViewController_didFinishWithBrushStamp(List* list, const Item& stamp) {
        (void)list, (void)stamp;
    }
    virtual void postStampTableViewController_didFinishWithExternalStamp_withSectionId(List* list, const Item& stamp,
                                                                                      std::int32_t sectionId) {
        (void)list, (void)stamp, (void)sectionId;
    }
    virtual void postStampTableViewController_didFinishWithTableState(List* list, const SPXStampTableState& state) {
        (void)list, (void)state;
    }
};

class SPXPostStampTableViewController : public SPXBaseViewController,
                                        public SPXStampTableViewDelegate,
                                        public SPXStampListErrorViewDelegate,
                                        public SPXStampSectionMenusHost,
                                        public SPXPostStampEditTableViewControllerDelegate,
                                        public SPXDatePickerWrapperViewDelegate,
                                        public SPXClockPickerWrapperViewDelegate,
                                        public platform::ui::ScrollViewDelegate,
                                        public SPXDownloadPageViewControllerDelegate,
                                        public SPXDownloadPageSource,
                                        public SPXStampStoreTableViewControllerDelegate,
                                        public platform::ui::AnimationDelegate {
public:
    using StampPtr = std::shared_ptr<SPXCamStampV2>;
    using SectionPtr = std::shared_ptr<SPXCamStampSection>;

    static constexpr float kTabMenuHeight = 44;
    static constexpr int kTabCount = 8;

    // init / initWithTableState:
    SPXPostStampTableViewController() = default;
    explicit SPXPostStampTableViewController(const SPXStampTableState& state) : tableState_(state) {}
    ~SPXPostStampTableViewController() override;
    std::string className() const override { return "SPXPostStampTableViewController"; }

    std::shared_ptr<SPXPostStampTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // The place the list was opened with (none for a fresh list).
    const std::optional<SPXStampTableState>& tableState() const { return tableState_; }
    void setDelegate(std::weak_ptr<SPXPostStampTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setIsOnlyShowStampList(bool value) { isOnlyShowStampList_ = value; }
    bool isOnlyShowStampList() const { return isOnlyShowStampList_; }
    void setIsHomeStampMode(bool value) { isHomeStampMode_ = value; }
    bool isHomeStampMode() const { return isHomeStampMode_; }
    void setIsShopStampMode(bool value) { isShopStampMode_ = value; }
    bool isShopStampMode() const { return isShopStampMode_; }
    void setIsLiveStampMode(bool value);
    bool isLiveStampMode() const { return isLiveStampMode_; }

    // ---- Tabs (class operations) ----
    static SPXStampTabIndex stampTabIndexFromCategoryString(const std::optional<std::string>& category);
    static platform::graphics::Point getMenuScrollOffsetFromCategoryString(const std::optional<std::string>& category);
    // The menu position (0 to 7) of a tab, -1 for 2; and the tab of a position.
    static int menuPositionOfTab(SPXStampTabIndex tab);
    static SPXStampTabIndex tabOfMenuPosition(int position);
    static float categoryTabWidth();
    // 8 x tab width - W, at least 0.
    static float menuRightEnd();

    // ---- Queries ----
    std::int64_t tabIndex() override { return tabIndex_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::vector<SectionPtr> currentSectionList() const;
    std::shared_ptr<SPXCamStampCategory> currentStampCategory() const;
    SectionPtr getStampSection(std::int64_t position) override;
    std::string sectionTitleWithSection(std::int64_t position) override;
    std::shared_ptr<platform::ui::TableView> getTableView(SPXStampTabIndex tab);
    static bool isValidPageIndex_withListCount(std::int64_t index, std::int64_t count) { return index >= 0 && index < count; }
    const std::shared_ptr<SPXSegmentedControl>& tabMenu() const { return tabMenu_; }
    const std::shared_ptr<platform::ui::Button>& frameTabButton() const { return frameTabButton_; }
    const std::shared_ptr<platform::ui::Button>& newmarkShowingLeftButton() const { return newmarkShowingLeftButton_; }
    const std::shared_ptr<platform::ui::Button>& newmarkShowingRightButton() const { return newmarkShowingRightButton_; }
    const std::vector<std::int64_t>& newmarkCheckedSections() const { return newmarkCheckedSections_; }
    const std::shared_ptr<platform::ui::ImageView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<SPXStampListErrorView>& stampListErrorView() const { return stampListErrorView_; }
    const std::shared_ptr<SPXCategoryEmptyView>& categoryEmptyView() const { return categoryEmptyView_; }
    const std::shared_ptr<SPXProgressView>& networkErrorView() const { return networkErrorView_; }
    // The storage alert while it shows.
    const std::shared_ptr<SPXCustomAlertView>& diskAlertView() const { return diskAlertView_; }
    const std::shared_ptr<SPXDatePickerWrapperView>& datePickerWrapperView() const { return datePickerWrapperView_; }
    const std::shared_ptr<SPXClockPickerWrapperView>& clockPickerWrapperView() const { return clockPickerWrapperView_; }
    const std::shared_ptr<platform::ui::Button>& listEditButton() const { return listEditButton_; }
    const std::shared_ptr<platform::ui::View>& rightBarContainer() const { return rightBarContainer_; }
    bool isStampSelected() const { return isStampSelected_; }
    // The pack at a position of the current list: its id (-1 without one), its download type
    // (0 automatic, 1 package; -1 without a pack) and whether it is downloaded.
    std::int64_t sectionIdWithSection(std::int64_t position);
    std::int32_t checkDownloadTypeOfSection(std::int64_t position);
    bool IsSectionDownloadComplete(std::int64_t position);
    // Queues the full-size images of the category's stamps on the preloader's middle queue.
    // (No label-width reader is kept beside these: nothing asks for one, and what it would
    // measure is named nowhere.)
    void preloadTabResource(const std::shared_ptr<SPXCamStampCategory>& category);

    // ---- Screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void tabChanged();
    void updateNavigationItem();
    void moveToSection(std::int64_t sectionId);
    void scrollToTopWithAnimation_sectionIndex(bool animated, std::int64_t position);
    std::int64_t sectionIndexInTableWithSection_inTableView(std::int64_t sectionId,
                                                            const std::shared_ptr<platform::ui::TableView>& table);
    void tapTitleButton();
    // The record handed to the delegate when the picker is released.
    SPXStampTableState currentTableState() const;
    void saveTableState();

    // ---- Loading and status ----
    void requestStampData();
    bool checkOverviewDataCache() const;
    void checkNullCategory() override;
    void tapRefreshButton() override;
    void tapExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) override;
    void sendCategoryOverviewLog();
    void showNetworkErrorToast();
    void showStorageAlert();
    void downloadCompleteNotification(const platform::foundation::Notification& notification);
    void reachabilityChanged();
    void didEnterBackgroundNotification();
    void willEnterForegroundNotification();
    // The store overview's answer: covers checked again and fetched, the shop header's store
    // buttons rebuilt, the tab marks refreshed. Nothing once the picker has no delegate.
    void client_didGetStoreOverview_error(const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error);
    // Fetches the store covers missing from the disk cache, off the main thread (nothing once
    // a check found them all, or for no list).
    void downloadCoverImagesForStoreList(const std::shared_ptr<SPXCamStoreList>& list);
    // The older image cache could not write a catalogue stamp image: the storage alert.
    void handleDiskCacheWriteFailedNotification(const platform::foundation::Notification& notification);
    // A touch on the picker's own view (or passed on by a list) closes open pack menus.
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

    // ---- New marks ----
    void markSectionForNewMark(std::int64_t section) override;
    void hideCheckedSectionNewMark();
    void updateCategoryNewMarkWithCategory_categoryIndex(const std::shared_ptr<SPXCamStampCategory>& category,
                                                         SPXStampTabIndex tab);
    void setupCategoryNewMark();
    void updateNewMarkStatus();
    void showFrameTabNewMark(bool show);
    void handleNewmarkShowingLeftButton();
    void handleNewmarkShowingRightButton();
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // ---- Results ----
    void finishWithStamp(const StampPtr& stamp);
    void finishWithPhotoStamp(std::int64_t stampId);
    void finishWithBrushStamp(std::int64_t stampId);
    void finishWithExternalStamp_withSectionId(std::int64_t stampId, std::int32_t sectionId);
    void tapCancelButton();
    // Opens the detail pager at the pack; nothing for a pack that is not in the current list.
    void didSelectSection(const SectionPtr& section) override;
    // Opens the pack's detail page alone (a pack outside the current list).
    void openSectionDetail(const SectionPtr& section);
    std::int32_t previousPageIndex() const { return previousPageIndex_; }

    // ---- Detail pager ----
    std::shared_ptr<platform::ui::ViewController> pageViewControllerForPageIndex(std::int64_t index);
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewController* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers, bool completed) override;
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;

    // ---- Store pages ----
    // The position record kept per store id comes back in; the page gets a back button.
    // Opens a stamp store page over the list.
    void presentStampStore_forStoreID(const std::shared_ptr<SPXCamStore>& store, std::int64_t storeID);
    void stampStoreTableViewController_didFinishWithTableState(SPXStampStoreTableViewController* page,
                                                               const SPXStampStoreTableState& state) override;
    void stampStoreTableViewController_didFinishWithStamp(SPXStampStoreTableViewController* page,
                                                          const std::shared_ptr<platform::foundation::Object>& stamp) override;
    const std::map<std::int64_t, SPXStampStoreTableState>& stampStoreTableStates() const { return stampStoreTableStates_; }
    // The end of a store page's slide in or out: touches are taken again.
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;
    // The shop front of the shop tab, made with the view.
    const std::shared_ptr<SPXStampShopController>& shopController() const { return shopController_; }
    void tapEditButton();
    void postStampEditVieControllerDidTapDoneButton_withEditList(SPXPostStampEditTableViewController* editor,
                                                                 const std::vector<SectionPtr>& editList) override;
    // Whether the stamp's original is in the disk cache and usable.
    static bool isStampReady(SPXCamStampV2& stamp);

    // ---- Events of the lists ----
    void tapSectionMenu(platform::ui::Button& button) override;
    void selectSectionUnFoldMenu(platform::ui::Button& button) override;
    void selectSectionFoldMenu(platform::ui::Button& button) override;
    void stampCell_didTapStampThumbnail(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void stampCell_didTapDownloadButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void stampCell_didTapPhotoStampThumbnail(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void stampCell_didTapBrushStampThumbnail(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void stampCell_didTapExternalStampThumbnail(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& list) override;
    void historyStampTableView_didDeleteStampOfSection(SPXHistoryStampTableView& list, std::int64_t section) override;
    void hideSectionMenus();
    void selectSectionUnFoldMenuWithSection(std::int64_t section);
    // The pack menus (nullptr when their slot is empty).
    const std::shared_ptr<SPXStampSectionMenus>& stampSectionMenus() const { return sectionMenus_; }

    // ---- What the pack menus ask of the picker ----
    std::shared_ptr<platform::ui::ViewController> sectionMenuViewController() override;
    std::optional<std::int64_t> historySectionIdFromTableViewSection(std::int64_t tableSection) override;
    void removeStampSectionData(std::int64_t sectionId) override;
    void removeHistorySection(std::int64_t sectionId) override;
    void clearNewmarkCheckedSections() override { newmarkCheckedSections_.clear(); }
    void reloadTableData() override;
    void updateCategoryNewMark() override;

    // ---- Date and clock stamps ----
    void setupDatePicker();
    void setupClockPicker(bool showAMPM);
    void removeDatePicker();
    void removeClockPicker();
    void tapDatePickerCancel();
    void tapClockPickerCancel();
    void tapDatePickerOK();
    void tapClockPickerOK();
    void finishDateStamp();
    void finishClockStamp();
    void didFinishHide(SPXDatePickerWrapperView* panel) override;
    void didFinishClockHide(SPXClockPickerWrapperView* panel) override;

private:
    std::shared_ptr<SPXPostStampTableViewController> self();
    void setupTabMenu();
    void setupDefaultTab();
    void setupNavigationItem();
    void setupLoadingCover();
    void setupStampSectionMenu();
    void showLoadingCover(bool show);
    void stackStatusViews();
    void ensureStatusViews();
    void openPanelForStamp(const StampPtr& stamp);
    void pickReadyStamp(const StampPtr& stamp);
    void fetchAndPick(const StampPtr& stamp);
    void showListErrorView(bool show);
    void switchToTable(const std::shared_ptr<platform::ui::TableView>& table);
    // The shop front's banners from the shop category, once the catalogue is loaded.
    void updatePromotionBanner();
    void requestStoreOverview();
    // Adds a store page slide to the window of the view, touches off until its end; NO (and
    // touches left on) when the view is in no window.
    bool addStoreTransition(const std::shared_ptr<platform::ui::View>& view, const char* subtype, double duration);
    platform::ui::Rect tableFrame();
    void showStampNewMarkOnContainer(bool show);
    // Fetches the missing glyph maps of the stamp, then runs compose on the main queue (or the
    // network toast when a fetch failed).
    void fetchGlyphMapsThen(const StampPtr& stamp, std::function<void()> compose);
    std::shared_ptr<platform::graphics::Image> cachedStampImage(const std::optional<platform::foundation::URL>& url) const;

    std::weak_ptr<SPXPostStampTableViewControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::map<std::string, std::shared_ptr<platform::ui::TableView>> stampTableViews_;
    std::shared_ptr<SPXStampShopController> shopController_;
    std::shared_ptr<SPXShopControllerDelegate> shopDelegate_;
    SPXStampTabIndex tabIndex_ = SPXStampTabIndexShop;
    std::shared_ptr<SPXSegmentedControl> tabMenu_;
    std::shared_ptr<platform::ui::Button> frameTabButton_;
    std::shared_ptr<platform::ui::Button> newmarkShowingLeftButton_, newmarkShowingRightButton_;
    std::shared_ptr<platform::ui::Button> listEditButton_;
    std::shared_ptr<platform::ui::View> rightBarContainer_;
    std::vector<std::int64_t> newmarkCheckedSections_;
    std::int32_t previousPageIndex_ = 0;
    std::map<std::int64_t, SPXStampStoreTableState> stampStoreTableStates_;
    std::shared_ptr<platform::ui::ImageView> indicatorView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<SPXStampListErrorView> stampListErrorView_;
    std::shared_ptr<SPXCategoryEmptyView> categoryEmptyView_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    std::shared_ptr<platform::ui::View> toastView_;
    std::shared_ptr<SPXCustomAlertView> diskAlertView_;
    std::shared_ptr<SPXDatePickerWrapperView> datePickerWrapperView_;
    std::shared_ptr<SPXClockPickerWrapperView> clockPickerWrapperView_;
    std::shared_ptr<platform::ui::View> dimmedBackgroundView_;
    std::shared_ptr<SPXStampSectionMenus> sectionMenus_;
    std::shared_ptr<platform::ui::TableView> shopTable_;
    std::optional<SPXStampTableState> tableState_;
    bool isOnlyShowStampList_ = false;
    bool isHomeStampMode_ = false;
    bool isShopStampMode_ = false;
    bool isLiveStampMode_ = false;
    bool isFirstLaunch_ = false;
    bool isStampSelected_ = false;
    bool loadedOnce_ = false;
    int storeTransitionsRunning_ = 0;
    // Declared last: ended before the state they touch.
    std::vector<platform::foundation::ObserverToken> loadObservers_;
    std::vector<platform::foundation::ObserverToken> appearanceObservers_;
};
