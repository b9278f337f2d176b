// SPXLiveStampController: the camera's stamp mode. A sticker canvas and its undo stack over the
// live preview (parked in the camera state between camera screens, the stack only on devices with
// more than 1 GB), the stamp menu in the camera's pop-up container with a detail button and a
// z-order group beside it, the detail panel in a container of its own, the canvas and stack
// callbacks, the preview zoom and the reset. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "camera/SPXCameraToastMenuView.h"
#include "camera/SPXLiveStampDetailMenuView.h"
#include "camera/SPXLiveStampMenuView.h"
#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "net/SPXClientDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"
#include "ui/SPXStampTableState.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXLiveFrameController;
class SPXPostStampTableViewControllerDelegate;

class SPXLiveStampController;
namespace platform::ui {
class Button;
class GestureRecognizer;
class Layer;
}  // namespace platform::ui
namespace platform::graphics {
class BitmapContext;
}

// What the stamp controller tells the camera screen. The camera screen answers what it needs;
// the rest does nothing (and the gesture question answers NO).
class SPXLiveStampControllerDelegate {
public:
    using Controller = SPXLiveStampController;
    virtual ~SPXLiveStampControllerDelegate() = default;
    // A layer was selected while the stamp menu is not shown.
    virtual void stickerCanvasDidSelectLayer() {}
    virtual void processPinchGesture(platform::ui::GestureRecognizer& pinch) { (void)pinch; }
    // Capture view, frame image, canvas and gesture view back at orders 0 to 3.
    virtual void sendSubviewToOriginal() {}
    virtual void handleLiveStampButton(platform::ui::Button* sender) { (void)sender; }
    virtual void liveStampControllerDidChangeStampCount(Controller* controller) { (void)controller; }
    virtual void liveStampControllerDidBeginHandling() {}
    virtual void liveStampControllerDidEndHandling() {}
    virtual void liveStampControllerWillAppearMenu(Controller* controller) { (void)controller; }
    virtual void liveStampControllerWillDisAppearMenu(Controller* controller) { (void)controller; }
    virtual void liveStampController_willEnterStampDetail(Controller* controller, bool enter) {
        (void)controller, (void)enter;
    }
    virtual bool liveStampController_didHandlingGesture(Controller* controller, platform::ui::GestureRecognizer& gesture) {
        (void)controller, (void)gesture;
        return false;
    }
    // The new marks of the shop button and of the stamp menu's sticker button.
    virtual void checkNewMark() {}
    // A full-screen view is about to cover the camera: 0 the decoration picker, 1 the photo
    // picker, 2 the drawing screen.
    virtual void willAppearModalView(std::int32_t code) { (void)code; }
};

