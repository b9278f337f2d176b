/*
 * Lets the user tap and drag points on a photo into a curved outline and turns the closed outline
 * into a mask. The shape is startPoint_ plus ends_, one entry per segment; isEditing_ is true
 * while it is open, and closing it makes the last end equal the start point. Touches become taps
 * or drags, which record the old state with pushHistory(), change the points and call applyPaths()
 * to redraw the line, the handles and the loupe. Closing or changing a closed outline sends its
 * mask to the delegate. popHistory() clears the canvas and rebuilds it from a record.
 */
#include "editor/crop/SPXFreeCurveDotCanvas.h"

#include <cmath>
#include <numbers>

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

constexpr std::uint32_t kOutlineColorKey = 10;

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// A null action switches off the layer's implicit animation for that property, so lines and
// handles land at once instead of trailing behind the finger.
platform::ui::Layer::Actions followsTheFinger() {
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "lineWidth", "strokeColor", "path"})
        off[key] = nullptr;
    return off;
}

}  // namespace

// The constructor does not make cropLayer_, which applyPaths() and clearCanvas() rely on, so a
// canvas has to come from here.
std::shared_ptr<SPXFreeCurveDotCanvas> SPXFreeCurveDotCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXFreeCurveDotCanvas>(frame);
    canvas->buildLayers();
    return canvas;
}

SPXFreeCurveDotCanvas::SPXFreeCurveDotCanvas(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void SPXFreeCurveDotCanvas::buildLayers() {
    cropLayer_ = ShapeLayer::layer();
    cropLayer_->setActions(followsTheFinger());
    cropLayer_->setFrame(Rect(0, 0, frame().size.width, frame().size.height));
    cropLayer_->setFillColor(std::nullopt);
    cropLayer_->setStrokeColor(SPXSkinManager::colorFromColorKey(kOutlineColorKey).value_or(Color::whiteColor()));
    cropLayer_->setLineWidth(2);
    cropLayer_->setLineCap(platform::graphics::LineCap::Round);
    layer()->addSublayer(cropLayer_);
}

void SPXFreeCurveDotCanvas::changeViewBounds(const Rect& rect) {
    // The loupe is made on the first call from the frame, originalImage_ and fitRect_ of that
    // moment, so these have to be set beforehand. Later calls just lay out the photo.
    if (!magnifier_) {
        magnifier_ = std::make_shared<SPXOutlineMagnifier>(*layer(), frame(), originalImage_, fitRect_);
        magnifier_->setHandles(handles_);
    }
    magnifier_->layoutPhoto(rect);
}

// ---- Geometry ----

SPXFreeCurveDotCanvas::Point SPXFreeCurveDotCanvas::getFitPoint(Point p) const {
    // An empty fit rectangle means no limit. Otherwise each coordinate is clamped by itself: with
    // x allowed from 10 to 310, x = 320 becomes 310 and y is not affected.
    if (fitRect_.isEmpty()) return p;
    p.x = std::min(std::max(p.x, fitRect_.minX()), fitRect_.maxX());
    p.y = std::min(std::max(p.y, fitRect_.minY()), fitRect_.maxY());
    return p;
}

SPXFreeCurveDotCanvas::Point SPXFreeCurveDotCanvas::segmentStart(std::size_t i) const {
    // Segments share their joints: with ends {A, B}, segment 0 runs from the start point to A and
    // segment 1 from A to B.
    if (i == 0) return startPoint_.value_or(Point());
    return ends_[i - 1];
}

float SPXFreeCurveDotCanvas::weightValueFromSlider(float v) {
    return v < 0.5f ? 1.34f * v : 0.67f + 2 * 0.33f * (v - 0.5f);
}

float SPXFreeCurveDotCanvas::sliderValueFromWeight(float w) {
    return w < 0.67f ? w / 1.34f : 0.5f + 0.5f * (w - 0.67f) / 0.33f;
}

// At each joint the tangent points halfway between the directions of the two chords that meet
// there. Both segments compute the same direction, so with a weight above zero the curve runs
// smoothly through, short of a full reversal. Each control point lies half the weight times the
// chord's length away. Example with weight 0.67: a segment from (0, 0) to (100, 0), followed by
// one to (100, 100), turns by 90 degrees, so its second control point is offset by (-33.5, 0)
// turned by 45 degrees and lands near (76.3, -23.7).
std::pair<SPXFreeCurveDotCanvas::Point, SPXFreeCurveDotCanvas::Point> SPXFreeCurveDotCanvas::controlPoints(
    std::size_t i) const {
    const std::size_t n = ends_.size();
    const Point s = segmentStart(i), e = ends_[i];
    // A closed outline wraps round: of three segments, segment 0 has segment 2 before it and
    // segment 2 has segment 0 after it. In an open one the two outer ends have no neighbour, and
    // their control points stay on the end points.
    const bool closed = !isEditing_;
    std::optional<std::size_t> prev, next;
    if (i >= 1) prev = i - 1;
    else if (closed && n > 0) prev = n - 1;
    if (i + 1 < n) next = i + 1;
    else if (closed && n > 0) next = 0;
    auto chord = [&](std::size_t k) { return std::make_pair(segmentStart(k), ends_[k]); };
    auto angle = [](Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x); };
    auto halfTurn = [](float from, float to) {
        double d = double(to) - double(from);
        // Brings the turn back to the short way round: from 170 to -170 degrees is -340, which
        // becomes 20, and the half returned is 10.
        if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
        if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
        return d / 2;
    };
    // Full weight up to a right-angle turn, falling to nothing at a full reversal.
    auto weightFor = [&](double t) {
        // t is half the turn, so the limit of pi / 4 stands for 90 degrees. A turn of 135 degrees
        // has t = 3 pi / 8 and gets 2 - 1.5 = 0.5 of the weight.
        const double w = curveWeight_;
        return std::fabs(t) <= std::numbers::pi / 4 ? w : w * (2 - 4 * std::fabs(t) / std::numbers::pi);
    };
    auto rotate = [](double x, double y, double phi) {
        return std::make_pair(x * std::cos(phi) - y * std::sin(phi), x * std::sin(phi) + y * std::cos(phi));
    };
    const float aCur = angle(s, e);
    Point cp1 = s, cp2 = e;
    if (prev) {
        const auto [p0, p1] = chord(*prev);
        // A neighbour of zero length has no direction to average, so the control point stays on
        // the segment's own end.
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
            const auto [x, y] = rotate(-k2 / 2 * (double(e.x) - s.x), -k2 / 2 * (double(e.y) - s.y), t2);
            cp2 = Point(float(e.x + x), float(e.y + y));
        }
    }
    return {cp1, cp2};
}

