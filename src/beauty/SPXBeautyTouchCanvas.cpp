#include "beauty/SPXBeautyTouchCanvas.h"

#include <cmath>

#include "beauty/SPXBeautyTouchCanvasDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {
// A finger that stays within this distance of where it landed is a tap.
constexpr float kTapSlop = 1.0f;
constexpr double kTapEndDelay = 0.1;
constexpr float kScaleViewSide = 100;
constexpr double kScaleViewLinger = 1.0;
}  // namespace

SPXBeautyTouchCanvas::SPXBeautyTouchCanvas(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

std::shared_ptr<SPXBeautyTouchCanvas> SPXBeautyTouchCanvas::create(const Rect& frame) {
    auto canvas = std::make_shared<SPXBeautyTouchCanvas>(frame);
    canvas->setupRing();
    return canvas;
}

void SPXBeautyTouchCanvas::setupRing() {
    ring_ = std::make_shared<View>(Rect{0, 0, targetWidth_, targetWidth_});
    ring_->setBackgroundColor(Color::clear());
    ring_->setUserInteractionEnabled(false);
    ring_->layer()->setBorderColor(Color::whiteColor());
    ring_->setHidden(true);
    addSubview(ring_);
    setTargetWidth(targetWidth_);
}

void SPXBeautyTouchCanvas::setTargetWidth(float width) {
    targetWidth_ = width;
    const float side = width / (zoom_ > 0 ? zoom_ : 1);
    const Point centre = ring_->center();
    ring_->setBounds(Rect{0, 0, side, side});
    ring_->setCenter(centre);
    ring_->layer()->setCornerRadius(side / 2);
    ring_->layer()->setBorderWidth(3.5f / (zoom_ > 0 ? zoom_ : 1));
}

void SPXBeautyTouchCanvas::setZoomScale(float zoom) {
    // Zooming moves the photo under the magnifier: it goes at once.
    if (zoom != zoom_) showScaleLayer(false);
    zoom_ = zoom;
    setTargetWidth(targetWidth_);
}

void SPXBeautyTouchCanvas::showRingAt(Point point) {
    ring_->setCenter(point);
    ring_->setHidden(false);
}

void SPXBeautyTouchCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (tracking_ || touches.empty() || !touches.front()) return;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->beautyTouchCanvas_shouldReceiveTouch()) return;
    tracking_ = true;
    pressing_ = false;
    start_ = touches.front()->locationInView(this);
}

void SPXBeautyTouchCanvas::beginPress(Point start) {
    pressing_ = true;
    showRingAt(start);
    showScaleLayer(true);
    moveToScaleLayerWithPoint(start);
    if (auto delegate = delegate_.lock()) {
        delegate->beautyTouchCanvas_didBeginTouchPoint_mode(start, mode_);
        // The start point is the stroke's first position too.
        delegate->beautyTouchCanvas_didMoveTouchPoint_mode(start, mode_);
    }
}

void SPXBeautyTouchCanvas::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (!tracking_ || touches.empty() || !touches.front()) return;
    const Point p = touches.front()->locationInView(this);
    if (!pressing_) {
        if (std::hypot(p.x - start_.x, p.y - start_.y) <= kTapSlop) return;
        beginPress(start_);
    }
    // Slimming keeps its target where the press began; the others follow the finger.
    if (mode_ != 0) showRingAt(p);
    moveToScaleLayerWithPoint(p);
    if (auto delegate = delegate_.lock()) delegate->beautyTouchCanvas_didMoveTouchPoint_mode(p, mode_);
}

void SPXBeautyTouchCanvas::touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (!tracking_) return;
    const Point p = touches.empty() || !touches.front() ? start_ : touches.front()->locationInView(this);
    finishTouch(p, false);
}

void SPXBeautyTouchCanvas::touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (!tracking_) return;
    const Point p = touches.empty() || !touches.front() ? start_ : touches.front()->locationInView(this);
    finishTouch(p, true);
}

void SPXBeautyTouchCanvas::finishTouch(Point point, bool cancelled) {
    tracking_ = false;
    auto delegate = delegate_.lock();
    if (pressing_) {
        pressing_ = false;
        ring_->setHidden(true);
        scheduleScaleViewRemoval();
        if (delegate) delegate->beautyTouchCanvas_didEndTouchPoint_mode(point, mode_);
        return;
    }
    // A tap: only the tap tools act on it; a cancelled tap does nothing.
    if (cancelled || !isTapEnableTargetMode(mode_)) return;
    showRingAt(point);
    showScaleLayer(true);
    moveToScaleLayerWithPoint(point);
    scheduleScaleViewRemoval();
    if (delegate) delegate->beautyTouchCanvas_didBeginTouchPoint_mode(point, mode_);
    std::weak_ptr<SPXBeautyTouchCanvas> weak = std::static_pointer_cast<SPXBeautyTouchCanvas>(shared_from_this());
    const int mode = mode_;
    platform::dispatch::DispatchQueue::main()->after(kTapEndDelay, [weak, point, mode] {
        auto self = weak.lock();
        if (!self) return;
        self->ring_->setHidden(true);
        if (auto d = self->delegate_.lock()) d->beautyTouchCanvas_didEndTouchPoint_mode(point, mode);
    });
}

