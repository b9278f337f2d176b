/*
 * Swaps a layer's contents between two stored images and runs an endless pulse on its transform,
 * scaled against the zoom so that its size on screen stays the same.
 */
#include "crop/SPXButtonLayer.h"

#include <cfloat>

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Transform3D.h"

void SPXButtonLayer::setHighlighted(bool highlighted) {
    const auto& image = highlighted ? highlightedImage_ : normalImage_;
    setContents(image ? image->CGImage() : nullptr);
    if (image) setContentsScale(image->scale());
}

void SPXButtonLayer::startBlinking(platform::graphics::CGFloat zoom) {
    // The scales divide by the zoom, so zero, negative and NaN are refused.
    if (isBlinking() || !(zoom > 0)) return;
    using platform::ui::Transform3D;
    auto blink = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    // At zoom 2 the pulse runs between 0.5 and 0.3.
    blink->setFromValue(Transform3D::makeScale(1 / zoom, 1 / zoom, 1));
    blink->setToValue(Transform3D::makeScale(0.6f / zoom, 0.6f / zoom, 1));
    blink->setDuration(0.8);
    blink->setAutoreverses(true);
    blink->setRepeatCount(FLT_MAX);
    blink->setRemovedOnCompletion(false);
    blink->setFillMode(platform::ui::FillMode::Forwards);
    addAnimation_forKey(blink, kBlinkAnimationKey);
}

void SPXButtonLayer::stopBlinking() { removeAnimationForKey(kBlinkAnimationKey); }
