/*
 * Builds the strip at the top of the camera screen and keeps its buttons in step with the camera
 * state. setupView has to run first, as it makes the buttons the other methods work on. A tap goes
 * to the delegate, and the redraw, where one follows, reads the mode back from the status manager.
 * Whether the option row is open isn't stored but read from the more button's alpha, so the order
 * in which the fold methods write that alpha matters. updateButtonOrder picks the options the
 * current camera gets, and the fold methods lay out just those.
 */
#include "camera/SPXCameraTopMenuView2.h"

#include <cmath>

#include "camera/SPXSkinManager+Camera.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+View.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Event.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Transform3D;
using platform::ui::View;

namespace {

constexpr double kFoldDuration = 0.3;
constexpr float kMinimumCentreDistance = 52;
constexpr float kOptionButtonExtraHeight = 20;
constexpr std::uint32_t kFlashSignColorKey = 56;

// Width of the strip's layout frame, against which both the option row and the flash badge are
// placed.
float screenWidth() { return SPXCameraViewLayout::topMenuViewFrame().size.width; }

// True for a quarter turn either way. Upright and upside-down both give false, so they share one
// ratio picture.
bool isSideways(const Transform3D& t) {
    const float pi2 = static_cast<float>(M_PI / 2);
    return SPXUtility::compareTransform3DEqualToTransform_withTransform(t, Transform3D::makeRotation(pi2)) ||
           SPXUtility::compareTransform3DEqualToTransform_withTransform(t, Transform3D::makeRotation(-pi2));
}

}  // namespace

SPXCameraTopMenuView2::SPXCameraTopMenuView2() = default;

// The result has neither size nor images; callers add both. Its picture isn't adjusted when
// disabled, so switching a button off during a fold or through enableButtons doesn't dim it.
SPXCameraTopMenuView2::ButtonPtr SPXCameraTopMenuView2::createButtonToParentView(const std::shared_ptr<View>& parent) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setExclusiveTouch(true);
    button->setShowsTouchWhenHighlighted(true);
    button->setAdjustsImageWhenHighlighted(false);
    button->setAdjustsImageWhenDisabled(false);
    parent->addSubview(button);
    return button;
}

void SPXCameraTopMenuView2::addTap(const ButtonPtr& button, void (SPXCameraTopMenuView2::*method)()) {
    // This view holds the button and the button holds the closure, so a strong pointer here would
    // be a cycle that keeps the strip alive.
    std::weak_ptr<SPXCameraTopMenuView2> weak = std::static_pointer_cast<SPXCameraTopMenuView2>(shared_from_this());
    button->addTarget_action_forControlEvents(weak, "tap:", [weak, method](platform::ui::Control&, platform::ui::Event*) {
        if (auto self = weak.lock()) ((*self).*method)();
    }, platform::ui::kControlEventTouchUpInside);
}

