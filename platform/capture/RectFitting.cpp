/*
 * Fits an aspect ratio into a rectangle by scaling it until the tighter side touches, then places
 * the result around the rectangle's centre.
 */
#include "platform/capture/RectFitting.h"

#include <algorithm>
#include <cmath>

namespace platform::capture {

graphics::Rect AVMakeRectWithAspectRatioInsideRect(graphics::Size aspectRatio, graphics::Rect boundingRect) {
    const float centreX = boundingRect.origin.x + boundingRect.size.width / 2;
    const float centreY = boundingRect.origin.y + boundingRect.size.height / 2;
    const bool usable = std::isfinite(aspectRatio.width) && std::isfinite(aspectRatio.height) &&
                        aspectRatio.width > 0 && aspectRatio.height > 0;
    if (!usable) return {{centreX, centreY}, {0, 0}};
    // The ratio scaled by the tighter of the two sides.
    const float scale = std::min(boundingRect.size.width / aspectRatio.width,
                                 boundingRect.size.height / aspectRatio.height);
    // For 16:9 in a 100 x 100 square the scale is min(6.25, 11.1), giving 100 x 56.25 with its top
    // edge 21.875 below the square's.
    const graphics::Size fitted{aspectRatio.width * scale, aspectRatio.height * scale};
    return {{centreX - fitted.width / 2, centreY - fitted.height / 2}, fitted};
}

}  // namespace platform::capture
