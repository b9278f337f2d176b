/*
 * Builds and runs the camera screen's bottom bar: a main row around the take button, a sub menu
 * row that slides in and out, and the thumbnail, progress pie and countdown shown on them.
 * setupView creates the parts and has to run before the other methods, which use them mostly
 * without null checks. Taps and long presses are forwarded to the delegate, while the open flag,
 * preview ratio and selected effects are read from the shared status manager. Layout therefore
 * follows a fixed path: the state changes there first, then updateViewWithAnimation or one of the
 * icon methods brings the views into line.
 */
#include "camera/SPXCameraBottomMenuView.h"

#include <cmath>
#include <string>

#include "camera/SPXCameraTakeButton.h"
#include "camera/SPXSplitshootThumbnailView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+View.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Transform3D;
using platform::ui::View;

namespace {

constexpr std::uint32_t kAccentColorKey = 20;
constexpr std::uint32_t kBarColorKey = 30;
constexpr std::uint32_t kThumbnailColorKey = 31;
constexpr std::uint32_t kDividerColorKey = 40;
constexpr std::uint32_t kIconColorKey = 57;
constexpr std::uint32_t kNewMarkColorKey = 67;
// Seconds between the starts of neighbouring sub menu buttons. It also sets how long the
// background waits on closing: five buttons make 0.25.
constexpr double kSubMenuStagger = 0.05;

Point centreOf(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

}  // namespace

// ---- SPXTouchPassView ----

std::shared_ptr<View> SPXTouchPassView::hitTest_withEvent(Point point, platform::ui::Event* event) {
    // A hit on a child counts, but a hit on the view's own empty surface is answered with null, so
    // the search goes on to whatever lies behind it.
    auto found = View::hitTest_withEvent(point, event);
    return found.get() == this ? nullptr : found;
}

// ---- SPXPieAnimationView ----

SPXPieAnimationView::SPXPieAnimationView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setOpaque(false);
}

SPXPieAnimationView::~SPXPieAnimationView() {
    // The timer repeats and its closure holds a weak pointer, so it would go on firing after the
    // view is gone unless it is stopped here.
    if (timer_) timer_->invalidate();
}

void SPXPieAnimationView::startAnimation() {
    std::weak_ptr<SPXPieAnimationView> weak = std::static_pointer_cast<SPXPieAnimationView>(shared_from_this());
    // The reset and the new timer are queued on the main queue, so they take effect after this
    // call returns. The weak pointer lets the view go away in between.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->progress_ = 0;
        self->currentAlpha_ = 0.7f;
        self->isWillFadeOut_ = false;
        // A restart has to stop the former timer; two of them ticking on one view would double the
        // speed of both the sweep and the fade.
        if (self->timer_) self->timer_->invalidate();
        self->timer_ = platform::dispatch::Timer::scheduledTimer(0.05, true, std::function<void()>([weak] {
            platform::dispatch::DispatchQueue::main()->async([weak] {
                if (auto pie = weak.lock()) pie->tick();
            });
        }));
    });
}

void SPXPieAnimationView::stopAnimationImmediately() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Removal comes last because the parent may hold the last lasting reference; callers keep
    // their own shared pointer during the call.
    removeFromSuperview();
}

void SPXPieAnimationView::tick() {
    // Once isWillFadeOut_ is set, alpha goes 0.7, 0.55, 0.4, 0.25, 0.1 and then 0, clamped from
    // -0.05. The tick after that falls under 0.09 and removes the view, so the pie has vanished
    // before it is detached.
    if (currentAlpha_ < 0.09f) {
        stopAnimationImmediately();
        return;
    }
    // At one tick per 0.05 s this takes 50 ticks, or 2.5 s, for a full cycle of drawRect. The
    // value keeps growing past 1, as drawRect uses just its fraction.
    progress_ += 0.02f;
    if (isWillFadeOut_) currentAlpha_ = std::max(0.0f, currentAlpha_ - 0.15f);
    setNeedsDisplay();
}

void SPXPieAnimationView::drawRect(const Rect&) {
    auto context = platform::graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const Point centre = centreOf(b);
    const float radius = b.size.width / 2;
    // In the first half of a cycle the sector grows from the top, and in the second its start
    // catches up with its end. At 0.25 it covers half the disc (end = top + pi); at 0.75 the start
    // is top + pi and the other half is left; near 1 it has shrunk to nothing.
    const float d = progress_ - std::floor(progress_);
    const float top = static_cast<float>(-M_PI / 2);
    float start = top, end;
    if (d < 0.5f) {
        end = top + static_cast<float>(4 * M_PI) * d;
    } else {
        start = top + static_cast<float>(4 * M_PI) * (d - 0.5f);
        end = static_cast<float>(3 * M_PI / 2);
    }
    platform::graphics::Path path;
    path.moveTo(centre);
    path.addArc(centre, radius, start, end, false);
    path.closePath();
    context->setFillColor(Color::white(1, currentAlpha_));
    context->fillPath(path);
}

