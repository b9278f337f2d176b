// SPXLiveStampController: the camera's live stamps on a sticker canvas, as the live decoration
// hub makes and drives it, and the slot its maker fills; and the stamp catalogue's update state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/SPXStampTableState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"
#include "decorations/SPXCamStampListV2Contract.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXLiveFrameControllerContract;
class SPXPostStampTableViewControllerDelegate;

class SPXLiveStampControllerContract;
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
    using Controller = SPXLiveStampControllerContract;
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

class SPXLiveStampControllerContract : public platform::foundation::Object {
public:
    virtual void setDelegate(std::weak_ptr<SPXLiveStampControllerDelegate> delegate) = 0;
    // The sticker canvas and the view that takes its gestures (orders 2 and 3 of the camera).
    virtual std::shared_ptr<platform::ui::View> stickerCanvas() const = 0;
    virtual std::shared_ptr<platform::ui::View> gestureView() const = 0;
    // stickerCanvas.layersCount
    virtual std::size_t stickerCanvasLayersCount() const = 0;
    virtual void resetCanvas() = 0;
    virtual void cleanResource() = 0;
    virtual void updateMenuText() = 0;
    // The stamp menu takes the frame controller as its frame delegate.
    virtual void setFrameDelegateOfStampMenu(const std::shared_ptr<SPXLiveFrameControllerContract>& frame) = 0;
    // The stamp menu's new mark: shown and animated, or not.
    virtual void showNewMarkOfStampMenu(bool show) = 0;
    // The stamp menu (made when missing), which answers the stamp list of a decoration picker
    // opened by the frame mode, and the place that list last had.
    virtual std::shared_ptr<SPXPostStampTableViewControllerDelegate> stampMenuAsPickerDelegate() { return nullptr; }
    virtual SPXStampTableState stampMenuTableState() const { return {}; }

    // YES while the stamp pop-up menu shows.
    virtual bool isStampMode() const { return false; }
    // Opens the decoration picker's stamp list in its shop mode (animated or not), the stamp
    // menu keeping the state as the list's place.
    virtual void presentStampList_tableState(bool animated, const SPXStampTableState& state) {
        (void)animated, (void)state;
        platform::foundation::log("SPXLiveStampController is not available yet");
    }
    // Asks whether the stamp catalogue has news (the camera schedules it after starts).
    virtual void requestStampData() {}
    // The canvas follows the preview zoom; resetZoom puts it back at 1.
    virtual void zoomCanvas(const platform::ui::Transform3D& transform) { (void)transform; }
    virtual void resetZoom() {}
    // stickerCanvas.orientation (1-4): stamps created afterwards take its rotation.
    virtual void stickerCanvasSetOrientation(int orientation) { (void)orientation; }
    // A touch at the point (canvas coordinates) would handle a layer or its handle.
    virtual bool stickerCanvasCheckHandleLayerAtPoint(platform::graphics::Point point) {
        (void)point;
        return false;
    }
    // Long presses and one-finger pans the camera hands to the canvas.
    virtual void stickerCanvasHandleLongPressGesture(platform::ui::GestureRecognizer& recognizer) { (void)recognizer; }
    virtual void stickerCanvasHandlePanGesture(platform::ui::GestureRecognizer& recognizer) { (void)recognizer; }
    virtual std::shared_ptr<platform::ui::Layer> stickerCanvasSelectingLayer() const { return nullptr; }
    // Draws the canvas's layer into the context, in the layer's bounds space: its stamps only,
    // without the selection border and the handles.
    virtual void stickerCanvasRenderInContext(platform::graphics::BitmapContext& context) const { (void)context; }

    // initWithParentView:viewController:
    using Maker = std::function<std::shared_ptr<SPXLiveStampControllerContract>(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
