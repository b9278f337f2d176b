/*
 * Keeps a turned slider and a scroll view in step both ways: changes in the scroll view arrive in
 * observe and set the slider's value, range, frame and visibility, while the slider's own control
 * events set the content offset. initWithScrollView skins, wires, turns and places the slider
 * before it starts observing. Showing, hiding and restarting the timer all go through stopTimer,
 * so at most one delayed hide is in force. The callbacks hold the slider weakly and do nothing
 * once it is gone.
 */
#include "gallery/legacy/KXSlider.h"

#include <algorithm>
#include <cmath>

#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/PanGestureRecognizer.h"

using platform::graphics::Rect;
using platform::ui::ScrollViewObservedKey;

KXSlider::KXSlider() = default;

KXSlider::~KXSlider() {
    // Only the observer is removed here. stopObserving could reach shared_from_this through
    // hideSliderAnimated, and that throws once the last owner has let go.
    if (auto scroll = scrollView_.lock(); scroll && observing_) scroll->removeKeyObserver(observerToken_);
}

std::shared_ptr<KXSlider> KXSlider::initWithScrollView(const std::shared_ptr<platform::ui::ScrollView>& scrollView) {
    auto slider = std::make_shared<KXSlider>();
    slider->setupSkin();
    slider->scrollView_ = scrollView;
    if (scrollView) scrollView->setShowsVerticalScrollIndicator(false);
    // The slider keeps these handlers, so a strong capture would make it own itself and never be
    // freed.
    std::weak_ptr<KXSlider> weak = slider;
    slider->addTarget_action_forControlEvents(
        weak, "sliderValueChanged:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            auto self = weak.lock();
            auto scroll = self ? self->scrollView() : nullptr;
            // The slider's value is the vertical offset itself, and the jump is not animated so
            // that the list keeps up with the thumb.
            if (scroll) scroll->setContentOffset_animated({0, self->value()}, false);
        },
        platform::ui::kControlEventValueChanged);
    slider->addTarget_action_forControlEvents(
        weak, "sliderTouchDown:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->showSlider();
        },
        platform::ui::kControlEventTouchDown);
    slider->addTarget_action_forControlEvents(
        weak, "sliderTouchCancel:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->startTimer();
        },
        platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside |
            platform::ui::kControlEventTouchCancel | platform::ui::kControlEventTouchDragExit);
    slider->setTransform(platform::graphics::AffineTransform::makeRotation(static_cast<float>(M_PI / 2)));
    if (scrollView) slider->refreshWithScrollViewFrame(scrollView->frame());
    // Done here and not in the constructor, because startObserving calls shared_from_this, which
    // needs a shared owner to exist.
    slider->startObserving();
    return slider;
}

void KXSlider::setupSkin() {
    // No visible track: a clear pixel for both ends.
    auto empty = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(1, 1, 0));
    setMinimumTrackImage_forState(empty, platform::ui::kControlStateNormal);
    setMaximumTrackImage_forState(empty, platform::ui::kControlStateNormal);
    setThumbImage_forState(imageWithBackgroundImage_iconImage(SPXSkinManager::imageOfSliderThumbBackground(false),
                                                              SPXSkinManager::imageOfSliderThumbIcon(false)),
                           platform::ui::kControlStateNormal);
    setThumbImage_forState(imageWithBackgroundImage_iconImage(SPXSkinManager::imageOfSliderThumbBackground(true),
                                                              SPXSkinManager::imageOfSliderThumbIcon(true)),
                           platform::ui::kControlStateHighlighted);
}

std::shared_ptr<platform::graphics::Image> KXSlider::imageWithBackgroundImage_iconImage(
    const std::shared_ptr<platform::graphics::Image>& background, const std::shared_ptr<platform::graphics::Image>& icon) {
    if (!background) return icon;
    const auto size = background->size();
    platform::graphics::ImageContextScope scope(size, false, background->scale());
    auto context = scope.context();
    if (!context) return background;
    // A quarter turn and a vertical flip about the centre.
    context->translateCTM(size.width / 2, size.height / 2);
    // The last call applies first: the centre moves to the origin, then come the flip, the turn
    // and the move back. Together they swap the two axes, so an offset of (5, 0) from the centre
    // lands at (0, 5).
    context->rotateCTM(static_cast<float>(M_PI / 2));
    context->scaleCTM(1, -1);
    context->translateCTM(-size.width / 2, -size.height / 2);
    background->drawInRect(Rect(0, 0, size.width, size.height));
    if (icon) icon->drawInRect(Rect(0, 0, size.width, size.height));
    return platform::graphics::getImageFromCurrentImageContext();
}

