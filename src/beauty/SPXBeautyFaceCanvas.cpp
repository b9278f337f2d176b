/*
 * Lets the user place four face marks (two eyes, mouth, chin) over a photo by tapping, dragging,
 * turning and pinching. Touches are hit-tested against the mark layers, the chosen one is kept in
 * handling_, and handlingMode_ says whether a drag moves it (1), works its corner handle (2) or
 * does nothing (0). After a change the border and handle are recomputed from the mark's corners,
 * and a magnifier layer follows during drags. All four marks share one rotation. create() must be
 * used, then setupFaceWithPosition_isFaceRecognized to place the marks, and setGestureView to
 * attach the recognizers.
 */
#include "beauty/SPXBeautyFaceCanvas.h"

#include <algorithm>
#include <cmath>

#include "beauty/SPXBeautyFaceCanvasDelegate.h"
#include "beauty/SPXBeautyFaceCanvasTargetLayer.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transform3D.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Color;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

constexpr float kHandlerSide = 40;
constexpr float kScaleViewSide = 100;
// The name stored under this key is what sendClickLog reads back to pick the action to record.
constexpr const char* kLayerTypeKey = "LayerType";

// All four edges count as inside. A NaN coordinate fails the comparisons and so counts as outside.
bool inRect(const platform::graphics::Rect& r, platform::graphics::Point p) {
    return p.x >= r.origin.x && p.x <= r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y <= r.origin.y + r.size.height;
}

platform::graphics::Point centreOf(const platform::graphics::Rect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// Compares exactly, with no tolerance, so the smallest shift of a mark counts as a change.
bool sameRect(const platform::graphics::Rect& a, const platform::graphics::Rect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

}  // namespace

SPXBeautyFaceCanvas::SPXBeautyFaceCanvas(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

// The gesture view is held weakly; if it has already gone there is nothing to detach from.
SPXBeautyFaceCanvas::~SPXBeautyFaceCanvas() {
    if (auto view = gestureView_.lock())
        for (const auto& g : gestures_) view->removeGestureRecognizer(g);
}

// setup() calls shared_from_this(), which needs an owning shared_ptr, so it cannot run inside the
// constructor.
std::shared_ptr<SPXBeautyFaceCanvas> SPXBeautyFaceCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXBeautyFaceCanvas>(frame);
    canvas->setup();
    return canvas;
}

void SPXBeautyFaceCanvas::setup() {
    points_ = {};
    zoomScale_ = 1;
    // The canvas owns the recognizers, and their handlers capture it weakly; a strong capture
    // would form a cycle and the canvas would never be destroyed.
    std::weak_ptr<SPXBeautyFaceCanvas> weak = std::static_pointer_cast<SPXBeautyFaceCanvas>(shared_from_this());
    std::weak_ptr<platform::ui::GestureRecognizerDelegate> asDelegate = weak.lock();
    auto action = [weak](void (SPXBeautyFaceCanvas::*handler)(GestureRecognizer&)) {
        return [weak, handler](GestureRecognizer& g) {
            if (auto self = weak.lock()) (self.get()->*handler)(g);
        };
    };
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(weak, "handleTapGesture:",
                                                                     action(&SPXBeautyFaceCanvas::handleTapGesture));
    tap->setNumberOfTapsRequired(1);
    // Long press and pan share handleDragGesture. The flag tells them apart, because each one
    // selects a mark in its own way when it begins.
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
        weak, "handleLongPressGesture:", [weak](GestureRecognizer& g) {
            if (auto self = weak.lock()) self->handleDragGesture(g, false);
        });
    press->setMinimumPressDuration(0.3);
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(weak, "handlePanGesture:", [weak](GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleDragGesture(g, true);
    });
    // Limiting the pan to one finger leaves two-finger touches to rotation and pinch.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    rotation_ = std::make_shared<platform::ui::RotationGestureRecognizer>(weak, "handleRotatePiece:",
                                                                          action(&SPXBeautyFaceCanvas::handleRotatePiece));
    pinch_ = std::make_shared<platform::ui::PinchGestureRecognizer>(weak, "handleScalePiece:",
                                                                    action(&SPXBeautyFaceCanvas::handleScalePiece));
    gestures_ = {tap, press, pan, rotation_, pinch_};
    for (const auto& g : gestures_) g->setDelegate(asDelegate);

    rightEye_ = SPXBeautyFaceCanvasTargetLayer::create(SPXBeautyFaceCanvasTargetLayer::Eye);
    leftEye_ = SPXBeautyFaceCanvasTargetLayer::create(SPXBeautyFaceCanvasTargetLayer::Eye);
    mouth_ = SPXBeautyFaceCanvasTargetLayer::create(SPXBeautyFaceCanvasTargetLayer::Mouth);
    chin_ = SPXBeautyFaceCanvasTargetLayer::create(SPXBeautyFaceCanvasTargetLayer::Chin);
    // The order here is the stacking order, from the right eye at the bottom to the chin on top,
    // and the searches in layerAtPoint_reverseSearch_limit rely on it. The names also tell the
    // eyes apart, since both have the type Eye.
    const std::pair<const MarkerPtr*, const char*> markers[] = {
        {&rightEye_, "RightEyeLayer"}, {&leftEye_, "LeftEyeLayer"}, {&mouth_, "MouthLayer"}, {&chin_, "ChinLayer"}};
    for (const auto& [marker, name] : markers) {
        (*marker)->setValue_forKey(platform::foundation::Value(name), kLayerTypeKey);
        layer()->addSublayer(*marker);
    }

    handler_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, kHandlerSide, kHandlerSide});
    SPXSkinManager::setCommonHandlerNormalImage(handler_);
    // The handle takes no touches of its own; isPointInHandler tests for it, so the canvas
    // gestures still receive the touch.
    handler_->setUserInteractionEnabled(false);
    handler_->setHidden(true);
    addSubview(handler_);

    border_ = std::make_shared<platform::ui::ShapeLayer>();
    // Null actions switch off the implicit animation of these properties, so the border keeps up
    // with the finger instead of easing after it.
    Layer::Actions actions;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "strokeColor", "lineWidth", "hidden", "path"})
        actions[key] = nullptr;
    border_->setActions(std::move(actions));
    border_->setFrame(frame());
    border_->setFillColor(std::nullopt);
    border_->setStrokeColor(SPXSkinManager::colorFromColorKey(8).value_or(Color::whiteColor()));
    border_->setValue_forKey(platform::foundation::Value("BorderLayer"), kLayerTypeKey);
    border_->setHidden(true);
    // Added after the marks so that it lies above them; selection later inserts the chosen mark
    // directly below it.
    layer()->addSublayer(border_);
}