// The status manager is fetched before the update methods read it, and the original order array is
// filled before updateButtonOrder filters it. shared_from_this needs an owning shared_ptr, so this
// work can't sit in the constructor.
void SPXCameraTopMenuView2::setupView() {
    statusManager_ = SPXCameraStatusManager::sharedInstance();
    const auto selfView = std::static_pointer_cast<View>(shared_from_this());
    const Rect frame = SPXCameraViewLayout::topMenuViewFrame();

    gradient_ = platform::ui::GradientLayer::layer();
    // Half-strength black thins to 0.05 at 80% of the layer and to nothing at its end. For a strip
    // 100 points high the layer is 120, so the 0.05 stop falls at 96 and the fade runs out 20
    // points below the strip.
    gradient_->setColors({Color::white(0, 0.5f), Color::white(0, 0.05f), Color::white(0, 0)});
    gradient_->setLocations(std::vector<platform::graphics::CGFloat>{0, 0.8f, 1.0f});
    gradient_->setFrame(Rect(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height * 1.2f));
    layer()->addSublayer(gradient_);

    // Resting buttons: touch areas larger than their icons, turning about the icon's centre.
    const auto main = SPXCameraViewLayout::topMainMenuButtonSize();
    const auto more = SPXCameraViewLayout::topMainMoreButtonSize();
    const float w = main.width, h = main.height, mw = more.width, mh = more.height;
    homeButton_ = createButtonToParentView(selfView);
    // The offset of (-7, -10) with 14 and 20 points of extra size grows the area equally on
    // opposite sides, so its middle is still the icon's and no anchor point is needed.
    homeButton_->setBounds(Rect(-7, -10, w + 14, h + 20));
    homeButton_->setCenter(SPXCameraViewLayout::topMainHomeButtonCenter());
    cameraToggleButton_ = createButtonToParentView(selfView);
    cameraToggleButton_->setContentEdgeInsets(EdgeInsets{10, 9, 7, 0});
    cameraToggleButton_->setBounds(Rect(0, 0, w + 9, h + 17));
    cameraToggleButton_->setCenter(SPXCameraViewLayout::topMainToggleButtonCenter());
    // The icon's centre as a fraction of the bounds. A 30 by 30 icon gives bounds of 39 by 47 and
    // an anchor of 24 / 39 = 0.615 by 25 / 47 = 0.532. The insets, the bounds and this line have
    // to change together, or the icon swings sideways when it rotates.
    cameraToggleButton_->layer()->setAnchorPoint({(w / 2 + 9) / (w + 9), (h / 2 + 10) / (h + 17)});
    moreButton_ = createButtonToParentView(selfView);
    // The toggle's layout mirrored: the 9 extra points are on the right, so the icon's centre is
    // mw / 2 from the left edge.
    moreButton_->setContentEdgeInsets(EdgeInsets{10, 0, 7, 9});
    moreButton_->setBounds(Rect(0, 0, mw + 9, mh + 17));
    moreButton_->setCenter(SPXCameraViewLayout::topMainMoreButtonCenter());
    moreButton_->layer()->setAnchorPoint({(mw / 2) / (mw + 9), (mh / 2 + 10) / (mh + 17)});
    addTap(homeButton_, &SPXCameraTopMenuView2::tapHomeButton);
    addTap(cameraToggleButton_, &SPXCameraTopMenuView2::tapCameraToggleButton);
    addTap(moreButton_, &SPXCameraTopMenuView2::tapMoreButton);
    updateMainButtons();

    // Options: made without a size, so the first unfold springs them out of the top-left corner.
    ratioButton_ = createButtonToParentView(selfView);
    timerButton_ = createButtonToParentView(selfView);
    flashButton_ = createButtonToParentView(selfView);
    gridButton_ = createButtonToParentView(selfView);
    flipButton_ = createButtonToParentView(selfView);
    muteButton_ = createButtonToParentView(selfView);
    oneTouchButton_ = createButtonToParentView(selfView);
    addTap(ratioButton_, &SPXCameraTopMenuView2::tapRatioButton);
    addTap(timerButton_, &SPXCameraTopMenuView2::tapTimerButton);
    addTap(flashButton_, &SPXCameraTopMenuView2::tapFlashButton);
    addTap(gridButton_, &SPXCameraTopMenuView2::tapGridButton);
    addTap(flipButton_, &SPXCameraTopMenuView2::tapFlipButton);
    addTap(muteButton_, &SPXCameraTopMenuView2::tapMuteButton);
    addTap(oneTouchButton_, &SPXCameraTopMenuView2::tapOneTouchButton);
    updateRatioButton();
    updateTimerButton();
    updateFlashButton();
    updateGridButton();
    updateFrontFlipButton();
    updateMuteButton();
    updateOneTouchButton();
    // Left-to-right order of the open row, which differs from the order of creation. It also holds
    // options the current camera can't use; updateButtonOrder filters it and keeps this order.
    originalButtonOrderArray_ = {ratioButton_, flashButton_, timerButton_, oneTouchButton_, flipButton_, muteButton_, gridButton_};
    updateButtonOrder();
    hideMoreMenusWithAnimation(false);
    updateMenuBGViewWithAnimation(false);

    std::weak_ptr<SPXCameraTopMenuView2> weak = std::static_pointer_cast<SPXCameraTopMenuView2>(shared_from_this());
    std::vector<ButtonPtr> pressable = {homeButton_, cameraToggleButton_, moreButton_};
    pressable.insert(pressable.end(), originalButtonOrderArray_.begin(), originalButtonOrderArray_.end());
    // The delegate is looked up when the press happens, so one set later is still reached. The
    // flash badge isn't in the list, as it is made later, on first use.
    for (const auto& button : pressable) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleLongPressGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
                auto self = weak.lock();
                if (!self) return;
                if (auto target = self->delegate()) target->cameraTopMenuView_didLongPressGesture(self.get(), recognizer);
            });
        press->setMinimumPressDuration(0.3);
        button->addGestureRecognizer(press);
    }
}

