/*
 * Turns one-finger drags into the position, scale and rotation of a shape layer and redraws the
 * border and handles around it. A touch picks a control state and records the grab point with the
 * size or position at that moment. Moves compute from that snapshot and the committed scales and
 * rotation, then write the layer and, for turning or stretching, the current values; lifting the
 * finger commits these for the next drag. Corners and handles are derived from the layer's own
 * position, bounds and transform, so a change to any of them has to be followed by refresh.
 */
#include "crop/SPXCropCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crop/SPXButtonLayer.h"
#include "crop/SPXShapeBorderView.h"
#include "crop/SPXShapeManager.h"
#include "crop/SPXSkinManager+Crop.h"
#include "foundation/SPXMath.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::AffineTransform;
using platform::graphics::CGFloat;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Transform3D;

namespace {

// A null action for a key turns off the implicit animation of that property. Without this the
// helper and handles would glide after the finger instead of moving with it.
platform::ui::Layer::Actions followsTheFinger() {
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "path"})
        off[key] = nullptr;
    return off;
}

// Zero and NaN count as negative, so the product of two signs is 1 or -1 and never 0.
float signOf(float value) { return value > 0 ? 1.0f : -1.0f; }

bool isUsable(double value) { return std::isfinite(value); }

// The helper's scale factors as the row lengths of its transform.
void rowScales(const Transform3D& t, double& sx, double& sy) {
    // Row lengths leave the rotation out: scale 2 turned by 30 degrees gives the row (1.73, 1, 0),
    // whose length is 2 again. A length has no sign, so mirroring is lost here; updateControllers
    // takes it from the signed scale members.
    sx = std::sqrt(double(t.m11) * t.m11 + double(t.m12) * t.m12 + double(t.m13) * t.m13);
    sy = std::sqrt(double(t.m21) * t.m21 + double(t.m22) * t.m22 + double(t.m23) * t.m23);
}

}  // namespace

// Copies field by field, so a field added to the placement has to be added here too, or the copy
// keeps its default.
std::shared_ptr<SPXCropPlacement> SPXCropPlacement::copy() const {
    auto other = std::make_shared<SPXCropPlacement>();
    other->contentOffset = contentOffset;
    other->zoomScale = zoomScale;
    other->transform = transform;
    other->bounds = bounds;
    other->position = position;
    other->scaleX = scaleX;
    other->scaleY = scaleY;
    other->rotation = rotation;
    return other;
}

SPXCropCanvas::SPXCropCanvas(const Rect& frame, const Rect& imageRect) : View(frame), imageRect_(imageRect) {
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    buildShapeHelper();
    borderView_ = std::make_shared<SPXShapeBorderView>(bounds());
    // Touches have to reach the canvas itself, which does the hit testing for border and handles.
    borderView_->setUserInteractionEnabled(false);
    buildHandles();
}

std::shared_ptr<SPXCropCanvas> SPXCropCanvas::create(const Rect& frame, const Rect& imageRect) {
    auto canvas = std::make_shared<SPXCropCanvas>(frame, imageRect);
    canvas->insertSubview_atIndex(canvas->borderView_, 0);
    // Until this first refresh the handles sit at (0, 0) and the corner points are unset.
    canvas->refresh();
    return canvas;
}

CGFloat SPXCropCanvas::shorterSide() const { return std::min(imageRect_.size.width, imageRect_.size.height); }

// For a photo fitted to 320 x 240 the factor is 240 / 320 = 0.75, so x = 160 in the shape becomes
// 120. A name without a shape gives an empty path.
Path SPXCropCanvas::shapePath() const {
    Path path;
    if (auto shape = SPXShapeManager::sharedInstance()->shape(shapeName_)) path = *shape;
    const CGFloat m = shorterSide();
    path.applyTransform(AffineTransform::makeScale(m / 320.0f, m / 320.0f));
    return path;
}

void SPXCropCanvas::buildShapeHelper() {
    cropHelper_ = platform::ui::ShapeLayer::layer();
    cropHelper_->setActions(followsTheFinger());
    const CGFloat m = shorterSide();
    cropHelper_->setBounds(Rect(0, 0, m, m));
    cropHelper_->setPosition(Point(bounds().midX(), bounds().midY()));
    cropHelper_->setFillColor(platform::graphics::Color::whiteColor());
    cropHelper_->setPath(shapePath());
    scaleX_ = scaleY_ = currentScaleX_ = currentScaleY_ = 1;
    rotation_ = currentRotation_ = 0;
    cropHelper_->setTransform(Transform3D::composing2D(scaleX_, scaleY_, 1, rotation_, 0, 0, 0));
}