void SPXFreeCurveDotCanvas::addCurvedPath(Path& path, std::size_t i) const {
    const auto [cp1, cp2] = controlPoints(i);
    path.curveTo(ends_[i], cp1, cp2);
}

// Takes the slider's value, not the weight. All segments share the weight, so the whole outline is
// redrawn; this makes no undo record.
void SPXFreeCurveDotCanvas::setCurveWeight(float sliderValue) {
    curveWeight_ = weightValueFromSlider(sliderValue);
    applyPaths();
    if (!isEditing_) reportArea();
}

// In a closed outline the start point and the last end coincide and show one handle between them:
// the last end's if lastEndIsVertex_ is set, otherwise the start's. hasEndHandle() makes the
// opposite choice, so the two have to change together.
bool SPXFreeCurveDotCanvas::hasStartHandle() const { return startPoint_ && !(lastEndIsVertex_ && !isEditing_); }

bool SPXFreeCurveDotCanvas::hasEndHandle(std::size_t i) const {
    if (isEditing_ || i + 1 != ends_.size()) return true;
    return lastEndIsVertex_;
}

SPXFreeCurveDotCanvas::Path SPXFreeCurveDotCanvas::getMaskPath() const {
    Path path;
    if (!startPoint_) return path;
    path.moveTo(*startPoint_);
    for (std::size_t i = 0; i < ends_.size(); ++i) addCurvedPath(path, i);
    // In an open outline this adds a straight line back to the start; applyPaths() draws its own
    // path without it.
    path.closePath();
    return path;
}