// ---- SPXCameraBottomMenuView ----

SPXCameraBottomMenuView::SPXCameraBottomMenuView() = default;

SPXCameraBottomMenuView::ButtonPtr SPXCameraBottomMenuView::createButtonToParentView(const std::shared_ptr<View>& parent,
                                                                                    float width, float height) {
    // The automatic highlight and disabled looks are off because the icon methods install a
    // separate image for each state. Just the bounds are set here, so the caller must still give
    // the button a centre.
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setExclusiveTouch(true);
    button->setShowsTouchWhenHighlighted(false);
    button->setAdjustsImageWhenHighlighted(false);
    button->setAdjustsImageWhenDisabled(false);
    button->setBounds(Rect(0, 0, width, height));
    parent->addSubview(button);
    return button;
}

void SPXCameraBottomMenuView::addTap(const ButtonPtr& button,
                                     void (SPXCameraBottomMenuViewDelegate::*op)(SPXCameraBottomMenuView*, Button&)) {
    // The delegate is looked up at tap time, not captured, so it may be replaced or missing
    // without registering the button again. The cast is sound because this handler is added to
    // buttons alone.
    std::weak_ptr<SPXCameraBottomMenuView> weak = std::static_pointer_cast<SPXCameraBottomMenuView>(shared_from_this());
    button->addTarget_action_forControlEvents(weak, "tap:", [weak, op](platform::ui::Control& sender, platform::ui::Event*) {
        auto self = weak.lock();
        if (!self) return;
        if (auto target = self->delegate()) ((*target).*op)(self.get(), static_cast<Button&>(sender));
    }, platform::ui::kControlEventTouchUpInside);
}

void SPXCameraBottomMenuView::setupView() {
    // Needed before the areas are built: setupSubButtonArea already reads blur and vignetting from
    // it. The object must also be owned by a shared_ptr by now, since the handlers are made with
    // shared_from_this.
    statusManager_ = SPXCameraStatusManager::sharedInstance();
    setupBackgroundArea();
    setupMainButtonArea();
    setupSubButtonArea();
    mainMenuArray_ = {recentPhotoButton_, shopButton_, takeButton_, filterButton_, subMenuButton_};
    // The order is the order on screen: subMenuButtonCenter turns the index in this array into a
    // place from left to right.
    subMenuArray_ = {stampButton_, frameButton_, splitShootButton_, outFocusButton_, vignettingButton_};
    std::weak_ptr<SPXCameraBottomMenuView> weak = std::static_pointer_cast<SPXCameraBottomMenuView>(shared_from_this());
    // The take button is left out, so it gets no long press recognizer from this view.
    std::vector<ButtonPtr> pressable = {recentPhotoButton_, shopButton_, filterButton_, subMenuButton_};
    pressable.insert(pressable.end(), subMenuArray_.begin(), subMenuArray_.end());
    for (const auto& button : pressable) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleLongPressGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
                auto self = weak.lock();
                if (!self) return;
                if (auto target = self->delegate()) target->bottomMenuView_didLongPressGesture(self.get(), recognizer);
            });
        press->setMinimumPressDuration(0.3);
        button->addGestureRecognizer(press);
    }
    updateViewWithAnimation(false);
    // updateViewWithAnimation refreshes the icons just when the bar's frame changes; this call
    // makes sure they are set in any case.
    updateButtonImagesWithAnimation(false);
}

void SPXCameraBottomMenuView::setupBackgroundArea() {
    btmMainMenuBGView_ = std::make_shared<View>();
    btmMainMenuBGView_->setBackgroundColor(Color::white(0));
    btmMainMenuBGView_->setAlpha(0.3f);
    btmSubMenuBGView_ = std::make_shared<View>();
    btmSubMenuBGView_->setBackgroundColor(Color::white(0));
    btmSubMenuBGView_->setAlpha(0.3f);
    btmBGView_ = std::make_shared<View>();
    btmBGView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kBarColorKey));
    // The order of adding is the stacking order: the coloured bar covers the two dimming views,
    // and the button areas added later lie above all three.
    addSubview(btmMainMenuBGView_);
    addSubview(btmSubMenuBGView_);
    addSubview(btmBGView_);
}

