/*
 * Renders layers into fresh image contexts to make thumbnails, masked images and a gradient badge.
 * Both thumbnail functions share one helper that checks the frame, scales the context and draws
 * the background below the layer. Each image is taken from its context scope while that scope is
 * still alive.
 */
#include "foundation/UIImageSPXAdditions+Layer.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"

namespace UIImageSPXAdditions {

using platform::foundation::log;
using platform::graphics::ImageContextScope;
using platform::ui::GradientLayer;
using platform::ui::Layer;
using platform::ui::RenderSnapshot;

namespace {

constexpr CGFloat kThumbnailSide = 65;

ImagePtr thumbnail(const LayerPtr& layer, const LayerPtr& backgroundLayer, const char* operation) {
    if (!layer) return nullptr;
    const Rect frame = layer->frame();
    // Written as negated comparisons so that a NaN side is refused too.
    if (frame.isNull() || !(frame.width() > 0) || !(frame.height() > 0) || !std::isfinite(frame.width()) ||
        !std::isfinite(frame.height())) {
        log(std::string("UIImageSPXAdditions: ") + operation + " of a layer whose frame has no area");
        return nullptr;
    }
    ImageContextScope scope({kThumbnailSide, kThumbnailSide}, false, 0);
    std::shared_ptr<BitmapContext> context = scope.context();
    if (!context) return nullptr;
    // Each axis has its own factor, so the layer fills the square without keeping its proportions:
    // a 130 x 260 frame is scaled by 0.5 and 0.25. The scaling must be set before either layer is
    // rendered.
    context->scaleCTM(kThumbnailSide / frame.width(), kThumbnailSide / frame.height());
    if (backgroundLayer) backgroundLayer->renderInContext(*context);
    layer->renderInContext(*context);
    return scope.image();
}

}  // namespace

ImagePtr thumbnailImageFromLayer(const LayerPtr& layer) {
    return thumbnail(layer, nullptr, "thumbnailImageFromLayer");
}

ImagePtr thumbnailImageFromLayer_withBackgroundLayer(const LayerPtr& layer, const LayerPtr& backgroundLayer) {
    return thumbnail(layer, backgroundLayer, "thumbnailImageFromLayer_withBackgroundLayer");
}

ImagePtr cropWithMaskLayer(const ImagePtr& image, const LayerPtr& layer) {
    if (!image || !image->CGImage()) {
        log("UIImageSPXAdditions: cropWithMaskLayer of a nil image");
        return nullptr;
    }
    const Size size = image->size();
    ImageContextScope scope(size, false, image->scale());
    std::shared_ptr<BitmapContext> context = scope.context();
    if (!context) return nullptr;
    // The layer goes first because multiply blends the image with what is already in the context.
    if (layer) layer->renderInContext(*context);
    image->drawInRect(*context, Rect(0, 0, size.width, size.height), platform::graphics::BlendMode::Multiply);
    return scope.image();
}

ImagePtr homeShopFrameBackgroundColorImage_endColor(const Color& startColor, const Color& endColor) {
    auto badge = Layer::layer();
    badge->setFrame(Rect(0, 0, 100, 100));
    auto gradient = GradientLayer::layer();
    gradient->setFrame(Rect(10, 10, 80, 80));
    gradient->setColors({startColor, endColor});
    gradient->setLocations(std::vector<CGFloat>{0, 1});
    gradient->setBorderColor(Color::clear());
    gradient->setBorderWidth(0);
    gradient->setCornerRadius(26);
    // The gradient's frame is relative to the badge, which gives the 10 point margin. Rendering
    // the gradient by itself would lose that offset, since a layer renders in its own bounds
    // space.
    badge->addSublayer(gradient);

    ImageContextScope scope({100, 100}, false, 0);
    std::shared_ptr<BitmapContext> context = scope.context();
    if (!context) return nullptr;
    badge->renderInContext(*context);
    return scope.image();
}

}  // namespace UIImageSPXAdditions
