/*
 * Turns values captured from the editor into one finished bitmap. compose answers at once when the
 * screen draws its own stage. Otherwise it stretches a ready stage image over the output, or it
 * sizes the crop, brings the source to about the scale it is drawn at, draws it through a single
 * matrix and filters it. Those two roads meet in drawOverlays, which lays the frame and then the
 * stamps on top. The helpers keep no state, so whatever they need has to be in the input.
 */
#include "editor/SPXImageEditComposer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editkit/SPXImageEditUtils.h"
#include "foundation/SPXMath.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/ui/RenderSnapshot.h"

using platform::graphics::AffineTransform;
using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::InterpolationQuality;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// The photo layer's bounds corners in the stage, as if its centre sat at the stage centre.
std::vector<Point> centredCorners(const SPXImageEditStageGeometry& stage) {
    const Size b = stage.layerBoundsSize;
    const Point anchor{stage.layerAnchor.x * b.width, stage.layerAnchor.y * b.height};
    const AffineTransform t = stage.layerTransform.affineTransform();
    const Point centre{stage.stageSize.width / 2, stage.stageSize.height / 2};
    // Where the layer's centre lands relative to its position, so the centre can be put at c.
    const Point middle = t.apply(Point{b.width / 2 - anchor.x, b.height / 2 - anchor.y});
    const Point shift = sub(centre, add(Point{t.tx, t.ty}, middle));
    std::vector<Point> corners;
    // The corners go round the rectangle, so neighbours in the list share an edge. fillScale
    // depends on this when it takes the entries before and after the topmost corner as the two
    // edges that meet there.
    for (Point q : {Point{0, 0}, Point{b.width, 0}, Point{b.width, b.height}, Point{0, b.height}}) {
        corners.push_back(add(t.apply(sub(q, anchor)), shift));
    }
    return corners;
}

// The edit source decoded at width x height (its full size or less): the codec's reduced decode
// and an area resample beside it.
std::shared_ptr<const Bitmap> decodeFile(const std::string& path, int width, int height) {
    // A file that cannot be read and an empty one both give nullptr without a log line; a file in
    // another format is logged as well. compose then gives up, and its caller may try again with
    // another source.
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(path);
    if (!data || data->empty()) return nullptr;
    if (!platform::graphics::JpegCodec::looksLikeJpeg(data->data(), data->size())) {
        platform::foundation::log("The edit source " + path + " is not a JPEG file");
        return nullptr;
    }
    return platform::graphics::JpegCodec::decodeToSize(data->data(), data->size(), width, height);
}

// The bitmap upright over rect in a y-down image context.
void drawUpright(BitmapContext& context, const Rect& rect, const Bitmap& bitmap) {
    context.saveGState();
    // The origin moves to the rect's lower edge and the y axis turns over, because drawImage puts
    // the top row at the high y end. For a rect 100 high at y 20, bitmap y 0 lands at 120 and y
    // 100 at 20. Without the pair the photo would stand on its head.
    context.translateCTM(rect.origin.x, rect.origin.y + rect.size.height);
    context.scaleCTM(1, -1);
    context.drawImage(Rect{{0, 0}, rect.size}, bitmap);
    context.restoreGState();
}

// Larger of the two axis scales of a linear map.
float linearScale(const AffineTransform& t) {
    // These are the lengths the two unit vectors have after the map, so a turn does not change the
    // answer: half size with a quarter turn has a = 0 and b = 0.5, and still gives 0.5.
    return std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
}

}  // namespace

void SPXImageEditComposer::sourceMirrors(bool horizontal, bool vertical, float rotatedAngle, bool* mirrorX,
                                         bool* mirrorY) {
    bool x = horizontal, y = false;
    if (vertical) {
        y = true;
        // Turned by the angle on even turns, by twice it otherwise: always whole half turns.
        const double turn = SPXImageEditUtils::isRotatedEvenTimes(rotatedAngle) ? rotatedAngle : 2.0 * rotatedAngle;
        const long halfTurns = std::lround(turn / M_PI);
        // The count can be negative, and in C++ -1 % 2 is -1, so the test is against 0 and not 1.
        // With a vertical flip alone and an odd count, x becomes true and y false: a top-bottom
        // mirror seen after a half turn is a left-right one.
        if (halfTurns % 2 != 0) {
            x = !x;
            y = !y;
        }
    }
    *mirrorX = x;
    *mirrorY = y;
}