SPXFreeCurveDotCanvas::MaskPtr SPXFreeCurveDotCanvas::getMaskLayer() const {
    // Null stands for no closed area, and the delegate and the loupe are handed it as such.
    if (isEditing_ || !startPoint_) return nullptr;
    auto mask = std::make_shared<SPXfreeDrawMaskLayer>();
    mask->setActions(followsTheFinger());
    // frame() is in the superview's coordinates, which turnOnMasking() needs because it puts the
    // mask on the superview's layer.
    mask->setFrame(frame());
    const Path outline = getMaskPath();
    mask->setDrawPathList({outline});
    mask->setPath(outline);
    mask->setFillColor(Color::whiteColor());
    mask->setNeedsDisplay();
    return mask;
}

void SPXFreeCurveDotCanvas::turnOnMasking() {
    if (auto parent = superview()) parent->layer()->setMask(getMaskLayer());
    setHidden(true);
}

void SPXFreeCurveDotCanvas::turnOffMasking() {
    if (isEditing_) return;
    if (auto parent = superview()) parent->layer()->setMask(nullptr);
    setHidden(false);
}

// ---- Drawing ----

void SPXFreeCurveDotCanvas::applyPaths() {
    // Stays unset without a start point, which takes the old line off both the layer and the
    // loupe.
    std::optional<Path> drawn;
    if (startPoint_) {
        drawn = Path();
        drawn->moveTo(*startPoint_);
        for (std::size_t i = 0; i < ends_.size(); ++i) addCurvedPath(*drawn, i);
    }
    cropLayer_->setPath(drawn);
    layoutHandles();
    if (magnifier_) {
        magnifier_->setOutline(drawn);
        magnifier_->setContentMask(getMaskLayer());
    }
}

void SPXFreeCurveDotCanvas::layoutHandles() {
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
    // Undoes the zoom: at zoom 2 a handle of 32 is scaled to 16 and shows as 32 on screen again.
    const CGFloat s = 1 / zoomScale_;
    auto add = [&](Point position, bool start, int tag) {
        auto handle = start && previousStart ? previousStart : std::make_shared<SPXButtonLayer>();
        handle->setActions(followsTheFinger());
        handle->setBounds(Rect(0, 0, 32, 32));
        if (start && isEditing_) {
            handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotStartNormal());
            handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotStartHighlighted());
        } else {
            handle->setNormalImage(SPXSkinManager::getShapeCropFreeDotEndNormal());
            handle->setHighlightedImage(SPXSkinManager::getShapeCropFreeDotEndHighlighted());
        }
        handle->setHighlighted((dragged_ && *dragged_ == tag) || (isMovingCropArea_ && isPanGesture_));
        handle->setPosition(position);
        handle->setAffineTransform(AffineTransform::makeScale(s, s));
        // The start handle is found again by its tag of -1, here and in applyBlink(); the others
        // carry their index in ends_.
        handle->setValue_forKey(platform::foundation::Value(std::int64_t(tag)), "Tag");
        layer()->addSublayer(handle);
        handles_.push_back(handle);
    };
    if (hasStartHandle()) add(*startPoint_, true, -1);
    for (std::size_t i = 0; i < ends_.size(); ++i)
        if (hasEndHandle(i)) add(ends_[i], false, int(i));
    if (magnifier_) magnifier_->setHandles(handles_);
    // Comes after setHandles(), as it also sets the pulse on the loupe's twins of the handles.
    applyBlink();
}

// ---- Blinking ----

bool SPXFreeCurveDotCanvas::isCloseByStartPoint(Point p) const {
    // Decides whether the pulse should run, not whether the outline closes; the overload with a
    // tag does that. isStartCheckCompleted_ is set once a point lies more than 50 screen points
    // from the start, so first points placed close together do not set the pulse off. The reach of
    // 100 screen points is 50 canvas units at zoom 2.
    if (!isEditing_ || !isStartCheckCompleted_ || !startPoint_) return false;
    return distance(p, *startPoint_) < 100 / zoomScale_;
}

