// SPXFreeDrawCanvas: the lasso canvas of the free-form crop editor. The user outlines an area of
// the photo with one finger; each stroke is smoothed into cubic segments (a segment for every
// three accepted points, joined at midpoints) and, when it ends, either closes or is dropped.
// A stroke may close once it has been farther than 50 / zoom from its start; it closes when it
// ends within 100 / zoom of its start, or when its start and its end both lie inside closed
// outlines (which joins the new outline to the area). The area is the union of the closed
// outlines, reported to the delegate as an SPXfreeDrawMaskLayer (nil while none is closed).
// Every closed outline can be undone, 30 steps at most; a history record (the list of closed
// outlines) is also the canvas's meta info for a later re-crop.
//
// While a stroke is drawn, a magnifier (100 screen points, in the top left or top right corner of
// the visible area) shows the photo and the stroke under the finger; it jumps to the other corner
// when the finger comes near it.
// Sizes that must look alike at any zoom (thresholds, line widths) are divided by the zoom the
// editor hands in; during a pinch they follow only steps of 1.5 times while zooming in, and catch
// up when the pinch ends. Events with two or more fingers never draw (they scroll the photo).
// Main thread.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <optional>

#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Layer;
class ShapeLayer;
}  // namespace platform::ui
class SPXFreeDrawCanvas;
class SPXfreeDrawMaskLayer;

// The editor: told of every change of the area and of whether Undo has something to undo.
class SPXFreeDrawCanvasDelegate {
public:
    virtual ~SPXFreeDrawCanvasDelegate() = default;
    virtual void freeDrawCanvas_didTouchEndedWithCropLayer(SPXFreeDrawCanvas* canvas,
                                                           const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) = 0;
    virtual void freeDrawCanvas_enableUndoButton(SPXFreeDrawCanvas* canvas, bool enable) = 0;
};

// One undo step and the meta info of a drawn outline: the closed outlines at that time.
struct SPXFreeDrawHistory : public platform::foundation::Object {
    std::vector<platform::graphics::Path> paths;
    std::string className() const override { return "SPXFreeDrawHistory"; }
};

// The screen's zoom and scroll offset kept per mode of the editor; the canvas only holds it.
struct SPXFreeDrawEditState {
    platform::graphics::Point contentOffset;
    float zoomScale = 1;
};

class SPXFreeDrawCanvas : public platform::ui::View {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Path = platform::graphics::Path;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using MaskPtr = std::shared_ptr<SPXfreeDrawMaskLayer>;
    static constexpr std::size_t kMaxHistory = 30;

    static std::shared_ptr<SPXFreeDrawCanvas> create(const Rect& frame);
    // Use create(): the layers and the photo view are added once the canvas is owned.
    explicit SPXFreeDrawCanvas(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXFreeDrawCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFitRect(const Rect& rect) { fitRect_ = rect; }
    const Rect& fitRect() const { return fitRect_; }
    void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    // The displayed photo rectangle in canvas points: the photo shown inside the closed area.
    void changeViewBounds(const Rect& rect);
    void setZoomScale_isEnd(CGFloat zoom, bool isEnd);
    CGFloat zoomScale() const { return zoomScale_; }

    // The union of the closed outlines as a mask; nil while none is closed. Rebuilds drawPath
    // as the combined path of the outlines.
    MaskPtr getMaskLayer();
    // Long-press preview: the canvas hides and its superview is masked by the area.
    void turnOnMasking();
    void turnOffMasking();

    void pushHistory();
    void popHistory();
    bool isUndoEnable() const { return !freeDrawHistories_.empty(); }
    std::size_t historyCount() const { return freeDrawHistories_.size(); }
    void clearCanvas();
    void clearCurrentCanvas();
    // A record of the outlines (also one more, unchanged, undo step).
    std::shared_ptr<SPXFreeDrawHistory> getCurrentMetaInfo();
    // The record's outlines become the canvas's outlines.
    void updateMetaInfo(const std::shared_ptr<SPXFreeDrawHistory>& record);

    bool isEditing() const { return isEditing_; }
    bool isStartCheckCompleted() const { return isStartCheckCompleted_; }
    const std::optional<SPXFreeDrawEditState>& editState() const { return editState_; }
    void setEditState(std::optional<SPXFreeDrawEditState> state) { editState_ = state; }
    const Path& drawPath() const { return drawPath_; }
    const Path& closePath() const { return closePath_; }
    const std::vector<Path>& drawPathList() const { return drawPathList_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& cropLayer() const { return cropLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& cropBackupLayer() const { return cropBackupLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& closePathLayer() const { return closePathLayer_; }
    const std::shared_ptr<platform::ui::ImageView>& cropBackupView() const { return cropBackupView_; }
    // The magnifier; nil until the first changeViewBounds.
    const std::shared_ptr<platform::ui::Layer>& scaleViewLayer() const { return scaleViewLayer_; }
    const std::shared_ptr<platform::ui::Layer>& scaleContentLayer() const { return scaleContentLayer_; }
    // Puts p in the magnifier's centre and moves the magnifier away from p when p comes near it.
    void moveToScaleLayerWithPoint(Point p);
    void checkScaleViewPosition(Point p);

    // The point clamped into the fit rectangle.
    Point getFitPoint(Point point) const;
    bool isStartCheckCompleted(Point point) const;
    bool isStatPoint(Point point) const;
    bool containsPoint(Point point) const;

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void buildLayers();
    void addTouchPoint_previousPoint(Point point, Point previous);
    void showClosedArea();
    void setSuperviewGesturesEnabled(bool enabled);
    MaskPtr makeMaskLayer() const;
    std::shared_ptr<SPXFreeDrawCanvasDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeDrawCanvasDelegate> delegate_;
    ImagePtr originalImage_;
    Rect fitRect_;
    CGFloat zoomScale_ = 1;
    Point startPoint_;
    unsigned control_ = 0;
    std::array<Point, 5> revisePts_{};
    Path drawPath_;
    Path closePath_;
    std::vector<Path> drawPathList_;
    std::vector<std::vector<Path>> freeDrawHistories_;
    std::optional<SPXFreeDrawEditState> editState_;
    bool isEditing_ = true;
    bool isStartCheckCompleted_ = false;
    // A second finger came down during the current stroke.
    bool isMultipleTouches_ = false;
    std::shared_ptr<platform::ui::ShapeLayer> cropBackupLayer_;
    std::shared_ptr<platform::ui::ImageView> cropBackupView_;
    std::shared_ptr<platform::ui::ShapeLayer> cropLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> closePathLayer_;
    void buildMagnifier();
    void showMagnifier(Point p);
    CGFloat scrollOffsetX_ = 0;
    std::shared_ptr<platform::ui::Layer> scaleViewLayer_;
    std::shared_ptr<platform::ui::Layer> scaleContentLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> scaleCropBackupLayer_;
    std::shared_ptr<platform::ui::Layer> scaleCropBackupViewLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> scaleCropLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> scaleClosePathLayer_;
    std::shared_ptr<platform::ui::Layer> positionTargetLayer_;
    platform::ui::ContentsGravity photoGravity_ = platform::ui::ContentsGravity::ResizeAspect;
};
