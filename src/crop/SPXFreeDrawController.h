// SPXFreeDrawController: the free-form crop editor behind the shape crop screen's Free button.
// A plain object the screen owns: it lays its outline canvas over the screen's zoomable photo,
// builds the free-form menu (mode buttons, Undo, Clear all) in the screen's view, forwards zoom,
// masking, undo and clear-all to the canvas of the current mode, reports each closed (or lost)
// area to the screen as a mask layer, keeps the screen's zoom and scroll offset per mode, and on
// OK hands back the outline as paths and as a meta info record from which a re-crop restores it.
//
// Modes: 0 Curve (where it starts), 1 Dot (the polygon), 2 Draw (the lasso); a meta info record
// opens the mode it was drawn in (any unknown record opens an empty lasso).
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "crop/SPXFreeCurveDotCanvas.h"
#include "crop/SPXFreeDotCanvas.h"
#include "crop/SPXFreeDrawCanvas.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"

namespace platform::ui {
class Button;
class View;
}  // namespace platform::ui
class SPXFreeCurveControlView;
class SPXFreeDrawController;

// The shape crop screen.
class SPXFreeDrawControllerDelegate {
public:
    virtual ~SPXFreeDrawControllerDelegate() = default;
    // The current canvas's area, nil when none is closed.
    virtual void freeDrawController_didDrawEndedCropLayer(SPXFreeDrawController* controller,
                                                          const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) = 0;
    // Before a mode switch: the screen saves its zoom and offset into the old mode.
    virtual void freeDrawControllerWillChangeDrawMode(SPXFreeDrawController* controller) = 0;
    // After it: the new mode's zoom and offset (nil when none was saved).
    virtual void freeDrawController_didChangeDrawMode(SPXFreeDrawController* controller,
                                                      const std::optional<SPXFreeDrawEditState>& state) = 0;
};

