// SPXWheelLoupeView: a round colour sample (see the header).
#include "ui/SPXWheelLoupeView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"

using platform::graphics::Rect;

// Not opaque, because the corners outside the ellipse are never painted and whatever lies behind
// the view has to show through.
SPXWheelLoupeView::SPXWheelLoupeView(const Rect& frame) : View(frame) { setOpaque(false); }

std::optional<SPXWheelLoupeView::Color> SPXWheelLoupeView::color() const {
    std::lock_guard<std::mutex> lock(colorLock_);
    return color_;
}

void SPXWheelLoupeView::setColor(std::optional<Color> color) {
    {
        std::lock_guard<std::mutex> lock(colorLock_);
        color_ = std::move(color);
    }
    // Runs after the lock is released, so a redraw that calls color() cannot block on it.
    setNeedsDisplay();
}

void SPXWheelLoupeView::drawRect(const Rect&) {
    auto context = platform::graphics::getCurrentContext();
    if (!context) return;
    Rect bounds = this->bounds();
    Rect ellipse(bounds.origin.x + 2, bounds.origin.y + 2, bounds.size.width - 4, bounds.size.height - 4);
    // A view of 4 by 4 points leaves an ellipse of 0 by 0 after the inset, so nothing is drawn.
    if (ellipse.size.width <= 0 || ellipse.size.height <= 0) return;
    // Works on a copy, so the lock is not held while drawing.
    if (auto fill = color()) {
        context->setFillColor(*fill);
        context->fillEllipseInRect(ellipse);
    }
    context->setStrokeColor(Color::white(1.0f / 3.0f));
    context->setLineWidth(1);
    context->strokeEllipseInRect(ellipse);
}
