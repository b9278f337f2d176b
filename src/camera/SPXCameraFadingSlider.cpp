/*
 * Moves a slider between an opaque look, a translucent rest look and a hidden look, using one
 * delayed request per slider. Showing it through activate draws it opaque and then arms that
 * request. The look methods first cancel what is pending, so the latest call decides how the
 * slider ends up. The subclass answers whether it is covered, kept shown or at its neutral value
 * whenever a look is chosen.
 */
#include "camera/SPXCameraFadingSlider.h"

#include <functional>

#include "platform/dispatch/RunLoop.h"

using platform::dispatch::RunLoop;
using platform::ui::View;

namespace {

// One named view animation of the given duration.
void animate(const char* name, double duration, const std::function<void()>& changes) {
    View::beginAnimations_context(name, nullptr);
    View::setAnimationDuration(duration);
    changes();
    View::commitAnimations();
}

}  // namespace

SPXCameraFadingSlider::SPXCameraFadingSlider(const platform::graphics::Rect& frame, double fadeDuration,
                                             const char* hideAnimationName)
    : Slider(frame), fadeDuration_(fadeDuration), hideAnimationName_(hideAnimationName) {}

SPXCameraFadingSlider::~SPXCameraFadingSlider() { RunLoop::main().cancelPreviousPerformRequests(this); }

void SPXCameraFadingSlider::showOpaqueSlider() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    animate("showOpaqueSliderAnimation", 0.1, [this] {
        setAlpha(1.0f);
        valueLabel_->setAlpha(1.0f);
    });
}

void SPXCameraFadingSlider::showTranslucentSlider() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    animate("showTranslucentSliderAnimation", fadeDuration_, [this] {
        setAlpha(isAtNeutralValue() ? 0.3f : 0.7f);
        valueLabel_->setAlpha(0);
    });
}

void SPXCameraFadingSlider::hideSlider() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    animate(hideAnimationName_, fadeDuration_, [this] { setAlpha(0); });
}

void SPXCameraFadingSlider::hideSliderAnimated(bool animated) {
    if (animated) {
        hideSlider();
        return;
    }
    RunLoop::main().cancelPreviousPerformRequests(this);
    setAlpha(0);
}

void SPXCameraFadingSlider::activate() {
    if (shouldHide()) return;
    // The order matters: showOpaqueSlider cancels the pending request, so arming the rest first
    // would leave the slider opaque for good.
    showOpaqueSlider();
    deactivateAfterDelay();
}

void SPXCameraFadingSlider::deactivate() {
    if (hidesAtRest()) {
        hideSliderAnimated(true);
    } else {
        showTranslucentSlider();
    }
}

void SPXCameraFadingSlider::deactivateAfterDelay() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    // The choice is made when the request is armed, so a setting changed during the delay counts
    // from the next call on. The block holds a weak pointer and so does not keep the slider alive.
    const bool hide = hidesAtRest();
    std::weak_ptr<SPXCameraFadingSlider> weak = std::static_pointer_cast<SPXCameraFadingSlider>(shared_from_this());
    RunLoop::main().performAfterDelay(this, hide ? "hideSlider" : "showTranslucentSlider", [weak, hide] {
        auto self = weak.lock();
        if (!self) return;
        if (hide) {
            self->hideSlider();
        } else {
            self->showTranslucentSlider();
        }
    }, kRestDelay);
}
