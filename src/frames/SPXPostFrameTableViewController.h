// SPXPostFrameTableViewController: the full-screen frame list of the decoration picker: a menu of
// seven tabs (history, shop, an unused place, sponsor, simple, pattern, shape), each catalogue tab
// a table of packs with rows of frame thumbnails. It opens at a table state, moves to a pack by
// id, hands a chosen frame with its position (or nil and zeros on close) to its delegate and, when
// released, the state to reopen at. The history tab lists the frames used last; a pack header's
// menu offers Detail, Website and Delete Section as the pack allows; the edit button pushes the
// order editor of the tab's packs. The title switches to the decoration picker's stamp list. Also the category names' tabs and tab-menu offsets that the
// router's "frame/category/" links use. Main thread only.
// Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/SPXFramePreviewController.h"
#include "frames/SPXFrameTableView.h"
#include "frames/SPXGeneralFrameTableView.h"
#include "frames/SPXHistoryFrameTableView.h"
#include "frames/SPXPostFrameEditTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXShopController.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXStampListErrorView.h"

class SPXCamFrameCategory;
class SPXCamFrameSection;
class SPXCamFrameV4;
class SPXCategoryEmptyView;
class SPXProgressView;
class SPXStampListErrorView;
namespace platform::ui {
class ActivityIndicatorView;
}
class SPXCustomAlertView;
class SPXFrameShopController;
class SPXSectionMenuView;
class SPXSegmentedControl;

// Where a chosen frame sits: the tab, the pack's table section and the frame's place in the pack.
struct SPXFramePositionInfo {
    std::int32_t categoryIndex = 0;
    std::int32_t sectionIndex = 0;
    std::int32_t columnIndex = 0;
};

class SPXPostFrameTableViewController;

// The frame list's result; the frame is nil when it closed without a choice.
class SPXPostFrameTableViewControllerDelegate {
public:
    virtual ~SPXPostFrameTableViewControllerDelegate() = default;
    virtual void postFrameTableViewController_didFinishWithFrame_positionInfo(
        SPXPostFrameTableViewController* list, const std::shared_ptr<platform::foundation::Object>& frame,
        std::int32_t tab, std::int32_t section, std::int32_t row) {
        (void)list, (void)frame, (void)tab, (void)section, (void)row;
    }
    // Optional: new overview data arrived while the list was open.
    virtual void postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewController* list) { (void)list; }
    // Optional: the packs of a tab changed: section -1 a pack deleted or the order edited, -2 a
    // history frame deleted (or the history emptied), a pack id when that pack was downloaded.
    virtual void postFrameTableViewController_didChangeSectionOrderOfCategory_section(
        SPXPostFrameTableViewController* list, std::int32_t tab, std::int64_t section) {
        (void)list, (void)tab, (void)section;
    }
    // Optional: a pack (the history: id -1) was folded (YES) or unfolded.
    virtual void postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController* list,
                                                                         bool fold, std::int64_t section,
                                                                         std::int32_t tab) {
        (void)list, (void)fold, (void)section, (void)tab;
    }
    // Optional: the position to open at next time, sent when the list is released; only when
    // respondsToDidFinishWithTableState() answers YES.
    virtual bool respondsToDidFinishWithTableState() const { return false; }
    virtual void postFrameTableViewController_didFinishWithTableState(SPXPostFrameTableViewController* list,
                                                                      const SPXFrameTableState& state) {
        (void)list, (void)state;
    }
};

