/*
 * Turns one-finger pans, taps and long presses into begin, move and end calls on a delegate, and
 * draws what the user aims with: a ring and icon, a freehand stroke and a magnifier. The handlers
 * work in canvas coordinates, and sizes meant for the screen are divided by zoom_ because the
 * canvas is scaled with its scroll view. The mode chooses the road: 0 anchors the target at the
 * start of a press, 1 to 4 also accept taps, 5 draws the stroke. The delayed hides of target and
 * magnifier carry a generation number and do nothing once a newer event has raised the counter.
 */
#include "beauty/SPXBeautyTouchCanvas.h"

#include <cmath>

#include "beauty/SPXBeautyTouchCanvasDelegate.h"
#include "editkit/SPXCanvasScrollView.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;

namespace {
constexpr double kTapEndDelay = 0.1;
constexpr double kLongPressDuration = 0.3;
constexpr float kScaleViewSide = 100;
constexpr double kScaleViewLinger = 1.0;
constexpr float kSlimAnchorDistance = 15;

Color shadowColour() { return Color::rgb(0x2B / 255.0f, 0x2B / 255.0f, 0x26 / 255.0f); }

// A zero offset spreads the shadow evenly on all sides, so white shapes keep a visible edge on a
// bright photo.
void giveSharedShadow(platform::ui::Layer& layer) {
    layer.setShadowColor(shadowColour());
    layer.setShadowOpacity(0.8f);
    layer.setShadowOffset({0, 0});
    layer.setShadowRadius(3);
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// Only the background is set here, because selfPtr() needs a shared_ptr that already owns the
// object; create() does the rest.
SPXBeautyTouchCanvas::SPXBeautyTouchCanvas(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

SPXBeautyTouchCanvas::~SPXBeautyTouchCanvas() {
    // The gesture view is held weakly. If it has already gone there is nothing to take the
    // recognisers off.
    if (auto view = gestureView_.lock())
        for (const auto& recognizer : gestureList_) view->removeGestureRecognizer(recognizer);
}

// The order counts: the canvas must be owned by the shared_ptr before setupRecognizers() asks for
// selfPtr().
std::shared_ptr<SPXBeautyTouchCanvas> SPXBeautyTouchCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXBeautyTouchCanvas>(frame);
    canvas->setupDrawings();
    canvas->setupRecognizers();
    return canvas;
}

void SPXBeautyTouchCanvas::styleStrokeLayer(platform::ui::ShapeLayer& layer) {
    giveSharedShadow(layer);
    // The stroke is an open curve; with a fill, the area between its ends would be painted too.
    layer.setFillColor(std::nullopt);
    layer.setStrokeColor(Color::whiteColor());
    layer.setLineCap(platform::graphics::LineCap::Round);
    layer.setLineJoin(platform::graphics::LineJoin::Round);
}

// The magnifier's copy exists only while a magnifier is up in mode 0 or 5, hence the test.
void SPXBeautyTouchCanvas::setStrokePath(const std::optional<platform::graphics::Path>& path) {
    pathLayer_->setPath(path);
    if (scalePathLayer_) scalePathLayer_->setPath(path);
}

std::shared_ptr<SPXBeautyTouchCanvas> SPXBeautyTouchCanvas::selfPtr() {
    return std::static_pointer_cast<SPXBeautyTouchCanvas>(shared_from_this());
}

// The range test keeps the index inside the five names. Mode 5 and unknown modes give an empty
// string, which setBeautyTouchMode() turns into no image.
std::string SPXBeautyTouchCanvas::targetIconNameForMode(int mode) {
    static const char* names[] = {"beauty/beauty_touch_brush_slim.png", "beauty/beauty_touch_brush_eye.png",
                                  "beauty/beauty_touch_brush_volume.png", "beauty/beauty_touch_brush_nose.png",
                                  "beauty/beauty_touch_brush_Blemishes.png"};
    return mode >= 0 && mode <= 4 ? names[mode] : std::string();
}

// ---- Drawings ----

void SPXBeautyTouchCanvas::setupDrawings() {
    // The dark-circle stroke, over the whole canvas.
    pathLayer_ = platform::ui::ShapeLayer::layer();
    pathLayer_->setFrame(bounds());
    styleStrokeLayer(*pathLayer_);
    pathLayer_->setLineWidth(50);
    pathLayer_->setOpacity(0.6f);
    // Stays hidden until a press begins in the drawing mode; handlePressGesture() shows it and
    // hides it again.
    pathLayer_->setHidden(true);
    layer()->addSublayer(pathLayer_);

    ring_ = std::make_shared<View>(Rect{0, 0, targetWidth_, targetWidth_});
    ring_->setBackgroundColor(Color::clear());
    ring_->setUserInteractionEnabled(false);
    ring_->setHidden(true);
    ringShape_ = platform::ui::ShapeLayer::layer();
    ringShape_->setFillColor(Color::whiteColor());
    // With even-odd filling, two nested ovals paint only the band between them, while a single
    // oval paints a full disc. drawTargetCircle() relies on this to get both looks from one layer.
    ringShape_->setFillRule(platform::graphics::FillRule::EvenOdd);
    giveSharedShadow(*ringShape_);
    ring_->layer()->addSublayer(ringShape_);
    addSubview(ring_);

    icon_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, kIconSide, kIconSide});
    icon_->setUserInteractionEnabled(false);
    icon_->setHidden(true);
    giveSharedShadow(*icon_->layer());
    addSubview(icon_);