// Options hidden for the current camera are switched too, so they carry the right state if a
// camera switch brings them back.
void SPXCameraTopMenuView2::enableButtons(bool enabled) {
    for (const auto& button : {homeButton_, cameraToggleButton_, moreButton_}) button->setEnabled(enabled);
    for (const auto& button : originalButtonOrderArray_) button->setEnabled(enabled);
}

void SPXCameraTopMenuView2::updateAllButtons() {
    updateMainButtons();
    updateRatioButton();
    updateTimerButton();
    updateFlashButton();
    updateGridButton();
    updateFrontFlipButton();
    updateMuteButton();
    updateOneTouchButton();
    updateButtonShadow();
}

// updateButtonOrder comes first because it sets the shown options' alpha and shadow opacity to 0.
// The redraw then updates the shadows, and an open row has to be shown again or it would stay
// blank.
void SPXCameraTopMenuView2::reloadButtons() {
    updateButtonOrder();
    updateAllButtons();
    if (isMoreMenuOpen()) {
        updateMenuBGViewWithAnimation(false);
        showMoreMenusWithAnimation(false);
    }
}

void SPXCameraTopMenuView2::updateRatioMode() {
    updateMenuBGViewWithAnimation(true);
    updateAllButtons();
}

// The null check gives false before setupView. The comparison can be exact because the fold
// methods write 0 or 1 and nothing between.
bool SPXCameraTopMenuView2::isMoreMenuOpen() const { return moreButton_ && moreButton_->alpha() == 0; }

// ---- Button images ----

void SPXCameraTopMenuView2::updateMainButtons() {
    const std::string home = SPXSettings::getCameraStartType() == 10 ? "take_top_home" : "take_top_close";
    SPXSkinManager::setNormalButton_imageName(homeButton_, home);
    // The disabled state gets the same picture, so enableButtons(false) changes what these buttons
    // do, not how they look.
    SPXSkinManager::setDisabledButton_imageName(homeButton_, home);
    SPXSkinManager::setNormalButton_imageName(cameraToggleButton_, "take_top_switch");
    SPXSkinManager::setDisabledButton_imageName(cameraToggleButton_, "take_top_switch");
    SPXSkinManager::setNormalButton_imageName(moreButton_, "take_top_more");
    SPXSkinManager::setDisabledButton_imageName(moreButton_, "take_top_more");
    for (const auto& button : {homeButton_, cameraToggleButton_, moreButton_}) SPXSkinManager::updateButtonShadow(button);
}

// Ratios 0 and 2 ignore the transform. Any other ratio has two pictures, and a button turned by 90
// degrees either way takes rect02.
std::string SPXCameraTopMenuView2::ratioImageName(std::uint32_t ratio, const Transform3D& transform) {
    switch (ratio) {
    case 0: return "take_top_more_ratio_square";
    case 2: return "take_top_more_ratio_full";
    default: return isSideways(transform) ? "take_top_more_ratio_rect02" : "take_top_more_ratio_rect";
    }
}

void SPXCameraTopMenuView2::updateRatioButton() {
    ratioButton_->setSelected(false);
    SPXSkinManager::setNormalButton_imageName(ratioButton_,
                                              ratioImageName(statusManager_->cameraRatio(), ratioButton_->layer()->transform()));
    SPXSkinManager::updateButtonShadow(ratioButton_);
}

// Modes 1 to 3 read the table one place lower: mode 2 takes selected[1], the 5 picture. A mode
// above 3 enters neither branch, so the button keeps its picture and selection and the table isn't
// overrun.
void SPXCameraTopMenuView2::updateTimerButton() {
    static const char* const selected[] = {"take_top_more_time_3", "take_top_more_time_5", "take_top_more_time_10"};
    const std::uint32_t mode = statusManager_->timerMode();
    if (mode == 0) {
        SPXSkinManager::setNormalButton_imageName(timerButton_, "take_top_more_time_off");
        timerButton_->setSelected(false);
    } else if (mode <= 3) {
        SPXSkinManager::setSelectedButton_imageName(timerButton_, selected[mode - 1]);
        timerButton_->setSelected(true);
    }
    SPXSkinManager::updateButtonShadow(timerButton_);
}