void SPXCameraBottomMenuView::setupMainButtonArea() {
    const float W = SPXCameraViewLayout::topMenuViewFrame().size.width;
    const float T = SPXCameraViewLayout::bottomTakeButtonWidth();
    const float B = SPXCameraViewLayout::bottomMainMenuButtonWidth();
    const float S = SPXCameraViewLayout::bottomMenuScale();
    // The area keeps the height of the open state for good; updateViewWithAnimation later moves
    // its centre and leaves its size alone.
    const float H = SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(true).size.height;

    takeButtonAreaView_ = std::make_shared<View>(Rect(0, 0, W, H));
    addSubview(takeButtonAreaView_);
    takeButton_ = SPXCameraTakeButton::make();
    takeButton_->setExclusiveTouch(true);
    takeButton_->setShowsTouchWhenHighlighted(false);
    takeButton_->setAdjustsImageWhenHighlighted(false);
    takeButton_->setAdjustsImageWhenDisabled(false);
    takeButton_->setBounds(Rect(0, 0, 1.4f * T, H));
    takeButton_->setCenter({W / 2, H / 2});
    takeButtonAreaView_->addSubview(takeButton_);

    // w is the strip on either side of the take button, and the centres mirror each other. With W
    // = 320 and T = 70, w is 125 and they lie at 30, 87.5, 232.5 and 290. h is divided by S
    // because the scale transform below multiplies it again, which makes the button H high on
    // screen.
    const float w = (W - T) / 2, h = H / S;
    const float xs[] = {0.24f * w, 0.7f * w, W - 0.7f * w, W - 0.24f * w};
    ButtonPtr* slots[] = {&recentPhotoButton_, &shopButton_, &filterButton_, &subMenuButton_};
    for (int i = 0; i < 4; ++i) {
        auto button = createButtonToParentView(takeButtonAreaView_, 1.4f * B, h);
        button->setTransform(platform::graphics::AffineTransform::makeScale(S, S));
        button->setCenter({xs[i], H / 2});
        *slots[i] = button;
    }

    recentPhotoImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, B, B));
    recentPhotoImageView_->setCenter(centreOf(recentPhotoButton_->bounds()));
    recentPhotoImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    recentPhotoImageView_->setClipsToBounds(true);
    recentPhotoImageView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kThumbnailColorKey));
    // The image lies on top of the button, so it must not take touches or the button below would
    // never see the tap.
    recentPhotoImageView_->setUserInteractionEnabled(false);
    recentPhotoButton_->addSubview(recentPhotoImageView_);
    if (SPXSettings::getCameraStartType() == 8) recentPhotoButton_->setAlpha(0.3f);  // collage: dimmed, still tappable

    // Makes a round dot (radius 3 on a 6 x 6 view) that starts hidden and lets touches through to
    // its button.
    auto newMark = [](const Rect& frame) {
        auto mark = std::make_shared<View>(frame);
        mark->layer()->setCornerRadius(3);
        mark->setBackgroundColor(SPXSkinManager::colorFromColorKey(kNewMarkColorKey));
        mark->setHidden(true);
        mark->setUserInteractionEnabled(false);
        return mark;
    };
    shopNewmarkView_ = newMark(Rect(-4, -2, 6, 6));
    filterNewmarkView_ = newMark(Rect(-2, -2, 6, 6));
    // The dot starts at negative coordinates, partly outside the icon, and clipping would cut that
    // part off. The same holds for the filter icon below.
    shopButton_->imageView()->setClipsToBounds(false);
    shopButton_->imageView()->addSubview(shopNewmarkView_);
    filterButton_->imageView()->setClipsToBounds(false);
    filterButton_->imageView()->addSubview(filterNewmarkView_);

    addTap(recentPhotoButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapRecentPhotoButton);
    addTap(shopButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapShopButton);
    addTap(takeButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapTakeButton);
    addTap(filterButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapFilterButton);
    std::weak_ptr<SPXCameraBottomMenuView> weak = std::static_pointer_cast<SPXCameraBottomMenuView>(shared_from_this());
    // This button is not wired through addTap, because a tap has to move the bar as well as tell
    // the delegate.
    subMenuButton_->addTarget_action_forControlEvents(weak, "tapSubMenuButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
        if (auto self = weak.lock()) self->tapSubMenuButton();
    }, platform::ui::kControlEventTouchUpInside);
}