    const Point centre{bounds().size.width / 2, bounds().size.height / 2};
    ring_->setCenter(centre);
    icon_->setCenter(centre);
    // Ring, ring shape, icon and stroke layer must all exist by now, because these two calls
    // redraw, place and scale them.
    setBeautyTouchMode(0);
    setZoomScale(1);
}

// Rebuilds the path from the ring's present bounds, so it has to run after each change of width or
// mode. At width 50 the inner oval spans 0 to 50 and the outer one -3.5 to 53.5, which leaves a
// band 3.5 wide.
void SPXBeautyTouchCanvas::drawTargetCircle() {
    const Rect b = ring_->bounds();
    ringShape_->setFrame(b);
    // A 3.5-point ring just outside the bounds (even-odd), or a filled disc for the dark circle.
    Path path = Path::withOvalInRect(Rect{0, 0, b.size.width, b.size.height});
    if (!isDrawTargetMode(mode_))
        path.addEllipseInRect(Rect{-kRingEdge, -kRingEdge, b.size.width + 2 * kRingEdge, b.size.height + 2 * kRingEdge});
    ringShape_->setPath(path);
    // Mode 0 gets a fainter ring. This overwrites the layer's opacity, so a caller wanting another
    // value must set it afterwards, as the target preview does.
    ring_->layer()->setOpacity(mode_ == 0 ? 0.3f : 0.8f);
}

// Also sends the next magnifier back to the left side, whatever side the last one had jumped to.
void SPXBeautyTouchCanvas::setBeautyTouchMode(int mode) {
    mode_ = mode;
    scaleViewOnRight_ = false;
    drawTargetCircle();
    const std::string name = targetIconNameForMode(mode);
    icon_->setImage(name.empty() ? nullptr : SPXSkinManager::classicImageWithName(name));
}

// Ring and stroke reach the same screen width by different means: the ring keeps its bounds at the
// full width and is shrunk by its transform, the stroke's line width is divided directly. Width 50
// at zoom 2 gives a line of 25 canvas units, again 50 on screen.
void SPXBeautyTouchCanvas::setTargetWidth(float width) {
    targetWidth_ = width;
    lineWidth_ = width;
    // The centre is saved and put back so that the ring grows and shrinks around the same point.
    const Point centre = ring_->center();
    ring_->setBounds(Rect{0, 0, width, width});
    ring_->setCenter(centre);
    drawTargetCircle();
    pathLayer_->setLineWidth(lineWidth_ / (zoom_ > 0 ? zoom_ : 1));
}

void SPXBeautyTouchCanvas::setZoomScale(float zoom) {
    // Every scroll and zoom moves the photo under the magnifier and the target: both go at once,
    // and the target waits in the middle of what is in sight (reckoned at the zoom held so far).
    showScaleLayer(false);
    hideTargetViewLayer(false);
    placeTarget(visibleCentre());
    // Zero and negative zooms become 1, because zoom_ is a divisor throughout the class.
    zoom_ = zoom > 0 ? zoom : 1;
    // The stroke follows the new zoom at once (not one call late), so it keeps its screen width.
    pathLayer_->setLineWidth(lineWidth_ / zoom_);
    // The shadow scales with the canvas like the line does, so its radius of 3 is divided as well.
    pathLayer_->setShadowRadius(3 / zoom_);
    const auto inverse = AffineTransform::makeScale(1 / zoom_, 1 / zoom_);
    ring_->setTransform(inverse);
    icon_->setTransform(inverse);
    if (scaleRing_) scaleRing_->setTransform(inverse);
    if (scaleIcon_) scaleIcon_->setTransform(inverse);
}

