/*
 * Lays out the panel, the separator, the optional extra buttons and the bottom strip once, in the
 * coordinates of the full-screen shown frame; after that, showing and hiding move only the
 * container's own frame. The controller's menu view is fetched later, when a show is asked for.
 * Delegate and controller are held weakly and looked up again at each step, so either may go away
 * during a slide. Before a move the delegate is told first and then the controller; after it the
 * controller comes first, then the completion, and on hiding the delegate last.
 */
#include "camera/SPXCameraToastMenuView.h"

#include <algorithm>

#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

namespace {

using platform::graphics::Rect;
using platform::ui::View;

constexpr std::uint32_t kPanelColorKey = 30;
constexpr std::uint32_t kSeparatorColorKey = 40;
constexpr std::uint32_t kCloseColorKey = 57;

Rect screen() { return SPXUtility::screenBoundsFixedToPortraitOrientation(); }

}  // namespace

SPXCameraToastMenuView::SPXCameraToastMenuView(const Rect& frame) : View(frame) {}

// The layout's height with a floor: 120 gives 142, while 200 stays 200.
float SPXCameraToastMenuView::menuHeight() {
    return std::max<float>(kMinimumMenuHeight, SPXCameraViewLayout::bottomMenuHeight());
}

Rect SPXCameraToastMenuView::shownFrame() {
    const Rect s = screen();
    return Rect(0, 0, s.size.width, s.size.height);
}

// The top moves down by T and the height shrinks by T, so the bottom edge stays at the bottom of
// the screen. On a 375 x 667 screen with T 142 this is (0, 142, 375, 525). The panel starts at y
// 525 inside the container, just past that height, so clipping cuts it off.
Rect SPXCameraToastMenuView::hiddenFrame() {
    const Rect s = screen();
    const float t = menuHeight();
    return Rect(0, t, s.size.width, s.size.height - t);
}

// The name is kept by the controller, not here. With a null controller the name is dropped and
// menuName() answers 0.
void SPXCameraToastMenuView::setMenuController_forToastMenuName(const std::shared_ptr<SPXCameraToastMenuAppliable>& controller,
                                                                std::uint32_t name) {
    if (controller) controller->setToastMenuName(name);
    menuController_ = controller;
}

std::uint32_t SPXCameraToastMenuView::menuName() const {
    auto controller = menuController();
    return controller ? controller->toastMenuName() : 0;
}

// Meant to run once, since each run adds a new set of subviews. The controller must be set before,
// because its extra buttons and its strip are asked for only here. The container must already be
// owned by a shared_ptr for shared_from_this to work, which rules out doing this in the
// constructor.
void SPXCameraToastMenuView::initView() {
    const Rect s = screen();
    const float W = s.size.width, H = s.size.height, T = menuHeight();
    setFrame(hiddenFrame());
    setClipsToBounds(true);
    // The hidden frame still covers the area above the panel, where the extra buttons lie, so
    // clipping alone would not hide everything.
    setHidden(true);

    // The panel and its separator.
    containerView_ = std::make_shared<View>(Rect(0, H - T, W, T - kButtonStripHeight));
    containerView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kPanelColorKey));
    addSubview(containerView_);
    const Rect panel = containerView_->frame();
    // Covers the panel's last half point: with H 667 and T 142 the panel ends at 627 and the line
    // starts at 626.5. It is a sibling added after the panel, so a menu view placed in the panel
    // later cannot cover it.
    auto separator = std::make_shared<View>(Rect(0, panel.origin.y + panel.size.height - 0.5f, W, 0.5f));
    separator->setBackgroundColor(SPXSkinManager::colorFromColorKey(kSeparatorColorKey));
    addSubview(separator);

    auto controller = menuController();
    // Extra buttons, left to right from x 5, their bottoms 5 points above the panel.
    if (auto buttons = controller ? controller->menuExraButtonArray() : std::nullopt) {
        extraButtonAreaView_ = std::make_shared<View>(Rect(0, 0, W, H - T));
        const float areaHeight = H - T;
        float x = 5;
        for (const auto& button : *buttons) {
            // A null entry takes no space in the row.
            if (!button) continue;
            const auto size = button->frame().size;
            // Two buttons of 40 x 30 above a panel at y 525 get their centres at x 25 and 70, both
            // at y 505.
            button->setCenter({x + size.width / 2, areaHeight - 5 - size.height / 2});
            x += size.width + 5;
            extraButtonAreaView_->addSubview(button);
        }
        addSubview(extraButtonAreaView_);
    }

    // The strip: the controller's own, or the close button.
    buttonAreaView_ = controller ? controller->buttonAreaView() : nullptr;
    if (!buttonAreaView_) {
        auto close = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        close->setExclusiveTouch(true);
        close->setShowsTouchWhenHighlighted(false);
        // The automatic dimming is off, so the pressed look comes from the half-alpha image set
        // below.
        close->setAdjustsImageWhenHighlighted(false);
        close->setAdjustsImageWhenDisabled(false);
        close->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
        close->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
        close->setImage_forState(
            SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("take_popup_close")->color(kCloseColorKey)),
            platform::ui::kControlStateNormal);
        close->setImage_forState(SPXSkinManager::getImageWithSkinModel(
                                     SPXSkinModel::skinModelWithImageName("take_popup_close")->color(kCloseColorKey)->alpha(0.5f)),
                                 platform::ui::kControlStateHighlighted);
        close->setBackgroundColor(SPXSkinManager::colorFromColorKey(kPanelColorKey));
        // The container owns the button and the button keeps this action; a strong pointer here
        // would form a cycle and the container would never be freed.
        std::weak_ptr<SPXCameraToastMenuView> weak = std::static_pointer_cast<SPXCameraToastMenuView>(shared_from_this());
        close->addTarget_action_forControlEvents(weak, "didTapCloseButton:", [weak](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weak.lock()) self->didTapCloseButton(static_cast<platform::ui::Button&>(sender));
        }, platform::ui::kControlEventTouchUpInside);
        buttonAreaView_ = close;
    }
    // Applies to a controller's own strip as well, whatever frame it came with. The strip starts
    // where the panel ends, 627 in the example of 667.
    buttonAreaView_->setFrame(Rect(0, H - kButtonStripHeight, W, kButtonStripHeight));
    addSubview(buttonAreaView_);
}

