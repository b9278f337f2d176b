/*
 * Keeps a crop rectangle over a canvas, draws its border, third lines and dimmed surround, and
 * lets pans resize or move it. Both pan handlers rewrite cropRect_, the state that drawing, handle
 * placement and fitting read, then redraw without animation and tell the delegate. When a pan
 * ends, a delayed call refits the rectangle to the canvas at the same ratio, animates it and
 * reports the old and new rectangles. A handle drag first records its handle type, starting
 * rectangle and limit, which the resize helpers read on each later change. Objects must come from
 * create, since init needs shared ownership.
 */
#include "editkit/SPXStagePhotoGridView.h"

#include <algorithm>
#include <cmath>

#include "editkit/SPXImageEditUtils.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Path;
using namespace platform::ui;

namespace {

// Identifies the delayed fit on the run loop. Scheduling and cancelling must use the same key, or
// a new drag could not stop a fit that is still waiting.
constexpr const char* kUpdateImageSelector = "updateImageWithGridView";
// This key and the value below mark one animation, so that animationDidStop_finished can tell it
// from untagged ones.
constexpr const char* kGridAnimKey = "gridAnimKey";
constexpr const char* kGridAnimValue = "gridAnim";
// Ratios here are width over height: 16 / 9 = 1.7777778 and 9 / 16 = 0.5625. A free crop is held
// between these two.
constexpr SPXStagePhotoGridView::CGFloat kRatio16x9 = 1.7777778f;
constexpr SPXStagePhotoGridView::CGFloat kRatio9x16 = 0.5625f;
// The comparison is strict: an edge 2.9 points from a target snaps, one exactly 3 points away does
// not.
constexpr SPXStagePhotoGridView::CGFloat kMagnetDistance = 3;
// Added on each side of a handle's frame for hit tests, so a 40 by 40 corner reacts within 60 by
// 60 and a 36 by 24 edge handle within 56 by 44.
constexpr SPXStagePhotoGridView::CGFloat kHandleHitMargin = 10;

// The size becomes the handle's frame, and corner decides whether setHandlerImage_state adds a
// second colour layer to the image.
struct HandleLook {
    SPXStagePhotoGridView::Size size;
    const char* image;
    bool corner;
};

// Index type - 1.
const HandleLook kHandles[8] = {
    {{40, 40}, "camera_album_btn_scale01", true},  {{40, 40}, "camera_album_btn_scale02", true},
    {{40, 40}, "camera_album_btn_scale02", true},  {{40, 40}, "camera_album_btn_scale01", true},
    {{36, 24}, "crop_handle_v", false},            {{24, 36}, "crop_handle_h", false},
    {{24, 36}, "crop_handle_h", false},            {{36, 24}, "crop_handle_v", false},
};

// Implicit actions off for the keys the grid changes.
Layer::Actions nullActions(std::initializer_list<const char*> keys) {
    Layer::Actions actions;
    for (const char* key : keys) actions[key] = nullptr;
    return actions;
}

bool isPointSnapped(SPXStagePhotoGridView::CGFloat a, SPXStagePhotoGridView::CGFloat b) {
    return std::fabs(a - b) < kMagnetDistance;
}

}  // namespace

// Construction takes two steps because init calls shared_from_this, which works only once a
// shared_ptr owns the object. Calling init from the constructor would fail.
std::shared_ptr<SPXStagePhotoGridView> SPXStagePhotoGridView::create(const Rect& frame) {
    auto grid = std::make_shared<SPXStagePhotoGridView>(frame);
    grid->init();
    return grid;
}

SPXStagePhotoGridView::SPXStagePhotoGridView(const Rect& frame) : View(frame) {}

// Delayed requests are registered under this address, so they are dropped before the address
// becomes invalid.
SPXStagePhotoGridView::~SPXStagePhotoGridView() { RunLoop::main().cancelPreviousPerformRequests(this); }

// Returns width over height for modes with a set ratio. An empty result, as for the free mode,
// tells the caller to derive the ratio from the image instead.
std::optional<SPXStagePhotoGridView::CGFloat> SPXStagePhotoGridView::cropRatioForCropMode(std::int32_t mode) {
    switch (mode) {
        case SPXStageCropModeSquare:
            return 1.0f;
        case SPXStageCropModePortrait:
            return 0.75f;
        case SPXStageCropModeLandscape:
            return 1.3333334f;
        case SPXStageCropModeFull: {
            const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
            const CGFloat ratio = screen.size.width / screen.size.height;
            // Screens that are nearly 9:16 are rounded to it: 375 by 667 gives 0.5622 and becomes
            // 0.5625, while 390 by 844 gives 0.462 and is kept.
            return (ratio > 0.56f && ratio < 0.57f) ? kRatio9x16 : ratio;
        }
        case SPXStageCropModeCover:
            return 1.2307693f;
        default:
            return std::nullopt;
    }
}

