/*
 * Builds the overlay image of a photo frame from a base image and its parts, and loads those parts
 * from the disk cache or the network. composeFromParts picks the ratio, collects the images in a
 * map and hands them to the composer, which draws by rendering type and uses no member state.
 * Thumbnail requests first try the disk, then queue for a limited number of download slots, and
 * report on the main queue. Finished thumbnails are kept in memory by frame name under
 * thumbsLock_; originals are composed anew at each call.
 */
#include "frames/SPXImageFrameHelper.h"

#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::BlendMode;
using platform::graphics::Image;
using platform::graphics::InterpolationQuality;
using platform::graphics::Point;

namespace {

using CGFloat = SPXImageFrameHelper::CGFloat;
using Size = SPXImageFrameHelper::Size;
using Rect = SPXImageFrameHelper::Rect;
using ImagePtr = SPXImageFrameHelper::ImagePtr;
using SourceImages = SPXImageFrameHelper::SourceImages;

// Margins are given for the original image, so thumbnails multiply them by this: a margin of 64
// becomes 13.
constexpr CGFloat kThumbnailFactor = 130.0f / 640.0f;

// Looks a part up under the key composeFromParts stored it with. No URL and no such image both
// give null, which the drawing code treats as a part to leave out.
ImagePtr lookUp(const SourceImages& images, const std::optional<platform::foundation::URL>& url) {
    if (!url) return nullptr;
    const auto found = images.find(SPXImageFrameHelper::keyForURL(*url));
    return found == images.end() ? nullptr : found->second;
}

// The canvas that keeps one side of (w, h) and takes the frame size's aspect ratio.
Size aspectCanvas(Size base, Size frame) {
    // A 640 x 640 base for a 400 x 300 frame gives 640 x 480, and for 300 x 400 it gives 480 x
    // 640. A square frame size returns the base size unchanged, even when the base is not square.
    if (frame.width > frame.height) return {base.width, std::floor(base.width * frame.height / frame.width)};
    if (frame.width < frame.height) return {std::floor(base.height * frame.width / frame.height), base.height};
    return base;
}

// One composition: a y-up context of the canvas in points at the base image's scale.
class Canvas {
public:
    // Pixel sizes round up so that a fractional edge is not cut off: 240.3 points at scale 2 need
    // 481 pixels. An empty size leaves the context null. The scaling lets all later drawing use
    // points.
    Canvas(Size size, CGFloat scale) : size_(size), scale_(scale) {
        const int w = static_cast<int>(std::ceil(size.width * scale));
        const int h = static_cast<int>(std::ceil(size.height * scale));
        if (w > 0 && h > 0) context_ = BitmapContext::create(w, h);
        if (context_) context_->scaleCTM(scale, scale);
    }
    // Must be tested before drawing or finishing, because those dereference the context unchecked.
    explicit operator bool() const { return context_ != nullptr; }
    BitmapContext& context() { return *context_; }
    Size size() const { return size_; }