Point SPXBeautyTouchCanvas::visibleOrigin() const {
    auto stage = superview();
    auto scroll = stage ? std::dynamic_pointer_cast<platform::ui::ScrollView>(stage->superview()) : nullptr;
    if (!scroll) return {0, 0};
    const float z = zoom_ > 0 ? zoom_ : 1;
    return {scroll->contentOffset().x / z, scroll->contentOffset().y / z};
}

void SPXBeautyTouchCanvas::showScaleLayer(bool show) {
    ++scaleGeneration_;  // a pending removal belongs to the magnifier it was scheduled for
    if (!show) {
        if (scaleView_) scaleView_->removeFromSuperview();
        scaleView_.reset();
        scaleRing_.reset();
        return;
    }
    if (scaleView_) return;
    const float z = zoom_ > 0 ? zoom_ : 1;
    const Point origin = visibleOrigin();
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float side = kScaleViewSide / z;
    const float x = scaleViewOnRight_ ? origin.x + (screenWidth / z - side) : origin.x;
    scaleView_ = std::make_shared<View>(Rect{x, origin.y, side, side});
    scaleView_->setUserInteractionEnabled(false);
    scaleView_->setClipsToBounds(true);
    scaleView_->layer()->setBorderColor(Color::rgb(0xDE / 255.0f, 0xDE / 255.0f, 0xDE / 255.0f));
    scaleView_->layer()->setBorderWidth(2 / z);
    scaleView_->setBackgroundColor(Color::black());
    auto copy = std::make_shared<platform::ui::ImageView>(bounds());
    if (auto photo = stagePhoto_.lock()) {
        copy->setImage(photo->image());
        copy->setFrame(photo->frame());
        copy->setContentMode(photo->contentMode());
    }
    scaleView_->addSubview(copy);
    // The ring copy stays in the middle, over the point under the finger.
    scaleRing_ = std::make_shared<View>(Rect{0, 0, targetWidth_ / z, targetWidth_ / z});
    scaleRing_->setBackgroundColor(Color::clear());
    scaleRing_->layer()->setBorderColor(Color::whiteColor());
    scaleRing_->layer()->setBorderWidth(3.5f / z);
    scaleRing_->layer()->setCornerRadius(targetWidth_ / z / 2);
    scaleRing_->setCenter(Point{side / 2, side / 2});
    scaleRing_->setHidden(mode_ == 5);
    scaleView_->addSubview(scaleRing_);
    addSubview(scaleView_);
}

void SPXBeautyTouchCanvas::moveToScaleLayerWithPoint(Point point) {
    if (!scaleView_ || scaleView_->subviews().empty()) return;
    const auto copy = scaleView_->subviews().front();  // subviews() answers a fresh list
    const float side = scaleView_->bounds().size.width;
    // The copy sits where the photo does, shifted so that the point lands in the middle.
    const Rect b = bounds();
    copy->setCenter(Point{b.size.width / 2 - point.x + side / 2, b.size.height / 2 - point.y + side / 2});
    checkScaleViewPosition(point);
}

void SPXBeautyTouchCanvas::checkScaleViewPosition(Point point) {
    if (!scaleView_) return;
    const Rect f = scaleView_->frame();
    const bool near = point.x >= f.origin.x && point.x <= f.origin.x + f.size.width && point.y >= f.origin.y - 15 &&
                      point.y <= f.origin.y + f.size.height + 15;
    if (!near) return;
    const float z = zoom_ > 0 ? zoom_ : 1;
    const Point origin = visibleOrigin();
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    Rect moved = f;
    if (static_cast<int>(f.origin.x) == static_cast<int>(origin.x)) {
        moved.origin.x = origin.x + (screenWidth / z - f.size.width);
        scaleViewOnRight_ = true;
    } else {
        moved.origin.x = origin.x;
        scaleViewOnRight_ = false;
    }
    scaleView_->setFrame(moved);
}

void SPXBeautyTouchCanvas::scheduleScaleViewRemoval() {
    const std::uint64_t generation = ++scaleGeneration_;
    std::weak_ptr<SPXBeautyTouchCanvas> weak = std::static_pointer_cast<SPXBeautyTouchCanvas>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kScaleViewLinger, [weak, generation] {
        auto self = weak.lock();
        // A newer touch keeps its own magnifier.
        if (self && self->scaleGeneration_ == generation) self->showScaleLayer(false);
    });
}