void SPXFreeCurveDotCanvas::blinkStartAnimation(bool on) {
    // Switching on needs an open outline with a start point; switching off goes through in any
    // state.
    if (on && (!startPoint_ || !isEditing_)) return;
    isBlinking_ = on;
    applyBlink();
}

void SPXFreeCurveDotCanvas::applyBlink() {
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

// Despite the delegate method's name, a drag on a closed outline sends this while the finger
// moves, not when it lifts.
void SPXFreeCurveDotCanvas::reportArea() {
    if (auto d = delegate()) d->freeCurveDotCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
}

void SPXFreeCurveDotCanvas::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    // Written this way round so that NaN is turned away too; the divisions below need a positive
    // zoom.
    if (!(zoom > 0)) return;
    if (magnifier_) {
        auto container = superview();
        // The scroll view is looked for two levels up, as the superview of the container; without
        // one the loupe gets no offset.
        auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
        magnifier_->setZoom(zoom, scroll ? std::optional<Point>(scroll->contentOffset()) : std::nullopt);
    }
    blinkStartAnimation(false);
    zoomScale_ = zoom;
    cropLayer_->setLineWidth(2 / zoom);
    for (const auto& handle : handles_) handle->setAffineTransform(AffineTransform::makeScale(1 / zoom, 1 / zoom));
    // The pulse is sized for the zoom: it restarts at the new one once the pinch ends.
    if (isEnd && isEditing_ && !ends_.empty()) blinkStartAnimation(isCloseByStartPoint(ends_.back()));
}

// ---- Hits ----

std::optional<int> SPXFreeCurveDotCanvas::layerAtPoint(Point p) const {
    // Gives -1 for the start point, an index into ends_ for another point and nothing for a miss.
    if (!startPoint_) return std::nullopt;
    std::optional<int> best;
    double nearest = 99999;
    // The catch area is a square of 40 screen points, wider than the 32-point handle; at zoom 2 it
    // reaches 10 canvas units each way. Where squares overlap the nearest point wins, and at equal
    // distance the one tried first.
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
    // A tap sets the start point, adds a segment or, on the start handle, closes the outline. A
    // closed one takes no more points.
    if (!isEditing_) return;
    const auto hit = layerAtPoint(t);
    const bool onStart = hit && *hit == -1;
    if (hit && !onStart) return;
    // Closing now would give a line there and back; two ends plus the closing segment make the
    // smallest outline, three segments.
    if (onStart && ends_.size() == 1) return;
    // Comes after the checks, so an ignored tap costs no undo step, and before the change, since
    // the record has to hold the old state.
    pushHistory();
    if (auto d = delegate()) d->freeCurveDotCanvas_enableClearButton(this, true);
    const Point p = getFitPoint(t);
    if (!startPoint_) {
        isEditing_ = true;
        startPoint_ = p;
        applyPaths();
        return;
    }
    if (onStart && ends_.size() >= 2) {
        // The closing segment ends on an exact copy of the start point: ends {A, B} become {A, B,
        // start}. moveVertex() keeps the two equal from then on.
        ends_.push_back(*startPoint_);
        closeOutline();
        return;
    }
    ends_.push_back(p);
    if (distance(p, *startPoint_) > 50 / zoomScale_) isStartCheckCompleted_ = true;
    applyPaths();
    blinkStartAnimation(ends_.size() >= 2 && isCloseByStartPoint(p));
}

// isEditing_ has to be cleared before applyPaths(): that makes the curve wrap round at the joint,
// leaves one handle there and lets getMaskLayer() return a mask.
void SPXFreeCurveDotCanvas::closeOutline() {
    blinkStartAnimation(false);
    isEditing_ = false;
    applyPaths();
    if (auto d = delegate()) d->freeCurveDotCanvasWillTouchEnd(this);
    reportArea();
}

// ---- Drags ----

void SPXFreeCurveDotCanvas::scrollEnable(bool enabled) {
    auto container = superview();
    auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
    if (scroll) scroll->setScrollEnabled(enabled);
}