void SPXBeautyTouchCanvas::placeTarget(Point point) {
    ring_->setCenter(point);
    icon_->setCenter(point);
}

// Decides the icon's visibility afresh from the present width and image: at width 30 the 31-unit
// icon stays hidden, at 31 it shows.
void SPXBeautyTouchCanvas::showTarget(bool show) {
    ring_->setHidden(!show);
    // A ring smaller than the icon shows no icon; the dark circle has none.
    icon_->setHidden(!show || targetWidth_ < kIconSide || !icon_->image());
}

void SPXBeautyTouchCanvas::hideTargetViewLayer(bool animated) {
    if (!animated) {
        showTarget(false);
        return;
    }
    // The blocks hold the two views themselves, so the fade can finish even if the canvas is
    // released meanwhile.
    auto ring = ring_;
    auto icon = icon_;
    View::animateWithDuration_animations_completion(
        0.5, [ring, icon] {
            ring->setAlpha(0);
            icon->setAlpha(0);
        },
        [ring, icon](bool) {
            ring->setHidden(true);
            icon->setHidden(true);
            // Alpha goes back to 1 once the views are hidden; otherwise the next plain
            // showTarget(true) would unhide views that are still fully transparent.
            ring->setAlpha(1);
            icon->setAlpha(1);
        });
}

void SPXBeautyTouchCanvas::showTargetPreviewLayer_alpha_width_hideDuration(bool show, float alpha, float width,
                                                                           int hideDuration) {
    if (!show) {
        // Raising the counter makes this the only valid hide. A second request replaces the first,
        // and a new preview, tap or press cancels it through cancelPendingHide().
        const std::uint64_t generation = ++hideGeneration_;
        std::weak_ptr<SPXBeautyTouchCanvas> weak = selfPtr();
        platform::dispatch::DispatchQueue::main()->after(hideDuration, [weak, generation] {
            auto self = weak.lock();
            if (self && self->hideGeneration_ == generation) self->hideTargetViewLayer(true);
        });
        return;
    }
    cancelPendingHide();
    // Comes before the opacities below, because it ends in drawTargetCircle(), which would
    // overwrite the ring's alpha.
    setTargetWidth(width);
    placeTarget(visibleCentre());
    ring_->setAlpha(1);
    icon_->setAlpha(1);
    showTarget(true);
    // The stroke layer keeps this alpha after the preview has gone, so later strokes, and their
    // copy in the magnifier, are drawn with it.
    pathLayer_->setOpacity(alpha);
    icon_->layer()->setOpacity(alpha);
    ring_->layer()->setOpacity(alpha);
}

// With size 50 at zoom 2 the point lies 50 / 2 / 2 + 3.5 = 16 canvas units below the visible
// centre.
Point SPXBeautyTouchCanvas::targetCircleUnderPoint(float size) const {
    const Point centre = visibleCentre();
    return {centre.x, centre.y + (size / zoom_) / 2 + kRingEdge};
}

// ---- Recognisers ----

void SPXBeautyTouchCanvas::setupRecognizers() {
    // The canvas owns the recognisers, so their handlers hold it weakly; a strong capture would
    // form a cycle and neither would be freed.
    std::weak_ptr<SPXBeautyTouchCanvas> weak = selfPtr();
    std::weak_ptr<platform::ui::GestureRecognizerDelegate> delegate = std::shared_ptr<GestureRecognizerDelegate>(selfPtr());
    // Pan and long press share handlePressGesture(); the flag tells it which of them is reporting.
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(
        weak, "handlePanGesture:", [weak](GestureRecognizer& r) {
            if (auto self = weak.lock()) self->handlePressGesture(r, false);
        });
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weak, "handleTapGesture:", [weak](GestureRecognizer& r) {
            if (auto self = weak.lock()) self->handleTapGesture(r);
        });
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
        weak, "handleLongPressGesture:", [weak](GestureRecognizer& r) {
            if (auto self = weak.lock()) self->handlePressGesture(r, true);
        });
    press->setNumberOfTouchesRequired(1);
    press->setMinimumPressDuration(kLongPressDuration);
    gestureList_ = {pan, tap, press};
    for (const auto& recognizer : gestureList_) recognizer->setDelegate(delegate);
}

