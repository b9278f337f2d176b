// SPXFreeOutlineCanvas: what the point-by-point canvases of the free-form crop editor (the polygon
// canvas SPXFreeDotCanvas and the curve canvas SPXFreeCurveDotCanvas) share. The outline starts at
// a start point and runs through segments, each ending at a point of its own; the subclass says
// what a segment is and how it is drawn. This class keeps the start point, the open/closed state,
// the crop line, the handles, the magnifier, the start handle's blinking, the undo records, the
// masking of the photo and the touches, which it turns into taps and drags for the subclass.
// Sizes that must look alike at any zoom (hit squares, closing distances, handles, lines) are
// divided by the zoom the editor hands in.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "crop/SPXFreeDrawCanvas.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

class SPXButtonLayer;
class SPXOutlineMagnifier;
namespace platform::ui {
class ShapeLayer;
}

// What every undo record of an outline keeps; the subclass's record adds its segments.
struct SPXFreeOutlineHistory : public platform::foundation::Object {
    std::optional<platform::graphics::Point> startPoint;
    bool isEditing = true;
    bool isStartCheckCompleted = false;
};

class SPXFreeOutlineCanvas : public platform::ui::View {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Path = platform::graphics::Path;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using MaskPtr = std::shared_ptr<SPXfreeDrawMaskLayer>;
    static constexpr std::size_t kMaxHistory = 30;

    explicit SPXFreeOutlineCanvas(const Rect& frame);

    void setFitRect(const Rect& rect) { fitRect_ = rect; }
    void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    // The first call builds the magnifier from the fit rectangle and the photo as they are then.
    void changeViewBounds(const Rect& rect);
    void setZoomScale_isEnd(CGFloat zoom, bool isEnd);
    CGFloat zoomScale() const { return zoomScale_; }

    // ---- The outline ----
    const std::optional<Point>& startPoint() const { return startPoint_; }
    bool isEditing() const { return isEditing_; }
    bool isClearButtonEnable() const { return startPoint_.has_value(); }
    // The outline, closed back to the start also while open.
    Path getMaskPath() const;
    // Nil while the outline is open.
    MaskPtr getMaskLayer() const;
    void turnOnMasking();
    void turnOffMasking();

    // ---- History ----
    void pushHistory();
    void popHistory();
    bool isUndoEnable() const { return !histories_.empty(); }
    std::size_t historyCount() const { return histories_.size(); }
    void clearCanvas();
    const std::optional<SPXFreeDrawEditState>& editState() const { return editState_; }
    void setEditState(std::optional<SPXFreeDrawEditState> state) { editState_ = state; }

    // ---- Gestures (also driven by touches) ----
    virtual void handleTap(Point location) = 0;
    // 1 begin, 2 move, 3 end.
    void handlePan(int state, Point location, Point previous);
    bool isPanGesture() const { return isPanGesture_; }
    const std::vector<std::shared_ptr<SPXButtonLayer>>& handles() const { return handles_; }
    // The outline at rest, in the outline colour; the segments a drag is moving (all of them
    // while the closed outline moves as a whole), in the control-line colour.
    const std::shared_ptr<platform::ui::ShapeLayer>& cropLayer() const { return cropLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& controlLayer() const { return controlLayer_; }
    // Nil until the first changeViewBounds.
    SPXOutlineMagnifier* magnifier() const { return magnifier_.get(); }
    // The start handle (and its twin) pulse while the outline may close there.
    bool isBlinking() const { return isBlinking_; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

protected:
    // ---- What the subclass says about its segments ----
    virtual std::size_t segmentCount() const = 0;
    virtual Point segmentEnd(std::size_t i) const = 0;
    virtual void setSegmentEnd(std::size_t i, Point point) = 0;
    // Appends segment i to the path, which stands at its start.
    virtual void addSegmentPath(Path& path, std::size_t i) const = 0;
    // Moves every segment (the start point is moved already).
    virtual void offsetSegments(float dx, float dy) = 0;
    // Drops the segments and the dragged handle.
    virtual void clearSegments() = 0;
    // Whether the open outline's last end may blink the start handle (after a zoom or an undo).
    virtual bool isLastEndCloseable() const = 0;
    // Adds the handles after the start handle through addHandle().
    virtual void addSegmentHandles() = 0;
    // Whether the handle (tag, vertex or middle) is the one being dragged.
    virtual bool isDraggedHandle(int tag, bool isVertex) const = 0;
    // Whether the drag under way moves segment i: the dragged middle's segment, or the two
    // segments that meet at the dragged point (on a closed outline the last and the first meet
    // at the start).
    virtual bool isMovingSegment(std::size_t i) const;

    // ---- Drags: a pan begins on a handle, moves it and drops it ----
    // Picks the handle under the point; false when none.
    virtual bool beginHandleDrag(Point location) = 0;
    virtual bool isDraggingHandle() const = 0;
    virtual void dragHandle(Point point) = 0;
    // The end of the drag (also of none): may close the outline, forgets the dragged handle.
    virtual void dropHandle(Point point) = 0;

    // ---- Undo records ----
    // A new record of the subclass's kind holding its segments (the rest is filled here).
    virtual std::shared_ptr<SPXFreeOutlineHistory> makeHistoryRecord() const = 0;
    virtual void restoreSegments(const SPXFreeOutlineHistory& record) = 0;
    // Keeps a record of an earlier crop and restores it as the last undo step would.
    void restoreMetaInfo(const std::shared_ptr<SPXFreeOutlineHistory>& record);

    // ---- The delegate ----
    virtual void reportCropLayer(const MaskPtr& layer) = 0;
    virtual void reportUndoEnabled(bool enable) = 0;
    virtual void reportClearEnabled(bool enable) = 0;
    // Told just before a closed outline reports its area.
    virtual void outlineWillReportClose() {}

    void buildLayers();
    Point getFitPoint(Point point) const;
    Point segmentStart(std::size_t i) const;
    bool hasStartHandle() const;
    bool hasEndHandle(std::size_t i) const;
    // A handle of side 32 (a point) or 8 (a segment's middle) at the position.
    void addHandle(Point position, bool isVertex, int tag);
    // The point being added or moved (one of segment i's ends, or the start point for -1).
    void moveVertex(int tag, Point point);
    // The open outline may close at the start point from here (within 100 / zoom).
    bool isCloseByStartPoint(Point point) const;
    void blinkStartAnimation(bool on);
    void closeOutline();
    void applyPaths();
    void layoutHandles();
    void reportArea();
    void scrollEnable(bool enabled);

    ImagePtr originalImage_;
    Rect fitRect_;
    CGFloat zoomScale_ = 1;
    std::optional<Point> startPoint_;
    bool isEditing_ = true;
    bool isStartCheckCompleted_ = false;
    // Closed by dropping the start point on the last one: the last end handle is the vertex there.
    bool lastEndIsVertex_ = false;
    bool isPanGesture_ = false;
    bool isMovingCropArea_ = false;
    std::vector<std::shared_ptr<SPXFreeOutlineHistory>> histories_;

private:
    void applyBlink();
    void addHandle(Point position, bool isVertex, bool isStart, int tag, std::shared_ptr<SPXButtonLayer> reused);

    Point touchDown_;
    bool touchMovedFar_ = false;
    bool multipleTouches_ = false;
    std::optional<SPXFreeDrawEditState> editState_;
    std::shared_ptr<platform::ui::ShapeLayer> cropLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> controlLayer_;
    std::vector<std::shared_ptr<SPXButtonLayer>> handles_;
    std::shared_ptr<SPXOutlineMagnifier> magnifier_;
    bool isBlinking_ = false;
};
