/*
 * Paints the hint's bubble from tinted skin images. Both rectangles are derived on demand from the
 * frame, the arrow position and the arrow point, so nothing has to be kept in step when the frame
 * changes. Setting the arrow position asks for a redraw but setting the point does not, so a
 * caller that moves the point has to ask for one, as viewRefresh does.
 */
#include "ui/SPXCommonTooltipView.h"

#include <optional>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::BlendMode;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

constexpr std::uint32_t kFillColorKey = 40;
constexpr std::uint32_t kEdgeColorKey = 30;
// Cap insets keep the borders of the body image unstretched while its middle grows to fit the box.
constexpr EdgeInsets kBodyCapInsets{18, 18, 19, 16};

// A two-layer skin image: layer 0 tinted with the fill colour, layer 1 with the edge colour.
SPXSkinModelPtr layeredModel(const std::string& name) {
    return SPXSkinModel::skinModelWithImageName(name)->layerModels(std::vector<SPXSkinModelPtr>{
        SPXSkinModel::skinModelWithColorKey(kFillColorKey), SPXSkinModel::skinModelWithColorKey(kEdgeColorKey)});
}

}  // namespace

SPXCommonTooltipView::SPXCommonTooltipView() {
    // The body does not cover the strip beside the arrow, so the view must be clear and non-opaque
    // for the screen to show through there.
    setBackgroundColor(Color::clear());
    setOpaque(false);
}

std::optional<std::string> SPXCommonTooltipView::arrowImageName(std::int32_t position) {
    switch (position) {
        case SPXCommonTooltipArrowPositionTop: return "tooltip_picker_top";
        case SPXCommonTooltipArrowPositionLeft: return "tooltip_picker_left";
        case SPXCommonTooltipArrowPositionBottom: return "tooltip_picker_bottom";
        case SPXCommonTooltipArrowPositionRight: return "tooltip_picker_right";
        default: return std::nullopt;
    }
}

// With a 200 x 60 frame, a top arrow gives {0, 8, 200, 52} and a left arrow {8, 0, 192, 60}.
Rect SPXCommonTooltipView::bodyRect() const {
    const auto w = frame().size.width;
    const auto h = frame().size.height;
    switch (arrowDisplayPosition_) {
        case SPXCommonTooltipArrowPositionTop: return {0, 8, w, h - 8};
        case SPXCommonTooltipArrowPositionLeft: return {8, 0, w - 8, h};
        case SPXCommonTooltipArrowPositionBottom: return {0, 0, w, h - 8};
        case SPXCommonTooltipArrowPositionRight: return {0, 0, w - 8, h};
        default: return {0, 0, w, h};
    }
}

// The arrow overlaps the body slightly so that no seam shows. A top arrow covers y from -1 to 9
// while the body starts at 8. With a height of 60, a bottom arrow starts at 51.3 and the body ends
// at 52. Subtracting 7.5, half of 15, centres the arrow on its point: x = 100 gives 92.5 to 107.5.
Rect SPXCommonTooltipView::arrowRect() const {
    const auto w = frame().size.width;
    const auto h = frame().size.height;
    const Point a = arrowDisplayPoint_;
    switch (arrowDisplayPosition_) {
        case SPXCommonTooltipArrowPositionTop: return {a.x - 7.5f, -1, 15, 10};
        case SPXCommonTooltipArrowPositionLeft: return {-1, a.y - 7.5f, 10, 15};
        case SPXCommonTooltipArrowPositionBottom: return {a.x - 7.5f, h - 8.7f, 15, 10};
        case SPXCommonTooltipArrowPositionRight: return {w - 9, a.y - 7.5f, 10, 15};
        default: return Rect::null();
    }
}

void SPXCommonTooltipView::drawRect(const Rect& rect) {
    (void)rect;
    auto context = platform::graphics::getCurrentContext();
    if (!context) return;
    const Rect box = bounds();
    if (box.size.width <= 0 || box.size.height <= 0) return;

    // Copy blending: the arrow replaces what the body left under it. A view's drawing has a
    // picture of its own, so the screen under the body's transparent corners is untouched.
    if (auto body = SPXSkinManager::getImageWithSkinModel(layeredModel("tooltip_body")->capInsets(kBodyCapInsets))) {
        body->drawInRect(*context, bodyRect(), BlendMode::Copy, 1);
    }
    // Without an arrow there is no image name, so the body alone is drawn. The arrow has to come
    // second, or the body would cover the overlap.
    if (auto name = arrowImageName(arrowDisplayPosition_)) {
        if (auto arrow = SPXSkinManager::getImageWithSkinModel(layeredModel(*name))) {
            arrow->drawInRect(*context, arrowRect(), BlendMode::Copy, 1);
        }
    }
}
