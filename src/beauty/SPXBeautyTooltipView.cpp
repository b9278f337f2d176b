/*
 * Draws a help bubble sized to its text and runs its life from fade-in to removal. After create(),
 * the caller sets text, position and alignment, calls viewRefresh to lay it out and then show(),
 * which starts the hide timer once the fade-in has finished. The timer, a touch and the close
 * button all end in hide(), which fades and tells the delegate, while immediateHide() removes the
 * bubble at once and tells nobody. hiding_ and hideGeneration_ keep late callbacks from acting on
 * a bubble that is already leaving.
 */
#include "beauty/SPXBeautyTooltipView.h"

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::graphics::Point;
using platform::graphics::Rect;

namespace {
// Left alone, a bubble takes 0.2 of delay, 0.2 of fade-in, 3.0 of rest and 0.3 of fade-out, 3.7 in
// all.
constexpr double kShowDelay = 0.2, kFadeIn = 0.2, kFadeOut = 0.3, kVisibleTime = 3.0;
}

SPXBeautyTooltipView::SPXBeautyTooltipView() = default;

std::shared_ptr<SPXBeautyTooltipView> SPXBeautyTooltipView::create() {
    auto view = std::make_shared<SPXBeautyTooltipView>();
    // viewInit needs shared_from_this, which works only once a shared_ptr owns the view, so it
    // cannot move into the constructor. A view made without this step has no label or buttons, and
    // setTooltipText would dereference null.
    view->viewInit();
    return view;
}

SPXBeautyTooltipView::~SPXBeautyTooltipView() { ++hideGeneration_; }

void SPXBeautyTooltipView::viewInit() {
    setUserInteractionEnabled(true);
    background_ = std::make_shared<platform::ui::ImageView>();
    SPXSkinManager::setBeautyEditTooltipBackground(background_);
    addSubview(background_);
    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    std::weak_ptr<SPXBeautyTooltipView> weak = std::static_pointer_cast<SPXBeautyTooltipView>(shared_from_this());
    closeButton_->addTarget_action_forControlEvents(
        weak, "tapCloseButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tapCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setBeautyEditTooltipButton(closeButton_);
    addSubview(closeButton_);
    closeButtonBar_ = std::make_shared<platform::ui::ImageView>();
    SPXSkinManager::setBeautyEditTooltipDivider(closeButtonBar_);
    addSubview(closeButtonBar_);
    textLabel_ = std::make_shared<platform::ui::Label>();
    textLabel_->setBackgroundColor(platform::graphics::Color::clear());
    textLabel_->setTextAlignment(platform::ui::TextAlignment::Left);
    // Zero lifts the limit on lines, so long translations wrap and the box grows in height.
    textLabel_->setNumberOfLines(0);
    textLabel_->setAdjustsFontSizeToFitWidth(false);
    textLabel_->setLineBreakMode(platform::ui::LineBreakMode::WordWrapping);
    SPXSkinManager::setBeautyEditTooltipLabel(textLabel_);
    addSubview(textLabel_);
}

void SPXBeautyTooltipView::setTooltipText(const std::string& text) {
    text_ = text;
    textLabel_->setText(text);
}

void SPXBeautyTooltipView::viewRefresh() {
    boxSize_ = {};
    // The label first gets the widest allowed text area and a full screen of height, so that
    // sizeToFit can wrap the text and then shrink the frame to it.
    textLabel_->setFrame(Rect{0, 0, kMaxWidth - kWidthExcludeText,
                              SPXUtility::screenBoundsFixedToPortraitOrientation().size.height});
    textLabel_->sizeToFit();
    const Rect label = textLabel_->frame();
    // The box is 21 points higher than the label. A label 30 high gives 51, and the close button
    // then starts at 25.5 - 12.5 = 13.
    boxSize_ = {kWidthExcludeText + label.size.width, label.size.height - 5 + 13 + 13};
    const float w = boxSize_.width, h = boxSize_.height;
    closeButton_->setFrame(Rect{w - 25 - 3, h * 0.5f - 12.5f, 25, 25});
    closeButtonBar_->setFrame(Rect{w - 12 - 12 - 7 - 0.5f, 1, 0.5f, h - 2});
    textLabel_->setFrame(Rect{14, 11, label.size.width, label.size.height});
    background_->setFrame(Rect{0, 0, w, h});
    // Alignment 0 centres the bubble on the position; 1 centres it sideways only, with its top
    // edge on the position. Other values leave the frame as it was.
    if (align_ == 0) setFrame(Rect{position_.x - w / 2, position_.y - h / 2, w, h});
    else if (align_ == 1) setFrame(Rect{position_.x - w / 2, position_.y, w, h});
}

void SPXBeautyTooltipView::scheduleHide(double delay) {
    // Each timer remembers the number it was started with. Any later schedule or hide raises the
    // counter, so an outdated timer finds a mismatch and does nothing.
    const std::uint64_t generation = ++hideGeneration_;
    std::weak_ptr<SPXBeautyTooltipView> weak = std::static_pointer_cast<SPXBeautyTooltipView>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(delay, [weak, generation] {
        auto self = weak.lock();
        if (self && self->hideGeneration_ == generation) self->hide();
    });
}

void SPXBeautyTooltipView::show() {
    std::weak_ptr<SPXBeautyTooltipView> weak = std::static_pointer_cast<SPXBeautyTooltipView>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        kFadeIn, kShowDelay, 0,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(1);
        },
        [weak](bool finished) {
            auto self = weak.lock();
            // The bubble may have been tapped or replaced during the fade-in; one that is hiding
            // or already removed must not start a timer.
            if (finished && self && !self->hiding_ && self->superview()) self->scheduleHide(kVisibleTime);
        });
}

