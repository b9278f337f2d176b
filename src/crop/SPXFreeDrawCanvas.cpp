/*
 * Turns one-finger strokes into closed outlines and displays, masks and reports the area they
 * enclose. A touch begins a path, its moves feed that path through a smoothing step, and its end
 * either appends the path to drawPathList_ or discards it. drawPath_ has two roles: the stroke in
 * progress, and, after getMaskLayer or popHistory has rebuilt it, the combined path of the closed
 * outlines, so the order of calls around it matters. Undo restores whole copies of drawPathList_.
 * The magnifier repeats the canvas's layers and does not exist until changeViewBounds runs with a
 * photo, hence the null checks on it.
 */
#include "crop/SPXFreeDrawCanvas.h"

#include <cmath>

#include "crop/SPXSkinManager+Crop.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::ui::ContentMode;
using platform::ui::ImageView;
using platform::ui::ShapeLayer;

namespace {

// Skin keys of the outline colour (a stroke that may close, closed outlines) and of the edit
// control lines (a stroke that may not close yet), and of the background behind small photos.
constexpr std::uint32_t kOutlineColorKey = 10;
constexpr std::uint32_t kControlLineColorKey = 68;
constexpr std::uint32_t kPhotoBackgroundKey = 32;

// The fallback covers a skin that has no colour for the key.
Color skinColour(std::uint32_t key, Color fallback) {
    return SPXSkinManager::colorFromColorKey(key).value_or(fallback);
}

double distance(platform::graphics::Point a, platform::graphics::Point b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Layers that follow the finger change without implicit animations.
platform::ui::Layer::Actions followsTheFinger() {
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "strokeColor", "lineWidth", "path"})
        off[key] = nullptr;
    return off;
}

}  // namespace

std::shared_ptr<SPXFreeDrawCanvas> SPXFreeDrawCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXFreeDrawCanvas>(frame);
    canvas->buildLayers();
    return canvas;
}

SPXFreeDrawCanvas::SPXFreeDrawCanvas(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    // A second finger must reach the canvas, so that it can drop the stroke.
    setMultipleTouchEnabled(true);
}

// The order of insertion is the stacking order: the outline stroke lies under the photo view, so a
// photo masked to the area covers the inner half of the 4-point stroke. The current stroke and the
// dashed closing line come last and stay visible above the photo.
void SPXFreeDrawCanvas::buildLayers() {
    const Rect frame = this->frame();
    const Rect local(0, 0, frame.size.width, frame.size.height);
    auto shapeLayer = [&](std::uint32_t colourKey, CGFloat width) {
        auto layer = ShapeLayer::layer();
        layer->setActions(followsTheFinger());
        layer->setFrame(local);
        layer->setStrokeColor(skinColour(colourKey, Color::whiteColor()));
        layer->setFillColor(std::nullopt);
        layer->setLineWidth(width);
        return layer;
    };
    cropBackupLayer_ = shapeLayer(kOutlineColorKey, 4);
    this->layer()->addSublayer(cropBackupLayer_);
    cropBackupView_ = std::make_shared<ImageView>(local);
    cropBackupView_->setUserInteractionEnabled(true);
    cropBackupView_->setClipsToBounds(true);
    cropBackupView_->layer()->setActions(followsTheFinger());
    addSubview(cropBackupView_);
    cropLayer_ = shapeLayer(kControlLineColorKey, 2);
    this->layer()->addSublayer(cropLayer_);
    closePathLayer_ = shapeLayer(kOutlineColorKey, 2);
    closePathLayer_->setLineDashPattern({3});
    this->layer()->addSublayer(closePathLayer_);
}

// ---- Photo and zoom ----