void SPXCameraBottomMenuView::setupSubButtonArea() {
    const float W = SPXCameraViewLayout::topMenuViewFrame().size.width;
    const float S = SPXCameraViewLayout::bottomMenuScale();
    const float D = SPXCameraViewLayout::bottomSubMenuHeightDefault();
    const float L = SPXCameraViewLayout::bottomMenuDividerHeight();
    subMenuAreaView_ = std::make_shared<SPXTouchPassView>(Rect(0, 0, W, D + L));
    // Clipping is what hides the closed sub menu: its buttons are not hidden but parked just
    // outside this area.
    subMenuAreaView_->setClipsToBounds(true);
    addSubview(subMenuAreaView_);
    ButtonPtr* slots[] = {&stampButton_, &frameButton_, &splitShootButton_, &outFocusButton_, &vignettingButton_};
    // Sizes are divided by S to cancel the scale transform. With W = 320 and S = 0.8 the bounds
    // are 80 wide and appear as 64, a fifth of the bar.
    for (auto* slot : slots) {
        *slot = createButtonToParentView(subMenuAreaView_, W / 5 / S, D / S);
        (*slot)->setTransform(platform::graphics::AffineTransform::makeScale(S, S));
    }
    splitshootThumbnailView_ = std::make_shared<SPXSplitshootThumbnailView>(splitShootButton_->bounds());
    splitshootThumbnailView_->setCenter(centreOf(splitShootButton_->bounds()));
    splitshootThumbnailView_->setCameraStatusManager(statusManager_);
    splitshootThumbnailView_->setSectionManager(sectionManager_);
    // Lets taps on the thumbnail reach the split shoot button that contains it.
    splitshootThumbnailView_->setUserInteractionEnabled(false);
    splitshootThumbnailView_->initView();
    splitshootThumbnailView_->setHidden(true);
    splitShootButton_->addSubview(splitshootThumbnailView_);
    btmMenuDividerLineView_ = std::make_shared<View>();
    btmMenuDividerLineView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kDividerColorKey));
    subMenuAreaView_->addSubview(btmMenuDividerLineView_);

    addTap(stampButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapStampButton);
    addTap(frameButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapFrameButton);
    addTap(splitShootButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapSplitShootButton);
    addTap(outFocusButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapOutFocusButton);
    addTap(vignettingButton_, &SPXCameraBottomMenuViewDelegate::bottomMenuView_didTapVignettingButton);
    updateOutfocusButton();
    updateVignettingButton();
}

void SPXCameraBottomMenuView::enableButtons(bool enabled) {
    for (const auto& button : mainMenuArray_) button->setEnabled(enabled);
    for (const auto& button : subMenuArray_) button->setEnabled(enabled);
    // In split shoot mode the button has no icon of its own to show a disabled state, so the
    // thumbnail is dimmed to the same 0.3 the disabled icons use.
    if (splitshootThumbnailView_) splitshootThumbnailView_->setAlpha(enabled ? 1.0f : 0.3f);
}

// ---- Icons ----

bool SPXCameraBottomMenuView::isTransparent() const {
    return SPXCameraViewLayout::isBottomBGTransparencyWithCameraPreviewRatio(statusManager_->getCameraPreviewRatio());
}

void SPXCameraBottomMenuView::setPlainIcon(const ButtonPtr& button, const std::string& name, bool selectable,
                                           std::uint32_t selectedKey) {
    // Key 0 means no tint, so on a transparent bar the image keeps its own colours. The same
    // convention applies to selectedKey.
    const std::uint32_t icon = isTransparent() ? 0 : kIconColorKey;
    const float alphas[] = {1.0f, 0.5f, 0.3f};
    const unsigned states[] = {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted,
                               platform::ui::kControlStateDisabled};
    for (int i = 0; i < 3; ++i) {
        auto model = SPXSkinModel::skinModelWithImageName(name)->alpha(alphas[i])->state(states[i]);
        if (icon) model->color(icon);
        SPXSkinManager::set_model(button, model);
        if (selectable) {
            // A button looks up its image by the exact combination of states. Selected therefore
            // needs its own highlighted and disabled versions, or pressing a selected button would
            // fall back to the normal image.
            auto selected = SPXSkinModel::skinModelWithImageName(name)->alpha(alphas[i])->state(
                states[i] | platform::ui::kControlStateSelected);
            if (selectedKey) selected->color(selectedKey);
            SPXSkinManager::set_model(button, selected);
        }
    }
}

