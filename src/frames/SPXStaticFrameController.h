// SPXStaticFrameController: the editor's frame tool (segment 6 of the tool hub). It owns the
// tool's menu (the frame strip), the Detail button, the overlay composer and the Detail values,
// and lays the chosen frame's overlay into the edit record's stage frame view, from which the
// editor bakes it into the saved photo while isFrameEdited is YES.
//
// Choosing a frame: the tapped row resolves to a frame item (history entry, a pack's frame, a
// package's representative frame when not downloaded); the full-size overlay is composed at the
// stage frame view's size on the tool's one-operation queue, from cached parts first, else from
// the server, with "Loading..." shown only when that takes more than 0.5 s. A server result is
// applied only while its row is still the selected one (or its long press still held). The
// overlay carries the frame's hue, saturation and brightness; its transparency becomes the view's
// alpha (100 - trunc t) / 100. Packs whose validity ended and were not confirmed are never applied:
// the tap tells the user, removes the pack and clears the frame.
// Catalogue: the overview is asked for on the hub's new-mark check and once when the network
// comes back; a changed overview drops Detail values and the selection. Download notifications may
// come from any thread and are handled on the main queue.
// Main thread, except the overlay loads. Tests: tests/frames/SPXStaticFrameControllerTest.cpp
#pragma once

#include "frames/SPXPostFrameTableViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editkit/SPXStaticControllerProtocol.h"
#include "frames/SPXFrameDetailMenuView.h"
#include "frames/SPXFrameSectionScrollMenuView.h"
#include "frames/SPXFrameTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "ui/SPXFrameTableState.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::ui {
class Label;
class ImageView;
class ViewController;
}  // namespace platform::ui

class SPXCamFrameV4;
class SPXFrameEffectManager;
class SPXImageFrameHelper;
class SPXImageManualHelper;
class SPXStaticFrameTableView;
class SPXImageEditViewDelegate;

// The decoration picker that holds the frame list, as the frame tool presents it: the picker
// screen and the frame list inside it.
struct SPXFramePicker {
    std::shared_ptr<platform::ui::ViewController> picker;
    std::shared_ptr<SPXPostFrameTableViewController> frameList;
};
// Builds the decoration picker on its frame side, the frame list answered by the given delegate
// and opened at the given state. The picker's stamp side belongs to the stamp tool, above this
// area: the tool hub, which makes both tools, makes this block and hands it to the frame tool.
using SPXFramePickerMaker =
    std::function<SPXFramePicker(std::weak_ptr<SPXPostFrameTableViewControllerDelegate>, const SPXFrameTableState&)>;

