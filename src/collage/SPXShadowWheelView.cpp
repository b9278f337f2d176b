/*
 * Turns touches into a shadow offset and draws the matching pointer, guide line and preview.
 * Touches go through moveToPoint(), which places the pointer, redraws, stores the offset and then
 * tells the delegate; setShadowOffset() does the same for a given offset without telling it. The
 * pointer's position is the source for the drawing, while prevOffset_ remembers the last offset
 * even when the pointer is recentred. init() must run first, since it creates the views and fixes
 * the centre that offsets are measured from.
 */
#include "collage/SPXShadowWheelView.h"

#include <cmath>
#include <numbers>

#include "collage/SPXSkinManager+Collage.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

constexpr float kPreviewSide = 28;
constexpr float kPointerSide = 16;
// Divisor of the preview scale: an offset of 45 points shows as 45 * 28 / 90 = 14 in the preview.
constexpr float kOffsetScale = 90;

}  // namespace

SPXShadowWheelView::SPXShadowWheelView(const Rect& frame) : View(frame) {}

void SPXShadowWheelView::init() {
    const Size size = bounds().size;
    wheelImageView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, size.width, size.height});
    SPXSkinManager::setCollageEditColorPopupShadowImageWheel(wheelImageView_);
    addSubview(wheelImageView_);
    // Set before the preview and the pointer are made, since both frames are centred on it.
    wheelCenter_ = {size.width / 2, size.height / 2};
    centerRectView_ = std::make_shared<platform::ui::ImageView>(
        Rect{wheelCenter_.x - kPreviewSide / 2, wheelCenter_.y - kPreviewSide / 2, kPreviewSide, kPreviewSide});
    SPXSkinManager::setCollageEditColorPopupShadowImageAlbum(centerRectView_);
    centerRectView_->layer()->setShadowOpacity(1.0f);
    addSubview(centerRectView_);
    shadowGuideLineLayer_ = std::make_shared<platform::ui::ShapeLayer>();
    shadowGuideLineLayer_->setLineWidth(2);
    shadowGuideLineLayer_->setStrokeColor(UIColorSPXAdditions::colorWithRGB(0x00FF00));
    shadowGuideLineLayer_->setFillColor(Color::clear());
    shadowGuideLineLayer_->setLineDashPattern({5, 3});
    // With the layer's frame equal to the bounds, the path can use the wheel's own coordinates.
    shadowGuideLineLayer_->setFrame(bounds());
    layer()->addSublayer(shadowGuideLineLayer_);
    wheelPointer_ = std::make_shared<platform::ui::ImageView>(
        Rect{wheelCenter_.x - kPointerSide / 2, wheelCenter_.y - kPointerSide / 2, kPointerSide, kPointerSide});
    wheelPointer_->setImage(SPXSkinManager::classicImageWithName(std::string("text_color_picker_pointer.png")));
    addSubview(wheelPointer_);
}

Point SPXShadowWheelView::pointerCenter() const { return wheelPointer_ ? wheelPointer_->center() : wheelCenter_; }

// Sends no delegate call, so the panel can set an offset while handling one.
void SPXShadowWheelView::setShadowOffset(Size offset) {
    prevOffset_ = offset;
    wheelPointer_->setCenter({wheelCenter_.x + offset.width, wheelCenter_.y + offset.height});
    updateShadowRectView();
}

void SPXShadowWheelView::setShadowRadius(float radius) { centerRectView_->layer()->setShadowRadius(radius); }

void SPXShadowWheelView::updateShadowRectColor(const std::optional<Color>& color) {
    centerRectView_->layer()->setShadowColor(color);
}

void SPXShadowWheelView::initializeShadowWheel() {
    wheelPointer_->setCenter(wheelCenter_);
    updateShadowRectView();
}