void SPXCropCanvas::buildHandles() {
    auto make = [this](Size size, SPXButtonLayer::ImagePtr normal, SPXButtonLayer::ImagePtr highlighted) {
        auto handle = std::make_shared<SPXButtonLayer>();
        handle->setActions(followsTheFinger());
        handle->setBounds(Rect(0, 0, size.width, size.height));
        handle->setPosition(Point(0, 0));
        handle->setNormalImage(std::move(normal));
        handle->setHighlightedImage(std::move(highlighted));
        // Has to come after the two image setters, which store the images without showing them.
        handle->setHighlighted(false);
        handle->setContentsGravity(platform::ui::ContentsGravity::ResizeAspect);
        // Keeps the handles in front of the border view, whatever order the two are added in.
        handle->setZPosition(1000);
        layer()->addSublayer(handle);
        return handle;
    };
    rotationHandle_ = make(Size(40, 40), SPXSkinManager::getShapeCropShapeHandlerRotationNormal(),
                           SPXSkinManager::getShapeCropShapeHandlerRotationHighlighted());
    widthHandle_ = make(Size(24, 36), SPXSkinManager::getCommonHandlerHorizontalNormal(),
                        SPXSkinManager::getCommonHandlerHorizontalNormalHighlighted());
    heightHandle_ = make(Size(36, 24), SPXSkinManager::getCommonHandlerHandlerVerticalNormal(),
                         SPXSkinManager::getCommonHandlerHandlerVerticalHighlighted());
}

// The helper's bounds and the zoom stay as they are. refresh comes last because it reads the
// position, the transform and the signs of the current scales.
void SPXCropCanvas::setShapeName(const std::string& name) {
    shapeName_ = name;
    cropHelper_->setPath(shapePath());
    cropHelper_->setPosition(Point(bounds().midX(), bounds().midY()));
    cropHelper_->setTransform(Transform3D::identity());
    rotation_ = currentRotation_ = 0;
    scaleX_ = scaleY_ = currentScaleX_ = currentScaleY_ = 1;
    refresh();
}

// Zero, negative and NaN zooms are ignored, since the handle sizes divide by the zoom. The corners
// do not depend on it, so a full refresh is not needed.
void SPXCropCanvas::setZoomScale(CGFloat zoom) {
    if (!(zoom > 0)) return;
    zoomScale_ = zoom;
    updateControllers();
    borderView_->updateLineScale(zoom);
}

// Leaves contentOffset and zoomScale to the caller. The scales and rotation are the committed
// ones, while the transform is the live one, which a running drag has already changed.
void SPXCropCanvas::saveCropHelperState(SPXCropPlacement& state) const {
    state.position = cropHelper_->position();
    state.bounds = cropHelper_->bounds();
    state.transform = cropHelper_->transform();
    state.scaleX = scaleX_;
    state.scaleY = scaleY_;
    state.rotation = rotation_;
}

// Sets committed and current values alike, so that the next drag starts from the restored scales
// and updateControllers sees the right mirroring. The zoom and offset in the state are not applied
// here.
void SPXCropCanvas::restoreCropHelperState(const SPXCropPlacement& state) {
    cropHelper_->setPosition(state.position);
    cropHelper_->setTransform(state.transform);
    cropHelper_->setBounds(state.bounds);
    scaleX_ = currentScaleX_ = state.scaleX;
    scaleY_ = currentScaleY_ = state.scaleY;
    rotation_ = currentRotation_ = state.rotation;
    refresh();
}

// With the centre at (100, 100), scale 2 and a turn of 90 degrees, (110, 100) is first stretched
// to 20 points right of the centre and then turned to (100, 120), below it, as y grows downwards.
// A non-finite scale returns the point unchanged.
Point SPXCropCanvas::pointFromLayerTransform(Point p) const {
    double sx = 0, sy = 0;
    const auto t = cropHelper_->transform();
    rowScales(t, sx, sy);
    if (!isUsable(sx) || !isUsable(sy)) return p;
    const double a = t.rotationZ();
    const Point c = cropHelper_->position();
    const double x = sx * (double(p.x) - c.x);
    const double y = sy * (double(p.y) - c.y);
    return Point(float(c.x + x * std::cos(a) - y * std::sin(a)), float(c.y + x * std::sin(a) + y * std::cos(a)));
}

