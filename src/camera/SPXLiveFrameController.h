// SPXLiveFrameController: the camera's frame mode. It shows the chosen frame as an overlay
// (frameImageView) over the live preview; the camera places that view above the preview and draws
// it into each shot taken outside split shooting. Its menu (the frame strip) is shown by the
// camera's pop-up container under menu name 3.
//
// Image mode (the composer's ratio): 0 for 1:1, 1 for 3:4 upright, 2 for 3:4 sideways, 5 for
// 9:16; ratios outside 0-2 keep the mode. The overlay is composed at the view's size (swapped in
// mode 2, and in mode 5 while sideways) from cached parts, else from the server ("Loading..."
// after 0.5 s), and turned by pi, pi/2 or 3pi/2 for orientations 2, 3 and 4 (others turn
// nothing); results for an orientation or a row no longer current are dropped. Split shooting
// shows the overlay at alpha 0. The choice is kept in the camera state when the controller goes
// and restored from it. Packs whose validity ended and were not confirmed are never applied.
// The Detail button opens the Detail toast (a second pop-up container over the frame menu) whose
// panel previews its sliders on the overlay; holding a strip cell shows that cell's frame until
// the finger lifts, then the applied frame again.
// Main thread, except the overlay loads. Tests: tests/frames/SPXLiveFrameControllerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "camera/SPXCameraToastMenuView.h"
#include "catalogue/SPXCamFrameModels.h"
#include "frames/SPXFrameDetailMenuView.h"
#include "frames/SPXFrameSectionScrollMenuView.h"
#include "frames/SPXFrameTableView.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "ui/SPXFrameTableState.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::ui {
class ImageView;
class Button;
}  // namespace platform::ui

class SPXCamFrameV4;
class SPXFrameEffectManager;
class SPXImageFrameHelper;
class SPXImageManualHelper;
class SPXLiveFrameDetailMenuView;
class SPXLiveFrameMenuView;
class SPXProgressView;

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXCameraStatusManager;
class SPXLiveStampController;

// What the frame controller tells the camera screen (main thread).
class SPXLiveFrameControllerDelegate {
public:
    virtual ~SPXLiveFrameControllerDelegate() = default;
    // A frame came back from the frame list while the frame menu was closed: open it.
    virtual void handleLiveFrameButton() {}
    // A full-screen view is about to cover the camera (0: the decoration picker).
    virtual void willAppearModalView(std::int32_t code) { (void)code; }
    virtual void liveFrameControllerWillAppearMenu() {}
    virtual void liveFrameControllerWillDisAppearMenu() {}
    virtual void liveFrameController_willShowDetailMenu(bool show) { (void)show; }
    virtual void liveFrameController_didShowDetailMenu(bool show) { (void)show; }
    // A frame was applied or removed.
    virtual void liveFrameControllerDidChangeStatus() {}
};

