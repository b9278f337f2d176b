/*
 * Sizes one mark's drawing and lays out its pieces for a given photo zoom. The size comes in as
 * canvas points and is compared on screen, multiplied by the zoom, with the minimum the marker has
 * set. That choice fixes the layer's own bounds and transform, and the pieces are then placed
 * inside those bounds. The marker must therefore set the minimum and isApplyScaleWidth before each
 * sizing.
 */
#include "beauty/SPXBeautyFaceCanvasObjectLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Transform3D.h"

using platform::graphics::Point;
using platform::ui::Transform3D;

void SPXBeautyFaceCanvasObjectLayer::setBounds_withZoomScale(const Rect& b, float z) {
    if (z == 0 || b.size.width == 0 || b.size.height == 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Kept even when the drawing below is shrunk, because the marker's objectRect reads the mark's
    // true size from here.
    targetSize = b.size;
    if (minBoundsWidth != 0 && minBoundsHeight != 0 &&
        (b.size.width * z < minBoundsWidth || b.size.height * z < minBoundsHeight)) {
        // Smaller on screen than the minimum drawing: the minimum drawing, shrunk uniformly.
        const float t = isApplyScaleWidth ? b.size.width * z / minBoundsWidth : b.size.height * z / minBoundsHeight;
        const float w = minBoundsWidth / z, h = minBoundsHeight / z;
        if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(t)) return;
        setBounds(Rect{0, 0, w, h});
        setTransform(Transform3D::makeScale(t, t, 1));
    } else {
        // Clears the shrink left by an earlier, smaller size.
        setTransform(Transform3D::identity());
        setBounds(Rect{0, 0, b.size.width, b.size.height});
    }
    layoutPieces(z);
}

void SPXBeautyFaceCanvasObjectLayer::layoutPieces(float z) {
    const float Wd = bounds().size.width, Hd = bounds().size.height;
    // Every piece keeps its point size on screen; sizes below are after that scale.
    auto shown = [z](const std::shared_ptr<Layer>& piece) {
        piece->setTransform(Transform3D::makeScale(1 / z, 1 / z, 1));
        return platform::graphics::Size{piece->bounds().size.width / z, piece->bounds().size.height / z};
    };
    auto place = [](const std::shared_ptr<Layer>& piece, platform::graphics::Size size, float x, float y) {
        piece->setPosition(Point{x + size.width / 2, y + size.height / 2});
    };
    if (centerLayer) {
        const auto c = shown(centerLayer);
        place(centerLayer, c, Wd / 2 - c.width / 2, Hd / 2 - c.height / 2);
    }
    if (!topLayer || !bottomLayer || !leftLayer || !rightLayer) return;
    const auto top = shown(topLayer), bottom = shown(bottomLayer), left = shown(leftLayer), right = shown(rightLayer);
    place(topLayer, top, Wd / 2 - top.width / 2, 0);
    place(bottomLayer, bottom, Wd / 2 - bottom.width / 2, Hd - bottom.height);
    const float freeHeight = Hd - top.height - bottom.height - left.height;
    const float split = upperMargin + lowerMargin;
    // The free height is shared in the ratio of the margins: an eye 50 high at zoom 1 leaves 50 -
    // 6 - 6 - 11 = 27, of which 2 / 2.5 gives a gap of 21.6.
    const float gap = std::max(split > 0 ? freeHeight * upperMargin / split : 0.0f, upperMarginMin / z);
    place(leftLayer, left, 0, gap + top.height);
    place(rightLayer, right, Wd - right.width, gap + top.height);
}
