// SPXStaticBrushController: the editor's brush tool behind segment 8. It owns the brush bar and
// the brush manager of the edit, and listens to the live stroke canvas: entering and leaving
// brush mode, handing finished strokes and live erasing to the manager, undo and clear-all, the
// segment's new mark and the drawing part of the editor's change tracking. The tool hub makes one
// per editor screen and keeps it for the screen's life. Main thread only, except the catalogue's
// new-brush question, asked on a global queue.
#pragma once

#include <memory>
#include <string>

#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "editkit/SPXStaticControllerProtocol.h"

// The editor's brush tool (segment 8) and its menu, as the hub drives it.
class SPXStaticBrushController : public SPXStaticControllerProtocol,
                                 public SPXStaticBrushDrawMenuViewDelegate,
                                 public SPXBrushDrawingCanvasDelegate,
                                 public SPXBrushManagerDelegate {
public:
    SPXStaticBrushController(const std::shared_ptr<SPXImageEditContext>& context,
                             const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    // initWithImageEditContext:controlDelegate: (construct, then wire the delegates).
    static std::shared_ptr<SPXStaticBrushController> create(const std::shared_ptr<SPXImageEditContext>& context,
                                                            const std::shared_ptr<SPXStaticCommonControlDelegate>& hub);
    ~SPXStaticBrushController() override;
    std::string className() const override { return "SPXStaticBrushController"; }

    // ---- Editor tool ----
    void setupView(const std::shared_ptr<platform::ui::View>& parent) override;
    void handleEditMenuChanged() override;
    void handleEditMenuPreprocessing() override;
    void updateMenuText() override;
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) override;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) override;
    void checkNewMark() override;
    void updateUIForNewMark(bool show) override;
    void resetController() override;
    std::shared_ptr<platform::ui::View> brushDrawMenuView() const { return brushDrawMenuView_; }

    // ---- Bar ----
    void handleBrushDetailMenuViewInitialize() override;
    void handleDidUpdateNewMark() override { checkNewMark(); }
    void handleDidTapUndo() override;
    void handleDidTapClearAll() override;

    // ---- Live canvas ----
    void brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) override;
    void brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas& canvas, platform::graphics::Point point) override;
    void brushDrawingCanvas_didDrawAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) override;
    void brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) override;
    void brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) override;

    // ---- Manager ----
    void brushManager_updateUndoButtonStatus(SPXBrushManager& manager, bool enabled) override;
    void brushManager_updateClearAllButtonStatus(SPXBrushManager& manager, bool enabled) override;

    const std::shared_ptr<SPXStaticBrushDrawMenuView>& staticBrushDrawMenuView() const { return brushDrawMenuView_; }
    const std::shared_ptr<SPXBrushManager>& brushManager() const { return brushManager_; }
    bool wasSubmenuShown() const { return wasSubmenuShown_; }

private:
    void init();
    void storeStroke(SPXBrushDrawingCanvas& canvas);
    void setStrokeInProgress(bool drawing);

    std::shared_ptr<SPXStaticBrushDrawMenuView> brushDrawMenuView_;
    std::shared_ptr<SPXBrushManager> brushManager_;
    bool wasSubmenuShown_ = true;
};
