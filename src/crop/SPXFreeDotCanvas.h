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
// there, the start handle blinks. What it shares with the curve canvas lives in
// SPXFreeOutlineCanvas.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "crop/SPXFreeOutlineCanvas.h"

class SPXFreeDotCanvas;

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
struct SPXFreeDotHistory : public SPXFreeOutlineHistory {
    std::vector<SPXFreeDotSegment> segments;
    std::string className() const override { return "SPXFreeDotHistory"; }
};

class SPXFreeDotCanvas : public SPXFreeOutlineCanvas {
public:
    // What a hit names: -1 the start point, i the end (vertex) or the middle of segment i.
    struct Hit {
        int tag = -1;
        bool isVertex = true;
    };

    static std::shared_ptr<SPXFreeDotCanvas> create(const Rect& frame);
    // Use create(): the layers are added once the canvas is owned.
    explicit SPXFreeDotCanvas(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXFreeDotCanvasDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- The outline ----
    const std::vector<SPXFreeDotSegment>& segments() const { return segments_; }
    // The start and end of segment i and its drawn path.
    using SPXFreeOutlineCanvas::segmentStart;
    Path segmentPath(std::size_t i) const;

    // ---- History ----
    std::shared_ptr<SPXFreeDotHistory> getCurrentMetaInfo();
    void updateMetaInfo(const std::shared_ptr<SPXFreeDotHistory>& record);

    // ---- Gestures (also driven by touches) ----
    void handleTap(Point location) override;
    std::optional<Hit> layerAtPoint(Point point) const;
    bool isMovingCropArea() const { return isMovingCropArea_; }

protected:
    std::size_t segmentCount() const override { return segments_.size(); }
    Point segmentEnd(std::size_t i) const override { return segments_[i].end; }
    void setSegmentEnd(std::size_t i, Point point) override { segments_[i].end = point; }
    void addSegmentPath(Path& path, std::size_t i) const override;
    void offsetSegments(float dx, float dy) override;
    void clearSegments() override;
    bool isLastEndCloseable() const override { return !segments_.empty() && !isOneStraightSegment(); }
    void addSegmentHandles() override;
    bool isDraggedHandle(int tag, bool isVertex) const override;
    bool beginHandleDrag(Point location) override;
    bool isDraggingHandle() const override { return dragged_.has_value(); }
    void dragHandle(Point point) override;
    void dropHandle(Point point) override;
    std::shared_ptr<SPXFreeOutlineHistory> makeHistoryRecord() const override;
    void restoreSegments(const SPXFreeOutlineHistory& record) override;
    void reportCropLayer(const MaskPtr& layer) override;
    void reportUndoEnabled(bool enable) override;
    void reportClearEnabled(bool enable) override;

private:
    bool isOneStraightSegment() const;
    bool isStatPoint(Point point, const Hit& handle);
    std::shared_ptr<SPXFreeDotCanvasDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeDotCanvasDelegate> delegate_;
    std::vector<SPXFreeDotSegment> segments_;
    std::optional<Hit> dragged_;
};