// The drags read just the size. It is positive for a mirrored shape too: a side of 240 at scale
// -1.5 gives 360.
Rect SPXCropCanvas::cropBounds() const {
    double sx = 0, sy = 0;
    rowScales(cropHelper_->transform(), sx, sy);
    const Rect b = cropHelper_->bounds();
    if (!isUsable(sx) || !isUsable(sy)) return b;
    const Point c = cropHelper_->position();
    const double x0 = c.x + sx * (double(b.origin.x) - c.x);
    const double y0 = c.y + sy * (double(b.origin.y) - c.y);
    return Rect(float(x0), float(y0), float(b.size.width * sx), float(b.size.height * sy));
}

// The corners are numbered row by row as they lie before the transform: 0 top left, 1 top right, 2
// bottom left, 3 bottom right. Outlines therefore run 0, 1, 3, 2; in numeric order they would
// cross themselves.
void SPXCropCanvas::updatePoints() {
    const Point c = cropHelper_->position();
    const Size s = cropHelper_->bounds().size;
    const CGFloat w2 = s.width / 2, h2 = s.height / 2;
    mCornerPoint_[0] = pointFromLayerTransform(Point(c.x - w2, c.y - h2));
    mCornerPoint_[1] = pointFromLayerTransform(Point(c.x + w2, c.y - h2));
    mCornerPoint_[2] = pointFromLayerTransform(Point(c.x - w2, c.y + h2));
    mCornerPoint_[3] = pointFromLayerTransform(Point(c.x + w2, c.y + h2));
}

void SPXCropCanvas::updateBoundsLayer() {
    borderView_->drawPathPoint_point2_point3_point4(mCornerPoint_[0], mCornerPoint_[1], mCornerPoint_[2],
                                                    mCornerPoint_[3]);
}

void SPXCropCanvas::updateControllers() {
    const Point c = cropHelper_->position();
    const Size s = cropHelper_->bounds().size;
    // -1 when exactly one axis is mirrored, which swaps the sides the rotation and width handles
    // start from; two mirrored axes cancel out. The current scales are used so that the handles
    // follow during a drag.
    const float mirror = signOf(currentScaleX_) * signOf(currentScaleY_);
    const CGFloat a = cropHelper_->transform().rotationZ();
    const auto turn = AffineTransform::makeRotation(a);
    // A handle whose point lies at or past the canvas's edge (a shape as wide as a photo that
    // fills the screen's width, or one dragged out) is pushed back inside so that all of it
    // shows and can be grabbed; the canvas is the whole content of the scroll view, so
    // anything outside it can never be scrolled into sight.
    const Rect area = bounds();
    const double ca = std::fabs(std::cos(double(a))), sa = std::fabs(std::sin(double(a)));
    const auto place = [&](const std::shared_ptr<SPXButtonLayer>& handle, Point at) -> Point {
        const Point mapped = pointFromLayerTransform(at);
        const Size size = handle->bounds().size;
        // Half the width of the turned handle's upright bounding box in canvas points. The 40 x 40
        // handle needs 20 points when upright, about 28.3 at 45 degrees, and half of that at zoom
        // 2.
        const double halfW = (size.width * ca + size.height * sa) / 2 / zoomScale_;
        const double halfH = (size.width * sa + size.height * ca) / 2 / zoomScale_;
        // std::clamp requires lo <= hi. In a canvas narrower than the handle the limits cross, and
        // the handle goes midway between them.
        const auto keep = [](double v, double lo, double hi) { return lo > hi ? (lo + hi) / 2 : std::clamp(v, lo, hi); };
        Point shown = mapped;
        if (std::isfinite(mapped.x) && std::isfinite(mapped.y) && area.size.width > 0 && area.size.height > 0) {
            shown.x = CGFloat(keep(mapped.x, area.origin.x + halfW, area.origin.x + area.size.width - halfW));
            shown.y = CGFloat(keep(mapped.y, area.origin.y + halfH, area.origin.y + area.size.height - halfH));
        }
        handle->setPosition(shown);
        handle->setAffineTransform(turn.scaledBy(1 / zoomScale_, 1 / zoomScale_));
        // The point before it was pushed inside; for the rotation handle, touchesBegan compares it
        // with the shown position.
        return mapped;
    };
    rotationHandleCorner_ = place(rotationHandle_, Point(c.x + mirror * s.width / 2, c.y - s.height / 2));
    place(widthHandle_, Point(c.x - mirror * s.width / 2, c.y));
    place(heightHandle_, Point(c.x, c.y + s.height / 2));
}