    // The whole image into a y-up rectangle, upright.
    void draw(const ImagePtr& image, const Rect& rect) {
        // Missing images and empty rectangles are ignored, so callers may pass the result of a
        // lookup or of patternStrip straight in.
        if (!image || rect.size.width <= 0 || rect.size.height <= 0) return;
        if (auto bitmap = image->uprightBitmap()) context_->drawImage(rect, *bitmap);
    }
    // The part of an image inside a top-left source rectangle (points of the image), cut out as
    // a new image first (made integral), into a y-up rectangle.
    void drawCrop(const ImagePtr& image, const Rect& source, const Rect& rect) {
        if (!image || rect.size.width <= 0 || rect.size.height <= 0) return;
        if (source.size.width <= 0 || source.size.height <= 0) return;
        auto bitmap = image->uprightBitmap();
        if (!bitmap) return;
        // The bitmap is measured in pixels, so the source rectangle is multiplied by the image's
        // scale: x = 10 at scale 2 becomes 20.
        const CGFloat s = image->scale();
        auto crop = bitmap->croppedToRect(Rect(source.origin.x * s, source.origin.y * s, source.size.width * s, source.size.height * s));
        if (crop) context_->drawImage(rect, *crop);
    }
    // Carries the canvas scale over, so the image's size in points matches the canvas.
    ImagePtr finish() { return Image::imageWithCGImage(context_->makeImage(), scale_); }

private:
    Size size_;
    CGFloat scale_;
    std::shared_ptr<BitmapContext> context_;
};

// The nine-patch scale: the factor by which the shorter-changed side of the base was scaled.
CGFloat ninePatchScale(Size canvas, Size image) {
    // Degenerate sizes fall back to 1, which also avoids dividing by zero. A 640 x 640 base on a
    // 640 x 480 canvas gives (480 x 640) / (640 x 640) = 0.75; on 480 x 640 the ratio is inverted
    // and the result is 0.75 again. Margins, corners and pattern tiles all use this one factor, so
    // they stay matched.
    if (canvas.width <= 0 || canvas.height <= 0 || image.height <= 0) return 1;
    const CGFloat r = (canvas.height * image.width) / (canvas.width * image.height);
    if (canvas.width > canvas.height) return r;
    if (canvas.width < canvas.height) return r > 0 ? 1 / r : 1;
    return 1;
}

// Source rectangles count y from the top and destinations from the bottom, so the base's lowest
// strip is drawn at y = 0. Each edge is stretched along its length only; its thickness scales by
// k. One extra point at both ends overlaps the corners and hides seams.
void draw4Edges(Canvas& c, const ImagePtr& image, Size fix, Size canvas) {
    const Size i = image->size();
    const CGFloat k = ninePatchScale(canvas, i);
    const CGFloat dx = fix.width * k, dy = fix.height * k, fx = fix.width, fy = fix.height;
    const CGFloat cw = canvas.width, ch = canvas.height;
    // With a 640 x 640 base, margins of 100 and a 640 x 480 canvas, k is 0.75 and the source (100,
    // 540, 440, 100) lands in (74, 0, 492, 75).
    c.drawCrop(image, Rect(fx, i.height - fy, i.width - 2 * fx, fy), Rect(dx - 1, 0, cw - 2 * dx + 2, dy));
    c.drawCrop(image, Rect(fx, 0, i.width - 2 * fx, fy), Rect(dx - 1, ch - dy, cw - 2 * dx + 2, dy));
    c.drawCrop(image, Rect(0, fy, fx, i.height - 2 * fy), Rect(0, dy - 1, dx, ch - 2 * dy + 2));
    c.drawCrop(image, Rect(i.width - fx, fy, fx, i.height - 2 * fy), Rect(cw - dx, dy - 1, dx, ch - 2 * dy + 2));
}

// Corners are scaled by k in both directions, so their artwork is not distorted. They sit flush in
// the canvas corners: with k = 0.75 and margins of 100, the top left one fills (0, 405, 75, 75) of
// a 640 x 480 canvas.
void draw4Corners(Canvas& c, const ImagePtr& image, Size fix, Size canvas) {
    const Size i = image->size();
    const CGFloat k = ninePatchScale(canvas, i);
    const CGFloat dx = fix.width * k, dy = fix.height * k, fx = fix.width, fy = fix.height;
    const CGFloat cw = canvas.width, ch = canvas.height;
    c.drawCrop(image, Rect(0, i.height - fy, fx, fy), Rect(0, 0, dx, dy));
    c.drawCrop(image, Rect(i.width - fx, i.height - fy, fx, fy), Rect(cw - dx, 0, dx, dy));
    c.drawCrop(image, Rect(0, 0, fx, fy), Rect(0, ch - dy, dx, dy));
    c.drawCrop(image, Rect(i.width - fx, 0, fx, fy), Rect(cw - dx, ch - dy, dx, dy));
}

void drawCenter(Canvas& c, const ImagePtr& image, Size fix, Size canvas) {
    const Size i = image->size();
    const CGFloat k = ninePatchScale(canvas, i);
    const CGFloat dx = fix.width * k, dy = fix.height * k;
    // The middle stretches both ways and reaches one point under its neighbours on each side. If
    // the margins use up the whole base, the source is empty and drawCrop skips it.
    c.drawCrop(image, Rect(fix.width, fix.height, i.width - 2 * fix.width, i.height - 2 * fix.height),
               Rect(dx - 1, dy - 1, canvas.width - 2 * dx + 2, canvas.height - 2 * dy + 2));
}

// A strip of n whole pattern tiles side by side (horizontal) or stacked, at the tiles' own size.
ImagePtr patternStrip(const ImagePtr& pattern, int n, bool horizontal) {
    // Zero tiles is a normal case on a short side; the null result makes Canvas::draw do nothing.
    if (!pattern || n <= 0) return nullptr;
    auto bitmap = pattern->uprightBitmap();
    if (!bitmap) return nullptr;
    const int pw = bitmap->width(), ph = bitmap->height();
    // Sized in pixels without gaps: three tiles of 20 x 10 make 60 x 10 side by side or 20 x 30
    // stacked. Drawing the strip as one image later keeps seams from opening between tiles.
    auto strip = BitmapContext::create(horizontal ? n * pw : pw, horizontal ? ph : n * ph);
    if (!strip) return nullptr;
    for (int i = 0; i < n; ++i) {
        // y-up: the first stacked tile at the top.
        const Rect tile = horizontal ? Rect(static_cast<CGFloat>(i * pw), 0, static_cast<CGFloat>(pw), static_cast<CGFloat>(ph))
                                     : Rect(0, static_cast<CGFloat>((n - 1 - i) * ph), static_cast<CGFloat>(pw), static_cast<CGFloat>(ph));
        strip->drawImage(tile, *bitmap);
    }
    return Image::imageWithCGImage(strip->makeImage(), pattern->scale());
}

// The pattern strips along the four sides (side: 0 top, 1 bottom, 2 left, 3 right).
void drawPatternSide(Canvas& c, const ImagePtr& pattern, int side, Size fix, Size canvas, Size imageSize) {
    if (!pattern) return;
    // The factor comes from the base image, not from the pattern, so the tiles scale like the
    // corners they meet.
    const CGFloat k = ninePatchScale(canvas, imageSize);
    const Size p = pattern->size();
    const CGFloat pw = p.width * k, ph = p.height * k;
    const CGFloat cw = canvas.width, ch = canvas.height;
    if (side <= 1) {
        if (pw <= 0) return;
        const CGFloat dx = fix.width * k;
        // A strip thicker than 30 points whose fraction is below one half is thickened by 0.2.
        // With ph = 31.25 the top strip grows inward to 31.45 and still ends at the canvas edge,
        // while the bottom strip starts 0.2 below the canvas and keeps its inner edge.
        const CGFloat e = (ph > 30 && ph - std::floor(ph) < 0.5f) ? 0.2f : 0.0f;
        // Only whole tiles are used and the strip is then stretched over the remainder. With cw =
        // 640, dx = 75 and pw = 40, 490 / 40 gives 12 tiles, and their 480 points are drawn 492
        // wide.
        const int n = static_cast<int>((cw - 2 * dx) / pw);
        auto strip = patternStrip(pattern, n, true);
        const CGFloat y = side == 0 ? ch - ph - e : -e;
        c.draw(strip, Rect(dx - 1, y, cw - 2 * dx + 2, ph + e));
    } else {
        if (ph <= 0) return;
        const CGFloat dy = fix.height * k;
        // Same rounding down as for the horizontal sides: ch = 480, dy = 75 and ph = 40 give 8
        // tiles, stretched over 332 points.
        const int n = static_cast<int>((ch - 2 * dy) / ph);
        auto strip = patternStrip(pattern, n, false);
        const CGFloat x = side == 2 ? 0 : cw - pw;
        c.draw(strip, Rect(x, dy - 1, pw, ch - 2 * dy + 2));
    }
}

// Each sticker at each of its anchors, scaled by q, inside the canvas.
void drawStickers(Canvas& c, const SPXCamFrameV4& frame, bool thumbnail, const SourceImages& images, Size imageSize,
                  Size frameSize) {
    if (!frame.stickerList) return;
    CGFloat q = 1;
    const CGFloat fw = frameSize.width, fh = frameSize.height;
    // q is how much more one axis was shrunk than the other, so stickers shrink along with the
    // frame. A 640 x 640 base and a 400 x 300 frame give 0.625 / 0.46875 = 1.33, and a 120 point
    // sticker is drawn at 90. Square frames and empty base sizes keep q at 1.
    if (imageSize.width > 0 && imageSize.height > 0) {
        if (fw > fh) q = (fw / imageSize.width) / (fh / imageSize.height);
        else if (fw < fh) q = (fh / imageSize.height) / (fw / imageSize.width);
    }
    // Stickers have to lie over the frame, so they must not inherit a blend mode that keeps
    // earlier pixels in front.
    c.context().setBlendMode(BlendMode::Normal);
    for (const auto& sticker : *frame.stickerList) {
        if (!sticker || !sticker->positions) continue;
        // The thumbnail flag selects the URL and with it the map key, so it has to match the set
        // of parts that was loaded. A sticker without an image is skipped and the rest are still
        // drawn.
        auto image = lookUp(images, frame.stickerURL(sticker->name.value_or(""), thumbnail));
        if (!image) continue;
        const Size size(image->size().width / q, image->size().height / q);
        for (int position : *sticker->positions) {
            const Rect rect = SPXImageFrameHelper::getStickerPositionRect_stickerSize_imageSize(position, size, c.size());
            c.draw(image, rect);
        }
    }
}

}  // namespace