// The shop icon takes the accent while live stamps or a live frame are on the picture.
void SPXCameraBottomMenuView::setShopIcon() {
    auto target = delegate();
    const bool stamped = target && target->bottomMenuView_stampDecorated(this, *shopButton_);
    const bool framed = target && target->bottomMenuView_frameDecorated(this, *shopButton_);
    // The accent wins even on a transparent bar. Without a delegate both flags are false and the
    // plain colour is used.
    const std::uint32_t key = (stamped || framed) ? kAccentColorKey : (isTransparent() ? 0 : kIconColorKey);
    const float alphas[] = {1.0f, 0.5f, 0.3f};
    const unsigned states[] = {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted,
                               platform::ui::kControlStateDisabled};
    for (int i = 0; i < 3; ++i) {
        auto model = SPXSkinModel::skinModelWithImageName("take_bottom_stickershop")->alpha(alphas[i])->state(states[i]);
        if (key) model->color(key);
        SPXSkinManager::set_model(shopButton_, model);
    }
}

// Plain "take_bottom_filter_off" in the icon colour; selected, the untinted "take_bottom_filter_on".
void SPXCameraBottomMenuView::setFilterIcon() {
    const std::uint32_t icon = isTransparent() ? 0 : kIconColorKey;
    const float alphas[] = {1.0f, 0.5f, 0.3f};
    const unsigned states[] = {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted,
                               platform::ui::kControlStateDisabled};
    for (int i = 0; i < 3; ++i) {
        auto model = SPXSkinModel::skinModelWithImageName("take_bottom_filter_off")->alpha(alphas[i])->state(states[i]);
        if (icon) model->color(icon);
        SPXSkinManager::set_model(filterButton_, model);
        SPXSkinManager::set_model(filterButton_, SPXSkinModel::skinModelWithImageName("take_bottom_filter_on")
                                                     ->alpha(alphas[i])
                                                     ->state(states[i] | platform::ui::kControlStateSelected));
    }
}

void SPXCameraBottomMenuView::updateButtonImagesWithAnimation(bool animated) {
    if (animated) {
        // The thumbnail and take buttons are not in the list because nothing below changes their
        // images.
        for (const auto& button : {shopButton_, filterButton_, subMenuButton_, stampButton_, frameButton_,
                                   splitShootButton_, outFocusButton_, vignettingButton_}) {
            View::transitionWithView_duration_options_animations_completion(
                button, 0.3, platform::ui::kViewAnimationOptionTransitionCrossDissolve, [] {}, nullptr);
        }
    }
    setShopIcon();
    setFilterIcon();
    setPlainIcon(subMenuButton_, "take_bottom_more", true);
    setPlainIcon(stampButton_, "take_bottom_more_sticker", false);
    setPlainIcon(frameButton_, "take_bottom_more_frame", false);
    setPlainIcon(vignettingButton_, "take_bottom_more_vignetting", true);
    updateOutfocusButton();
    updateSplitshootThumbnail();
}

std::string SPXCameraBottomMenuView::outFocusImageName(std::int32_t type) {
    switch (type) {
    case -1: return "take_bottom_more_blur_off";
    case 0: return "take_bottom_more_blur_circle";
    case 1: return "take_bottom_more_blur_horizon";
    case 2: return "take_bottom_more_blur_selfie";
    default: return {};
    }
}

void SPXCameraBottomMenuView::updateOutfocusButton() {
    const std::int32_t type = statusManager_->outFocusingType();
    const std::string name = outFocusImageName(type);
    if (name.empty()) return;  // an unknown type keeps the icon
    // Blur switched off is drawn like the other plain icons. An active type gets the accent in
    // each of the three states, whatever the bar's transparency.
    if (type == -1) {
        setPlainIcon(outFocusButton_, name, false);
        return;
    }
    const float alphas[] = {1.0f, 0.5f, 0.3f};
    const unsigned states[] = {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted,
                               platform::ui::kControlStateDisabled};
    for (int i = 0; i < 3; ++i) {
        SPXSkinManager::set_model(outFocusButton_,
                                  SPXSkinModel::skinModelWithImageName(name)->color(kAccentColorKey)->alpha(alphas[i])->state(states[i]));
    }
}

void SPXCameraBottomMenuView::updateVignettingButton() {
    // The button has separate selected images, installed by updateButtonImagesWithAnimation, so
    // setting the flag is enough to change its look.
    vignettingButton_->setSelected(statusManager_->selectedVignettingId() > 0);
}

void SPXCameraBottomMenuView::updateFilterButton() { filterButton_->setSelected(statusManager_->selectedFilterId() != 0); }

// Sets the same flag as updateFilterButton, so whichever of the two ran last decides how the
// button looks.
void SPXCameraBottomMenuView::reloadDecoButtonImage(bool decorated) { filterButton_->setSelected(decorated); }

