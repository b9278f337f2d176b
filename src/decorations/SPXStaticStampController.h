// SPXStaticStampController: the editor's stamp tool (segment 7): its bottom menu, the canvas and
// undo-manager callbacks that keep selection, the main menu, undo and trash in step with the
// canvas, and the undo step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "decorations/SPXPostStampTableViewControllerContract.h"
#include "decorations/SPXStaticStampControllerContract.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"

namespace platform::ui {
class Button;
}
class SPXLayerZPositionHelper;
class SPXStaticStampController;

// The stamp mode's bottom menu: sticker, undo and trash buttons.
class SPXStaticStampMenuView : public SPXStampMenuViewContract {
public:
    explicit SPXStaticStampMenuView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStaticStampMenuView"; }
    void build(const std::shared_ptr<SPXStaticStampController>& owner);
    std::shared_ptr<platform::ui::Button> stickerButton() const { return stickerButton_; }
    std::shared_ptr<platform::ui::Button> undoButton() const override { return undoButton_; }
    std::shared_ptr<platform::ui::Button> trashButton() const override { return trashButton_; }
    void setTrashOpen(bool open) override { trashOpen_ = open; }
    bool isTrashOpen() const { return trashOpen_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

private:
    std::shared_ptr<platform::ui::Button> stickerButton_, undoButton_, trashButton_;
    bool trashOpen_ = false;
    bool enabled_ = true;
};

class SPXStaticStampController : public SPXStaticStampControllerContract,
                                 public SPXStickerCanvasDelegate,
                                 public SPXStickerManagerDelegate,
                                 public SPXPostStampTableViewControllerDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    SPXStaticStampController(const std::shared_ptr<SPXImageEditContext>& context,
                             const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    static std::shared_ptr<SPXStaticStampController> create(
        const std::shared_ptr<SPXImageEditContext>& context,
        const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate);
    ~SPXStaticStampController() override;
    std::string className() const override { return "SPXStaticStampController"; }
    // Fills the editor's slots: this tool, the canvas, the undo manager and the change snapshots.
    static void fillStartupSlot();

    // ---- Tool interface ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void resetController() override;
    std::shared_ptr<SPXStampMenuViewContract> stampMenuView() const override { return menu_; }
    const std::shared_ptr<SPXStaticStampMenuView>& staticStampMenuView() const { return menu_; }
    void presentStampList(const SPXStampTableState& state) override;

    // ---- Menu actions ----
    void handleStickerButton();
    void handleUndoButton();
    void handleTrashButton();
    void checkCurrentMenu();
    void changeEditMenu(const LayerPtr& layer);

    // ---- Canvas delegate ----
    void stickerCanvas_didDeselectLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvasContract* canvas, const LayerPtr& layer) override;
    void stickerCanvasDidTrashLayer(SPXStickerCanvasContract* canvas) override;
    void stickerCanvasDidTrashAllLayers(SPXStickerCanvasContract* canvas) override;
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract* canvas,
                                                         platform::ui::Touch& touch) override;
    void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvasContract* canvas,
                                                                   const LayerPtr& layer,
                                                                   const LayerPtr& switchedLayer) override;

    // ---- Stamp picker delegate: dismiss the picker, record and place the stamp ----
    using PickerItem = SPXPostStampTableViewControllerDelegate::Item;
    using PickerImage = SPXPostStampTableViewControllerDelegate::ImagePtr;
    void postStampTableViewController_didFinishWithStamp(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp) override;
    void postStampTableViewController_didFinishWithDateStamp_image(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp,
                                                                  const PickerImage& image) override;
    void postStampTableViewController_didFinishWithClockStamp_image(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp,
                                                                   const PickerImage& image) override;
    void postStampTableViewController_didFinishWithPhotoStamp(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp) override;
    void postStampTableViewController_didFinishWithBrushStamp(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp) override;
    void postStampTableViewController_didFinishWithExternalStamp_withSectionId(SPXPostStampTableViewControllerContract* list, const PickerItem& stamp,
                                                                              std::int32_t sectionId) override;
    void postStampTableViewController_didFinishWithTableState(SPXPostStampTableViewControllerContract* list, const SPXStampTableState& state) override;
    const SPXStampTableState& savedTableState() const { return savedTableState_; }

    // ---- Manager delegate ----
    void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager* manager, std::uint32_t count) override;

    const std::shared_ptr<SPXLayerZPositionHelper>& layerZPositionHelper() const { return zHelper_; }

private:
    void takeDelegates();
    std::shared_ptr<SPXStickerCanvas> canvas() const;
    std::shared_ptr<SPXStickerManager> manager() const;
    void pushSnapshot();
    void checkSaveImageChanged();
    void showZButtons(bool show);

    std::shared_ptr<SPXStaticStampMenuView> menu_;
    std::shared_ptr<SPXLayerZPositionHelper> zHelper_;
    std::shared_ptr<class SPXStampZOrderBridge> zBridge_;
    void dismissPicker();
    void placeStamp(const PickerItem& stamp, PickerImage image);
    SPXStampTableState savedTableState_;
};
