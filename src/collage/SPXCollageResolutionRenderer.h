// SPXCollageResolutionRenderer: the finished collage drawn at its save size: the stage photo
// view (background colour, pattern or photo), then every grid slot clipped to its mask at the
// output resolution (the rounded polygon less half the border), then the sticker canvas (free
// photos, stamps, text, drawings) when it holds anything. The order is fixed: the free canvas is
// always above the grid.
// capture() copies what it needs of the stage on the main thread (render snapshots of the
// layers, the slots' outlines and placements); the on-screen layers are never changed, a
// pattern photo border is drawn upright in the copy only. render() then draws on any thread.
// The size is in points and drawn at the scale given to capture (the screen's), so a 2560-point
// long side at scale 1 or 1280 at scale 2 both give 2560 pixels.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/RenderSnapshot.h"

namespace platform::graphics {
class Image;
class BitmapContext;
}
namespace platform::ui {
class View;
}
class SPXCollageGridCanvas;
class SPXCollagePropertyManager;

class SPXCollageResolutionRenderer {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Size = platform::graphics::Size;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // The collage's save size in points for a layout height factor (height for a width of 1):
    // the long side is maxLength pixels, L / c wide for a portrait factor c > 1, else L x c high,
    // both divided by the screen scale and left unrounded.
    static Size resolutionImageSize(CGFloat heightFactor, int maxLength, CGFloat screenScale);

    // What the stage shows now (main thread). stickerCanvas may be nullptr, or left out by
    // passing stickerEdited NO.
    static std::shared_ptr<const SPXCollageResolutionRenderer> capture(const platform::ui::View& stagePhotoView,
                                                                       SPXCollageGridCanvas* gridCanvas,
                                                                       const SPXCollagePropertyManager& manager,
                                                                       const platform::ui::View* stickerCanvas,
                                                                       bool stickerEdited, CGFloat screenScale);

    // The collage at that size (points, at the captured scale); nullptr for an empty size.
    ImagePtr render(Size size) const;

    // The three steps, drawing into a context whose space is the output in points.
    void drawBackgroundToResolutionImage(platform::graphics::BitmapContext& context, Size size) const;
    void drawGridCanvasToResolutionImage(platform::graphics::BitmapContext& context, Size size) const;
    void drawStickerCanvasToResolutionImage(platform::graphics::BitmapContext& context, Size size) const;

    struct Slot {
        platform::graphics::Rect frame;   // in grid canvas coordinates
        platform::graphics::Path outline; // the slot's rounded polygon, grid canvas coordinates
        std::shared_ptr<const platform::ui::RenderSnapshot> snapshot;
    };

private:
    std::shared_ptr<const platform::ui::RenderSnapshot> background_;
    Size stageSize_{};
    Size collageCanvasSize_{};
    Size gridCanvasSize_{};
    CGFloat gridBorderWidth_ = 0;
    std::vector<Slot> slots_;
    std::shared_ptr<const platform::ui::RenderSnapshot> stickers_;
    Size stickerCanvasSize_{};
    CGFloat screenScale_ = 1;
};