void SPXFreeDrawCanvas::changeViewBounds(const Rect& rect) {
    // Needs setOriginalImage and setFitRect first: without a photo nothing is laid out, and the
    // fit rectangle decides the scaling below.
    if (!originalImage_) return;
    const auto photo = originalImage_->size();
    // A photo about as large as the fit rectangle is centred unscaled instead of being fitted. The
    // height tolerance is the 15 points of width scaled by the rectangle's proportions: for a 300
    // x 200 rectangle it is 10, so a 315 x 210 photo keeps its size and a 316 x 210 one does not.
    // A rectangle of zero width skips the height test, which also avoids the division by zero.
    const bool keepsSize = photo.width <= fitRect_.size.width + 15 &&
                           (fitRect_.size.width <= 0 ||
                            photo.height <= fitRect_.size.height + 15 * fitRect_.size.height / fitRect_.size.width);
    // The bounds take the rectangle with its origin, so coordinates inside the view stay canvas
    // coordinates, which the outline mask set in showClosedArea relies on.
    cropBackupView_->setBounds(rect);
    cropBackupView_->setCenter(Point(rect.midX(), rect.midY()));
    cropBackupView_->setContentMode(keepsSize ? ContentMode::Center : ContentMode::ScaleAspectFit);
    cropBackupView_->setImage(UIImageSPXAdditions::thumbnailWithSize_backgroundColor(
        originalImage_, photo, SPXSkinManager::colorFromColorKey(kPhotoBackgroundKey)));
    // Runs once. The gravity must be set before the call, because buildMagnifier copies it into
    // the photo layers.
    if (!scaleViewLayer_) {
        photoGravity_ = keepsSize ? platform::ui::ContentsGravity::Center : platform::ui::ContentsGravity::ResizeAspect;
        buildMagnifier();
    }
    // The magnifier's photo layers lie where the photo lies in the canvas.
    for (const auto& photoLayer : {scaleContentLayer_, scaleCropBackupViewLayer_}) {
        photoLayer->setBounds(rect);
        photoLayer->setPosition(Point(rect.midX(), rect.midY()));
    }
}

// Repeats the canvas's stack inside a clipped square: photo, outline stroke, photo masked to the
// area, current stroke, closing line, and on top the target mark that stays in the centre. The
// square starts hidden at 100 x 100 and gets its zoomed size in setZoomScale_isEnd.
void SPXFreeDrawCanvas::buildMagnifier() {
    const Rect local(0, 0, frame().size.width, frame().size.height);
    scaleViewLayer_ = std::make_shared<platform::ui::Layer>();
    scaleViewLayer_->setFrame(Rect(0, 0, 100, 100));
    scaleViewLayer_->setMasksToBounds(true);
    scaleViewLayer_->setHidden(true);
    scaleViewLayer_->setBorderWidth(2);
    scaleViewLayer_->setBorderColor(UIColorSPXAdditions::colorWithRGB(0xDEDEDE));
    scaleViewLayer_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kPhotoBackgroundKey));
    layer()->addSublayer(scaleViewLayer_);
    auto photoLayer = [&] {
        auto l = std::make_shared<platform::ui::Layer>();
        l->setActions(followsTheFinger());
        l->setFrame(local);
        l->setContents(originalImage_ ? originalImage_->CGImage() : nullptr);
        l->setContentsGravity(photoGravity_);
        return l;
    };
    auto shapeLayer = [&](std::uint32_t key, CGFloat width) {
        auto l = ShapeLayer::layer();
        l->setActions(followsTheFinger());
        l->setBounds(local);
        l->setPosition(Point(local.size.width / 2, local.size.height / 2));
        l->setStrokeColor(skinColour(key, Color::whiteColor()));
        l->setFillColor(std::nullopt);
        l->setLineWidth(width);
        return l;
    };
    scaleContentLayer_ = photoLayer();
    scaleViewLayer_->addSublayer(scaleContentLayer_);
    scaleCropBackupLayer_ = shapeLayer(kOutlineColorKey, 4);
    scaleViewLayer_->addSublayer(scaleCropBackupLayer_);
    scaleCropBackupViewLayer_ = photoLayer();
    scaleCropBackupViewLayer_->setMasksToBounds(true);
    scaleViewLayer_->addSublayer(scaleCropBackupViewLayer_);
    scaleCropLayer_ = shapeLayer(kControlLineColorKey, 2);
    scaleViewLayer_->addSublayer(scaleCropLayer_);
    scaleClosePathLayer_ = shapeLayer(kOutlineColorKey, 2);
    scaleClosePathLayer_->setLineDashPattern({3});
    scaleViewLayer_->addSublayer(scaleClosePathLayer_);
    positionTargetLayer_ = std::make_shared<platform::ui::Layer>();
    positionTargetLayer_->setActions(followsTheFinger());
    positionTargetLayer_->setBounds(Rect(0, 0, 8, 8));
    positionTargetLayer_->setPosition(Point(50, 50));
    if (auto target = SPXSkinManager::getShapeCropFreeDotMidNormal()) positionTargetLayer_->setContents(target->CGImage());
    scaleViewLayer_->addSublayer(positionTargetLayer_);
}

