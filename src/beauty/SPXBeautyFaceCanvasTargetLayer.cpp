/*
 * Keeps one mark's geometry in three linked sizes: the unpadded rectangle it was placed on, that
 * rectangle plus padding, and the layer bounds that take touches. Placing, zooming and copying run
 * the same three steps in order: applyZoomScale_forPadding sets the padding, adjustSize derives
 * the padded size and bounds from it, and initObjectLayer fits the drawing into them. Handle drags
 * then change only the scale and the rotation, both worked out from the padded size, so a mark has
 * to be placed before it can be dragged.
 */
#include "beauty/SPXBeautyFaceCanvasTargetLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"
#include "platform/ui/Transform3D.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

// Under this many points on a side a mark is refused, and no scale takes it below.
constexpr float kMinimumMarkSide = 7;
constexpr float kMaximumScale = 3.0f;
constexpr float kHitPadding = 15;
constexpr float kMinimumBorder = 50;
// A handle drag starting this close to the centre (screen points) gives no scale ratio.
constexpr float kHandleDeadZone = 14;

bool finite(float v) { return std::isfinite(v); }

std::shared_ptr<Layer> piece(const char* image, float width, float height) {
    auto layer = Layer::layer();
    SPXBeautyFaceCanvasTargetLayer::disableLayerActions(layer);
    layer->setBounds(Rect{0, 0, width, height});
    if (auto picture = SPXSkinManager::classicImageWithName(image)) {
        layer->setContents(picture->CGImage());
        layer->setContentsGravity(platform::ui::ContentsGravity::Resize);
    } else {
        // Without its artwork the mark is still visible.
        layer->setBackgroundColor(platform::graphics::Color::whiteColor());
    }
    return layer;
}

}  // namespace

SPXBeautyFaceCanvasTargetLayer::SPXBeautyFaceCanvasTargetLayer(int type) : objectType_(type) {}

// setup() calls shared_from_this(), which needs an owning shared_ptr, so it cannot run from the
// constructor.
std::shared_ptr<SPXBeautyFaceCanvasTargetLayer> SPXBeautyFaceCanvasTargetLayer::create(int type) {
    auto marker = std::make_shared<SPXBeautyFaceCanvasTargetLayer>(type);
    marker->setup();
    return marker;
}

const std::shared_ptr<Layer>& SPXBeautyFaceCanvasTargetLayer::disableLayerActions(const std::shared_ptr<Layer>& layer) {
    // Works on a copy of the current actions, so entries under other keys are kept.
    Layer::Actions actions = layer->actions();
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "borderColor"})
        actions[key] = nullptr;
    layer->setActions(std::move(actions));
    return layer;
}

void SPXBeautyFaceCanvasTargetLayer::setup() {
    zoomScale_ = 1;
    objectPaddingWidth_ = kHitPadding;
    objectLayer_ = std::make_shared<SPXBeautyFaceCanvasObjectLayer>();
    disableLayerActions(objectLayer_);
    disableLayerActions(std::static_pointer_cast<Layer>(shared_from_this()));
    auto& o = *objectLayer_;
    switch (objectType_) {
        case Eye:
            layerMinSize_ = {38, 25};
            o.topLayer = piece("key_01_eye_top.png", 22, 6);
            o.bottomLayer = piece("key_01_eye_lower.png", 22, 6);
            o.leftLayer = piece("key_01_eye_left.png", 7, 11);
            o.rightLayer = piece("key_01_eye_right.png", 7, 11);
            o.upperMargin = 2.0f;
            o.upperMarginMin = 1.5f;
            o.lowerMargin = 0.5f;
            break;
        case Mouth:
            layerMinSize_ = {47, 24};
            o.topLayer = piece("key_02_mouth_top.png", 32, 5);
            o.bottomLayer = piece("key_02_mouth_lower.png", 32, 7);
            o.leftLayer = piece("key_02_mouth_left.png", 7, 10);
            o.rightLayer = piece("key_02_mouth_right.png", 7, 10);
            o.upperMargin = 1.0f;
            o.upperMarginMin = 0.5f;
            o.lowerMargin = 6.0f;
            break;
        case Chin:
            layerMinSize_ = {50, 8};
            o.centerLayer = piece("key_03_chin.png", 50, 8);
            break;
        default:
            break;
    }
    // Pieces the type does not use are null and skipped: the chin has only a centre, eyes and
    // mouth have only the four sides.
    for (const auto& p : {o.centerLayer, o.topLayer, o.bottomLayer, o.leftLayer, o.rightLayer})
        if (p) objectLayer_->addSublayer(p);
    addSublayer(objectLayer_);
}

