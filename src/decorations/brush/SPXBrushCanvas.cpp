/*
 * Collects touch points into strokes, paints the stroke list and keeps snapshots of it for undo. A
 * touch creates a stroke at the end of resultPaths_, its moves add points and areas to redraw, and
 * its end pushes a copy of the whole list onto the history. The newest snapshot normally matches
 * the drawing on show, so undo drops it and restores the one beneath. points_ holds only the
 * points of the touch in progress and is emptied when that touch finishes.
 */
#include "decorations/brush/SPXBrushCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

using platform::graphics::LineCap;
using platform::graphics::LineJoin;

namespace {

// This counts the snapshot of the current drawing too, so a full history holds 30 earlier states.
constexpr std::size_t kMaxSnapshots = 31;
constexpr int kRollerDrawType = 15;
constexpr int kEraserDrawType = 16;

float distance(platform::graphics::Point a, platform::graphics::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

SPXBrushCanvas::SPXBrushCanvas(const Rect& frame) : View(frame) {
    setMultipleTouchEnabled(false);
    setBackgroundColor(platform::graphics::Color::clear());
    setOpaque(false);
    // The history starts with an empty drawing, which is what undoing the first stroke returns to.
    resultPathsHistory_.emplace_back();
}

// The same bands as the brush manager's: one mapping for every caller.
void SPXBrushCanvas::selectCurrentBrush(int brushId) {
    currentBrushDrawType_ = SPXBrushManager::brushDrawTypeFromBrushId(brushId);
    currentBrushIndex_ = SPXBrushManager::brushIndexFromBrushId(brushId);
}

void SPXBrushCanvas::setCurveType(int curveType) {
    curveType_ = curveType;
    if (resultPaths_.empty()) return;
    // Only the newest stroke changes. Type 2 is cubic, 1 is quadratic and any other value gives
    // straight lines.
    resultPaths_.back()->setCurveType(curveType == 2   ? SPXSplineCurveTypeCubic
                                      : curveType == 1 ? SPXSplineCurveTypeQuadratic
                                                       : SPXSplineCurveTypeLine);
}

void SPXBrushCanvas::reportDrawing() {
    if (auto target = delegate()) target->brushCanvas_drawingDidChangeWithCount(*this, static_cast<std::uint32_t>(resultPaths_.size()));
}

void SPXBrushCanvas::reportHistory() {
    if (auto target = delegate())
        target->brushCanvas_historyDidChangeWithCount(*this, static_cast<std::uint32_t>(resultPathsHistory_.size()));
}

void SPXBrushCanvas::createBrush() {
    const auto name = SPXBrushClass::nameForDrawType(currentBrushDrawType_);
    auto stroke = name ? SPXBrushClass::make(*name) : nullptr;
    // A draw type without a class adds no stroke and sends no report.
    if (!stroke) return;
    stroke->setLineCapStyle(LineCap::Round);
    stroke->setLineJoinStyle(LineJoin::Round);
    stroke->setIsFillStroke(isFillStroke_);
    stroke->setSizeTypeIndex(currentWidthIndex_);
    stroke->setBrushTypeIndex(currentBrushIndex_);
    stroke->setBrushDrawingTypeIndex(currentBrushDrawType_);
    // These calls load the preset widths and colours from the index values stored just above, so
    // they have to come after them.
    stroke->setWidth(stroke->sizeTypeIndex());
    stroke->setBrushIndex(stroke->brushTypeIndex());
    resultPaths_.push_back(std::move(stroke));
    reportDrawing();
}

void SPXBrushCanvas::moveToPoint(Point point) {
    if (!resultPaths_.empty()) resultPaths_.back()->moveToPoint(point);
}

// ---- Points and rectangles ----

std::vector<SPXBrushCanvas::Point> SPXBrushCanvas::averagedPoints(const std::vector<Point>& points, float weight) {
    std::vector<Point> averaged = points;
    const double w = weight;
    // Reads from the untouched input, so one smoothed point does not affect the next. With weight
    // 0.2, x values 0, 10, 30 turn the middle one into 0.8 * 10 + 0.1 * 30 = 11. The end points
    // stay put, and lists of fewer than three points come back unchanged; writing i + 1 < size
    // avoids unsigned wraparound on an empty list.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        averaged[i].x = static_cast<float>((1 - w) * points[i].x + (w / 2) * (double(points[i - 1].x) + points[i + 1].x));
        averaged[i].y = static_cast<float>((1 - w) * points[i].y + (w / 2) * (double(points[i - 1].y) + points[i + 1].y));
    }
    return averaged;
}

float SPXBrushCanvas::growth() const {
    if (resultPaths_.empty()) return 0;
    const auto& stroke = resultPaths_.back();
    // Half the painted width, as the stroke spreads to both sides of its path. A line of 9 with a
    // shadow width of 9.5 gives (9 + 14.25) / 2 = 11.625.
    return (stroke->strokeWidth() + 1.5f * stroke->strokeShadowWidth()) / 2;
}

SPXBrushCanvas::Rect SPXBrushCanvas::rectForDrawWithTouchRect(const Rect& rect) const {
    const float g = growth();
    return rect.insetBy(-g, -g);
}

SPXBrushCanvas::Rect SPXBrushCanvas::rectForDraw() const {
    if (resultPaths_.empty()) return Rect{0, 0, 0, 0};
    return rectForDrawWithTouchRect(resultPaths_.back()->lastCurveRect());
}

SPXBrushCanvas::Rect SPXBrushCanvas::rectForRedraw() const {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = 0, maxY = 0;
    for (const auto& p : points_) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Without points the minimums are still FLT_MAX and make no usable box, so the answer is null.
    if (points_.empty()) return Rect::null();
    return rectForDrawWithTouchRect(Rect{minX, minY, maxX - minX, maxY - minY}.insetBy(-1, -1));
}

// While the touch goes on, this stores the point and answers the area around the newest curve. For
// the last point it finishes the stroke by kind: a roller only redraws, a tap keeps its dot, and
// other strokes are smoothed and rebuilt or simply extended. Afterwards points_ is empty, ready
// for the next stroke.
SPXBrushCanvas::Rect SPXBrushCanvas::addPoint_isLast_dirtyRect(Point p, bool isLast) {
    Rect r = Rect::null();
    const Point q = points_.empty() ? Point{0, 0} : points_.back();
    auto* stroke = resultPaths_.empty() ? nullptr : resultPaths_.back().get();
    if (!isLast) {
        // The distance is taken from the last kept point, so slow movement still adds up: steps of
        // 0.6 drop the first point and keep the second at 1.2. The first point of a stroke skips
        // the test because q is then only a placeholder.
        if (!points_.empty() && distance(q, p) < 1) return r;
        points_.push_back(p);
        if (stroke) stroke->addPoint_isLast(p, false);
        return rectForDraw();
    }
    if (currentBrushDrawType_ == kRollerDrawType) {
        r = rectForRedraw();
    } else if (drawDotWhenTapped && points_.size() == 1) {
        // The dot is already in the stroke; its area is needed only if the start of the touch did
        // not ask for drawing.
        r = drawWhenTouchBegan ? Rect::null() : rectForDraw();
    } else if (drawDotWhenTapped && points_.empty()) {
    } else {
        // With the default limit, the largest 32-bit value, this is always true, so the last point
        // counts even when it lies within 1 point of the one before.
        const bool take = distance(q, p) >= 1 || drawCount_ <= maxDrawCountForClearWhenTouchCancelled;
        if (smoothingWhenTouchEnded && currentBrushDrawType_ != kRollerDrawType && currentBrushDrawType_ != kEraserDrawType) {
            if (take) points_.push_back(p);
            if (!isRealtimeAveraging) points_ = averagedPoints(points_, averagingWeight);
            // Measured before points_ is cleared below, and over all points, because averaging can
            // shift the whole stroke.
            r = rectForRedraw();
            if (stroke) {
                // The stroke still holds the raw points, so it is emptied and fed the averaged
                // ones, starting with a move to the first.
                stroke->removeAllPoints();
                for (std::size_t i = 0; i < points_.size(); ++i) {
                    if (i == 0) stroke->moveToPoint(points_[i]);
                    stroke->addPoint_isLast(points_[i], i + 1 == points_.size());
                }
                if (stroke->isFillStroke() && currentBrushDrawType_ != kEraserDrawType) stroke->closePath();
            }
        } else {
            if (take && stroke) stroke->addPoint_isLast(p, true);
            if (stroke && stroke->isFillStroke() && currentBrushDrawType_ != kEraserDrawType) {
                stroke->closePath();
                // Closing adds an edge back to the start, which the area of the last curve alone
                // would not cover.
                r = rectForRedraw();
            } else {
                r = take ? rectForDraw() : Rect::null();
            }
        }
    }
    points_.clear();
    return r;
}

// ---- Strokes and history ----

SPXBrushCanvas::Strokes SPXBrushCanvas::copies(const Strokes& strokes) {
    // Strokes are shared pointers, so a snapshot holding the same objects would change along with
    // the canvas, for instance through setCurveType. A stroke that cannot be copied is left out.
    Strokes copied;
    for (const auto& stroke : strokes) {
        if (auto copy = SPXBrushLayer::makeBrush(stroke.get())) copied.push_back(std::move(copy));
    }
    return copied;
}

void SPXBrushCanvas::addBrushPath_invalidateRect(const SPXSplinePath& stroke, const Rect& rect) {
    if (auto copy = SPXBrushLayer::makeBrush(&stroke)) resultPaths_.push_back(std::move(copy));
    reportDrawing();
    if (!rect.insetBy(-10, -10).isNull()) setNeedsDisplay();
    // The delegate hears this before the snapshot is pushed, so historyCount() still gives the old
    // number during the call.
    if (auto target = delegate()) target->brushCanvas_didEndDrawingAtPoint(*this, {rect.midX(), rect.midY()});
    pushResultPaths(resultPaths_);
    rectForClearOnTouchCancel_ = Rect::null();
}

void SPXBrushCanvas::pushResultPaths(const Strokes& strokes) {
    resultPathsHistory_.push_back(copies(strokes));
    // Past the limit the oldest snapshot goes, so the earliest undo step is lost first.
    if (resultPathsHistory_.size() > kMaxSnapshots) resultPathsHistory_.erase(resultPathsHistory_.begin());
    reportHistory();
}

std::optional<SPXBrushCanvas::Strokes> SPXBrushCanvas::popResultPaths() {
    if (resultPathsHistory_.empty()) return std::nullopt;
    // From the snapshots empty, A, AB this removes AB and answers a copy of A. Removing the last
    // one leaves the history empty and answers an empty drawing.
    resultPathsHistory_.pop_back();
    Strokes restored = resultPathsHistory_.empty() ? Strokes{} : copies(resultPathsHistory_.back());
    reportHistory();
    return restored;
}

void SPXBrushCanvas::undo() {
    if (resultPathsHistory_.empty()) return;
    resultPaths_ = popResultPaths().value_or(Strokes{});
    setNeedsDisplay();
    reportDrawing();
}

void SPXBrushCanvas::clear() {
    points_.clear();
    resultPaths_.clear();
    // The empty drawing becomes a snapshot of its own, so undo brings the strokes back.
    pushResultPaths(resultPaths_);
    setNeedsDisplay();
    reportDrawing();
}

void SPXBrushCanvas::clearAllHistory() {
    points_.clear();
    resultPaths_.clear();
    resultPathsHistory_.clear();
    // Puts back the empty starting snapshot that the constructor also adds.
    resultPathsHistory_.emplace_back();
    setNeedsDisplay();
    reportDrawing();
    reportHistory();
}

// ---- Drawing ----

void SPXBrushCanvas::drawRect(const Rect&) {
    // Counts redraws since the touch began, whatever caused them; the move and cancel handlers
    // compare it with the limit.
    ++drawCount_;
    auto context = platform::graphics::getCurrentContext();
    // Neighbouring strokes of an equal type are gathered into a run and painted as one path.
    // runFirst is the stroke that opened the run; joined is made only when a second one arrives,
    // and is a copy so that appending leaves the stored strokes alone.
    const SPXSplinePath* runFirst = nullptr;
    std::shared_ptr<SPXSplinePath> joined;
    const SPXSplinePath* previous = nullptr;
    auto drawRun = [&] {
        const SPXSplinePath* run = joined ? joined.get() : runFirst;
        if (run) {
            run->draw();
            if (run->isFillStroke()) run->drawFill();
        }
        runFirst = nullptr;
        joined.reset();
    };
    for (const auto& held : resultPaths_) {
        const SPXSplinePath* stroke = held.get();
        if (auto roller = dynamic_cast<const SPXRollerStampBrush*>(stroke)) {
            // A roller paints itself into the context, so the run before it is painted first to
            // keep the stacking order. The strokes A, A, roller, A come out as a joined pair, the
            // roller, then a single A.
            drawRun();
            if (context) roller->draw(*context);
        } else if (runFirst && previous && stroke->isEqualToPathType(*previous)) {
            if (!joined) joined = SPXBrushLayer::makeBrush(runFirst);
            if (joined) joined->appendPath(stroke->path());
        } else {
            drawRun();
            runFirst = stroke;
        }
        previous = stroke;
    }
    // The last run has no later stroke to end it, so it is painted here.
    drawRun();
}

// ---- Touches ----

void SPXBrushCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    isMultipleTouchesBegan_ = false;
    // Counts all touches of the event, not just the newly arrived ones. With two or more, the flag
    // makes the move, end and cancel handlers ignore the touch.
    if ((event ? event->allTouches().size() : touches.size()) >= 2) {
        isMultipleTouchesBegan_ = true;
        return;
    }
    if (touches.empty()) return;
    drawCount_ = 0;
    createBrush();
    const Point p = touches.front()->locationInView(this);
    moveToPoint(p);
    const Rect r = addPoint_isLast_dirtyRect(p, false);
    if (drawWhenTouchBegan) {
        setNeedsDisplayInRect(r);
    } else {
        // Held back until the first move that changes a different area, which then redraws both
        // together.
        rectForDrawOnTouchBegan_ = r;
    }
    rectForClearOnTouchCancel_ = r;
    if (auto target = delegate()) target->brushCanvas_didBeginDrawingAtPoint(*this, p);
}

void SPXBrushCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (isMultipleTouchesBegan_ || touches.empty()) return;
    if ((event ? event->allTouches().size() : touches.size()) >= 2 && drawCount_ <= maxDrawCountForClearWhenTouchCancelled) return;
    const Point p = touches.front()->locationInView(this);
    Rect r = addPoint_isLast_dirtyRect(p, false);
    if (!drawWhenTouchBegan && !rectForDrawOnTouchBegan_.isNull()) {
        // Nothing new to show yet, so the held area stays waiting and the delegate is not told.
        if (r.isNull() || r.equalTo(rectForDrawOnTouchBegan_)) return;
        r = r.unionWith(rectForDrawOnTouchBegan_);
        rectForDrawOnTouchBegan_ = Rect::null();
    }
    if (!r.isNull()) setNeedsDisplayInRect(r);
    rectForClearOnTouchCancel_ = rectForClearOnTouchCancel_.unionWith(r);
    if (auto target = delegate()) target->brushCanvas_didDrawAtPoint_count(*this, p, drawCount_);
}

void SPXBrushCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (isMultipleTouchesBegan_) return;
    setNeedsDisplay();
    const Point p = touches.empty() ? Point{0, 0} : touches.front()->locationInView(this);
    if (auto target = delegate()) target->brushCanvas_didEndDrawingAtPoint(*this, p);
    // The finished stroke becomes one undo step. The delegate was told of the end just before, so
    // its history report comes second.
    pushResultPaths(resultPaths_);
    points_.clear();
    rectForClearOnTouchCancel_ = Rect::null();
}

void SPXBrushCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (isMultipleTouchesBegan_) return;
    // With the default limit the count can never be larger, so a cancelled touch takes the other
    // branch.
    if (drawCount_ > maxDrawCountForClearWhenTouchCancelled) {
        const Point p = touches.empty() ? Point{0, 0} : touches.front()->locationInView(this);
        const Rect r = addPoint_isLast_dirtyRect(p, true);
        if (!r.isNull()) setNeedsDisplayInRect(r);
    } else {
        // The newest stroke is the one this touch added. No snapshot contains it yet, so the
        // history needs no change.
        if ((points_.size() == 1 || points_.size() == 2) && !resultPaths_.empty()) resultPaths_.pop_back();
        points_.clear();
        if (!rectForClearOnTouchCancel_.isNull()) setNeedsDisplayInRect(rectForClearOnTouchCancel_);
        reportDrawing();
        reportHistory();
    }
    if (auto target = delegate()) target->brushCanvasDidCancelDrawing(*this);
    rectForClearOnTouchCancel_ = Rect::null();
}
