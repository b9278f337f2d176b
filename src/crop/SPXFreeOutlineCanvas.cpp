/*
 * Keeps an outline of joined segments editable by touch, draws it with its handles, and masks the
 * photo with the closed result. Touches become handlePan states 1, 2 and 3; the subclass hooks
 * pick, move and drop a handle, while a closed outline grabbed inside is shifted here as a whole.
 * applyPaths is the redraw step: it splits the outline into resting and moving lines, rebuilds the
 * handles and passes both on to the magnifier. isEditing_ decides what is closed, which handles
 * show and whether a mask exists, so it has to be set before a redraw. Undo restores snapshots
 * taken before a drag moves anything. buildLayers has to run before the first redraw, zoom or
 * clear, because those use the line layers directly.
 */
#include "crop/SPXFreeOutlineCanvas.h"

#include <cmath>

#include "crop/SPXButtonLayer.h"
#include "crop/SPXOutlineMagnifier.h"
#include "crop/SPXSkinManager+Crop.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::FillRule;
using platform::ui::ShapeLayer;

namespace {

constexpr std::uint32_t kOutlineColorKey = 10;
constexpr std::uint32_t kControlLineColorKey = 68;
// The handle being dragged lies above the other handles (and below the magnifier's 9999).
constexpr float kDraggedHandleZPosition = 999;

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// A null action under a key switches off the implicit animation a layer runs when that property
// changes. Without this, lines and handles would glide after the finger instead of staying under
// it.
platform::ui::Layer::Actions followsTheFinger() {
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "lineWidth", "strokeColor", "path"})
        off[key] = nullptr;
    return off;
}

// The start handle is known by the tag -1 that addHandle stores; handles of segments carry the
// segment's index. The magnifier's twins are tested by the same tag.
bool isStartHandle(const std::shared_ptr<SPXButtonLayer>& handle) {
    return handle->valueForKey("Tag") == platform::foundation::Value(std::int64_t(-1));
}

}  // namespace

SPXFreeOutlineCanvas::SPXFreeOutlineCanvas(const Rect& frame) : View(frame) { setClipsToBounds(true); }

// The control line is added second and so lies above the crop line. The width of 2 fits a zoom of
// 1; setZoomScale_isEnd rescales it later.
void SPXFreeOutlineCanvas::buildLayers() {
    const auto line = [&](std::uint32_t colourKey) {
        auto shape = ShapeLayer::layer();
        shape->setActions(followsTheFinger());
        shape->setFrame(Rect(0, 0, frame().size.width, frame().size.height));
        shape->setFillColor(std::nullopt);
        shape->setStrokeColor(SPXSkinManager::colorFromColorKey(colourKey).value_or(Color::whiteColor()));
        shape->setLineWidth(2);
        shape->setLineCap(platform::graphics::LineCap::Round);
        layer()->addSublayer(shape);
        return shape;
    };
    cropLayer_ = line(kOutlineColorKey);
    controlLayer_ = line(kControlLineColorKey);
}

void SPXFreeOutlineCanvas::changeViewBounds(const Rect& rect) {
    if (!magnifier_) {
        magnifier_ = std::make_shared<SPXOutlineMagnifier>(*layer(), frame(), originalImage_, fitRect_);
        // Handles may have been laid out before the magnifier existed, so it is given the present
        // ones here. Afterwards layoutHandles hands over each new set.
        magnifier_->setHandles(handles_);
    }
    magnifier_->layoutPhoto(rect);
}

// ---- Geometry ----

SPXFreeOutlineCanvas::Point SPXFreeOutlineCanvas::getFitPoint(Point p) const {
    // An empty fit rectangle means there is nothing to clamp to, and the point passes unchanged.
    // With a rectangle from x 10 to 310, a point at x 350 comes back at 310.
    if (fitRect_.isEmpty()) return p;
    p.x = std::min(std::max(p.x, fitRect_.minX()), fitRect_.maxX());
    p.y = std::min(std::max(p.y, fitRect_.minY()), fitRect_.maxY());
    return p;
}

// Segments store just their ends, so segment i starts where segment i - 1 ends and segment 0
// starts at the start point, or at (0, 0) when there is none.
SPXFreeOutlineCanvas::Point SPXFreeOutlineCanvas::segmentStart(std::size_t i) const {
    if (i == 0) return startPoint_.value_or(Point());
    return segmentEnd(i - 1);
}