void SPXStagePhotoGridView::init() {
    setBackgroundColor(Color::clear());

    const CGFloat screenScale = Screen::mainScreen()->scale();
    coverShapeLayer_ = ShapeLayer::layer();
    coverShapeLayer_->setActions(nullActions({"onOrderIn", "onOrderOut", "sublayers", "contents", "position",
                                              "bounds", "opacity", "transform", "hidden", "path", "borderColor"}));
    coverShapeLayer_->setFillColor(SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(66)));
    // The cover path holds an outer rectangle and the crop rectangle. Under the even-odd rule a
    // point inside both counts twice and stays unfilled, which leaves the crop area clear.
    coverShapeLayer_->setFillRule(platform::graphics::FillRule::EvenOdd);
    coverShapeLayer_->setRasterizationScale(screenScale);
    coverShapeLayer_->setOpacity(0.8f);
    layer()->addSublayer(coverShapeLayer_);

    const auto lineActions = nullActions({"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds",
                                          "transform", "strokeColor", "path", "lineWidth"});
    shapeGridLayer_ = ShapeLayer::layer();
    // The third lines stay hidden until a handle drag begins or showGrid turns them on.
    shapeGridLayer_->setHidden(true);
    shapeGridLayer_->setActions(lineActions);
    shapeGridLayer_->setBackgroundColor(Color::clear());
    shapeGridLayer_->setFillColor(std::nullopt);
    shapeGridLayer_->setStrokeColor(Color::whiteColor());
    shapeGridLayer_->setLineWidth(1.0f);
    shapeGridLayer_->setShadowColor(Color::rgb(0, 0, 0, 0.3f));
    shapeGridLayer_->setShadowOffset({0, 0});
    shapeGridLayer_->setShadowRadius(0.5f);
    shapeGridLayer_->setShadowOpacity(1.0f);
    layer()->addSublayer(shapeGridLayer_);

    shapeBorderLayer_ = ShapeLayer::layer();
    shapeBorderLayer_->setActions(lineActions);
    shapeBorderLayer_->setBackgroundColor(Color::clear());
    shapeBorderLayer_->setStrokeColor(SPXSkinManager::colorFromColorKey(8));
    // Without a fill only the outline is stroked, so the photo inside the rectangle stays visible.
    shapeBorderLayer_->setFillColor(std::nullopt);
    shapeBorderLayer_->setLineWidth(2.0f);
    layer()->addSublayer(shapeBorderLayer_);

    // Created in the order left-top, right-top, left-bottom, right-bottom, top-centre,
    // bottom-centre, right-centre, left-centre.
    handlers_.resize(8);
    // This order sets how the subviews stack, while the slot depends on the type alone: type 8 is
    // created sixth but stored at index 7. Lookups by type therefore do not depend on the creation
    // order.
    for (std::int32_t type : {1, 2, 3, 4, 5, 8, 6, 7}) {
        const HandleLook& look = kHandles[type - 1];
        auto handler = std::make_shared<ImageView>(Rect({0, 0}, look.size));
        handler->setContentMode(ContentMode::Center);
        handlers_[static_cast<std::size_t>(type - 1)] = handler;
        // The image is set through handlerView, so the handle must already be in its slot.
        setHandlerImage_state(type, 0);
        addSubview(handler);
    }

    // The grid holds the recognizers, so their callbacks capture a weak pointer. A strong capture
    // would form a cycle and keep the grid alive for good.
    auto self = std::static_pointer_cast<SPXStagePhotoGridView>(shared_from_this());
    std::weak_ptr<SPXStagePhotoGridView> weak = self;
    handlerPanGesture_ = std::make_shared<PanGestureRecognizer>();
    handlerPanGesture_->addTarget_action(self, "handlePanGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto grid = weak.lock()) grid->handlePanGesture(static_cast<PanGestureRecognizer&>(recognizer));
    });
    handlerPanGesture_->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    handlerPanGesture_->setMinimumNumberOfTouches(1);
    handlerPanGesture_->setMaximumNumberOfTouches(1);
    gestures_.add(handlerPanGesture_);

    gridPanGesture_ = std::make_shared<PanGestureRecognizer>();
    gridPanGesture_->addTarget_action(self, "handleGridPanGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto grid = weak.lock()) grid->handleGridPanGesture(static_cast<PanGestureRecognizer&>(recognizer));
    });
    gridPanGesture_->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    gridPanGesture_->setMaximumNumberOfTouches(1);
    gestures_.add(gridPanGesture_);
    // Moving waits until the handle pan has failed, so a drag that starts on a handle resizes the
    // rectangle and does not move it as well.
    gridPanGesture_->requireGestureRecognizerToFail(handlerPanGesture_);
}

// Types count from 1 and slots from 0. A type outside 1 to 8 gives null, which lets callers pass
// the result of a touch that hit no handle.
std::shared_ptr<ImageView> SPXStagePhotoGridView::handlerView(std::int32_t type) const {
    if (type < 1 || type > 8) return nullptr;
    return handlers_[static_cast<std::size_t>(type - 1)];
}

// ---- Wiring ----

void SPXStagePhotoGridView::setGestureView(const std::shared_ptr<View>& view) { gestures_.setView(view); }