// The editor's frame tool (segment 6), as the hub and the editor drive it. Its overlay shows in
// the edit record's stage frame view.
class SPXStaticFrameController : public SPXStaticControllerProtocol,
                                 public SPXFrameTableViewDelegate,
                                 public SPXFrameDetailMenuViewDelegate,
                                 public SPXFrameSectionScrollMenuViewDelegate,
                                 public SPXPostFrameTableViewControllerDelegate {
public:
    using IndexPath = platform::ui::IndexPath;
    using FramePtr = std::shared_ptr<SPXCamFrameV4>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static std::shared_ptr<SPXStaticFrameController> create(const std::shared_ptr<SPXImageEditContext>& context,
                                                            const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    // The process-wide one-shot flags of the catalogue refresh (tests reset them).
    static void resetProcessFlagsForTesting();

    SPXStaticFrameController(const std::shared_ptr<SPXImageEditContext>& context,
                             const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    ~SPXStaticFrameController() override;
    std::string className() const override { return "SPXStaticFrameController"; }

    // ---- The hub's calls ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    // The hub's new mark on the frame segment follows the strip's new packs.
    void checkNewMark() override;
    // Acknowledges the new packs whose rows were shown.
    void updateNewMark() override;
    void updateMenuText() override;
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) override;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) override;
    void handleReceiveMemoryWarning() override;
    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) override;
    std::shared_ptr<platform::ui::View> menuView() const { return menuView_; }
    std::shared_ptr<platform::ui::Button> frameManualButton() const { return frameManualButton_; }
    void requestFrameData();
    void updateThumbnailSizeWithImageRatio(platform::graphics::CGFloat ratio);
    void reloadFrameWithThumbnailImage(const ImagePtr& image);
    void updateFrameTableSize(std::int32_t imageMode);
    void showFrameManualMenu_animated(bool show, bool animated);
    void setWasManualViewShowed(bool value) { wasManualViewShowed_ = value; }
    bool isFrameEdited() const { return isFrameEdited_; }
    void saveHistoryFrame();
    void resetFrameImage();
    void setFrameImage();
    void updateEditMode();
    void presentFrameList(const SPXFrameTableState& state);
    // Builds the decoration picker that presentFrameList shows; without one the list is not opened.
    void setFramePickerMaker(SPXFramePickerMaker maker) { framePickerMaker_ = std::move(maker); }

    // ---- Choosing and applying ----
    FramePtr getSelectedCategoryFrame(const IndexPath& indexPath);
    void applyFrame(const FramePtr& frame);
    // Loads the full-size overlay of a strip row (nothing: the on-screen selection).
    void tapFrame(const std::optional<IndexPath>& indexPath);
    void changeFrameEffect_withFrameName_animated(const ImagePtr& image, const std::optional<std::string>& name, bool animated);
    ImagePtr getFilteredImage(const ImagePtr& image);
    // Removes the frame; with a sender (the user's tap) the strip also goes back to its start.
    void tapFrameOriginalImageButton(bool fromUser);
    void confirmExpiredFrameSection(std::int64_t sectionId);
    // The catalogue changed (reported by the frame list, or nil by the tool's own overview
    // request): drops the Detail values and the selection; with the editor in front and a frame
    // selected the user is told.
    void postFrameTableViewControllerDidChagneData(SPXPostFrameTableViewController* list) override;
    // The frame list's result: a chosen frame is put first in the history, selected on the strip
    // and applied; nil (closed) rebuilds the strip. The list is dismissed either way.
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
    // A pack of the showing category folded or opened in the list: the strip follows when the
    // list closes.
    void postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController* list, bool fold,
                                                                 std::int64_t section, std::int32_t tab) override;
    bool isFrameListUpdated() const { return isFrameListUpdated_; }
    bool respondsToDidFinishWithTableState() const override { return true; }
    void postFrameTableViewController_didFinishWithTableState(SPXPostFrameTableViewController* list,
                                                              const SPXFrameTableState& state) override {
        (void)list;
        tableState_ = state;
    }
    void downloadCompleteNotification(const platform::foundation::Dictionary& userInfo);
    void SPXReachabilityChanged();

    // ---- The Detail panel ----
    void tapFrameManualButton();
    // The first-use tooltip pointing at the Detail button, in the editor screen's view.
    void showSmartTooltipFrameDetail();
    void removeSmartTooltipFrameDetail();
    void handleFrameManualButton(bool changed) override;
    void handleFrameFilteredImage_transparency(const ImagePtr& image, std::int32_t transparency) override;
    void handleFrameManualResetButton(float transparency) override;
    const std::shared_ptr<SPXFrameDetailMenuView>& frameDetailMenuView() const { return frameDetailMenuView_; }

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

    // ---- SPXFrameTableViewDelegate ----
    void tapFrameThumbLongPress(platform::ui::GestureRecognizer& recognizer) override;
    void tableView_didSelectRowAtIndexPath(SPXFrameTableView& tableView, const IndexPath& indexPath) override;
    void tableView_didSelectCategory_section_sectionId(SPXFrameTableView& tableView, std::int32_t tab, std::int32_t section,
                                                       std::int64_t sectionId) override;
    void tableView_didScrollCategory(SPXFrameTableView& tableView, std::int32_t position) override;
    void tableView_didFinishReloadCheckMark(SPXFrameTableView& tableView, bool hasNew) override;
    void tableView_didChangeFrameCategory_withInit(SPXFrameTableView& tableView, std::int32_t position, bool init) override;
    void tableView_didTapOriginalThumbnailView(SPXFrameTableView& tableView, platform::ui::GestureRecognizer* recognizer) override;

    // ---- State ----
    const std::shared_ptr<SPXStaticFrameTableView>& frameTableView() const { return frameTableView_; }
    const std::shared_ptr<SPXImageFrameHelper>& imageFrameHelper() const { return imageFrameHelper_; }
    const std::shared_ptr<SPXFrameEffectManager>& frameEffectManager() const { return frameEffectManager_; }
    const ImagePtr& frameOriginalImage() const { return frameOriginalImage_; }
    bool isProgressing() const { return isProgressing_; }
    bool isDetailControlEnabled() const { return isDetailControlEnabled_; }
    virtual SPXFrameTableState tableState() const { return tableState_; }
    static constexpr double kProgressDelay = 0.5;

private:
    void init();
    void showProgressView();
    void hideProgressView();
    void scheduleProgressView();
    void cancelProgressView();
    void showFrameManualButton();
    void resetSelection();
    std::shared_ptr<platform::ui::View> editorView() const;
    // The editor screen is what its navigation shows (no screen presented over it).
    bool isEditorInFront() const;
    std::shared_ptr<SPXImageEditViewDelegate> editor() const;
    platform::graphics::Size stageFrameSize() const;
    void openFrameListAtTab(std::int32_t tab, const char* action);
    void takeFrameFromList(const FramePtr& frame, std::int32_t tab);
    void takeClosedList();
    void applyOverlayResult(const ImagePtr& image, const FramePtr& frame, std::int64_t row, bool startedWithPath, bool fromServer);

    SPXFramePickerMaker framePickerMaker_;
    std::shared_ptr<SPXImageManualHelper> frameManualHelper_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    ImagePtr frameOriginalImage_;
    std::shared_ptr<platform::ui::Button> frameManualButton_;
    std::shared_ptr<platform::ui::Label> frameManualLabel_;
    std::shared_ptr<platform::ui::ImageView> frameManualIcon_;
    std::shared_ptr<platform::ui::View> menuView_;
    std::shared_ptr<SPXFrameDetailMenuView> frameDetailMenuView_;
    std::shared_ptr<SPXFrameSectionScrollMenuView> frameSectionScrollMenuView_;
    std::shared_ptr<SPXStaticFrameTableView> frameTableView_;
    std::shared_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::shared_ptr<SPXImageFrameHelper> imageFrameHelper_;
    SPXFrameTableState tableState_{};
    bool isDetailControlEnabled_ = false;
    bool isFirstLaunch_ = true;
    bool isProgressing_ = false;
    bool isFrameLongPressEnded_ = true;
    bool isFrameEdited_ = false;
    bool wasManualViewShowed_ = false;
    // Raised by the list's reports, consumed when it hands back its result.
    bool isFrameListUpdated_ = false;
    bool isFoldedFrameSection_ = false;
    bool isUnFoldedFrameSection_ = false;
    platform::foundation::ObserverToken downloadObserver_, reachabilityObserver_;
};
