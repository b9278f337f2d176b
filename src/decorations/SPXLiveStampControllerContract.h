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

// What the stamp controller tells the camera screen (its methods come with the controller).
class SPXLiveStampControllerDelegate {
public:
    virtual ~SPXLiveStampControllerDelegate() = default;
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
