// SPXStaticStampController: the editor's stamp tool (segment 7): its bottom menu, the Detail
// button, the trash drag and the smart tooltips, on top of the shared sticker-tool steps
// (selection, undo snapshots, trash, z-order buttons, detail panel) of SPXStaticStickerController.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "decorations/SPXStaticStampMenuView.h"
#include "decorations/SPXStaticStickerController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXPostBrushStampViewController.h"
#include "editkit/SPXStaticControllerProtocol.h"
#include "net/SPXClientDelegate.h"
#include "ui/SPXStampTableState.h"

namespace platform::ui {
class Button;
}
namespace platform::dispatch {
class Timer;
}

// The editor's stamp tool (segment 7) and its menu, as the hub and the editor drive them.
class SPXStaticStampController : public SPXStaticControllerProtocol,
                                 public SPXStaticStickerController,
                                 public SPXStaticStampMenuViewDelegate,
                                 public SPXPostBrushStampViewControllerDelegate,
                                 public SPXClientDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    SPXStaticStampController(const std::shared_ptr<SPXImageEditContext>& context,
                             const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    static std::shared_ptr<SPXStaticStampController> create(
        const std::shared_ptr<SPXImageEditContext>& context,
        const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    ~SPXStaticStampController() override;
    std::string className() const override { return "SPXStaticStampController"; }

    std::shared_ptr<SPXImageEditContext> editContext() const override {
        return SPXStaticControllerProtocol::editContext();
    }
    std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const override {
        return SPXStaticControllerProtocol::controlDelegate();
    }

    // ---- Tool interface ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void resetController() override;
    // Texts of the menu, the Detail button (re-measured) and the detail panel in the current language.
    void updateMenuText() override;
    virtual std::shared_ptr<SPXStampMenuViewContract> stampMenuView() const { return menu_; }
    const std::shared_ptr<SPXStaticStampMenuView>& staticStampMenuView() const { return menu_; }
    void presentStampList(const SPXStampTableState& state);
    // Asks the stamp catalogue on a background queue whether new stamps arrived and sets the stamp
    // segment's new mark to the answer; the hub hands the value back through updateUIForNewMark.
    void checkNewMark() override;
    // Refreshes the stamp catalogue from the content server: each stamp overview that arrives
    // runs checkNewMark (while the tool's editor is still there) and then asks for the store
    // overview; a failed request asks for the store overview alone. The hub sends it before
    // checkNewMark.
    void requestStampData();
    void requestStoreData();
    // A store overview that arrived runs checkNewMark while the tool's editor is still there.
    void client_didGetStoreOverview_error(SPXClient& client, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error) override;
    // The sticker button blinks while the stamp segment shows its new mark.
    void updateUIForNewMark(bool show) override;

    // ---- Menu actions ----
    void handleStickerButton();
    void handleUndoButton() override;
    void handleTrashButton() override;
    void checkCurrentMenu() override;
    void handleDrawButton() override;
    // The stamp maker closed: the brush segment's new mark follows the catalogue.
    void postBrushStampViewControllerDidFinish(SPXPostBrushStampViewController& screen) override;
    void handleDidUpdateNewMark() override;
    void staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(SPXStaticStampMenuView* menu, std::int32_t index,
                                                                     float width) override;
    std::int32_t previousSelectedImageShapeCropFrameIndex() override { return shapeCropFrameIndex_; }
    float previousSelectedImageShapeCropFrameWidth() override { return shapeCropFrameWidth_; }

    // ---- Canvas delegate (what the stamp tool adds to the shared steps) ----
    void stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndLongpressHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;

    // ---- Detail button and panel ----
    const std::shared_ptr<platform::ui::Button>& stampManualButton() const { return manualButton_; }
    void tapManualButton();
    void updateDetailMenuForOpening() override;
    void updateDetailMenuForClosing() override;
    void updateDetailMenuForSaving() override;
    void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;

    // ---- Smart tooltips ----
    void showSmartTooltipStampDetail();
    void showSmartTooltipStampLongpress();
    // Both remove the first smart tooltip of the editor view, of either type.
    void removeSmartTooltipStampDetail();
    void removeSmartTooltipStampLongpress();
    // Closes the long-press window that a new, crowded stamp opened.
    void smartTooltipLongpressCheck();
    bool smartTooltipLongpressCondition() const { return longpressCondition_; }

protected:
    // The stamp catalogue's new-goods check that checkNewMark runs on a global queue: 0 nothing new,
    // 1 or 2 new items (a test hands in its own answers).
    virtual std::function<std::int32_t()> stampNewMarkCheck() const;
    std::shared_ptr<SPXStaticStickerController> stickerControllerSelf() override;

private:
    // Counts an undo or a trashing inside the long-press window and schedules the hint when due.
    void countSmartTooltipLongpress(double delay);
    void removeFirstSmartTooltip();
    void bringDetailButtonToFront();
    // Detail and z-order buttons of the selected layer, and the editor's common icons.
    void showEditButtons(bool show);

    std::shared_ptr<SPXStaticStampMenuView> menu_;
    void setupDetail();
    void updateDetailButtonLook(const LayerPtr& layer);
    // The menu's buttons and the trash again after the detail panel closed or was confirmed.
    void enableMenuAfterDetail();

    std::shared_ptr<platform::ui::Button> manualButton_;
    // The border chosen last on the photo-stamp road, preselected next time.
    std::int32_t shapeCropFrameIndex_ = 0;
    float shapeCropFrameWidth_ = 0;
    std::shared_ptr<platform::dispatch::Timer> longpressTimer_;
    bool longpressCondition_ = false;
};
