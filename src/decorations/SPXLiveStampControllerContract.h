// SPXLiveStampController: the camera's live stamps on a sticker canvas, as the live decoration
// hub makes and drives it, and the slot its maker fills; and the stamp catalogue's update state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Object.h"
#include "decorations/SPXCamStampListV2Contract.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXLiveFrameControllerContract;

class SPXLiveStampControllerContract;
namespace platform::ui {
class Button;
class GestureRecognizer;
}  // namespace platform::ui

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

    // initWithParentView:viewController:
    using Maker = std::function<std::shared_ptr<SPXLiveStampControllerContract>(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