void SPXBeautyFaceCanvasTargetLayer::setObjectRect_withZoomScale(const Rect& r, float z) {
    // Written as a negated comparison so that a NaN side is refused too.
    if (!(r.size.width >= kMinimumMarkSide) || !(r.size.height >= kMinimumMarkSide)) return;
    const double cx = double(r.origin.x) + double(r.size.width) / 2.0;
    const double cy = double(r.origin.y) + double(r.size.height) / 2.0;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return;
    setPosition(Point{float(cx), float(cy)});
    // A new placement starts again at scale 1, so the scale limits count from this rectangle and
    // not from earlier drags.
    targetScale_ = 1;
    initTargetBounds_ = Rect{0, 0, r.size.width, r.size.height};
    applyZoomScale_forPadding(z, r);
    adjustSize();
    initObjectLayer(r);
}

Rect SPXBeautyFaceCanvasTargetLayer::objectRect() const {
    const Size s = objectLayer_->targetSize;
    const Point p = position();
    return Rect{p.x - s.width / 2, p.y - s.height / 2, s.width, s.height};
}

void SPXBeautyFaceCanvasTargetLayer::setZoomScale(float z) {
    const Rect r = objectRect();
    applyZoomScale_forPadding(z, r);
    adjustSize();
    initObjectLayer(r);
}

// Takes over the size and scale but not the position, rotation or object type; the caller has to
// set those itself.
void SPXBeautyFaceCanvasTargetLayer::copyFromTargetLayer_withZoomScale(const SPXBeautyFaceCanvasTargetLayer& other,
                                                                       float z) {
    targetScale_ = other.targetScale_;
    initTargetBounds_ = other.initTargetBounds_;
    const Rect r = other.objectRect();
    applyZoomScale_forPadding(z, r);
    adjustSize();
    initObjectLayer(r);
}

// The padding keeps the mark's proportions, so the padded rectangle has the same aspect as the
// mark. A 60 x 30 mark at zoom 2 gets 7.5 by 3.75 of padding and a minimum border of 25, which is
// 50 on screen. The rectangle's width must not be zero.
void SPXBeautyFaceCanvasTargetLayer::applyZoomScale_forPadding(float z, const Rect& r) {
    if (z == 0) return;
    zoomScale_ = z;
    minBorderWidth_ = kMinimumBorder / z;
    objectPaddingWidth_ = kHitPadding / z;
    objectPaddingHeight_ = (kHitPadding / z) * (r.size.height / r.size.width);
}

void SPXBeautyFaceCanvasTargetLayer::adjustSize() {
    const float W = initTargetBounds_.size.width + objectPaddingWidth_;
    const float H = initTargetBounds_.size.height + objectPaddingHeight_;
    // Stored before the chin returns early, because scaling and turning the chin still work from
    // its padded size.
    initBounds_ = Rect{0, 0, W, H};
    if (objectType_ == Chin) {
        setBounds(Rect{0, 0, 85, 50});
        return;
    }
    const float s = targetScale_, m = minBorderWidth_, z = zoomScale_;
    float w, h;
    if (W * s > m && H * s > m) {
        w = W * s;
        h = H * s;
    } else {
        // The shorter side becomes the minimum border, the padded aspect kept.
        const float k = std::max(m / (W / z), m / (H / z));
        // A 60 x 30 mark at zoom 1 is padded to 75 x 37.5; the height misses 50, so k is 50 / 37.5
        // = 1.33 and the bounds become 100 x 50.
        w = k * W / z;
        h = k * H / z;
    }
    if (!finite(w) || !finite(h)) return;
    setBounds(Rect{0, 0, w, h});
}

