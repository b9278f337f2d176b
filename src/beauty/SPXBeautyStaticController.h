// SPXBeautyStaticController: the beauty screen's tool hub. It owns the 160-point bottom menu: the
// active tab's 107-point panel on top, a hairline at 106.5, and the 53-point row of Close, the
// tab strip (SPXBeautyMenu, six tabs) and Done. Tab taps become panel switches (the new panel
// rises from behind the row in 0.3 s while touches are ignored); Done is enabled only while the
// photo has changes; Close is disabled while a render runs. It makes the beauty controller, puts
// its panels in the menu and hands it the working image. What a tab change means and whether it
// may happen belong to the delegate, which also answers Done and Close.
// Main thread, except the hand-over of the working image, which runs on a global queue so the
// bridge copies the photo's pixels off the main thread.
// Tests: tests/beauty/SPXBeautyStaticControllerTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>

#include "beauty/SPXBeautyControllerDelegate.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"
#include "platform/foundation/Object.h"

namespace platform::graphics {
class Image;
}  // namespace platform::graphics

namespace platform::ui {
class Button;
class ImageView;
class View;
}  // namespace platform::ui

class SPXBeautyController;
class SPXBeautyEditContext;
class SPXBeautyMenu;
class SPXImageBeautyHelper;
class SPXBeautyStaticController;
class SPXBeautyStatusManager;

class SPXBeautyStaticControllerDelegate {
public:
    virtual ~SPXBeautyStaticControllerDelegate() = default;
    virtual void beautyStaticControllerDidTapDoneButton(SPXBeautyStaticController& hub) = 0;
    virtual void beautyStaticControllerDidTapCloseButton(SPXBeautyStaticController& hub) = 0;
    // The panels' owner: whether the tab may change now (a refused change keeps the strip on the
    // open tab), then the change before and after the panel switch.
    virtual bool beautyStaticController_canChangeMode(SPXBeautyStaticController& hub, int mode) = 0;
    virtual void beautyStaticController_handleEditMenuPreprocessing(SPXBeautyStaticController& hub, int mode) = 0;
    virtual void beautyStaticController_handleEditMenuChanged(SPXBeautyStaticController& hub, int mode) = 0;
    // Whether the photo has changes Done would hand back.
    virtual bool beautyStaticControllerIsBeautyEdited(SPXBeautyStaticController& hub) = 0;
};