// Shifts the content layers under the fixed square until p lies at its centre. With 300 x 400
// bounds at the origin, a 100-point square and p = (200, 100), the layers' centre goes to (0,
// 150); p lies 50 right of and 100 above that centre, so it appears at (50, 50). One position
// serves all five layers, which keeps them aligned as long as the photo rectangle is centred in
// the canvas.
void SPXFreeDrawCanvas::moveToScaleLayerWithPoint(Point p) {
    if (!scaleViewLayer_) return;
    const Rect frame = scaleViewLayer_->frame();
    const Rect b = scaleContentLayer_->bounds();
    const Point at(b.origin.x + b.size.width / 2 - (p.x - frame.size.width / 2),
                   b.origin.y + b.size.height / 2 - (p.y - frame.size.height / 2));
    for (const auto& l : std::initializer_list<std::shared_ptr<platform::ui::Layer>>{
             scaleContentLayer_, scaleCropBackupLayer_, scaleCropBackupViewLayer_, scaleCropLayer_,
             scaleClosePathLayer_})
        l->setPosition(at);
    checkScaleViewPosition(p);
}

void SPXFreeDrawCanvas::checkScaleViewPosition(Point p) {
    if (!scaleViewLayer_) return;
    Rect frame = scaleViewLayer_->frame();
    // The test area is the square extended by 15 above and below, so the magnifier jumps slightly
    // before the finger reaches it from there.
    if (!frame.insetBy(0, -15).contains(p)) return;
    // Scroll offset and screen width are in screen points, so both are divided by the zoom. With
    // offset 200, zoom 2 and a 320-point screen, the left corner is x = 100 and the right one 100
    // + 160 - 50 = 210 for a square 50 wide. Comparing whole numbers keeps a rounding difference
    // in the fraction from hiding that the square is already on the left.
    const CGFloat left = scrollOffsetX_ / zoomScale_;
    if (int(frame.origin.x) == int(left))
        frame.origin.x = left + SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / zoomScale_ -
                         frame.size.width;
    else
        frame.origin.x = left;
    scaleViewLayer_->setFrame(frame);
}

void SPXFreeDrawCanvas::showMagnifier(Point p) {
    if (!scaleViewLayer_) return;
    scaleViewLayer_->setHidden(false);
    moveToScaleLayerWithPoint(p);
}