void SPXBeautyTouchCanvas::setGestureView(const std::shared_ptr<View>& view) {
    auto old = gestureView_.lock();
    // Returning early for the same view avoids taking the recognisers off and adding them again.
    if (old == view) return;
    if (old)
        for (const auto& recognizer : gestureList_) old->removeGestureRecognizer(recognizer);
    gestureView_ = view;
    if (view)
        for (const auto& recognizer : gestureList_) view->addGestureRecognizer(recognizer);
}

// The recognisers sit on the gesture view, so switching off the canvas's own interaction would not
// stop them; each is switched as well. While enabled, the target and magnifier may reach past the
// canvas's edge.
void SPXBeautyTouchCanvas::setIsGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    for (const auto& recognizer : gestureList_) recognizer->setEnabled(enabled);
    setClipsToBounds(!enabled);
}

// The scroll view is expected two levels up, as the parent of the canvas's parent. In any other
// hierarchy the cast gives null and the call does nothing.
void SPXBeautyTouchCanvas::setBeautyCanvasViewGestureEnabled(bool enabled) {
    auto stage = superview();
    if (auto scroll = std::dynamic_pointer_cast<SPXCanvasScrollView>(stage ? stage->superview() : nullptr))
        scroll->setGesturesEnabled(enabled);
}

bool SPXBeautyTouchCanvas::gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, platform::ui::Touch& touch) {
    auto gestureView = gestureView_.lock();
    // The bottom menu band belongs to the menus and the touch tool's page.
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float screenHeight = gestureView ? gestureView->bounds().size.height : screen.size.height;
    const Point p = touch.locationInView(gestureView.get());
    // On a gesture view 800 high the band runs from y = 640 up to, but not including, 800.
    if (p.y >= screenHeight - 62 - 98 && p.y < screenHeight - 62 - 98 + kMenuBand && p.x >= 0 &&
        p.x < screen.size.width)
        return false;
    if (std::dynamic_pointer_cast<platform::ui::Button>(touch.view())) return false;
    auto delegate = delegate_.lock();
    // Without a living delegate every touch is refused.
    return delegate && delegate->beautyTouchCanvas_shouldReceiveTouch(touch);
}

// A tap has no move phase, so begin is reported here and the end comes from a timer. Modes 0 and 5
// leave at the first test and react only to presses.
void SPXBeautyTouchCanvas::handleTapGesture(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Recognized || !isTapEnableTargetMode(mode_)) return;
    const Point p = recognizer.locationInView(this);
    ++scaleGeneration_;  // a pending removal belongs to the magnifier of an earlier touch
    cancelPendingHide();
    ring_->setAlpha(1);
    icon_->setAlpha(1);
    placeTarget(p);
    showTarget(true);
    showScaleLayer(true);
    // Must follow showScaleLayer(), since it does nothing while there is no magnifier.
    moveToScaleLayerWithPoint(p);
    if (auto delegate = delegate_.lock()) delegate->beautyTouchCanvas_didBeginTouchPoint_mode(p, mode_);
    // Each tap has its own end, with its own point.
    std::weak_ptr<SPXBeautyTouchCanvas> weak = selfPtr();
    platform::dispatch::DispatchQueue::main()->after(kTapEndDelay, [weak, p] {
        if (auto self = weak.lock()) self->handleTapGestureEnd(p);
    });
}

// Hides the target and its copies at once but leaves the magnifier up for its last second, so its
// photo copy is seen without the ring and icon on top.
void SPXBeautyTouchCanvas::handleTapGestureEnd(Point point) {
    showTarget(false);
    if (scaleRing_) scaleRing_->setHidden(true);
    if (scaleIcon_) scaleIcon_->setHidden(true);
    scheduleScaleViewRemoval();
    prevTouchPoint_ = {};
    if (auto delegate = delegate_.lock()) delegate->beautyTouchCanvas_didEndTouchPoint_mode(point, mode_);
}

