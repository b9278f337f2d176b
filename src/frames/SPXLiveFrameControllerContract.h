// SPXLiveFrameController: the camera's live frame, as the live decoration hub makes and drives it,
// and the slot its maker fills; and the frame catalogue's update state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/SPXFrameTableState.h"
#include "platform/foundation/Object.h"
#include "frames/SPXCamFrameListV4Contract.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXCameraStatusManager;
class SPXLiveStampControllerContract;

// What the frame controller tells the camera screen (main thread).
class SPXLiveFrameControllerDelegate {
public:
    virtual ~SPXLiveFrameControllerDelegate() = default;
    // A frame came back from the frame list while the frame menu was closed: open it.
    virtual void handleLiveFrameButton() {}
    // A full-screen view is about to cover the camera (0: the decoration picker).
    virtual void willAppearModalView(std::int32_t code) { (void)code; }
    virtual void liveFrameControllerWillAppearMenu() {}
    virtual void liveFrameControllerWillDisAppearMenu() {}
    virtual void liveFrameController_willShowDetailMenu(bool show) { (void)show; }
    virtual void liveFrameController_didShowDetailMenu(bool show) { (void)show; }
    // A frame was applied or removed.
    virtual void liveFrameControllerDidChangeStatus() {}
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
    // The camera's ratio (0 1:1, 1 3:4, 2 9:16) and device orientation (1-4) changed.
    virtual void setRatioMode(std::uint32_t ratio) { (void)ratio; }
    virtual void handleOrientationChange_ratioMode(std::int32_t orientation, std::uint32_t ratio) { (void)orientation, (void)ratio; }
    // The shutter was pressed with a frame applied, outside split shooting.
    virtual void saveHistoryFrame() {}
    // Back in the foreground: the strip reloaded and the catalogue asked for again.
    virtual void handleNetworkActiveNotification() {}
    // Opens the full frame list where the state says (the camera's shop button and the router).
    virtual void presentFrameList_tableState(bool animated, const SPXFrameTableState& state) { (void)animated, (void)state; }
    // Where the frame list last was and the preview's image mode: the stamp menu's decoration
    // picker opens its frame list with them.
    virtual SPXFrameTableState tableState() const { return {}; }
    virtual std::int32_t imageMode() const { return 1; }

    // initWithParentView:viewController:
    using Maker = std::function<std::shared_ptr<SPXLiveFrameControllerContract>(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