void SPXBeautyFaceCanvas::setGestureView(const std::shared_ptr<platform::ui::View>& view) {
    auto old = gestureView_.lock();
    // Setting the same view again changes nothing. Passing null detaches the recognizers from the
    // former view.
    if (old == view) return;
    for (const auto& g : gestures_) {
        if (old) old->removeGestureRecognizer(g);
        if (view) view->addGestureRecognizer(g);
    }
    gestureView_ = view;
}

void SPXBeautyFaceCanvas::setIsGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    for (const auto& g : gestures_) g->setEnabled(enabled);
    // While editing, clipping is off so that the handle and border can show past the canvas edge.
    setClipsToBounds(!enabled);
}

void SPXBeautyFaceCanvas::showLayerHandler() { handler_->setHidden(false); }

// Clears the selection but leaves handlingMode_ alone; the drag code checks handling_ as well as
// the mode before it touches a mark.
void SPXBeautyFaceCanvas::deselectLayer() {
    handler_->setHidden(true);
    border_->setHidden(true);
    handling_ = nullptr;
}

void SPXBeautyFaceCanvas::setupFaceWithPosition_isFaceRecognized(const _facePosition& position, bool recognized) {
    faceRecognized_ = recognized;
    facePosition_ = position;
    // Without a face the marks get default places centred on the screen's width, and imageSize_
    // must be set beforehand. With a width of 375, a canvas 500 high and an image 420 high, cx is
    // 187.5, top is 40 and eyeY is 140. The left eye then starts at x 119, the right eye at 212,
    // the mouth at y 221.5 and the chin at y 270.5.
    if (!recognized) {
        const float cx = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / 2;
        const float top = (bounds().size.height - imageSize_.height) / 2;
        const float eyeY = top + imageSize_.height / 4.2f;
        facePosition_.lEye = Rect{cx - 68.5f, eyeY, 44, 25.5f};
        facePosition_.rEye = Rect{cx + 24.5f, eyeY, 44, 25.5f};
        facePosition_.mouth = Rect{cx - 37, eyeY + 25.5f + 56, 74, 29};
        facePosition_.chin = Rect{cx - 50, facePosition_.mouth.origin.y + 29 + 20, 100, 32};
    }
    // This copy is the baseline that checkLayerChangeStatus compares with, so it has to be taken
    // after the defaults are filled in.
    originalFacePosition_ = facePosition_;
    rightEye_->setObjectRect(facePosition_.rEye);
    leftEye_->setObjectRect(facePosition_.lEye);
    mouth_->setObjectRect(facePosition_.mouth);
    chin_->setObjectRect(facePosition_.chin);
    // The marks turn with the eyes' axis, and half a turn more when the mouth lies above it.
    const Point L = leftEye_->position(), R = rightEye_->position(), M = mouth_->position();
    Transform3D t = Transform3D::makeRotation(std::atan2(R.y - L.y, R.x - L.x), 0, 0, 1);
    // The sign of the angle from E to N tells the side, with y growing downwards. For E (100, 0),
    // a mouth at N (50, 80) gives a cross product of 8000 and no extra turn; N (50, -80) gives
    // -8000, a negative angle, and the half turn.
    const Point E{R.x - L.x, R.y - L.y}, N{M.x - L.x, M.y - L.y};
    if (std::atan2(E.x * N.y - E.y * N.x, E.x * N.x + E.y * N.y) < 0) t = t.rotated(float(M_PI), 0, 0, 1);
    setAllTransforms(t);
    border_->setHidden(false);
    activateDefaultFaceLayer();
}