// Written as a negated comparison so that NaN is rejected along with zero and negative zooms; the
// divisions below need a positive value.
void SPXFreeDrawCanvas::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    if (!(zoom > 0)) return;
    if (scaleViewLayer_) {
        // The magnifier follows every step: 100 screen points in the visible area's top left.
        scaleViewLayer_->setHidden(true);
        scaleCropBackupLayer_->setLineWidth(4 / zoom);
        scaleCropLayer_->setLineWidth(2 / zoom);
        scaleClosePathLayer_->setLineWidth(2 / zoom);
        scaleViewLayer_->setBorderWidth(2 / zoom);
        // The scroll view is looked up two levels above the canvas. Without one, the square keeps
        // its old frame and target position while its line widths still change.
        auto container = superview();
        if (auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview())
                                    : nullptr) {
            const Point offset = scroll->contentOffset();
            // Stored undivided, because checkScaleViewPosition divides it by the zoom itself. No
            // other place refreshes it, so a scroll has to be followed by a call to this method
            // before the corners match the visible area.
            scrollOffsetX_ = offset.x;
            scaleViewLayer_->setFrame(Rect(offset.x / zoom, offset.y / zoom, 100 / zoom, 100 / zoom));
            positionTargetLayer_->setAffineTransform(platform::graphics::AffineTransform::makeScale(1 / zoom, 1 / zoom));
            positionTargetLayer_->setPosition(Point(50 / zoom, 50 / zoom));
        }
    }
    // From zoom 1, steps of 1.2 and 1.4 stop here, 1.5 is taken, and the next one taken is 2.25.
    // Zooming out changes nothing until the end. The thresholds of the closing rules depend on
    // zoomScale_ and so lag in the same way.
    if (!isEnd && !(zoom >= 1.5f * zoomScale_)) return;
    zoomScale_ = zoom;
    closePathLayer_->setLineWidth(2 / zoom);
    cropLayer_->setLineWidth(2 / zoom);
    cropBackupLayer_->setLineWidth(4 / zoom);
    if (isEnd)
        if (auto d = delegate()) d->freeDrawCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
}

// ---- Closing rules ----

SPXFreeDrawCanvas::Point SPXFreeDrawCanvas::getFitPoint(Point p) const {
    // An empty rectangle means that no limit has been set, so the point passes unchanged.
    if (fitRect_.isEmpty()) return p;
    p.x = std::min(std::max(p.x, fitRect_.minX()), fitRect_.maxX());
    p.y = std::min(std::max(p.y, fitRect_.minY()), fitRect_.maxY());
    return p;
}

// At zoom 2 the stroke has to get more than 25 canvas points away. Without this condition a stroke
// would be closeable from its first point, which trivially lies near the start.
bool SPXFreeDrawCanvas::isStartCheckCompleted(Point p) const { return distance(p, startPoint_) > 50 / zoomScale_; }

bool SPXFreeDrawCanvas::isStatPoint(Point p) const {
    return distance(p, startPoint_) < 100 / zoomScale_ || containsPoint(p);
}

// The two points may lie in different outlines, so the flags are collected over the whole list: a
// stroke from inside one outline to inside another qualifies and can bridge them.
bool SPXFreeDrawCanvas::containsPoint(Point p) const {
    bool startInside = false, endInside = false;
    for (const auto& outline : drawPathList_) {
        if (!startInside) startInside = outline.containsPoint(startPoint_);
        if (!endInside) endInside = outline.containsPoint(p);
        if (startInside && endInside) return true;
    }
    return false;
}

// ---- Strokes ----

void SPXFreeDrawCanvas::addTouchPoint_previousPoint(Point p, Point q) {
    // Smooths the stroke. revisePts_[0] is the start of the next cubic, [1] and [2] its control
    // points, and [3] is replaced by the midpoint of [2] and [4] to serve as its end. With [2] =
    // (10, 0) and [4] = (20, 10) the cubic ends at (15, 5), and the next one leaves towards (20,
    // 10), the same direction, so the join has no corner. Moves shorter than 0.5 / zoom are
    // skipped as jitter.
    if (distance(p, q) < 0.5 / zoomScale_) return;
    ++control_;
    revisePts_[control_] = p;
    if (control_ == 4) {
        revisePts_[3] = Point((revisePts_[2].x + revisePts_[4].x) / 2, (revisePts_[2].y + revisePts_[4].y) / 2);
        drawPath_.curveTo(revisePts_[3], revisePts_[1], revisePts_[2]);
        // The midpoint and the fourth point are carried over as start and first control point, so
        // the first cubic takes four points and later ones three. Between calls control_ stays
        // within 0 to 3, which keeps the index inside the array of five.
        revisePts_[0] = revisePts_[3];
        revisePts_[1] = revisePts_[4];
        control_ = 1;
        cropLayer_->setPath(drawPath_);
        if (scaleCropLayer_) scaleCropLayer_->setPath(drawPath_);
    }
}