void SPXCameraBottomMenuView::updateSplitshootThumbnail() {
    if (statusManager_->isSplitShootMode()) {
        splitshootThumbnailView_->updateSectionsRatio();
        splitshootThumbnailView_->updateSectionsLayout();
        // The icon has to go from the same three states that setPlainIcon fills, or it would show
        // behind the thumbnail. Leaving the mode puts the icons back and hides the thumbnail.
        for (unsigned state : {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted,
                               platform::ui::kControlStateDisabled}) {
            splitShootButton_->setImage_forState(nullptr, state);
        }
        splitshootThumbnailView_->setHidden(false);
    } else {
        setPlainIcon(splitShootButton_, "take_bottom_more_collage", false);
        splitshootThumbnailView_->setHidden(true);
    }
}

// ---- Layout ----

Point SPXCameraBottomMenuView::subMenuButtonCenter(std::size_t index, bool open) const {
    const float W = SPXCameraViewLayout::topMenuViewFrame().size.width;
    const float D = SPXCameraViewLayout::bottomSubMenuHeightDefault();
    const float L = SPXCameraViewLayout::bottomMenuDividerHeight();
    // Centres lie in the middle of five equal columns: for W = 320 they are 32, 96, 160, 224 and
    // 288.
    const float x = W * (0.2f * static_cast<float>(index) + 0.1f);
    if (open) return {x, D / 2};
    // Closed buttons are parked above the area when the main row changes height with the sub menu,
    // otherwise below it. With D = 50 and L = 1 the open y is 25 and the closed one -26 or 76; a
    // button 50 high is then fully outside the clipped area, which spans 0 to 51.
    const bool mainMoves = SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(true).size.height !=
                           SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(false).size.height;
    return {x, mainMoves ? -D / 2 - L : 1.5f * D + L};
}

void SPXCameraBottomMenuView::updateViewWithAnimation(bool animated) {
    const bool open = statusManager_->isBottomSubMenuOpen();
    const bool transparent = isTransparent();
    const std::uint32_t ratio = statusManager_->getCameraPreviewRatio();
    // Also serves as the test for a menu that is still open on screen. The closing wait applies
    // just while the sub background has this full height, so a layout pass on a closed menu starts
    // without delay.
    const float D = SPXCameraViewLayout::bottomSubMenuHeightDefault();
    // Closing: the buttons slide away first, then the background follows.
    const double delay = (!open && btmSubMenuBGView_->frame().size.height == D)
                             ? kSubMenuStagger * static_cast<double>(subMenuArray_.size())
                             : 0;
    const Rect target = SPXCameraViewLayout::bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(ratio, open);
    const Rect mainBG = SPXCameraViewLayout::bottomMainMenuBGViewFrame_cameraPreviewRatio(open, ratio);

    std::weak_ptr<SPXCameraBottomMenuView> weak = std::static_pointer_cast<SPXCameraBottomMenuView>(shared_from_this());
    // The work is split because the animated path times the halves differently: 0.3 s ease-in for
    // the bar, a 0.5 s spring for the sub menu background, divider and main row. Without animation
    // both simply run in turn.
    auto stepA = [weak, target, mainBG, transparent] {
        auto self = weak.lock();
        if (!self) return;
        self->btmBGView_->setFrame(target);
        self->btmMainMenuBGView_->setFrame(mainBG);
        self->btmMenuDividerLineView_->setAlpha(transparent ? 0 : 1);
    };
    auto stepB = [weak, open, mainBG] {
        auto self = weak.lock();
        if (!self) return;
        self->btmSubMenuBGView_->setFrame(SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(open));
        self->btmMenuDividerLineView_->setFrame(SPXCameraViewLayout::bottomMenuDividerFrameWithSubIsOpen(open));
        self->takeButtonAreaView_->setCenter(centreOf(mainBG));
    };
    // A transparent bar needs the dimming from the start of the movement. On an opaque bar it is
    // taken away in the completion below, when the bar has reached its place.
    if (transparent) btmSubMenuBGView_->setAlpha(0.3f);
    // The comparison must come before stepA, which sets this very frame; afterwards the two would
    // be equal and the icons would keep their old tint.
    if (btmBGView_->frame() != target) updateButtonImagesWithAnimation(animated);

    if (animated) {
        View::animateWithDuration_delay_options_animations_completion(
            0.3, delay, platform::ui::kViewAnimationOptionCurveEaseIn, stepA, [weak, transparent](bool) {
                if (auto self = weak.lock(); self && !transparent) self->btmSubMenuBGView_->setAlpha(0);
            });
        View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
            0.5, delay, 0.5f, 1.0f, platform::ui::kViewAnimationOptionCurveLinear, stepB, nullptr);
        for (std::size_t i = 0; i < subMenuArray_.size(); ++i) {
            auto button = subMenuArray_[i];
            // Computed now and captured by value, so a later state change does not alter a
            // movement already started. The starts run from 0 to 0.2 s across the five buttons.
            const Point place = subMenuButtonCenter(i, open);
            View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
                0.5, kSubMenuStagger * static_cast<double>(i), 0.5f, 1.0f, platform::ui::kViewAnimationOptionCurveLinear,
                [button, place] { button->setCenter(place); }, nullptr);
        }
    } else {
        stepA();
        stepB();
        btmSubMenuBGView_->setAlpha(transparent ? 0.3f : 0);
        for (std::size_t i = 0; i < subMenuArray_.size(); ++i) subMenuArray_[i]->setCenter(subMenuButtonCenter(i, open));
    }
}