class SPXBeautyStaticController : public platform::foundation::Object,
                                  public SPXBeautyStaticControlDelegate,
                                  public SPXBeautyControllerDelegate {
public:
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    static constexpr int kModeCount = 6;
    static constexpr float kMenuHeight = 160;
    static constexpr float kPanelHeight = 107;
    static constexpr float kRowHeight = 53;
    static constexpr double kPanelSlideSeconds = 0.3;
    static constexpr double kFirstUseSlideSeconds = 0.4;

    SPXBeautyStaticController(std::weak_ptr<SPXBeautyEditContext> editContext,
                              std::weak_ptr<SPXBeautyStatusManager> beautyStatusManager);
    std::string className() const override { return "SPXBeautyStaticController"; }

    void setDelegate(std::weak_ptr<SPXBeautyStaticControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Close and Done are 51 wide up to 500 points of screen width, 110 beyond; the tabs share the
    // rest but are never narrower than 49 (the strip then scrolls).
    static float sideButtonWidth(float screenWidth);
    static float tabWidth(float screenWidth);

    // Builds the bottom menu at the foot of view; the strip opens at its far end on a photo's
    // first beauty visit (the first-use hint slides it back).
    void setupMenuInView(const ViewPtr& view);
    // The working image (held weakly: the screen keeps it) and the bridge the beauty controller
    // gets; both set before setupBeautyController.
    void setCropImage(std::weak_ptr<platform::graphics::Image> image) { cropImage_ = std::move(image); }
    void setBeautyHelper(std::shared_ptr<SPXImageBeautyHelper> helper) { beautyHelper_ = std::move(helper); }
    // Makes the beauty controller with the bridge, as the touch canvas's owner (through its touch
    // tool) and with the hub as its delegate; its panels go into the menu, its floating controls
    // on the row at rowY of the screen. Then the first tab opens, the canvas returns to zoom 1
    // and, on a global queue, the controller gets the working image.
    void setupBeautyController(float rowY);
    const std::shared_ptr<SPXBeautyController>& beautyController() const { return beautyController_; }
    // The panel of a mode (0 skin, 1 face, 2 eyes, 3 touch correction, 4 skin care, 5 tone): put
    // into the panel area, hidden, below the row until its tab opens.
    void setSubMenuView_forMode(const ViewPtr& panel, int mode);
    // Selects the first tab (a value change: the skin panel slides in).
    void selectFirstTab();
    void updateMenuTextBeauty();
    void beautyMenuChanged();
    void changeSubMenu_animated(int mode, bool animated);
    // Enabled only when asked and the delegate reports changes.
    void setDoneButtonEnabled(bool enabled);
    void didTapCloseButton();
    void didTapDoneButton();
    // An edit step's zoom: s as the minimum zoom, a left inset of 5 % of the canvas width; the
    // zoom itself goes to s unless the face is known and the touch tool is not volumize.
    void downZoomScaleTo(float scale);
    // Before an edit step: the canvas's gestures and scrolling off, clipping on, one finger to
    // scroll; the step then turns on what it needs.
    void updateBeforeEditProcess();
    // An edit step clears the stage: both marker canvases stop taking gestures and hide, the
    // move area button hides deselected and the show-original button hides.
    void updateForEditProcess();
    // The floating buttons updateForEditProcess hides (the beauty controller's).
    void setFloatingButtons(std::weak_ptr<platform::ui::Button> moveAreaButton,
                            std::weak_ptr<platform::ui::Button> showOriginalButton) {
        moveAreaButton_ = std::move(moveAreaButton);
        showOriginalButton_ = std::move(showOriginalButton);
    }

    int currentBeautyControllerMode() const override { return currentEditMode_; }
    // Moves the whole bottom menu off the screen to the left, or back to x 0. show is not read.
    void transitMainMenuHorizontal_show(bool horizontal, bool show) override;
    void setWarningIcon_isShow(unsigned index, bool show) override;

    // What the beauty controller reports: a render started or ended, everything was reset, a
    // touch tool was chosen, the first automatic retouch ended on a first visit.
    void beautyControllerDidStartApplyingFilter();
    void beautyControllerDidEndApplyingFilter();
    void beautyControllerDidResetAllChanges();
    void beautyController_didSelectBeautyTouchMode(int touchMode) { beautyTouchMode_ = touchMode; }
    void beautyControllerAnimateMainMenu();
    // The same reports as the beauty controller sends them.
    void beautyControllerAnimateMainMenu(SPXBeautyController&) override { beautyControllerAnimateMainMenu(); }
    void beautyControllerDidStartApplyingFilter(SPXBeautyController&) override { beautyControllerDidStartApplyingFilter(); }
    void beautyControllerDidEndApplyingFilter(SPXBeautyController&) override { beautyControllerDidEndApplyingFilter(); }
    void beautyController_didSelectBeautyTouchMode(SPXBeautyController&, int touchMode) override {
        beautyController_didSelectBeautyTouchMode(touchMode);
    }
    void beautyControllerDidResetAllChanges(SPXBeautyController&) override { beautyControllerDidResetAllChanges(); }

    const std::shared_ptr<platform::ui::ImageView>& editMenuView() const { return editMenuView_; }
    const std::shared_ptr<SPXBeautyMenu>& mainMenu() const { return mainMenu_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    ViewPtr currentSubMenuView() const { return currentSubMenuView_.lock(); }
    ViewPtr subMenuViewForMode(int mode) const;

private:
    std::shared_ptr<SPXBeautyStaticController> selfPtr();

    std::weak_ptr<SPXBeautyEditContext> editContext_;
    std::weak_ptr<SPXBeautyStatusManager> beautyStatusManager_;
    std::weak_ptr<SPXBeautyStaticControllerDelegate> delegate_;
    std::shared_ptr<platform::ui::ImageView> editMenuView_;
    std::shared_ptr<SPXBeautyMenu> mainMenu_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::array<std::weak_ptr<platform::ui::View>, kModeCount> panels_;
    std::weak_ptr<platform::ui::View> currentSubMenuView_;
    std::weak_ptr<platform::graphics::Image> cropImage_;
    std::shared_ptr<SPXImageBeautyHelper> beautyHelper_;
    std::shared_ptr<SPXBeautyController> beautyController_;
    std::weak_ptr<platform::ui::Button> moveAreaButton_;
    std::weak_ptr<platform::ui::Button> showOriginalButton_;
    int currentEditMode_ = -1;
    int beautyTouchMode_ = 0;
};
