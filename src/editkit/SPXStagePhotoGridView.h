// SPXStagePhotoGridView: the crop grid that lies over the editor's stage: a darkened cover outside
// the crop rectangle, a border, rule-of-thirds lines and eight drag handles.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editkit/SPXGestureList.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class PanGestureRecognizer;
class ShapeLayer;
}  // namespace platform::ui

// The crop mode shared by the transform tool and the grid; 3 and 6 are never produced.
enum SPXStageCropMode : std::int32_t {
    SPXStageCropModeSquare = 0,     // 1:1
    SPXStageCropModePortrait = 1,   // 3:4
    SPXStageCropModeLandscape = 2,  // 4:3
    SPXStageCropModeFull = 4,       // the portrait screen's ratio (exactly 9:16 between 0.56 and 0.57)
    SPXStageCropModeFree = 5,       // the photo's own ratio, changed by handle drags within 9:16 to 16:9
    SPXStageCropModeCover = 7,      // 16:13
};

// The eight handles; 0 is none.
enum SPXGridHandlerType : std::int32_t {
    SPXGridHandlerTypeNone = 0,
    SPXGridHandlerTypeLeftTop = 1,
    SPXGridHandlerTypeRightTop = 2,
    SPXGridHandlerTypeLeftBottom = 3,
    SPXGridHandlerTypeRightBottom = 4,
    SPXGridHandlerTypeTopCenter = 5,
    SPXGridHandlerTypeRightCenter = 6,
    SPXGridHandlerTypeLeftCenter = 7,
    SPXGridHandlerTypeBottomCenter = 8,
};

class SPXStagePhotoGridView;

// The editor: every method is required.
class SPXStagePhotoGridLayerDelegate {
public:
    virtual ~SPXStagePhotoGridLayerDelegate() = default;
    // A handle drag began.
    virtual void stagePhotoGridLayerDidBeginGesture(SPXStagePhotoGridView& grid) = 0;
    // The crop rectangle changed during a handle drag or a grid move.
    virtual void stagePhotoGridLayerDidChangeGesture_newGridRect(SPXStagePhotoGridView& grid,
                                                                 const platform::graphics::Rect& rect) = 0;
    // The rectangle was fitted to the canvas after a gesture: zoom what lay in `from` into `to`.
    virtual void stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(SPXStagePhotoGridView& grid,
                                                                              const platform::graphics::Rect& from,
                                                                              const platform::graphics::Rect& to) = 0;
    // A photo gesture ended and no grid gesture is pending: close the stage's cycle.
    virtual void stagePhotoGridLayerShouldCompleteGesture(SPXStagePhotoGridView& grid) = 0;
    // The photo's four displayed corners in the grid's space (top-left, top-right, bottom-right,
    // bottom-left): the snapping targets.
    virtual std::vector<platform::graphics::Point> stagePhotoGridLayerPointsOfImageLayerVertex(
        SPXStagePhotoGridView& grid) = 0;
};

