/*
 * Lets the user draw and edit a crop outline of straight or bent segments and hands the closed
 * shape to the delegate as a mask layer. Touches become either a tap, which adds a point or closes
 * the outline, or a drag through handlePan, which moves a handle or the whole closed outline. The
 * state is the start point plus a list of segments that each store only their end and an optional
 * curve point. Edits save a history record first, then change that state, then call applyPaths,
 * which redraws the line, rebuilds the handles and updates the magnifier. isEditing_ is true while
 * the outline is open, and no mask exists until it turns false.
 */
#include "editor/crop/SPXFreeDotCanvas.h"

#include <cmath>

#include "editor/crop/SPXButtonLayer.h"
#include "editor/crop/SPXOutlineMagnifier.h"
#include "editor/crop/SPXSkinManager+Crop.h"
#include "editor/crop/SPXfreeDrawMaskLayer.h"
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

// The outline's key in the skin's color table; buildLayers falls back to white when the skin gives
// no color for it.
constexpr std::uint32_t kOutlineColorKey = 10;

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

platform::graphics::Point midPoint(platform::graphics::Point a, platform::graphics::Point b) {
    return {a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f};
}

// Maps each listed key to a null action, which switches off the layer's implicit animation for it.
// Otherwise a changed path or position would glide to its new value and trail behind the finger.
platform::ui::Layer::Actions followsTheFinger() {
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "lineWidth", "strokeColor", "path"})
        off[key] = nullptr;
    return off;
}

// Appends segment (a -> b, bent through t when given) to the path, which stands at a.
void addSegment(platform::graphics::Path& path, platform::graphics::Point a, const SPXFreeDotSegment& s) {
    // A quadratic curve is at a/4 + c/2 + end/4 halfway along, so solving for the control point c
    // gives (4t - a - end) / 2. With a = (0, 0), end = (10, 0) and t = (5, 5), c is (5, 10), and
    // the curve's middle lands on (5, 5) again.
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

// cropLayer_ is null until buildLayers runs, and applyPaths, clearCanvas and setZoomScale_isEnd
// use it without a check, so a canvas has to be made here and not through the constructor alone.
std::shared_ptr<SPXFreeDotCanvas> SPXFreeDotCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXFreeDotCanvas>(frame);
    canvas->buildLayers();
    return canvas;
}