void SPXCameraBottomMenuView::updateRatioMode(std::uint32_t) {
    // The argument is ignored; places come from the current status. They are set at once, and the
    // backgrounds and the main row are left to updateViewWithAnimation.
    const bool open = statusManager_->isBottomSubMenuOpen();
    for (std::size_t i = 0; i < subMenuArray_.size(); ++i) subMenuArray_[i]->setCenter(subMenuButtonCenter(i, open));
    splitshootThumbnailView_->updateSectionsRatio();
    splitshootThumbnailView_->updateSectionsLayout();
}

void SPXCameraBottomMenuView::tapSubMenuButton() {
    if (auto target = delegate()) target->bottomMenuView_didTapSubMenuButton(this, *subMenuButton_);
    // This class never changes the open flag. It is read after the first delegate call so that a
    // change made there is seen; reading it earlier would lay out the old state. The delegate is
    // then fetched again, in case that call replaced it.
    const bool open = statusManager_->isBottomSubMenuOpen();
    if (auto target = delegate()) target->bottomMenuView_willSubMenuOpen(this, open);
    subMenuButton_->setSelected(open);
    updateViewWithAnimation(true);
}

void SPXCameraBottomMenuView::openSubMenu() {
    // Goes through the tap path so the delegate gets the same calls as for a real tap. If the menu
    // is already open nothing happens, since another tap could close it.
    if (!statusManager_->isBottomSubMenuOpen()) tapSubMenuButton();
}

std::shared_ptr<View> SPXCameraBottomMenuView::hitTest_withEvent(Point point, platform::ui::Event* event) {
    auto found = View::hitTest_withEvent(point, event);
    if (!found) return nullptr;
    // The delegate hears of the touch before the filter below, so it also learns of touches this
    // view then declines. The system may run a hit test more than once per touch, so this is not a
    // tap count.
    if (auto target = delegate()) target->bottomMenuView_didTouched_point_event(this, found, point, event);
    // The bar itself and its two button areas decline touches on their empty parts, leaving them
    // to views behind the bar.
    if (found.get() == this || found == subMenuAreaView_ || found == takeButtonAreaView_) return nullptr;
    return found;
}

// ---- Rotation, thumbnail, pie, timer ----

void SPXCameraBottomMenuView::rotateAllMenuView_withTransform(int, const Transform3D& rotation) {
    // Has to come before the loop: the label starts from the take button's image transform, and
    // the loop turns that image as well.
    if (timerCountLabel_) {
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*timerCountLabel_->layer(),
                                                               takeButton_->imageView()->layer()->transform(), rotation);
    }
    std::vector<std::shared_ptr<View>> turned;
    // The image views are turned, not the buttons, because the buttons carry the scale transform
    // set during setup and must keep their touch areas.
    for (const auto& button : mainMenuArray_) turned.push_back(button->imageView());
    for (const auto& button : subMenuArray_) {
        if (button != splitShootButton_) turned.push_back(button->imageView());  // the thumbnail turns itself
    }
    turned.push_back(recentPhotoImageView_);
    for (const auto& view : turned) {
        auto& layer = *view->layer();
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(layer, layer.transform(), rotation);
    }
    // Adds up the turns, so two quarter turns give a half turn. updateAssetThumbnail uses the sum
    // to show a new photo the way the bar is currently turned.
    menuButtonTransform_ = menuButtonTransform_.concat(rotation);
}

