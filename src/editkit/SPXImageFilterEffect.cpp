/*
 * Copies and compares effect settings, with the out-focus type deciding which geometry counts.
 * Both methods split on the type alike, so geometry that a copy leaves behind is not reported as a
 * change.
 */
#include "editkit/SPXImageFilterEffect.h"

std::shared_ptr<SPXImageFilterEffect> SPXImageFilterEffect::copy() const {
    auto effect = std::make_shared<SPXImageFilterEffect>();
    effect->outFocusingType = outFocusingType;
    // Geometry the type does not use stays at its default: a band's copy has radius 0.
    if (outFocusingType == 0) {
        effect->outFocusingCenter = outFocusingCenter;
        effect->outFocusingRadius = outFocusingRadius;
    } else if (outFocusingType == 1) {
        effect->outFocusingPoints = outFocusingPoints;
    }
    effect->outFocusingPower = outFocusingPower;
    effect->vignettingType = vignettingType;
    effect->vignettingCenter = vignettingCenter;
    effect->vignettingSize = vignettingSize;
    effect->vignettingPower = vignettingPower;
    return effect;
}

bool SPXImageFilterEffect::isImageChanged(const std::shared_ptr<SPXImageFilterEffect>& other) const {
    // Having nothing to compare with counts as unchanged.
    if (!other) return false;
    if (outFocusingType != other->outFocusingType) return true;
    if (outFocusingType == 0 &&
        (!(outFocusingCenter == other->outFocusingCenter) || outFocusingRadius != other->outFocusingRadius)) {
        return true;
    }
    if (outFocusingType == 1 && outFocusingPoints != other->outFocusingPoints) return true;
    // Without out-focus its power has nothing to act on, so a difference is ignored.
    if (outFocusingType != -1 && outFocusingPower != other->outFocusingPower) return true;
    if (vignettingType != other->vignettingType || !(vignettingCenter == other->vignettingCenter) ||
        !(vignettingSize == other->vignettingSize)) {
        return true;
    }
    // Vignette power is likewise skipped for type -1, but centre and size were compared above
    // whatever the type.
    if (vignettingType == -1) return false;
    return vignettingPower != other->vignettingPower;
}
