// SPXFreeDotCanvas: the polygon canvas of the free-form crop editor. The user taps points one
// after another; the canvas joins them into segments, each with a handle at its end and a small
// mid handle. Dragging a mid handle bends its segment into a quadratic curve through the finger
// (control point C = (4T - A - B) / 2 for the curve point T between A and B); dragging a point
// moves it with its two segments. The outline closes by a tap on the start handle (not while it
// is one straight segment: two points never close) or by dropping the first or the last point
// within 10 / zoom of the other; a closed outline can be dragged as a whole from inside. Every
// change is one undo step (30 at most); a history record is also the meta info of a re-crop.
// Sizes that must look alike at any zoom (hit squares, closing distances, handles, lines) are
// divided by the zoom the editor hands in.
// While a handle is dragged, a magnifier in a top corner of the visible area shows the area under
// the finger. While the open outline's last point lies near enough the start point to close
// there, the start handle blinks.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "editor/crop/SPXFreeDrawCanvas.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

class SPXButtonLayer;
class SPXOutlineMagnifier;
class SPXFreeDotCanvas;
namespace platform::ui {
class ShapeLayer;
}

// The editor: told of the closed area (nil while open) and of Undo's and Clear all's state.
class SPXFreeDotCanvasDelegate {
public:
    virtual ~SPXFreeDotCanvasDelegate() = default;
    virtual void freeDotCanvas_didTouchEndedWithCropLayer(SPXFreeDotCanvas* canvas,
                                                          const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) = 0;
    virtual void freeDotCanvas_enableUndoButton(SPXFreeDotCanvas* canvas, bool enable) = 0;
    virtual void freeDotCanvas_enableClearButton(SPXFreeDotCanvas* canvas, bool enable) = 0;
};

// One segment: from the previous segment's end (or the start point) to `end`, straight, or bent
// through `curvePoint`.
struct SPXFreeDotSegment {
    platform::graphics::Point end;
    std::optional<platform::graphics::Point> curvePoint;
};

// One undo step and the meta info of a polygon outline.
struct SPXFreeDotHistory : public platform::foundation::Object {
    std::optional<platform::graphics::Point> startPoint;
    std::vector<SPXFreeDotSegment> segments;
    bool isEditing = true;
    bool isStartCheckCompleted = false;
    std::string className() const override { return "SPXFreeDotHistory"; }
};

class SPXFreeDotCanvas : public platform::ui::View {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Path = platform::graphics::Path;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using MaskPtr = std::shared_ptr<SPXfreeDrawMaskLayer>;
    static constexpr std::size_t kMaxHistory = 30;
    // What a hit names: -1 the start point, i the end (vertex) or the middle of segment i.
    struct Hit {
        int tag = -1;
        bool isVertex = true;
    };

    static std::shared_ptr<SPXFreeDotCanvas> create(const Rect& frame);
    // Use create(): the layers are added once the canvas is owned.
    explicit SPXFreeDotCanvas(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXFreeDotCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFitRect(const Rect& rect) { fitRect_ = rect; }
    void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    // The first call builds the magnifier from the fit rectangle and the photo as they are then.
    void changeViewBounds(const Rect& rect);
    void setZoomScale_isEnd(CGFloat zoom, bool isEnd);
    CGFloat zoomScale() const { return zoomScale_; }

    // ---- The outline ----
    const std::optional<Point>& startPoint() const { return startPoint_; }
    const std::vector<SPXFreeDotSegment>& segments() const { return segments_; }
    bool isEditing() const { return isEditing_; }
    bool isClearButtonEnable() const { return startPoint_.has_value(); }
    // The outline, closed back to the start also while open.
    Path getMaskPath() const;
    // Nil while the outline is open.
    MaskPtr getMaskLayer() const;
    void turnOnMasking();
    void turnOffMasking();
    // The start and end of segment i and its drawn path.
    Point segmentStart(std::size_t i) const;
    Path segmentPath(std::size_t i) const;

    // ---- History ----
    void pushHistory();
    void popHistory();
    bool isUndoEnable() const { return !histories_.empty(); }
    std::size_t historyCount() const { return histories_.size(); }
    void clearCanvas();
    std::shared_ptr<SPXFreeDotHistory> getCurrentMetaInfo();
    void updateMetaInfo(const std::shared_ptr<SPXFreeDotHistory>& record);
    const std::optional<SPXFreeDrawEditState>& editState() const { return editState_; }
    void setEditState(std::optional<SPXFreeDrawEditState> state) { editState_ = state; }

    // ---- Gestures (also driven by touches) ----
    void handleTap(Point location);
    // 1 begin, 2 move, 3 end.
    void handlePan(int state, Point location, Point previous);
    std::optional<Hit> layerAtPoint(Point point) const;
    bool isPanGesture() const { return isPanGesture_; }
    bool isMovingCropArea() const { return isMovingCropArea_; }
    // The handles as shown: the start handle (when shown) and, per segment, its mid handle and its
    // end handle (when shown).
    const std::vector<std::shared_ptr<SPXButtonLayer>>& handles() const { return handles_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& cropLayer() const { return cropLayer_; }
    // Nil until the first changeViewBounds.
    SPXOutlineMagnifier* magnifier() const { return magnifier_.get(); }
    // The start handle (and its twin) pulse while the outline may close there.
    bool isBlinking() const { return isBlinking_; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void buildLayers();
    Point getFitPoint(Point point) const;
    bool hasStartHandle() const;
    bool hasEndHandle(std::size_t i) const;
    bool isOneStraightSegment() const;
    bool isStatPoint(Point point, const Hit& handle);
    void moveVertex(int tag, Point point);
    void closeOutline();
    void applyPaths();
    void layoutHandles();
    void reportArea();
    void scrollEnable(bool enabled);
    bool isCloseByStartPoint(Point point) const;
    void blinkStartAnimation(bool on);
    void applyBlink();
    void updateMagnifierMask();
    std::shared_ptr<SPXFreeDotCanvasDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeDotCanvasDelegate> delegate_;
    ImagePtr originalImage_;
    Rect fitRect_;
    CGFloat zoomScale_ = 1;
    std::optional<Point> startPoint_;
    std::vector<SPXFreeDotSegment> segments_;
    bool isEditing_ = true;
    bool isStartCheckCompleted_ = false;
    // Closed by dropping the start point on the last one: the last end handle is the vertex there.
    bool lastEndIsVertex_ = false;
    bool isPanGesture_ = false;
    bool isMovingCropArea_ = false;
    std::optional<Hit> dragged_;
    Point touchDown_;
    bool touchMovedFar_ = false;
    bool multipleTouches_ = false;
    std::vector<std::shared_ptr<SPXFreeDotHistory>> histories_;
    std::optional<SPXFreeDrawEditState> editState_;
    std::shared_ptr<platform::ui::ShapeLayer> cropLayer_;
    std::vector<std::shared_ptr<SPXButtonLayer>> handles_;
    std::shared_ptr<SPXOutlineMagnifier> magnifier_;
    bool isBlinking_ = false;
};
