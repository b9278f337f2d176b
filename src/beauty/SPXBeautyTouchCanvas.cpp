#include "beauty/SPXBeautyTouchCanvas.h"

#include <cmath>

#include "beauty/SPXBeautyTouchCanvasDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {
// A finger that stays within this distance of where it landed is a tap.
constexpr float kTapSlop = 1.0f;
constexpr double kTapEndDelay = 0.1;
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
        if (delegate) delegate->beautyTouchCanvas_didEndTouchPoint_mode(point, mode_);
        return;
    }
    // A tap: only the tap tools act on it; a cancelled tap does nothing.
    if (cancelled || !isTapEnableTargetMode(mode_)) return;
    showRingAt(point);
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