SPXFreeDotCanvas::SPXFreeDotCanvas(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void SPXFreeDotCanvas::buildLayers() {
    cropLayer_ = ShapeLayer::layer();
    cropLayer_->setActions(followsTheFinger());
    cropLayer_->setFrame(Rect(0, 0, frame().size.width, frame().size.height));
    // With no fill, only the line is drawn and the photo inside the outline stays visible.
    cropLayer_->setFillColor(std::nullopt);
    cropLayer_->setStrokeColor(SPXSkinManager::colorFromColorKey(kOutlineColorKey).value_or(Color::whiteColor()));
    cropLayer_->setLineWidth(2);
    cropLayer_->setLineCap(platform::graphics::LineCap::Round);
    layer()->addSublayer(cropLayer_);
}

void SPXFreeDotCanvas::changeViewBounds(const Rect& rect) {
    // The photo and the fit rectangle are handed over only when the magnifier is built, so both
    // must be set before the first call. Handles laid out earlier are passed on as well; later
    // calls only lay out the photo for the new rectangle.
    if (!magnifier_) {
        magnifier_ = std::make_shared<SPXOutlineMagnifier>(*layer(), frame(), originalImage_, fitRect_);
        magnifier_->setHandles(handles_);
    }
    magnifier_->layoutPhoto(rect);
}

// ---- Geometry ----

SPXFreeDotCanvas::Point SPXFreeDotCanvas::getFitPoint(Point p) const {
    // An empty fit rectangle means no limit. Otherwise each coordinate is clamped on its own, so a
    // point beyond a corner lands on that corner.
    if (fitRect_.isEmpty()) return p;
    p.x = std::min(std::max(p.x, fitRect_.minX()), fitRect_.maxX());
    p.y = std::min(std::max(p.y, fitRect_.minY()), fitRect_.maxY());
    return p;
}

// A segment begins where the one before it ends, so moving one end reshapes both neighbors without
// a second copy to update. i may be at most the number of segments.
SPXFreeDotCanvas::Point SPXFreeDotCanvas::segmentStart(std::size_t i) const {
    if (i == 0) return startPoint_.value_or(Point());
    return segments_[i - 1].end;
}

SPXFreeDotCanvas::Path SPXFreeDotCanvas::segmentPath(std::size_t i) const {
    Path path;
    path.moveTo(segmentStart(i));
    addSegment(path, segmentStart(i), segments_[i]);
    return path;
}

// True for exactly one unbent segment, which encloses no area and so can neither close nor blink.
// It is false for an empty list, so callers that go on to read the last segment test for that
// separately.
bool SPXFreeDotCanvas::isOneStraightSegment() const {
    return segments_.size() == 1 && !segments_[0].curvePoint;
}

// In a closed outline the start point and the last end are the same spot, and only one of them may
// have a handle. lastEndIsVertex_ picks the last end; otherwise the start handle stays. While the
// outline is open both are shown.
bool SPXFreeDotCanvas::hasStartHandle() const { return startPoint_ && !(lastEndIsVertex_ && !isEditing_); }

bool SPXFreeDotCanvas::hasEndHandle(std::size_t i) const {
    if (isEditing_ || i + 1 != segments_.size()) return true;
    return lastEndIsVertex_;
}

// The path is closed here even while the outline is still open, unlike the line drawn by
// applyPaths. Without a start point it is empty.
SPXFreeDotCanvas::Path SPXFreeDotCanvas::getMaskPath() const {
    Path path;
    if (!startPoint_) return path;
    path.moveTo(*startPoint_);
    for (std::size_t i = 0; i < segments_.size(); ++i) addSegment(path, segmentStart(i), segments_[i]);
    path.closePath();
    return path;
}

SPXFreeDotCanvas::MaskPtr SPXFreeDotCanvas::getMaskLayer() const {
    // An open outline has no mask. Callers pass the null on, which tells the magnifier and the
    // delegate that there is no area yet.
    if (isEditing_ || !startPoint_) return nullptr;
    auto mask = std::make_shared<SPXfreeDrawMaskLayer>();
    mask->setActions(followsTheFinger());
    // The mask is put on the superview's layer, so it takes the canvas's frame in that view, while
    // the path inside stays in canvas coordinates.
    mask->setFrame(frame());
    const Path outline = getMaskPath();
    mask->setDrawPathList({outline});
    mask->setPath(outline);
    mask->setFillColor(Color::whiteColor());
    mask->setNeedsDisplay();
    return mask;
}

void SPXFreeDotCanvas::turnOnMasking() {
    if (auto parent = superview()) parent->layer()->setMask(getMaskLayer());
    setHidden(true);
}

void SPXFreeDotCanvas::turnOffMasking() {
    if (isEditing_) return;
    if (auto parent = superview()) parent->layer()->setMask(nullptr);
    setHidden(false);
}

// ---- Drawing ----

void SPXFreeDotCanvas::applyPaths() {
    // The outline as drawn: closed only once the outline is.
    std::optional<Path> drawn;
    // Without a start point the path stays unset, which clears both the crop layer and the
    // magnifier's outline.
    if (startPoint_) {
        drawn = Path();
        drawn->moveTo(*startPoint_);
        for (std::size_t i = 0; i < segments_.size(); ++i) addSegment(*drawn, segmentStart(i), segments_[i]);
    }
    cropLayer_->setPath(drawn);
    layoutHandles();
    if (magnifier_) {
        magnifier_->setOutline(drawn);
        magnifier_->setContentMask(getMaskLayer());
    }
}

void SPXFreeDotCanvas::layoutHandles() {
    // Handles are rebuilt from the current points on every call, so their number and order follow
    // the segments. Code that holds on to an old handle, other than the start handle, has a layer
    // that is no longer shown.
    for (const auto& handle : handles_) handle->removeFromSuperlayer();
    // The start handle is kept, so that its blinking runs on while the others are rebuilt.
    std::shared_ptr<SPXButtonLayer> previousStart;
    for (const auto& handle : handles_)
        if (handle->valueForKey("Tag") == platform::foundation::Value(std::int64_t(-1))) previousStart = handle;
    handles_.clear();
    if (!startPoint_) {
        if (magnifier_) magnifier_->setHandles(handles_);
        return;
    }
    // Handles are scaled by 1 / zoom so that they keep their size on screen when the canvas is
    // magnified: at zoom 2 a 32 point vertex handle covers 16 canvas points.
    const CGFloat s = 1 / zoomScale_;
    auto add = [&](Point position, bool vertex, bool start, int tag) {
        auto handle = start && previousStart ? previousStart : std::make_shared<SPXButtonLayer>();
        handle->setActions(followsTheFinger());
        const float side = vertex ? 32 : 8;
        handle->setBounds(Rect(0, 0, side, side));
        if (!vertex) {
            handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotMidNormal());
            handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotMidHighlighted());
        } else if (start && isEditing_) {
            handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotStartNormal());
            handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotStartHighlighted());
        } else {
            handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotEndNormal());
            handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotEndHighlighted());
        }
        // A segment's middle handle and its end handle carry the same tag, so isVertex must match
        // too, or pressing one would light up both.
        const bool pressed = dragged_ && dragged_->tag == tag && dragged_->isVertex == vertex;
        handle->setHighlighted(pressed || isMovingCropArea_ && isPanGesture_);
        handle->setPosition(position);
        handle->setAffineTransform(AffineTransform::makeScale(s, s));
        handle->setValue_forKey(platform::foundation::Value(std::int64_t(tag)), "Tag");
        layer()->addSublayer(handle);
        handles_.push_back(handle);
    };
    if (hasStartHandle()) add(*startPoint_, true, true, -1);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& seg = segments_[i];
        // A straight segment shows its handle at the middle of the chord. Dragging that handle is
        // what sets the curve point and bends the segment.
        add(seg.curvePoint.value_or(midPoint(segmentStart(i), seg.end)), false, false, int(i));
        if (hasEndHandle(i)) add(seg.end, true, false, int(i));
    }
    // The magnifier gets the new handles before applyBlink, which also looks through the
    // magnifier's twins for the start handle.
    if (magnifier_) magnifier_->setHandles(handles_);
    applyBlink();
}