void SPXStagePhotoGridView::removeGestureView() { gestures_.removeView(); }

// The recognizers attach to the view given to setGestureView, which can differ from this one, so
// they are switched separately from this view's own interaction.
void SPXStagePhotoGridView::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    gestures_.setEnabled(enabled);
}

// ---- Geometry helpers ----

SPXStagePhotoGridView::Size SPXStagePhotoGridView::canvasSize() const { return SPXImageEditUtils::canvasSize(); }

// Without a source view the point is returned unchanged, which treats canvas and grid coordinates
// as the same.
SPXStagePhotoGridView::Point SPXStagePhotoGridView::canvasPointInGrid(Point point, const View* from) const {
    return from ? convertPoint_fromView(point, from) : point;
}

// With no delegate the list is empty, and the snapping loops then leave the rectangle as it is.
std::vector<SPXStagePhotoGridView::Point> SPXStagePhotoGridView::imageLayerVertices() {
    auto target = delegate_.lock();
    if (!target) return {};
    return target->stagePhotoGridLayerPointsOfImageLayerVertex(*this);
}

// ---- Crop mode and queries ----

void SPXStagePhotoGridView::updateCropRectWithCropMode_isForce(std::int32_t mode, bool force) {
    // Only the mode and the rectangle change here. Layers and handles keep their old places until
    // updateGridViewWithAnimation runs.
    cropMode_ = mode;
    CGFloat ratio = 1;
    if (auto fixed = cropRatioForCropMode(mode)) {
        ratio = *fixed;
    } else {
        // Unless forced, free mode keeps a rectangle that is already set, so switching to it does
        // not discard the current crop. A zero rectangle still gets its first value below.
        if (!force && mode == SPXStageCropModeFree && !(cropRect_ == Rect::zero())) return;
        ratio = SPXUtility::isImageSizeRatioOverLimit(cropImageSize_)
                    ? cropRatioForImageSizeRatioOverLimit()
                    : cropImageSize_.width / cropImageSize_.height;
    }
    const Size canvas = canvasSize();
    const Size size = SPXMath::maxSizeInSize_innerRatio(canvas, ratio);
    // Splits the leftover space evenly: a 300 by 300 size in a 300 by 400 canvas gets the origin
    // 0, 50.
    cropRect_ = Rect((canvas.width - size.width) * 0.5f, (canvas.height - size.height) * 0.5f, size.width,
                     size.height);
}

// Compares the crop with the largest rectangle of the given ratio, so a move or a resize can count
// as a change. The passed ratio is replaced when the image's own ratio is over the limit, because
// the crop was then built from the replacement. Fixed modes give false.
bool SPXStagePhotoGridView::isFreeCropRatioChangedWithRatio(CGFloat ratio) {
    if (cropMode_ != SPXStageCropModeFree) return false;
    if (SPXUtility::isImageSizeRatioOverLimit(cropImageSize_)) ratio = cropRatioForImageSizeRatioOverLimit();
    return !SPXUtility::isAlmostSameRect_withRect(cropRect_, SPXMath::maxRectInSize_innerRatio(canvasSize(), ratio));
}

bool SPXStagePhotoGridView::isCropSizeRatioChanged() const {
    const CGFloat imageRatio = cropImageSize_.width / cropImageSize_.height;
    const CGFloat cropRatio = cropRect_.size.width / cropRect_.size.height;
    // The tolerance is absolute: 1.33 against 1.25 counts as unchanged, 1.33 against 1.0 as
    // changed.
    return std::fabs(imageRatio - cropRatio) >= 0.1f;
}

SPXStagePhotoGridView::CGFloat SPXStagePhotoGridView::cropRatioForImageSizeRatioOverLimit() const {
    return cropImageSize_.width > cropImageSize_.height ? kRatio16x9 : kRatio9x16;
}

void SPXStagePhotoGridView::transformCropRectWithScale(CGFloat scale) {
    // A quarter turn swaps the sides before the scale applies: 300 by 200 at scale 0.5 becomes 100
    // by 150. The turn is about the coordinate origin and carries the rectangle away, so just its
    // size is used and the position is rebuilt around the centre.
    const auto turn = platform::graphics::AffineTransform::makeRotation(-1.5707964f).concat(
        platform::graphics::AffineTransform::makeScale(scale, scale));
    const Rect turned = turn.apply(cropRect_);
    const Point c = center();
    cropRect_ = Rect(c.x - turned.size.width / 2, c.y - turned.size.height / 2, turned.size.width,
                     turned.size.height);
}

// ---- Handles ----

bool SPXStagePhotoGridView::isHandlerTouchedWithHandler_point(const std::shared_ptr<View>& handler,
                                                             Point point) const {
    if (!handler) return false;
    // The frame is in this view's coordinates, so the point must be too.
    return handler->frame().insetBy(-kHandleHitMargin, -kHandleHitMargin).contains(point);
}

