/*
 * Draws an outline whose sides are straight until they are bent: a segment holds its end and an
 * optional curve point that the side passes through. Each side offers a middle handle for bending
 * besides the vertex handles, so a handle is known by its tag and its kind together. Taps add
 * straight segments, and a drag moves a vertex or sets a curve point. beginHandleDrag() must find
 * a handle before dragHandle() runs, and dropHandle() ends the drag and may close the outline.
 */
#include "crop/SPXFreeDotCanvas.h"

#include <cmath>

namespace {

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Gives a straight side's middle handle its place; drawing and hit testing both use it, so the
// handle is hit where it is seen.
platform::graphics::Point midPoint(platform::graphics::Point a, platform::graphics::Point b) {
    return {a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f};
}

// Appends segment (a -> b, bent through t when given) to the path, which stands at a.
void addSegment(platform::graphics::Path& path, platform::graphics::Point a, const SPXFreeDotSegment& s) {
    if (s.curvePoint) {
        const auto t = *s.curvePoint;
        // The quadratic curve that passes through t at its middle.
        const platform::graphics::Point c((4 * t.x - a.x - s.end.x) / 2, (4 * t.y - a.y - s.end.y) / 2);
        path.quadCurveTo(s.end, c);
    } else {
        path.lineTo(s.end);
    }
}

}  // namespace

std::shared_ptr<SPXFreeDotCanvas> SPXFreeDotCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXFreeDotCanvas>(frame);
    canvas->buildLayers();
    return canvas;
}

SPXFreeDotCanvas::SPXFreeDotCanvas(const Rect& frame) : SPXFreeOutlineCanvas(frame) {}

// ---- Geometry ----

void SPXFreeDotCanvas::addSegmentPath(Path& path, std::size_t i) const {
    addSegment(path, segmentStart(i), segments_[i]);
}

// Unlike addSegmentPath(), which continues a path already standing at the segment's start, this
// one begins with its own move and can be used alone.
SPXFreeDotCanvas::Path SPXFreeDotCanvas::segmentPath(std::size_t i) const {
    Path path;
    path.moveTo(segmentStart(i));
    addSegment(path, segmentStart(i), segments_[i]);
    return path;
}

bool SPXFreeDotCanvas::isOneStraightSegment() const {
    // A single straight side encloses nothing, while a bent one does together with its chord. An
    // empty outline gives false, so callers that need a segment must check for that separately.
    return segments_.size() == 1 && !segments_[0].curvePoint;
}

void SPXFreeDotCanvas::offsetSegments(float dx, float dy) {
    for (auto& seg : segments_) {
        seg.end = Point(seg.end.x + dx, seg.end.y + dy);
        // The curve point is an absolute position, so it has to move with the ends or the bend
        // would change shape. Straight sides stay without one.
        if (seg.curvePoint) seg.curvePoint = Point(seg.curvePoint->x + dx, seg.curvePoint->y + dy);
    }
}

void SPXFreeDotCanvas::clearSegments() {
    // The dragged handle refers to a segment by index, so it is dropped together with the list.
    dragged_.reset();
    segments_.clear();
}

// ---- Handles and hits ----

void SPXFreeDotCanvas::addSegmentHandles() {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& seg = segments_[i];
        addHandle(seg.curvePoint.value_or(midPoint(segmentStart(i), seg.end)), false, int(i));
        if (hasEndHandle(i)) addHandle(seg.end, true, int(i));
    }
}

bool SPXFreeDotCanvas::isDraggedHandle(int tag, bool isVertex) const {
    // The middle and the end of a segment share the same tag; only the kind separates them.
    return dragged_ && dragged_->tag == tag && dragged_->isVertex == isVertex;
}

std::optional<SPXFreeDotCanvas::Hit> SPXFreeDotCanvas::layerAtPoint(Point p) const {
    if (!startPoint_) return std::nullopt;
    std::optional<Hit> best;
    double nearest = 99999;
    auto consider = [&](Point position, Hit hit) {
        // Vertices have the larger reach, 26 against 20 at zoom 1 and 13 against 10 at zoom 2, but
        // the nearest handle still wins: a touch 24 from a vertex and 15 from a middle handle
        // takes the middle.
        const double half = (hit.isVertex ? 26 : 20) / zoomScale_;
        if (std::fabs(p.x - position.x) > half || std::fabs(p.y - position.y) > half) return;
        const double d = distance(p, position);
        if (d < nearest) {
            nearest = d;
            best = hit;
        }
    };
    if (hasStartHandle()) consider(*startPoint_, Hit{-1, true});
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& seg = segments_[i];
        consider(seg.curvePoint.value_or(midPoint(segmentStart(i), seg.end)), Hit{int(i), false});
        if (hasEndHandle(i)) consider(seg.end, Hit{int(i), true});
    }
    return best;
}

// ---- Taps ----