// ---- Blinking ----

bool SPXFreeDotCanvas::isCloseByStartPoint(Point p) const {
    // The check flag turns true once a point was placed or a vertex dragged more than 50 / zoom
    // from the start. Without it, the first few points set close to the start would already count
    // as coming back to it. At zoom 2 the limits are 25 canvas points for the flag and 50 for this
    // test.
    if (!isEditing_ || !isStartCheckCompleted_ || !startPoint_) return false;
    return distance(p, *startPoint_) < 100 / zoomScale_;
}

void SPXFreeDotCanvas::blinkStartAnimation(bool on) {
    // A request to blink is ignored without a start point or once the outline is closed; a request
    // to stop goes through in either case.
    if (on && (!startPoint_ || !isEditing_)) return;
    isBlinking_ = on;
    applyBlink();
}

// Brings the start handle and its twin in the magnifier into line with isBlinking_. layoutHandles
// calls it after each rebuild, so a pulse goes on for new layers, and a closed outline drops the
// flag here.
void SPXFreeDotCanvas::applyBlink() {
    if (!isEditing_) isBlinking_ = false;
    std::vector<std::shared_ptr<SPXButtonLayer>> starts;
    for (const auto& handle : handles_)
        if (handle->valueForKey("Tag") == platform::foundation::Value(std::int64_t(-1))) starts.push_back(handle);
    if (magnifier_)
        for (const auto& twin : magnifier_->twins())
            if (twin->valueForKey("Tag") == platform::foundation::Value(std::int64_t(-1))) starts.push_back(twin);
    for (const auto& handle : starts) {
        if (isBlinking_)
            handle->startBlinking(zoomScale_);
        else
            handle->stopBlinking();
    }
}

void SPXFreeDotCanvas::reportArea() {
    if (auto d = delegate()) d->freeDotCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
}