// The border is drawn from the stored corners, so updatePoints has to run first.
void SPXCropCanvas::refresh() {
    updatePoints();
    updateBoundsLayer();
    updateControllers();
}

// The handles reach beyond the outline, so their frames count as well. The frame of a turned
// handle is its upright bounding box, larger than the image.
bool SPXCropCanvas::helperContainsPoint(Point point) const {
    Path quad;
    quad.moveTo(mCornerPoint_[0]);
    quad.lineTo(mCornerPoint_[1]);
    quad.lineTo(mCornerPoint_[3]);
    quad.lineTo(mCornerPoint_[2]);
    quad.closePath();
    if (quad.containsPoint(point)) return true;
    for (const auto& handle : {rotationHandle_, widthHandle_, heightHandle_})
        if (handle->frame().contains(point)) return true;
    return false;
}

void SPXCropCanvas::turnOnMasking() {
    // A mask is placed in the coordinates of the layer it masks, so the helper's position fits
    // only while the canvas starts at its superview's origin.
    if (auto container = superview()) container->layer()->setMask(cropHelper_);
    for (const auto& handle : {rotationHandle_, widthHandle_, heightHandle_}) handle->setHidden(true);
    borderView_->setHidden(true);
}

void SPXCropCanvas::turnOffMasking() {
    // A different mask set on the superview in the meantime stays in place.
    if (auto container = superview())
        if (container->layer()->mask() == cropHelper_) container->layer()->setMask(nullptr);
    for (const auto& handle : {rotationHandle_, widthHandle_, heightHandle_}) handle->setHidden(false);
    borderView_->setHidden(false);
}

void SPXCropCanvas::scrollEnable(bool enabled) {
    auto container = superview();
    auto scroll = container ? std::dynamic_pointer_cast<platform::ui::ScrollView>(container->superview()) : nullptr;
    if (scroll) scroll->setScrollEnabled(enabled);
}

void SPXCropCanvas::setBorderColorToTick() {
    // The flag changes together with the colour, so isSnapped tells what the border shows.
    snapped_ = true;
    borderView_->setStrokeColor(SPXSkinManager::getShapeCropShapeBorderColorForTick());
}

void SPXCropCanvas::setBorderColorToNormal() {
    snapped_ = false;
    borderView_->setStrokeColor(SPXSkinManager::colorFromColorKey(8));
}

// ---- Touches ----

void SPXCropCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    isMultipleTouchesBegan_ = false;
    if (event && event->allTouches().size() > 1) {
        isMultipleTouchesBegan_ = true;
        return;
    }
    // A drag under way keeps its control; a later touch does not take it over.
    if (controlState_ != Idle || touches.empty()) return;
    const Point location = touches.front()->locationInView(this);
    bool hit = true;
    // The handles are tested before the outline because they partly cover it; otherwise grabbing
    // one could move the shape instead. Where handles overlap, the order rotation, width, height
    // decides.
    if (rotationHandle_->frame().contains(location)) {
        controlState_ = RotateScale;
        rotationHandle_->setHighlighted(true);
        prevPoint_ = location;
        // Grab point and size stay fixed for the whole drag. Moves are computed from them and not
        // from the previous move, so rounding does not add up.
        prevBounds_ = cropBounds();
        // A handle held inside the canvas away from its corner turns the shape by the finger's
        // turn from where the handle is shown, so the shape does not jump at the first move.
        const Point c = cropHelper_->position(), shown = rotationHandle_->position();
        // With the corner at -45 degrees and the handle shown at -30, this is 15 degrees, which
        // moveRotationAndScaleControl subtracts again from the finger's angle.
        grabTurn_ = std::atan2(double(shown.y) - c.y, double(shown.x) - c.x) -
                    std::atan2(double(rotationHandleCorner_.y) - c.y, double(rotationHandleCorner_.x) - c.x);
    } else if (widthHandle_->frame().contains(location)) {
        controlState_ = Width;
        widthHandle_->setHighlighted(true);
        prevPoint_ = location;
        prevBounds_ = cropBounds();
        const Point c = cropHelper_->position(), h = widthHandle_->position();
        // Unit vector from the centre towards the handle as shown; finger travel along it widens
        // the shape, travel against it narrows it.
        directionVector_ = SPXVector2Normalize(Point(h.x - c.x, h.y - c.y));
    } else if (heightHandle_->frame().contains(location)) {
        controlState_ = Height;
        heightHandle_->setHighlighted(true);
        prevPoint_ = location;
        prevBounds_ = cropBounds();
        // Taken down the left edge, so it is the shape's own vertical axis even when the height
        // handle is shown pushed inside.
        directionVector_ = SPXVector2Normalize(
            Point(mCornerPoint_[2].x - mCornerPoint_[0].x, mCornerPoint_[2].y - mCornerPoint_[0].y));
    } else {
        Path quad;
        quad.moveTo(mCornerPoint_[0]);
        quad.lineTo(mCornerPoint_[1]);
        quad.lineTo(mCornerPoint_[3]);
        quad.lineTo(mCornerPoint_[2]);
        quad.closePath();
        if (quad.containsPoint(location)) {
            controlState_ = Move;
            prevPoint_ = location;
            helperMoveStartPosition_ = cropHelper_->position();
        } else {
            hit = false;
        }
    }
    // Scrolling stops only when something was grabbed, so a touch beside the shape can still
    // scroll the photo.
    if (hit) scrollEnable(false);
}

void SPXCropCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    if (isMultipleTouchesBegan_ || (event && event->allTouches().size() >= 2)) {
        // A second finger ends the drag without committing it.
        for (const auto& handle : {rotationHandle_, widthHandle_, heightHandle_}) handle->setHighlighted(false);
        controlState_ = Idle;
        return;
    }
    if (touches.empty()) return;
    const Point location = touches.front()->locationInView(this);
    if (location.y > frame().origin.y + frame().size.height) return;
    switch (controlState_) {
        case Move: moveHelper(location); break;
        case RotateScale: moveRotationAndScaleControl(location); break;
        case Width: moveHorizontalScaleControl(location); break;
        case Height: moveVerticalScaleControl(location); break;
        default: break;
    }
}

void SPXCropCanvas::touchesEnded_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) { endTouches(); }

void SPXCropCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) { endTouches(); }

void SPXCropCanvas::endTouches() {
    // Comes before the early return, so the snap colour goes away after a touch with several
    // fingers too.
    setBorderColorToNormal();
    if (isMultipleTouchesBegan_) return;
    // Each handle commits just the values it changes. Move has nothing to commit, because the
    // helper's position is itself the state.
    switch (controlState_) {
        case Height:
            heightHandle_->setHighlighted(false);
            scaleY_ = currentScaleY_;
            break;
        case Width:
            widthHandle_->setHighlighted(false);
            scaleX_ = currentScaleX_;
            break;
        case RotateScale:
            rotationHandle_->setHighlighted(false);
            scaleX_ = currentScaleX_;
            scaleY_ = currentScaleY_;
            rotation_ = currentRotation_;
            break;
        default: break;
    }
    controlState_ = Idle;
    scrollEnable(true);
}

// Adds the finger's whole travel since the grab to the starting position: from (100, 100), a drag
// from (50, 50) to (70, 40) gives (120, 90). The centre is not kept inside the canvas.
void SPXCropCanvas::moveHelper(Point location) {
    cropHelper_->setPosition(Point(helperMoveStartPosition_.x + (location.x - prevPoint_.x),
                                   helperMoveStartPosition_.y + (location.y - prevPoint_.y)));
    refresh();
}