class SPXPostFrameTableViewController : public SPXBaseViewController,
                                        public SPXPostFrameTableViewDelegate,
                                        public SPXFramePreviewControllerDelegate,
                                        public SPXHistoryFrameTableViewDelegate,
                                        public SPXPostFrameEditTableViewControllerDelegate,
                                        public SPXSectionMenuViewDelegate,
                                        public SPXStampListErrorViewDelegate,
                                        public SPXShopControllerDelegate,
                                        public platform::ui::ScrollViewDelegate,
                                        public SPXDownloadPageViewControllerDelegate,
                                        public SPXDownloadPageSource,
                                        public SPXFrameDownloadViewControllerDelegate {
public:
    static constexpr int kTabCount = 7;
    static constexpr float kTabMenuHeight = 44;
    static constexpr std::int64_t kEditButtonTag = 88;
    static constexpr std::int64_t kStampNewMarkTag = 333;
    // The pack menus by kind: 1 Detail, 2 Website, 3 Delete Section, 4 Detail + Website,
    // 5 Detail + Delete, 6 all three.
    static constexpr int kMenuCount = 6;

    static std::shared_ptr<SPXPostFrameTableViewController> create(const std::optional<SPXFrameTableState>& tableState,
                                                                   std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate);
    explicit SPXPostFrameTableViewController(const std::optional<SPXFrameTableState>& tableState);
    ~SPXPostFrameTableViewController() override;
    std::string className() const override { return "SPXPostFrameTableViewController"; }

    // "HISTORY" 0, "SHOP" 1, "SPONSOR" 3, "SIMPLE" 4, "PATTERN" 5, "SHAPE" 6 (exact case); any
    // other name the shop tab.
    static std::int32_t frameTabIndexFromCategoryString(const std::string& category);
    // (23, 0) for "SHAPE", else (0, 0).
    static platform::graphics::Point getMenuScrollOffsetFromCategoryString(const std::string& category);
    // A seventh of the width, at least 49; the menu scrolls over 7 tabs when they do not fit.
    static float categoryTabWidthForWidth(float screenWidth);
    static float tabMenuContentWidthForWidth(float screenWidth);
    // The tab an opening state selects: the shop tab unless the position is kept and names a tab
    // that has a table (0, 1, 3 to 6).
    static std::int32_t openingTabForState(const SPXFrameTableState& state);
    // The tab menu's offset when opening at a kept position: far enough to show the selected tab.
    static platform::graphics::Point openingMenuOffsetForState(const SPXFrameTableState& state, float screenWidth);
    // The section a scroll to the selected section targets: none below 1; the one above it when
    // not animated.
    static std::optional<std::int64_t> scrollTargetForSelectedSection(std::int32_t selectedSection, bool animated);
    // The state handed back: the tab and both offsets (the menu's clamped to its scroll range).
    static SPXFrameTableState savedTableState(std::int32_t tab, platform::graphics::Point tableOffset,
                                              platform::graphics::Point menuOffset, float menuContentWidth,
                                              float screenWidth);

    void setDelegate(std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXPostFrameTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const SPXFrameTableState& tableState() const { return tableState_; }
    // The image mode and the editor's photo view the preview shows frames over.
    std::int32_t frameRatio = 0;
    std::shared_ptr<platform::ui::ImageView> stagePhotoView;
    const std::shared_ptr<SPXFramePreviewController>& previewController() const { return previewController_; }
    std::int32_t tabIndex() const { return tabIndex_; }

    // The table of the history tab (0) or of a catalogue tab (3 to 6), made on first use; nil for
    // the others.
    std::shared_ptr<SPXGeneralFrameTableView> getTableView(std::int32_t tab);
    const std::shared_ptr<SPXGeneralFrameTableView>& currentTableView() const { return tableView_; }
    // The table on screen: the shop tab's or the current pack table.
    std::shared_ptr<platform::ui::TableView> currentTable() const;
    const std::shared_ptr<SPXFrameShopController>& frameShopController() const { return frameShopController_; }
    // The packs the current tab lists (the shop's on the shop tab).
    std::vector<std::shared_ptr<SPXCamFrameSection>> currentSectionList() const;
    // ---- SPXShopControllerDelegate: a shop row or banner opens the pack's detail pages ----
    void didSelectFrameProduct_fromBanner(const std::shared_ptr<SPXCamFrameSection>& section, bool fromBanner) override;
    // Pack n of the current tab's table; nil out of range or without a table.
    std::shared_ptr<SPXCamFrameSection> getFrameSection(std::int64_t section);
    // Makes the first catalogue tab holding the pack current and records the pack's place as the
    // selected section; the tab stays when none holds it. Answers whether it was found.
    bool moveToSection(std::int64_t sectionId);
    // On the main queue: the selected section scrolled to the top (nothing below 1; the section
    // above it when not animated).
    void scrollToTopWithAnimation(bool animated);
    void selectTab(std::int32_t tab);
    void viewDidLoad() override;
    // The tab menu's value change: the selected tab's table shown and reloaded.
    void tabChanged();
    const std::shared_ptr<SPXSegmentedControl>& tabMenu() const { return tabMenu_; }
    void finishWithFrame_posInfo(const std::shared_ptr<SPXCamFrameV4>& frame, const SPXFramePositionInfo& position);
    // The close button: the pack states saved, then nil and three zeros.
    void tapCancelButton();

    // ---- Navigation bar ----
    void setupNavigationBar();
    // The edit button shows on catalogue tabs with packs; the history tab hides the whole right
    // item.
    void updateNavigationItem();
    void tapTitleButton();
    void tapEditButton();
    void tapStampTabButton();
    void showStampTabNewMark(bool show);
    const std::shared_ptr<platform::ui::Button>& editButton() const { return editButton_; }
    const std::shared_ptr<platform::ui::View>& rightItemView() const { return rightItemView_; }
    const std::shared_ptr<platform::ui::Button>& stampTabButton() const { return stampTabButton_; }
    // The widths of the title view's "Frame" and "Stamp" buttons for the current language.
    static std::pair<float, float> titleButtonWidths();

    // ---- Pack menus ----
    void setupSectionMenus();
    std::shared_ptr<SPXSectionMenuView> menuOfKind(int kind) const;
    void hideSectionMenusWithoutMenuType(int menuType);
    void hideSectionMenus() { hideSectionMenusWithoutMenuType(0); }
    bool isAnySectionMenuShown() const;
    void handleSectionMenu(Button& sender) override;
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) override;
    void selectSectionUnFoldMenuWithSection(std::int64_t section);
    void selectSectionDetailMenu(std::int64_t section);
    void selectSectionAuthorLinkMenu(std::int64_t section);
    void selectSectionDeleteMenu(std::int64_t section);
    std::string sectionTitleWithSection(std::int64_t section) const;
    // The confirmation a delete entry shows; its right button deletes.
    const std::shared_ptr<SPXCustomAlertView>& deleteAlert() const { return deleteAlert_; }
    void deleteSection(std::int64_t section);

    // ---- Data, status views and new marks ----
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    // Asks the content server for the frame overview (the loading cover while no archive exists).
    void requestFrameData();
    // Both overview parts are archived.
    static bool checkOverviewDataCache();
    // The empty placeholder (3, the shop 4) or, offline without data, the list error view.
    void checkNullCategory();
    void showNetworkErrorView();
    void tapRefreshButton();
    void SPXReachabilityChanged();
    void willEnterForegroundNotification();
    void didEnterBackgroundNotification();
    // "ZipDownloadCompleteNotification" of a frame pack: the list moves to the pack.
    void downloadCompleteNotification(const platform::foundation::Dictionary& userInfo);
    void handleExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) override;
    // Under 20 KB free while downloads are incomplete: the storage alert (once while shown).
    void checkFreeSpace(double availableKByte, bool downloadsComplete);
    void sendCategoryOverviewLog();
    void setupCategoryNewMark();
    void updateCategoryNewMarkWithCategory_buttonIndex(const std::shared_ptr<SPXCamFrameCategory>& category, std::int32_t tab);
    void updateNewMarkStatus();
    void hideCheckedSectionNewMark();
    void markSectionForNewMark(std::int64_t section) override;
    bool isFirstLaunch() const { return isFirstLaunch_; }

    // ---- The tab menu's edge indicators for new marks scrolled out of sight ----
    // What the first marked tab (from the left, before the last tab) asks of the left indicator
    // at a menu offset: YES show, NO hide, nullopt leave it.
    static std::optional<bool> leftIndicatorShownFor(const std::array<bool, kTabCount>& marks, float tabWidth, float offsetX);
    // The same for the right indicator, with the last marked tab from the right and the width W.
    static std::optional<bool> rightIndicatorShownFor(const std::array<bool, kTabCount>& marks, float tabWidth, float offsetX,
                                                      float screenWidth);
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void handleNewmarkShowingLeftButton();
    void handleNewmarkShowingRightButton();
    const std::shared_ptr<platform::ui::Button>& newmarkShowingLeftButton() const { return newmarkShowingLeftButton_; }
    const std::shared_ptr<platform::ui::Button>& newmarkShowingRightButton() const { return newmarkShowingRightButton_; }
    const std::array<bool, kTabCount>& tabNewMarks() const { return tabNewMarks_; }
    const std::shared_ptr<platform::ui::ImageView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<SPXStampListErrorView>& stampListErrorView() const { return stampListErrorView_; }
    const std::shared_ptr<SPXProgressView>& networkErrorView() const { return networkErrorView_; }
    const std::shared_ptr<SPXCategoryEmptyView>& categoryEmptyView() const { return categoryEmptyView_; }
    const std::shared_ptr<SPXCustomAlertView>& diskAlertView() const { return diskAlertView_; }

    // ---- Preview and detail pages ----
    // Returns the current table to its full height and removes the preview.
    void hideFramePreviewWithAnimation(bool animated);

    // ---- History ----
    // A history frame whose pack awaits the expiry confirmation: every such frame leaves the
    // history, "Frame section is expired" shows, and YES (no preview).
    bool deleteExpiredFrameHistory(const std::shared_ptr<SPXCamFrameV4>& frame);
    const std::shared_ptr<SPXCustomAlertView>& expiredAlert() const { return expiredAlert_; }
    void historyFrameTableViewDidDeleteFrame(SPXHistoryFrameTableView& table) override;

    // ---- Order editor ----
    const std::shared_ptr<SPXPostFrameEditTableViewController>& editController() const { return editController_; }
    void postFrameEditVieControllerDidTapDoneButton_withEditList(
        SPXPostFrameEditTableViewController& editor, const std::vector<std::shared_ptr<SPXCamFrameSection>>& list) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& table) override;
    // A touch anywhere on the list (its tables pass theirs on) closes every pack menu.
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

    // ---- SPXPostFrameTableViewDelegate ----
    void selectSectionUnFoldMenu(Button& sender) override;
    void selectSectionFoldMenu(Button& sender) override;
    void frameCell_didTapFrameThumbnail(SPXFrameTableViewCell& cell, Button& button) override;
    void frameCell_didTapDownloadButton(SPXFrameTableViewCell& cell, Button& button) override;

    void reloadCurrentTable();

    // ---- SPXFramePreviewControllerDelegate ----
    void framePreviewControllerDelegateDidHideFramePreview(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegateDidHappenNetworkError(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegateDidAnimateFramePreview(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegate_didApplyFrame(SPXFramePreviewController& panel,
                                                      const std::shared_ptr<SPXCamFrameV4>& frame) override;

    // ---- Detail pages ----
    // Opens the detail pager at the pack (nothing for a pack outside the current list); the pack's
    // new mark counts as seen.
    void didSelectSection(const std::shared_ptr<SPXCamFrameSection>& section);
    std::shared_ptr<platform::ui::ViewController> pageViewControllerForPageIndex(std::int64_t index);
    std::int32_t previousPageIndex() const { return previousPageIndex_; }
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewController* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers,
        bool completed) override;

protected:
    // The pager's page for the pack at the index of the list (nullptr outside it); tests override it
    // in a subclass to hand in doubles of the page.
    virtual std::shared_ptr<SPXFrameDownloadViewController> newFrameDownloadViewController(
        std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
        const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate);

private:
    void stepPager(SPXDownloadPageViewController* pager, std::int64_t index, bool forward);
    void markSectionSeen(std::int64_t index);
    bool changeTableWithSection_inTableView(std::int64_t sectionId, const std::shared_ptr<SPXGeneralFrameTableView>& table);
    void setFold(std::int64_t section, bool fold);
    // The pack of a table section, or the history's record id on the history tab.
    std::optional<std::int64_t> packIdOfSection(std::int64_t section);
    void notifyOrderChanged(std::int64_t section);
    platform::ui::Rect tableFrame();
    void setupLoadingCover();
    void showLoadingCover(bool show);
    void ensureStatusViews();
    void showListErrorView(bool show);
    void afterFrameDataLoaded();
    void saveTableState();

    std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate_;
    SPXFrameTableState tableState_;
    std::int32_t tabIndex_ = SPXFrameTabIndexShop;
    std::map<std::int32_t, std::shared_ptr<SPXGeneralFrameTableView>> frameTableViews_;
    std::shared_ptr<SPXGeneralFrameTableView> tableView_;
    std::shared_ptr<SPXFramePreviewController> previewController_;
    std::shared_ptr<SPXSegmentedControl> tabMenu_;
    std::shared_ptr<SPXFrameShopController> frameShopController_;
    std::shared_ptr<platform::ui::Button> stampTabButton_;
    std::shared_ptr<platform::ui::View> rightItemView_;
    std::shared_ptr<platform::ui::Button> editButton_;
    std::array<std::shared_ptr<SPXSectionMenuView>, kMenuCount> menus_;
    std::shared_ptr<SPXCustomAlertView> deleteAlert_;
    std::shared_ptr<SPXCustomAlertView> expiredAlert_;
    std::shared_ptr<SPXPostFrameEditTableViewController> editController_;
    std::shared_ptr<platform::ui::ImageView> indicatorView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
    std::shared_ptr<SPXStampListErrorView> stampListErrorView_;
    std::shared_ptr<SPXCategoryEmptyView> categoryEmptyView_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    std::shared_ptr<SPXCustomAlertView> diskAlertView_;
    std::vector<std::int64_t> newmarkCheckedSections_;
    bool isFirstLaunch_ = false;
    std::shared_ptr<platform::ui::Button> newmarkShowingLeftButton_, newmarkShowingRightButton_;
    std::array<bool, kTabCount> tabNewMarks_{};
    bool statusViewsMade_ = false;
    // Declared last: cancelled before the state they touch goes.
    std::vector<platform::foundation::ObserverToken> loadObservers_;
    std::vector<platform::foundation::ObserverToken> appearanceObservers_;
    std::int32_t previousPageIndex_ = 0;
};