void SPXFreeDotCanvas::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    // Written as a negation so that NaN is turned away along with zero and negative values; the
    // code below divides by the zoom.
    if (!(zoom > 0)) return;
    if (magnifier_) {
        auto container = superview();
        auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
        magnifier_->setZoom(zoom, scroll ? std::optional<Point>(scroll->contentOffset()) : std::nullopt);
    }
    // The pulse is stopped before the zoom changes, since startBlinking takes the zoom scale it is
    // to run at.
    blinkStartAnimation(false);
    zoomScale_ = zoom;
    cropLayer_->setLineWidth(2 / zoom);
    for (const auto& handle : handles_) handle->setAffineTransform(AffineTransform::makeScale(1 / zoom, 1 / zoom));
    // The pulse is sized for the zoom: it restarts at the new one once the pinch ends.
    if (isEnd && isEditing_ && !segments_.empty() && !isOneStraightSegment())
        blinkStartAnimation(isCloseByStartPoint(segments_.back().end));
}

// ---- Hits ----

std::optional<SPXFreeDotCanvas::Hit> SPXFreeDotCanvas::layerAtPoint(Point p) const {
    // Picks the nearest handle whose square touch area holds the point. The half side is 26 / zoom
    // for vertices and 20 / zoom for middle handles, so at zoom 2 a vertex is hit within 13 canvas
    // points on each axis. On equal distance the handle considered first wins, which puts the
    // start handle ahead of a last end lying exactly on it.
    if (!startPoint_) return std::nullopt;
    std::optional<Hit> best;
    double nearest = 99999;
    auto consider = [&](Point position, Hit hit) {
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
    // A tap on any handle but the start one is ignored, so no point can be added on top of an
    // existing handle.
    const auto hit = layerAtPoint(t);
    const bool onStart = hit && hit->isVertex && hit->tag == -1;
    if (hit && !onStart) return;
    if (onStart && isOneStraightSegment()) return;  // two points never close
    // The record has to be taken before anything changes, as undo restores what it holds. The
    // returns above come first so that ignored taps leave no empty undo step.
    pushHistory();
    if (auto d = delegate()) d->freeDotCanvas_enableClearButton(this, true);
    const Point p = getFitPoint(t);
    if (!startPoint_) {
        isEditing_ = true;
        startPoint_ = p;
        applyPaths();
        return;
    }
    // Closing by tap adds a straight segment that ends exactly on the start point, which keeps the
    // rule that a closed outline's last end equals its start. One bent segment can close this way:
    // it becomes a two-segment shape of the curve and its chord.
    if (onStart && !segments_.empty()) {
        segments_.push_back(SPXFreeDotSegment{*startPoint_, std::nullopt});
        closeOutline();
        return;
    }
    segments_.push_back(SPXFreeDotSegment{p, std::nullopt});
    if (distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    applyPaths();
    if (!isOneStraightSegment()) blinkStartAnimation(isCloseByStartPoint(p));
}

void SPXFreeDotCanvas::closeOutline() {
    blinkStartAnimation(false);
    // The flag must change before applyPaths and reportArea: both ask getMaskLayer for the mask,
    // which is null while editing.
    isEditing_ = false;
    applyPaths();
    reportArea();
}

// ---- Drags ----

void SPXFreeDotCanvas::scrollEnable(bool enabled) {
    auto container = superview();
    auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
    if (scroll) scroll->setScrollEnabled(enabled);
}

// In a closed outline the start point and the last end are one vertex, so moving either one writes
// both. In an open outline they move apart freely.
void SPXFreeDotCanvas::moveVertex(int tag, Point p) {
    const std::size_t n = segments_.size();
    if (tag == -1) {
        startPoint_ = p;
        if (!isEditing_ && n > 0) segments_.back().end = p;
    } else if (tag >= 0 && std::size_t(tag) < n) {
        segments_[std::size_t(tag)].end = p;
        if (!isEditing_ && std::size_t(tag) + 1 == n) startPoint_ = p;
    }
}

// Tests whether a dropped end of the outline lies within 10 / zoom of the other end on both axes,
// and if so sets the start point to that other end. For a dragged start the target is the last
// end; for a dragged last end it is the start point itself, which therefore stays put.
bool SPXFreeDotCanvas::isStatPoint(Point p, const Hit& handle) {
    if (segments_.empty() || !startPoint_) return false;
    const Point target = handle.tag == -1 ? segments_.back().end : *startPoint_;
    const double r = 10 / zoomScale_;
    if (!(target.x - r < p.x && p.x < target.x + r && target.y - r < p.y && p.y < target.y + r)) return false;
    startPoint_ = target;
    return true;
}

void SPXFreeDotCanvas::handlePan(int state, Point location, Point previous) {
    if (state == 1) {
        isMovingCropArea_ = false;
        // Handles are tried before the inside of the outline, so a handle lying over the area is
        // dragged alone. When neither is hit, isPanGesture_ stays false and touchesMoved_withEvent
        // sends state 1 again on the next move, so a finger that slides onto a handle still picks
        // it up.
        dragged_ = layerAtPoint(location);
        if (dragged_) {
            isPanGesture_ = true;
            pushHistory();
            // Scrolling is turned off so that the scroll view does not move along with the drag;
            // the touch handlers turn it on again at the end.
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
    const Point p = getFitPoint(location), q = getFitPoint(previous);
    if (state == 2) {
        if (magnifier_ && (isMovingCropArea_ || dragged_)) magnifier_->moveTo(p);
        if (isMovingCropArea_) {
            // The step is taken between two clamped positions, so the outline stops once the
            // finger passes the edge of the fit rectangle. With the right edge at 300, a move from
            // 295 to 310 shifts it by 5 and the next one to 320 by 0. Curve points take the same
            // step as the ends, which keeps every bend unchanged.
            const float gx = p.x - q.x, gy = p.y - q.y;
            startPoint_ = Point(startPoint_->x + gx, startPoint_->y + gy);
            for (auto& seg : segments_) {
                seg.end = Point(seg.end.x + gx, seg.end.y + gy);
                if (seg.curvePoint) seg.curvePoint = Point(seg.curvePoint->x + gx, seg.curvePoint->y + gy);
            }
            applyPaths();
            reportArea();
            return;
        }
        if (!dragged_) return;
        if (dragged_->isVertex) {
            moveVertex(dragged_->tag, p);
            if (startPoint_ && distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
        } else if (dragged_->tag >= 0 && std::size_t(dragged_->tag) < segments_.size()) {
            segments_[std::size_t(dragged_->tag)].curvePoint = p;
        }
        applyPaths();
        // Runs after applyPaths, so the pulse goes to the handles just rebuilt. With a single
        // straight segment there is nothing to close and the test is skipped.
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
        if (!isEditing_) reportArea();
        return;
    }
    // The end of a drag.
    if (magnifier_) magnifier_->hide();
    if (isMovingCropArea_) {
        applyPaths();
        return;
    }
    if (dragged_) {
        const Hit handle = *dragged_;
        const std::size_t n = segments_.size();
        // Two segments that meet enclose an area only if at least one is bent, while three or more
        // may all be straight. An open outline of three straight segments has four points;
        // dropping the last on the first makes a triangle.
        const bool bentEnough = n >= 3 || (n >= 1 && segments_[0].curvePoint) || (n >= 2 && segments_[1].curvePoint);
        const bool endsOutline = handle.tag == -1 || std::size_t(handle.tag) + 1 == n;
        if (n >= 2 && bentEnough && handle.isVertex && endsOutline && isEditing_ && isStatPoint(p, handle)) {
            // Dropped on the other end: the outline closes without a new segment.
            if (handle.tag == -1) {
                // The dropped start point has snapped onto the last end, so that end keeps the
                // handle and the start handle disappears. In the other branch the last end is set
                // to the start point and the start handle stays.
                lastEndIsVertex_ = true;
            } else {
                lastEndIsVertex_ = false;
                segments_.back().end = *startPoint_;
            }
            // Cleared before closeOutline so that the handles it lays out are not drawn as
            // pressed.
            dragged_.reset();
            closeOutline();
        }
    }
    dragged_.reset();
    applyPaths();
}

void SPXFreeDotCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    multipleTouches_ = event && event->allTouches().size() >= 2;
    // Returns before isPanGesture_ is reset, so a second finger coming down during a drag does not
    // lose it and touchesEnded_withEvent can still finish it.
    if (multipleTouches_) return;
    isPanGesture_ = false;
    touchDown_ = touches.front()->locationInView(this);
    touchMovedFar_ = false;
}

void SPXFreeDotCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    // Stays set until the next touch begins, so after a pinch the finger that remains neither
    // drags nor counts as a tap.
    if (event && event->allTouches().size() >= 2) multipleTouches_ = true;
    if (multipleTouches_) return;
    const Point l = touches.front()->locationInView(this);
    const Point m = touches.front()->previousLocationInView(this);
    // Measured from where the finger came down, and before the small-step test below. A finger
    // that creeps along in tiny steps therefore still stops counting as a tap after 10 canvas
    // points.
    if (distance(l, touchDown_) > 10) touchMovedFar_ = true;
    if (distance(l, m) < 0.5 / zoomScale_) return;
    handlePan(isPanGesture_ ? 2 : 1, l, m);
}

void SPXFreeDotCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    const Point l = touches.front()->locationInView(this);
    if (isPanGesture_) {
        handlePan(3, l, touches.front()->previousLocationInView(this));
        isPanGesture_ = false;
        if (!(event && event->allTouches().size() >= 2)) scrollEnable(true);
        return;
    }
    // A tap: one finger that stayed put.
    if (!multipleTouches_ && !touchMovedFar_) handleTap(l);
}

void SPXFreeDotCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    // A cancelled drag ends like a dropped one, so the moved points stay and the outline may even
    // close. A cancelled touch that never became a drag does nothing and adds no point.
    if (isPanGesture_ && !touches.empty()) {
        handlePan(3, touches.front()->locationInView(this), touches.front()->previousLocationInView(this));
        isPanGesture_ = false;
        scrollEnable(true);
    }
}

// ---- History ----

void SPXFreeDotCanvas::pushHistory() {
    auto record = std::make_shared<SPXFreeDotHistory>();
    record->startPoint = startPoint_;
    record->segments = segments_;
    record->isEditing = isEditing_;
    record->isStartCheckCompleted = isStartCheckCompleted_;
    histories_.push_back(record);
    // At the limit the oldest record goes, so the 31st push makes the first step impossible to
    // undo.
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    if (auto d = delegate()) d->freeDotCanvas_enableUndoButton(this, true);
}

void SPXFreeDotCanvas::popHistory() {
    if (histories_.empty()) return;
    // clearCanvas leaves the history alone, so the last record is still there to read. It also
    // empties the outline, which is why a record without a start point needs no drawing.
    clearCanvas();
    const auto record = histories_.back();
    startPoint_ = record->startPoint;
    segments_ = record->segments;
    isEditing_ = record->isEditing;
    isStartCheckCompleted_ = record->isStartCheckCompleted;
    if (startPoint_) {
        applyPaths();
        if (isEditing_) {
            // A null layer tells the delegate that the area it was given earlier is gone, because
            // the outline is open again.
            if (auto d = delegate()) d->freeDotCanvas_didTouchEndedWithCropLayer(this, nullptr);
            if (!segments_.empty() && !isOneStraightSegment())
                blinkStartAnimation(isCloseByStartPoint(segments_.back().end));
        } else {
            reportArea();
        }
    }
    // Removed before the delegate is told, so that the empty test turns the undo button off right
    // after the last step is used.
    histories_.pop_back();
    if (auto d = delegate()) {
        d->freeDotCanvas_enableClearButton(this, startPoint_.has_value());
        if (histories_.empty()) d->freeDotCanvas_enableUndoButton(this, false);
    }
}

// Saves no record and does not call the delegate. A caller that wants the clearing to be undoable
// has to call pushHistory first.
void SPXFreeDotCanvas::clearCanvas() {
    isEditing_ = true;
    lastEndIsVertex_ = false;
    dragged_.reset();
    startPoint_.reset();
    segments_.clear();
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

std::shared_ptr<SPXFreeDotHistory> SPXFreeDotCanvas::getCurrentMetaInfo() {
    // The returned record is the one on the undo stack, not a copy, so changing it changes that
    // undo step. The push also counts toward the history limit and turns the undo button on.
    pushHistory();
    return histories_.back();
}

void SPXFreeDotCanvas::updateMetaInfo(const std::shared_ptr<SPXFreeDotHistory>& record) {
    if (!record) return;
    // Restores a record by pushing it and undoing at once, so it takes the same path as an undo,
    // delegate calls included. Earlier steps stay below it, except that a full history loses its
    // oldest one.
    histories_.push_back(record);
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    popHistory();
}