// Makes the right eye the selected mark and moves the handle to it. Whether the handle is visible
// is not changed here.
void SPXBeautyFaceCanvas::activateDefaultFaceLayer() {
    handling_ = rightEye_;
    updateHandler();
}

// Refreshes the stored position from the marks before returning it, so it also has a side effect.
// The face rectangle is emptied because no mark stands for it.
_facePosition SPXBeautyFaceCanvas::facePosition() {
    facePosition_.face = Rect{};
    facePosition_.lEye = leftEye_->objectRect();
    facePosition_.rEye = rightEye_->objectRect();
    facePosition_.mouth = mouth_->objectRect();
    facePosition_.chin = chin_->objectRect();
    return facePosition_;
}

// Looks exactly two levels up and gives null when that view is not a scroll view, so putting
// another view in between would switch off the scroll handling.
std::shared_ptr<platform::ui::View> SPXBeautyFaceCanvas::enclosingScrollView() const {
    auto parent = superview();
    auto grand = parent ? parent->superview() : nullptr;
    return std::dynamic_pointer_cast<platform::ui::ScrollView>(grand) ? grand : nullptr;
}

void SPXBeautyFaceCanvas::setZoomScale(float z) {
    // The magnifier's frame was worked out for the former zoom, so it is dropped; the next drag
    // builds a new one.
    showScaleLayer(false);
    if (auto scroll = std::dynamic_pointer_cast<platform::ui::ScrollView>(enclosingScrollView()))
        scrollOffsetX_ = scroll->contentOffset().x;
    zoomScale_ = std::max(1.0f, z);
    // The handle shrinks as the content grows: at zoom 2 it is scaled to 0.5 and so keeps its size
    // on screen. The test for z above 0 keeps the division valid.
    if (z > 0) handler_->layer()->setTransform(Transform3D::makeScale(1 / z, 1 / z, 1));
    // With gestures off, the zoom is stored and the handle scaled, but the marks and the border
    // are left as they are.
    if (!gesturesEnabled_) return;
    for (const auto& m : {leftEye_, rightEye_, mouth_, chin_}) m->setZoomScale(zoomScale_);
    if (handling_) {
        drawBorder();
        updateHandler();
    }
}

// ---- Hit tests ----

bool SPXBeautyFaceCanvas::isPoint_inLayer(Point p, const SPXBeautyFaceCanvasTargetLayer& marker) const {
    // The point is taken into the mark's own space, so a turned mark is tested by its turned
    // rectangle and not by the upright box around it. Results that are not finite count as a miss.
    const Point q = marker.convertPoint_fromLayer(p, layer().get());
    const Rect b = marker.bounds();
    return std::isfinite(q.x) && std::isfinite(q.y) && inRect(b, q);
}

