// SPXStaticStickerController: the shared base of the editor's tools that work on the sticker
// canvas (the stamp tool and the text tool). It answers the canvas's and the undo manager's
// callbacks that both tools share: selection and the hub's Delete, Color and Font buttons, new
// layers tagged by the current segment, undo snapshots after every drop, trash and z-order
// change, the undo step itself, the main menu following the selected layer's kind, the touch
// rule that keeps the menus' strip free, the stamp detail panel and the z-order buttons.
// The concrete tool holds the edit context and the hub (its tool contract keeps them) and hands
// them out through editContext() and controlDelegate(); it runs the base steps from its own
// overrides, as a subclass calls its superclass. Made by the tool's create(), which calls
// initStickerController() once the tool is owned by a shared pointer. Main thread only.
// Tests: tests/decorations/SPXStaticStickerControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "decorations/SPXStaticStickerDetailMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"

namespace platform::ui {
class GestureRecognizer;
class View;
class Touch;
}  // namespace platform::ui
class SPXImageEditContext;
class SPXLayerZPositionHelper;
class SPXStaticCommonControlDelegate;
class SPXStickerCanvas;

class SPXStaticStickerController : public SPXStickerCanvasDelegate,
                                   public SPXStickerManagerDelegate,
                                   public SPXStaticStickerDetailMenuViewDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    // The view tag of the z-order button view.
    static constexpr std::int64_t kLayerZPositionButtonViewTag = 468798;

    ~SPXStaticStickerController() override;
    // The address every delayed perform of a sticker tool is aimed at, whichever base of the
    // tool this one is: the destructor cancels what is aimed there, so a tool that schedules its
    // own delayed hints aims them here too.
    const void* delayedPerformTarget() const { return static_cast<const SPXStaticStickerController*>(this); }

    // The edit record and the hub, as the concrete tool keeps them (weakly).
    virtual std::shared_ptr<SPXImageEditContext> editContext() const = 0;
    virtual std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const = 0;

    // ---- Tool steps the subclasses run from their overrides ----
    // Takes the canvas's and the manager's delegate and makes the z-order buttons.
    void initStickerController();
    // The detail panel over the menus and the z-order buttons; the canvas's adjustment margin.
    virtual void setupView(const std::shared_ptr<platform::ui::View>& parent);
    // The tool became active: delegates again, pinch-and-rotate off, edit mode 7.
    virtual void handleEditMenuChanged();
    // The tool is being left: an open detail panel closes at once, the z-order buttons hide.
    virtual void handleEditMenuPreprocessing();
    // Restores the previous snapshot; nothing while a finger is on the canvas.
    virtual void handleUndoButton();

    // Moves the main menu to the segment of the layer's kind and selects it there.
    void changeEditMenu(const LayerPtr& layer);
    // Opens or closes the stamp detail panel (0.4 s open, 0.3 s close when animated).
    virtual void showStickerManualView_animated(bool show, bool animated);
    void bringToControlButtonToFront();
    // YES when the editor's canvas scroll view is at zoom 1 (or absent).
    bool isZoomScaleOfCanvasScrollViewMinimum() const;

    const std::shared_ptr<SPXStaticStickerDetailMenuView>& stickerDetailMenuView() const { return detailPanel_; }
    const std::shared_ptr<SPXLayerZPositionHelper>& layerZPositionHelper() const { return zHelper_; }

    // ---- Canvas delegate ----
    void stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvasDidTrashLayer(SPXStickerCanvas* canvas) override;
    void stickerCanvasDidTrashAllLayers(SPXStickerCanvas* canvas) override;
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                         platform::ui::Touch& touch) override;
    // In a grid collage, with no layer selected, a press that begins on a grid photo nearer to
    // that photo's centre than to the topmost sticker's (a missing sticker counts as (0, 0))
    // belongs to the grid: the main menu goes to segment 0 and the long press or pan is handed
    // to the grid canvas until it ends, when the sticker canvas's gestures switch off. YES while
    // the grid has the gesture.
    std::optional<bool> stickerCanvas_didHandlingGesture(SPXStickerCanvas* canvas,
                                                         platform::ui::GestureRecognizer& recognizer) override;
    bool isCollageGridCanvasHandling() const { return isCollageGridCanvasHandling_; }
    void stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas* canvas,
                                                                   const LayerPtr& layer,
                                                                   const LayerPtr& switchedLayer) override;

    // ---- Manager delegate ----
    void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager* manager, std::uint32_t count) override;

    // ---- Detail panel delegate ----
    void updateDetailMenuForOpening() override {}
    void updateDetailMenuForClosing() override;
    void updateDetailMenuForSaving() override;

protected:
    SPXStaticStickerController() = default;
    // The tool itself, as the canvas, the manager and the panel hold it.
    virtual std::shared_ptr<SPXStaticStickerController> stickerControllerSelf() = 0;

    std::shared_ptr<SPXStickerCanvas> canvas() const;
    std::shared_ptr<SPXStickerManager> manager() const;
    std::shared_ptr<platform::ui::View> editorView() const;
    void takeDelegates();
    // Pushes the canvas's layers, brush drawing included, onto the undo manager.
    void pushSnapshot();
    void checkSaveImageChanged();
    void setEditMode(std::int32_t mode);
    void showZButtons(bool show);
    // The drop of a handled layer that stayed out of the trash: the layer's pending values are
    // reloaded when it changed, the menus and cover views come back, the scroll view clips again,
    // the drop is one undo step (collage photos keep their own) and the layer stays selected.
    void finishHandlingLayer(const LayerPtr& layer, bool changed);
    // After a drop or a trashing: the editor's menus to the front, the cover views back at zoom 1,
    // and the scroll view clipping again.
    void restoreMenusAndCovers();

private:
    bool isCollageGridCanvasHandling_ = false;
    std::shared_ptr<SPXStaticStickerDetailMenuView> detailPanel_;
    std::shared_ptr<SPXLayerZPositionHelper> zHelper_;
    std::shared_ptr<class SPXStickerZOrderBridge> zBridge_;
};