// ---- Composer ----

std::string SPXImageFrameHelper::keyForURL(const URL& url) { return url.lastPathComponent(); }

// Decides which artwork variant is loaded. A 600 x 500 photo, ratio 1.2, stays Original for an
// attach frame (limit 1.3) but becomes Horizontal for a stretch or nine-patch frame (limit 1.142).
// Other rendering types keep the caller's ratio.
int SPXImageFrameHelper::getConvertedFrameRatio_size_originalRatio(const SPXCamFrameV4& frame, Size size, int originalRatio) {
    float threshold = 0;
    if (frame.renderingType == SPXFrameRenderingTypeAttach) threshold = 1.3f;
    else if (frame.renderingType == SPXFrameRenderingTypeStretch || frame.renderingType == SPXFrameRenderingTypeNinePatch)
        threshold = 1.142f;
    else return originalRatio;
    const float w = size.width, h = size.height;
    if (w > h && w / h >= threshold) return SPXFrameImageRatioHorizontal;
    if (h > w && h / w >= threshold) return SPXFrameImageRatioVertical;
    return SPXFrameImageRatioOriginal;
}

// The origin is at the bottom left, so top positions use bh - h and bottom ones 0. A 90 x 90
// sticker at RT in a 640 x 480 box gets (550, 390, 90, 90).
SPXImageFrameHelper::Rect SPXImageFrameHelper::getStickerPositionRect_stickerSize_imageSize(int position, Size s, Size box) {
    const CGFloat w = s.width, h = s.height, bw = box.width, bh = box.height;
    switch (position) {
        case SPXFrameStickerPositionLT: return Rect(0, bh - h, w, h);
        case SPXFrameStickerPositionLC: return Rect(0, (bh - h) / 2, w, h);
        case SPXFrameStickerPositionLB: return Rect(0, 0, w, h);
        case SPXFrameStickerPositionRT: return Rect(bw - w, bh - h, w, h);
        case SPXFrameStickerPositionRC: return Rect(bw - w, (bh - h) / 2, w, h);
        case SPXFrameStickerPositionRB: return Rect(bw - w, 0, w, h);
        case SPXFrameStickerPositionTC: return Rect((bw - w) / 2, bh - h, w, h);
        case SPXFrameStickerPositionBC: return Rect((bw - w) / 2, 0, w, h);
        case SPXFrameStickerPositionCC: return Rect((bw - w) / 2, (bh - h) / 2, w, h);
        // An unknown position yields an empty rectangle, which Canvas::draw ignores.
        default: return Rect(0, 0, 0, 0);
    }
}