bool SPXBeautyFaceCanvas::isPointInHandler(Point p) const {
    if (handler_->isHidden()) return false;
    const Rect f = handler_->frame();
    // Widens the target by 5 points on screen at any zoom from 1 up. At zoom 1 the 40-point handle
    // accepts touches in a 50-point square.
    const float grow = 5 / zoomScale_;
    return inRect(Rect{f.origin.x - grow, f.origin.y - grow, f.size.width + 2 * grow, f.size.height + 2 * grow}, p);
}

std::vector<SPXBeautyFaceCanvas::MarkerPtr> SPXBeautyFaceCanvas::layerAtPoint_reverseSearch_limit(Point p, bool reverse,
                                                                                                  std::size_t limit) const {
    std::vector<MarkerPtr> found;
    const auto& subs = layer()->sublayers();
    const std::size_t n = subs.size();
    // With reverse false the walk goes from the topmost sublayer down, with true from the bottom
    // up. A limit of 0 returns every hit.
    for (std::size_t k = 0; k < n; ++k) {
        const auto& sub = subs[reverse ? k : n - 1 - k];
        auto marker = std::dynamic_pointer_cast<SPXBeautyFaceCanvasTargetLayer>(sub);
        // The cast skips the border, the magnifier and the handle's layer, which are sublayers too
        // but not marks.
        if (!marker || !isPoint_inLayer(p, *marker)) continue;
        found.push_back(marker);
        if (limit != 0 && found.size() >= limit) break;
    }
    return found;
}

// The handle takes precedence: a point on it does not count as being in the mark underneath.
bool SPXBeautyFaceCanvas::isPointInLayer(Point p) const {
    return !isPointInHandler(p) && !layerAtPoint_reverseSearch_limit(p, false, 1).empty();
}

bool SPXBeautyFaceCanvas::isIntersectHandlingLayer(GestureRecognizer& recognizer) const {
    // The chin is left out of two-finger turning and scaling. For the other marks both fingers
    // must lie inside the selected one.
    if (!handling_ || handling_->objectType() == SPXBeautyFaceCanvasTargetLayer::Chin) return false;
    if (recognizer.numberOfTouches() != 2) return false;
    for (std::size_t i = 0; i < 2; ++i)
        if (!isPoint_inLayer(recognizer.locationOfTouch_inView(i, this), *handling_)) return false;
    return true;
}

bool SPXBeautyFaceCanvas::isIntersectHandlingLayerWithPoint(Point p) const {
    return handling_ && isPoint_inLayer(p, *handling_);
}

void SPXBeautyFaceCanvas::selectLayerAtPoint_byReverseSearch(Point p, bool reverse) {
    // A touch on the handle belongs to the mark already selected, so neither the selection nor the
    // mode changes.
    if (isPointInHandler(p)) return;
    MarkerPtr candidate;
    if (!reverse) {
        auto found = layerAtPoint_reverseSearch_limit(p, false, 1);
        if (!found.empty()) candidate = found.front();
    } else {
        auto found = layerAtPoint_reverseSearch_limit(p, true, 0);
        // Leaving out the current mark lets a press where marks overlap reach another one; if
        // there is no other, the fallback below picks the current one again. After a tap handling_
        // is already null, so nothing is left out.
        found.erase(std::remove(found.begin(), found.end(), handling_), found.end());
        // Distances of 12 and then 12.7 differ by 0.7, which truncates to 0, so the later mark
        // replaces the first. With 12 and 13.2 the result is 1 and the first stays.
        auto distance = [p](const MarkerPtr& m) { return std::hypot(m->position().x - p.x, m->position().y - p.y); };
        // Centres less than a point apart in distance count as a tie; the topmost of a tie wins
        // (the list runs bottom-up).
        for (const auto& m : found)
            if (!candidate || static_cast<int>(distance(m) - distance(candidate)) <= 0) candidate = m;
        if (!candidate && handling_ && isPoint_inLayer(p, *handling_)) candidate = handling_;
    }
    // A miss sets mode 0 but keeps handling_, so the earlier mark remains selected.
    if (!candidate) {
        handlingMode_ = 0;
        return;
    }
    handling_ = candidate;
    // Placing the mark just under the border lifts it above the other marks, so the next search
    // from the top meets it first.
    layer()->insertSublayer_below(candidate, border_);
    // The chin gets no handle, in line with its exclusion from pinching and rotating.
    handler_->setHidden(candidate->objectType() == SPXBeautyFaceCanvasTargetLayer::Chin);
    border_->setHidden(false);
}

