// SPXBeautyFaceCanvas: the transparent view over the beauty screen's photo on which the user
// places the face marks by hand (right eye, left eye, mouth, chin) when detection failed or found
// the wrong face. A tap selects a mark, a press or pan drags it (never its centre off the
// canvas), the handle on its top-right corner scales and turns it, two fingers on the selected
// mark pinch it or turn all four; the marks are kept upright against the mouth. A square
// magnifier in a corner shows the mark under the finger. The marks read back as a face layout in
// canvas points (unrotated; the face rectangle zero, derived later by the beauty status).
// Main thread. Tests: tests/beauty/SPXBeautyFaceCanvasTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "beauty/SPXImageBeautyHelper.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"

class SPXBeautyFaceCanvasDelegate;
class SPXBeautyFaceCanvasTargetLayer;
namespace platform::ui {
class GestureRecognizer;
class ImageView;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class ShapeLayer;
struct Transform3D;
class TapGestureRecognizer;
}  // namespace platform::ui

class SPXBeautyFaceCanvas : public platform::ui::View, public platform::ui::GestureRecognizerDelegate {
public:
    using MarkerPtr = std::shared_ptr<SPXBeautyFaceCanvasTargetLayer>;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;

    // initWithFrame:. Use create(): markers, handle and recognisers are made once it is owned.
    explicit SPXBeautyFaceCanvas(const Rect& frame);
    static std::shared_ptr<SPXBeautyFaceCanvas> create(const Rect& frame);
    ~SPXBeautyFaceCanvas() override;
    std::string className() const override { return "SPXBeautyFaceCanvas"; }

    // Places the four marks on a layout, or on the default layout when no face was recognised
    // (eyes 93 points apart about the screen's middle at 1/4.2 of the photo's height, the mouth
    // 56 points under them, the chin 20 under the mouth); that layout becomes the reference for
    // the change check, the right eye the selected mark.
    void setupFaceWithPosition_isFaceRecognized(const _facePosition& position, bool recognized);
    // The marks read back, unrotated, with a zero face rectangle.
    _facePosition facePosition();
    void setZoomScale(float zoomScale);
    // Moves the recognisers to another view (nothing when it is the same).
    void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    std::shared_ptr<platform::ui::View> gestureView() const { return gestureView_.lock(); }
    void setIsGesturesEnabled(bool enabled);
    bool isGesturesEnabled() const { return gesturesEnabled_; }
    void showLayerHandler();
    void deselectLayer();

    void setDelegate(std::weak_ptr<SPXBeautyFaceCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    void setStagePhotoView(std::shared_ptr<platform::ui::ImageView> photo) { stagePhotoView_ = std::move(photo); }
    void setImageSize(Size size) { imageSize_ = size; }
    Size imageSize() const { return imageSize_; }
    bool isFaceRecognized() const { return faceRecognized_; }
    bool isPinchAndRotateMode() const { return pinchAndRotateMode_; }

    const MarkerPtr& rightEyeLayer() const { return rightEye_; }
    const MarkerPtr& leftEyeLayer() const { return leftEye_; }
    const MarkerPtr& mouthLayer() const { return mouth_; }
    const MarkerPtr& chinLayer() const { return chin_; }
    const MarkerPtr& handlingLayer() const { return handling_; }
    int layerHandlingMode() const { return handlingMode_; }
    const std::shared_ptr<platform::ui::ImageView>& handlerView() const { return handler_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& borderLayer() const { return border_; }
    // The magnifier while shown, else nil.
    const std::shared_ptr<platform::ui::Layer>& scaleViewLayer() const { return scaleView_; }
    const std::shared_ptr<platform::ui::PinchGestureRecognizer>& pinchGesture() const { return pinch_; }
    const std::shared_ptr<platform::ui::RotationGestureRecognizer>& rotationGesture() const { return rotation_; }

    // Gesture arbitration: the pan only on a mark or the handle, pinch and rotation only on the
    // selected mark, and only those two together.
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(platform::ui::GestureRecognizer& a,
                                                                             platform::ui::GestureRecognizer& b) override;

    // The hit tests, in canvas points.
    bool isPoint_inLayer(Point point, const SPXBeautyFaceCanvasTargetLayer& layer) const;
    bool isPointInHandler(Point point) const;
    // The marks containing a point, top-down (reverse: bottom-up), at most limit of them (0: all).
    std::vector<MarkerPtr> layerAtPoint_reverseSearch_limit(Point point, bool reverse, std::size_t limit) const;
    void selectLayerAtPoint_byReverseSearch(Point point, bool reverse);

private:
    void setup();
    void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void handleDragGesture(platform::ui::GestureRecognizer& recognizer, bool pan);
    void handleRotatePiece(platform::ui::GestureRecognizer& recognizer);
    void handleScalePiece(platform::ui::GestureRecognizer& recognizer);
    bool isPointInLayer(Point point) const;
    bool isIntersectHandlingLayer(platform::ui::GestureRecognizer& recognizer) const;
    bool isIntersectHandlingLayerWithPoint(Point point) const;
    void changeLayerWithTouchPoint(Point point);
    void adjustObjectDirection();
    void checkLayerChangeStatus();
    void sendClickLog();
    void activateDefaultFaceLayer();
    void setAllTransforms(const platform::ui::Transform3D& transform);
    void updatePoints(const SPXBeautyFaceCanvasTargetLayer& layer);
    void drawBorder();
    void updateHandler();
    void showScaleLayer(bool show);
    void moveToScaleLayerWithPoint_withTouchPoint(Point centre, Point touch);
    void checkScaleViewPosition(Point touch);
    std::shared_ptr<platform::ui::View> enclosingScrollView() const;

    std::weak_ptr<platform::ui::View> gestureView_;
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> gestures_;
    std::shared_ptr<platform::ui::PinchGestureRecognizer> pinch_;
    std::shared_ptr<platform::ui::RotationGestureRecognizer> rotation_;
    bool gesturesEnabled_ = false;
    MarkerPtr handling_;
    MarkerPtr rightEye_, leftEye_, mouth_, chin_;
    std::shared_ptr<platform::ui::Layer> scaleView_, scaleContent_;
    MarkerPtr scaleTarget_;
    std::shared_ptr<platform::ui::ImageView> handler_;
    std::shared_ptr<platform::ui::ShapeLayer> border_;
    Point prevTouchPoint_{};
    std::array<Point, 4> points_{};
    float scrollOffsetX_ = 0;
    float zoomScale_ = 1;
    int handlingMode_ = 0;
    _facePosition originalFacePosition_{};
    _facePosition facePosition_{};
    bool faceRecognized_ = false;
    bool rotateMode_ = false;
    float previousScale_ = 1;
    bool pinchAndRotateMode_ = false;
    std::weak_ptr<SPXBeautyFaceCanvasDelegate> delegate_;
    std::shared_ptr<platform::ui::ImageView> stagePhotoView_;
    Size imageSize_{};
};
