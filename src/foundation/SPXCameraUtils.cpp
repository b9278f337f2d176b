/*
 * Turns ratio codes, buffer sizes and device facts into the sizes the camera works with. The still
 * and split-shoot methods pick a longest side from the resolution setting and the device class,
 * then share one helper that fits the ratio's shape into a square of that side. Saved images start
 * from the image's own pixels instead. An unsupported ratio code throws from the shared ratio
 * lookup, and the exception passes through the methods that use it.
 */
#include "foundation/SPXCameraUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Screen.h"

using platform::graphics::Size;

namespace {

bool isTablet() { return platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad; }

bool isReducedResolution() { return SPXSettings::getTakenResolutionSaveMode() == 2; }

bool isLowClass() { return SPXUtility::getDevicePerformanceType() == SPXDevicePerformanceTypeLow; }

// The largest size of the ratio's shape inside an L x L square, each side rounded.
Size squareFit(float longest, unsigned int ratio) {
    const Size fit = SPXMath::maxSizeInSize_innerRatio({longest, longest}, SPXCameraUtils::ratioFromRatioEnum(ratio));
    return {std::round(fit.width), std::round(fit.height)};
}

}  // namespace

float SPXCameraUtils::ratioFromRatioEnum(unsigned int ratio) {
    switch (ratio) {
    case 0: return 1.0f;
    case 1: return 0.75f;
    case 2: return 0.5625f;
    default: throw std::invalid_argument("Unsupported ratio: " + std::to_string(ratio));
    }
}

float SPXCameraUtils::ratioFromRatioEnum_isPortrait(unsigned int ratio, bool isPortrait) {
    const float value = ratioFromRatioEnum(ratio);
    return isPortrait ? value : 1.0f / value;
}

bool SPXCameraUtils::is9_16RatioSupport() {
    const auto bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float ratio = bounds.size.width / bounds.size.height;
    // A bound of exactly 0.5625 would turn away a 320 x 568 screen, whose ratio is about 0.5634
    // (0.56338).
    return ratio <= 0.5634f;
}

Size SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize(Size videoOutputSize) {
    // One non-zero side is enough to pass the size through, so 0 x 640 comes back as it is; only 0
    // x 0 gets a default.
    if (videoOutputSize.width != 0 || videoOutputSize.height != 0) return videoOutputSize;
    const int type = SPXUtility::deviceType();
    const bool oldest = (type >= 2 && type <= 6) || (type >= 12 && type <= 15) || type == 17 || type == 18;
    return oldest ? Size{480, 640} : Size{960, 1280};
}

Size SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize(Size previewSize, Size frameBufferSize) {
    const float scale = platform::ui::Screen::mainScreen()->scale();
    Size q{previewSize.width * scale, previewSize.height * scale};
    const bool tablet = isTablet();
    if (tablet) {
        Size cap{640, 852};
        switch (SPXUtility::getDevicePerformanceType()) {
        case SPXDevicePerformanceTypeMiddle: cap = {960, 1280}; break;
        case SPXDevicePerformanceTypeHigh: cap = {1200, 1600}; break;
        default: break;
        }
        // Each side is capped on its own: 1536 x 2048 pixels on a middle-class tablet become 960 x
        // 1280.
        q = {std::min(q.width, cap.width), std::min(q.height, cap.height)};
    }
    // A phone that passes the OS test takes the frame buffer's size whatever the view measures.
    // Otherwise both sides must exceed the buffer's; one larger side alone leaves q as it was.
    if (SPXUtility::isOSVersionOverIOS8() && !tablet) {
        q = frameBufferSize;
    } else if (q.width > frameBufferSize.width && q.height > frameBufferSize.height) {
        q = frameBufferSize;
    }
    if (q.height > 1600) q = {1200, 1600};
    return q;
}

Size SPXCameraUtils::maxResolutionImageSizeWithBufferSize_cameraRatio(Size bufferSize, unsigned int ratio) {
    float longest;
    if (isReducedResolution()) longest = isLowClass() ? 640 : 1280;
    else longest = isLowClass() ? 640 : bufferSize.height;
    return squareFit(longest, ratio);
}

Size SPXCameraUtils::maxMuteResolutionImageSizeWithBufferSize_cameraRatio(Size bufferSize, unsigned int ratio) {
    float longest;
    // The buffer's height bounds every branch here, unlike the fixed 640 and 1280 of the normal
    // shutter: a buffer 480 high gives 480, not 640.
    if (isLowClass()) longest = std::min(640.0f, bufferSize.height);
    else if (isReducedResolution()) longest = std::min(1280.0f, bufferSize.height);
    else longest = bufferSize.height;
    return squareFit(longest, ratio);
}

Size SPXCameraUtils::limitedSplitshootSaveSizeWithRatio(unsigned int ratio) {
    float longest;
    if (isReducedResolution()) longest = isLowClass() ? 640 : 1280;
    else longest = isLowClass() ? 1280 : 2560;
    return squareFit(longest, ratio);
}

// An unknown code does not throw here, because the layout treats it as 3:4.
Size SPXCameraUtils::outFocusViewSizeForRatio(unsigned int ratio) {
    return SPXCameraViewLayout::previewSizeWithCameraRatio(ratio);
}

Size SPXCameraUtils::adjustSaveImageSizeWithImage_ratio(const Image& image, unsigned int ratio) {
    // With this limit the refit below is skipped for finite sizes, so only the ratio fit applies.
    const float big = std::numeric_limits<float>::max();
    return imageSizeInMaxResolution_image_ratio({big, big}, image, ratio);
}

Size SPXCameraUtils::imageSizeInMaxResolution_image_ratio(Size maxSize, const Image& image, unsigned int ratio) {
    const Size points = image.size();
    const float w = points.width, h = points.height, s = image.scale();
    float v = ratioFromRatioEnum(ratio);
    if (w > h) v = 1.0f / v;
    Size fit = SPXMath::maxSizeInSize_innerRatio({w * s, h * s}, v);
    const float longer = std::max(fit.width, fit.height);
    // Only the limit's width is read, and it is compared with the longer side in pixels. A 3000 x
    // 4000 pixel image with code 1 and a limit of 1000 gets a 750 x 1000 box and fills it.
    if (maxSize.width < longer) {
        const float m = maxSize.width;
        Size box{m, m};
        if (fit.height > fit.width) box = {m * w / h, m};
        else if (fit.width > fit.height) box = {m, m * h / w};
        fit = SPXMath::maxSizeInSize_innerRatio(box, v);
    }
    return {fit.width / s, fit.height / s};
}

bool SPXCameraUtils::isAvailableFlash(unsigned int devicePositionMode) {
    const int code = SPXUtility::cameraSupportType();
    // Code 8 counts for both sides, and any non-zero mode is answered by this first set.
    if (devicePositionMode != 0) return code == 4 || code == 6 || code == 8;
    return code == 2 || code == 7 || code == 8;
}