void SPXFreeCurveDotCanvas::moveVertex(int tag, Point p) {
    const std::size_t n = ends_.size();
    // While closed, the joint moves the start point and the last segment's end together.
    if (tag == -1) {
        startPoint_ = p;
        if (!isEditing_ && n > 0) ends_.back() = p;
    } else if (tag >= 0 && std::size_t(tag) < n) {
        ends_[std::size_t(tag)] = p;
        if (!isEditing_ && std::size_t(tag) + 1 == n) startPoint_ = p;
    }
}

// Unlike the overload for the pulse, this one changes state. It compares with the opposite end,
// within 10 screen points on each axis, and on a match sets the start point to that reference: a
// start dropped near the last end moves exactly onto it, while for a dropped last end the start
// stays as it is.
bool SPXFreeCurveDotCanvas::isCloseByStartPoint(Point p, int tag) {
    if (ends_.empty() || !startPoint_) return false;
    const Point ref = tag == -1 ? ends_.back() : *startPoint_;
    const double r = 10 / zoomScale_;
    if (!(std::fabs(p.x - ref.x) < r && std::fabs(p.y - ref.y) < r)) return false;
    startPoint_ = ref;
    return true;
}

// Runs a drag: state 1 looks for something to pick up, 2 moves it, any other value ends it.
void SPXFreeCurveDotCanvas::handlePan(int state, Point location, Point previous) {
    if (state == 1) {
        isMovingCropArea_ = false;
        dragged_ = layerAtPoint(location);
        if (dragged_) {
            isPanGesture_ = true;
            pushHistory();
            // Otherwise the scroll view could take the same finger movement for scrolling.
            scrollEnable(false);
            layoutHandles();
            if (magnifier_) magnifier_->show(location);
        } else if (!isEditing_ && getMaskPath().containsPoint(location, FillRule::EvenOdd)) {
            // The finger is inside the closed outline, so the whole shape moves. By the even-odd
            // rule, a part that a self-crossing outline encloses twice counts as outside.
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
    const Point f = getFitPoint(location), g = getFitPoint(previous);
    if (state == 2) {
        if (magnifier_ && (isMovingCropArea_ || dragged_)) magnifier_->moveTo(f);
        if (isMovingCropArea_) {
            // The step is taken between clamped points, so the shape stops following where the
            // finger leaves the fit rectangle: with a right edge at 300, a move from 290 to 320
            // shifts it by 10. The outline's own points are not clamped here.
            const float gx = f.x - g.x, gy = f.y - g.y;
            startPoint_ = Point(startPoint_->x + gx, startPoint_->y + gy);
            for (auto& end : ends_) end = Point(end.x + gx, end.y + gy);
            applyPaths();
            reportArea();
            return;
        }
        if (!dragged_) return;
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
        return;
    }
    if (magnifier_) magnifier_->hide();
    if (isMovingCropArea_) {
        applyPaths();
        return;
    }
    if (dragged_) {
        const int tag = *dragged_;
        const std::size_t n = ends_.size();
        const bool endsOutline = tag == -1 || std::size_t(tag) + 1 == n;
        // Cleared before the redraws below, so that the handle is shown at rest again.
        dragged_.reset();
        // Merging two ends adds no segment, so three must exist already, whereas a tap on the
        // start needs two and adds the third.
        if (isEditing_ && n >= 3 && endsOutline && isCloseByStartPoint(f, tag)) {
            // Dropped on the other end: the outline closes without a new segment.
            if (tag == -1) {
                // The check has just moved the start point onto the last end, whose handle now
                // stands for the joint.
                lastEndIsVertex_ = true;
            } else {
                lastEndIsVertex_ = false;
                ends_.back() = *startPoint_;
            }
            closeOutline();
        }
    }
    applyPaths();
}

void SPXFreeCurveDotCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    multipleTouches_ = event && event->allTouches().size() >= 2;
    // Returns before the drag flag is reset, so a drag under way when a second finger lands is
    // still finished by touchesEnded.
    if (multipleTouches_) return;
    isPanGesture_ = false;
    touchDown_ = touches.front()->locationInView(this);
    touchMovedFar_ = false;
}

void SPXFreeCurveDotCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    if (event && event->allTouches().size() >= 2) multipleTouches_ = true;
    if (multipleTouches_) return;
    const Point l = touches.front()->locationInView(this);
    const Point m = touches.front()->previousLocationInView(this);
    // Measured from where the finger came down and kept once set, so a finger that wanders off and
    // comes back is no tap.
    if (distance(l, touchDown_) > 10) touchMovedFar_ = true;
    if (distance(l, m) < 0.5 / zoomScale_) return;
    // isPanGesture_ stays false until something is picked up, so state 1 is tried again with each
    // move and a finger can catch a handle on its way.
    handlePan(isPanGesture_ ? 2 : 1, l, m);
}

void SPXFreeCurveDotCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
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

// Ends a drag as a lifted finger would, keeping the moved points, but does not treat a cancelled
// touch as a tap.
void SPXFreeCurveDotCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (isPanGesture_ && !touches.empty()) {
        handlePan(3, touches.front()->locationInView(this), touches.front()->previousLocationInView(this));
        isPanGesture_ = false;
        scrollEnable(true);
    }
}

// ---- History ----

void SPXFreeCurveDotCanvas::pushHistory() {
    // Copies the state as it stands, so it has to run before a change. When the list outgrows
    // kMaxHistory the oldest record goes.
    auto record = std::make_shared<SPXFreeCurveDotHistory>();
    record->startPoint = startPoint_;
    record->ends = ends_;
    record->slopeWeight = curveWeight_;
    record->isEditing = isEditing_;
    record->isStartCheckCompleted = isStartCheckCompleted_;
    histories_.push_back(record);
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    if (auto d = delegate()) d->freeCurveDotCanvas_enableUndoButton(this, true);
}

void SPXFreeCurveDotCanvas::popHistory() {
    if (histories_.empty()) return;
    // Also resets lastEndIsVertex_, which no record holds: an outline restored as closed shows the
    // start point's handle at the joint.
    clearCanvas();
    const auto record = histories_.back();
    startPoint_ = record->startPoint;
    ends_ = record->ends;
    isEditing_ = record->isEditing;
    isStartCheckCompleted_ = record->isStartCheckCompleted;
    // The weight in force when the record was taken, exactly.
    curveWeight_ = record->slopeWeight;
    if (startPoint_) {
        applyPaths();
        if (isEditing_) {
            if (auto d = delegate()) d->freeCurveDotCanvas_didTouchEndedWithCropLayer(this, nullptr);
            if (!ends_.empty()) blinkStartAnimation(isCloseByStartPoint(ends_.back()));
        } else {
            reportArea();
        }
    }
    histories_.pop_back();
    if (auto d = delegate()) {
        // A record from before the first tap has no start point: the canvas stays empty and the
        // clear button goes off.
        d->freeCurveDotCanvas_enableClearButton(this, startPoint_.has_value());
        if (histories_.empty()) d->freeCurveDotCanvas_enableUndoButton(this, false);
    }
}

// Touches neither the undo records nor the delegate, which lets popHistory() use it as its first
// step.
void SPXFreeCurveDotCanvas::clearCanvas() {
    isEditing_ = true;
    lastEndIsVertex_ = false;
    dragged_.reset();
    startPoint_.reset();
    ends_.clear();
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

// Takes the snapshot by pushing it, so the call also adds an undo step and may drop the oldest
// record. The caller shares the returned record with the list.
std::shared_ptr<SPXFreeCurveDotHistory> SPXFreeCurveDotCanvas::getCurrentMetaInfo() {
    pushHistory();
    return histories_.back();
}

// Restores a record by laying it on the undo list and popping it at once, so it takes the same
// path as an undo and does not stay in the list. With a full list the oldest record is lost on the
// way; null does nothing.
void SPXFreeCurveDotCanvas::updateMetaInfo(const std::shared_ptr<SPXFreeCurveDotHistory>& record) {
    if (!record) return;
    histories_.push_back(record);
    if (histories_.size() > kMaxHistory) histories_.erase(histories_.begin());
    popHistory();
}