void SPXFreeDotCanvas::handleTap(Point t) {
    if (!isEditing_) return;
    const auto hit = layerAtPoint(t);
    const bool onStart = hit && hit->isVertex && hit->tag == -1;
    // A tap on a middle handle or on another vertex adds no point; those handles are there for
    // dragging.
    if (hit && !onStart) return;
    if (onStart && isOneStraightSegment()) return;  // two points never close
    // Records the outline before it changes, and only after the taps that do nothing have
    // returned.
    pushHistory();
    reportClearEnabled(true);
    const Point p = getFitPoint(t);
    if (!startPoint_) {
        isEditing_ = true;
        startPoint_ = p;
        applyPaths();
        return;
    }
    // One bent segment is enough here: the straight side added back to the start closes it into an
    // area.
    if (onStart && !segments_.empty()) {
        segments_.push_back(SPXFreeDotSegment{*startPoint_, std::nullopt});
        closeOutline();
        return;
    }
    segments_.push_back(SPXFreeDotSegment{p, std::nullopt});
    if (distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    applyPaths();
    // With one straight segment the blink is left as it is, since the outline could not close
    // there.
    if (!isOneStraightSegment()) blinkStartAnimation(isCloseByStartPoint(p));
}

// ---- Drags ----

bool SPXFreeDotCanvas::isStatPoint(Point p, const Hit& handle) {
    if (segments_.empty() || !startPoint_) return false;
    // The start handle is measured against the last end, other handles against the start point.
    const Point target = handle.tag == -1 ? segments_.back().end : *startPoint_;
    const double r = 10 / zoomScale_;
    if (!(target.x - r < p.x && p.x < target.x + r && target.y - r < p.y && p.y < target.y + r)) return false;
    // Snaps a dropped start point onto the last end, so this belongs at the end of a drag and not
    // in dragHandle(). For other handles the value stays the same.
    startPoint_ = target;
    return true;
}

bool SPXFreeDotCanvas::beginHandleDrag(Point location) {
    dragged_ = layerAtPoint(location);
    return dragged_.has_value();
}

void SPXFreeDotCanvas::dragHandle(Point p) {
    if (dragged_->isVertex) {
        moveVertex(dragged_->tag, p);
        if (startPoint_ && distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    } else if (dragged_->tag >= 0 && std::size_t(dragged_->tag) < segments_.size()) {
        // The first drag of a middle handle turns a straight side into a curve, which then passes
        // through the finger's position.
        segments_[std::size_t(dragged_->tag)].curvePoint = p;
    }
    applyPaths();
    // Bending a side moves neither end of the outline, so the blink is not touched.
    if (dragged_->isVertex && isEditing_ && !isOneStraightSegment()) {
        // Moving either end of the open outline tests whether the ends meet; any other
        // point stops the pulse.
        const int last = int(segments_.size()) - 1;
        if (dragged_->tag == -1)
            blinkStartAnimation(isCloseByStartPoint(segments_.empty() ? p : segments_.back().end));
        else if (dragged_->tag == last)
            blinkStartAnimation(isCloseByStartPoint(p));
        else
            blinkStartAnimation(false);
    }
    // A closed outline reports its area at every move, not just at the drop.
    if (!isEditing_) reportArea();
}

void SPXFreeDotCanvas::dropHandle(Point p) {
    if (dragged_) {
        const Hit handle = *dragged_;
        const std::size_t n = segments_.size();
        // Merging the ends adds no side, so two straight segments would fold onto one line. Three
        // segments are enough, or two when at least one is bent.
        const bool bentEnough = n >= 3 || (n >= 1 && segments_[0].curvePoint) || (n >= 2 && segments_[1].curvePoint);
        const bool endsOutline = handle.tag == -1 || std::size_t(handle.tag) + 1 == n;
        // isStatPoint() stands last because it can move the start point, which must not happen
        // when another condition fails.
        if (n >= 2 && bentEnough && handle.isVertex && endsOutline && isEditing_ && isStatPoint(p, handle)) {
            // Dropped on the other end: the outline closes without a new segment.
            if (handle.tag == -1) {
                lastEndIsVertex_ = true;
            } else {
                lastEndIsVertex_ = false;
                segments_.back().end = *startPoint_;
            }
            // Cleared before closeOutline(), so the outline closes with no handle marked as
            // dragged.
            dragged_.reset();
            closeOutline();
        }
    }
    // Ends the drag when the drop did not close the outline.
    dragged_.reset();
}

// ---- History ----

std::shared_ptr<SPXFreeOutlineHistory> SPXFreeDotCanvas::makeHistoryRecord() const {
    auto record = std::make_shared<SPXFreeDotHistory>();
    // Copies the whole list, curve points included, so later edits do not reach the record.
    record->segments = segments_;
    return record;
}

void SPXFreeDotCanvas::restoreSegments(const SPXFreeOutlineHistory& record) {
    // The cast is unchecked, so the record must be one made by this kind of canvas.
    segments_ = static_cast<const SPXFreeDotHistory&>(record).segments;
}

std::shared_ptr<SPXFreeDotHistory> SPXFreeDotCanvas::getCurrentMetaInfo() {
    // Asking for the meta info also adds an undo record; the returned object is the one held in
    // the history, so changing it changes that step.
    pushHistory();
    return std::static_pointer_cast<SPXFreeDotHistory>(histories_.back());
}

void SPXFreeDotCanvas::updateMetaInfo(const std::shared_ptr<SPXFreeDotHistory>& record) { restoreMetaInfo(record); }

// ---- The delegate ----

void SPXFreeDotCanvas::reportCropLayer(const MaskPtr& layer) {
    // Without a delegate the outline keeps working and the report is skipped.
    if (auto d = delegate()) d->freeDotCanvas_didTouchEndedWithCropLayer(this, layer);
}

void SPXFreeDotCanvas::reportUndoEnabled(bool enable) {
    if (auto d = delegate()) d->freeDotCanvas_enableUndoButton(this, enable);
}

void SPXFreeDotCanvas::reportClearEnabled(bool enable) {
    if (auto d = delegate()) d->freeDotCanvas_enableClearButton(this, enable);
}