// On a closed outline the start and the last end are the same joint and need one handle. This and
// hasEndHandle split that case through lastEndIsVertex_: exactly one of the two handles shows.
bool SPXFreeOutlineCanvas::hasStartHandle() const { return startPoint_ && !(lastEndIsVertex_ && !isEditing_); }

bool SPXFreeOutlineCanvas::hasEndHandle(std::size_t i) const {
    if (isEditing_ || i + 1 != segmentCount()) return true;
    return lastEndIsVertex_;
}

SPXFreeOutlineCanvas::Path SPXFreeOutlineCanvas::getMaskPath() const {
    Path path;
    if (!startPoint_) return path;
    // closePath joins the last end to the start even while the outline is open, which is why
    // callers that need a truly closed outline test isEditing_ themselves.
    path.moveTo(*startPoint_);
    for (std::size_t i = 0; i < segmentCount(); ++i) addSegmentPath(path, i);
    path.closePath();
    return path;
}

SPXFreeOutlineCanvas::MaskPtr SPXFreeOutlineCanvas::getMaskLayer() const {
    if (isEditing_ || !startPoint_) return nullptr;
    auto mask = std::make_shared<SPXfreeDrawMaskLayer>();
    mask->setActions(followsTheFinger());
    // The mask takes the canvas's frame, not its bounds, because turnOnMasking puts it on the
    // superview's layer, where that frame is measured.
    mask->setFrame(frame());
    const Path outline = getMaskPath();
    mask->setDrawPathList({outline});
    mask->setPath(outline);
    mask->setFillColor(Color::whiteColor());
    mask->setNeedsDisplay();
    return mask;
}

void SPXFreeOutlineCanvas::turnOnMasking() {
    if (auto parent = superview()) parent->layer()->setMask(getMaskLayer());
    setHidden(true);
}

void SPXFreeOutlineCanvas::turnOffMasking() {
    // An open outline has no mask to take off, so nothing is changed in that case.
    if (isEditing_) return;
    if (auto parent = superview()) parent->layer()->setMask(nullptr);
    setHidden(false);
}

// ---- Drawing ----

bool SPXFreeOutlineCanvas::isMovingSegment(std::size_t i) const {
    if (!isPanGesture_) return false;
    if (isMovingCropArea_) return true;
    const std::size_t n = segmentCount();
    const bool closed = !isEditing_;
    // The first test asks for the middle handle of segment i, the second for the handle at its
    // end.
    if (isDraggedHandle(int(i), false) || isDraggedHandle(int(i), true)) return true;
    // The point at the end of segment i - 1 starts segment i.
    if (i > 0 && isDraggedHandle(int(i) - 1, true)) return true;
    // Segment 0 moves with the start point and, once closed, with the last end too. On a closed
    // outline of 3 segments, dragging tag 0 moves segments 0 and 1, while dragging the start moves
    // 0 and 2.
    if (i == 0 && (isDraggedHandle(-1, true) || (closed && n > 0 && isDraggedHandle(int(n) - 1, true)))) return true;
    return closed && i + 1 == n && isDraggedHandle(-1, true);
}

void SPXFreeOutlineCanvas::applyPaths() {
    // The outline as drawn (closed only once the outline is), split into the segments at rest
    // and those the drag moves; each run of segments starts at its first segment's start.
    std::optional<Path> drawn, moving;
    if (startPoint_) {
        drawn = Path();
        // A lone start point gives a path with a position and no line, so only its handle is seen.
        if (segmentCount() == 0) drawn->moveTo(*startPoint_);
        bool inDrawnRun = false, inMovingRun = false;
        for (std::size_t i = 0; i < segmentCount(); ++i) {
            const bool moves = isMovingSegment(i);
            // The moving path is created by the first segment that moves. With no drag it stays
            // empty and clears the control line below.
            Path& path = moves ? (moving ? *moving : moving.emplace()) : *drawn;
            bool& inRun = moves ? inMovingRun : inDrawnRun;
            // A run needs its own moveTo, or a line would be drawn across the gap left by the
            // other path. With 4 closed segments and the start dragged, the moving path holds two
            // pieces, segment 0 and segment 3, and the drawn path holds 1 and 2 as one run.
            if (!inRun) path.moveTo(segmentStart(i));
            addSegmentPath(path, i);
            inMovingRun = moves;
            inDrawnRun = !moves;
        }
    }
    cropLayer_->setPath(drawn);
    controlLayer_->setPath(moving);
    layoutHandles();
    if (magnifier_) {
        magnifier_->setOutline(drawn, moving);
        // getMaskLayer gives null while the outline is open, which takes an earlier mask off the
        // magnifier's content.
        magnifier_->setContentMask(getMaskLayer());
    }
}

