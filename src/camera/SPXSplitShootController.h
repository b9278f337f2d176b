// SPXSplitShootController: the split-shoot layout menu that the camera's pop-up container shows:
// it builds the strip of layout buttons (on the first menuView or changeSplitshootIndex), keeps it
// in step with the picture ratio (the first visible button stays at the left edge), and passes the
// user's choice to its delegate, the camera screen, which may refuse a tap.
// Main thread only. Tests: tests/camera/SPXSplitShootControllerTest.cpp
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "camera/SPXSplitShootMenuCollectionViewController.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
}

class SPXSplitShootController;
class SPXSplitShootSectionManager;

class SPXSplitShootControllerDelegate {
public:
    virtual ~SPXSplitShootControllerDelegate() = default;
    virtual bool splitShootController_shouldTapSplitShootThumbnailIndex(SPXSplitShootController& controller, std::int32_t index) = 0;
    virtual void splitShootController_didSelectSplitShootIndex(SPXSplitShootController& controller, std::int32_t index) = 0;
    virtual void splitShootControllerWillAppearMenu(SPXSplitShootController& controller) = 0;
    virtual void splitShootControllerWillDisAppearMenu(SPXSplitShootController& controller) = 0;
    // Declared by the interface; the menu has no interval button and never sends it.
    virtual void splitShootController_didTapIntervalButton(SPXSplitShootController& controller, platform::ui::Button& button) {}
};

class SPXSplitShootController : public platform::ui::ViewController,
                                public SPXCameraToastMenuAppliable,
                                public SPXSplitShootMenuCollectionViewControllerDelegate {
public:
    static constexpr std::uint32_t kNoRatio = std::numeric_limits<std::uint32_t>::max();

    SPXSplitShootController() = default;
    std::string className() const override { return "SPXSplitShootController"; }

    // ---- Pop-up menu interface ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }
    void menuWillAppear() override;
    void menuWillDisAppear() override;

    std::shared_ptr<SPXSplitShootControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXSplitShootControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXSplitShootSectionManager> sectionManager() const { return sectionManager_.lock(); }
    void setSectionManager(std::weak_ptr<SPXSplitShootSectionManager> manager) { sectionManager_ = std::move(manager); }
    std::uint32_t currentCameraRatio() const { return currentCameraRatio_; }
    const std::shared_ptr<SPXSplitShootMenuCollectionViewController>& menuCollectionViewController() const {
        return menuCollectionViewController_;
    }

    void setupMenuCollectionViewController();
    void invalidateCameraRatio();
    // Selects the layout and reports it as a tap would (without asking first).
    void changeSplitshootIndex(std::int32_t index);
    void resetSplitShoot() { changeSplitshootIndex(0); }

    bool splitShootMenuCollectionVC_shouldTapSplitShootIndex(SPXSplitShootMenuCollectionViewController& strip,
                                                             std::int32_t index) override;
    void splitShootMenuCollectionVC_didSelectSplitShootIndex(SPXSplitShootMenuCollectionViewController& strip,
                                                             std::int32_t index) override;

private:
    std::uint32_t toastMenuName_ = 0;
    std::weak_ptr<SPXSplitShootSectionManager> sectionManager_;
    std::uint32_t currentCameraRatio_ = kNoRatio;
    std::shared_ptr<SPXSplitShootMenuCollectionViewController> menuCollectionViewController_;
    std::weak_ptr<SPXSplitShootControllerDelegate> delegate_;
};
