// SPXPostFrameTableViewController: the full-screen frame list of the decoration picker: a menu of
// seven tabs (history, shop, an unused place, sponsor, simple, pattern, shape), each catalogue tab
// a table of packs with rows of frame thumbnails. It opens at a table state, moves to a pack by
// id, hands a chosen frame with its position (or nil and zeros on close) to its delegate and, when
// released, the state to reopen at. Also the category names' tabs and tab-menu offsets that the
// router's "frame/category/" links use. Main thread only.
// Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/SPXFramePreviewController.h"
#include "frames/SPXFrameTableView.h"
#include "frames/SPXGeneralFrameTableView.h"
#include "frames/SPXPostFrameTableViewControllerContract.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/SPXDownloadPageViewControllerContract.h"
#include "store/SPXFrameDownloadViewControllerContract.h"

class SPXCamFrameSection;
class SPXCamFrameV4;
class SPXSegmentedControl;

// Where a chosen frame sits: the tab, the pack's table section and the frame's place in the pack.
struct SPXFramePositionInfo {
    std::int32_t categoryIndex = 0;
    std::int32_t sectionIndex = 0;
    std::int32_t columnIndex = 0;
};

class SPXPostFrameTableViewController : public SPXPostFrameTableViewControllerContract,
                                        public SPXPostFrameTableViewDelegate,
                                        public SPXFramePreviewControllerDelegate,
                                        public SPXDownloadPageViewControllerDelegate,
                                        public SPXDownloadPageSource,
                                        public SPXFrameDownloadViewControllerDelegate {
public:
    static constexpr int kTabCount = 7;
    static constexpr float kTabMenuHeight = 44;

    // Fills the category mapping of the contract.
    static void fillStartupSlot();
    static std::shared_ptr<SPXPostFrameTableViewController> create(const std::optional<SPXFrameTableState>& tableState,
                                                                   std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate);
    explicit SPXPostFrameTableViewController(const std::optional<SPXFrameTableState>& tableState);
    ~SPXPostFrameTableViewController() override;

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
    const SPXFrameTableState& tableState() const { return tableState_; }
    // The image mode and the editor's photo view the preview shows frames over.
    std::int32_t frameRatio = 0;
    std::shared_ptr<platform::ui::ImageView> stagePhotoView;
    const std::shared_ptr<SPXFramePreviewController>& previewController() const { return previewController_; }
    std::int32_t tabIndex() const { return tabIndex_; }

    // The table of a catalogue tab (3 to 6), made on first use; nil for the others (the history
    // and shop tabs are not built here).
    std::shared_ptr<SPXGeneralFrameTableView> getTableView(std::int32_t tab);
    // Pack n of the current tab's table; nil out of range or without a table.
    std::shared_ptr<SPXCamFrameSection> getFrameSection(std::int64_t section);
    // Makes the first catalogue tab holding the pack current and records the pack's place as the
    // selected section; the tab stays when none holds it. Answers whether it was found.
    bool moveToSection(std::int64_t sectionId);
    void selectTab(std::int32_t tab);
    void viewDidLoad() override;
    // The tab menu's value change: the selected tab's table shown and reloaded.
    void tabChanged();
    const std::shared_ptr<SPXSegmentedControl>& tabMenu() const { return tabMenu_; }
    void finishWithFrame_posInfo(const std::shared_ptr<SPXCamFrameV4>& frame, const SPXFramePositionInfo& position);
    // The close button: the pack states saved, then nil and three zeros.
    void tapCancelButton();

    // ---- SPXPostFrameTableViewDelegate ----
    void selectSectionUnFoldMenu(Button& sender) override;
    void selectSectionFoldMenu(Button& sender) override;
    void frameCell_didTapFrameThumbnail(SPXFrameTableViewCell& cell, Button& button) override;
    void frameCell_didTapDownloadButton(SPXFrameTableViewCell& cell, Button& button) override;

    void reloadCurrentTable() override;

    // ---- SPXFramePreviewControllerDelegate ----
    void framePreviewControllerDelegateDidHideFramePreview(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegateDidHappenNetworkError(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegateDidAnimateFramePreview(SPXFramePreviewController& panel) override;
    void framePreviewControllerDelegate_didApplyFrame(SPXFramePreviewController& panel,
                                                      const std::shared_ptr<SPXCamFrameV4>& frame) override;

    // ---- Detail pages ----
    // The packs the detail pager leafs through: the current tab's table.
    std::vector<std::shared_ptr<SPXCamFrameSection>> currentSectionList() const;
    // Opens the detail pager at the pack (nothing for a pack outside the current list).
    void didSelectSection(const std::shared_ptr<SPXCamFrameSection>& section);
    std::shared_ptr<platform::ui::ViewController> pageViewControllerForPageIndex(std::int64_t index);
    std::int32_t previousPageIndex() const { return previousPageIndex_; }
    // "ZipDownloadCompleteNotification" of a frame pack: the list moves to the pack and closes the
    // pager (a single detail page closes itself).
    void downloadCompleteNotification(const platform::foundation::Notification& notification);
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewControllerContract* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewControllerContract* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewControllerContract* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewControllerContract* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers,
        bool completed) override;

private:
    void observeDownloads();
    void stepPager(SPXDownloadPageViewControllerContract* pager, std::int64_t index, bool forward);
    void markSectionSeen(std::int64_t index);
    bool changeTableWithSection_inTableView(std::int64_t sectionId, const std::shared_ptr<SPXGeneralFrameTableView>& table);
    void setFold(Button& sender, bool fold);
    void saveTableState();

    std::weak_ptr<SPXPostFrameTableViewControllerDelegate> delegate_;
    SPXFrameTableState tableState_;
    std::int32_t tabIndex_ = SPXFrameTabIndexShop;
    std::map<std::int32_t, std::shared_ptr<SPXGeneralFrameTableView>> frameTableViews_;
    void hidePreview();
    std::shared_ptr<SPXGeneralFrameTableView> tableView_;
    std::shared_ptr<SPXFramePreviewController> previewController_;
    std::shared_ptr<SPXSegmentedControl> tabMenu_;
    std::int32_t previousPageIndex_ = 0;
    std::vector<platform::foundation::ObserverToken> downloadObservers_;
};