// Serves both recognisers. Began prepares the drawings, then runs on into the branch shared with
// Changed, so the delegate gets a begin followed by a move at the same point. Ended and Cancelled
// are treated alike, and other states are ignored.
void SPXBeautyTouchCanvas::handlePressGesture(GestureRecognizer& recognizer, bool longPress) {
    const GestureRecognizerState state = recognizer.state();
    const Point p = recognizer.locationInView(this);
    auto delegate = delegate_.lock();
    if (state == GestureRecognizerState::Began) {
        ++scaleGeneration_;
        cancelPendingHide();
        ring_->setAlpha(1);
        icon_->setAlpha(1);
        showTarget(true);
        if (isDrawTargetMode(mode_)) {
            pathLayer_->setHidden(false);
            // In the drawing mode the stroke takes the place of the target, so what
            // showTarget(true) has just shown is hidden again.
            ring_->setHidden(true);
            icon_->setHidden(true);
            // Starts a new stroke: slot 0 holds the start of the next curve segment, and control_
            // is the index of the slot filled last.
            control_ = 0;
            revisePts_[0] = p;
            drawPath_.removeAllPoints();
            drawPath_.moveTo(p);
            setStrokePath(drawPath_);
        }
        // A magnifier still lingering from the last touch is used again. Its ring and icon copies
        // may have been hidden at that touch's end, so their visibility is set anew.
        if (scaleView_ && !scaleView_->isHidden()) {
            if (scaleRing_) scaleRing_->setHidden(isDrawTargetMode(mode_));
            if (scaleIcon_) scaleIcon_->setHidden(isDrawTargetMode(mode_) || targetWidth_ < kIconSide);
            moveToScaleLayerWithPoint(p);
        } else {
            showScaleLayer(true);
        }
        if (delegate) delegate->beautyTouchCanvas_didBeginTouchPoint_mode(p, mode_);
        // The scroll view must hold still during a press: a scroll or zoom ends in setZoomScale(),
        // which removes the magnifier and hides the target. The end of the press turns its
        // gestures on again.
        setBeautyCanvasViewGestureEnabled(false);
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        // The target follows the finger, except in mode 0, where only Began places it and later
        // moves go to slimmingDrag(), measured from the start point stored here.
        if (!isFixTargetMode(mode_) || state == GestureRecognizerState::Began) {
            moveToScaleLayerWithPoint(p);
            if (isFixTargetMode(mode_)) placeScaleTarget(p);
            placeTarget(p);
            // Undoes the rotation left on the icon by an earlier drag and keeps only the inverse
            // zoom.
            if (isFixTargetMode(mode_)) icon_->setTransform(AffineTransform::makeScale(1 / zoom_, 1 / zoom_));
            fixedTargetStartPoint_ = p;
        } else {
            slimmingDrag(p);
        }
        if (isDrawTargetMode(mode_)) addTouchPoint_previousPoint(p, prevTouchPoint_);
        prevTouchPoint_ = p;
        if (delegate) delegate->beautyTouchCanvas_didMoveTouchPoint_mode(p, mode_);
        return;
    }
    if (state != GestureRecognizerState::Ended && state != GestureRecognizerState::Cancelled) return;
    // After a pan the ring and icon copies stay in the magnifier until it is removed; after a long
    // press they go at once.
    if (longPress) {
        if (scaleRing_) scaleRing_->setHidden(true);
        if (scaleIcon_) scaleIcon_->setHidden(true);
    }
    scheduleScaleViewRemoval();
    showTarget(false);
    if (isDrawTargetMode(mode_)) {
        // Clears only the canvas's own layer, not through setStrokePath(), so the magnifier goes
        // on showing the finished stroke until it is removed.
        pathLayer_->setPath(std::nullopt);
        pathLayer_->setHidden(true);
    }
    // The next press thus compares its first point with (0, 0) and not with the end of this one.
    prevTouchPoint_ = {};
    if (delegate) delegate->beautyTouchCanvas_didEndTouchPoint_mode(p, mode_);
    setBeautyCanvasViewGestureEnabled(true);
}