// Handles are rebuilt at each layout, so a layer taken from handles() should not be kept across a
// redraw; a start handle that is carried over is the exception.
void SPXFreeOutlineCanvas::layoutHandles() {
    for (const auto& handle : handles_) handle->removeFromSuperlayer();
    // The start handle is kept, so that its blinking runs on while the others are rebuilt.
    std::shared_ptr<SPXButtonLayer> previousStart;
    for (const auto& handle : handles_)
        if (isStartHandle(handle)) previousStart = handle;
    handles_.clear();
    if (!startPoint_) {
        if (magnifier_) magnifier_->setHandles(handles_);
        return;
    }
    if (hasStartHandle()) addHandle(*startPoint_, true, true, -1, previousStart);
    addSegmentHandles();
    if (magnifier_) magnifier_->setHandles(handles_);
    // Fresh handles do not blink yet. This comes after the magnifier got the new handles, since
    // applyBlink also walks the magnifier's twins.
    applyBlink();
}

void SPXFreeOutlineCanvas::addHandle(Point position, bool isVertex, int tag) {
    addHandle(position, isVertex, false, tag, nullptr);
}

void SPXFreeOutlineCanvas::addHandle(Point position, bool isVertex, bool isStart, int tag,
                                     std::shared_ptr<SPXButtonLayer> reused) {
    auto handle = reused ? std::move(reused) : std::make_shared<SPXButtonLayer>();
    // Size and place go through bounds and position instead of the frame, because a reused handle
    // already carries a scale transform.
    handle->setActions(followsTheFinger());
    const float side = isVertex ? 32 : 8;
    handle->setBounds(Rect(0, 0, side, side));
    if (!isVertex) {
        handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotMidNormal());
        handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotMidHighlighted());
    } else if (isStart && isEditing_) {
        // The special start images mark where an open outline can be closed. Once it is closed,
        // the start handle looks like the other points.
        handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotStartNormal());
        handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotStartHighlighted());
    } else {
        handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotEndNormal());
        handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotEndHighlighted());
    }
    const bool dragged = isDraggedHandle(tag, isVertex);
    // Moving the whole outline lights up all its handles; a handle drag lights up the dragged one.
    handle->setHighlighted(dragged || (isMovingCropArea_ && isPanGesture_));
    handle->setZPosition(dragged ? kDraggedHandleZPosition : 0);
    handle->setPosition(position);
    // The inverse scale cancels the zoom of the editor: at zoom 2 a handle of side 32 covers 16
    // canvas units, which is 32 on screen again.
    const CGFloat s = 1 / zoomScale_;
    handle->setAffineTransform(AffineTransform::makeScale(s, s));
    handle->setValue_forKey(platform::foundation::Value(std::int64_t(tag)), "Tag");
    layer()->addSublayer(handle);
    handles_.push_back(handle);
}

// ---- Blinking ----

bool SPXFreeOutlineCanvas::isCloseByStartPoint(Point p) const {
    if (!isEditing_ || !isStartCheckCompleted_ || !startPoint_) return false;
    // The limit is a screen distance: at zoom 2 the point must lie nearer than 50 canvas units. A
    // point exactly at the limit does not count.
    return distance(p, *startPoint_) < 100 / zoomScale_;
}

void SPXFreeOutlineCanvas::blinkStartAnimation(bool on) {
    // Switching on needs an open outline with a start point. Switching off goes through in every
    // state.
    if (on && (!startPoint_ || !isEditing_)) return;
    isBlinking_ = on;
    applyBlink();
}

void SPXFreeOutlineCanvas::applyBlink() {
    // A closed outline has nothing left to close, so a leftover flag is dropped before the handles
    // are told. A kept start handle gets startBlinking again at each layout while the flag is set.
    if (!isEditing_) isBlinking_ = false;
    std::vector<std::shared_ptr<SPXButtonLayer>> starts;
    for (const auto& handle : handles_)
        if (isStartHandle(handle)) starts.push_back(handle);
    if (magnifier_)
        for (const auto& twin : magnifier_->twins())
            if (isStartHandle(twin)) starts.push_back(twin);
    for (const auto& handle : starts) {
        if (isBlinking_)
            handle->startBlinking(zoomScale_);
        else
            handle->stopBlinking();
    }
}

void SPXFreeOutlineCanvas::reportArea() { reportCropLayer(getMaskLayer()); }