class SPXLiveFrameController : public platform::foundation::Object,
                               public SPXFrameTableViewDelegate,
                               public SPXFrameDetailMenuViewDelegate,
                               public SPXCameraToastMenuAppliable,
                               public SPXCameraToastMenuViewDelegate,
                               public SPXFrameSectionScrollMenuViewDelegate,
                               public SPXPostFrameTableViewControllerDelegate {
public:
    // The frame list's result: the list is dismissed, then a chosen frame is put first in the
    // history, selected on the strip and shown over the preview.
    void postFrameTableViewController_didFinishWithFrame_positionInfo(SPXPostFrameTableViewController* list,
                                                                      const std::shared_ptr<platform::foundation::Object>& frame,
                                                                      std::int32_t tab, std::int32_t section,
                                                                      std::int32_t row) override;
    // Packs of a tab reordered, deleted or downloaded in the list (tab, pack id or code).
    void changeSectionOrderOfCategory_section(std::int32_t tab, std::int64_t section);
    void postFrameTableViewController_didChangeSectionOrderOfCategory_section(SPXPostFrameTableViewController*, std::int32_t tab,
                                                                              std::int64_t section) override {
        changeSectionOrderOfCategory_section(tab, section);
    }
    void postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController* list, bool fold,
                                                                 std::int64_t section, std::int32_t tab) override;
    // The list reopens where it was left.
    bool respondsToDidFinishWithTableState() const override { return true; }
    void postFrameTableViewController_didFinishWithTableState(SPXPostFrameTableViewController*,
                                                              const SPXFrameTableState& state) override {
        tableState_ = state;
    }
    // The catalogue changed while the list was open (or a new overview came, with nil): the user
    // is told when the frame menu shows with a frame selected; then no frame is left.
    void postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewController* list) override;
    bool isFrameListUpdated() const { return isFrameListUpdated_; }
    using IndexPath = platform::ui::IndexPath;
    using FramePtr = std::shared_ptr<SPXCamFrameV4>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static std::shared_ptr<SPXLiveFrameController> create(const std::shared_ptr<platform::ui::View>& parentView,
                                                          const std::shared_ptr<platform::ui::ViewController>& viewController);
    static void resetProcessFlagsForTesting();

    SPXLiveFrameController(const std::shared_ptr<platform::ui::View>& parentView,
                           const std::shared_ptr<platform::ui::ViewController>& viewController);
    ~SPXLiveFrameController() override;
    std::string className() const override { return "SPXLiveFrameController"; }

    // ---- The camera's calls ----
    virtual void setDelegate(std::weak_ptr<SPXLiveFrameControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    virtual std::shared_ptr<platform::ui::View> frameImageView() const;
    virtual bool isFrameEdited() const { return isFrameEdited_; }
    virtual void resetToBasic();
    virtual void restoreFrameStatus(const SPXCameraStatusManager& state);
    // The Detail panel's texts in the current language.
    virtual void updateMenuText();
    virtual void removeFrameThumbCache();
    // The stamp mode's menu becomes the stamp delegate of the decoration picker this mode opens.
    virtual void setStampDelegateOfFrameMenu(const std::shared_ptr<SPXLiveStampController>& stamp) { stampController_ = stamp; }
    void presentFrameList_tableState(bool animated, const SPXFrameTableState& state);
    void setRatioMode(std::uint32_t ratio);
    void handleOrientationChange_ratioMode(std::int32_t orientation, std::uint32_t ratio);
    void saveHistoryFrame();
    void handleNetworkActiveNotification();
    void requestFrameData();
    // After a catalogue change: the Detail values forgotten, every pack list rebuilt, the
    // selection cleared and no frame applied.
    void resetFrameData();
    void resetFrame();

    // ---- SPXCameraToastMenuAppliable ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }
    std::optional<std::vector<std::shared_ptr<platform::ui::Button>>> menuExraButtonArray() override;
    // Re-skins the Detail button (after a skin change).
    void updateExtraButtons() override;
    // NO while the Detail toast shows, so the container keeps the frame menu under it.
    std::optional<bool> shouldHideMenu() override;
    void menuWillAppear() override;
    void menuWillDisAppear() override;
    void menuDidAppear() override;
    void menuDidDisAppear() override;
    // Acknowledges the new packs whose rows were shown.
    void updateNewMark();

    // ---- Choosing and showing ----
    FramePtr getSelectedCategoryFrame(const IndexPath& indexPath);
    void tapFrame_animated_orientation(const std::optional<IndexPath>& indexPath, bool animated, std::int32_t orientation);
    void changeFrameEffect_withFrameName_animated_orienation(const ImagePtr& image, const std::optional<std::string>& name,
                                                             bool animated, std::int32_t orientation);
    void handleOriginalButton(bool fromUser);
    void confirmExpiredFrameSection(std::int64_t sectionId);
    void downloadCompleteNotification(const platform::foundation::Dictionary& userInfo);
    void SPXReachabilityChanged();

    // ---- The category switcher ----
    void remakeFrameScrollMenu();
    void didChangedSelectedIndexFrameSectionScroll_index(SPXFrameSectionScrollMenuView& view, std::int32_t index) override;
    // The switcher's category icons open the list at that tab's top.
    void didTapFrameSectionScrollMenuHistoryButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(0, "history"); }
    void didTapFrameSectionScrollMenuShopButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(1, "shop"); }
    void didTapFrameSectionScrollMenuSponsorButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(3, "sponsor"); }
    void didTapFrameSectionScrollMenuSimpleButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(4, "simple"); }
    void didTapFrameSectionScrollMenuPatternButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(5, "pattern"); }
    void didTapFrameSectionScrollMenuShapeButton(SPXFrameSectionScrollMenuView&) override { openFrameListAtTab(6, "shape"); }
    const std::shared_ptr<SPXFrameSectionScrollMenuView>& frameSectionScrollMenuView() const { return frameSectionScrollMenuView_; }

    // ---- The Detail toast ----
    void handleDetailButton();
    void showFrameDetailMenuWithAnimation(bool animated);
    void hideFrameDetailMenuWithAnimation(bool animated);
    const std::shared_ptr<SPXLiveFrameDetailMenuView>& frameDetailMenuView() const { return frameDetailMenuView_; }
    const std::shared_ptr<SPXCameraToastMenuView>& frameDetailToastMenuView() const { return frameDetailToastMenuView_; }
    void toastMenuView_willShowMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;
    void toastMenuView_willHideMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;
    void toastMenuView_didHideMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;
    void toastMenuView_didTapCloseButton(SPXCameraToastMenuView&, platform::ui::Button&) override {}

    // ---- SPXFrameDetailMenuViewDelegate ----
    void handleFrameManualButton(bool changed) override;
    void handleFrameFilteredImage_transparency(const ImagePtr& image, std::int32_t transparency) override;
    void handleFrameManualResetButton(float transparency) override;
    void showFrameManualMenu_animated(bool show, bool animated) override;

    // ---- SPXFrameTableViewDelegate ----
    // Holding a cell shows its frame over the preview until the finger lifts.
    void tapFrameThumbLongPress(platform::ui::GestureRecognizer& recognizer) override;
    void tableView_didSelectRowAtIndexPath(SPXFrameTableView& tableView, const IndexPath& indexPath) override;
    void tableView_didSelectCategory_section_sectionId(SPXFrameTableView& tableView, std::int32_t tab, std::int32_t section,
                                                       std::int64_t sectionId) override;
    void tableView_didScrollCategory(SPXFrameTableView& tableView, std::int32_t position) override;
    void tableView_didFinishReloadCheckMark(SPXFrameTableView&, bool) override {}
    void tableView_didChangeFrameCategory_withInit(SPXFrameTableView& tableView, std::int32_t position, bool init) override;
    void tableView_didTapOriginalThumbnailView(SPXFrameTableView& tableView, platform::ui::GestureRecognizer* recognizer) override;

    // ---- State ----
    std::shared_ptr<SPXFrameTableView> frameTableView();
    const std::shared_ptr<SPXImageFrameHelper>& imageFrameHelper() const { return imageFrameHelper_; }
    const std::shared_ptr<SPXFrameEffectManager>& frameEffectManager() const { return frameEffectManager_; }
    virtual std::int32_t imageMode() const { return imageMode_; }
    virtual SPXFrameTableState tableState() const { return tableState_; }
    std::int32_t currentOrientation() const { return currentOrientation_; }
    bool isFrameMode() const { return isFrameMode_; }
    bool isFrameLongPressEnded() const { return isFrameLongPressEnded_; }
    const ImagePtr& frameOriginalImage() const { return frameOriginalImage_; }
    const std::shared_ptr<platform::ui::Button>& detailButton();
    // The composing size for an orientation: the view's size, swapped in mode 2 and in mode 5
    // while sideways.
    platform::graphics::Size composingSize(std::int32_t orientation) const;
    // The image mode of a ratio and orientation; nothing for a ratio outside 0-2.
    static std::optional<std::int32_t> imageModeFor(std::uint32_t ratio, std::int32_t orientation);