void KXSlider::startObserving() {
    // A second registration would overwrite the token and leave the first observer with no way to
    // remove it.
    if (observing_) return;
    auto scroll = scrollView();
    if (!scroll) return;
    std::weak_ptr<KXSlider> weak = std::static_pointer_cast<KXSlider>(shared_from_this());
    observerToken_ = scroll->addKeyObserver([weak](platform::ui::ScrollView& view, ScrollViewObservedKey key) {
        if (auto self = weak.lock()) self->observe(view, key);
    });
    hideSliderAnimated(false);
    observing_ = true;
}

void KXSlider::stopObserving() {
    if (!observing_) return;
    // The scroll view may already be gone; the timer, the alpha and the flag are reset all the
    // same.
    if (auto scroll = scrollView()) scroll->removeKeyObserver(observerToken_);
    stopTimer();
    hideSliderAnimated(false);
    observing_ = false;
}

void KXSlider::observe(platform::ui::ScrollView& scroll, ScrollViewObservedKey key) {
    switch (key) {
    case ScrollViewObservedKey::ContentOffset:
        setValue_animated(scroll.contentOffset().y, true);
        break;
    case ScrollViewObservedKey::ContentSize: {
        // Content 2000 high in a list 500 high gives a maximum of 1500, the furthest offset.
        // Content 400 high hides the slider and leaves the old maximum. This hidden flag is
        // separate from the alpha used for fading, so a pan cannot bring the slider up over short
        // content.
        const float content = scroll.contentSize().height, height = scroll.frame().size.height;
        setHidden(content < height);
        if (content >= height) setMaximumValue(std::max(0.0f, content - height));
        break;
    }
    case ScrollViewObservedKey::Frame:
        refreshWithScrollViewFrame(scroll.frame());
        break;
    case ScrollViewObservedKey::PanState: {
        // Other states, such as a pan in progress, need nothing: Began has already cancelled the
        // pending hide, and the next one starts when the pan ends.
        const auto state = scroll.panGestureRecognizer()->state();
        if (state == platform::ui::GestureRecognizerState::Began) {
            showSlider();
        } else if (state == platform::ui::GestureRecognizerState::Ended ||
                   state == platform::ui::GestureRecognizerState::Cancelled ||
                   state == platform::ui::GestureRecognizerState::Failed) {
            startTimer();
        }
        break;
    }
    }
}

void KXSlider::refreshWithScrollViewFrame(const Rect& frame) {
    // A list at x 0 and y 64, 320 wide and 480 high, puts the slider at x 291, y 70, 24 wide and
    // 470 high, which leaves 5 points to the right edge.
    setFrame(Rect(frame.size.width - 29, frame.origin.y + 6, 24, frame.size.height - 10));
}

void KXSlider::startTimer() {
    stopTimer();
    timerPending_ = true;
    // Read after stopTimer has raised the count; an earlier value would make this hide outdated
    // from the start. If a second start raises the count from 1 to 2, the block holding 1 returns
    // and only the later one hides.
    const std::uint64_t generation = timerGeneration_;
    std::weak_ptr<KXSlider> weak = std::static_pointer_cast<KXSlider>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kHideDelay, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->timerGeneration_ != generation) return;
        self->timerPending_ = false;
        self->hideSlider();
    });
}

void KXSlider::stopTimer() {
    // A queued block is not withdrawn; it finds a different count when it runs and returns.
    ++timerGeneration_;
    timerPending_ = false;
}

void KXSlider::showSliderAnimated(bool animated) {
    // Comes before the alpha check, so that a touch or pan on a slider already in view still
    // cancels its pending hide.
    stopTimer();
    if (alpha() == 1) return;
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    View::animateWithDuration_animations(animated ? kFadeDuration : 0, [weak] {
        if (auto self = weak.lock()) self->setAlpha(1);
    });
}

void KXSlider::hideSliderAnimated(bool animated) {
    stopTimer();
    // Only a fully shown slider is faded, so repeated hides start no further animation.
    if (alpha() != 1) return;
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    View::animateWithDuration_animations(animated ? kFadeDuration : 0, [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
    });
}
