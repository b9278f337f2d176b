/*
 * Keeps the outline as an inherited start point plus a list of segment ends, and derives the
 * control points from them whenever they are needed, so moving a point or changing the weight
 * needs no other update. Taps append ends and drags move them; once the outline is closed, changes
 * made by a drag or the weight also report the area. A drag must run in order: beginHandleDrag()
 * picks the handle, dragHandle() relies on that choice, dropHandle() clears it and may close the
 * outline.
 */
#include "crop/SPXFreeCurveDotCanvas.h"

#include <cmath>
#include <numbers>

namespace {

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

}  // namespace

std::shared_ptr<SPXFreeCurveDotCanvas> SPXFreeCurveDotCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXFreeCurveDotCanvas>(frame);
    canvas->buildLayers();
    return canvas;
}

SPXFreeCurveDotCanvas::SPXFreeCurveDotCanvas(const Rect& frame) : SPXFreeOutlineCanvas(frame) {}

// ---- Geometry ----

float SPXFreeCurveDotCanvas::weightValueFromSlider(float v) {
    // Two straight pieces that meet at 0.5: 0.25 gives 0.335, 0.5 gives 0.67, 0.75 gives 0.835 and
    // 1 gives 1. Input outside 0 to 1 is not clamped.
    return v < 0.5f ? 1.34f * v : 0.67f + 2 * 0.33f * (v - 0.5f);
}

float SPXFreeCurveDotCanvas::sliderValueFromWeight(float w) {
    // The inverse of weightValueFromSlider(), split at the same joint: 0.335 gives 0.25 and 0.835
    // gives 0.75.
    return w < 0.67f ? w / 1.34f : 0.5f + 0.5f * (w - 0.67f) / 0.33f;
}

// Both segments that meet at a point turn their tangent by half the angle between the chords, so
// the tangents line up. For (0,0), (100,0), (100,100) at weight 0.67, the first segment's second
// control point is about (76.3, -23.7) and the second segment's first is about (123.7, 23.7), on
// one line through (100,0).
std::pair<SPXFreeCurveDotCanvas::Point, SPXFreeCurveDotCanvas::Point> SPXFreeCurveDotCanvas::controlPoints(
    std::size_t i) const {
    const std::size_t n = ends_.size();
    const Point s = segmentStart(i), e = ends_[i];
    const bool closed = !isEditing_;
    std::optional<std::size_t> prev, next;
    // Only a closed outline wraps around: with 4 segments, segment 0 follows segment 3. On an open
    // one the outer ends have no neighbour, and their control points stay on the ends.
    if (i >= 1) prev = i - 1;
    else if (closed && n > 0) prev = n - 1;
    if (i + 1 < n) next = i + 1;
    else if (closed && n > 0) next = 0;
    auto chord = [&](std::size_t k) { return std::make_pair(segmentStart(k), ends_[k]); };
    auto angle = [](Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x); };
    auto halfTurn = [](float from, float to) {
        // Folds the turn into -pi to pi before halving, so the short way round is taken: from 170
        // to -170 degrees the difference is -340, which becomes 20 and returns 10 degrees.
        double d = double(to) - double(from);
        if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
        if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
        return d / 2;
    };
    // Full weight up to a right-angle turn, falling to nothing at a full reversal.
    auto weightFor = [&](double t) {
        const double w = curveWeight_;
        // t is half the turn, so pi / 4 stands for a right angle. A turn of 135 degrees gives t =
        // 67.5 degrees and half the weight; 180 degrees gives 0.
        return std::fabs(t) <= std::numbers::pi / 4 ? w : w * (2 - 4 * std::fabs(t) / std::numbers::pi);
    };
    auto rotate = [](double x, double y, double phi) {
        return std::make_pair(x * std::cos(phi) - y * std::sin(phi), x * std::sin(phi) + y * std::cos(phi));
    };
    const float aCur = angle(s, e);
    Point cp1 = s, cp2 = e;
    if (prev) {
        const auto [p0, p1] = chord(*prev);
        // A neighbour of zero length has no direction to bend towards, so the control point stays
        // on the segment's end.
        if (std::hypot(p1.x - p0.x, p1.y - p0.y) > 0) {
            const double t1 = halfTurn(angle(p0, p1), aCur);
            const double k1 = weightFor(t1);
            const auto [x, y] = rotate(k1 / 2 * (double(e.x) - s.x), k1 / 2 * (double(e.y) - s.y), -t1);
            cp1 = Point(float(s.x + x), float(s.y + y));
        }
    }
    if (next) {
        const auto [n0, n1] = chord(*next);
        if (std::hypot(n1.x - n0.x, n1.y - n0.y) > 0) {
            const double t2 = halfTurn(aCur, angle(n0, n1));
            const double k2 = weightFor(t2);
            // The chord is negated because this control point lies back from the end, and the
            // rotation has the opposite sign to the one at the start.
            const auto [x, y] = rotate(-k2 / 2 * (double(e.x) - s.x), -k2 / 2 * (double(e.y) - s.y), t2);
            cp2 = Point(float(e.x + x), float(e.y + y));
        }
    }
    return {cp1, cp2};
}