// Expects the base under the frame's name and the parts under the last path component of their
// URLs. A missing part is left out of the drawing, whereas a missing base gives null.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameImageWithCamFrame_sizeType_frameSize_sourceImages(
    const SPXCamFrameV4& frame, int sizeType, Size frameSize, const SourceImages& sourceImages) const {
    const CGFloat fw = frameSize.width, fh = frameSize.height;
    // Rejects zero, negative, infinite and NaN sizes up front, since the code below divides by
    // both sides and converts the results to pixel counts.
    if (!std::isfinite(fw) || !std::isfinite(fh) || fw <= 0 || fh <= 0) {
        platform::foundation::log("SPXImageFrameHelper: no overlay for frame size " + std::to_string(fw) + " x " + std::to_string(fh));
        return nullptr;
    }
    const auto baseFound = sourceImages.find(frame.name.value_or(""));
    const ImagePtr base = baseFound == sourceImages.end() ? nullptr : baseFound->second;
    if (!base) return nullptr;
    const int type = frame.renderingType;
    // Types outside this range return the base as it is. A new rendering type must fall inside the
    // range to reach the switch.
    if (type < SPXFrameRenderingTypeStretch || type > SPXFrameRenderingTypeNinePatchAndPattern) return base;

    const bool thumbnail = sizeType != 1;
    const Size baseSize = base->size();
    // The scale is used as a factor and as a divisor below, so a value that is not positive is
    // replaced by 1.
    const CGFloat s = base->scale() > 0 ? base->scale() : 1;
    if (baseSize.width <= 0 || baseSize.height <= 0) return nullptr;

    switch (type) {
        case SPXFrameRenderingTypeStretch: {
            Canvas c(aspectCanvas(baseSize, frameSize), s);
            if (!c) return nullptr;
            // The whole base is squeezed into the new aspect ratio, borders included; the
            // nine-patch types exist beside this to keep corners undistorted.
            c.draw(base, Rect(Point(0, 0), c.size()));
            drawStickers(c, frame, thumbnail, sourceImages, baseSize, frameSize);
            return c.finish();
        }
        case SPXFrameRenderingTypeNinePatch: {
            Canvas c(aspectCanvas(baseSize, frameSize), s);
            if (!c) return nullptr;
            const CGFloat factor = thumbnail ? kThumbnailFactor : 1.0f;
            // The left margin serves both vertical borders and the top margin both horizontal
            // ones.
            const Size fix(frame.stretchMargin.leftMargin * factor, frame.stretchMargin.topMargin * factor);
            auto& ctx = c.context();
            // Saving the state confines the interpolation and blend settings to the patches, so
            // the stickers are drawn without them.
            ctx.saveGState();
            ctx.setInterpolationQuality(InterpolationQuality::High);
            // DestinationAtop keeps pixels already drawn in front of later ones where both are
            // opaque. The order therefore matters: in the overlaps, edges win over corners and the
            // centre.
            ctx.setBlendMode(BlendMode::DestinationAtop);
            draw4Edges(c, base, fix, c.size());
            draw4Corners(c, base, fix, c.size());
            drawCenter(c, base, fix, c.size());
            ctx.restoreGState();
            drawStickers(c, frame, thumbnail, sourceImages, baseSize, frameSize);
            return c.finish();
        }
        case SPXFrameRenderingTypeAttach: {
            const CGFloat bw = baseSize.width, bh = baseSize.height;
            // Chooses the variant whose side parts are looked up. The limit of 1.3 has to agree
            // with getConvertedFrameRatio_size_originalRatio, or the lookup would ask for parts
            // that were not loaded.
            int attachRatio = SPXFrameImageRatioOriginal;
            if (fw > fh) attachRatio = fw / fh >= 1.3f ? SPXFrameImageRatioHorizontal : SPXFrameImageRatioOriginal;
            else if (fw < fh) attachRatio = fh / fw >= 1.3f ? SPXFrameImageRatioVertical : SPXFrameImageRatioOriginal;
            Size canvas(bw, bh);
            // Here the canvas grows around an unscaled base: 640 x 640 for a 400 x 300 frame gives
            // floor(853.33) = 853 x 640.
            if (fw > fh) canvas = Size(std::floor(bh * fw / fh), bh);
            else if (fw < fh) canvas = Size(bw, std::floor(bw * fh / fw));
            Canvas c(canvas, s);
            if (!c) return nullptr;
            if (fw == fh) {
                c.draw(base, Rect(0, 0, bw, bh));
            } else if (fw > fh) {
                // Width to fill on each side of the centred base: (853 - 640) / 2 = 106.5.
                const CGFloat m = std::fabs(canvas.width - bw) / 2;
                auto left = lookUp(sourceImages, frame.attachURL("left", attachRatio, thumbnail));
                auto right = lookUp(sourceImages, frame.attachURL("right", attachRatio, thumbnail));
                if (left) {
                    const Size l = left->size();
                    // Takes the right end of the left part, the end that meets the base: with a
                    // width of 200 and m = 106.5 the cut starts at 93.5. The extra half point lies
                    // under the base, which is drawn next, and closes the seam.
                    c.drawCrop(left, Rect(l.width - m, 0, m, l.height), Rect(0, 0, m + 0.5f, l.height));
                }
                c.draw(base, Rect(m, 0, bw + 0.5f, bh));
                if (right) {
                    const Size r = right->size();
                    // Drawn after the base so that it covers the base's extra half point.
                    c.drawCrop(right, Rect(0, 0, m, r.height), Rect(m + bw, 0, m, r.height));
                }
            } else {
                // The same scheme turned upright: the bottom part gives its upper m points and the
                // top part its lower m points, the ends that touch the base. The order bottom,
                // base, top again hides the half-point overlaps.
                const CGFloat m = std::fabs(canvas.height - bh) / 2;
                auto top = lookUp(sourceImages, frame.attachURL("top", attachRatio, thumbnail));
                auto bottom = lookUp(sourceImages, frame.attachURL("bottom", attachRatio, thumbnail));
                if (bottom) {
                    const Size b = bottom->size();
                    c.drawCrop(bottom, Rect(0, 0, b.width, m), Rect(0, 0, b.width, m + 0.5f));
                }
                c.draw(base, Rect(0, m, bw, bh + 0.5f));
                if (top) {
                    const Size t = top->size();
                    c.drawCrop(top, Rect(0, t.height - m, t.width, m), Rect(0, canvas.height - m, t.width, m));
                }
            }
            drawStickers(c, frame, thumbnail, sourceImages, baseSize, frameSize);
            return c.finish();
        }
        case SPXFrameRenderingTypePatternAndMasking: {
            // The canvas comes from a fixed pixel size and not from the base, which is only a tile
            // in this type. At scale 2 an original measures 640 / 2 = 320 points.
            const CGFloat side = (thumbnail ? 130.0f : 640.0f) / s;
            const CGFloat factor = thumbnail ? kThumbnailFactor : 1.0f;
            CGFloat l = frame.rectMaskMargin.leftMargin * factor, t = frame.rectMaskMargin.topMargin * factor;
            CGFloat r = frame.rectMaskMargin.rightMargin * factor, b = frame.rectMaskMargin.bottomMargin * factor;
            // Landscape multiplies by a, which is below 1, and portrait divides by a, which is
            // above 1, so margins shrink in both cases. At scale 1, a 200 x 400 frame has a = 2,
            // its canvas is 320 x 640 and a margin of 40 becomes 20.
            const CGFloat a = fh / fw;
            Size canvas(side, side);
            Size tile = baseSize;
            if (fw > fh) {
                canvas = Size(side, std::floor(side * a));
                l *= a, t *= a, r *= a, b *= a;
            } else if (fw < fh) {
                canvas = Size(std::floor(side / a), side);
                l /= a, t /= a, r /= a, b /= a;
            }
            // The tile shrinks with the margins, except when the base already has the canvas size
            // and covers it as a single tile.
            if (!(baseSize.width == canvas.width && baseSize.height == canvas.height)) {
                if (fw > fh) tile = Size(baseSize.width * a, baseSize.height * a);
                else if (fw < fh) tile = Size(baseSize.width / a, baseSize.height / a);
            }
            Canvas c(canvas, s);
            if (!c) return nullptr;
            auto& ctx = c.context();
            ctx.saveGState();
            // Under the even-odd rule the inner rectangle is enclosed twice and drops out, leaving
            // a ring for the pattern. A 640 x 480 canvas with margins of 30 keeps (30, 30, 580,
            // 420) transparent.
            ctx.beginPath();
            ctx.addRect(Rect(0, 0, canvas.width, canvas.height));
            ctx.addRect(Rect(l, b, canvas.width - l - r, canvas.height - t - b));
            ctx.eoClip();
            if (tile.width > 0 && tile.height > 0)
                if (auto bitmap = base->uprightBitmap())
                    ctx.drawTiledImage(Rect(0, canvas.height - tile.height, tile.width, tile.height), *bitmap);
            // The clip must be gone before the stickers are drawn, or those reaching into the
            // opening would be cut.
            ctx.restoreGState();
            // Passes the uncut square as the reference size, because the tile's own proportions
            // say nothing about how far the canvas shrank.
            drawStickers(c, frame, thumbnail, sourceImages, Size(side, side), frameSize);
            return c.finish();
        }
        case SPXFrameRenderingTypeNinePatchAndPattern: {
            Canvas c(aspectCanvas(baseSize, frameSize), s);
            if (!c) return nullptr;
            const CGFloat factor = thumbnail ? kThumbnailFactor : 1.0f;
            const Size fix(frame.stretchMargin.leftMargin * factor, frame.stretchMargin.topMargin * factor);
            auto& ctx = c.context();
            ctx.saveGState();
            ctx.setInterpolationQuality(InterpolationQuality::High);
            ctx.setAllowsAntialiasing(true);
            ctx.setShouldAntialias(true);
            ctx.setBlendMode(BlendMode::DestinationAtop);
            // Corners come first and stay in front of the pattern strips under DestinationAtop. In
            // thumbnails they are cut one point larger than the margin the strips use, which
            // widens the overlap. No centre is drawn, so the middle stays transparent.
            draw4Corners(c, base, thumbnail ? Size(fix.width + 1, fix.height + 1) : fix, c.size());
            // The order must match the side numbers drawPatternSide expects.
            const char* sides[] = {"top", "bottom", "left", "right"};
            for (int i = 0; i < 4; ++i)
                drawPatternSide(c, lookUp(sourceImages, frame.patternURL(sides[i], thumbnail)), i, fix, c.size(), baseSize);
            ctx.restoreGState();
            drawStickers(c, frame, thumbnail, sourceImages, baseSize, frameSize);
            return c.finish();
        }
        default: return base;
    }
}

