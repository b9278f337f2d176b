/*
 * Derives the editor's sizes from the portrait screen less the menu strip. The canvas figures are
 * worked out from canvasSize() on every call, so nothing cached can go stale. The other helpers
 * fit images into that canvas, limit saved lengths and settle shapes; none keeps state.
 */
#include "editkit/SPXImageEditUtils.h"

#include <algorithm>
#include <cmath>

#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"

using platform::graphics::Size;
using CGFloat = platform::graphics::CGFloat;

Size SPXImageEditUtils::canvasSize() {
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    return {screen.size.width, screen.size.height - kMenuHeight};
}

CGFloat SPXImageEditUtils::canvasWidth() { return canvasSize().width; }
CGFloat SPXImageEditUtils::canvasHeight() { return canvasSize().height; }

CGFloat SPXImageEditUtils::canvasRatio() {
    const Size size = canvasSize();
    return size.width / size.height;
}

CGFloat SPXImageEditUtils::canvasReduceRatio() {
    const Size size = canvasSize();
    // At most 1, and the reciprocal of canvasEnlargeRatio(): a 320 x 408 canvas gives about 0.78
    // here and 1.275 there.
    return std::min(size.width, size.height) / std::max(size.width, size.height);
}

CGFloat SPXImageEditUtils::canvasEnlargeRatio() {
    const Size size = canvasSize();
    return std::max(size.width, size.height) / std::min(size.width, size.height);
}

CGFloat SPXImageEditUtils::defaultImageLayerScaleWithImageSize_reduceScale(Size imageSize, CGFloat* reduceScale) {
    // Guards both ratio divisions below; an empty image gets 0 for both results.
    if (imageSize.width <= 0 || imageSize.height <= 0) {
        if (reduceScale) *reduceScale = 0;
        return 0;
    }
    const Size canvas = canvasSize();
    const Size fitted = SPXMath::maxSizeInSize_innerRatio(canvas, imageSize.width / imageSize.height);
    const Size turned = SPXMath::maxSizeInSize_innerRatio(canvas, imageSize.height / imageSize.width);
    // On a 320 x 408 canvas, a 1600 x 800 image fits as 320 x 160, scale 0.2. Turned, it fits as
    // 204 x 408, so its long side grows by 408 / 320 = 1.275.
    if (reduceScale) *reduceScale = fitted.width > 0 ? turned.height / fitted.width : 0;
    return fitted.width / imageSize.width;
}

int SPXImageEditUtils::editedResolutionSaveMaxLength() {
    int length = SPXSettings::getEditedResolutionSaveMode() == 2 ? 1280 : 2560;
    // Halving follows the setting, so mode 2 without support ends at 640.
    if (!SPXUtility::isAvailableCropImage2560Size()) length /= 2;
    return length;
}

Size SPXImageEditUtils::sizeWithRatio_maxLength_scale(CGFloat ratio, CGFloat maxLength, CGFloat scale) {
    Size size{maxLength, maxLength};
    // The longer side takes maxLength. Ratio 1.5 with length 100 and scale 2 gives 100 x 66.67,
    // rounded to 100 x 66.5, a whole number of pixels at that scale.
    if (ratio < 1) {
        size = {ratio * maxLength, maxLength};
    } else if (ratio > 1) {
        size = {maxLength, maxLength / ratio};
    }
    if (scale <= 0) scale = 1;
    const auto roundSide = [scale](CGFloat side) { return static_cast<CGFloat>(std::round(side * scale) / scale); };
    return {roundSide(size.width), roundSide(size.height)};
}

SPXImageEditUtils::CGFloat SPXImageEditUtils::cropRenderRatio(Size border, Size sourcePixelSize) {
    const CGFloat ratio = border.width / border.height;
    // The negated tests also catch NaN, which a plain <= 0 would let through.
    if (!(sourcePixelSize.width > 0) || !(sourcePixelSize.height > 0)) return ratio;
    const CGFloat own = sourcePixelSize.width / sourcePixelSize.height;
    // The photo's shape at the border's height, or at its width, against the border.
    const CGFloat off = std::min(std::fabs(own * border.height - border.width), std::fabs(border.width / own - border.height));
    // A 320 x 213.5 border over 3000 x 2000 pixels is off by about 0.17, so 1.5 is used; a 320 x
    // 320 border is off by about 107 and keeps its own 1.
    return off <= 1 ? own : ratio;
}

bool SPXImageEditUtils::isRotatedEvenTimes(CGFloat angle) {
    // Narrowing to float absorbs the rounding error of a stored -pi, so it matches -2 exactly; -pi
    // / 2 gives -1 and answers false.
    const float quotient = static_cast<float>(static_cast<double>(angle) / (M_PI / 2));
    return quotient == 0.0f || quotient == -2.0f;
}
