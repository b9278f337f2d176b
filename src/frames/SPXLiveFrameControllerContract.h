// SPXLiveFrameController: the camera's live frame, as the live decoration hub makes and drives it,
// and the slot its maker fills; and the frame catalogue's update state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/SPXFrameTableState.h"
#include "platform/foundation/Object.h"
#include "frames/SPXCamFrameListV4Contract.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXCameraStatusManager;
class SPXLiveStampControllerContract;

// What the frame controller tells the camera screen (its methods come with the controller).
class SPXLiveFrameControllerDelegate {
public:
    virtual ~SPXLiveFrameControllerDelegate() = default;
};

class SPXLiveFrameControllerContract : public platform::foundation::Object {
public:
    virtual void setDelegate(std::weak_ptr<SPXLiveFrameControllerDelegate> delegate) = 0;
    // The frame overlay (order 1 of the camera).
    virtual std::shared_ptr<platform::ui::View> frameImageView() const = 0;
    virtual bool isFrameEdited() const = 0;
    virtual void resetToBasic() = 0;
    virtual void restoreFrameStatus(const SPXCameraStatusManager& state) = 0;
    virtual void updateMenuText() = 0;
    virtual void removeFrameThumbCache() = 0;
    // The frame menu takes the stamp controller's menu as its stamp delegate.
    virtual void setStampDelegateOfFrameMenu(const std::shared_ptr<SPXLiveStampControllerContract>& stamp) = 0;
    // Opens the full frame list where the state says (the camera's shop button and the router).
    virtual void presentFrameList_tableState(bool animated, const SPXFrameTableState& state) { (void)animated, (void)state; }

    // initWithParentView:viewController:
    using Maker = std::function<std::shared_ptr<SPXLiveFrameControllerContract>(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
