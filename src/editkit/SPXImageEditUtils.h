// SPXImageEditUtils: the editor's canvas geometry (the portrait screen above the 160-point tool
// menu), the saved-resolution limit and size helpers.
#pragma once

#include "platform/graphics/Geometry.h"

struct SPXImageEditUtils {
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;

    // Height of the tool menus below the canvas.
    static constexpr CGFloat kMenuHeight = 160;

    static Size canvasSize();
    static CGFloat canvasWidth();
    static CGFloat canvasHeight();
    static CGFloat canvasRatio();
    static CGFloat canvasReduceRatio();
    static CGFloat canvasEnlargeRatio();
    // Answers F.width / w, F the largest size of ratio w/h in the canvas; stores in reduceScale
    // G.height / F.width, G the largest size of ratio h/w (the extra scale of a quarter turn).
    static CGFloat defaultImageLayerScaleWithImageSize_reduceScale(Size imageSize, CGFloat* reduceScale);
    // 2560, or 1280 with the edited-resolution setting 2; halved without 2560-pixel support.
    static int editedResolutionSaveMaxLength();
    static Size sizeWithRatio_maxLength_scale(CGFloat ratio, CGFloat maxLength, CGFloat scale);
    static bool isRotatedEvenTimes(CGFloat angle);
    // The shape (width / height) a crop render takes for a border of that size in points over a
    // source of that pixel size: the border's own, or the source's when the border is within a
    // point of it. An uncropped photo's border follows the working image's whole pixels (320 x
    // 213.5 for a 3:2 photo), not the photo's exact shape, and would lose a row or column of the
    // photo at every save.
    static CGFloat cropRenderRatio(Size border, Size sourcePixelSize);
};