void SPXFreeOutlineCanvas::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    // Rejects zero, negative and NaN values, since the zoom is a divisor throughout this class.
    if (!(zoom > 0)) return;
    if (magnifier_) {
        auto container = superview();
        auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
        // The scroll view is expected two levels up, as the superview of this canvas's superview.
        // If it is not there, the magnifier gets the zoom without an offset.
        magnifier_->setZoom(zoom, scroll ? std::optional<Point>(scroll->contentOffset()) : std::nullopt);
    }
    blinkStartAnimation(false);
    zoomScale_ = zoom;
    // At zoom 4 the line is 0.5 wide in canvas units and so still looks 2 wide.
    cropLayer_->setLineWidth(2 / zoom);
    controlLayer_->setLineWidth(2 / zoom);
    for (const auto& handle : handles_) handle->setAffineTransform(AffineTransform::makeScale(1 / zoom, 1 / zoom));
    // The pulse is sized for the zoom: it restarts at the new one once the pinch ends.
    if (isEnd && isEditing_ && isLastEndCloseable())
        blinkStartAnimation(isCloseByStartPoint(segmentEnd(segmentCount() - 1)));
}

// ---- Closing ----

void SPXFreeOutlineCanvas::closeOutline() {
    // The state must change before applyPaths, because handles, moving segments and the mask all
    // depend on isEditing_. The subclass is told before the area is reported.
    blinkStartAnimation(false);
    isEditing_ = false;
    applyPaths();
    outlineWillReportClose();
    reportArea();
}

// ---- Drags ----

void SPXFreeOutlineCanvas::scrollEnable(bool enabled) {
    auto container = superview();
    auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
    // Scrolling is switched off while a drag runs, or the scroll view would compete for the same
    // finger.
    if (scroll) scroll->setScrollEnabled(enabled);
}

void SPXFreeOutlineCanvas::moveVertex(int tag, Point p) {
    const std::size_t n = segmentCount();
    // While closed, the joint moves the start point and the last segment's end together.
    if (tag == -1) {
        startPoint_ = p;
        if (!isEditing_ && n > 0) setSegmentEnd(n - 1, p);
    } else if (tag >= 0 && std::size_t(tag) < n) {
        // Tags from 0 name a segment's end; a tag past the last segment is ignored.
        setSegmentEnd(std::size_t(tag), p);
        if (!isEditing_ && std::size_t(tag) + 1 == n) startPoint_ = p;
    }
}

void SPXFreeOutlineCanvas::handlePan(int state, Point location, Point previous) {
    if (state == 1) {
        isMovingCropArea_ = false;
        if (beginHandleDrag(location)) {
            isPanGesture_ = true;
            // The record is taken before the first move, so an undo brings back the outline as it
            // was when the drag began. The layout after it highlights the grabbed handle.
            pushHistory();
            scrollEnable(false);
            layoutHandles();
            if (magnifier_) magnifier_->show(location);
        } else if (!isEditing_ && getMaskPath().containsPoint(location, FillRule::EvenOdd)) {
            isPanGesture_ = true;
            pushHistory();
            isMovingCropArea_ = true;
            scrollEnable(false);
            layoutHandles();
            // The loupe follows but stays hidden while the whole outline moves.
            if (magnifier_) magnifier_->moveTo(location);
        }
        return;
    }
    // Both points are clamped before the step is taken. With the right edge at 310, a finger going
    // from 305 to 320 moves the outline by 5, and further travel outside adds nothing.
    const Point p = getFitPoint(location), q = getFitPoint(previous);
    if (state == 2) {
        if (magnifier_ && (isMovingCropArea_ || isDraggingHandle())) magnifier_->moveTo(p);
        if (isMovingCropArea_) {
            const float gx = p.x - q.x, gy = p.y - q.y;
            startPoint_ = Point(startPoint_->x + gx, startPoint_->y + gy);
            // The start point has been moved just above, so the subclass shifts its segments
            // alone; otherwise the two would drift apart.
            offsetSegments(gx, gy);
            applyPaths();
            reportArea();
            return;
        }
        if (isDraggingHandle()) dragHandle(p);
        return;
    }
    // The end of a drag: the outline is at rest again, drawn whole in the outline colour.
    isPanGesture_ = false;
    if (magnifier_) magnifier_->hide();
    // isMovingCropArea_ stays set here and is cleared by the next begin. The drawing code reads it
    // together with isPanGesture_, which is already false.
    if (isMovingCropArea_) {
        applyPaths();
        return;
    }
    dropHandle(p);
    applyPaths();
}

void SPXFreeOutlineCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    // The event counts the fingers on the screen, while the touch set may hold just the newly
    // changed ones. With two fingers the gesture is left to zooming and neither drags nor taps.
    multipleTouches_ = event && event->allTouches().size() >= 2;
    if (multipleTouches_) return;
    isPanGesture_ = false;
    touchDown_ = touches.front()->locationInView(this);
    touchMovedFar_ = false;
}

void SPXFreeOutlineCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    if (event && event->allTouches().size() >= 2) multipleTouches_ = true;
    if (multipleTouches_) return;
    const Point l = touches.front()->locationInView(this);
    const Point m = touches.front()->previousLocationInView(this);
    // Once set, this stays until the next touch down, so a finger that wanders off and returns is
    // not taken for a tap.
    if (distance(l, touchDown_) > 10) touchMovedFar_ = true;
    if (distance(l, m) < 0.5 / zoomScale_) return;
    // A begin that finds no handle and no closed area leaves isPanGesture_ false. The next move
    // then tries to begin again, so a finger sliding onto a handle picks it up there.
    handlePan(isPanGesture_ ? 2 : 1, l, m);
}

void SPXFreeOutlineCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    const Point l = touches.front()->locationInView(this);
    if (isPanGesture_) {
        handlePan(3, l, touches.front()->previousLocationInView(this));
        isPanGesture_ = false;
        // With another finger still down, scrolling stays off at this point.
        if (!(event && event->allTouches().size() >= 2)) scrollEnable(true);
        return;
    }
    // A tap: one finger that stayed put.
    if (!multipleTouches_ && !touchMovedFar_) handleTap(l);
}

void SPXFreeOutlineCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (isPanGesture_ && !touches.empty()) {
        // A cancelled drag ends like a finished one: the outline keeps its last position, and the
        // undo record from the begin remains.
        handlePan(3, touches.front()->locationInView(this), touches.front()->previousLocationInView(this));
        isPanGesture_ = false;
        scrollEnable(true);
    }
}

// ---- History ----

void SPXFreeOutlineCanvas::pushHistory() {
    auto record = makeHistoryRecord();
    record->startPoint = startPoint_;
    record->isEditing = isEditing_;
    record->isStartCheckCompleted = isStartCheckCompleted_;
    histories_.push_back(record);
    // The oldest record goes first: the 31st push drops record 1 and keeps 30.
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    reportUndoEnabled(true);
}

void SPXFreeOutlineCanvas::popHistory() {
    if (histories_.empty()) return;
    // Clearing first resets the state and the magnifier, so nothing of the present outline mixes
    // with the restored one. If the record has no start point, the cleared canvas is already the
    // result.
    clearCanvas();
    const auto record = histories_.back();
    startPoint_ = record->startPoint;
    isEditing_ = record->isEditing;
    isStartCheckCompleted_ = record->isStartCheckCompleted;
    restoreSegments(*record);
    if (startPoint_) {
        applyPaths();
        if (isEditing_) {
            // An open outline has no crop, so the delegate is told null in place of the area
            // reported before.
            reportCropLayer(nullptr);
            if (isLastEndCloseable()) blinkStartAnimation(isCloseByStartPoint(segmentEnd(segmentCount() - 1)));
        } else {
            reportArea();
        }
    }
    histories_.pop_back();
    reportClearEnabled(startPoint_.has_value());
    if (histories_.empty()) reportUndoEnabled(false);
}

void SPXFreeOutlineCanvas::clearCanvas() {
    // The undo records are left alone, so a caller that pushed one beforehand can bring the
    // outline back.
    isEditing_ = true;
    lastEndIsVertex_ = false;
    startPoint_.reset();
    clearSegments();
    cropLayer_->setPath(std::nullopt);
    for (const auto& handle : handles_) handle->removeFromSuperlayer();
    handles_.clear();
    isBlinking_ = false;
    if (magnifier_) {
        magnifier_->setOutline(std::nullopt);
        magnifier_->setContentMask(nullptr);
        magnifier_->setHandles(handles_);
        // From the first clear on, only the closed area shows the photo in the loupe.
        magnifier_->hideDimmedPhoto();
    }
}

void SPXFreeOutlineCanvas::restoreMetaInfo(const std::shared_ptr<SPXFreeOutlineHistory>& record) {
    if (!record) return;
    histories_.push_back(record);
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    // Popping at once sends the record through the normal undo path and takes it off the stack
    // again, so it does not remain as a step to undo.
    popHistory();
}
