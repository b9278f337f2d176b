#pragma once

#include <memory>

#include "foundation/UIImageSPXAdditions.h"

namespace platform::ui {
class Layer;
}

// UIImageSPXAdditions, the members that draw layers: thumbnails of a layer (the brush menu's
// icons), a layer used as a multiply mask, and the home screen's gradient frame badge.
// They render the layer trees' model values (RenderSnapshot), so they may run on any thread while
// the main thread changes the trees; images are made at the screen's scale unless said.
// Snapshots of views (imageFromView, image2XFromView, thumbnailImageFromView) come with the views.
// Bad input: nil for a nil layer or image, and for a layer whose frame has no area (its thumbnail
// scale would be infinite), with one log line.
// Tests: tests/foundation/UIImageSPXAdditionsLayerTest.cpp
namespace UIImageSPXAdditions {

using LayerPtr = std::shared_ptr<platform::ui::Layer>;

// A 65 x 65 point image with the context scaled by (65 / frame width, 65 / frame height) and the
// layer rendered into it (in its bounds space).
ImagePtr thumbnailImageFromLayer(const LayerPtr& layer);
// The same with the background layer rendered first, under the same scaling; a nil background
// draws nothing below. nil when the layer is nil.
ImagePtr thumbnailImageFromLayer_withBackgroundLayer(const LayerPtr& layer, const LayerPtr& backgroundLayer);
// An image context of the image's size at its scale: the layer rendered, then the image drawn over
// it in multiply blend mode. nil for a nil image; a nil layer leaves the image as it is drawn.
ImagePtr cropWithMaskLayer(const ImagePtr& image, const LayerPtr& layer);
// 100 x 100 points: a vertical two-colour gradient layer (locations 0 and 1, clear border of
// width 0, corner radius 26) in the frame (10, 10, 80, 80), transparent around it.
ImagePtr homeShopFrameBackgroundColorImage_endColor(const Color& startColor, const Color& endColor);

}  // namespace UIImageSPXAdditions
