/*
 * Swaps a layer's contents between two images, clearing them when the chosen one is null.
 */
#include "editor/crop/SPXButtonLayer.h"

void SPXButtonLayer::setHighlighted(bool highlighted) {
    const auto& image = highlighted ? highlightedImage_ : normalImage_;
    setContents(image ? image->CGImage() : nullptr);
    if (image) setContentsScale(image->scale());
}
