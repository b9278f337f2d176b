// SPXStageEditPhotoView: the editor's stage, on which the photo layer is moved, pinched and turned
// by hand (with snapping) or by the transform operations, and whose crop area is rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editkit/SPXGestureList.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transform3D.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::ui {
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
class RenderSnapshot;
}  // namespace platform::ui

class SPXImageEditContext;
class SPXStageEditPhotoView;

// The photo layer: its implicit actions are off for the keys the stage changes, so gestures and
// transforms apply at once.
class SPXStagePhotoLayer : public platform::ui::Layer {
public:
    static std::shared_ptr<SPXStagePhotoLayer> layer();
    std::string className() const override { return "SPXStagePhotoLayer"; }
};

// The editor. Every method is optional; the stage never sends the three marked "declared only".
class SPXStageEditPhotoViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXStageEditPhotoViewDelegate() = default;
    virtual void stageEditPhotoViewDidBeginGesture(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidEndGesture(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidPreProcessing(SPXStageEditPhotoView& stage) { (void)stage; }
    // The crop area rendered after a processing cycle closed (main thread).
    virtual void stageEditPhotoView_didPostProcessingWithResultImage(SPXStageEditPhotoView& stage,
                                                                     const ImagePtr& image) {
        (void)stage, (void)image;
    }
    // Declared only.
    virtual void stageEditPhotoView_didGetImageForInvalidRatio(SPXStageEditPhotoView& stage, const ImagePtr& image) {
        (void)stage, (void)image;
    }
    // Declared only.
    virtual void stageEditPhotoView_didBeginHandlingLayer(SPXStageEditPhotoView& stage,
                                                          const std::shared_ptr<platform::ui::Layer>& layer) {
        (void)stage, (void)layer;
    }
    // Declared only.
    virtual void stageEditPhotoView_didEndHandlingLayer_editImage(SPXStageEditPhotoView& stage,
                                                                  const std::shared_ptr<platform::ui::Layer>& layer,
                                                                  const ImagePtr& image) {
        (void)stage, (void)layer, (void)image;
    }
    virtual void stageEditPhotoViewDidBeginLongPress(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidEndLongPress(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidDoubleTap(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidTouchedMenu(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidStopRotateAnimation(SPXStageEditPhotoView& stage) { (void)stage; }
    virtual void stageEditPhotoViewDidStopFlipAnimation(SPXStageEditPhotoView& stage) { (void)stage; }
};

// The stage holds the photo as one layer (zPosition 100, contents aspect-fit into its bounds) over
// a plain view whose frame is the crop border and whose white or black colour fills what the
// photo leaves uncovered. Its six recognizers live on a gesture view outside it (the editor's
// root view); the stage is their target and delegate.
//
// Units: points of the stage's space, radians, plain factors. "Scale" of the layer is the length
// of its transform's first row; scale 1 is the photo fitted into the canvas by the last reset.
//
// Processing cycle: a gesture or transform opens it (preProcessing) and its end closes it
// (postProcessing), which captures the stage's layers and renders the crop area on the stage's
// serial queue; every new step cancels what is queued, so only the newest render reports, on the
// main thread. Transforms animate with the application ignoring touches until their end handler.
// Made with create(); main thread. Tests: tests/editor/SPXStageEditPhotoViewTest.cpp
class SPXStageEditPhotoView : public platform::ui::ImageView,
                              public platform::ui::GestureRecognizerDelegate,
                              public platform::ui::AnimationDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using Transform3D = platform::ui::Transform3D;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr CGFloat kDefaultMaxScale = 12.0f;
    static constexpr CGFloat kEdgeMagnetDistance = 4;
    static constexpr CGFloat kAngleMagnetDegrees = 3;
    static constexpr CGFloat kMinimumRenderSide = 640;

    static std::shared_ptr<SPXStageEditPhotoView> create(const Rect& frame);
    explicit SPXStageEditPhotoView(const Rect& frame);
    ~SPXStageEditPhotoView() override;
    std::string className() const override { return "SPXStageEditPhotoView"; }

    // ---- Wiring ----
    void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    std::shared_ptr<platform::ui::View> gestureView() const { return gestures_.view(); }
    void removeGestureView();
    void setGesturesEnabled(bool enabled);
    bool gesturesEnabled() const { return gesturesEnabled_; }
    void setIsEditMode(bool editMode);
    bool isEditMode() const { return isEditMode_; }
    void setDelegate(const std::shared_ptr<SPXStageEditPhotoViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStageEditPhotoViewDelegate> delegate() const { return delegate_.lock(); }
    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) { editContext_ = context; }
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }

    // ---- State ----
    const std::shared_ptr<SPXStagePhotoLayer>& editImageLayer() const { return editImageLayer_; }
    const std::shared_ptr<platform::ui::View>& bgColorView() const { return bgColorView_; }
    const ImagePtr& cropSourceImage() const { return cropSourceImage_; }
    const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& gestureList() const { return gestures_.recognizers(); }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    Rect stagePhotoViewFrame() const { return stagePhotoViewFrame_; }
    Rect currentCropModeBorderRect() const { return currentCropModeBorderRect_; }
    CGFloat prevScale() const { return prevScale_; }
    CGFloat gestureRotation() const { return gestureRotation_; }
    CGFloat maxScale() const { return maxScale_; }
    void setMaxScale(CGFloat scale) { maxScale_ = scale; }
    int touchCountFromGestureStarted() const { return touchCountFromGestureStarted_; }
    bool isStartGesture() const { return isStartGesture_; }
    bool isEndGesture() const { return isEndGesture_; }
    void setIsEndGesture(bool end) { isEndGesture_ = end; }
    bool isStampHandling() const { return isStampHandling_; }
    void setIsStampHandling(bool handling) { isStampHandling_ = handling; }

    // ---- Processing cycle ----
    void preProcessing();
    void postProcessing();
    void preProcessForGridView() { preProcessing(); }
    void completeGesture();

    // ---- Image and border ----
    // Ignored for nil; otherwise the source shown and rendered (and, unless restoring, the
    // background view put on the border).
    void setSourceImageForSaving_restore(const ImagePtr& image, bool restore);
    void updateCurrentCropModeBorderRect(const Rect& rect);
    void updateBGColorViewFrame();
    // Black becomes white and white black; any other colour stays.
    void updateBGColorViewColor();
    // The crop area as the user sees it, at a resolution tied to the source pixels (at least 640
    // on the longer side); nil without a source or border. Synchronous, main thread.
    ImagePtr renderInStageEditPhotoView();

    // ---- Queries ----
    static Transform3D editImageLayerDefaultTransform() { return Transform3D::identity(); }
    bool isEditImageLayerDefaultTransform() const;
    bool isEditImageLayerPositionEqualsTo(Point point) const;
    std::vector<Point> pointsOfImageLayerVertex() const;
    std::vector<Point> pointsOfImageLayerVertexWithPosition(Point position) const;
    // The factor by which the photo, taken as centred, must grow to cover the border.
    CGFloat fillScale() const;

    // ---- Anchor ----
    void editImageLayerAdjustAnchorPointWithPoint(Point point);
    void editImageLayerAdjustAnchorPointToCenter();

    // ---- Transforms (each animated; see the class comment) ----
    void animationWithTransform_position(const Transform3D& transform, Point position);
    void resetStagePhotoView_animation(const Rect& border, bool animate);
    void scaleEditImageLayerToFit();
    void scaleEditImageLayerToFill();
    void rotateEditImageLayer();
    void flipEditImageLayer();
    void flipEditImageLayerContents();
    void updateStagePhotoViewWithInvalidRatio(bool invalid);
    void zoomScaleFromRect_toRect(const Rect& from, const Rect& to);

    // ---- Recognizer and animation delegates ----
    bool shouldIgnorePanGesture(platform::ui::GestureRecognizer& recognizer) const;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

    // The menu strip below the canvas, in the editor view controller's view.
    static Rect menuArea();

private:
    // What a render reads, captured on the main thread when a cycle closes.
    struct RenderInput {
        std::shared_ptr<const platform::ui::RenderSnapshot> snapshot;
        CGFloat fillScale = 1;
        Rect border;
        Size sourcePixelSize;
        Rect stageFrame;
        std::optional<platform::graphics::Color> background;
    };

    void init();
    void handleLongPressGesture(platform::ui::GestureRecognizer& recognizer);
    void handlePanGesture(platform::ui::PanGestureRecognizer& recognizer);
    void handlePinchGesture(platform::ui::PinchGestureRecognizer& recognizer);
    void handleRotationGesture(platform::ui::RotationGestureRecognizer& recognizer);
    void handleSingleTap(platform::ui::GestureRecognizer& recognizer);
    void handleDoubleTap(platform::ui::GestureRecognizer& recognizer);
    bool hasEditorDelegate() const;
    // A point of the gesture in the editor view controller's view (the window without one).
    Point locationInEditorView(platform::ui::GestureRecognizer& recognizer) const;
    Point stageCenter() const;
    static CGFloat scaleOf(const Transform3D& transform);
    void moveAnchorToStagePoint(Point point);
    void addTransformAnimation(const Transform3D& from, const Transform3D& to, double duration, const char* key);
    void cancelRenders();
    std::optional<RenderInput> captureRenderInput() const;
    static ImagePtr renderCropImage(const RenderInput& input);
    template <class Call>
    void tellDelegate(Call&& call) {
        if (auto target = delegate_.lock()) call(*target);
    }

    bool isEditMode_ = true;
    bool gesturesEnabled_ = true;
    std::shared_ptr<SPXStagePhotoLayer> editImageLayer_;
    std::shared_ptr<platform::ui::View> bgColorView_;
    ImagePtr cropSourceImage_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    SPXGestureList gestures_;  // carried by the gesture view
    std::shared_ptr<platform::ui::PanGestureRecognizer> panGesture_;
    Rect stagePhotoViewFrame_{};
    Rect currentCropModeBorderRect_{};
    CGFloat prevScale_ = 1;
    CGFloat gestureRotation_ = 0;
    CGFloat maxScale_ = kDefaultMaxScale;
    int touchCountFromGestureStarted_ = 0;
    bool isStartGesture_ = false;
    bool isEndGesture_ = true;
    bool isStampHandling_ = false;
    // Bumped by every cancel, so a render finished just before it never reports.
    std::uint64_t renderGeneration_ = 0;
    std::weak_ptr<SPXStageEditPhotoViewDelegate> delegate_;
    std::weak_ptr<SPXImageEditContext> editContext_;
};