// Switches the superview's recognizers, so that they do not compete with a stroke for the same
// finger.
void SPXFreeDrawCanvas::setSuperviewGesturesEnabled(bool enabled) {
    if (auto parent = superview())
        for (const auto& recognizer : parent->gestureRecognizers()) recognizer->setEnabled(enabled);
}

void SPXFreeDrawCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    if (event && event->allTouches().size() >= 2) {
        isMultipleTouches_ = true;
        return;
    }
    // The flag is cleared nowhere else, so once a second finger has come down, moves draw nothing
    // until a new single-finger touch begins.
    isMultipleTouches_ = false;
    const Point p = getFitPoint(touches.front()->locationInView(this));
    startPoint_ = p;
    // After a closed outline isEditing_ is false, so a mere touch leaves the superview's gestures
    // and the magnifier alone; the first move then starts the new outline.
    if (isEditing_) {
        setSuperviewGesturesEnabled(false);
        showMagnifier(p);
    }
    isStartCheckCompleted_ = false;
    control_ = 0;
    revisePts_[0] = p;
    drawPath_.removeAllPoints();
    drawPath_.moveTo(p);
}

void SPXFreeDrawCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (touches.empty()) return;
    if (event && event->allTouches().size() >= 2) {
        isMultipleTouches_ = true;
        return;
    }
    if (isMultipleTouches_) return;
    if (!isEditing_) {
        // A new outline after a closed one: the screen drops its mask while it is drawn.
        if (auto d = delegate()) d->freeDrawCanvas_didTouchEndedWithCropLayer(this, nullptr);
        isEditing_ = true;
    }
    const auto& touch = touches.front();
    const Point p = getFitPoint(touch->locationInView(this));
    const Point q = getFitPoint(touch->previousLocationInView(this));
    // Previews the closing: a dashed line from the finger to the start, and the stroke in the
    // outline colour. It tests the same condition as touchesEnded_withEvent, so the two must
    // change together.
    if (isStartCheckCompleted_ && isStatPoint(p)) {
        closePath_.removeAllPoints();
        closePath_.moveTo(p);
        closePath_.lineTo(startPoint_);
        closePathLayer_->setPath(closePath_);
        cropLayer_->setStrokeColor(skinColour(kOutlineColorKey, Color::whiteColor()));
        if (scaleViewLayer_) {
            scaleClosePathLayer_->setPath(closePath_);
            scaleCropLayer_->setStrokeColor(skinColour(kOutlineColorKey, Color::whiteColor()));
            if (auto target = SPXSkinManager::getShapeCropFreeDotMidNormal())
                positionTargetLayer_->setContents(target->CGImage());
        }
    } else {
        closePath_.removeAllPoints();
        closePathLayer_->setPath(std::nullopt);
        cropLayer_->setStrokeColor(skinColour(kControlLineColorKey, Color::whiteColor()));
        if (scaleViewLayer_) {
            scaleClosePathLayer_->setPath(std::nullopt);
            scaleCropLayer_->setStrokeColor(skinColour(kControlLineColorKey, Color::whiteColor()));
            if (auto target = SPXSkinManager::getShapeCropFreeDotMidHighlighted())
                positionTargetLayer_->setContents(target->CGImage());
        }
        // Once set, this holds for the rest of the stroke, even when the finger returns to the
        // start. At zoom 1 a point 60 away sets it, and a next point 70 away already previews the
        // closing, being nearer than 100.
        if (isStartCheckCompleted(p)) isStartCheckCompleted_ = true;
    }
    addTouchPoint_previousPoint(p, q);
    showMagnifier(p);
}

void SPXFreeDrawCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    closePath_.removeAllPoints();
    closePathLayer_->setPath(std::nullopt);
    if (scaleClosePathLayer_) scaleClosePathLayer_->setPath(std::nullopt);
    // Must come before isEditing_ is set to false below, otherwise the recognizers switched off at
    // the start of the stroke would stay off.
    if (isEditing_) setSuperviewGesturesEnabled(true);
    auto d = delegate();
    // A second finger during the stroke drops it, also when the last finger lifts alone.
    if (touches.empty() || isMultipleTouches_ || (event && event->allTouches().size() >= 2)) {
        isStartCheckCompleted_ = false;
        clearCurrentCanvas();
        if (d) d->freeDrawCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
        return;
    }
    const Point p = getFitPoint(touches.front()->locationInView(this));
    // The second finger's case above keeps the magnifier until the next zoom change hides it.
    if (scaleViewLayer_) scaleViewLayer_->setHidden(true);
    drawPath_.closePath();
    if (isStartCheckCompleted_ && isStatPoint(p)) {
        // Saved before the new outline is added, so that the undo step holds the state without it.
        pushHistory();
        drawPathList_.push_back(drawPath_);
        // getMaskLayer also rebuilds drawPath_ from all the closed outlines. showClosedArea
        // strokes that path, so it has to come afterwards; in the other order only the new outline
        // would be stroked.
        auto mask = getMaskLayer();
        cropLayer_->setPath(std::nullopt);
        if (scaleCropLayer_) scaleCropLayer_->setPath(std::nullopt);
        showClosedArea();
        if (d) d->freeDrawCanvas_didTouchEndedWithCropLayer(this, mask);
        isEditing_ = false;
    } else {
        clearCurrentCanvas();
        if (d) d->freeDrawCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
    }
}

// A cancelled touch follows the same rules as a lifted one: a stroke that meets the closing
// condition is kept.
void SPXFreeDrawCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    touchesEnded_withEvent(touches, event);
}

// ---- The area ----

SPXFreeDrawCanvas::MaskPtr SPXFreeDrawCanvas::makeMaskLayer() const {
    // Expects drawPath_ to hold the combined path already. Each call makes a new layer, because
    // one layer cannot be the mask of two others at once and showClosedArea needs two.
    auto mask = std::make_shared<SPXfreeDrawMaskLayer>();
    mask->setActions(followsTheFinger());
    mask->setFrame(frame());
    mask->setDrawPathList(drawPathList_);
    mask->setPath(drawPath_);
    mask->setNeedsDisplay();
    return mask;
}

// Must not be called while a stroke is being drawn: with closed outlines present, it replaces the
// points collected in drawPath_. With none, it returns before touching the path.
SPXFreeDrawCanvas::MaskPtr SPXFreeDrawCanvas::getMaskLayer() {
    if (drawPathList_.empty()) return nullptr;
    // Only the outlines: the start of the last stroke begun may belong to a dropped stroke, and
    // a stray point would widen the box of the cut.
    drawPath_.removeAllPoints();
    for (const auto& outline : drawPathList_) drawPath_.appendPath(outline);
    return makeMaskLayer();
}

// The closed outlines stroked, and the photo shown at full strength inside them.
void SPXFreeDrawCanvas::showClosedArea() {
    cropBackupLayer_->setPath(drawPath_);
    cropBackupView_->layer()->setMask(makeMaskLayer());
    if (scaleViewLayer_) {
        scaleCropBackupLayer_->setPath(drawPath_);
        scaleCropBackupViewLayer_->setMask(makeMaskLayer());
    }
    cropBackupView_->setNeedsDisplay();
}

// With no closed outline the mask is nil, and the superview is shown whole.
void SPXFreeDrawCanvas::turnOnMasking() {
    setHidden(true);
    if (auto parent = superview()) parent->layer()->setMask(getMaskLayer());
}

