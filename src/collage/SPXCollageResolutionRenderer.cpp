#include "collage/SPXCollageResolutionRenderer.h"

#include <cmath>

#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"

namespace {

using platform::graphics::BitmapContext;
using platform::graphics::Color;

// Saves the context's state for the scope.
class GStateScope {
public:
    explicit GStateScope(BitmapContext& context) : context_(context) { context_.saveGState(); }
    ~GStateScope() { context_.restoreGState(); }
    GStateScope(const GStateScope&) = delete;
    GStateScope& operator=(const GStateScope&) = delete;

private:
    BitmapContext& context_;
};

// Holds the layer-tree lock for the scope, so a render on another thread sees all or none of a
// temporary change.
class TreeLockScope {
public:
    TreeLockScope() { platform::ui::Transaction::lock(); }
    ~TreeLockScope() { platform::ui::Transaction::unlock(); }
    TreeLockScope(const TreeLockScope&) = delete;
    TreeLockScope& operator=(const TreeLockScope&) = delete;
};

}  // namespace

platform::graphics::Size SPXCollageResolutionRenderer::resolutionImageSize(CGFloat heightFactor, int maxLength,
                                                                          CGFloat screenScale) {
    const auto length = static_cast<CGFloat>(maxLength);
    Size size = heightFactor > 1 ? Size{length / heightFactor, length} : Size{length, length * heightFactor};
    return {size.width / screenScale, size.height / screenScale};
}

std::shared_ptr<const SPXCollageResolutionRenderer> SPXCollageResolutionRenderer::capture(
    const platform::ui::View& stagePhotoView, SPXCollageGridCanvas* gridCanvas, const SPXCollagePropertyManager& manager,
    const platform::ui::View* stickerCanvas, bool stickerEdited, CGFloat screenScale) {
    auto renderer = std::make_shared<SPXCollageResolutionRenderer>();
    renderer->screenScale_ = screenScale;
    renderer->stageSize_ = stagePhotoView.bounds().size;
    renderer->collageCanvasSize_ = manager.collageCanvasSize();
    renderer->gridCanvasSize_ = manager.gridCanvasSize();
    renderer->gridBorderWidth_ = manager.gridBorderWidth();
    renderer->background_ = platform::ui::RenderSnapshot::capture(*stagePhotoView.layer());

    if (gridCanvas) {
        // A pattern photo border is shown mirrored on screen (the layer draws flipped against the
        // pattern's space); the saved image takes it upright, in the copy only.
        const auto& borderColour = manager.gridImageBorderColor();
        const bool pattern = borderColour && borderColour->isPattern() && borderColour->patternImage();
        TreeLockScope lock;
        for (std::size_t i = 0; i < gridCanvas->numberOfSlots(); ++i) {
            const auto slot = gridCanvas->imageLayerAtIndex(i);
            // The copy leaves out the slot's own mask, made at the screen's resolution: the render
            // clips to one made at the output resolution instead.
            const auto screenMask = slot->mask();
            std::optional<Color> shown;
            if (pattern) {
                shown = slot->imageBorderLayer()->strokeColor();
                slot->imageBorderLayer()->setStrokeColor(*borderColour);
            }
            slot->setMask(nullptr);
            renderer->slots_.push_back({slot->frame(), slot->basePath(), platform::ui::RenderSnapshot::capture(*slot)});
            slot->setMask(screenMask);
            if (pattern) slot->imageBorderLayer()->setStrokeColor(shown);
        }
    }
    if (stickerCanvas && stickerEdited) {
        renderer->stickers_ = platform::ui::RenderSnapshot::capture(*stickerCanvas->layer());
        renderer->stickerCanvasSize_ = stickerCanvas->bounds().size;
    }
    return renderer;
}

SPXCollageResolutionRenderer::ImagePtr SPXCollageResolutionRenderer::render(Size size) const {
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    const auto context = BitmapContext::createImageContext(size, false, screenScale_);
    if (!context) return nullptr;
    drawBackgroundToResolutionImage(*context, size);
    drawGridCanvasToResolutionImage(*context, size);
    drawStickerCanvasToResolutionImage(*context, size);
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), screenScale_);
}

void SPXCollageResolutionRenderer::drawBackgroundToResolutionImage(BitmapContext& context, Size size) const {
    if (!background_ || !(stageSize_.width > 0) || !(stageSize_.height > 0)) return;
    GStateScope state(context);
    context.scaleCTM(size.width / stageSize_.width, size.height / stageSize_.height);
    background_->render(context);
}