// Places the target from the finger's distance to the start. At zoom 1, with start (100, 100) and
// finger (106, 100), d is 6, the offset 6 - 15 = -9 and the angle 0, so the target lies at (91,
// 100). With the finger at (110, 100) it is at (95, 100), and from 15 units on it stays at the
// start.
void SPXBeautyTouchCanvas::slimmingDrag(Point finger) {
    const Point start = fixedTargetStartPoint_;
    const float d = distance(start, finger);
    // Under 15 units from the start the target sits behind it, opposite the drag; further on it
    // rests on the start.
    const float offset = d < kSlimAnchorDistance ? (d - kSlimAnchorDistance) / zoom_ : 0;
    const Point at = icon_->center();
    // The angle is taken from the icon's present centre, not from the start point, so it must be
    // read before placeTarget() moves the icon.
    const float angle = std::atan2(finger.y - at.y, finger.x - at.x);
    const Point target{start.x + offset * std::cos(angle), start.y + offset * std::sin(angle)};
    placeTarget(target);
    placeScaleTarget(target);
    // The arrow points along the drag.
    const auto turn = AffineTransform::makeRotation(angle + static_cast<float>(M_PI) / 4)
                          .concat(AffineTransform::makeScale(1 / zoom_, 1 / zoom_));
    // setTransform() replaces the whole transform, so the rotation has to carry the inverse zoom
    // with it or the icon would change its size on screen. A drag straight to the right, angle 0,
    // turns the icon by 45 degrees.
    icon_->setTransform(turn);
    if (scaleIcon_) scaleIcon_->setTransform(turn);
    moveToScaleLayerWithPoint(finger);
}

// Collects points in revisePts_ and adds a cubic curve when slot 4 is filled. The first segment of
// a stroke takes four accepted points, each later one three, because control_ starts again at 1.
void SPXBeautyTouchCanvas::addTouchPoint_previousPoint(Point point, Point previous) {
    // At zoom 2 the limit is 0.25 canvas units, which is still half a point on screen.
    if (distance(point, previous) < 0.5f / zoom_) return;
    ++control_;
    if (control_ >= revisePts_.size()) control_ = revisePts_.size() - 1;
    revisePts_[control_] = point;
    // Until then the points are only stored, and the visible stroke stays as it was.
    if (control_ != 4) return;
    // The segment ends halfway between its second control point and the newest point: (6, 3) and
    // (12, 5) give (9, 4). The newest point becomes the next segment's first control point, so
    // these three lie on one line and the curves join without a corner.
    revisePts_[3] = {(revisePts_[2].x + revisePts_[4].x) / 2, (revisePts_[2].y + revisePts_[4].y) / 2};
    drawPath_.curveTo(revisePts_[3], revisePts_[1], revisePts_[2]);
    revisePts_[0] = revisePts_[3];
    revisePts_[1] = revisePts_[4];
    control_ = 1;
    setStrokePath(drawPath_);
}

// ---- The magnifier ----

Point SPXBeautyTouchCanvas::visibleOrigin() const {
    auto stage = superview();
    auto scroll = stage ? std::dynamic_pointer_cast<platform::ui::ScrollView>(stage->superview()) : nullptr;
    if (!scroll) return {0, 0};
    // A content offset of (200, 100) at zoom 2 means that canvas point (100, 50) is at the top
    // left of the view.
    return {scroll->contentOffset().x / zoom_, scroll->contentOffset().y / zoom_};
}

// Half the scroll view's size, brought to canvas units, is added to the visible origin: 320 by 480
// at zoom 2 with origin (100, 50) gives (180, 170). Outside a scroll view the canvas's own middle
// serves.
Point SPXBeautyTouchCanvas::visibleCentre() const {
    auto stage = superview();
    auto scroll = stage ? std::dynamic_pointer_cast<platform::ui::ScrollView>(stage->superview()) : nullptr;
    const Rect b = bounds();
    if (!scroll) return {b.size.width / 2, b.size.height / 2};
    const Point origin = visibleOrigin();
    const auto visible = scroll->bounds().size;
    return {origin.x + visible.width / 2 / zoom_, origin.y + visible.height / 2 / zoom_};
}