// Mode 2 is off and the one unselected look. Modes 0, 1 and 3 just set name, and the shared block
// after the switch applies it as the selected image.
void SPXCameraTopMenuView2::updateFlashButton() {
    const std::uint32_t mode = statusManager_->flashMode();
    const char* name = nullptr;
    switch (mode) {
    case 2:
        SPXSkinManager::setNormalButton_imageName(flashButton_, "take_top_more_flash_off");
        flashButton_->setSelected(false);
        break;
    case 1: name = "take_top_more_flash_on"; break;
    case 0: name = "take_top_more_flash_auto"; break;
    case 3: name = "take_top_more_flash_torch"; break;
    default: break;  // an unknown mode keeps the images
    }
    if (name) {
        SPXSkinManager::setSelectedButton_imageName(flashButton_, name);
        flashButton_->setSelected(true);
    }
    SPXSkinManager::updateButtonShadow(flashButton_);
}

// Both states use one picture, so the selected flag is what tells on from off. The mirror and
// one-touch buttons work the same way.
void SPXCameraTopMenuView2::updateGridButton() {
    SPXSkinManager::setNormalButton_imageName(gridButton_, "take_top_more_grid");
    SPXSkinManager::setSelectedButton_imageName(gridButton_, "take_top_more_grid");
    gridButton_->setSelected(statusManager_->gridMode() == 1);
    SPXSkinManager::updateButtonShadow(gridButton_);
}

void SPXCameraTopMenuView2::updateFrontFlipButton() {
    SPXSkinManager::setNormalButton_imageName(flipButton_, "take_top_more_mirror");
    SPXSkinManager::setSelectedButton_imageName(flipButton_, "take_top_more_mirror");
    flipButton_->setSelected(statusManager_->frontMirrorMode() == 1);
    SPXSkinManager::updateButtonShadow(flipButton_);
}

// Selection runs the other way from the grid button: mode 0 is selected and mode 1 is not. Both
// states get the picture chosen by the mode, so it shows whatever the flag says.
void SPXCameraTopMenuView2::updateMuteButton() {
    const std::string name = statusManager_->muteMode() == 1 ? "take_top_more_mute_on" : "take_top_more_mute_off";
    SPXSkinManager::setNormalButton_imageName(muteButton_, name);
    SPXSkinManager::setSelectedButton_imageName(muteButton_, name);
    muteButton_->setSelected(statusManager_->muteMode() == 0);
    SPXSkinManager::updateButtonShadow(muteButton_);
}

void SPXCameraTopMenuView2::updateOneTouchButton() {
    SPXSkinManager::setNormalButton_imageName(oneTouchButton_, "take_top_more_touch");
    SPXSkinManager::setSelectedButton_imageName(oneTouchButton_, "take_top_more_touch");
    oneTouchButton_->setSelected(statusManager_->oneTouchMode() == 1);
    SPXSkinManager::updateButtonShadow(oneTouchButton_);
}

void SPXCameraTopMenuView2::updateButtonShadow() {
    for (const auto& button : {homeButton_, cameraToggleButton_, moreButton_}) SPXSkinManager::updateButtonShadow(button);
    for (const auto& button : currentButtonOrderArray_) SPXSkinManager::updateButtonShadow(button);
}

// Hides every option, then brings back those the camera supports. Position 0 can show all seven if
// flash is available; any other position loses the mirror button and shows six at most.
void SPXCameraTopMenuView2::updateButtonOrder() {
    const std::uint32_t position = statusManager_->devicePositionMode();
    currentButtonOrderArray_.clear();
    for (const auto& button : originalButtonOrderArray_) {
        button->setHidden(true);
        if (button == flipButton_ && position != 0) continue;  // mirroring is for the front camera
        if (button == flashButton_ && !SPXCameraUtils::isAvailableFlash(position)) continue;
        currentButtonOrderArray_.push_back(button);
    }
    for (const auto& button : currentButtonOrderArray_) {
        button->setHidden(false);
        // Hidden says whether the camera has the option, alpha whether the row is open. Keeping
        // the two apart means a fold, which changes alpha alone, can't bring back an option that
        // was filtered out.
        button->setAlpha(0);
        button->layer()->setShadowOpacity(0);
    }
}

// ---- Folding ----