float SPXImageEditComposer::fillScale(const SPXImageEditStageGeometry& stage) {
    const auto corners = centredCorners(stage);
    const Point c{stage.stageSize.width / 2, stage.stageSize.height / 2};
    std::size_t top = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        if (corners[i].y < corners[top].y) top = i;
    }
    const Point t = corners[top];
    const Point prev = corners[(top + 3) % 4];
    const Point next = corners[(top + 1) % 4];
    const Rect& border = stage.borderRect;
    const Point a{border.origin.x, border.origin.y};
    const Point b{border.origin.x + border.size.width, border.origin.y};
    const auto dist = [](Point p, Point s, Point e) {
        return std::fabs(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint(p, s, e));
    };
    // Each quotient compares the distance from the stage centre to a line through a top border
    // corner, parallel to a photo edge, with the distance to that edge. For an upright 200 x 100
    // photo and a centred 100 x 100 border, k1 is 50 / 100 and k2 is 50 / 50, so the answer is 1:
    // the photo just covers the height.
    const float k1 = dist(c, a, add(a, sub(prev, t))) / dist(c, prev, t);
    const float k2 = dist(c, b, add(b, sub(next, t))) / dist(c, next, t);
    return std::max(k1, k2);
}

Size SPXImageEditComposer::cropRenderSize(const SPXImageEditStageGeometry& stage, Size sourcePixelSize) {
    const float f = fillScale(stage);
    // The border as it stands, not cut to whole points: the cut part of the photo would be lost
    // at every save.
    const float bw = stage.borderRect.size.width;
    const float bh = stage.borderRect.size.height;
    if (bw <= 0 || bh <= 0) return {};
    const float ratio = SPXImageEditUtils::cropRenderRatio({bw, bh}, sourcePixelSize);
    const Size inside = SPXMath::maxSizeInSize_innerRatio(sourcePixelSize, ratio);
    // A factor below 1 means the photo is zoomed past the border, so fewer source pixels are
    // visible: 0.5 gives a divisor of 2. From 1 up the divisor stays 1, so a small photo is not
    // enlarged here. A factor that is not finite also counts as 1.
    const float divisor = std::isfinite(f) && f > 0 ? std::max(1.0f / f, 1.0f) : 1.0f;
    Size size{std::round(inside.width / divisor), std::round(inside.height / divisor)};
    // A deep zoom may leave too few pixels. The size is then fitted into a 640 square at the same
    // ratio: 400 x 300 becomes 640 x 480.
    if (std::max(size.width, size.height) < 640) {
        const Size least = SPXMath::maxSizeInSize_innerRatio({640, 640}, ratio);
        size = {std::round(least.width), std::round(least.height)};
    }
    return size;
}

Size SPXImageEditComposer::outputSize(Size stagePixelSize, int maxLength) {
    if (stagePixelSize.width <= 0 || stagePixelSize.height <= 0) return {};
    const float longest = std::max(stagePixelSize.width, stagePixelSize.height);
    // The limit is applied last, so a maxLength below 640 wins over the least size. With a limit
    // of 2560, a long side of 4000 gives 2560, 1200 stays 1200 and 500 gives 640.
    const float length = std::min<float>(static_cast<float>(maxLength), std::max(640.0f, longest));
    return SPXImageEditUtils::sizeWithRatio_maxLength_scale(stagePixelSize.width / stagePixelSize.height, length, 1);
}