// Corners are tested first and win where touch areas overlap. On a side 100 points long a corner
// reaches 30 points inwards while the edge handle starts at 22. Edge handles count only in free
// mode, in step with updateHandlerCenter, which hides them otherwise.
std::int32_t SPXStagePhotoGridView::checkHandlerTouchType(Point point) const {
    for (std::int32_t type : {1, 2, 3, 4})
        if (isHandlerTouchedWithHandler_point(handlerView(type), point)) return type;
    if (cropMode_ != SPXStageCropModeFree) return SPXGridHandlerTypeNone;
    for (std::int32_t type : {5, 8, 7, 6})
        if (isHandlerTouchedWithHandler_point(handlerView(type), point)) return type;
    return SPXGridHandlerTypeNone;
}

SPXStagePhotoGridView::Point SPXStagePhotoGridView::centerOfHandlerWithType(std::int32_t type) const {
    auto handler = handlerView(type);
    return handler ? handler->center() : Point{};
}

void SPXStagePhotoGridView::setHandlerImage_state(std::int32_t type, int state) {
    auto handler = handlerView(type);
    if (!handler) return;
    const HandleLook& look = kHandles[type - 1];
    // State 1 selects the highlighted colour, and other values select the normal one. Corner
    // images take a further colour for their second layer.
    auto first = SPXSkinModel::skinModelWithColorKey(state == 1 ? 69 : 8);
    std::vector<SPXSkinModelPtr> layers{first};
    if (look.corner) layers.push_back(SPXSkinModel::skinModelWithColorKey(7));
    UIViewSkin::applySkin(handler, SPXSkinModel::skinModelWithImageName(look.image)->layerModels(layers));
}

void SPXStagePhotoGridView::updateHandlerCenter() {
    const Rect& r = cropRect_;
    // The entries follow type - 1, the same order as kHandles: index 5 is the right edge, index 7
    // the bottom edge. Changing one table alone would put handles on the wrong side.
    const Point centres[8] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()},
                              {r.maxX(), r.maxY()}, {r.midX(), r.minY()}, {r.maxX(), r.midY()},
                              {r.minX(), r.midY()}, {r.midX(), r.maxY()}};
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        handlers_[i]->setCenter(centres[i]);
        if (i >= 4) handlers_[i]->setHidden(cropMode_ != SPXStageCropModeFree);
    }
}

void SPXStagePhotoGridView::updateHandlerTouchType(std::int32_t type) {
    // The old handle loses its highlight while its type is still known; after the assignment it
    // could no longer be found. The new handle is not highlighted here.
    setHandlerImage_state(handlerTouchType_, 0);
    handlerTouchType_ = type;
}

void SPXStagePhotoGridView::showGrid(bool show) { shapeGridLayer_->setHidden(!show); }