// ---- Loader ----

SPXImageFrameHelper::SPXImageFrameHelper()
    : dQueue_(platform::dispatch::DispatchQueue::createSerial("frame_queue")),
      exeSignal_(std::make_shared<platform::dispatch::DispatchSemaphore>(kThumbnailLoadSlots)) {
    // The parts' cache folder must exist before the first download is written into it.
    TQDiskCache::sharedDiskCache()->addScope(std::string(kDiskCacheScope));
}

SPXImageFrameHelper::~SPXImageFrameHelper() = default;

// Encoding to JPEG forces the pixels to be read, so an image that exists but cannot be rendered is
// caught. It costs a full encode per call.
bool SPXImageFrameHelper::isValidImage(const ImagePtr& image) {
    return image && platform::graphics::imageJPEGRepresentation(*image, 1.0f).has_value();
}

SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::diskImage(const URL& url) const {
    return TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, std::string(kDiskCacheScope));
}

// Blocks the calling thread until the answer arrives, so it belongs on a background queue. Failed
// answers get a second attempt before null is returned.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::requestFrameImageForURL(const URL& url) {
    platform::net::URLRequest request(url);
    request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
    request.setHTTPShouldUsePipelining(true);
    // The body must be the announced bytes: no transfer encoding that would change its length.
    request.setValue_forHTTPHeaderField("identity", "Accept-Encoding");
    for (int attempt = 0; attempt < 2; ++attempt) {
        platform::net::HTTPURLResponse response;
        platform::foundation::Error error;
        auto data = platform::net::URLConnection::sendSynchronousRequest(request, &response, &error);
        if (!data || response.statusCode() >= 400) continue;
        // A body of 900 bytes announced as 1000 is requested again and not stored.
        if (static_cast<std::int64_t>(data->size()) != response.expectedContentLength()) continue;
        // Bytes that are no image (a body cut at a wrong announced length) are refused like a
        // short answer rather than cached, so the cache never holds a broken part.
        auto image = Image::imageWithData(*data);
        if (!image) continue;
        // Stores the received bytes unchanged, in the same scope that diskImage reads, so the next
        // lookup finds them.
        TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(*data, url, std::string(kDiskCacheScope));
        return image;
    }
    return nullptr;
}

SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::imageFromRemote2RetryWithImageURL(const URL& url) {
    // A cached file that fails the check is not used; it is downloaded and stored again under the
    // same URL.
    if (auto cached = diskImage(url); isValidImage(cached)) return cached;
    // Two calls with two attempts each make at most four requests for one part.
    for (int call = 0; call < 2; ++call)
        if (auto image = requestFrameImageForURL(url); isValidImage(image)) return image;
    return nullptr;
}

// All or nothing: when the base or one listed part cannot be loaded the result is null, so a
// half-complete overlay is not handed on to the thumbnail cache.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::composeFromParts(const SPXCamFrameV4& frame, int ratio, Size size,
                                                                    bool thumbnail, Source source) {
    if (!frame.name) return nullptr;
    // The converted ratio is settled once and used for the base and the parts alike, so the
    // artwork fits together.
    const int cr = getConvertedFrameRatio_size_originalRatio(frame, size, ratio);
    // Thumbnails read from disk need only decode; everything else must be a valid part.
    auto fetch = [&](const URL& url) -> ImagePtr {
        // The remote source also looks on disk first and downloads only what is missing there.
        if (source == Source::Remote) return imageFromRemote2RetryWithImageURL(url);
        auto image = diskImage(url);
        if (thumbnail) return image;
        return isValidImage(image) ? image : nullptr;
    };
    const auto baseURL = thumbnail ? frame.thumbnailURL(cr) : frame.originalURL(cr);
    if (!baseURL) return nullptr;
    auto base = fetch(*baseURL);
    // The quarter turn swaps the base's sides and must come before composing, because the composer
    // derives the canvas from the base size. The other parts are not turned.
    if (base && frame.type == SPXFrameTypeBoth && cr == SPXFrameImageRatioVertical)
        base = UIImageSPXAdditions::rotate(base, static_cast<CGFloat>(M_PI / 2));
    if (!base) return nullptr;
    SourceImages images;
    images[*frame.name] = base;
    const auto parts = thumbnail ? frame.frameSupportingThumbImageUrls_size(cr, size.width, size.height)
                                 : frame.frameSupportingOriginalImageUrls_size(cr, size.width, size.height);
    for (const auto& url : parts) {
        auto part = fetch(url);
        if (!part) return nullptr;
        // Keys are file names without their folders, so the parts of one frame need distinct names
        // or the later one replaces the earlier.
        images[keyForURL(url)] = part;
    }
    return getFrameImageWithCamFrame_sizeType_frameSize_sourceImages(frame, thumbnail ? 0 : 1, size, images);
}

SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameOriginalImagesFromCache_ratio_size(const SPXCamFrameV4& frame,
                                                                                              int ratio, Size size) {
    return composeFromParts(frame, ratio, size, false, Source::Cache);
}

SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameOriginalImagesFromRemote_ratio_size(const SPXCamFrameV4& frame,
                                                                                               int ratio, Size size) {
    return composeFromParts(frame, ratio, size, false, Source::Remote);
}

// Ratio and size are ignored: the map holds one thumbnail per frame name, whatever size it was
// made for. When the size changes, removeAllFrameThumbs has to run before this can give a fitting
// image.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameThumbImagesFromCache_ratio_size(const SPXCamFrameV4& frame, int,
                                                                                           Size) const {
    std::lock_guard lock(thumbsLock_);
    const auto found = frameThumbsCache_.find(frame.name.value_or(""));
    return found == frameThumbsCache_.end() ? nullptr : found->second;
}

// Reads and composes on the calling thread. Success replaces the frame's memory entry, while a
// failure leaves an existing one in place.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameThumbImagesFromDisk_ratio_size(const SPXCamFrameV4& frame, int ratio,
                                                                                          Size size) {
    auto image = composeFromParts(frame, ratio, size, true, Source::Cache);
    if (image && frame.name) setFrameThumb(*frame.name, image);
    return image;
}