// The path must already stand at the start of segment i.
void SPXFreeCurveDotCanvas::addSegmentPath(Path& path, std::size_t i) const {
    const auto [cp1, cp2] = controlPoints(i);
    path.curveTo(ends_[i], cp1, cp2);
}

void SPXFreeCurveDotCanvas::setCurveWeight(float sliderValue) {
    // Expects 0 to 1, so a reading on a 0 to 100 scale must be divided first: 60 becomes 0.6 and
    // gives 0.736. No undo step is recorded here.
    curveWeight_ = weightValueFromSlider(sliderValue);
    applyPaths();
    if (!isEditing_) reportArea();
}

void SPXFreeCurveDotCanvas::offsetSegments(float dx, float dy) {
    for (auto& end : ends_) end = Point(end.x + dx, end.y + dy);
}

void SPXFreeCurveDotCanvas::clearSegments() {
    // The dragged tag is an index into ends_, so it must not outlive the list. The curve weight is
    // kept.
    dragged_.reset();
    ends_.clear();
}

// ---- Handles and hits ----

void SPXFreeCurveDotCanvas::addSegmentHandles() {
    for (std::size_t i = 0; i < ends_.size(); ++i)
        if (hasEndHandle(i)) addHandle(ends_[i], true, int(i));
}

// The second argument is ignored because every segment handle here is a vertex, so the tag alone
// identifies it.
bool SPXFreeCurveDotCanvas::isDraggedHandle(int tag, bool) const { return dragged_ && *dragged_ == tag; }

bool SPXFreeCurveDotCanvas::isMovingSegment(std::size_t i) const {
    if (!dragged_ || !isPanGesture_) return SPXFreeOutlineCanvas::isMovingSegment(i);
    const int k = *dragged_, n = int(segmentCount()), index = int(i);
    if (isEditing_) return index >= k - 1 && index <= k + 2;
    if (n <= 4) return true;
    // Adding n before the second remainder handles negative differences. With n = 6 and k = 5,
    // index 0 gives -4, then 2, so it moves along with 4, 5 and 1. Up to 4 segments, the range
    // covers the whole outline.
    return ((index - (k - 1)) % n + n) % n <= 3;
}

std::optional<int> SPXFreeCurveDotCanvas::layerAtPoint(Point p) const {
    if (!startPoint_) return std::nullopt;
    std::optional<int> best;
    double nearest = 99999;
    // Dividing by the zoom keeps the touch area the same size on screen: 20 at zoom 1, 10 at zoom
    // 2. Where squares overlap the nearest handle wins, and on a tie the one tested first.
    const double half = 20 / zoomScale_;
    auto consider = [&](Point position, int tag) {
        if (std::fabs(p.x - position.x) > half || std::fabs(p.y - position.y) > half) return;
        const double d = distance(p, position);
        if (d < nearest) {
            nearest = d;
            best = tag;
        }
    };
    if (hasStartHandle()) consider(*startPoint_, -1);
    for (std::size_t i = 0; i < ends_.size(); ++i)
        if (hasEndHandle(i)) consider(ends_[i], int(i));
    return best;
}

// ---- Taps ----

