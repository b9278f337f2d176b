/*
 * Turns touches into one live stroke and works out which rectangles to redraw and report. The
 * brush settings are copied into the stroke at touch-down, so most changes made during a stroke
 * show in the next one. Touch-down and moves feed the stroke and points_ together; the end and the
 * cancel hand the stroke to the delegate and only then call clear(), which drops both. Two
 * rectangles carry state between touches: one holds back the touch-down area, the other gathers
 * the area a cancel reports.
 */
#include "decorations/brush/SPXBrushDrawingCanvas.h"

#include <algorithm>
#include <cfloat>

#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

using platform::graphics::LineCap;
using platform::graphics::LineJoin;

namespace {

// Strokes of this draw type are drawn with draw() instead of drawUgly(), and their moves do not
// ask this view to redraw.
constexpr int kEraserDrawType = 16;

}  // namespace

SPXBrushDrawingCanvas::SPXBrushDrawingCanvas(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setMultipleTouchEnabled(false);
    setCurveType(1);
}

std::shared_ptr<SPXBrushDrawingCanvas> SPXBrushDrawingCanvas::create(const Rect& frame) {
    return std::make_shared<SPXBrushDrawingCanvas>(frame);
}

// ---- Settings ----

void SPXBrushDrawingCanvas::selectCurrentBrush(int brushId) {
    // The draw type is also read while a stroke is live, by drawRect and touchesMoved_withEvent,
    // so select a brush between strokes.
    currentBrushDrawType_ = SPXBrushManager::brushDrawTypeFromBrushId(brushId);
    currentBrushIndex_ = SPXBrushManager::brushIndexFromBrushId(brushId);
}

void SPXBrushDrawingCanvas::setPathBlendBHST(const platform::foundation::Value& values) {
    // Anything that is not a dictionary counts as no adjustment. "T" lands in alpha_.
    if (!values.isDictionary()) {
        brightness_ = hue_ = saturation_ = alpha_ = 0;
        return;
    }
    brightness_ = values["B"].floatValue();
    hue_ = values["H"].floatValue();
    saturation_ = values["S"].floatValue();
    alpha_ = values["T"].floatValue();
}

std::optional<std::string> SPXBrushDrawingCanvas::getBrushClass() const {
    return SPXBrushManager::getBrushClassFromBrushDrawType(currentBrushDrawType_);
}

std::shared_ptr<SPXSplinePath> SPXBrushDrawingCanvas::getNewBrushPath() const {
    // Answers nullptr when the draw type has no class or the class cannot be made. Width, caps,
    // joins and the colour adjustment are not set here, unlike in createBrush().
    const auto name = getBrushClass();
    auto path = name ? SPXBrushClass::make(*name) : nullptr;
    if (!path) return nullptr;
    path->setIsFillStroke(isFillStroke_);
    path->setBrushTypeIndex(currentBrushIndex_);
    path->setBrushDrawingTypeIndex(currentBrushDrawType_);
    path->setBrushIndex(currentBrushIndex_);
    return path;
}

void SPXBrushDrawingCanvas::setCurveType(int curveType) {
    curveType_ = curveType;
    if (!resultPath_) return;
    resultPath_->setCurveType(curveType == 2   ? SPXSplineCurveTypeCubic
                              : curveType == 1 ? SPXSplineCurveTypeQuadratic
                                               : SPXSplineCurveTypeLine);
}

// ---- The live stroke ----