void SPXCameraTopMenuView2::updateMenuBGViewWithAnimation(bool animated) {
    gradient_->setOpacity(0);
    const bool transparent = SPXSkinManager::isTransparency();
    std::weak_ptr<SPXCameraTopMenuView2> weak = std::static_pointer_cast<SPXCameraTopMenuView2>(shared_from_this());
    auto step = [weak, transparent] {
        auto self = weak.lock();
        if (!self) return;
        self->gradient_->setOpacity(self->isMoreMenuOpen() ? 1 : 0);
        // Without transparency the gradient stays at 0 even with the row open, and the shadows are
        // refreshed inside the step. With transparency they wait until the fade has ended.
        if (!transparent) {
            self->gradient_->setOpacity(0);
            self->updateButtonShadow();
        }
    };
    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(
            kFoldDuration, 0, platform::ui::kViewAnimationOptionCurveEaseIn, step, [weak, transparent](bool) {
                if (auto self = weak.lock(); self && transparent) self->updateButtonShadow();
            });
    } else {
        step();
        if (transparent) updateButtonShadow();
    }
}

void SPXCameraTopMenuView2::showMoreMenusWithAnimation_completion(bool animated, Completion completion) {
    // Alpha is 0 just long enough for the gradient step to see an open menu, then goes back to 1
    // so that foldAway has something to fade.
    moreButton_->setAlpha(0);
    updateMenuBGViewWithAnimation(animated);
    moreButton_->setAlpha(1);

    // One row from the left to the right edge position, whatever the count: a count beyond what
    // fits at 52 points apart still stays in the row, closer together, rather than off screen.
    const Point left = SPXCameraViewLayout::topMoreMenuLeftTopButtonCenter();
    const float span = screenWidth() - 2 * left.x;
    const std::size_t n = currentButtonOrderArray_.size();
    // n buttons have n - 1 gaps. With a strip of 375 and left.x at 30 the span is 315, so seven
    // buttons stand 52.5 apart, centred from 30 to 345, and six stand 63 apart. The test on n
    // avoids dividing by zero for one button and, as n is unsigned, a wrapped n - 1 for none.
    const float spacing = n > 1 ? span / static_cast<float>(n - 1) : 0;
    const float height = SPXCameraViewLayout::topMoreMenuButtonWidth() + kOptionButtonExtraHeight;
    // With several buttons, each is as wide as the distance between centres, so neighbouring touch
    // areas meet without a gap or an overlap.
    const float width = n > 1 ? spacing : span;

    std::weak_ptr<SPXCameraTopMenuView2> weak = std::static_pointer_cast<SPXCameraTopMenuView2>(shared_from_this());
    auto foldAway = [weak] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& button : {self->homeButton_, self->cameraToggleButton_, self->moreButton_}) button->setAlpha(0);
        if (self->flashStatusView_) self->flashStatusView_->setAlpha(0);
        for (const auto& button : self->currentButtonOrderArray_) button->setAlpha(1);
    };
    auto place = [left, spacing, width, height](const ButtonPtr& button, std::size_t i) {
        button->setBounds(Rect(0, 0, width, height));
        button->setCenter({left.x + spacing * static_cast<float>(i), left.y});
    };
    if (animated) {
        // The completion follows this 0.3 s fade, not the springs. The seventh button starts after
        // 0.12 s and runs until 0.62 s, so the row can still be moving when the completion is
        // called.
        View::animateWithDuration_delay_options_animations_completion(
            kFoldDuration, 0, platform::ui::kViewAnimationOptionCurveEaseIn, foldAway, [completion](bool finished) {
                if (completion) completion(finished);
            });
        for (std::size_t i = 0; i < n; ++i) {
            auto button = currentButtonOrderArray_[i];
            View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
                0.5, 0.02 * static_cast<double>(i), 0.5f, 1.0f, platform::ui::kViewAnimationOptionCurveLinear,
                [place, button, i] { place(button, i); }, nullptr);
        }
    } else {
        foldAway();
        for (std::size_t i = 0; i < n; ++i) place(currentButtonOrderArray_[i], i);
        // Called before this method returns, unlike in the animated path.
        if (completion) completion(true);
    }
}