// The grid lies over the canvas with the frame (0, 0, canvas size), so its space is the canvas's.
// A handle drag resizes the crop rectangle (edge handles only in free mode), with a 100-point
// minimum, the 16:9 / 9:16 clamp in free mode, the ratio kept otherwise, and 3-point snapping to
// the photo's corners from the seventh update on; while its fit is pending, a drag anywhere
// moves the rectangle. 1.5 s after the last touch the rectangle grows to the largest one of its
// ratio centred in the canvas and the delegate gets both rectangles. Made with create() (the
// recognizers need the grid as their delegate); the editor then sets the canvas view and the
// gesture view that carries the two recognizers. Main thread.
// Tests: tests/editor/SPXStagePhotoGridViewTest.cpp
class SPXStagePhotoGridView : public platform::ui::View,
                              public platform::ui::GestureRecognizerDelegate,
                              public platform::ui::AnimationDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;

    static constexpr CGFloat kMinimumCropSide = 100;
    static constexpr double kFitDelay = 1.5;

    static std::shared_ptr<SPXStagePhotoGridView> create(const Rect& frame);
    explicit SPXStagePhotoGridView(const Rect& frame);
    ~SPXStagePhotoGridView() override;
    std::string className() const override { return "SPXStagePhotoGridView"; }

    // The width / height of a fixed crop mode; nullopt for free (and the unused 3 and 6).
    static std::optional<CGFloat> cropRatioForCropMode(std::int32_t mode);

    // ---- Wiring ----
    void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    std::shared_ptr<platform::ui::View> gestureView() const { return gestures_.view(); }
    void removeGestureView();
    void setGesturesEnabled(bool enabled);
    bool gesturesEnabled() const { return gesturesEnabled_; }
    void setCanvasView(const std::shared_ptr<platform::ui::View>& view) { canvasView_ = view; }
    std::shared_ptr<platform::ui::View> canvasView() const { return canvasView_.lock(); }
    void setDelegate(const std::shared_ptr<SPXStagePhotoGridLayerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStagePhotoGridLayerDelegate> delegate() const { return delegate_.lock(); }

    // ---- State ----
    const Rect& cropRect() const { return cropRect_; }
    void setCropRect(const Rect& rect) { cropRect_ = rect; }
    std::int32_t cropMode() const { return cropMode_; }
    void setCropMode(std::int32_t mode) { cropMode_ = mode; }
    Size cropImageSize() const { return cropImageSize_; }
    void setCropImageSize(Size size) { cropImageSize_ = size; }
    const Rect& initialCropRect() const { return initialCropRect_; }
    const Rect& limitCropRect() const { return limitCropRect_; }
    std::int32_t handlerTouchType() const { return handlerTouchType_; }
    Point currentHandlerTouchPoint() const { return currentHandlerTouchPoint_; }
    CGFloat touchCountFromGestureStarted() const { return touchCountFromGestureStarted_; }
    bool isGestureCompleted() const { return isGestureCompleted_; }

    const std::shared_ptr<platform::ui::ShapeLayer>& coverShapeLayer() const { return coverShapeLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& shapeGridLayer() const { return shapeGridLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& shapeBorderLayer() const { return shapeBorderLayer_; }
    // The handle view of a type 1-8; nullptr otherwise.
    std::shared_ptr<platform::ui::ImageView> handlerView(std::int32_t type) const;
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& handlerPanGesture() const { return handlerPanGesture_; }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& gridPanGesture() const { return gridPanGesture_; }

    // ---- Called by the editor and the stage ----
    // Sets the mode and its rectangle (largest of its ratio centred in the canvas); free mode keeps
    // an existing rectangle unless forced. The caller redraws.
    void updateCropRectWithCropMode_isForce(std::int32_t mode, bool force);
    // Redraws handles, lines, border and cover for cropRect (animated: 0.25 s, ease-out).
    void updateGridViewWithAnimation(bool animated);
    // The rectangle turned a quarter turn with the photo, scaled by s and centred on the view.
    void transformCropRectWithScale(CGFloat scale);
    void updateHandlerTouchType(std::int32_t type);
    void showGrid(bool show);
    // Cancels the pending fit.
    void cancleImageUpdate();
    // A photo gesture ended.
    void updateImage();
    // The user touched the menu area: a pending fit runs now.
    void updateImageImmediately();
    bool isFreeCropRatioChangedWithRatio(CGFloat ratio);
    bool isCropSizeRatioChanged() const;
    CGFloat cropRatioForImageSizeRatioOverLimit() const;

    // ---- Internal operations (public for the tests) ----
    std::int32_t checkHandlerTouchType(Point point) const;
    bool isHandlerTouchedWithHandler_point(const std::shared_ptr<platform::ui::View>& handler, Point point) const;
    Point centerOfHandlerWithType(std::int32_t type) const;
    void setHandlerImage_state(std::int32_t type, int state);
    void updateHandlerCenter();
    Rect getLimitRectWithRatio(CGFloat ratio) const;
    Rect updateCropRect_withTouchPoint(const Rect& rect, Point point) const;
    Rect updateCropRect_withTouchPoint_limitRect(const Rect& rect, Point point, const Rect& limitRect);
    Rect limitCropRectRatioWithCropRect(const Rect& rect) const;
    Rect limitCropRectSizeWithCropRect_limitRect(const Rect& rect, const Rect& limitRect) const;
    static Rect magnetRect_targetPoint(const Rect& rect, Point target);
    static Rect magnetPositionWithRect_targetPoint(const Rect& rect, Point target);
    Rect magnetCropRect_withTouchPoint(const Rect& rect, Point point);
    Rect magnetGridPositionWithCropRect(const Rect& rect);
    static platform::graphics::Path newGridPathWithRect(const Rect& rect);
    void updateImageWithGridView();

    // ---- Recognizer and animation delegates ----
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

private:
    void init();
    void handlePanGesture(platform::ui::PanGestureRecognizer& recognizer);
    void handleGridPanGesture(platform::ui::PanGestureRecognizer& recognizer);
    void scheduleImageUpdate();
    Size canvasSize() const;
    // A point of the canvas view (nullptr: the grid's own space) in the grid's space.
    Point canvasPointInGrid(Point point, const platform::ui::View* from) const;
    void animatePath(const std::shared_ptr<platform::ui::ShapeLayer>& layer, const platform::graphics::Path& path,
                     bool tagged);
    std::vector<Point> imageLayerVertices();

    Rect cropRect_{};
    std::int32_t cropMode_ = SPXStageCropModeFree;
    Size cropImageSize_{};
    Rect initialCropRect_{};
    Rect limitCropRect_{};
    std::int32_t handlerTouchType_ = SPXGridHandlerTypeNone;
    Point currentHandlerTouchPoint_{};
    Point gridGestureStartOrigin_{};
    CGFloat touchCountFromGestureStarted_ = 0;
    bool isGestureCompleted_ = true;
    bool gesturesEnabled_ = true;

    std::shared_ptr<platform::ui::ShapeLayer> coverShapeLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> shapeGridLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> shapeBorderLayer_;
    std::vector<std::shared_ptr<platform::ui::ImageView>> handlers_;  // types 1-8 at index type - 1
    std::shared_ptr<platform::ui::PanGestureRecognizer> handlerPanGesture_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> gridPanGesture_;
    SPXGestureList gestures_;  // carried by the gesture view
    std::weak_ptr<platform::ui::View> canvasView_;
    std::weak_ptr<SPXStagePhotoGridLayerDelegate> delegate_;
};