void SPXFreeCurveDotCanvas::handleTap(Point t) {
    if (!isEditing_) return;
    const auto hit = layerAtPoint(t);
    const bool onStart = hit && *hit == -1;
    // Taps on other handles, and on the start with a single segment, leave before pushHistory(),
    // so they add no undo step.
    if (hit && !onStart) return;
    if (onStart && ends_.size() == 1) return;
    // Must come before the change, so that the record holds the outline as it was.
    pushHistory();
    reportClearEnabled(true);
    const Point p = getFitPoint(t);
    if (!startPoint_) {
        isEditing_ = true;
        startPoint_ = p;
        applyPaths();
        return;
    }
    if (onStart && ends_.size() >= 2) {
        // Closing by tap adds a real segment back to the start: two segments become a triangle
        // with three ends.
        ends_.push_back(*startPoint_);
        closeOutline();
        return;
    }
    ends_.push_back(p);
    if (distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    applyPaths();
    blinkStartAnimation(ends_.size() >= 2 && isCloseByStartPoint(p));
}

// ---- Drags ----

bool SPXFreeCurveDotCanvas::isCloseByStartPoint(Point p, int tag) {
    if (ends_.empty() || !startPoint_) return false;
    // The dropped end is compared with the opposite one: the start with the last end, any other
    // with the start.
    const Point ref = tag == -1 ? ends_.back() : *startPoint_;
    const double r = 10 / zoomScale_;
    if (!(std::fabs(p.x - ref.x) < r && std::fabs(p.y - ref.y) < r)) return false;
    // Not a pure test: after a drop of the start point this moves it onto the last end, so call it
    // only when the drag is over. For other tags it changes nothing.
    startPoint_ = ref;
    return true;
}

bool SPXFreeCurveDotCanvas::beginHandleDrag(Point location) {
    dragged_ = layerAtPoint(location);
    return dragged_.has_value();
}

void SPXFreeCurveDotCanvas::dragHandle(Point f) {
    // Dereferences dragged_ unchecked, so beginHandleDrag() must have returned true before.
    moveVertex(*dragged_, f);
    if (startPoint_ && distance(f, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    applyPaths();
    if (isEditing_) {
        // Moving either end of the open outline tests whether the ends meet (the start point
        // against the last one); any other point stops the pulse.
        const int last = int(ends_.size()) - 1;
        if (*dragged_ == -1)
            blinkStartAnimation(isCloseByStartPoint(ends_.empty() ? f : ends_.back()));
        else
            blinkStartAnimation(*dragged_ == last && isCloseByStartPoint(f));
    }
    if (!isEditing_) reportArea();
}

void SPXFreeCurveDotCanvas::dropHandle(Point f) {
    if (!dragged_) return;
    const int tag = *dragged_;
    const std::size_t n = ends_.size();
    // The test for -1 comes first because -1 cast to size_t and increased by 1 wraps to 0.
    const bool endsOutline = tag == -1 || std::size_t(tag) + 1 == n;
    dragged_.reset();
    // Closing here merges two points, so three segments are needed to leave a triangle; two would
    // fold onto a single chord. The closeness test stands last because it can move the start
    // point.
    if (isEditing_ && n >= 3 && endsOutline && isCloseByStartPoint(f, tag)) {
        // Dropped on the other end: the outline closes without a new segment.
        if (tag == -1) {
            lastEndIsVertex_ = true;
        } else {
            lastEndIsVertex_ = false;
            // The drop may be off by almost 10 / zoom; copying the start point removes that gap.
            ends_.back() = *startPoint_;
        }
        closeOutline();
    }
}

// ---- History ----

std::shared_ptr<SPXFreeOutlineHistory> SPXFreeCurveDotCanvas::makeHistoryRecord() const {
    auto record = std::make_shared<SPXFreeCurveDotHistory>();
    record->ends = ends_;
    record->slopeWeight = curveWeight_;
    return record;
}

void SPXFreeCurveDotCanvas::restoreSegments(const SPXFreeOutlineHistory& record) {
    // The cast is unchecked: the record must come from a curve canvas.
    const auto& curve = static_cast<const SPXFreeCurveDotHistory&>(record);
    ends_ = curve.ends;
    // The weight in force when the record was taken, exactly.
    curveWeight_ = curve.slopeWeight;
}

std::shared_ptr<SPXFreeCurveDotHistory> SPXFreeCurveDotCanvas::getCurrentMetaInfo() {
    // Not a plain read: it adds an undo record, and the caller shares that same object with the
    // history.
    pushHistory();
    return std::static_pointer_cast<SPXFreeCurveDotHistory>(histories_.back());
}

void SPXFreeCurveDotCanvas::updateMetaInfo(const std::shared_ptr<SPXFreeCurveDotHistory>& record) {
    restoreMetaInfo(record);
}

// ---- The delegate ----

void SPXFreeCurveDotCanvas::reportCropLayer(const MaskPtr& layer) {
    // The lock keeps the delegate alive during the call; if it is already gone, the report is
    // dropped.
    if (auto d = delegate()) d->freeCurveDotCanvas_didTouchEndedWithCropLayer(this, layer);
}

void SPXFreeCurveDotCanvas::reportUndoEnabled(bool enable) {
    if (auto d = delegate()) d->freeCurveDotCanvas_enableUndoButton(this, enable);
}

void SPXFreeCurveDotCanvas::reportClearEnabled(bool enable) {
    if (auto d = delegate()) d->freeCurveDotCanvas_enableClearButton(this, enable);
}

// The outline has just closed: the editor hears it before the area.
void SPXFreeCurveDotCanvas::outlineWillReportClose() {
    if (auto d = delegate()) d->freeCurveDotCanvasWillTouchEnd(this);
}