// The minus on the sine turns a counter-clockwise angle into coordinates where y grows downwards.
// Only the pointer moves; the caller redraws and stores the offset.
void SPXShadowWheelView::setAngle_distance(float angle, float distance) {
    const Point middle{bounds().size.width / 2, bounds().size.height / 2};
    const float d = distance * bounds().size.width / 2;
    const double turn = 2 * std::numbers::pi * angle;
    wheelPointer_->setCenter({middle.x + static_cast<float>(std::cos(turn)) * d,
                              middle.y - static_cast<float>(std::sin(turn)) * d});
}

// Unlike setShadowOffset(), this also reports the restored offset.
void SPXShadowWheelView::returnToPrevShadow() {
    setShadowOffset(prevOffset_);
    if (auto target = delegate_.lock()) target->shadowWheelView_didChangeShadowOffset(*this, prevOffset_);
}

bool SPXShadowWheelView::pointInside_withEvent(Point point, platform::ui::Event* event) {
    (void)event;
    const float dx = point.x - bounds().size.width / 2, dy = point.y - bounds().size.height / 2;
    // For a 124-point wheel the limit is 62 + 15 = 77 points from the centre.
    return std::sqrt(dx * dx + dy * dy) <= bounds().size.width / 2 + 15;
}

void SPXShadowWheelView::moveToPoint(Point p) {
    const Point c{bounds().size.width / 2, bounds().size.height / 2};
    const float dx = p.x - c.x, dy = p.y - c.y;
    if (std::sqrt(dx * dx + dy * dy) / (bounds().size.width / 2) <= 1) {
        wheelPointer_->setCenter(p);
    } else {
        // atan2 gives a clockwise angle here because y points down, so it is made a positive turn
        // and then reversed. A point straight below gives t = 0.25, angle 0.75, and lands on the
        // bottom rim.
        double t = std::atan2(dy, dx) / (2 * std::numbers::pi);
        if (t < 0) t += 1;
        setAngle_distance(static_cast<float>(1 - t), 1.0f);
    }
    updateShadowRectView();
    const Point pointer = wheelPointer_->center();
    const Size offset{pointer.x - wheelCenter_.x, pointer.y - wheelCenter_.y};
    // Stored before the delegate call, because the panel may read prevOffset() during it.
    prevOffset_ = offset;
    if (auto target = delegate_.lock()) target->shadowWheelView_didChangeShadowOffset(*this, offset);
}

void SPXShadowWheelView::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    touchesMoved_withEvent(touches, event);
}

void SPXShadowWheelView::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)event;
    if (touches.empty() || !touches.front()) return;
    moveToPoint(touches.front()->locationInView(this));
}

void SPXShadowWheelView::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)touches, (void)event;
    if (auto target = delegate_.lock()) target->shadowWheelViewDidEndShadowOffset(*this);
    TapsyTracker::didClickWithAreaId_action("clg_fsw", "shadowmove");
}

// A cancelled touch sends no end call; offsets reported during the drag stand.
void SPXShadowWheelView::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    (void)touches, (void)event;
    TapsyTracker::didClickWithAreaId_action("clg_fsw", "shadowmove");
}

void SPXShadowWheelView::updateShadowRectView() {
    const Point pointer = wheelPointer_->center();
    const float dx = pointer.x - wheelCenter_.x, dy = pointer.y - wheelCenter_.y;
    const float theta = std::atan2(dy, dx);
    // The line stops one point short of the pointer's centre: an offset of (30, 40) is 50 long and
    // gives a line of 49.
    const float length = std::sqrt(dx * dx + dy * dy) - 1;
    platform::graphics::Path path;
    path.moveTo(wheelCenter_);
    path.lineTo({wheelCenter_.x + length * std::cos(theta), wheelCenter_.y + length * std::sin(theta)});
    shadowGuideLineLayer_->setPath(path);
    centerRectView_->layer()->setShadowOffset({dx * kPreviewSide / kOffsetScale, dy * kPreviewSide / kOffsetScale});
}