// May wait for several downloads in a row, so it must stay off the main thread.
SPXImageFrameHelper::ImagePtr SPXImageFrameHelper::getFrameThumbImagesFromRemote_ratio_size(const SPXCamFrameV4& frame,
                                                                                            int ratio, Size size) {
    auto image = composeFromParts(frame, ratio, size, true, Source::Remote);
    if (image && frame.name) setFrameThumb(*frame.name, image);
    return image;
}

void SPXImageFrameHelper::applyFrameThumbnailImage_ratio_size_completion(const std::shared_ptr<SPXCamFrameV4>& frame, int ratio,
                                                                        Size size, Completion completion) {
    if (!frame) {
        // Even without a frame the completion arrives later on the main queue, so callers see the
        // same order of events in both cases.
        if (completion) platform::dispatch::DispatchQueue::main()->async([completion] { completion(nullptr); });
        return;
    }
    // The strong reference keeps the helper alive until the queued work has finished.
    auto self = std::static_pointer_cast<SPXImageFrameHelper>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([self, frame, ratio, size, completion] {
        // The disk is tried before queueing for a slot, so thumbnails already downloaded do not
        // wait behind slow requests.
        if (auto image = self->getFrameThumbImagesFromDisk_ratio_size(*frame, ratio, size)) {
            platform::dispatch::DispatchQueue::main()->async([completion, image] {
                if (completion) completion(image);
            });
            return;
        }
        auto signal = self->exeSignal_;
        // Waiting on the serial queue blocks one thread however many requests are pending, and
        // serves them in order. The load itself moves to the global queue, so up to
        // kThumbnailLoadSlots run side by side.
        self->dQueue_->async([self, frame, ratio, size, completion, signal] {
            (void)signal->wait(platform::dispatch::DispatchSemaphore::kForever);
            platform::dispatch::DispatchQueue::global()->async([self, frame, ratio, size, completion, signal] {
                // Another request may have stored the same parts during the wait, so the disk is
                // asked again before the network.
                auto image = self->getFrameThumbImagesFromDisk_ratio_size(*frame, ratio, size);
                if (!image) image = self->getFrameThumbImagesFromRemote_ratio_size(*frame, ratio, size);
                platform::dispatch::DispatchQueue::main()->async([completion, image, signal] {
                    if (completion) completion(image);
                    // Releases the slot after delivery, for a failed load as well. Each path past
                    // the wait has to reach this signal, or the slot is lost for good.
                    signal->signal();
                });
            });
        });
    });
}

void SPXImageFrameHelper::cachePreLoadWithRatio_size(int ratio, Size size) {
    auto self = std::static_pointer_cast<SPXImageFrameHelper>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([self, ratio, size] {
        // The frames are copied under the catalogue's frame lock, then composed without it.
        std::vector<std::shared_ptr<SPXCamFrameV4>> frames;
        {
            auto store = SPXPostDecoList::sharedObject();
            // Copying shared pointers keeps the frames alive after the lock is released, so slow
            // disk reads do not hold up other users of the catalogue.
            std::lock_guard<std::recursive_mutex> guard(store->frameDataLock());
            for (const auto& category : store->frameCategoryArray()) {
                if (!category) continue;
                for (const auto& section : category->sectionList)
                    if (section && section->frameList) frames.insert(frames.end(), section->frameList->begin(), section->frameList->end());
            }
        }
        for (const auto& frame : frames) {
            // Stretch frames are not preloaded.
            if (!frame || frame->renderingType == SPXFrameRenderingTypeStretch) continue;
            // Frames with a thumbnail in memory are skipped. The rest are read from disk only, so
            // preloading causes no downloads, and a frame with missing parts is simply passed
            // over.
            if (self->getFrameThumbImagesFromCache_ratio_size(*frame, ratio, size)) continue;
            self->getFrameThumbImagesFromDisk_ratio_size(*frame, ratio, size);
        }
    });
}

// Loads already under way are not stopped and may add their thumbnails after the clearing.
void SPXImageFrameHelper::removeAllFrameThumbs() {
    std::lock_guard lock(thumbsLock_);
    frameThumbsCache_.clear();
}

std::size_t SPXImageFrameHelper::frameThumbsCount() const {
    std::lock_guard lock(thumbsLock_);
    return frameThumbsCache_.size();
}

void SPXImageFrameHelper::setFrameThumb(const std::string& name, const ImagePtr& image) {
    std::lock_guard lock(thumbsLock_);
    // A null image removes the entry instead of storing null, so a name found in the map has an
    // image.
    if (image) frameThumbsCache_[name] = image;
    else frameThumbsCache_.erase(name);
}
