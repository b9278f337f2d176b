/*
 * Turns the marked eye, mouth and chin rectangles into a face centre and two capped zoom scales,
 * then hands the layout to the delegate. The canvas size must be set first, because both scales
 * divide its width and nothing recomputes them later.
 */
#include "beauty/SPXBeautyStatusManager.h"

#include <algorithm>

using platform::graphics::CGFloat;

void SPXBeautyStatusManager::setFacePosition(_facePosition p) {
    const CGFloat eyeRight = p.rEye.origin.x + p.rEye.size.width;
    const CGFloat rawSpan = eyeRight - p.lEye.origin.x;
    const CGFloat eyeSpan = std::max(1.0f, rawSpan);
    const CGFloat eyeTop = std::min(p.lEye.origin.y, p.rEye.origin.y);
    const CGFloat chinBottom = p.chin.origin.y + p.chin.size.height;
    // The origin is the left eye's top even when the right eye is higher; only the height
    // starts at the higher eye.
    p.face = {{p.lEye.origin.x, p.lEye.origin.y}, {rawSpan, chinBottom - eyeTop}};
    faceCenterPoint_ = {(p.lEye.origin.x + eyeRight) / 2, (p.mouth.origin.y + eyeTop) / 2};
    // With a canvas 320 wide, an eye span of 200 gives 320 / 300 = 1.07 here and 320 / 240 = 1.33
    // below.
    faceZoomScale_ = std::min(1.5f, canvasSize_.width / (eyeSpan * 1.5f));
    eyesZoomScale_ = std::min(2.5f, canvasSize_.width / (eyeSpan * 1.2f));
    firstFaceRecognitionFail_ = false;
    facePosition_ = p;
    if (auto delegate = delegate_.lock()) delegate->beautyStatusManager_facePositionDidSetup(this, facePosition_);
}

void SPXBeautyStatusManager::resetFaceRecognition() {
    firstFaceRecognitionFail_ = true;
    faceRecognized_ = false;
    faceZoomScale_ = 1.0f;
    faceCenterPoint_ = {};
}