// ---- Gestures ----

bool SPXBeautyFaceCanvas::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, platform::ui::Touch& touch) {
    const Point p = touch.locationInView(this);
    if (!inRect(bounds(), p)) return false;
    // A pan may begin on a mark or on the handle and is refused elsewhere. Rotation and pinch need
    // the touch inside the selected mark, while tap and long press accept a touch anywhere within
    // the bounds.
    if (dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer)) return isPointInLayer(p) || isPointInHandler(p);
    if (isIntersectHandlingLayerWithPoint(p)) return true;
    return !(&recognizer == rotation_.get() || &recognizer == pinch_.get());
}

bool SPXBeautyFaceCanvas::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& a,
                                                                                              GestureRecognizer& b) {
    auto single = [](GestureRecognizer& g) {
        return dynamic_cast<platform::ui::TapGestureRecognizer*>(&g) ||
               dynamic_cast<platform::ui::LongPressGestureRecognizer*>(&g) ||
               dynamic_cast<platform::ui::PanGestureRecognizer*>(&g);
    };
    // Rotation and pinch may run together, so two fingers can turn and scale in one movement. A
    // pair that includes a tap, long press or pan is refused.
    return !single(a) && !single(b);
}

void SPXBeautyFaceCanvas::handleTapGesture(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    const Point p = recognizer.locationInView(this);
    if (isPointInHandler(p)) return;
    // Deselecting first means that a tap on empty canvas ends with no mark selected, and that the
    // nearest mark is chosen with the former one competing on equal terms.
    deselectLayer();
    selectLayerAtPoint_byReverseSearch(p, true);
    if (handling_) {
        updateHandler();
        drawBorder();
        bringSubviewToFront(handler_);
    }
}

void SPXBeautyFaceCanvas::handleDragGesture(GestureRecognizer& recognizer, bool pan) {
    const Point p = recognizer.locationInView(this);
    auto delegate = delegate_.lock();
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // A long press selects first and decides the mode afterwards, then returns, so the mark
        // starts to move with the first Changed event. A pan carries on into the move step below
        // in the same call.
        if (!pan) {
            selectLayerAtPoint_byReverseSearch(p, true);
            if (!handling_) deselectLayer();
            if (handling_) {
                showScaleLayer(true);
                moveToScaleLayerWithPoint_withTouchPoint(handling_->position(), p);
                if (!isPointInHandler(p)) {
                    border_->setHidden(false);
                    handlingMode_ = 1;
                } else {
                    handlingMode_ = 2;
                    SPXSkinManager::setCommonHandlerHighlightedImage(handler_);
                    handling_->setHandlingMode(2);
                    // The mark is given the starting point now, because later handle movements
                    // reach it through touchesMoved.
                    handling_->touchesBegan(p);
                }
                drawBorder();
                updateHandler();
            }
            prevTouchPoint_ = p;
            if (delegate) delegate->beautyFaceCanvas_didBeginHandlingLayer(*this, handling_.get());
            return;
        }
        border_->setHidden(false);
        handlingMode_ = 1;
        if (isPointInHandler(p) && handling_) {
            handlingMode_ = 2;
            SPXSkinManager::setCommonHandlerHighlightedImage(handler_);
            handling_->setHandlingMode(2);
            handling_->touchesBegan(p);
        }
        // Runs after the mode is set, and the order matters: a point on the handle returns at once
        // and keeps mode 2, while a miss resets the mode to 0 and stops the pan from moving
        // anything.
        selectLayerAtPoint_byReverseSearch(p, false);
        prevTouchPoint_ = p;
        if (handling_) showScaleLayer(true);
        if (delegate) delegate->beautyFaceCanvas_didBeginHandlingLayer(*this, handling_.get());
    }
    // In mode 1 the first step of a pan moves the mark by nothing, because prevTouchPoint_ was
    // just set to this same point.
    if ((state == GestureRecognizerState::Began && pan) || state == GestureRecognizerState::Changed) {
        if (handling_) moveToScaleLayerWithPoint_withTouchPoint(handling_->position(), p);
        changeLayerWithTouchPoint(p);
        return;
    }
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        // Only moves of a whole mark are logged here, not work on the handle.
        if (handlingMode_ == 1) sendClickLog();
        showScaleLayer(false);
        prevTouchPoint_ = Point{};
        SPXSkinManager::setCommonHandlerNormalImage(handler_);
        if (delegate) delegate->beautyFaceCanvas_didEndHandlingLayer(*this, handling_.get());
        // The delegate hears that handling ended before it hears of a change. The half-turn
        // correction comes after both.
        checkLayerChangeStatus();
        adjustObjectDirection();
    }
}

