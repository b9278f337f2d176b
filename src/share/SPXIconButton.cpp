/*
 * Adds a press animation and a touch filter to the button. hitTest_withEvent asks the delegate
 * before the normal test, and setHighlighted changes opacity and scale together, with
 * pressedScale_ as the peak of the growth.
 */
#include "share/SPXIconButton.h"

#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transform3D.h"

using platform::ui::KeyframeAnimation;
using platform::ui::Transform3D;

SPXIconButton::SPXIconButton(const Rect& frame) : Button(frame) { setExclusiveTouch(true); }

std::shared_ptr<platform::ui::View> SPXIconButton::hitTest_withEvent(Point point, platform::ui::Event* event) {
    // With no delegate, or one already destroyed, only the normal hit test decides.
    if (auto receiver = delegate_.lock())
        if (!receiver->iconButton_shouldReceiveTouch(*this, point)) return nullptr;
    return Button::hitTest_withEvent(point, event);
}

void SPXIconButton::setHighlighted(bool highlighted) {
    // A repeated press would otherwise start the growth again from 1.0.
    if (highlighted && isHighlighted()) return;
    Button::setHighlighted(highlighted);
    layer()->setOpacity(highlighted ? 0.5f : 1.0f);
    if (pressedScale_ == 1.0f) return;
    auto animation = KeyframeAnimation::animationWithKeyPath("transform");
    animation->setCumulative(true);
    animation->setRepeatCount(1);
    animation->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseInEaseOut));
    const auto scale = [](double s) { return platform::ui::AnimationValue(Transform3D::makeScale(s, s, 1)); };
    if (highlighted) {
        animation->setDuration(0.1);
        animation->setValues({scale(1.0), scale(pressedScale_)});
        animation->setKeyTimes({0, 1});
        layer()->addAnimation_forKey(animation, kPressAnimationKey);
        // The layer itself takes the end value, so the scale holds once the animation is over.
        layer()->setTransform(Transform3D::makeScale(pressedScale_, pressedScale_, 1));
    } else {
        animation->setDuration(0.2);
        // With a pressed scale of 1.2 the values run 1.2, 0.9, 1.1, 1.0 at 0, 0.08, 0.14 and 0.2
        // seconds.
        animation->setValues({scale(pressedScale_), scale(0.9), scale(1 + (pressedScale_ - 1) / 2), scale(1.0)});
        animation->setKeyTimes({0, 0.4, 0.7, 1.0});
        layer()->addAnimation_forKey(animation, kPressAnimationKey);
        layer()->setTransform(Transform3D::identity());
    }
}