// Puts the controller's menu view in the middle of the panel, keeping its size. The flag is set
// only on success, so a controller that is missing or has no view yet is asked again at the next
// show.
void SPXCameraToastMenuView::placeMenuView() {
    if (isInitMenuView_ || !containerView_) return;
    auto controller = menuController();
    auto menu = controller ? controller->menuView() : nullptr;
    if (!menu) return;
    const Rect b = containerView_->bounds();
    menu->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    containerView_->addSubview(menu);
    isInitMenuView_ = true;
}

// Goes by the frame alone, so any frame other than the full screen counts as not shown.
bool SPXCameraToastMenuView::isMenuShow() const { return frame() == shownFrame(); }

// Only a controller that answers false keeps the menu open; one that is gone or gives no answer
// counts as yes.
bool SPXCameraToastMenuView::shouldHideMenuView() const {
    auto controller = menuController();
    if (!controller) return true;
    return controller->shouldHideMenu().value_or(true);
}

void SPXCameraToastMenuView::showMenuWithAnimation_completion(bool animated, Completion completion) {
    // Done before the shown check, so that a call on a container already on screen can still bring
    // in a menu view that was not available earlier.
    placeMenuView();
    if (isMenuShow()) return;
    if (auto target = delegate()) target->toastMenuView_willShowMenu(*this, menuName());
    if (auto controller = menuController()) controller->menuWillAppear();
    // The blocks hold the container weakly, so a slide does not keep it alive; if it is gone by
    // the end, the completion is not called.
    std::weak_ptr<SPXCameraToastMenuView> weak = std::static_pointer_cast<SPXCameraToastMenuView>(shared_from_this());
    auto changes = [weak] {
        if (auto self = weak.lock()) {
            // Undoes the hiding done by initView or by the last hide; without it the panel would
            // slide in unseen.
            self->setHidden(false);
            self->setFrame(shownFrame());
        }
    };
    auto done = [weak, completion](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        if (auto controller = self->menuController()) controller->menuDidAppear();
        if (completion) completion(finished);
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(kSlideDuration, 0, 0, changes, done);
    } else {
        // The same two blocks run in place, so the completion is called before this method
        // returns.
        changes();
        done(true);
    }
}

void SPXCameraToastMenuView::hideMenuWithAnimation_completion(bool animated, Completion completion) {
    // initView leaves the container at this frame, so a hide before the first show tells no one.
    if (frame() == hiddenFrame()) return;
    if (auto target = delegate()) target->toastMenuView_willHideMenu(*this, menuName());
    if (auto controller = menuController()) controller->menuWillDisAppear();
    std::weak_ptr<SPXCameraToastMenuView> weak = std::static_pointer_cast<SPXCameraToastMenuView>(shared_from_this());
    auto changes = [weak] {
        if (auto self = weak.lock()) self->setFrame(hiddenFrame());
    };
    auto done = [weak, completion](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        // Waits for the end of the slide, so the menu stays visible on its way down.
        self->setHidden(true);
        if (auto controller = self->menuController()) controller->menuDidDisAppear();
        if (completion) completion(finished);
        // The name is read after the completion has run: if that set another controller, the
        // delegate gets the new one's name.
        if (auto target = self->delegate()) target->toastMenuView_didHideMenu(*self, self->menuName());
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(kSlideDuration, 0, 0, changes, done);
    } else {
        changes();
        done(true);
    }
}

// Changes only the alpha of the row, not the container's frame. Without extra buttons there is no
// row and the call does nothing.
void SPXCameraToastMenuView::showExtraButtonsWithAnimation(bool animated) {
    if (!extraButtonAreaView_) return;
    auto area = extraButtonAreaView_;
    if (animated) {
        View::animateWithDuration_animations(kSlideDuration, [area] { area->setAlpha(1); });
    } else {
        area->setAlpha(1);
    }
}

void SPXCameraToastMenuView::hideExtraButtonsWithAnimation(bool animated) {
    if (!extraButtonAreaView_) return;
    auto area = extraButtonAreaView_;
    if (animated) {
        View::animateWithDuration_animations(kSlideDuration, [area] { area->setAlpha(0); });
    } else {
        area->setAlpha(0);
    }
}

// Only reports the tap; hiding the menu is left to the delegate.
void SPXCameraToastMenuView::didTapCloseButton(platform::ui::Button& button) {
    if (auto target = delegate()) target->toastMenuView_didTapCloseButton(*this, button);
}

// Finds the touched view as usual, then answers nullptr for the container itself and for the gaps
// between the extra buttons, which lets the touch go on to what lies below. The panel, the buttons
// and the strip keep theirs.
std::shared_ptr<View> SPXCameraToastMenuView::hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    // The delegate hears of a hit on any subview, including the bare extra-button area, even
    // though that touch is then passed on.
    if (hit && hit.get() != this) {
        if (auto target = delegate()) target->toastMenuView_didTouched_point(*this, event, point);
    }
    if (!hit || hit.get() == this || hit == extraButtonAreaView_) return nullptr;
    return hit;
}