// ---- Resizing ----

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::getLimitRectWithRatio(CGFloat ratio) const {
    // The limit reaches the edge of the bounds on the dragged side and stops at the margin of m on
    // the opposite side. With bounds of 320 by 480 and m starting at 20, 90, type 1 gives 0, 0,
    // 300, 390 and type 4 gives 20, 90, 300, 390. Other types get the whole bounds.
    const Rect m = SPXMath::maxRectInSize_innerRatio(canvasSize(), ratio);
    const Rect b = bounds();
    const CGFloat w = b.size.width - m.origin.x;
    const CGFloat h = b.size.height - m.origin.y;
    switch (handlerTouchType_) {
        case 1:
            return {b.origin.x, b.origin.y, w, h};
        case 2:
            return {m.origin.x, b.origin.y, w, h};
        case 3:
            return {b.origin.x, m.origin.y, w, h};
        case 4:
            return {m.origin.x, m.origin.y, w, h};
        default:
            return b;
    }
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::updateCropRect_withTouchPoint(const Rect& r, Point p) const {
    // The touch point becomes the dragged corner or edge, and the opposite side is measured from
    // the rectangle at the start of the drag, so clamping in earlier steps does not add up. From
    // 50, 100, 200, 300, dragging type 1 to 70, 120 gives 70, 120, 180, 280, and the bottom right
    // corner stays at 250, 400. The size can come out tiny or negative; the caller limits it.
    const Rect& i = initialCropRect_;
    const CGFloat iRight = i.origin.x + i.size.width;
    const CGFloat iBottom = i.origin.y + i.size.height;
    switch (handlerTouchType_) {
        case 1:
            return {p.x, p.y, iRight - p.x, iBottom - p.y};
        case 2:
            return {r.origin.x, p.y, p.x - i.origin.x, iBottom - p.y};
        case 3:
            return {p.x, r.origin.y, iRight - p.x, p.y - i.origin.y};
        case 4:
            return {r.origin.x, r.origin.y, p.x - i.origin.x, p.y - i.origin.y};
        case 5:
            return {r.origin.x, p.y, r.size.width, iBottom - p.y};
        case 6:
            return {r.origin.x, r.origin.y, p.x - i.origin.x, r.size.height};
        case 7:
            return {p.x, r.origin.y, iRight - p.x, r.size.height};
        case 8:
            return {r.origin.x, r.origin.y, r.size.width, p.y - i.origin.y};
        default:
            return r;
    }
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::updateCropRect_withTouchPoint_limitRect(const Rect& rect,
                                                                                        Point point,
                                                                                        const Rect& limitRect) {
    Rect r = updateCropRect_withTouchPoint(rect, point);
    // The count rises after each change, so the first six changes do not snap. A drag that starts
    // on an image vertex can thus get away from it.
    if (touchCountFromGestureStarted_ > 5) r = magnetCropRect_withTouchPoint(r, point);

    if (cropMode_ != SPXStageCropModeFree) {
        // The ratio is restored first because the size check compares against a minimum of that
        // same ratio.
        r = limitCropRectRatioWithCropRect(r);
        return limitCropRectSizeWithCropRect_limitRect(r, limitRect);
    }

    // Free: at least 100 points each way, the top and left edges 100 points before the initial
    // rectangle's bottom and right edges.
    const Rect& i = initialCropRect_;
    // Size and origin must be limited together. With the initial bottom at 400 and the top dragged
    // to 350, the height rises from 50 to 100 and the top goes back to 300. Limiting the height
    // alone would push the bottom to 450.
    r.size.height = std::max(r.size.height, kMinimumCropSide);
    r.origin.y = std::min(r.origin.y, i.maxY() - kMinimumCropSide);
    r.size.width = std::max(r.size.width, kMinimumCropSide);
    r.origin.x = std::min(r.origin.x, i.maxX() - kMinimumCropSide);

    // Inside the canvas.
    auto canvas = canvasView_.lock();
    const Size size = canvasSize();
    const Point p0 = canvasPointInGrid({0, 0}, canvas.get());
    const Point p1 = canvasPointInGrid({size.width, size.height}, canvas.get());
    const Rect intersected = r.intersection(Rect(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y));
    // A null intersection means the rectangle lies wholly outside the canvas; it is then kept,
    // since a null rectangle has no usable size.
    if (!intersected.isNull()) r = intersected;

    // Within 16:9 and 9:16; the edge opposite the dragged one stays.
    const Rect& c = cropRect_;
    const std::int32_t type = handlerTouchType_;
    // Too wide: corners and the top and bottom handles gain height, the side handles lose width.
    // For 360 by 180, the first group gets a height of 202.5 and the second a width of 320. Here
    // cropRect_ still holds the previous step, and its far edge anchors the handles that also move
    // the origin.
    if (r.size.width > r.size.height && r.size.width / r.size.height > kRatio16x9) {
        if (type == 1 || type == 2 || type == 5) {
            r.size.height = r.size.width * kRatio9x16;
            r.origin.y = c.origin.y + c.size.height - r.size.height;
        } else if (type == 3 || type == 4 || type == 8) {
            r.size.height = r.size.width * kRatio9x16;
        } else if (type == 7) {
            r.size.width = r.size.height / kRatio9x16;
            r.origin.x = c.origin.x + c.size.width - r.size.width;
        } else if (type == 6) {
            r.size.width = r.size.height / kRatio9x16;
        }
    } else if (r.size.width < r.size.height && r.size.width / r.size.height < kRatio9x16) {
        // Too tall is the mirror case: 180 by 360 becomes 202.5 wide for corners and side handles,
        // or 320 high for the top and bottom ones.
        if (type == 1 || type == 3 || type == 7) {
            r.size.width = r.size.height * kRatio9x16;
            r.origin.x = c.origin.x + c.size.width - r.size.width;
        } else if (type == 2 || type == 4 || type == 6) {
            r.size.width = r.size.height * kRatio9x16;
        } else if (type == 5) {
            r.size.height = r.size.width / kRatio9x16;
            r.origin.y = c.origin.y + c.size.height - r.size.height;
        } else if (type == 8) {
            r.size.height = r.size.width / kRatio9x16;
        }
    }
    return r;
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::limitCropRectRatioWithCropRect(const Rect& r) const {
    // The ratio comes from the start of the drag, not from the last step, so rounding errors do
    // not build up.
    const CGFloat q = initialCropRect_.size.width / initialCropRect_.size.height;
    const Size s = SPXMath::maxSizeInSize_innerRatio(r.size, q);
    // The corner opposite the handle stays put. If 70, 100, 180, 300 is cut to 180 by 270, type 1
    // moves the top to 130 and keeps the bottom at 400, while type 4 keeps the top at 100.
    switch (handlerTouchType_) {
        case 1:
            return {r.maxX() - s.width, r.maxY() - s.height, s.width, s.height};
        case 2:
            return {r.origin.x, r.maxY() - s.height, s.width, s.height};
        case 3:
            return {r.maxX() - s.width, r.origin.y, s.width, s.height};
        case 4:
            return {r.origin.x, r.origin.y, s.width, s.height};
        default:
            return r;
    }
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::limitCropRectSizeWithCropRect_limitRect(
    const Rect& r, const Rect& limitRect) const {
    const Rect& i = initialCropRect_;
    const CGFloat q = i.size.width / i.size.height;
    // In fixed modes the longer side is at least the minimum: with 100 points, a ratio of 0.75
    // gives 75 by 100 and 1.3333 gives 100 by 75.
    const Size m = q < 1 ? Size{kMinimumCropSide * q, kMinimumCropSide} : Size{kMinimumCropSide, kMinimumCropSide / q};
    // With equal ratios, comparing areas is the same as comparing sides. One expression serves all
    // corners: with an initial span of 50 to 250, a minimum width of 100 and a crop 80 wide, type
    // 1 ends at 250 and starts at 150, while type 4 ends at 130, so its start of 30 is raised to
    // 50.
    if (r.size.width * r.size.height < m.width * m.height)
        return {std::max(r.maxX() - m.width, i.origin.x), std::max(r.maxY() - m.height, i.origin.y), m.width,
                m.height};
    if (limitRect.contains(r)) return r;
    // A step that would leave the limit is dropped and the previous rectangle stays, so the drag
    // stops there.
    return cropRect_;
}

// ---- Snapping ----

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::magnetRect_targetPoint(const Rect& rect, Point t) {
    Rect r = rect;
    // Each edge snaps by itself while the opposite one stays, so the size changes. The width must
    // be set before the origin, because maxX depends on both: from 52 with width 100 and a target
    // of 50, the width becomes 102 and the right edge stays at 152.
    if (isPointSnapped(r.minX(), t.x)) {
        r.size.width = r.maxX() - t.x;
        r.origin.x = t.x;
    }
    if (isPointSnapped(r.minY(), t.y)) {
        r.size.height = r.maxY() - t.y;
        r.origin.y = t.y;
    }
    if (isPointSnapped(r.maxX(), t.x)) r.size.width = t.x - r.origin.x;
    if (isPointSnapped(r.maxY(), t.y)) r.size.height = t.y - r.origin.y;
    return r;
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::magnetPositionWithRect_targetPoint(const Rect& rect, Point t) {
    // For moves the size is kept and the origin shifts: with a width of 100, a right edge at 199
    // and a target of 200 put the left edge at 100.
    Rect r = rect;
    if (isPointSnapped(r.minX(), t.x)) r.origin.x = t.x;
    if (isPointSnapped(r.minY(), t.y)) r.origin.y = t.y;
    if (isPointSnapped(r.maxX(), t.x)) r.origin.x = t.x - r.size.width;
    if (isPointSnapped(r.maxY(), t.y)) r.origin.y = t.y - r.size.height;
    return r;
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::magnetCropRect_withTouchPoint(const Rect& rect, Point point) {
    (void)point;
    Rect r = rect;
    // Vertices apply in turn, each to the result of the one before. Their x and y are tested
    // separately, so lining up with a vertex on one axis is enough.
    for (Point vertex : imageLayerVertices()) r = magnetRect_targetPoint(r, vertex);
    return r;
}

SPXStagePhotoGridView::Rect SPXStagePhotoGridView::magnetGridPositionWithCropRect(const Rect& rect) {
    Rect r = rect;
    for (Point vertex : imageLayerVertices()) r = magnetPositionWithRect_targetPoint(r, vertex);
    return r;
}

// ---- Gestures ----

void SPXStagePhotoGridView::handlePanGesture(PanGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // A fit still waiting from the last gesture would otherwise change the rectangle in the
        // middle of this drag.
        RunLoop::main().cancelPreviousPerformRequests(this, kUpdateImageSelector);
        // The handle is found where the finger came down: the pan begins only after the finger
        // moved, and by then it may have left the handle's touch area.
        const Point location = recognizer.locationInView(this);
        const Point moved = recognizer.translationInView(this);
        handlerTouchType_ = checkHandlerTouchType({location.x - moved.x, location.y - moved.y});
        setHandlerImage_state(handlerTouchType_, 1);
        touchCountFromGestureStarted_ = 0;
        // The drag follows the handle's centre, not the finger. A touch 8 points off the centre
        // keeps that offset, and the edge does not jump to the finger.
        currentHandlerTouchPoint_ = centerOfHandlerWithType(handlerTouchType_);
        // Until the next fit, gestureRecognizer_shouldReceiveTouch now lets the moving pan in as
        // well.
        isGestureCompleted_ = false;
        initialCropRect_ = cropRect_;
        // The limit depends on the handle type, so that has to be set before this call.
        limitCropRect_ = getLimitRectWithRatio(cropRect_.size.width / cropRect_.size.height);
        if (auto target = delegate_.lock()) target->stagePhotoGridLayerDidBeginGesture(*this);
        // The dashes stay through the delay after the drag and are cleared when the fit runs.
        shapeBorderLayer_->setLineDashPattern({2, 5});
        shapeGridLayer_->setHidden(false);
    } else if (state == GestureRecognizerState::Changed) {
        // The translation still holds the movement that started the pan.
        const Point t = recognizer.translationInView(this);
        // The point keeps moving while limits hold the rectangle back, so the edge follows again
        // once the finger has returned to it.
        currentHandlerTouchPoint_ = {currentHandlerTouchPoint_.x + t.x, currentHandlerTouchPoint_.y + t.y};
        cropRect_ = updateCropRect_withTouchPoint_limitRect(cropRect_, currentHandlerTouchPoint_, limitCropRect_);
        updateGridViewWithAnimation(false);
        if (auto target = delegate_.lock()) target->stagePhotoGridLayerDidChangeGesture_newGridRect(*this, cropRect_);
        touchCountFromGestureStarted_ += 1;
        // Resetting makes the next translation a single step. Without it, movement already added
        // to the tracked point would be added again.
        recognizer.setTranslation_inView({0, 0}, this);
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        setHandlerImage_state(handlerTouchType_, 0);
        scheduleImageUpdate();
    }
}

void SPXStagePhotoGridView::handleGridPanGesture(PanGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        RunLoop::main().cancelPreviousPerformRequests(this, kUpdateImageSelector);
        touchCountFromGestureStarted_ = 0;
        // Unlike the handle drag, this one never resets the translation: each position is the
        // starting origin plus the whole movement, so snapping and clamping leave no lasting
        // offset.
        gridGestureStartOrigin_ = cropRect_.origin;
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        const Point t = recognizer.translationInView(this);
        Rect r = cropRect_;
        r.origin = {gridGestureStartOrigin_.x + t.x, gridGestureStartOrigin_.y + t.y};
        // The Began event is counted too, so the first seven updates move freely and snapping
        // starts with the eighth.
        if (touchCountFromGestureStarted_ > 6) r = magnetGridPositionWithCropRect(r);
        const Size size = canvasSize();
        auto view = recognizer.view();
        const Point p0 = canvasPointInGrid({0, 0}, view.get());
        const Point p1 = canvasPointInGrid({size.width, size.height}, view.get());
        // Clamping follows snapping, so a vertex outside the canvas cannot pull the rectangle out.
        // For a rectangle wider than the canvas the right-hand limit applies last and wins.
        r.origin.x = std::min(std::max(r.origin.x, p0.x), p1.x - r.size.width);
        r.origin.y = std::min(std::max(r.origin.y, p0.y), p1.y - r.size.height);
        cropRect_ = r;
        updateGridViewWithAnimation(false);
        if (auto target = delegate_.lock()) target->stagePhotoGridLayerDidChangeGesture_newGridRect(*this, cropRect_);
        touchCountFromGestureStarted_ += 1;
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        scheduleImageUpdate();
    }
}

bool SPXStagePhotoGridView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) {
    const bool isHandlePan = &recognizer == handlerPanGesture_.get();
    const bool isGridPan = &recognizer == gridPanGesture_.get();
    // Both pans refuse a touch in the strip along the bottom of the screen. This comes before the
    // handle test, so a handle reaching into the strip cannot be grabbed there.
    if (isHandlePan || isGridPan) {
        const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
        const Rect menuBand(0, screen.size.height - SPXImageEditUtils::kMenuHeight, screen.size.width,
                            SPXImageEditUtils::kMenuHeight);
        auto canvas = canvasView_.lock();
        const Point inCanvas = canvas ? touch.locationInView(canvas.get()) : touch.locationInView(nullptr);
        if (menuBand.contains(inCanvas)) return false;
    }
    if (isHandlePan)
        return checkHandlerTouchType(touch.locationInView(this)) != SPXGridHandlerTypeNone &&
               recognizer.numberOfTouches() == 0;
    // Once the fit has run, the rectangle cannot be moved until another handle drag clears the
    // flag.
    if (isGridPan) return !isGestureCompleted_;
    return true;
}

// ---- The fit after a gesture ----

void SPXStagePhotoGridView::scheduleImageUpdate() {
    // Replacing the waiting request restarts the delay, so several gestures in quick succession
    // lead to one fit after the last of them.
    RunLoop::main().cancelPreviousPerformRequests(this, kUpdateImageSelector);
    std::weak_ptr<SPXStagePhotoGridView> weak = std::static_pointer_cast<SPXStagePhotoGridView>(shared_from_this());
    RunLoop::main().performAfterDelay(
        this, kUpdateImageSelector,
        [weak] {
            if (auto grid = weak.lock()) grid->updateImageWithGridView();
        },
        kFitDelay);
}

// Drops all requests registered for this view, not just those under the fit's key.
void SPXStagePhotoGridView::cancleImageUpdate() { RunLoop::main().cancelPreviousPerformRequests(this); }

void SPXStagePhotoGridView::updateImage() {
    // After a finished fit there is nothing left to wait for, so the delegate is asked to complete
    // at once. Otherwise the delay starts afresh.
    if (isGestureCompleted_) {
        if (auto target = delegate_.lock()) target->stagePhotoGridLayerShouldCompleteGesture(*this);
        return;
    }
    RunLoop::main().cancelPreviousPerformRequests(this);
    scheduleImageUpdate();
}

void SPXStagePhotoGridView::updateImageImmediately() {
    // A fit that has already run is not repeated, so the delegate does not get a second end call
    // for the same gesture.
    if (isGestureCompleted_) return;
    RunLoop::main().cancelPreviousPerformRequests(this);
    updateImageWithGridView();
}

void SPXStagePhotoGridView::updateImageWithGridView() {
    // Set before the delegate is called, so a call to updateImage from inside that callback takes
    // the completed path and does not schedule another fit.
    isGestureCompleted_ = true;
    const Rect old = cropRect_;
    // Only the ratio of the old rectangle carries over; its place and size are replaced. The new
    // value must be stored before the redraw below, which reads cropRect_.
    cropRect_ = SPXMath::maxRectInSize_innerRatio(canvasSize(), old.size.width / old.size.height);
    updateGridViewWithAnimation(true);
    shapeBorderLayer_->setLineDashPattern({});
    if (auto target = delegate_.lock())
        target->stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(*this, old, cropRect_);
}

// ---- Drawing ----

Path SPXStagePhotoGridView::newGridPathWithRect(const Rect& r) {
    // Holds just the inner lines, as the border layer draws the outline. For a rectangle from x =
    // 50 with width 300, the vertical lines are at 150 and 250.
    Path path;
    const CGFloat w = r.size.width;
    const CGFloat h = r.size.height;
    path.moveTo({r.minX() + w / 3, r.minY()});
    path.lineTo({r.minX() + w / 3, r.maxY()});
    path.moveTo({r.minX() + 2 * w / 3, r.minY()});
    path.lineTo({r.minX() + 2 * w / 3, r.maxY()});
    path.moveTo({r.minX(), r.minY() + h / 3});
    path.lineTo({r.maxX(), r.minY() + h / 3});
    path.moveTo({r.minX(), r.minY() + 2 * h / 3});
    path.lineTo({r.maxX(), r.minY() + 2 * h / 3});
    return path;
}

void SPXStagePhotoGridView::animatePath(const std::shared_ptr<ShapeLayer>& shape, const Path& path, bool tagged) {
    auto animation = BasicAnimation::animationWithKeyPath("path");
    animation->setDuration(0.25);
    animation->setTimingFunction(MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut));
    // The start value is the path the layer holds now, or an empty value if it has none.
    animation->setFromValue(shape->path() ? AnimationValue(*shape->path()) : AnimationValue());
    animation->setToValue(path);
    // Just one of the animated shapes needs the delegate and tag, because its end is enough to
    // hide the third lines.
    if (tagged) {
        animation->setDelegate(std::weak_ptr<AnimationDelegate>(
            std::static_pointer_cast<SPXStagePhotoGridView>(shared_from_this())));
        animation->setValue_forKey(kGridAnimValue, kGridAnimKey);
    }
    shape->addAnimation_forKey(animation, "path");
}

void SPXStagePhotoGridView::updateGridViewWithAnimation(bool animated) {
    if (animated) {
        // Handles are views and move by a view animation, with the same 0.25 seconds and ease-out
        // curve as animatePath, so they stay on the border while it changes.
        std::weak_ptr<SPXStagePhotoGridView> weak =
            std::static_pointer_cast<SPXStagePhotoGridView>(shared_from_this());
        View::animateWithDuration_delay_options_animations_completion(
            0.25, 0, kViewAnimationOptionCurveEaseOut,
            [weak] {
                if (auto grid = weak.lock()) grid->updateHandlerCenter();
            },
            nullptr);
    } else {
        updateHandlerCenter();
        // A drag shows its rectangle at once, even while the last fit still animates.
        for (const auto& shape : {shapeGridLayer_, shapeBorderLayer_, coverShapeLayer_})
            if (shape->animationForKey("path")) shape->removeAnimationForKey("path");
    }

    const Path lines = newGridPathWithRect(cropRect_);
    // The animation takes the layer's old path as its start, so it must be added before setPath.
    // Setting the final path then keeps the shape in place when the animation ends. Border and
    // cover follow the same order.
    if (animated) animatePath(shapeGridLayer_, lines, true);
    shapeGridLayer_->setPath(lines);

    const Path border = Path::withRect(cropRect_);
    if (animated) animatePath(shapeBorderLayer_, border, false);
    shapeBorderLayer_->setPath(border);

    const Size size = canvasSize();
    // The cover starts at the canvas origin and reaches a fifth beyond its right and bottom edges:
    // 360 by 480 for a 300 by 400 canvas.
    const Rect big(0, 0, 1.2f * size.width, 1.2f * size.height);
    auto canvas = canvasView_.lock();
    Path cover = Path::withRect(canvas ? convertRect_fromView(big, canvas.get()) : big);
    // This second rectangle becomes the clear hole under the even-odd fill rule set in init.
    cover.addRect(cropRect_);
    if (animated) animatePath(coverShapeLayer_, cover, false);
    coverShapeLayer_->setPath(cover);
}

void SPXStagePhotoGridView::animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) {
    // Only the end of the animated fit hides the lines; a drag that cuts it short keeps them.
    if (!animation || !finished) return;
    const auto* tag = animation->valueForKey(kGridAnimKey).asString();
    // The pointer is tested first because an animation without the tag has no string to compare.
    if (tag && *tag == kGridAnimValue) shapeGridLayer_->setHidden(true);
}