void SPXCropCanvas::moveRotationAndScaleControl(Point location) {
    const Point c = cropHelper_->position();
    const CGFloat W = prevBounds_.size.width, H = prevBounds_.size.height;
    const float mirror = signOf(scaleX_) * signOf(scaleY_);
    // Direction from the centre to the handle's corner in the unrotated shape, -45 degrees for a
    // square. A finger straight right of the centre, at 0 degrees, then means a turn of 45.
    const double base = std::atan2(-H / 2.0, mirror * W / 2.0);
    const double finger = std::atan2(double(location.y) - c.y, double(location.x) - c.x);
    double angle = finger - base - grabTurn_;
    // A flip in y equals a flip in x plus a half turn. The mirror sign in base covers just the
    // flip, so the half turn is added here.
    if (scaleY_ < 0) angle += std::numbers::pi;
    double degrees = angle * 180.0 / std::numbers::pi;
    // r becomes the signed distance to the nearest multiple of 90, measured on the absolute angle.
    // 88 gives -2 and snaps to 88 + 2 = 90; -88 also gives -2 and snaps to -90; 50 gives -40 and
    // stays.
    double r = std::fabs(std::fmod(degrees, 90.0));
    if (r > 45) r -= 90;
    if (std::fabs(r) <= 3) {
        degrees = degrees >= 0 ? degrees - r : degrees + r;
        setBorderColorToTick();
    } else {
        setBorderColorToNormal();
    }
    angle = degrees * std::numbers::pi / 180.0;
    const double now = std::hypot(double(c.x) - location.x, double(c.y) - location.y);
    const double then = std::hypot(double(c.x) - prevPoint_.x, double(c.y) - prevPoint_.y);
    // Both axes grow by the same ratio, which keeps the proportions: a finger going from 100 to
    // 150 points off the centre turns scales 1.2 and 0.8 into 1.8 and 1.2. A grab exactly on the
    // centre leaves the size alone.
    const double ratio = then > 0 ? now / then : 1.0;
    const float sx = float(ratio * scaleX_), sy = float(ratio * scaleY_);
    // A vanishing or non-finite scale would collapse the shape for good.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) < 0.001f || std::fabs(sy) < 0.001f) return;
    cropHelper_->setTransform(Transform3D::composing2D(sx, sy, 1, float(angle), 0, 0, 0));
    // Only the current values change; the committed ones must stay as at the grab, since the next
    // move multiplies them by its own ratio.
    currentScaleX_ = sx;
    currentScaleY_ = sy;
    currentRotation_ = float(angle);
    refresh();
}

std::optional<float> SPXCropCanvas::stretchedScale(CGFloat extent, float scale, float otherScale, Point location) {
    const float dot = SPXVector2Dot(Point(location.x - prevPoint_.x, location.y - prevPoint_.y), directionVector_);
    // The shape grows on both sides of its centre, hence twice the travel: an extent of 200 pulled
    // out by 10 gives 220 / 200 = 1.1. Pushed in by 150 it gives -0.5, which mirrors the shape. A
    // zero extent yields 0 and is refused below.
    const double ratio = extent != 0 ? (extent + 2.0 * dot) / extent : 0.0;
    if (ratio == 0 || otherScale == 0 || !std::isfinite(ratio)) return std::nullopt;
    float stretched = float(ratio * scale);
    if (std::fabs(stretched) < 0.001f) return std::nullopt;
    // Within 5% of the other axis the stretch snaps to it (the shape's own proportions) and the
    // border ticks.
    if (std::fabs(std::fabs(stretched / otherScale) - 1) <= 0.05f) {
        // Takes the other axis's size but keeps the stretch's own sign, so a mirrored shape stays
        // mirrored: with the other scale at 1, 1.04 becomes 1 and -0.97 becomes -1.
        stretched = stretched >= 0 ? std::fabs(otherScale) : -std::fabs(otherScale);
        setBorderColorToTick();
    } else {
        setBorderColorToNormal();
    }
    return stretched;
}

void SPXCropCanvas::moveHorizontalScaleControl(Point location) {
    const auto x = stretchedScale(prevBounds_.size.width, scaleX_, scaleY_, location);
    // Without a usable scale the shape stays as the last move left it.
    if (!x) return;
    cropHelper_->setTransform(Transform3D::composing2D(*x, scaleY_, 1, rotation_, 0, 0, 0));
    currentScaleX_ = *x;
    // The untouched axis is written as well, because updateControllers takes the mirroring from
    // both current scales and a drag that ended uncommitted may have left another value there.
    currentScaleY_ = scaleY_;
    refresh();
}

void SPXCropCanvas::moveVerticalScaleControl(Point location) {
    // Works like the width stretch with the axes exchanged: the height is the extent, and the x
    // scale is the one to snap to.
    const auto y = stretchedScale(prevBounds_.size.height, scaleY_, scaleX_, location);
    if (!y) return;
    cropHelper_->setTransform(Transform3D::composing2D(scaleX_, *y, 1, rotation_, 0, 0, 0));
    currentScaleX_ = scaleX_;
    currentScaleY_ = *y;
    refresh();
}