void SPXCollageResolutionRenderer::drawGridCanvasToResolutionImage(BitmapContext& context, Size size) const {
    if (slots_.empty() || !(stageSize_.width > 0)) return;
    GStateScope outer(context);
    const CGFloat k = size.width / stageSize_.width;
    context.scaleCTM(k, k);
    context.translateCTM((collageCanvasSize_.width - gridCanvasSize_.width) * 0.5f,
                         (collageCanvasSize_.height - gridCanvasSize_.height) * 0.5f);
    for (const auto& slot : slots_) {
        if (!slot.snapshot) continue;
        GStateScope state(context);
        if (gridBorderWidth_ >= 0) {
            // The slot drawn on its own at the output resolution, clipped to its outline with the
            // half-border band cleared, then laid on the collage: a path clip keeps every draw of
            // the slot on the context's direct path, where a mask clip would not. The tile covers
            // whole output pixels, so it is laid without resampling.
            const double f = static_cast<double>(k) * screenScale_;
            const double tx = (collageCanvasSize_.width - gridCanvasSize_.width) * 0.5;
            const double ty = (collageCanvasSize_.height - gridCanvasSize_.height) * 0.5;
            const double x0 = std::floor((tx + slot.frame.origin.x) * f + 1e-3);
            const double y0 = std::floor((ty + slot.frame.origin.y) * f + 1e-3);
            const double x1 = std::ceil((tx + slot.frame.origin.x + slot.frame.size.width) * f - 1e-3);
            const double y1 = std::ceil((ty + slot.frame.origin.y + slot.frame.size.height) * f - 1e-3);
            if (!(x1 > x0) || !(y1 > y0)) continue;
            const Size tileSize{static_cast<CGFloat>((x1 - x0) / f), static_cast<CGFloat>((y1 - y0) / f)};
            const platform::graphics::Point tileOrigin{static_cast<CGFloat>(x0 / f - tx), static_cast<CGFloat>(y0 / f - ty)};
            const auto tile = BitmapContext::createImageContext(tileSize, false, static_cast<CGFloat>(f));
            if (!tile) continue;
            tile->translateCTM(-tileOrigin.x, -tileOrigin.y);
            {
                GStateScope clipped(*tile);
                tile->beginPath();
                tile->addPath(slot.outline);
                tile->clip();
                tile->translateCTM(slot.frame.origin.x, slot.frame.origin.y);
                slot.snapshot->render(*tile);
            }
            // The band is cleared outside the clip, so its edge is cleared whole.
            if (gridBorderWidth_ > 0) {
                tile->setBlendMode(platform::graphics::BlendMode::Copy);
                tile->setStrokeColor(Color::clear());
                platform::graphics::Path band = slot.outline;
                band.setLineWidth(gridBorderWidth_);
                tile->strokePath(band);
            }
            const auto bitmap = tile->makeImage();
            if (!bitmap) continue;
            // drawImage lays a bitmap upright in a y-up space: flipped into the image context's.
            context.translateCTM(tileOrigin.x, tileOrigin.y + tileSize.height);
            context.scaleCTM(1, -1);
            context.drawImage({0, 0, tileSize.width, tileSize.height}, *bitmap);
            continue;
        }
        context.translateCTM(slot.frame.origin.x, slot.frame.origin.y);
        // A negative border grows the outline by half its width: the slot's mask at the output
        // resolution, the outline filled and stroked.
        {
            const auto mask = BitmapContext::createImageContext(slot.frame.size, false, k * screenScale_);
            if (!mask) continue;
            mask->translateCTM(-slot.frame.origin.x, -slot.frame.origin.y);
            mask->setFillColor(Color::black());
            mask->fillPath(slot.outline);
            if (gridBorderWidth_ != 0) {
                if (gridBorderWidth_ > 0) {
                    mask->setBlendMode(platform::graphics::BlendMode::Copy);
                    mask->setStrokeColor(Color::clear());
                } else {
                    mask->setStrokeColor(Color::black());
                }
                platform::graphics::Path band = slot.outline;
                band.setLineWidth(std::fabs(gridBorderWidth_));
                mask->strokePath(band);
            }
            const auto bitmap = mask->makeImage();
            // The mask lies over the slot's bounds, read upright in the image context's space.
            context.translateCTM(0, slot.frame.size.height);
            context.scaleCTM(1, -1);
            context.clipToMask({0, 0, slot.frame.size.width, slot.frame.size.height}, *bitmap);
            context.translateCTM(0, slot.frame.size.height);
            context.scaleCTM(1, -1);
        }
        slot.snapshot->render(context);
    }
}

void SPXCollageResolutionRenderer::drawStickerCanvasToResolutionImage(BitmapContext& context, Size size) const {
    if (!stickers_ || !(stageSize_.width > 0)) return;
    GStateScope state(context);
    const CGFloat k = size.width / stageSize_.width;
    context.scaleCTM(k, k);
    context.translateCTM((stickerCanvasSize_.width - collageCanvasSize_.width) * -0.5f,
                         (stickerCanvasSize_.height - collageCanvasSize_.height) * -0.5f);
    stickers_->render(context);
}