void SPXBeautyTouchCanvas::showScaleLayer(bool show) {
    ++scaleGeneration_;  // a pending removal belongs to the magnifier it was scheduled for
    if (!show) {
        if (scaleView_) scaleView_->removeFromSuperview();
        scaleView_.reset();
        scaleRing_.reset();
        scaleIcon_.reset();
        scalePathLayer_.reset();
        return;
    }
    // An existing magnifier is kept as it stands, but the raised counter above has already
    // cancelled its pending removal.
    if (scaleView_) return;
    const float z = zoom_;
    const Point origin = visibleOrigin();
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float side = kScaleViewSide / z;
    // At zoom 2 on a screen 320 wide the side is 50, so the right-hand place is the origin plus
    // 160 - 50 = 110.
    const float x = scaleViewOnRight_ ? origin.x + (screenWidth / z - side) : origin.x;
    scaleView_ = std::make_shared<View>(Rect{x, origin.y, side, side});
    scaleView_->setUserInteractionEnabled(false);
    // The photo copy is as large as the photo itself; without clipping it would cover the canvas
    // far beyond the magnifier.
    scaleView_->setClipsToBounds(true);
    scaleView_->layer()->setBorderColor(Color::rgb(0xDE / 255.0f, 0xDE / 255.0f, 0xDE / 255.0f));
    scaleView_->layer()->setBorderWidth(2 / z);
    const auto background = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(32));
    scaleView_->setBackgroundColor(background ? *background : Color::black());
    auto copy = std::make_shared<platform::ui::ImageView>(bounds());
    if (auto photo = stagePhoto_.lock()) {
        copy->setImage(photo->image());
        copy->setFrame(photo->frame());
        copy->setContentMode(photo->contentMode());
    }
    // Must stay the first subview: moveToScaleLayerWithPoint() and updateScaleTargetImage() find
    // the copy with subviews().front().
    scaleView_->addSubview(copy);
    // Slimming and the dark circle draw on the photo: the stroke copy lies on the photo copy, in
    // the canvas's coordinates, and moves with it.
    if (isFixTargetMode(mode_) || isDrawTargetMode(mode_)) {
        scalePathLayer_ = platform::ui::ShapeLayer::layer();
        scalePathLayer_->setFrame(Rect{0, 0, bounds().size.width, bounds().size.height});
        styleStrokeLayer(*scalePathLayer_);
        // Width, shadow and opacity are taken over from the stroke layer, where the zoom is
        // already reckoned in. The path is the one of this moment; later changes arrive through
        // setStrokePath().
        scalePathLayer_->setLineWidth(pathLayer_->lineWidth());
        scalePathLayer_->setShadowRadius(pathLayer_->shadowRadius());
        scalePathLayer_->setOpacity(pathLayer_->opacity());
        scalePathLayer_->setPath(pathLayer_->path());
        copy->layer()->addSublayer(scalePathLayer_);
    }
    // The ring and icon copies: the ring drawn as the target's (the even-odd ring or disc, with
    // its shadow), the icon with the icon's image and shadow, both at the target's size in the
    // canvas's units (the scale 1 / zoom keeps them at their screen size). In slimming and the
    // dark circle they lie on the photo copy and move with it, so slimming shows the target where
    // the press began while the finger drags on; in the tap tools they stay in the middle.
    const bool onPhoto = isFixTargetMode(mode_) || isDrawTargetMode(mode_);
    const auto holder = onPhoto ? std::static_pointer_cast<View>(copy) : scaleView_;
    const auto inverse = AffineTransform::makeScale(1 / z, 1 / z);
    scaleRing_ = std::make_shared<View>(ring_->bounds());
    scaleRing_->setBackgroundColor(Color::clear());
    scaleRing_->setUserInteractionEnabled(false);
    auto ringCopy = platform::ui::ShapeLayer::layer();
    ringCopy->setFrame(ringShape_->frame());
    ringCopy->setFillColor(Color::whiteColor());
    ringCopy->setFillRule(platform::graphics::FillRule::EvenOdd);
    ringCopy->setPath(ringShape_->path());
    giveSharedShadow(*ringCopy);
    scaleRing_->layer()->addSublayer(ringCopy);
    scaleRing_->layer()->setOpacity(ring_->layer()->opacity());
    scaleRing_->setTransform(inverse);
    scaleRing_->setHidden(isDrawTargetMode(mode_));
    scaleIcon_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, kIconSide, kIconSide});
    scaleIcon_->setUserInteractionEnabled(false);
    scaleIcon_->setImage(icon_->image());
    giveSharedShadow(*scaleIcon_->layer());
    scaleIcon_->setTransform(inverse);
    scaleIcon_->setHidden(isDrawTargetMode(mode_) || targetWidth_ < kIconSide || !icon_->image());
    // On the photo copy this is only a first place; in mode 0 placeScaleTarget() moves both to the
    // press point right afterwards.
    const Point middle{holder->bounds().size.width / 2, holder->bounds().size.height / 2};
    scaleRing_->setCenter(onPhoto ? middle : Point{side / 2, side / 2});
    scaleIcon_->setCenter(onPhoto ? middle : Point{side / 2, side / 2});
    holder->addSubview(scaleRing_);
    holder->addSubview(scaleIcon_);
    // Added last, so the magnifier lies above the ring and icon on the canvas.
    addSubview(scaleView_);
}