private:
    void init();
    void showTopArea(bool show);
    void updatePopupButtonAlpha();
    // The overlay's size for a preview from the cache: swapped in image mode 2 only.
    platform::graphics::Size previewComposingSize() const;
    void showProgressView();
    void hideProgressView();
    void showNetworkErrorView();
    void applyFrame(const FramePtr& frame);
    void openFrameListAtTab(std::int32_t tab, const char* action);
    void takeClosedList();

    std::weak_ptr<SPXLiveFrameControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    std::weak_ptr<SPXLiveStampController> stampController_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    std::shared_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::shared_ptr<SPXImageFrameHelper> imageFrameHelper_;
    std::shared_ptr<SPXImageManualHelper> frameManualHelper_;
    std::shared_ptr<SPXLiveFrameMenuView> frameMenuView_;
    std::shared_ptr<SPXLiveFrameDetailMenuView> frameDetailMenuView_;
    std::shared_ptr<SPXCameraToastMenuView> frameDetailToastMenuView_;
    std::shared_ptr<SPXFrameSectionScrollMenuView> frameSectionScrollMenuView_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    std::shared_ptr<platform::ui::ImageView> frameImageView_;
    std::shared_ptr<platform::ui::Button> detailButton_;
    ImagePtr frameOriginalImage_;
    platform::graphics::Size frameImageSize_{0, 0};
    bool isFrameMode_ = false;
    bool isFrameEdited_ = false;
    bool isFrameLongPressEnded_ = true;
    bool isDetailControlEnabled_ = false;
    // Raised by the list's reports, consumed when it hands back its result.
    bool isFrameListUpdated_ = false;
    bool isFoldedFrameSection_ = false;
    bool isUnFoldedFrameSection_ = false;
    std::int32_t currentOrientation_ = 1;
    std::int32_t imageMode_ = 1;
    std::uint32_t toastMenuName_ = 0;
    SPXFrameTableState tableState_{};
    platform::foundation::ObserverToken downloadObserver_, reachabilityObserver_;
};