AffineTransform SPXImageEditComposer::sourceToCropRender(const SPXImageEditComposeInput& input, Size source,
                                                         Size crop) {
    const auto& stage = input.stage;
    bool mirrorX = false, mirrorY = false;
    sourceMirrors(input.isHorizontalFlipped, input.isVerticalFlipped, input.rotatedAngle, &mirrorX, &mirrorY);
    // Mirrors within the source's own pixel box.
    AffineTransform m{mirrorX ? -1.0f : 1.0f, 0, 0, mirrorY ? -1.0f : 1.0f, mirrorX ? source.width : 0,
                      mirrorY ? source.height : 0};
    // The contents stretch over the layer's bounds; the layer turns about its anchor at its position.
    const Size b = stage.layerBoundsSize;
    m = m.concat(AffineTransform::makeScale(b.width / source.width, b.height / source.height));
    m = m.concat(AffineTransform::makeTranslation(-stage.layerAnchor.x * b.width, -stage.layerAnchor.y * b.height));
    const AffineTransform layer = stage.layerTransform.affineTransform();
    // Only the linear part of the layer's transform is taken; the position in the next step places
    // the anchor. Each concat adds a step that runs after the earlier ones, so the lines stand in
    // the order a source pixel passes through them.
    m = m.concat(AffineTransform{layer.a, layer.b, layer.c, layer.d, 0, 0});
    m = m.concat(AffineTransform::makeTranslation(stage.layerPosition.x, stage.layerPosition.y));
    // The crop: the border centred in the stage, scaled to the render size.
    const float bw = stage.borderRect.size.width;
    const float bh = stage.borderRect.size.height;
    const float sx = crop.width / bw, sy = crop.height / bh;
    m = m.concat(AffineTransform::makeScale(sx, sy));
    // The border is taken as centred, and its origin is not read. In a 320 x 480 stage a 300 x 400
    // border rendered at 600 x 800 has sx and sy of 2, and the offsets are -20 and -80: its corner
    // at (10, 40) lands on (0, 0).
    m = m.concat(AffineTransform::makeTranslation(-sx * (stage.stageSize.width - bw) / 2,
                                                  -sy * (stage.stageSize.height - bh) / 2));
    return m;
}

void SPXImageEditComposer::drawOverlays(BitmapContext& context, const SPXImageEditComposeInput& input, Size target) {
    if (input.frameLayer && input.frameViewSize.width > 0 && input.frameViewSize.height > 0) {
        // The larger ratio makes the frame cover the target even when rounding gives the two sides
        // slightly different scales. The excess falls off the right and lower edges, since the
        // scaling starts at the top left corner.
        const float k = std::max(target.width / input.frameViewSize.width, target.height / input.frameViewSize.height);
        context.saveGState();
        context.scaleCTM(k, k);
        input.frameLayer->render(context);
        context.restoreGState();
    }
    if (input.stickerLayer && input.canvasSize.width > 0 && input.canvasSize.height > 0) {
        const float canvasRatio = input.canvasSize.width / input.canvasSize.height;
        // The canvas is scaled to cover the target and then centred. A 320 x 400 canvas on a 2560
        // x 1920 target gets k = 8, and with a scroll view of the same size it moves up by (3200 -
        // 1920) / 2 = 640 pixels, so the middle band is kept.
        const float k = target.width / target.height < canvasRatio ? target.height / input.canvasSize.height
                                                                    : target.width / input.canvasSize.width;
        context.saveGState();
        context.translateCTM(-(k * input.scrollViewSize.width - target.width) / 2,
                             -(k * input.scrollViewSize.height - target.height) / 2);
        context.scaleCTM(k, k);
        input.stickerLayer->render(context);
        context.restoreGState();
    }
}

