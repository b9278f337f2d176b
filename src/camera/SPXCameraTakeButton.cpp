/*
 * Builds the shutter's disc and ties its look to the button's state. The constructor makes the
 * disc, but only make() puts it into the button, so a button built directly shows none. Size
 * changes move the disc, and state changes go to the base button first and then alter alpha or the
 * disc's scale.
 */
#include "camera/SPXCameraTakeButton.h"

#include "foundation/SPXCameraViewLayout.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Rect;
using platform::ui::View;

namespace {
constexpr std::uint32_t kAccentColorKey = 20;
}

SPXCameraTakeButton::SPXCameraTakeButton() {
    const float t = SPXCameraViewLayout::bottomTakeButtonWidth();
    circleView_ = std::make_shared<View>(Rect(0, 0, t, t));
    // Half the side makes the square a circle: a width of 60 gives a radius of 30.
    circleView_->layer()->setCornerRadius(t / 2);
    circleView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kAccentColorKey));
    // Lets touches on the disc reach the button itself.
    circleView_->setUserInteractionEnabled(false);
}

std::shared_ptr<SPXCameraTakeButton> SPXCameraTakeButton::make() {
    auto button = std::make_shared<SPXCameraTakeButton>();
    button->addSubview(button->circleView_);
    return button;
}

void SPXCameraTakeButton::setBounds(const Rect& bounds) {
    Button::setBounds(bounds);
    // Moves the centre and leaves the size alone, so the disc stays centred even while it is
    // scaled down by a press.
    if (circleView_) circleView_->setCenter({bounds.size.width / 2, bounds.size.height / 2});
}

void SPXCameraTakeButton::setEnabled(bool enabled) {
    Button::setEnabled(enabled);
    setAlpha(enabled ? 1.0f : 0.5f);
}

void SPXCameraTakeButton::setHighlighted(bool highlighted) {
    // Read before the base call overwrites it; without it, clearing a highlight that was not set
    // would start the spring too.
    const bool was = isHighlighted();
    Button::setHighlighted(highlighted);
    auto circle = circleView_;
    if (!circle) return;
    if (highlighted) {
        View::animateWithDuration_animations(0.1, [circle] { circle->setTransform(platform::graphics::AffineTransform::makeScale(0.9f, 0.9f)); });
    } else if (was) {
        View::animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
            0.4, 0, 0.3f, 1.0f, platform::ui::kViewAnimationOptionCurveLinear,
            [circle] { circle->setTransform(platform::graphics::AffineTransform::identity()); }, nullptr);
    }
}