void SPXCameraTopMenuView2::hideMoreMenusWithAnimation(bool animated) {
    if (moreButton_->alpha() == 1) return;
    // The unfold's order reversed: alpha 1 lets the gradient step see a closed menu, then 0 goes
    // back so that comeBack fades the button up.
    moreButton_->setAlpha(1);
    updateMenuBGViewWithAnimation(animated);
    moreButton_->setAlpha(0);
    std::weak_ptr<SPXCameraTopMenuView2> weak = std::static_pointer_cast<SPXCameraTopMenuView2>(shared_from_this());
    auto comeBack = [weak] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& button : {self->homeButton_, self->cameraToggleButton_, self->moreButton_}) button->setAlpha(1);
        if (self->flashStatusView_) self->flashStatusView_->setAlpha(1);
        for (const auto& button : self->currentButtonOrderArray_) button->setAlpha(0);
    };
    // Both paths leave the options at this point, so the next animated unfold springs them out
    // from here.
    const Point gather = SPXCameraViewLayout::topMoreMenuRightTopButtonCenter();
    const std::size_t n = currentButtonOrderArray_.size();
    if (animated) {
        // Its completion ends the disabled spell that tapMoreButton began.
        View::animateWithDuration_delay_options_animations_completion(
            kFoldDuration, 0, platform::ui::kViewAnimationOptionCurveEaseIn, comeBack, [weak](bool) {
                if (auto self = weak.lock()) self->moreButton_->setEnabled(true);
            });
        for (std::size_t i = 0; i < n; ++i) {
            auto button = currentButtonOrderArray_[i];
            // The rightmost option leaves first. With seven, the last has no delay and the first
            // waits 6 x 0.04 = 0.24 s, arriving at 0.49 s. n - 1 - i can't wrap, as i stays below
            // n.
            View::animateWithDuration_delay_options_animations_completion(
                0.25, static_cast<double>(n - 1 - i) * 0.04, platform::ui::kViewAnimationOptionCurveEaseOut,
                [button, gather] { button->setCenter(gather); }, nullptr);
        }
    } else {
        comeBack();
        for (const auto& button : currentButtonOrderArray_) button->setCenter(gather);
        moreButton_->setEnabled(true);
    }
}

// Touches on a button go through unchanged. Anything else gets nullptr while the menu is closed,
// so the strip doesn't block the views behind it.
std::shared_ptr<View> SPXCameraTopMenuView2::hitTest_withEvent(Point point, platform::ui::Event* event) {
    auto found = View::hitTest_withEvent(point, event);
    if (found && found.get() != this) return found;
    const double stamp = event ? event->timestamp() : -1;
    // One touch can be hit-tested several times with the same timestamp. If the first test at 12.5
    // folds the menu, the next one at 12.5 matches here and gets the bar, although the menu now
    // counts as closed. Testing event first keeps the -1 of a missing event from matching the
    // initial -1.
    if (event && stamp == previousTouchTimeStamp_) return std::static_pointer_cast<View>(shared_from_this());
    if (isMoreMenuOpen()) {
        hideMoreMenusWithAnimation(true);
        previousTouchTimeStamp_ = stamp;
    }
    return nullptr;
}

// ---- Flash badge ----

void SPXCameraTopMenuView2::setupFlashStatusView() {
    flashStatusView_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    auto background = SPXSkinManager::imgForSkinWithName("take_top_flashsign_bg");
    // The 12 points at each end keep their shape while the middle stretches to fit the label.
    if (background) background = background->resizableImageWithCapInsets(EdgeInsets{0, 12, 0, 12});
    flashStatusView_->setBackgroundImage_forState(background, platform::ui::kControlStateNormal);
    flashStatusView_->setHidden(true);
    auto sign = std::make_shared<platform::ui::ImageView>(Rect(8, 2.5f, 9, 15));
    sign->setImage(SPXSkinManager::getImageWithSkinModel(
        SPXSkinModel::skinModelWithImageName("take_top_flashsign_on")->color(kFlashSignColorKey)->alpha(0.5f)));
    flashStatusView_->addSubview(sign);
    flashStatusLabel_ = std::make_shared<platform::ui::Label>();
    flashStatusLabel_->setBackgroundColor(Color::white(0, 0));
    flashStatusLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    flashStatusLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    flashStatusLabel_->setNumberOfLines(1);
    flashStatusLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(10));
    flashStatusLabel_->setTextColor(Color::white(0, 0.5f));
    flashStatusView_->addSubview(flashStatusLabel_);
    addTap(flashStatusView_, &SPXCameraTopMenuView2::tapFlashStatusButton);
    addSubview(flashStatusView_);
}