void SPXBeautyFaceCanvas::handleRotatePiece(GestureRecognizer& recognizer) {
    auto& g = static_cast<platform::ui::RotationGestureRecognizer&>(recognizer);
    // Whether the gesture counts is settled once, when it begins, so fingers that later slide off
    // the mark do not interrupt it.
    if (g.state() == GestureRecognizerState::Began) rotateMode_ = isIntersectHandlingLayer(g);
    if (g.state() != GestureRecognizerState::Began && g.state() != GestureRecognizerState::Changed) return;
    if (!rotateMode_ || !handling_ || handling_->objectType() == SPXBeautyFaceCanvasTargetLayer::Chin) return;
    const Transform3D t = handling_->transform().rotated(g.rotation(), 0, 0, 1);
    // Resetting to zero makes the next event report only the turn since this one; otherwise the
    // angle already applied would be added again.
    g.setRotation(0);
    setAllTransforms(t);
    drawBorder();
    updateHandler();
}

void SPXBeautyFaceCanvas::handleScalePiece(GestureRecognizer& recognizer) {
    auto& g = static_cast<platform::ui::PinchGestureRecognizer&>(recognizer);
    if (g.state() == GestureRecognizerState::Began) {
        previousScale_ = 1;
        pinchAndRotateMode_ = isIntersectHandlingLayer(g);
    }
    if ((g.state() == GestureRecognizerState::Began || g.state() == GestureRecognizerState::Changed) &&
        pinchAndRotateMode_ && handling_ && handling_->objectType() != SPXBeautyFaceCanvasTargetLayer::Chin &&
        previousScale_ != 0) {
        // The recognizer's scale is counted from the start of the pinch, so it is divided by the
        // last one. Readings of 1.2 and then 1.5 apply 1.2 and 1.25, which together make 1.5.
        // Unlike a rotation, this affects the selected mark alone.
        handling_->applyScaleWithRatioThenPrevious(g.scale() / previousScale_);
        drawBorder();
        updateHandler();
    }
    previousScale_ = g.scale();
}

void SPXBeautyFaceCanvas::changeLayerWithTouchPoint(Point p) {
    if (handlingMode_ == 1 && handling_) {
        // The centre moves by the finger's step and does not jump to the finger. A centre at (100,
        // 100) with the finger going from (110, 110) to (115, 108) moves to (105, 98).
        const Point c{handling_->position().x + (p.x - prevTouchPoint_.x), handling_->position().y + (p.y - prevTouchPoint_.y)};
        // A centre off the canvas is refused; the mark waits for the finger to come back.
        if (!inRect(frame(), c)) return;
        handling_->setPosition(c);
        updateHandler();
        drawBorder();
    } else if (handlingMode_ == 2 && handling_) {
        handling_->touchesMoved(p);
        // The handled mark works out its angle from the touch, and that angle is then given to all
        // four so they stay parallel.
        setAllTransforms(Transform3D::makeRotation(handling_->objectRadian(), 0, 0, 1));
        drawBorder();
        updateHandler();
    }
    // A refused move returns before this line, so the next step is still measured from the last
    // accepted point and the gap between finger and centre is kept.
    prevTouchPoint_ = p;
}

void SPXBeautyFaceCanvas::setAllTransforms(const Transform3D& t) {
    for (const auto& m : {rightEye_, leftEye_, mouth_, chin_}) m->setTransform(t);
}

