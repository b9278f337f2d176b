/*
 * Draws a slider's two track lines into one bitmap context and hands them over as two images. The
 * left line is drawn and copied out first, then the right line is added and the context copied
 * again. The order matters: a first copy taken any later would hold the right line too.
 */
#include "camera/SPXCameraSliderTrack.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Control.h"
#include "platform/ui/Slider.h"

namespace {

using platform::graphics::CGFloat;

// Strokes only when to is not less than from; equal ends still count as a line. For from 10 and to
// 4 the path stays at 10 and nothing is stroked.
void strokeLine(platform::graphics::BitmapContext& context, CGFloat y, CGFloat from, CGFloat to) {
    const bool empty = to < from;
    context.setLineWidth(empty ? 0 : 1);
    context.moveToPoint(from, y);
    context.addLineToPoint(empty ? from : to, y);
    if (!empty) context.strokePath();
}

}  // namespace

void SPXCameraSliderTrack::apply(platform::ui::Slider& slider, platform::graphics::Size size, CGFloat leftStart,
                                 CGFloat leftEnd, CGFloat rightStart, CGFloat rightEnd,
                                 const platform::graphics::Color& color) {
    namespace graphics = platform::graphics;
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones; the slider then keeps its present images.
    if (!(size.width > 0) || !(size.height > 0)) return;
    graphics::ImageContextScope scope(size, false, graphics::mainScreenScale());
    auto context = scope.context();
    if (!context) return;
    // Half a point above the middle: a height of 30 gives 14.5, so the 1-point line fills 14 to 15
    // exactly.
    const CGFloat y = size.height / 2 - 0.5f;
    context->setStrokeColor(color);
    context->setLineCap(graphics::LineCap::Square);
    strokeLine(*context, y, leftStart, leftEnd);
    auto minimum = scope.image();
    // An empty right line collapses onto the right bound.
    if (rightEnd < rightStart) rightStart = rightEnd;
    strokeLine(*context, y, rightStart, rightEnd);
    auto maximum = scope.image();
    const graphics::EdgeInsets zero{0, 0, 0, 0};
    // A missing image leaves that side of the slider as it was, without stopping the other.
    if (minimum) slider.setMinimumTrackImage_forState(minimum->resizableImageWithCapInsets(zero, graphics::ImageResizingMode::Stretch), platform::ui::kControlStateNormal);
    if (maximum) slider.setMaximumTrackImage_forState(maximum->resizableImageWithCapInsets(zero, graphics::ImageResizingMode::Stretch), platform::ui::kControlStateNormal);
}
