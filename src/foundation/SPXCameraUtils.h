// SPXCameraUtils: the numbers of the camera's pictures: ratio values, frame-buffer and preview
// limits, still and split-shoot sizes, image fitting, flash availability and 9:16 support.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Class-level operations only; no state. Sizes are (width, height), portrait.
// Tests: tests/foundation/SPXCameraUtilsTest.cpp
class SPXCameraUtils {
public:
    using CGSize = platform::graphics::Size;
    using Image = platform::graphics::Image;

    SPXCameraUtils() = delete;

    // 0 -> 1.0, 1 -> 0.75, 2 -> 0.5625; any other code throws std::invalid_argument
    // "Unsupported ratio: <code>".
    static float ratioFromRatioEnum(unsigned int ratio);
    // The value, or its inverse when not portrait.
    static float ratioFromRatioEnum_isPortrait(unsigned int ratio, bool isPortrait);

    // YES when the portrait screen's width / height (single precision) is at most 0.5634:
    // every tall phone screen (320 x 568, 375 x 667, 414 x 736), not 320 x 480.
    static bool is9_16RatioSupport();

    // A non-zero size unchanged; a zero size becomes the device's frame buffer (480 x 640 on the
    // oldest devices, else 960 x 1280).
    static CGSize limitedFrameBufferSizeWithVideoOutputSize(CGSize videoOutputSize);
    // The preview's pixel size for a preview in points and the frame buffer.
    static CGSize limitedPreviewSizeWithPreviewSize_frameBufferSize(CGSize previewSize, CGSize frameBufferSize);
    // Still sizes of the normal and the silent shutter, and the save size of a split series:
    // the largest ratio-shaped size in an L x L square (L by resolution setting and device class).
    static CGSize maxResolutionImageSizeWithBufferSize_cameraRatio(CGSize bufferSize, unsigned int ratio);
    static CGSize maxMuteResolutionImageSizeWithBufferSize_cameraRatio(CGSize bufferSize, unsigned int ratio);
    static CGSize limitedSplitshootSaveSizeWithRatio(unsigned int ratio);
    // The preview size of that ratio.
    static CGSize outFocusViewSizeForRatio(unsigned int ratio);
    // imageSizeInMaxResolution with no limit.
    static CGSize adjustSaveImageSizeWithImage_ratio(const Image& image, unsigned int ratio);
    // The image's pixels fitted to the ratio (turned for a landscape image), refitted under the
    // limit's width, in points.
    static CGSize imageSizeInMaxResolution_image_ratio(CGSize maxSize, const Image& image, unsigned int ratio);
    // Whether the camera of that side (1 back, 0 front) has a flash.
    static bool isAvailableFlash(unsigned int devicePositionMode);
};