class SPXFreeDrawController : public platform::foundation::Object,
                              public SPXFreeDrawCanvasDelegate,
                              public SPXFreeDotCanvasDelegate,
                              public SPXFreeCurveDotCanvasDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Path = platform::graphics::Path;
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    enum Mode : std::int32_t { Curve = 0, Dot = 1, Draw = 2 };

    static std::shared_ptr<SPXFreeDrawController> create();
    std::string className() const override { return "SPXFreeDrawController"; }

    void setDelegate(std::weak_ptr<SPXFreeDrawControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The canvases over the container (the scroll view's zoomed view), hidden.
    void setupCanvasView(const std::shared_ptr<platform::ui::View>& container);
    void setFitImageRect_fitRect(const ImagePtr& image, const Rect& fitRect);
    // The menu panel and its buttons in the screen's root view.
    void setupMenuView(const std::shared_ptr<platform::ui::View>& parent);
    void changeViewBounds(const Rect& rect);
    // Switches to the record's mode and restores its outline.
    void updateMetaInfo(const std::shared_ptr<platform::foundation::Object>& record);
    void setCanvasHidden(bool hidden);
    void saveEditState(const SPXFreeDrawEditState& state);
    // Refreshes the menu, re-announces the area and answers the mode's saved zoom and offset.
    std::optional<SPXFreeDrawEditState> restoreEditState();
    void setZoomScale_isEnd(CGFloat zoom, bool isEnd);
    bool isEditing() const;
    void turnOnMasking();
    void turnOffMasking();
    std::shared_ptr<SPXfreeDrawMaskLayer> getMaskLayer();
    std::shared_ptr<platform::foundation::Object> getFreeMetaInfo();
    // The whole outline (its bounding box is the box of the cut).
    Path getCGPath() const;
    // One path per closed outline, in closing order.
    std::vector<Path> getPaths() const;

    // ---- Menu actions ----
    void handleChangeDraw(const std::shared_ptr<platform::ui::Button>& sender);
    // A full mode switch, as the mode's button does.
    void changeDrawMode(std::int32_t mode);
    void handleUndoButton();
    // Asks first; the confirmed clear can be undone.
    void handleClearButton();
    void clearCurrentCanvas();
    void updateMenuText();

    // ---- Curve weight ----
    // Opens the weight strip above the menu (0.3 s, touches ignored meanwhile), at the curve
    // canvas's weight.
    void handleCurveWeightButton();
    void handleCloseButton();
    void handleResetButton();
    // Slider moves: the weight follows; the button and Close show whether it is neutral (50).
    void changeCurve();
    void endChangeCurve();
    bool isCurveControlMenuShowed() const { return isCurveControlMenuShowed_; }
    const std::shared_ptr<SPXFreeCurveControlView>& curveControlMenuView() const { return curveControlMenuView_; }
    const std::shared_ptr<platform::ui::Button>& curveWeightButton() const { return curveWeightButton_; }

    std::int32_t freeDrawCropMode() const { return freeDrawCropMode_; }
    const std::shared_ptr<SPXFreeDrawCanvas>& freeDrawCanvas() const { return freeDrawCanvas_; }
    const std::shared_ptr<SPXFreeDotCanvas>& freeDotCanvas() const { return freeDotCanvas_; }
    const std::shared_ptr<SPXFreeCurveDotCanvas>& freeCurveDotCanvas() const { return freeCurveDotCanvas_; }
    const std::shared_ptr<platform::ui::Button>& curveButton() const { return curveButton_; }
    const std::shared_ptr<platform::ui::Button>& dotButton() const { return dotButton_; }
    const std::shared_ptr<platform::ui::View>& freeDrawMenuView() const { return freeDrawMenuView_; }
    const std::shared_ptr<platform::ui::Button>& drawButton() const { return drawButton_; }
    const std::shared_ptr<platform::ui::Button>& undoButton() const { return undoButton_; }
    const std::shared_ptr<platform::ui::Button>& clearButton() const { return clearButton_; }

    // ---- The lasso canvas's reports ----
    void freeDrawCanvas_didTouchEndedWithCropLayer(SPXFreeDrawCanvas* canvas,
                                                   const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) override;
    void freeDrawCanvas_enableUndoButton(SPXFreeDrawCanvas* canvas, bool enable) override;
    // ---- The polygon canvas's reports ----
    void freeDotCanvas_didTouchEndedWithCropLayer(SPXFreeDotCanvas* canvas,
                                                  const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) override;
    void freeDotCanvas_enableUndoButton(SPXFreeDotCanvas* canvas, bool enable) override;
    void freeDotCanvas_enableClearButton(SPXFreeDotCanvas* canvas, bool enable) override;
    // ---- The curve canvas's reports ----
    void freeCurveDotCanvasWillTouchEnd(SPXFreeCurveDotCanvas* canvas) override;
    void freeCurveDotCanvas_didTouchEndedWithCropLayer(SPXFreeCurveDotCanvas* canvas,
                                                       const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) override;
    void freeCurveDotCanvas_enableUndoButton(SPXFreeCurveDotCanvas* canvas, bool enable) override;
    void freeCurveDotCanvas_enableClearButton(SPXFreeCurveDotCanvas* canvas, bool enable) override;

private:
    // The canvas of the current mode as a view; nil for a mode without a canvas.
    platform::ui::View* currentCanvas() const;
    void reportCurrentArea();
    std::shared_ptr<SPXFreeDrawControllerDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeDrawControllerDelegate> delegate_;
    std::int32_t freeDrawCropMode_ = Curve;
    std::shared_ptr<SPXFreeDrawCanvas> freeDrawCanvas_;
    std::shared_ptr<SPXFreeDotCanvas> freeDotCanvas_;
    std::shared_ptr<SPXFreeCurveDotCanvas> freeCurveDotCanvas_;
    std::shared_ptr<platform::ui::Button> curveButton_;
    std::shared_ptr<platform::ui::Button> curveWeightButton_;
    std::shared_ptr<SPXFreeCurveControlView> curveControlMenuView_;
    bool isCurveControlMenuShowed_ = false;
    void setCurveWeightButtonNeutral(bool neutral);
    std::shared_ptr<platform::ui::Button> dotButton_;
    std::shared_ptr<platform::ui::View> freeDrawMenuView_;
    std::shared_ptr<platform::ui::Button> drawButton_;
    std::shared_ptr<platform::ui::Button> undoButton_;
    std::shared_ptr<platform::ui::Button> clearButton_;
};