// The scale copies of the ring and icon, at a canvas point: on the photo copy in slimming and the
// dark circle (in the copy's own coordinates), in the magnifier's middle otherwise.
void SPXBeautyTouchCanvas::placeScaleTarget(Point point) {
    if (!scaleView_ || !scaleRing_ || !scaleIcon_) return;
    const auto holder = scaleRing_->superview();
    // Copies that lie directly on the magnifier belong in its middle and are not moved.
    if (!holder || holder == scaleView_) return;
    const auto photo = stagePhoto_.lock();
    const Point origin = photo ? photo->frame().origin : Point{0, 0};
    // The copy has the photo's frame, so a canvas point becomes a point on the copy by taking off
    // the photo's origin: (50, 80) with origin (10, 20) gives (40, 60).
    const Point at{point.x - origin.x, point.y - origin.y};
    scaleRing_->setCenter(at);
    scaleIcon_->setCenter(at);
}

// Replaces the image only; the copy keeps its position, so the spot under the finger stays in the
// middle.
void SPXBeautyTouchCanvas::updateScaleTargetImage() {
    if (!scaleView_ || scaleView_->subviews().empty()) return;
    auto copy = std::dynamic_pointer_cast<platform::ui::ImageView>(scaleView_->subviews().front());
    auto photo = stagePhoto_.lock();
    if (copy && photo) copy->setImage(photo->image());
}

void SPXBeautyTouchCanvas::moveToScaleLayerWithPoint(Point point) {
    if (!scaleView_ || scaleView_->subviews().empty()) return;
    const auto copy = scaleView_->subviews().front();  // subviews() answers a fresh list
    const float side = scaleView_->bounds().size.width;
    // The copy sits where the photo does, shifted so that the point lands in the middle.
    const Rect b = bounds();
    // Expects the photo to be centred on the canvas. On a 300 by 400 canvas with side 100, the
    // point (150, 200) puts the copy's centre at (50, 50), the magnifier's middle; the point (100,
    // 200) puts it at (100, 50), showing what lies 50 further left.
    copy->setCenter(Point{b.size.width / 2 - point.x + side / 2, b.size.height / 2 - point.y + side / 2});
    checkScaleViewPosition(point);
}

// Moves the magnifier to the other side when the point falls within its width and within 15 units
// above or below it. With the magnifier at (0, 0), side 100, a finger at (50, 110) sends it to x =
// 220 on a screen 320 wide at zoom 1.
void SPXBeautyTouchCanvas::checkScaleViewPosition(Point point) {
    if (!scaleView_) return;
    const Rect f = scaleView_->frame();
    const bool near = point.x >= f.origin.x && point.x <= f.origin.x + f.size.width && point.y >= f.origin.y - 15 &&
                      point.y <= f.origin.y + f.size.height + 15;
    if (!near) return;
    const Point origin = visibleOrigin();
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    Rect moved = f;
    // Comparing whole numbers keeps small rounding differences from mistaking the side.
    if (static_cast<int>(f.origin.x) == static_cast<int>(origin.x)) {
        moved.origin.x = origin.x + (screenWidth / zoom_ - f.size.width);
        // Remembered so that the next magnifier opens on this side, until it jumps back or the
        // mode is set.
        scaleViewOnRight_ = true;
    } else {
        moved.origin.x = origin.x;
        scaleViewOnRight_ = false;
    }
    scaleView_->setFrame(moved);
}

void SPXBeautyTouchCanvas::scheduleScaleViewRemoval() {
    // The removal counts only if no touch, zoom or newer schedule raises the counter within the
    // second, so the wait runs from the last lift.
    const std::uint64_t generation = ++scaleGeneration_;
    std::weak_ptr<SPXBeautyTouchCanvas> weak = selfPtr();
    platform::dispatch::DispatchQueue::main()->after(kScaleViewLinger, [weak, generation] {
        auto self = weak.lock();
        // A newer touch keeps its own magnifier.
        if (self && self->scaleGeneration_ == generation) self->showScaleLayer(false);
    });
}