// Finds the smallest drawing with the mark's own proportions that still has room for the type's
// minimum size. For a 60 x 30 eye at zoom 1, sx is 53 / 75 = 0.71 and sy is 32.5 / 37.5 = 0.87;
// the larger wins and the minimum drawing is 50 x 25. The side that decided also decides the
// shrink factor, hence isApplyScaleWidth.
void SPXBeautyFaceCanvasTargetLayer::initObjectLayer(const Rect& r) {
    const float W = initBounds_.size.width, H = initBounds_.size.height;
    const float sx = (layerMinSize_.width + objectPaddingWidth_) / W;
    const float sy = (layerMinSize_.height + objectPaddingHeight_) / H;
    const float f = std::max(sx, sy);
    if (!finite(f)) return;
    objectLayer_->isApplyScaleWidth = sx > sy;
    // A type without a minimum size gets 0 here, which turns the shrinking off in the drawing
    // layer.
    objectLayer_->minBoundsWidth = layerMinSize_.width > 0 ? f * W - objectPaddingWidth_ : 0;
    objectLayer_->minBoundsHeight = layerMinSize_.height > 0 ? f * H - objectPaddingHeight_ : 0;
    objectLayer_->setPosition(Point{bounds().size.width / 2, bounds().size.height / 2});
    objectLayer_->setBounds_withZoomScale(Rect{0, 0, r.size.width, r.size.height}, zoomScale_);
}

void SPXBeautyFaceCanvasTargetLayer::touchesBegan(Point point) { prevTouchPoint_ = point; }

// Each move scales by the step since the previous point, so that point is replaced last. Points
// must be in the same coordinates as the marker's position.
void SPXBeautyFaceCanvasTargetLayer::touchesMoved(Point point) {
    if (handlingMode_ != 2) return;
    applyScaleForTouchMovedFrom_to(prevTouchPoint_, point);
    applyRotateForTouchMoved(point);
    prevTouchPoint_ = point;
}

// The scale applies to the padded size and the padding comes off afterwards. A mark 60 wide at
// zoom 1 is 75 padded, so the lowest scale is 22 / 75 = 0.29, leaving a width of 7, and scale 3
// gives 225 - 15 = 210.
void SPXBeautyFaceCanvasTargetLayer::applyScaleWithRatioThenPrevious(float ratio) {
    if (!(initBounds_.size.width > 0)) return;
    const float lo = (objectPaddingWidth_ + kMinimumMarkSide) / initBounds_.size.width;
    float s = std::max(lo, targetScale_ * ratio);
    s = std::min(s, kMaximumScale);
    if (!finite(s)) return;
    // The limited value is stored, so a drag beyond a limit does not build up and the way back
    // takes effect at once.
    targetScale_ = s;
    const float w = initBounds_.size.width * s, h = initBounds_.size.height * s;
    // The chin's hit area stays 85 x 50 whatever its scale.
    if (objectType_ != Chin && w > minBorderWidth_ && h > minBorderWidth_) setBounds(Rect{0, 0, w, h});
    // Below the minimum border the hit area keeps its last size while the drawing goes on
    // shrinking, centred in it.
    objectLayer_->setPosition(Point{bounds().size.width / 2, bounds().size.height / 2});
    objectLayer_->setBounds_withZoomScale(Rect{0, 0, w - objectPaddingWidth_, h - objectPaddingHeight_}, zoomScale_);
}

// A finger moving from 50 to 60 points away from the centre gives a ratio of 1.2. Close to the
// centre the divisor is tiny and the ratio would jump, hence the dead zone, which is 7 canvas
// points at zoom 2.
void SPXBeautyFaceCanvasTargetLayer::applyScaleForTouchMovedFrom_to(Point a, Point b) {
    const Point P = position();
    const float d0 = std::hypot(P.x - a.x, P.y - a.y);
    if (d0 < kHandleDeadZone / zoomScale_) return;
    applyScaleWithRatioThenPrevious(std::hypot(P.x - b.x, P.y - b.y) / d0);
}

// The angle is absolute, not added to the last one, so moves do not accumulate error. With a
// padded size of 75 x 37.5 the corner lies at -0.46 radians (y points down), so a finger level
// with the centre on its right turns the mark by +0.46. The padded size is used because the chin's
// fixed bounds have a different corner angle.
void SPXBeautyFaceCanvasTargetLayer::applyRotateForTouchMoved(Point p) {
    const Point P = position();
    const float a0 = std::atan2(-initBounds_.size.height / 2, initBounds_.size.width / 2);
    const float a1 = std::atan2(p.y - P.y, p.x - P.x);
    objectRadian_ = a1 - a0;
    setTransform(Transform3D::makeRotation(objectRadian_, 0, 0, 1));
}
