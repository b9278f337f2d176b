// SPXBeautyStatusManager: the beauty state of one photo edit that outlives a visit to the beauty
// screen: beautified, face known, three one-time flags, the canvas and fitted image sizes, and
// the face layout with the zoom targets derived from it. Made once per edit by the editor's edit
// status; the beauty screens read and write it on the main thread.
// Tests: tests/beauty/SPXBeautyStatusManagerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "beauty/SPXImageBeautyHelper.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class SPXBeautyStatusManager;

class SPXBeautyStatusManagerDelegate {
public:
    virtual ~SPXBeautyStatusManagerDelegate() = default;
    virtual void beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager* manager,
                                                          const _facePosition& position) = 0;
};

class SPXBeautyStatusManager : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXBeautyStatusManager"; }
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;

    void setDelegate(const std::weak_ptr<SPXBeautyStatusManagerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXBeautyStatusManagerDelegate> delegate() const { return delegate_.lock(); }

    bool isBeautified() const { return beautified_; }
    void setBeautified(bool value) { beautified_ = value; }
    bool isFaceRecognized() const { return faceRecognized_; }
    void setFaceRecognized(bool value) { faceRecognized_ = value; }
    bool isFirstBeautifying() const { return firstBeautifying_; }
    void setFirstBeautifying(bool value) { firstBeautifying_ = value; }
    bool isFirstFaceRecognitionFail() const { return firstFaceRecognitionFail_; }
    void setFirstFaceRecognitionFail(bool value) { firstFaceRecognitionFail_ = value; }
    bool isFirstBeautyStartAnimation() const { return firstBeautyStartAnimation_; }
    void setFirstBeautyStartAnimation(bool value) { firstBeautyStartAnimation_ = value; }

    Size canvasSize() const { return canvasSize_; }
    void setCanvasSize(Size size) { canvasSize_ = size; }
    Size fitImageSize() const { return fitImageSize_; }
    void setFitImageSize(Size size) { fitImageSize_ = size; }
    const _facePosition& facePosition() const { return facePosition_; }
    Point faceCenterPoint() const { return faceCenterPoint_; }
    CGFloat faceZoomScale() const { return faceZoomScale_; }
    CGFloat eyesZoomScale() const { return eyesZoomScale_; }

    // Derives the face rectangle (the eyes' left edge and top down to the chin's bottom), the
    // face centre and both zoom scales, clears the first-fail flag, stores the layout and tells
    // the delegate. Leaves faceRecognized as it was. The eye span is held to at least one point,
    // so crossed eye marks give the caps instead of negative zooms.
    void setFacePosition(_facePosition position);
    // First-recognition-failed YES, face recognised NO, face zoom 1.0, face centre zero.
    void resetFaceRecognition();

private:
    std::weak_ptr<SPXBeautyStatusManagerDelegate> delegate_;
    bool beautified_ = false;
    bool faceRecognized_ = false;
    bool firstBeautifying_ = true;
    bool firstFaceRecognitionFail_ = true;
    bool firstBeautyStartAnimation_ = true;
    Size canvasSize_{};
    Size fitImageSize_{};
    _facePosition facePosition_{};
    Point faceCenterPoint_{};
    CGFloat faceZoomScale_ = 1.0f;
    CGFloat eyesZoomScale_ = 0;
};