void SPXBrushDrawingCanvas::createBrush() {
    const auto name = getBrushClass();
    if (!name) return;
    auto stroke = SPXBrushClass::make(*name);
    if (!stroke) return;
    // The old stroke goes before a new roller is given this view, because dropping a roller takes
    // its live images off the view.
    resultPath_.reset();
    if (auto roller = std::dynamic_pointer_cast<SPXRollerStampBrush>(stroke)) {
        // shared_from_this() needs a canvas owned by a shared_ptr, as create() makes it; on any
        // other canvas it throws.
        roller->setCanvas(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
    }
    stroke->setLineCapStyle(LineCap::Round);
    stroke->setLineJoinStyle(LineJoin::Round);
    stroke->setIsFillStroke(isFillStroke_);
    stroke->setSizeTypeIndex(currentWidthIndex_);
    stroke->setBrushTypeIndex(currentBrushIndex_);
    stroke->setBrushDrawingTypeIndex(currentBrushDrawType_);
    // The width setter takes the size index, not a width in points. SPXBrushLayer::makeBrush does
    // the same when it copies a stroke, so keep the two in step.
    stroke->setWidth(currentWidthIndex_);
    stroke->setBrushIndex(currentBrushIndex_);
    stroke->setPathBlendHue_Saturation_Brightness_Alpha(hue_, saturation_, brightness_, alpha_);
    // Empty lists are not passed on, so the stroke keeps the sources its class gave it.
    if (!brushStrokeColors_.empty()) stroke->setBrushSourceColors(brushStrokeColors_);
    if (!brushStrokeImages_.empty()) stroke->setBrushSourceImages(brushStrokeImages_);
    resultPath_ = std::move(stroke);
}

void SPXBrushDrawingCanvas::moveToPoint(Point point) {
    if (resultPath_) resultPath_->moveToPoint(point);
}

SPXBrushDrawingCanvas::Rect SPXBrushDrawingCanvas::addPoint_isLast_dirtyRect(Point point, bool isLast) {
    // The point is recorded even without a stroke, since points_ feeds rectForRedraw() and the
    // count in the cancel handler. A null rectangle means there is nothing to draw.
    points_.push_back(point);
    if (!resultPath_) return Rect::null();
    resultPath_->addPoint_isLast(point, isLast);
    return rectForDraw();
}

void SPXBrushDrawingCanvas::clear() {
    points_.clear();
    if (resultPath_) resultPath_->removeAllPoints();
    // Dropping a roller takes its live images off this view.
    resultPath_.reset();
    setNeedsDisplay();
}

// ---- Dirty rectangles ----

float SPXBrushDrawingCanvas::growth() const {
    if (!resultPath_) return 0;
    // Half the line width lies outside the path, and the shadow adds its own share: width 10 with
    // shadow 4 gives (10 + 6) / 2 = 8 points on each side.
    return (resultPath_->strokeWidth() + 1.5f * resultPath_->strokeShadowWidth()) / 2;
}

SPXBrushDrawingCanvas::Rect SPXBrushDrawingCanvas::rectForDrawWithTouchRect(const Rect& rect) const {
    const float g = growth();
    return rect.insetBy(-g, -g);
}

SPXBrushDrawingCanvas::Rect SPXBrushDrawingCanvas::rectForDraw() const {
    if (!resultPath_) return Rect::null();
    // Covers just the newest curve, so a move does not repaint the whole stroke.
    return rectForDrawWithTouchRect(resultPath_->lastCurveRect());
}

SPXBrushDrawingCanvas::Rect SPXBrushDrawingCanvas::rectForRedraw() const {
    // Maxima start at 0, so a stroke wholly at negative coordinates still reaches the origin.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = 0, maxY = 0;
    for (const auto& p : points_) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Without this check the FLT_MAX minima would end up in the rectangle.
    if (points_.empty()) return Rect::null();
    // Points (10, 20) and (40, 60) give {10, 20, 30, 40}, then {9, 19, 32, 42} after the 1-point
    // margin; a growth of 8 makes it {1, 11, 48, 58}. The margin also gives a single point some
    // area.
    return rectForDrawWithTouchRect(Rect{minX, minY, maxX - minX, maxY - minY}.insetBy(-1, -1));
}

void SPXBrushDrawingCanvas::drawRect(const Rect&) {
    if (!resultPath_) return;
    if (currentBrushDrawType_ == kEraserDrawType) {
        resultPath_->draw();
    } else {
        resultPath_->drawUgly();
    }
}

// ---- Touches ----

bool SPXBrushDrawingCanvas::isMultiTouch(const platform::ui::TouchSet& touches, platform::ui::Event* event) const {
    // A second finger that lands later can arrive alone in touches, so the event's full set is
    // counted when there is an event.
    return (event ? event->allTouches().size() : touches.size()) >= 2;
}

void SPXBrushDrawingCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    // Each touch-down decides this flag afresh; moves, the end and the cancel only read it.
    isMultipleTouchesBegan_ = false;
    if (isMultiTouch(touches, event)) {
        isMultipleTouchesBegan_ = true;
        return;
    }
    if (touches.empty()) return;
    createBrush();
    const Point p = touches.front()->locationInView(this);
    // moveToPoint() does not record the point, so touch-down adds one entry to points_ although
    // the stroke receives the position twice.
    moveToPoint(p);
    const Rect r = addPoint_isLast_dirtyRect(p, false);
    rectForDrawOnTouchBegan_ = r;
    if (auto target = delegate()) target->brushDrawingCanvas_didBeginDrawingAtRect(*this, r);
    rectForClearOnTouchCancel_ = r;
}

void SPXBrushDrawingCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (isMultipleTouchesBegan_ || isMultiTouch(touches, event) || touches.empty()) return;
    const Point p = touches.front()->locationInView(this);
    // The point is fed in before the pending test below, so a move that returns early and reports
    // nothing still lengthens the stroke.
    Rect r = addPoint_isLast_dirtyRect(p, false);
    if (!rectForDrawOnTouchBegan_.isNull()) {
        // The touch-down rectangle stays pending until a move draws something beyond it.
        if (r.isNull() || r.equalTo(rectForDrawOnTouchBegan_)) return;
        // The held-back area joins the first move that grows: {10, 10, 8, 8} and {14, 10, 20, 8}
        // go out as {10, 10, 24, 8}.
        r = r.unionWith(rectForDrawOnTouchBegan_);
    }
    rectForDrawOnTouchBegan_ = Rect::null();
    // An eraser move leaves this view alone, but its rectangle still goes to the delegate below.
    if (!r.isNull() && currentBrushDrawType_ != kEraserDrawType) setNeedsDisplayInRect(r);
    auto target = delegate();
    if (target) target->brushDrawingCanvas_didDrawAtPoint(*this, p);
    // The rectangle can be null here, when a move draws nothing after the touch-down area has been
    // sent.
    if (target) target->brushDrawingCanvas_didDrawAtRect(*this, r);
    rectForClearOnTouchCancel_ = rectForClearOnTouchCancel_.unionWith(r);
}

void SPXBrushDrawingCanvas::touchesEnded_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) {
    if (isMultipleTouchesBegan_) return;
    // Taken from all the points, not the last curve, and before clear() empties them. The position
    // where the finger lifts is not added.
    const Rect r = rectForRedraw();
    if (auto target = delegate()) target->brushDrawingCanvas_didEndDrawingAtRect(*this, r);
    rectForClearOnTouchCancel_ = Rect::null();
    clear();
}

void SPXBrushDrawingCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) {
    if (isMultipleTouchesBegan_) return;
    // A stroke that hardly started is emptied before it is handed over.
    if ((points_.size() == 1 || points_.size() == 2) && resultPath_) resultPath_->removeAllPoints();
    if (auto target = delegate()) target->brushDrawingCanvas_didDidCancelDrawingAtRect(*this, rectForClearOnTouchCancel_);
    clear();
    rectForClearOnTouchCancel_ = Rect::null();
}
