/*
 * Decides from the portrait proportions whether 9:16 is supported; 320 / 568 = 0.56338 just
 * passes.
 */
#include "camera/SPXCameraUtils.h"

#include "foundation/SPXUtility.h"

bool SPXCameraUtils::is9_16RatioSupport() {
    const auto bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float ratio = bounds.size.width / bounds.size.height;
    return ratio <= 0.5634f;
}