void SPXCameraTopMenuView2::showFlashStatusWithFlashMode(std::uint32_t flashMode) {
    if (!flashStatusView_) setupFlashStatusView();
    if (flashMode == 2) {
        flashStatusView_->setHidden(true);
        return;
    }
    // Indexed by mode; the null at 2 holds the place so that 3 reaches the torch text. A mode
    // above 3 keeps the earlier text but still shows the badge.
    static const char* const keys[] = {"flash_auto", "flash_on", nullptr, "flash_torch"};
    if (flashMode <= 3 && keys[flashMode]) flashStatusLabel_->setText(SPXLocalizedString(keys[flashMode]));
    // The label is sized before its width is read. Its left edge lands at 20, clear of the sign
    // that ends at 17, with 8 points free on the right: a label 24 wide is centred at 32 in a
    // badge 52 wide.
    flashStatusLabel_->sizeToFit();
    const float lw = flashStatusLabel_->frame().size.width;
    flashStatusLabel_->setCenter({lw / 2 + 20, 10});
    flashStatusView_->setBounds(Rect(0, 0, lw + 28, 20));
    flashStatusView_->setCenter({screenWidth() / 2, 30});
    flashStatusView_->setHidden(false);
    // A badge first made while the more menu is open starts folded away with the other resting
    // items: over the open row it would hide the one-touch button and take its taps. The fold
    // back brings it in.
    if (isMoreMenuOpen()) flashStatusView_->setAlpha(0);
}

// Options hidden for the current camera turn as well, so they are the right way up when a camera
// switch shows them.
void SPXCameraTopMenuView2::rotateAllMenuView_withTransform(int, const Transform3D& rotation) {
    std::vector<ButtonPtr> buttons = originalButtonOrderArray_;
    buttons.insert(buttons.end(), {homeButton_, cameraToggleButton_, moreButton_});
    for (const auto& button : buttons) {
        auto& layer = *button->layer();
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(layer, layer.transform(), rotation);
    }
    // Ratio 1 has a separate sideways picture, chosen from the button's transform, so this follows
    // the turns.
    if (statusManager_->cameraRatio() == 1) updateRatioButton();
}

// ---- Taps ----

void SPXCameraTopMenuView2::tapHomeButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapHomeButton(this);
}

void SPXCameraTopMenuView2::tapCameraToggleButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapCameraToggleButton(this);
}

// The button is switched off before the delegate call and the fade, so a second tap can't start
// another unfold. hideMoreMenusWithAnimation switches it on again.
void SPXCameraTopMenuView2::tapMoreButton() {
    moreButton_->setEnabled(false);  // until the next fold ends
    if (auto target = delegate()) target->cameraTopMenuView_didTapMoreButton(this);
    showMoreMenusWithAnimation(true);
}

// No redraw here, unlike the timer: a ratio change comes back through updateRatioMode.
void SPXCameraTopMenuView2::tapRatioButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapRatioButton(this);
}

// The delegate steps the mode and the redraw reads it, so the call has to come first. Without a
// delegate the redraw shows the unchanged mode.
void SPXCameraTopMenuView2::tapTimerButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapTimerButton(this);
    updateTimerButton();
}

void SPXCameraTopMenuView2::tapFlashButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapFlashButton(this);
    updateFlashButton();
}

// Mode 1 is set first, so the delegate's step starts from there whichever mode the badge was
// showing.
void SPXCameraTopMenuView2::tapFlashStatusButton() {
    statusManager_->setFlashMode(1);
    tapFlashButton();
}

void SPXCameraTopMenuView2::tapGridButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapGridButton(this);
    updateGridButton();
}

void SPXCameraTopMenuView2::tapFlipButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapFlipButton(this);
    updateFrontFlipButton();
}

void SPXCameraTopMenuView2::tapMuteButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapMuteButton(this);
    // Flash is redrawn too, so a flash mode changed during the delegate call shows at once.
    updateFlashButton();
    updateMuteButton();
}

void SPXCameraTopMenuView2::tapOneTouchButton() {
    if (auto target = delegate()) target->cameraTopMenuView_didTapOneTouchButton(this);
    updateOneTouchButton();
}