class SPXLiveStampController : public platform::foundation::Object,
                               public SPXCameraToastMenuAppliable,
                               public SPXStickerCanvasDelegate,
                               public SPXStickerManagerDelegate,
                               public SPXLiveStickerMenuViewDelegate,
                               public SPXLiveStampDetailMenuViewDelegate,
                               public SPXCameraToastMenuViewDelegate,
                               public SPXClientDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    SPXLiveStampController(const std::shared_ptr<platform::ui::View>& parentView,
                           const std::shared_ptr<platform::ui::ViewController>& viewController);
    // initWithParentView:viewController:
    static std::shared_ptr<SPXLiveStampController> create(const std::shared_ptr<platform::ui::View>& parentView,
                                                          const std::shared_ptr<platform::ui::ViewController>& viewController);
    ~SPXLiveStampController() override;
    std::string className() const override { return "SPXLiveStampController"; }

    // ---- The camera's calls ----
    virtual void setDelegate(std::weak_ptr<SPXLiveStampControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    virtual std::shared_ptr<platform::ui::View> stickerCanvas() const { return canvas_; }
    const std::shared_ptr<SPXStickerCanvas>& canvas() const { return canvas_; }
    const std::shared_ptr<SPXStickerManager>& stickerManager() const { return manager_; }
    virtual std::shared_ptr<platform::ui::View> gestureView() const { return gestureView_; }
    virtual std::size_t stickerCanvasLayersCount() const { return canvas_ ? canvas_->layersCount() : 0; }
    bool isStampMode() const { return isStampMode_; }
    // Makes the menu when missing, gives it the state and opens its decoration picker.
    void presentStampList_tableState(bool animated, const SPXStampTableState& state);
    virtual std::shared_ptr<SPXPostStampTableViewControllerDelegate> stampMenuAsPickerDelegate();
    virtual SPXStampTableState stampMenuTableState() const;
    void zoomCanvas(const platform::ui::Transform3D& transform);
    void resetZoom();
    void stickerCanvasSetOrientation(int orientation) { canvas_->setOrientation(orientation); }
    bool stickerCanvasCheckHandleLayerAtPoint(platform::graphics::Point point) {
        return canvas_->checkHandleLayerAtPoint(point);
    }
    void stickerCanvasHandleLongPressGesture(platform::ui::GestureRecognizer& recognizer) {
        canvas_->handleLongPressGesture(recognizer);
    }
    void stickerCanvasHandlePanGesture(platform::ui::GestureRecognizer& recognizer) {
        canvas_->handlePanGesture(recognizer);
    }
    std::shared_ptr<platform::ui::Layer> stickerCanvasSelectingLayer() const { return canvas_->selectingLayer(); }
    void stickerCanvasRenderInContext(platform::graphics::BitmapContext& context) const;
    // Draws the canvas's items into the context, moved by the offset and then scaled; with clear,
    // the items' contents are emptied afterwards (their pictures are no longer needed).
    void applyResolutionStampImage_clear_offsetX_offsetY_scaleX_scaleY(platform::graphics::BitmapContext& context,
                                                                       bool clear, float offsetX, float offsetY,
                                                                       float scaleX, float scaleY);
    // Empties the undo history of the canvas.
    void clearCache() { manager_->clearHistories(); }
    virtual void resetCanvas();
    virtual void cleanResource();
    virtual void updateMenuText();
    // The camera's frame mode, handed to the stamp menu's decoration picker as its frame delegate.
    virtual void setFrameDelegateOfStampMenu(const std::shared_ptr<SPXLiveFrameController>& frame);
    virtual void showNewMarkOfStampMenu(bool show);
    // New marks: the stamp overview (every answer, success or not, goes on to the store
    // overview), then the store overview; each overview that arrives asks the camera screen to
    // check its marks. The answers hold the controller weakly.
    void requestStampData();
    void requestStoreData();
    void client_didGetStoreOverview_error(SPXClient& client, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error) override;

    // ---- Pop-up container ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }
    std::optional<std::vector<ButtonPtr>> menuExraButtonArray() override;
    void updateExtraButtons() override;
    void menuWillAppear() override;
    void menuWillDisAppear() override;
    void menuDidDisAppear() override;
    const std::shared_ptr<SPXLiveStampMenuView>& stampMenuView() const { return menu_; }

    // ---- Detail panel ----
    void handleManualButton() override;
    void handleStampMode(bool on) override;
    // The menu's modal views and new-mark requests go on to the camera screen.
    void willAppearModalView(std::int32_t code) override;
    void checkNewMark() override;
    void showStickerManualView_animated(bool show, bool animated);
    void hideStampDetailMenuViewWithAnimation(bool animated);
    void updateDetailButtonWithLayer(const LayerPtr& layer);
    const ButtonPtr& detailButton() const { return detailButton_; }
    const std::shared_ptr<SPXLiveStampDetailMenuView>& stampManualView() const { return manualView_; }
    const std::shared_ptr<SPXCameraToastMenuView>& stampDetailMenuView() const { return detailContainer_; }
    void stampDetailMenuViewWillAppear(SPXLiveStampDetailMenuView*) override {}
    void stampDetailMenuViewDidDisAppear(SPXLiveStampDetailMenuView*) override {}
    void stampDetailMenuViewDidFinishStampDetail(SPXLiveStampDetailMenuView* panel) override;
    void stampDetailMenuViewDidTapCloseButton(SPXLiveStampDetailMenuView* panel) override;
    void toastMenuView_willShowMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;
    void toastMenuView_willHideMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;
    void toastMenuView_didHideMenu(SPXCameraToastMenuView& view, std::uint32_t name) override;

    // ---- Z-order group ----
    void showLayerZPositionButton(bool show);
    void tapLayerZPositionBaseButton();
    void refreshLayerZPositionButton();
    void tapLayerZPositionButton(platform::ui::Button* sender);
    // Holding the up or down button steps the layer again every 0.3 s while the button stays enabled.
    void longPressLayerZPositionButton(platform::ui::GestureRecognizer& recognizer);
    void handleLayerZPosition(const ButtonPtr& button);
    const std::shared_ptr<platform::ui::View>& layerZPositionButtonView() const { return zHolder_; }
    const ButtonPtr& layerZPositionUpButton() const { return zUp_; }
    const ButtonPtr& layerZPositionDownButton() const { return zDown_; }

    // ---- Canvas and stack callbacks ----
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer, int kind) override;
    void stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didPinchGesture(SPXStickerCanvas* canvas, platform::ui::GestureRecognizer& pinch) override;
    std::optional<bool> stickerCanvas_didHandlingGesture(SPXStickerCanvas* canvas,
                                                         platform::ui::GestureRecognizer& recognizer) override;
    void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                          bool changed) override;
    void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                                   const LayerPtr& switched) override;
    void stickerCanvasDidTrashLayer(SPXStickerCanvas* canvas) override;
    void stickerCanvasDidTrashAllLayers(SPXStickerCanvas* canvas) override;
    void stickerCanvasDidUndoLayer(SPXStickerCanvas* canvas) override;
    std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                         platform::ui::Touch& touch) override;
    void stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) override;
    void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager* manager, std::uint32_t count) override;

private:
    std::shared_ptr<SPXLiveStampControllerDelegate> owner() const { return delegate_.lock(); }
    void takeDelegates();
    void pushSnapshot();
    void setStampApplied(bool applied, bool notify);

    std::weak_ptr<platform::ui::View> captureView_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    std::weak_ptr<SPXLiveStampControllerDelegate> delegate_;
    std::shared_ptr<platform::ui::View> gestureView_;
    std::shared_ptr<SPXStickerCanvas> canvas_;
    std::shared_ptr<SPXStickerManager> manager_;
    std::shared_ptr<SPXLiveStampMenuView> menu_;
    std::weak_ptr<SPXLiveFrameController> liveFrame_;
    std::shared_ptr<SPXLiveStampDetailMenuView> manualView_;
    std::shared_ptr<SPXCameraToastMenuView> detailContainer_;
    ButtonPtr detailButton_;
    std::shared_ptr<platform::ui::View> zHolder_;
    std::shared_ptr<platform::ui::ImageView> zBackground_;
    ButtonPtr zBase_, zUp_, zDown_;
    std::uint32_t toastMenuName_ = 0;
    bool isStampMode_ = false;
    bool isStampExistsBeforeInit_ = false;
    bool isShowNewMark_ = false;
    bool cleaned_ = false;
};
