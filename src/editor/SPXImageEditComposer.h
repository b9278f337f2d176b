// SPXImageEditComposer: composes the finished photo of an edit from values taken on the main
// thread (stage geometry, flips and turn, overlays as render snapshots), on any thread. The source
// is resampled once: its mirrors, the stage crop and the scaling to the saved size are folded into
// one drawing at the output size; the filter, the frame layer and the stamp layers follow.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

namespace platform::graphics {
class Bitmap;
class BitmapContext;
}  // namespace platform::graphics
namespace platform::ui {
class RenderSnapshot;
}

// The transform stage as it stood: its frame, the crop border in its coordinates, and the photo
// layer (bounds size, position, anchor, transform) over a background of one colour.
struct SPXImageEditStageGeometry {
    platform::graphics::Size stageSize{};
    platform::graphics::Rect borderRect{};
    platform::graphics::Size layerBoundsSize{};
    platform::graphics::Point layerPosition{};
    platform::graphics::Point layerAnchor{0.5f, 0.5f};
    platform::ui::Transform3D layerTransform = platform::ui::Transform3D::identity();
    platform::graphics::Color backgroundColor = platform::graphics::Color::whiteColor();
};

struct SPXImageEditComposeInput {
    using BitmapPtr = std::shared_ptr<const platform::graphics::Bitmap>;
    using SnapshotPtr = std::shared_ptr<const platform::ui::RenderSnapshot>;

    // The full-size source, already decoded; or a JPEG file decoded at the size the output needs.
    BitmapPtr source;
    std::string sourcePath;
    // Where the stage already shows the photo at the source's pixel size: that image is used as
    // it is (stretched over the output), and neither the stage nor the filter is applied again.
    BitmapPtr stageImage;

    bool isHorizontalFlipped = false;
    bool isVerticalFlipped = false;
    float rotatedAngle = 0;
    SPXImageEditStageGeometry stage;
    // The longest side allowed (editedResolutionSaveMaxLength).
    int maxLength = 2560;

    // Filters the stage-shaped photo; empty when the filter tool has no edit.
    std::function<std::shared_ptr<platform::graphics::Bitmap>(const std::shared_ptr<platform::graphics::Bitmap>&)> filter;
    // The frame view's layer and its frame size; nullptr when no frame is applied.
    SnapshotPtr frameLayer;
    platform::graphics::Size frameViewSize{};
    // The sticker canvas's item and drawing layers (never border or handles); nullptr when none.
    SnapshotPtr stickerLayer;
    platform::graphics::Size canvasSize{};
    platform::graphics::Size scrollViewSize{};
    // A screen that draws its own stage (the collage) sets this; compose then answers its picture.
    std::function<std::shared_ptr<platform::graphics::Bitmap>()> stageRender;
};

class SPXImageEditComposer {
public:
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;
    using AffineTransform = platform::graphics::AffineTransform;
    using BitmapPtr = std::shared_ptr<platform::graphics::Bitmap>;

    // The composed photo at scale 1; nullptr when there is no usable source.
    static BitmapPtr compose(const SPXImageEditComposeInput& input);

    // Pieces of the road, public for the tests and the benchmark:
    // The factor by which the centred photo must grow to cover the border (below 1: it covers it
    // with that much to spare).
    static float fillScale(const SPXImageEditStageGeometry& stage);
    // The pixel size of the stage's crop render for a source of that pixel size.
    static Size cropRenderSize(const SPXImageEditStageGeometry& stage, Size sourcePixelSize);
    // The saved size for a stage image of that pixel size: longer side min(maxLength, max(640, it)).
    static Size outputSize(Size stagePixelSize, int maxLength);
    // Source pixels (y down) to crop-render pixels: the mirrors of the stage shaping, the photo
    // layer's placement and the crop.
    static AffineTransform sourceToCropRender(const SPXImageEditComposeInput& input, Size sourcePixelSize,
                                              Size cropSize);
    // Whether the source is mirrored left-right and top-bottom before the stage draws it.
    static void sourceMirrors(bool horizontal, bool vertical, float rotatedAngle, bool* mirrorX, bool* mirrorY);
    // Draws the frame and the stamp snapshots over a photo of width x height pixels.
    static void drawOverlays(platform::graphics::BitmapContext& context, const SPXImageEditComposeInput& input,
                             Size targetSize);
};
