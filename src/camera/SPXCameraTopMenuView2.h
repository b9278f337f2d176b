// SPXCameraTopMenuView2: the camera screen's top strip: home (or close), the camera toggle and the
// more button, which unfolds one row of options (ratio, flash, timer, one-touch, mirror, mute, grid).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

namespace platform::ui {
class GestureRecognizer;
class GradientLayer;
class Label;
}  // namespace platform::ui
class SPXCameraStatusManager;
class SPXCameraTopMenuView2;

// The camera screen: it steps the camera state for each tap; the bar then redraws the button.
class SPXCameraTopMenuView2Delegate {
public:
    virtual ~SPXCameraTopMenuView2Delegate() = default;
    virtual void cameraTopMenuView_didTapHomeButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapCameraToggleButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapMoreButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapRatioButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapTimerButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapFlashButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapGridButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapFlipButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapMuteButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didTapOneTouchButton(SPXCameraTopMenuView2* bar) = 0;
    virtual void cameraTopMenuView_didLongPressGesture(SPXCameraTopMenuView2* bar,
                                                       platform::ui::GestureRecognizer& recognizer) = 0;
};

// The bar has no background; over the preview (SPXSkinManager::isTransparency) its icons are
// plain with a soft shadow and a black gradient fades in behind the open menu. The menu is open
// exactly when the more button's alpha is 0. A touch outside the buttons folds the menu and is
// swallowed (the later hit tests of that touch land on the bar). Main thread.
// Tests: tests/camera/SPXCameraBarsTest.cpp
class SPXCameraTopMenuView2 : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using Completion = std::function<void(bool)>;

    SPXCameraTopMenuView2();
    void setDelegate(std::weak_ptr<SPXCameraTopMenuView2Delegate> delegate) { delegate_ = std::move(delegate); }

    // The creator sets the frame (topMenuViewFrame) and the delegate first.
    void setupView();
    void enableButtons(bool enabled);
    // After a camera switch: the shown options again, every button redrawn, an open menu re-laid.
    void reloadButtons();
    // After a ratio change: the gradient and every button redrawn.
    void updateRatioMode();
    bool isMoreMenuOpen() const;
    void showMoreMenusWithAnimation(bool animated) { showMoreMenusWithAnimation_completion(animated, nullptr); }
    void showMoreMenusWithAnimation_completion(bool animated, Completion completion);
    void hideMoreMenusWithAnimation(bool animated);
    // Mode 2 (off) hides the badge; 0, 1 and 3 show "flash_auto", "flash_on" or "flash_torch".
    void showFlashStatusWithFlashMode(std::uint32_t flashMode);
    void rotateAllMenuView_withTransform(int orientation, const platform::ui::Transform3D& rotation);
    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;

    // Button targets (also reached through the buttons' touch-up-inside).
    void tapHomeButton();
    void tapCameraToggleButton();
    void tapMoreButton();
    void tapRatioButton();
    void tapTimerButton();
    void tapFlashButton();
    void tapFlashStatusButton();
    void tapGridButton();
    void tapFlipButton();
    void tapMuteButton();
    void tapOneTouchButton();

    const ButtonPtr& homeButton() const { return homeButton_; }
    const ButtonPtr& cameraToggleButton() const { return cameraToggleButton_; }
    const ButtonPtr& moreButton() const { return moreButton_; }
    const ButtonPtr& ratioButton() const { return ratioButton_; }
    const ButtonPtr& flashButton() const { return flashButton_; }
    const ButtonPtr& timerButton() const { return timerButton_; }
    const ButtonPtr& oneTouchButton() const { return oneTouchButton_; }
    const ButtonPtr& flipButton() const { return flipButton_; }
    const ButtonPtr& muteButton() const { return muteButton_; }
    const ButtonPtr& gridButton() const { return gridButton_; }
    const ButtonPtr& flashStatusView() const { return flashStatusView_; }
    const std::shared_ptr<platform::ui::Label>& flashStatusLabel() const { return flashStatusLabel_; }
    const std::vector<ButtonPtr>& currentButtonOrderArray() const { return currentButtonOrderArray_; }
    const std::shared_ptr<platform::ui::GradientLayer>& greyGraidentBackgroundLayer() const { return gradient_; }
    // The image name each button shows now (for checks and the tour).
    static std::string ratioImageName(std::uint32_t ratio, const platform::ui::Transform3D& transform);

private:
    ButtonPtr createButtonToParentView(const std::shared_ptr<platform::ui::View>& parent);
    void addTap(const ButtonPtr& button, void (SPXCameraTopMenuView2::*method)());
    void updateMainButtons();
    void updateRatioButton();
    void updateTimerButton();
    void updateFlashButton();
    void updateGridButton();
    void updateFrontFlipButton();
    void updateMuteButton();
    void updateOneTouchButton();
    void updateAllButtons();
    void updateButtonShadow();
    void updateButtonOrder();
    void updateMenuBGViewWithAnimation(bool animated);
    void setupFlashStatusView();
    std::shared_ptr<SPXCameraTopMenuView2Delegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXCameraTopMenuView2Delegate> delegate_;
    std::shared_ptr<SPXCameraStatusManager> statusManager_;
    double previousTouchTimeStamp_ = -1;
    std::shared_ptr<platform::ui::GradientLayer> gradient_;
    ButtonPtr homeButton_, cameraToggleButton_, moreButton_;
    ButtonPtr ratioButton_, flashButton_, timerButton_, oneTouchButton_, flipButton_, muteButton_, gridButton_;
    ButtonPtr flashStatusView_;
    std::shared_ptr<platform::ui::Label> flashStatusLabel_;
    std::vector<ButtonPtr> originalButtonOrderArray_;
    std::vector<ButtonPtr> currentButtonOrderArray_;
};