void SPXBeautyFaceCanvas::adjustObjectDirection() {
    const Transform3D& lt = leftEye_->transform();
    // The angle is read back from the left eye's matrix, so this check follows the marks' own
    // turn, whereas the setup uses the line between the eyes.
    const double a = std::atan2(double(lt.m12), double(lt.m11));
    const Point L = leftEye_->position(), M = mouth_->position();
    // The factor 10 only gives the axis a length and has no effect on the sign. At angle 0, with
    // the mouth at (30, -60) from the left eye, the cross product is -600, so all marks are given
    // a half turn.
    const double ex = 10 * std::cos(a), ey = 10 * std::sin(a);
    const double nx = M.x - L.x, ny = M.y - L.y;
    if (std::atan2(ex * ny - ey * nx, ex * nx + ey * ny) < 0) {
        setAllTransforms(rightEye_->transform().rotated(float(M_PI), 0, 0, 1));
        if (handling_) updateHandler();
    }
}

void SPXBeautyFaceCanvas::checkLayerChangeStatus() {
    const _facePosition now = facePosition();
    // The comparison is with the places given at setup, not with those before this gesture. Once a
    // mark has been moved, later drags report a change too, until the rectangles match the first
    // ones exactly.
    if (sameRect(now.lEye, originalFacePosition_.lEye) && sameRect(now.rEye, originalFacePosition_.rEye) &&
        sameRect(now.mouth, originalFacePosition_.mouth) && sameRect(now.chin, originalFacePosition_.chin))
        return;
    if (auto delegate = delegate_.lock()) delegate->beautyFaceCanvas_didChangeLayer(*this, handling_.get());
}

void SPXBeautyFaceCanvas::sendClickLog() {
    if (!handling_) return;
    const auto* type = handling_->valueForKey(kLayerTypeKey).asString();
    // A mark without a stored name is not logged.
    if (!type) return;
    const char* action = *type == "RightEyeLayer" ? "righteyedrag"
                         : *type == "LeftEyeLayer" ? "lefteyedrag"
                         : *type == "MouthLayer"   ? "mouthdrag"
                         : *type == "ChinLayer"    ? "chindrag"
                                                   : nullptr;
    if (action) TapsyTracker::didClickWithAreaId_action("bty_fst", action);
}

// ---- Border and handle ----

void SPXBeautyFaceCanvas::updatePoints(const SPXBeautyFaceCanvasTargetLayer& marker) {
    const Rect b = marker.bounds();
    // The order is top left, top right, bottom left, bottom right in the mark's own space;
    // drawBorder and updateHandler depend on these indexes.
    const Point corners[4] = {{b.origin.x, b.origin.y},
                              {b.origin.x + b.size.width, b.origin.y},
                              {b.origin.x, b.origin.y + b.size.height},
                              {b.origin.x + b.size.width, b.origin.y + b.size.height}};
    for (int i = 0; i < 4; ++i) {
        const Point q = marker.convertPoint_toLayer(corners[i], layer().get());
        // A corner that does not convert to finite numbers keeps its former value, so the path
        // never receives an invalid point from here.
        if (std::isfinite(q.x) && std::isfinite(q.y)) points_[i] = q;
    }
}

void SPXBeautyFaceCanvas::drawBorder() {
    if (!handling_) return;
    updatePoints(*handling_);
    platform::graphics::Path path;
    path.moveTo(points_[0]);
    path.lineTo(points_[1]);
    // Corner 3 comes before corner 2 to go round the outline; taking them in index order would
    // draw crossing lines.
    path.lineTo(points_[3]);
    path.lineTo(points_[2]);
    path.closePath();
    border_->setPath(path);
    border_->setLineWidth(2 / zoomScale_);
}

void SPXBeautyFaceCanvas::updateHandler() {
    if (!handling_) return;
    updatePoints(*handling_);
    // This is the top right corner in the mark's own space, so the handle travels round with the
    // mark as it turns.
    const Point corner = points_[1];
    if (std::isfinite(corner.x) && std::isfinite(corner.y)) handler_->setCenter(corner);
}

// ---- Magnifier ----