void SPXBeautyTooltipView::releaseExceptView() {
    if (auto except = exceptView_.lock()) except->setUserInteractionEnabled(true);
}

void SPXBeautyTooltipView::hide() {
    // A timer and a tap can both ask for the fade; letting only the first through keeps the
    // delegate from being told twice.
    if (hiding_) return;
    hiding_ = true;
    ++hideGeneration_;
    // The strong reference keeps the bubble alive until the fade is over, even when the delegate
    // drops its own reference in willDismiss just before the bubble is removed.
    auto self = std::static_pointer_cast<SPXBeautyTooltipView>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        kFadeOut, 0, 0, [self] { self->setAlpha(0); },
        [self](bool) {
            self->releaseExceptView();
            if (auto delegate = self->delegate_.lock()) delegate->beautyTooltipView_willDismiss(*self, true);
            self->removeFromSuperview();
        });
}

void SPXBeautyTooltipView::immediateHide() {
    ++hideGeneration_;
    // Setting the flag turns any later hide() into a no-op, so a bubble removed this way starts no
    // fade afterwards.
    hiding_ = true;
    setAlpha(0);
    releaseExceptView();
    removeFromSuperview();
}

void SPXBeautyTooltipView::tapCloseButton() {
    // Only the close button switches the mode off; the timer and touches elsewhere hide this one
    // bubble and let the mode appear again.
    SPXTooltipManager::setDisableBeautyTooltipModeType(mode_);
    hide();
}

std::shared_ptr<platform::ui::View> SPXBeautyTooltipView::hitTest_withEvent(Point point, platform::ui::Event* event) {
    auto except = exceptView_.lock();
    auto parent = superview();
    if (except && parent) {
        const Point p = convertPoint_toView(point, parent.get());
        // The frame is expressed in the coordinates of exceptView's own parent, so the comparison
        // requires that view to share the bubble's superview. A point inside it is refused, which
        // lets the touch go past the bubble. Left and top edges count as inside, right and bottom
        // edges as outside.
        const Rect f = except->frame();
        if (p.x >= f.origin.x && p.x < f.origin.x + f.size.width && p.y >= f.origin.y && p.y < f.origin.y + f.size.height)
            return nullptr;
    }
    auto hit = View::hitTest_withEvent(point, event);
    // A point that hits nothing in the bubble is still claimed by it, even outside its bounds, so
    // a touch elsewhere that is offered to the bubble reaches the handlers below and hides it.
    return hit ? hit : std::static_pointer_cast<View>(shared_from_this());
}

void SPXBeautyTooltipView::touchesEnded_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) { hide(); }
void SPXBeautyTooltipView::touchesCancelled_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) { hide(); }