void SPXFreeDrawCanvas::turnOffMasking() {
    setHidden(false);
    if (auto parent = superview()) parent->layer()->setMask(nullptr);
}

// ---- History ----

void SPXFreeDrawCanvas::pushHistory() {
    // Stores a full copy of the list, so later changes do not reach it. The 31st entry pushes out
    // the oldest, which can then no longer be undone.
    freeDrawHistories_.push_back(drawPathList_);
    if (freeDrawHistories_.size() > kMaxHistory) freeDrawHistories_.erase(freeDrawHistories_.begin());
    if (auto d = delegate()) d->freeDrawCanvas_enableUndoButton(this, true);
}

void SPXFreeDrawCanvas::popHistory() {
    if (freeDrawHistories_.empty()) return;
    // Clearing leaves the history alone, so back() is still valid on the next line. It also sets
    // isEditing_, so the next touch counts as drawing from its start.
    clearCanvas();
    drawPathList_ = freeDrawHistories_.back();
    auto d = delegate();
    if (!drawPathList_.empty()) {
        drawPath_.removeAllPoints();
        for (const auto& outline : drawPathList_) drawPath_.appendPath(outline);
        showClosedArea();
        if (d) {
            d->freeDrawCanvas_didTouchEndedWithCropLayer(this, getMaskLayer());
            d->freeDrawCanvas_enableUndoButton(this, true);
        }
    } else if (d) {
        d->freeDrawCanvas_didTouchEndedWithCropLayer(this, nullptr);
    }
    // Removed after the delegate calls above, so during them historyCount() still includes this
    // step. After outlines A and B the history is [], [A]: the first undo brings back A, the
    // second leaves nothing and turns Undo off.
    freeDrawHistories_.pop_back();
    if (freeDrawHistories_.empty())
        if (auto still = delegate()) still->freeDrawCanvas_enableUndoButton(this, false);
}

// Neither saves an undo step nor tells the delegate. A caller that wants the clearing to be
// undoable has to call pushHistory first.
void SPXFreeDrawCanvas::clearCanvas() {
    isEditing_ = true;
    cropBackupLayer_->setPath(std::nullopt);
    cropLayer_->setPath(std::nullopt);
    cropBackupView_->layer()->setMask(nullptr);
    if (scaleViewLayer_) {
        scaleCropBackupLayer_->setPath(std::nullopt);
        scaleCropLayer_->setPath(std::nullopt);
        scaleCropBackupViewLayer_->setMask(nullptr);
    }
    drawPath_.removeAllPoints();
    drawPathList_.clear();
}

// Drops the stroke in progress but keeps the closed outlines and their display. drawPath_ is empty
// afterwards, until getMaskLayer rebuilds it.
void SPXFreeDrawCanvas::clearCurrentCanvas() {
    cropLayer_->setPath(std::nullopt);
    if (scaleCropLayer_) scaleCropLayer_->setPath(std::nullopt);
    drawPath_.removeAllPoints();
}

std::shared_ptr<SPXFreeDrawHistory> SPXFreeDrawCanvas::getCurrentMetaInfo() {
    // The push guarantees that back() exists below, even when nothing has been drawn; the record
    // then holds an empty list.
    pushHistory();
    auto record = std::make_shared<SPXFreeDrawHistory>();
    record->paths = freeDrawHistories_.back();
    return record;
}

void SPXFreeDrawCanvas::updateMetaInfo(const std::shared_ptr<SPXFreeDrawHistory>& record) {
    if (!record) return;
    // Pushing the record and popping it at once lets popHistory do the redrawing and reporting.
    // Earlier undo steps remain, except that a full history loses its oldest one: 30 entries
    // become 31, are cut to 30, and end as 29.
    freeDrawHistories_.push_back(record->paths);
    if (freeDrawHistories_.size() > kMaxHistory) freeDrawHistories_.erase(freeDrawHistories_.begin());
    popHistory();
}