void SPXBeautyFaceCanvas::showScaleLayer(bool show) {
    if (!show) {
        if (scaleView_) scaleView_->removeFromSuperlayer();
        scaleView_ = nullptr;
        scaleContent_ = nullptr;
        scaleTarget_ = nullptr;
        return;
    }
    // An open magnifier is kept as it is, and without a selected mark there is nothing to magnify.
    if (scaleView_ || !handling_) return;
    const float z = zoomScale_;
    scaleView_ = Layer::layer();
    SPXBeautyFaceCanvasTargetLayer::disableLayerActions(scaleView_);
    scaleView_->setBorderColor(UIColorSPXAdditions::colorWithRGB(0xDEDEDE));
    scaleView_->setBorderWidth(2 / z);
    scaleView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(32).value_or(Color::black()));
    scaleView_->setMasksToBounds(true);
    scaleView_->setFrame(Rect{0, 0, kScaleViewSide, kScaleViewSide});
    // Inside a scroll view, offsets and sizes are divided by the zoom to get canvas units. At zoom
    // 2 an offset of 200 becomes 100 and the side becomes 50, which shows as 100 on screen.
    if (auto scroll = std::dynamic_pointer_cast<platform::ui::ScrollView>(enclosingScrollView()))
        scaleView_->setFrame(Rect{scrollOffsetX_ / z, scroll->contentOffset().y / z, kScaleViewSide / z, kScaleViewSide / z});
    scaleContent_ = Layer::layer();
    SPXBeautyFaceCanvasTargetLayer::disableLayerActions(scaleContent_);
    if (stagePhotoView_) {
        // Bounds, gravity and transform are copied from the photo view so that the picture lies
        // under the magnified mark as it does on the stage.
        scaleContent_->setBounds(stagePhotoView_->bounds());
        if (auto image = stagePhotoView_->image()) scaleContent_->setContents(image->CGImage());
        scaleContent_->setContentsGravity(stagePhotoView_->contentMode() == platform::ui::ContentMode::ScaleAspectFit
                                              ? platform::ui::ContentsGravity::ResizeAspect
                                              : platform::ui::ContentsGravity::Center);
        scaleContent_->setTransform(stagePhotoView_->layer()->transform());
    } else {
        scaleContent_->setBounds(bounds());
    }
    scaleContent_->setPosition(centreOf(frame()));
    scaleView_->addSublayer(scaleContent_);
    // A second mark layer is made for the magnifier because a layer can have only one parent, and
    // the handled one must stay on the canvas.
    scaleTarget_ = SPXBeautyFaceCanvasTargetLayer::create(handling_->objectType());
    scaleTarget_->setTransform(handling_->transform());
    const Rect sv = scaleView_->bounds();
    scaleTarget_->setPosition(Point{sv.size.width / 2, sv.size.height / 2});
    scaleTarget_->setObjectRect(handling_->objectRect());
    scaleView_->addSublayer(scaleTarget_);
    layer()->addSublayer(scaleView_);
}

void SPXBeautyFaceCanvas::moveToScaleLayerWithPoint_withTouchPoint(Point c, Point t) {
    if (!scaleView_ || !handling_) return;
    const Rect sv = scaleView_->bounds();
    const Point mid = centreOf(bounds());
    // Shifts the picture so that the mark's centre falls in the middle of the box. With a 300 by
    // 400 canvas, a box of 100 and c at (120, 180), the position is (80, 70); c lies (-30, -20)
    // from the canvas middle and so lands at (50, 50).
    scaleContent_->setPosition(Point{mid.x - (c.x - sv.size.width / 2), mid.y - (c.y - sv.size.height / 2)});
    scaleTarget_->setBounds(handling_->bounds());
    scaleTarget_->setTransform(handling_->transform());
    scaleTarget_->setPosition(Point{sv.size.width / 2, sv.size.height / 2});
    scaleTarget_->copyFromTargetLayer_withZoomScale(*handling_, zoomScale_);
    checkScaleViewPosition(t);
}

void SPXBeautyFaceCanvas::checkScaleViewPosition(Point t) {
    if (!scaleView_) return;
    Rect f = scaleView_->frame();
    // Extends the box by 15 above and below, so it moves away shortly before a finger coming from
    // there reaches it.
    const Rect near{f.origin.x, f.origin.y - 15, f.size.width, f.size.height + 30};
    if (!inRect(near, t)) return;
    const float z = zoomScale_;
    const float left = scrollOffsetX_ / z;
    // Whole numbers are compared so that fractions do not hide that the box is on the left. At
    // zoom 1, with a width of 375 and no offset, the box jumps from x 0 to 275, and from there
    // back to 0.
    if (static_cast<int>(f.origin.x) == static_cast<int>(left))
        f.origin.x = left + SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / z - f.size.width;
    else
        f.origin.x = left;
    scaleView_->setFrame(f);
}
