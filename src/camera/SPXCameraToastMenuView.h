// SPXCameraToastMenuView: the container in which the camera shows one sub-menu at a time over the
// viewfinder (live filters, stamps, frames, split shooting, detail menus). It holds one menu
// controller (weakly) under a menu name, slides the controller's menu up from the bottom of the
// screen or back down (0.25 s), tells its delegate and the controller before and after each move,
// can show a row of extra buttons above the menu and offers a close button below it. Touches
// outside the menu panel pass through to the camera underneath.
// Frames are the state: shown (0, 0, W, H), hidden (0, T, W, H - T) with T the greater of 142 and
// the camera's bottom menu height; showing a shown or hiding a hidden container does nothing and
// calls no completion.
// Order of calls when making one: frame, delegate, setMenuController_forToastMenuName, initView.
// Main thread only. Tests: tests/camera/SPXCameraToastMenuViewTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Event;
}  // namespace platform::ui

class SPXCameraToastMenuView;

class SPXCameraToastMenuViewDelegate {
public:
    virtual ~SPXCameraToastMenuViewDelegate() = default;
    virtual void toastMenuView_willShowMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) = 0;
    virtual void toastMenuView_willHideMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) = 0;
    virtual void toastMenuView_didTouched_point(SPXCameraToastMenuView& view, platform::ui::Event* event,
                                                platform::graphics::Point point) {}
    virtual void toastMenuView_didTapCloseButton(SPXCameraToastMenuView& view, platform::ui::Button& button) {}
    virtual void toastMenuView_didHideMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) {}
};

class SPXCameraToastMenuView : public platform::ui::View {
public:
    using Completion = std::function<void(bool finished)>;
    static constexpr double kSlideDuration = 0.25;
    static constexpr float kButtonStripHeight = 40;
    static constexpr float kMinimumMenuHeight = 142;

    explicit SPXCameraToastMenuView(const platform::graphics::Rect& frame);

    // ---- Geometry (points) ----
    static float menuHeight();
    static platform::graphics::Rect shownFrame();
    static platform::graphics::Rect hiddenFrame();

    std::shared_ptr<SPXCameraToastMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXCameraToastMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXCameraToastMenuAppliable> menuController() const { return menuController_.lock(); }
    void setMenuController_forToastMenuName(const std::shared_ptr<SPXCameraToastMenuAppliable>& controller, std::uint32_t name);
    bool isInitMenuView() const { return isInitMenuView_; }
    const std::shared_ptr<platform::ui::View>& extraButtonAreaView() const { return extraButtonAreaView_; }
    const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<platform::ui::View>& buttonAreaView() const { return buttonAreaView_; }

    void initView();
    void showMenuWithAnimation_completion(bool animated, Completion completion);
    void hideMenuWithAnimation_completion(bool animated, Completion completion);
    bool isMenuShow() const;
    bool shouldHideMenuView() const;
    void showExtraButtonsWithAnimation(bool animated);
    void hideExtraButtonsWithAnimation(bool animated);
    void didTapCloseButton(platform::ui::Button& button);
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;

private:
    void placeMenuView();
    std::uint32_t menuName() const;

    std::weak_ptr<SPXCameraToastMenuViewDelegate> delegate_;
    std::weak_ptr<SPXCameraToastMenuAppliable> menuController_;
    bool isInitMenuView_ = false;
    std::shared_ptr<platform::ui::View> extraButtonAreaView_;
    std::shared_ptr<platform::ui::View> containerView_;
    std::shared_ptr<platform::ui::View> buttonAreaView_;
};