void SPXCameraBottomMenuView::updateAssetThumbnail(std::shared_ptr<platform::graphics::Image> image) {
    // Transparent parts as the gallery's grid shows them, not over the button's dark plate.
    recentPhotoImageView_->setImage(SPXGalleryAssetCell::thumbnailAsInGrid(image));
    auto layer = recentPhotoImageView_->layer();
    // Starts at a fifth of the size, already turned, and springs to the plain turned state.
    // Dropping menuButtonTransform_ from either end would make the photo spin while it grows or
    // end up upright on a turned device.
    layer->setTransform(menuButtonTransform_.concat(Transform3D::makeScale(0.2f, 0.2f)));
    const Transform3D rest = menuButtonTransform_;
    auto view = recentPhotoImageView_;
    View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
        0.3, 0, 0.6f, 10.0f, platform::ui::kViewAnimationOptionCurveEaseOut, [view, rest] { view->layer()->setTransform(rest); },
        nullptr);
}

void SPXCameraBottomMenuView::startRecentPhotoAnimation() {
    // The tag finds a pie that is still running, and removing it first keeps at most one in the
    // area. The cast guards against another view with the same tag.
    if (auto old = std::dynamic_pointer_cast<SPXPieAnimationView>(takeButtonAreaView_->viewWithTag(kPieTag))) {
        old->stopAnimationImmediately();
    }
    // The pie lies beside the scaled button, not inside it, so the scale is multiplied in by hand.
    // With B = 50 and S = 0.8 the photo appears 40 wide and the pie 32.
    const float side = 0.8f * SPXCameraViewLayout::bottomMainMenuButtonWidth() * SPXCameraViewLayout::bottomMenuScale();
    auto pie = std::make_shared<SPXPieAnimationView>(Rect(0, 0, side, side));
    pie->setCenter(recentPhotoButton_->center());
    pie->setTag(kPieTag);
    pie->setUserInteractionEnabled(false);
    takeButtonAreaView_->addSubview(pie);
    pie->startAnimation();
}

void SPXCameraBottomMenuView::loadRecentPhotoThumbnailFromRecentAsset() {
    if (!recentAsset_) return;
    std::weak_ptr<SPXCameraBottomMenuView> weak = std::static_pointer_cast<SPXCameraBottomMenuView>(shared_from_this());
    // The thumbnail may come later (decoded off the main thread): one that arrives after a newer
    // photo took the button is dropped, so an old photo never covers the newest one.
    std::weak_ptr<SPXGalleryRecentAsset> asked = recentAsset_;
    recentAsset_->getThumbnail([weak, asked](std::shared_ptr<platform::graphics::Image> image) {
        auto bar = weak.lock();
        // A null image leaves the thumbnail that is already on the button.
        if (!bar || !image) return;
        if (auto asset = asked.lock(); !asset || asset != bar->recentAsset_) return;
        bar->updateAssetThumbnail(image);
    });
}

void SPXCameraBottomMenuView::stopRecentPhotoAnimation() {
    // Uses stopAnimation, not the immediate stop that startRecentPhotoAnimation applies to an old
    // pie. Without a pie in the area the call does nothing.
    if (auto pie = std::dynamic_pointer_cast<SPXPieAnimationView>(takeButtonAreaView_->viewWithTag(kPieTag))) {
        pie->stopAnimation();
    }
}

void SPXCameraBottomMenuView::showTimer_isShow(int count, bool show) {
    // The label is created on first use and then kept. As a child of the take button it moves with
    // it, and with touches switched off the button stays tappable during the countdown.
    if (!timerCountLabel_) {
        const float T = SPXCameraViewLayout::bottomTakeButtonWidth();
        timerCountLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, T, T));
        timerCountLabel_->setFont(platform::graphics::Font::systemFontOfSize(0.6f * T));
        timerCountLabel_->setTextColor(Color::white(1));
        timerCountLabel_->setBackgroundColor(Color::clear());
        timerCountLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
        timerCountLabel_->setCenter(centreOf(takeButton_->bounds()));
        timerCountLabel_->setUserInteractionEnabled(false);
        takeButton_->addSubview(timerCountLabel_);
    }
    // A count of zero or less hides the label even when show is true, so a countdown can end by
    // passing 0.
    if (show && count > 0) {
        timerCountLabel_->setText(std::to_string(count));
        // Takes over the take button's present orientation each time a number is shown, so the
        // digits match the icon's turn.
        timerCountLabel_->layer()->setTransform(takeButton_->imageView()->layer()->transform());
        timerCountLabel_->setAlpha(1);
    } else {
        // The block holds the label itself, so the fade does not depend on this view staying
        // alive.
        auto label = timerCountLabel_;
        View::animateWithDuration_animations(0.2, [label] { label->setAlpha(0); });
    }
}
