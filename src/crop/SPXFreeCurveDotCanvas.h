// SPXFreeCurveDotCanvas: the curve canvas of the free-form crop editor. The user taps points; the
// canvas joins them with cubic curves that pass smoothly through every point: the tangent at an
// inner point lies along the bisector of its two chords and each control point sits at weight / 2
// of its chord from its point, less for sharp turns (none at a full reversal). One curve weight
// (0 to 1, 0.67 by default, set from a slider position) shapes every segment. The outline closes
// by a tap on the start point (two or more segments) or by dropping the last or the start point
// within 10 / zoom of the other (three or more); every point can be dragged, a closed outline
// also as a whole from inside. Every change is one undo step (30 at most); a record also keeps
// the weight and is the meta info of a re-crop.
// While a handle is dragged, a magnifier in a top corner of the visible area shows the area under
// the finger. While the open outline's last point lies near enough the start point to close
// there, the start handle blinks. What it shares with the polygon canvas lives in
// SPXFreeOutlineCanvas.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "crop/SPXFreeOutlineCanvas.h"

class SPXFreeCurveDotCanvas;

class SPXFreeCurveDotCanvasDelegate {
public:
    virtual ~SPXFreeCurveDotCanvasDelegate() = default;
    // The outline has just closed.
    virtual void freeCurveDotCanvasWillTouchEnd(SPXFreeCurveDotCanvas* canvas) = 0;
    virtual void freeCurveDotCanvas_didTouchEndedWithCropLayer(SPXFreeCurveDotCanvas* canvas,
                                                               const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) = 0;
    virtual void freeCurveDotCanvas_enableUndoButton(SPXFreeCurveDotCanvas* canvas, bool enable) = 0;
    virtual void freeCurveDotCanvas_enableClearButton(SPXFreeCurveDotCanvas* canvas, bool enable) = 0;
};

// One undo step and the meta info of a curve outline: the points and the weight in force.
struct SPXFreeCurveDotHistory : public SPXFreeOutlineHistory {
    std::vector<platform::graphics::Point> ends;
    float slopeWeight = 0.67f;
    std::string className() const override { return "SPXFreeCurveDotHistory"; }
};

class SPXFreeCurveDotCanvas : public SPXFreeOutlineCanvas {
public:
    static std::shared_ptr<SPXFreeCurveDotCanvas> create(const Rect& frame);
    // Use create(): the layers are added once the canvas is owned.
    explicit SPXFreeCurveDotCanvas(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXFreeCurveDotCanvasDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Weight ----
    float curveWeight() const { return curveWeight_; }
    // Takes a slider position (0 to 1) and redraws.
    void setCurveWeight(float sliderValue);
    static float weightValueFromSlider(float v);
    static float sliderValueFromWeight(float w);
    // The two control points of segment i as drawn (its start and end when they coincide).
    std::pair<Point, Point> controlPoints(std::size_t i) const;

    // ---- The outline ----
    // The end of every segment; a closed outline's last one is the start point.
    const std::vector<Point>& ends() const { return ends_; }

    // ---- History ----
    std::shared_ptr<SPXFreeCurveDotHistory> getCurrentMetaInfo();
    void updateMetaInfo(const std::shared_ptr<SPXFreeCurveDotHistory>& record);

    // ---- Gestures ----
    void handleTap(Point location) override;
    // The tag of the handle hit: -1 the start point, i the end of segment i.
    std::optional<int> layerAtPoint(Point point) const;

protected:
    std::size_t segmentCount() const override { return ends_.size(); }
    Point segmentEnd(std::size_t i) const override { return ends_[i]; }
    void setSegmentEnd(std::size_t i, Point point) override { ends_[i] = point; }
    void addSegmentPath(Path& path, std::size_t i) const override;
    void offsetSegments(float dx, float dy) override;
    void clearSegments() override;
    bool isLastEndCloseable() const override { return !ends_.empty(); }
    void addSegmentHandles() override;
    bool isDraggedHandle(int tag, bool isVertex) const override;
    // A point's drag bends the two segments that meet there and, through their tangents, the one
    // before and the one after: segments k - 1 to k + 2, around the end on a closed outline.
    bool isMovingSegment(std::size_t i) const override;
    bool beginHandleDrag(Point location) override;
    bool isDraggingHandle() const override { return dragged_.has_value(); }
    void dragHandle(Point point) override;
    void dropHandle(Point point) override;
    std::shared_ptr<SPXFreeOutlineHistory> makeHistoryRecord() const override;
    void restoreSegments(const SPXFreeOutlineHistory& record) override;
    void reportCropLayer(const MaskPtr& layer) override;
    void reportUndoEnabled(bool enable) override;
    void reportClearEnabled(bool enable) override;
    void outlineWillReportClose() override;

private:
    using SPXFreeOutlineCanvas::isCloseByStartPoint;
    // A dropped end within 10 / zoom of the other end (the start point snaps onto the last one).
    bool isCloseByStartPoint(Point point, int tag);
    std::shared_ptr<SPXFreeCurveDotCanvasDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeCurveDotCanvasDelegate> delegate_;
    float curveWeight_ = 0.67f;
    std::vector<Point> ends_;
    std::optional<int> dragged_;
};