SPXImageEditComposer::BitmapPtr SPXImageEditComposer::compose(const SPXImageEditComposeInput& input) {
    if (input.stageRender) return input.stageRender();
    std::shared_ptr<const Bitmap> stageImage = input.stageImage;
    Size output{};
    std::shared_ptr<BitmapContext> context;

    if (stageImage) {
        output = outputSize(Size{static_cast<float>(stageImage->width()), static_cast<float>(stageImage->height())},
                            input.maxLength);
        context = BitmapContext::createImageContext(output, false, 1);
        if (!context) return nullptr;
        context->setInterpolationQuality(InterpolationQuality::High);
        drawUpright(*context, Rect{{0, 0}, output}, *stageImage);
    } else {
        std::shared_ptr<const Bitmap> source = input.source;
        Size fullSize{};
        if (source) {
            fullSize = {static_cast<float>(source->width()), static_cast<float>(source->height())};
        } else if (!input.sourcePath.empty()) {
            // Only the size is read here. The pixels wait until the output size is known, so that
            // the decoder can reduce the photo on the way in.
            auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(input.sourcePath);
            auto info = data ? platform::graphics::JpegCodec::readInfo(data->data(), data->size()) : std::nullopt;
            if (info) fullSize = {static_cast<float>(info->width), static_cast<float>(info->height)};
        }
        if (fullSize.width <= 0 || fullSize.height <= 0) return nullptr;
        if (input.stage.layerBoundsSize.width <= 0 || input.stage.layerBoundsSize.height <= 0) return nullptr;

        const Size crop = cropRenderSize(input.stage, fullSize);
        output = outputSize(crop, input.maxLength);
        // This also catches an empty border: cropRenderSize then answers a zero size and
        // outputSize passes it on. The divisions by crop below need this check before them.
        if (output.width <= 0 || output.height <= 0) return nullptr;
        AffineTransform toOutput = sourceToCropRender(input, fullSize, crop)
                                       .concat(AffineTransform::makeScale(output.width / crop.width,
                                                                          output.height / crop.height));
        // The source at the scale it is drawn at (at least one source pixel per output pixel):
        // the reduction is an area resample, made beside the decoder for a file, and the drawing
        // then runs at about one to one. Left to the drawing's filter, a reduction from 12
        // megapixels to 2560 under a turn costs ten times as much.
        const float scale = std::min(1.0f, linearScale(toOutput));
        const int width = std::clamp(static_cast<int>(std::ceil(fullSize.width * scale)), 1, static_cast<int>(fullSize.width));
        const int height = std::clamp(static_cast<int>(std::ceil(fullSize.height * scale)), 1, static_cast<int>(fullSize.height));
        if (!source) {
            source = decodeFile(input.sourcePath, width, height);
            if (!source) return nullptr;
        } else if (width < source->width() && height < source->height()) {
            if (auto reduced = platform::graphics::areaResampleBitmap(*source, width, height)) source = reduced;
        }
        // The matrix expects full-size source pixels, while the bitmap may be reduced or, if the
        // resample gave nothing, still full size. The scale put in front makes up the difference:
        // 4000 pixels decoded to 2560 give a factor of 1.5625.
        const Size decoded{static_cast<float>(source->width()), static_cast<float>(source->height())};
        toOutput = AffineTransform::makeScale(fullSize.width / decoded.width, fullSize.height / decoded.height)
                       .concat(toOutput);

        context = BitmapContext::createImageContext(output, false, 1);
        if (!context) return nullptr;
        context->setFillColor(input.stage.backgroundColor);
        context->fillRect(Rect{{0, 0}, output});
        context->setShouldAntialias(true);
        context->setInterpolationQuality(InterpolationQuality::High);
        context->saveGState();
        context->clipToRect(Rect{{0, 0}, output});
        context->concatCTM(toOutput);
        drawUpright(*context, Rect{{0, 0}, decoded}, *source);
        context->restoreGState();

        // The filter sees the photo before the overlays are drawn, so frames and stamps keep their
        // own colours. If it gives nothing, the unfiltered photo stays.
        if (input.filter) {
            auto photo = context->makeImage();
            auto filtered = photo ? input.filter(photo) : nullptr;
            if (filtered) drawUpright(*context, Rect{{0, 0}, output}, *filtered);
        }
    }

    drawOverlays(*context, input, output);
    return context->makeImage();
}
