// SPXLiveController: the hub of the camera's live decoration controllers (live filter, live
// effects, split shooting, live stamps, live frame): makes them, names the one behind each
// pop-up menu, answers whether anything decorates the live picture, resets and restores them,
// and checks the stamp and frame catalogues for new items.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

class SPXCameraToastMenuAppliable;
class SPXFilterManager;
class SPXLiveController;
class SPXLiveFXController;
class SPXLiveFXControllerDelegate;
class SPXLiveFilterController;
class SPXLiveFilterControllerDelegate;
class SPXLiveFrameController;
class SPXLiveFrameControllerDelegate;
class SPXLiveStampController;
class SPXLiveStampControllerDelegate;
class SPXSplitShootController;
class SPXSplitShootControllerDelegate;
namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class SPXLiveControllerDelegate {
public:
    virtual ~SPXLiveControllerDelegate() = default;
    virtual void liveController_didChangeDecoStatus(SPXLiveController* controller, bool decorated) = 0;
};

// create() makes the hub and its five controllers; the new... members that make the controllers
// are the seam where tests hand in their own.
// Main thread, except the catalogue reads of checkNewMark (a global queue).
// Tests: tests/camera/SPXLiveControllerTest.cpp
class SPXLiveController : public platform::foundation::Object {
public:
    // The camera screen is every controller's delegate.
    struct Delegates {
        std::weak_ptr<SPXLiveControllerDelegate> hub;
        std::weak_ptr<SPXLiveFilterControllerDelegate> filter;
        std::weak_ptr<SPXLiveStampControllerDelegate> stamp;
        std::weak_ptr<SPXLiveFrameControllerDelegate> frame;
        std::weak_ptr<SPXSplitShootControllerDelegate> splitShoot;
        std::weak_ptr<SPXLiveFXControllerDelegate> fx;
    };

    SPXLiveController();
    ~SPXLiveController() override;
    // initWithParentView:viewController:
    static std::shared_ptr<SPXLiveController> create(const std::shared_ptr<platform::ui::View>& parentView,
                                                     const std::shared_ptr<platform::ui::ViewController>& viewController);
    // The init step of create(): makes the controllers, the stamp and frame modes over the parent
    // view (the camera's capture view) and for the camera screen.
    void initWithParentView_viewController(const std::shared_ptr<platform::ui::View>& parentView,
                                           const std::shared_ptr<platform::ui::ViewController>& viewController);

    // 1 filter, 2 stamp, 3 frame, 4 split shooting; nil for any other name.
    std::shared_ptr<SPXCameraToastMenuAppliable> toastMenuSubWithName(std::uint32_t name) const;
    void setDelegate(const Delegates& delegates);
    std::shared_ptr<SPXLiveControllerDelegate> delegate() const { return delegate_.lock(); }
    void setLiveFilterManager(const std::shared_ptr<SPXFilterManager>& manager);
    void bindingStampAndFrame();
    void updateMenuText();
    void handleReceiveMemoryWarning();
    void cleanResource();
    bool isDecoed() const;
    void resetDeco();
    void reloadFromCameraStatus();
    // Asks the catalogues in the background; on the main queue shows the stamp menu's new mark,
    // stores newMarkResult and calls completion(anything new). Without a stamp controller the
    // check ends at once and completion is not called.
    void checkNewMark(std::function<void(bool)> completion);
    // 2 when the stamp state is 1; 1 when the frame state is 1, or 2 with stamp state 0; else 0.
    static std::int32_t newMarkResultForStampState_frameState(std::int32_t stamp, std::int32_t frame);
    std::int32_t newMarkResult() const { return newMarkResult_.load(); }

    const std::shared_ptr<SPXLiveFilterController>& liveFilterController() const { return liveFilterController_; }
    const std::shared_ptr<SPXLiveFXController>& liveFXController() const { return liveFXController_; }
    const std::shared_ptr<SPXSplitShootController>& liveSplitShootController() const { return liveSplitShootController_; }
    const std::shared_ptr<SPXLiveStampController>& liveStampController() const { return liveStampController_; }
    const std::shared_ptr<SPXLiveFrameController>& liveFrameController() const { return liveFrameController_; }

protected:
    virtual std::shared_ptr<SPXLiveFilterController> newLiveFilterController();
    virtual std::shared_ptr<SPXLiveFXController> newLiveFXController();
    virtual std::shared_ptr<SPXLiveStampController> newLiveStampController(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController);
    virtual std::shared_ptr<SPXLiveFrameController> newLiveFrameController(
        const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController);
    // The frame catalogue's new-goods check the new-mark check runs on a global queue: 0 nothing
    // new, 1 or 2 new items.
    virtual std::function<std::int32_t()> frameNewMarkCheck() const;
    // The stamp catalogue's check, the same way.
    virtual std::function<std::int32_t()> stampNewMarkCheck() const;

private:
    std::weak_ptr<SPXLiveControllerDelegate> delegate_;
    std::weak_ptr<SPXFilterManager> liveFilterManager_;
    std::shared_ptr<SPXLiveFilterController> liveFilterController_;
    std::shared_ptr<SPXLiveFXController> liveFXController_;
    std::shared_ptr<SPXSplitShootController> liveSplitShootController_;
    std::shared_ptr<SPXLiveStampController> liveStampController_;
    std::shared_ptr<SPXLiveFrameController> liveFrameController_;
    std::atomic<std::int32_t> newMarkResult_{0};
};
