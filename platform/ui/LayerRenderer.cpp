#include "platform/ui/LayerRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/ResampledImageCache.h"
#include "platform/ui/Homography.h"
#include "platform/ui/LayerDrawingCache.h"
#include "platform/ui/LayerRasterCache.h"

namespace platform::ui {

using graphics::AffineTransform;
using graphics::Bitmap;
using graphics::BitmapContext;
using graphics::Path;

namespace {

constexpr int kMaxDepth = 512;
// Offscreen pictures of projected sublayers are limited to this many pixels a side.
constexpr double kMaxProjectedSide = 4096;

// Restores the context's graphics state when it goes out of scope.
class GStateScope {
public:
    explicit GStateScope(BitmapContext& context) : context_(context) { context_.saveGState(); }
    ~GStateScope() { context_.restoreGState(); }
    GStateScope(const GStateScope&) = delete;
    GStateScope& operator=(const GStateScope&) = delete;

private:
    BitmapContext& context_;
};

bool finiteRect(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

bool drawableBounds(const Rect& r) { return finiteRect(r) && !r.isEmpty(); }

bool visibleColor(const std::optional<Color>& c) { return c && (c->isPattern() || c->alpha() > 0); }

using Projective = Homography;

std::array<Point, 4> cornersOf(const Rect& r) {
    return {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()},
            Point{r.minX(), r.maxY()}};
}

Rect boxOf(const std::array<Point, 4>& c) {
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Point p : c) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Rect::infinite();
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect mapRect(const Rect& r, const AffineTransform& t) {
    if (r.isInfinite()) return r;
    std::array<Point, 4> c = cornersOf(r);
    for (Point& p : c) p = t.apply(p);
    return boxOf(c);
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.isNull() || a.isEmpty()) return b;
    if (b.isNull() || b.isEmpty()) return a;
    return a.unionWith(b);
}

// Sizes of three box blurs whose sum approximates a Gaussian of sigma.
std::array<int, 3> boxesForGauss(double sigma) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double mIdeal = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One box blur of radius r along rows (horizontal) of a w x h plane.
void boxBlurRows(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r) {
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const float* in = &src[static_cast<std::size_t>(y) * w];
        float* out = &dst[static_cast<std::size_t>(y) * w];
        float acc = 0;
        for (int x = -r; x <= r; ++x) acc += (x >= 0 && x < w) ? in[x] : 0;
        for (int x = 0; x < w; ++x) {
            out[x] = acc * scale;
            int add = x + r + 1, sub = x - r;
            acc += (add < w ? in[add] : 0) - (sub >= 0 ? in[sub] : 0);
        }
    }
}

void transpose(const std::vector<float>& src, std::vector<float>& dst, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dst[static_cast<std::size_t>(x) * h + y] = src[static_cast<std::size_t>(y) * w + x];
}

void gaussianBlur(std::vector<float>& plane, int w, int h, double sigma) {
    if (!(sigma > 0.3)) return;
    std::vector<float> tmp(plane.size());
    for (int box : boxesForGauss(sigma)) {
        int r = (box - 1) / 2;
        if (r <= 0) continue;
        boxBlurRows(plane, tmp, w, h, r);
        transpose(tmp, plane, w, h);
        boxBlurRows(plane, tmp, h, w, r);
        transpose(tmp, plane, h, w);
    }
}

// A finished shadow: the blurred, coloured bitmap cut to the part that holds paint (with a
// transparent border, so that a placement between pixels samples the same values), and where
// that part lies in the whole shadow picture.
struct ShadowPicture {
    std::shared_ptr<Bitmap> bitmap;  // nullptr when the shadow holds no paint
    int left = 0, top = 0;           // of the cut part in the whole picture, rows from the top
    int width = 0, height = 0;       // of the whole picture

    // The bitmap with a rectangle of its pixels (x, y from the top left, width, height) made
    // clear, kept for the last rectangle asked: a shadow under opaque drawing is laid over in one
    // draw, and Pixman passes over clear pixels without blending them.
    std::shared_ptr<const Bitmap> withClearRect(int x, int y, int w, int h) const {
        std::lock_guard<std::mutex> guard(holedLock_);
        if (holed_ && holedRect_ == std::array<int, 4>{x, y, w, h}) return holed_;
        std::vector<std::uint8_t> pixels = bitmap->copyData();
        const std::size_t stride = static_cast<std::size_t>(bitmap->width()) * 4;
        for (int row = y; row < y + h; ++row)
            std::memset(&pixels[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * 4], 0,
                        static_cast<std::size_t>(w) * 4);
        holed_ = Bitmap::create(bitmap->width(), bitmap->height(), Bitmap::Format::ARGB32, std::move(pixels));
        holedRect_ = {x, y, w, h};
        return holed_;
    }

    // The cut part's rectangle for the whole picture drawn at whole (y up, as device space).
    Rect partOf(const Rect& whole) const {
        const CGFloat sx = whole.width() / static_cast<CGFloat>(width), sy = whole.height() / static_cast<CGFloat>(height);
        const CGFloat bw = static_cast<CGFloat>(bitmap->width()), bh = static_cast<CGFloat>(bitmap->height());
        return Rect(whole.minX() + static_cast<CGFloat>(left) * sx,
                    whole.maxY() - (static_cast<CGFloat>(top) + bh) * sy, bw * sx, bh * sy);
    }

private:
    mutable std::mutex holedLock_;
    mutable std::shared_ptr<const Bitmap> holed_;
    mutable std::array<int, 4> holedRect_{};
};

// The blurred, coloured shadow of an alpha picture (margin pixels larger on each side).
std::shared_ptr<const ShadowPicture> makeShadow(const Bitmap& alphaSource, int margin, double sigma, const Color& color,
                                                float opacity) {
    const int w = alphaSource.width() + 2 * margin, h = alphaSource.height() + 2 * margin;
    std::vector<float> plane(static_cast<std::size_t>(w) * h, 0.0f);
    for (int y = 0; y < alphaSource.height(); ++y)
        for (int x = 0; x < alphaSource.width(); ++x)
            plane[static_cast<std::size_t>(y + margin) * w + x + margin] =
                static_cast<float>(alphaSource.pixelAt(x, y) >> 24) / 255.0f;
    gaussianBlur(plane, w, h, sigma);

    const double alpha = std::clamp<double>(color.alpha() * opacity, 0, 1);
    const double r = color.red(), g = color.green(), b = color.blue();
    // Every value here is at least 0, where adding a half and truncating rounds as lround does.
    const auto round = [](double v) { return static_cast<std::uint8_t>(v + 0.5); };
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            double a = std::clamp<double>(plane[i], 0, 1) * alpha;
            pixels[i * 4 + 0] = round(b * a * 255);
            pixels[i * 4 + 1] = round(g * a * 255);
            pixels[i * 4 + 2] = round(r * a * 255);
            pixels[i * 4 + 3] = round(a * 255);
            if (pixels[i * 4 + 0] | pixels[i * 4 + 1] | pixels[i * 4 + 2] | pixels[i * 4 + 3]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    auto shadow = std::make_shared<ShadowPicture>();
    shadow->width = w;
    shadow->height = h;
    if (maxX < 0) return shadow;
    // Most of a blurred outline's picture is the room left for the blur: only the painted part
    // (and two clear pixels around it) is kept and laid over on each draw.
    constexpr int kBorder = 2;
    const int x0 = std::max(0, minX - kBorder), y0 = std::max(0, minY - kBorder);
    const int x1 = std::min(w, maxX + 1 + kBorder), y1 = std::min(h, maxY + 1 + kBorder);
    if (x0 == 0 && y0 == 0 && x1 == w && y1 == h) {
        shadow->bitmap = Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(pixels));
    } else {
        const int cw = x1 - x0, ch = y1 - y0;
        std::vector<std::uint8_t> part(static_cast<std::size_t>(cw) * ch * 4);
        for (int y = 0; y < ch; ++y)
            std::memcpy(&part[static_cast<std::size_t>(y) * cw * 4], &pixels[(static_cast<std::size_t>(y + y0) * w + x0) * 4],
                        static_cast<std::size_t>(cw) * 4);
        shadow->bitmap = Bitmap::create(cw, ch, Bitmap::Format::ARGB32, std::move(part));
        shadow->left = x0;
        shadow->top = y0;
    }
    return shadow->bitmap ? shadow : nullptr;
}

// Shadows drawn again and again (a table's thumbnails, each frame of a scroll) are blurred once: a
// small most-recently-used cache of finished shadows by what makes them. Any thread.
template <class Key>
class ShadowCache {
public:
    template <class Make>
    std::shared_ptr<const ShadowPicture> find(const Key& key, Make make) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->first == key) {
                    entries_.splice(entries_.begin(), entries_, it);
                    return entries_.front().second;
                }
        }
        std::shared_ptr<const ShadowPicture> made = make();
        if (!made) return nullptr;
        std::lock_guard<std::mutex> guard(lock_);
        entries_.emplace_front(key, made);
        if (entries_.size() > kCapacity) entries_.pop_back();
        return made;
    }

private:
    static constexpr std::size_t kCapacity = 64;
    std::mutex lock_;
    std::list<std::pair<Key, std::shared_ptr<const ShadowPicture>>> entries_;
};

// The look of a shadow: blur, colour and opacity.
struct ShadowLook {
    double sigma;
    CGFloat red, green, blue, alpha;
    float opacity;
    bool operator==(const ShadowLook&) const = default;
};

// An alpha picture's shadow, by the picture's bytes.
struct AlphaShadowKey {
    std::uint64_t hash;
    int width, height, margin;
    ShadowLook look;
    bool operator==(const AlphaShadowKey&) const = default;
};

// A path's shadow, by the path and where it lands in device pixels.
struct PathShadowKey {
    std::vector<graphics::PathElement> elements;
    double a, b, c, d, tx, ty;  // the path's transform into the alpha picture
    int width, height;
    ShadowLook look;
    bool operator==(const PathShadowKey&) const = default;
};

std::uint64_t alphaHash(const Bitmap& bitmap) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the alpha bytes
    const std::uint8_t* data = bitmap.data();
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * bitmap.bytesPerRow();
        for (int x = 0; x < bitmap.width(); ++x) hash = (hash ^ row[static_cast<std::size_t>(x) * 4 + 3]) * 1099511628211ull;
    }
    return hash;
}

ShadowCache<AlphaShadowKey>& alphaShadowCache() {
    static ShadowCache<AlphaShadowKey> cache;
    return cache;
}

ShadowCache<PathShadowKey>& pathShadowCache() {
    static ShadowCache<PathShadowKey> cache;
    return cache;
}

int shadowMargin(double sigma) { return static_cast<int>(std::ceil(3 * sigma)) + 1; }

// Draws, in the context's device space, the shadow of an alpha picture placed at deviceRect:
// the alpha blurred by sigma device pixels, offset, in the colour at the given opacity.
void drawAlphaShadow(BitmapContext& context, const Bitmap& alphaSource, const Rect& deviceRect, graphics::Size offset,
                     double sigma, const Color& color, float opacity) {
    const int margin = shadowMargin(sigma);
    const int w = alphaSource.width() + 2 * margin, h = alphaSource.height() + 2 * margin;
    if (!Bitmap::isAcceptableSize(w, h)) return;
    const AlphaShadowKey key{alphaHash(alphaSource), alphaSource.width(), alphaSource.height(), margin,
                             ShadowLook{sigma, color.red(), color.green(), color.blue(), color.alpha(), opacity}};
    std::shared_ptr<const ShadowPicture> shadow =
        alphaShadowCache().find(key, [&] { return makeShadow(alphaSource, margin, sigma, color, opacity); });
    if (!shadow || !shadow->bitmap) return;
    const Rect whole(deviceRect.origin.x - margin + offset.width, deviceRect.origin.y - margin + offset.height,
                     static_cast<CGFloat>(w), static_cast<CGFloat>(h));
    context.drawImage(shadow->partOf(whole), *shadow->bitmap);
}

bool opaqueColor(const std::optional<Color>& c) { return c && !c->isPattern() && c->alpha() >= 1; }

// The largest rectangle, in the node's bounds space, that the node's drawing surely paints fully
// opaque: an opaque background or own drawing without rounded corners, or such a rectangle of a
// sublayer placed without a turn (a few levels down); null when none is known.
Rect opaqueArea(const RenderSnapshot::Node& node, int depth) {
    const Layer& layer = *node.layer;
    if (layer.isHidden() || layer.opacity() < 1 || node.mask) return Rect::null();
    const Rect bounds = layer.bounds().standardized();
    if (!drawableBounds(bounds)) return Rect::null();
    const bool square = !(layer.cornerRadius() > 0);
    Rect best = Rect::null();
    const auto consider = [&best](const Rect& r) {
        if (r.isNull() || r.isEmpty()) return;
        if (best.isNull() || r.width() * r.height() > best.width() * best.height()) best = r;
    };
    if (square && (opaqueColor(layer.backgroundColor()) || (layer.drawsOpaqueBounds() && layer.drawsContent())))
        consider(bounds);
    if (depth >= 3 || (layer.masksToBounds() && !square)) return best;
    for (const RenderSnapshot::Node& child : node.sublayers) {
        const Transform3D placement = child.layer->transformInSuperlayer(layer.sublayerTransform(), layer.anchorInBounds());
        if (!placement.isFinite()) continue;
        const Projective p = Projective::from(placement);
        if (!p.isAffine()) continue;
        const AffineTransform t = p.affine();
        if (t.b != 0 || t.c != 0) continue;
        Rect area = opaqueArea(child, depth + 1);
        if (area.isNull()) continue;
        area = mapRect(area, t);
        if (layer.masksToBounds()) area = area.intersection(bounds);
        consider(area);
    }
    return best;
}

// A premultiplied BGRA sample of a bitmap at a fractional pixel position (bilinear, transparent
// outside).
void sampleBilinear(const Bitmap& bitmap, double u, double v, double out[4]) {
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    const std::uint8_t* data = bitmap.data();
    const std::size_t stride = bitmap.bytesPerRow();
    for (int c = 0; c < 4; ++c) out[c] = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            int x = x0 + dx, y = y0 + dy;
            if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) continue;
            double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const std::uint8_t* p = data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
            for (int c = 0; c < 4; ++c) out[c] += weight * p[c];
        }
}

// A rasterized picture cut to the rows and columns that hold paint: most of a shadowed layer's
// picture is the room left for the blur, and laying over fully clear pixels changes nothing. A
// picture without paint is kept whole (there is nothing to cut it to).
LayerRasterCache::Picture paintedPart(std::shared_ptr<Bitmap> picture) {
    const int w = picture->width(), h = picture->height();
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture->data() + picture->bytesPerRow() * static_cast<std::size_t>(y));
        int first = 0;
        while (first < w && row[first] == 0) ++first;
        if (first == w) continue;
        int last = w - 1;
        while (row[last] == 0) --last;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    LayerRasterCache::Picture part;
    if (maxX < 0 || (minX == 0 && minY == 0 && maxX == w - 1 && maxY == h - 1)) {
        part.bitmap = std::move(picture);
        return part;
    }
    part.bitmap = picture->croppedToRect(Rect(static_cast<CGFloat>(minX), static_cast<CGFloat>(minY),
                                              static_cast<CGFloat>(maxX - minX + 1), static_cast<CGFloat>(maxY - minY + 1)));
    if (!part.bitmap) {
        part.bitmap = std::move(picture);
        return part;
    }
    part.left = minX;
    part.top = minY;
    return part;
}

// The context's device space as its user space (undone by the caller's state scope).
void enterDeviceSpace(BitmapContext& context) { context.concatCTM(context.getCTM().inverted()); }

}  // namespace

// ---- Shapes ----

Path LayerRenderer::boundsShape(const Layer& layer) {
    Rect b = layer.bounds().standardized();
    CGFloat r = std::min({layer.cornerRadius(), b.width() / 2, b.height() / 2});
    if (r > 0 && std::isfinite(r)) return Path::withRoundedRect(b, r);
    return Path::withRect(b);
}

Rect LayerRenderer::contentsDestination(const Layer& layer) {
    const Rect b = layer.bounds().standardized();
    const auto& bitmap = layer.contents();
    if (!bitmap) return Rect::null();
    Rect unit = layer.contentsRect().standardized().intersection(Rect(0, 0, 1, 1));
    if (unit.isNull()) return Rect::null();
    const CGFloat scale = layer.contentsScale() > 0 ? layer.contentsScale() : 1;
    const CGFloat nw = unit.width() * static_cast<CGFloat>(bitmap->width()) / scale;
    const CGFloat nh = unit.height() * static_cast<CGFloat>(bitmap->height()) / scale;
    if (!(nw > 0) || !(nh > 0)) return Rect::null();
    auto place = [&](CGFloat w, CGFloat h, CGFloat fx, CGFloat fy) {
        return Rect(b.minX() + (b.width() - w) * fx, b.minY() + (b.height() - h) * fy, w, h);
    };
    switch (layer.contentsGravity()) {
        case ContentsGravity::Resize: return b;
        case ContentsGravity::ResizeAspect: {
            CGFloat s = std::min(b.width() / nw, b.height() / nh);
            return place(nw * s, nh * s, 0.5f, 0.5f);
        }
        case ContentsGravity::ResizeAspectFill: {
            CGFloat s = std::max(b.width() / nw, b.height() / nh);
            return place(nw * s, nh * s, 0.5f, 0.5f);
        }
        case ContentsGravity::Center: return place(nw, nh, 0.5f, 0.5f);
        case ContentsGravity::Top: return place(nw, nh, 0.5f, 0);
        case ContentsGravity::Bottom: return place(nw, nh, 0.5f, 1);
        case ContentsGravity::Left: return place(nw, nh, 0, 0.5f);
        case ContentsGravity::Right: return place(nw, nh, 1, 0.5f);
        case ContentsGravity::TopLeft: return place(nw, nh, 0, 0);
        case ContentsGravity::TopRight: return place(nw, nh, 1, 0);
        case ContentsGravity::BottomLeft: return place(nw, nh, 0, 1);
        case ContentsGravity::BottomRight: return place(nw, nh, 1, 1);
    }
    return b;
}

// ---- Entry ----

void LayerRenderer::drawRoot(BitmapContext& context, const Node& node) {
    LayerRenderer renderer(context);
    GStateScope scope(context);
    renderer.drawNode(context, node, 0);
}

// ---- Extents ----

Rect LayerRenderer::paintedExtent(const Node& node) { return extent(node, 0); }

Rect LayerRenderer::extent(const Node& node, int depth) {
    const Layer& layer = *node.layer;
    const Rect bounds = layer.bounds().standardized();
    Rect area = drawableBounds(bounds) ? bounds : Rect::null();
    if (layer.contents() && drawableBounds(bounds)) area = unite(area, contentsDestination(layer));
    area = unite(area, layer.drawingExtent());
    if (!layer.masksToBounds() && depth < kMaxDepth) {
        for (const Node& child : node.sublayers) {
            Transform3D placement = child.layer->transformInSuperlayer(layer.sublayerTransform(), layer.anchorInBounds());
            if (!placement.isFinite()) continue;
            Projective p = Projective::from(placement);
            if (!p.isAffine()) return Rect::infinite();
            Rect childArea = extent(child, depth + 1);
            if (childArea.isInfinite()) return childArea;
            area = unite(area, mapRect(childArea, p.affine()));
        }
    } else if (layer.masksToBounds()) {
        area = drawableBounds(bounds) ? bounds : Rect::null();
    }
    const bool shadow = layer.shadowOpacity() > 0 && visibleColor(layer.shadowColor());
    if (shadow && !area.isNull()) {
        Rect source = layer.shadowPath() ? layer.shadowPath()->boundingBox() : area;
        CGFloat grow = std::fabs(layer.shadowRadius()) * 2 + 1;
        Rect cast = source.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-grow, -grow);
        if (finiteRect(cast)) area = unite(area, cast);
    }
    return area;
}

Rect LayerRenderer::deviceRectFor(BitmapContext& context, const Rect& userRect) const {
    const AffineTransform ctm = context.getCTM();
    Rect device = Rect(0, 0, static_cast<CGFloat>(context.width()), static_cast<CGFloat>(context.height()));
    Rect clip = mapRect(context.getClipBoundingBox(), ctm);
    if (!clip.isInfinite()) device = device.intersection(clip.insetBy(-1, -1));
    if (!userRect.isInfinite()) {
        if (userRect.isNull()) return Rect::null();
        device = device.intersection(mapRect(userRect, ctm).insetBy(-2, -2));
    }
    if (device.isNull() || device.isEmpty()) return Rect::null();
    Rect whole = device.integral().intersection(
        Rect(0, 0, static_cast<CGFloat>(context.width()), static_cast<CGFloat>(context.height())));
    return whole.isNull() || whole.isEmpty() ? Rect::null() : whole;
}

// ---- Layers ----

void LayerRenderer::drawNode(BitmapContext& context, const Node& node, int depth) {
    const Layer& layer = *node.layer;
    if (layer.isHidden() || !(layer.opacity() > 0)) return;
    // Below full opacity the subtree is composited as a group anyway (and the shadow apart).
    if (layer.shouldRasterize() && layer.opacity() >= 1 && drawRasterized(context, node, depth)) return;
    drawNodeDirectly(context, node, depth);
}

bool LayerRenderer::drawRasterized(BitmapContext& context, const Node& node, int depth) {
    // Laid over with another alpha or blend mode, one picture is not the same as its parts.
    if (context.alpha() < 1 || context.blendMode() != graphics::BlendMode::Normal) return false;
    const Rect area = extent(node, depth);
    if (area.isNull() || area.isInfinite() || !finiteRect(area)) return false;
    if (deviceRectFor(context, area).isNull()) return true;  // nothing of it shows
    // The whole subtree in whole device pixels, not cut by the clip (the clip cuts it when laid
    // over), so that a layer moved by whole pixels or partly scrolled out keeps its picture.
    const AffineTransform ctm = context.getCTM();
    const Rect device = mapRect(area, ctm).insetBy(-2, -2).integral();
    if (!finiteRect(device) || device.isEmpty() || device.width() > kMaxProjectedSide || device.height() > kMaxProjectedSide)
        return false;
    LayerRasterCache::Placement placement;
    placement.pictureTransform = ctm.concat(AffineTransform::makeTranslation(-device.minX(), -device.minY()));
    placement.width = static_cast<int>(device.width());
    placement.height = static_cast<int>(device.height());
    placement.interpolationQuality = static_cast<int>(context.interpolationQuality());
    placement.antialias = context.shouldAntialias();
    if (static_cast<std::size_t>(placement.width) * static_cast<std::size_t>(placement.height) * 4 > LayerRasterCache::kByteBudget / 4)
        return false;
    LayerRasterCache::Key key;
    if (!LayerRasterCache::keyFor(node, placement, key)) return false;
    LayerRasterCache& cache = LayerRasterCache::shared();
    LayerRasterCache::Picture picture = cache.find(key);
    if (!picture.bitmap) {
        std::shared_ptr<BitmapContext> raster = BitmapContext::create(placement.width, placement.height);
        if (!raster) return false;
        raster->concatCTM(placement.pictureTransform);
        raster->setInterpolationQuality(context.interpolationQuality());
        if (!placement.antialias) raster->setShouldAntialias(false);
        drawNodeDirectly(*raster, node, depth);
        std::shared_ptr<Bitmap> made = BitmapContext::takeImage(std::move(raster));
        if (!made) return false;
        picture = paintedPart(std::move(made));
        cache.store(std::move(key), picture);
    }
    // The part in the device space (y up): its top row lies `top` rows below the picture's.
    const Bitmap& part = *picture.bitmap;
    const Rect landing(device.minX() + static_cast<CGFloat>(picture.left),
                       device.maxY() - static_cast<CGFloat>(picture.top + part.height()), static_cast<CGFloat>(part.width()),
                       static_cast<CGFloat>(part.height()));
    GStateScope scope(context);
    enterDeviceSpace(context);
    context.drawImage(landing, part);
    return true;
}

void LayerRenderer::drawNodeDirectly(BitmapContext& context, const Node& node, int depth) {
    const Layer& layer = *node.layer;
    const float opacity = layer.opacity();
    if (layer.isHidden() || !(opacity > 0)) return;
    const bool shadow = layer.shadowOpacity() > 0 && visibleColor(layer.shadowColor());

    // Only one kind of paint and nothing below: the opacity can go straight on the paint.
    int paints = 0;
    if (visibleColor(layer.backgroundColor())) ++paints;
    if (layer.contents()) ++paints;
    if (layer.borderWidth() > 0 && visibleColor(layer.borderColor())) ++paints;
    // Own drawing may paint several overlapping things (a fill and its stroke).
    if (layer.drawsContent()) paints += 2;
    const bool onePaint = node.sublayers.empty() && paints <= 1;

    if (node.mask || (shadow && !layer.shadowPath()) || (opacity < 1 && !onePaint)) {
        drawGrouped(context, node, depth);
        return;
    }
    GStateScope scope(context);
    if (shadow) drawPathShadow(context, layer, opacity, opacity >= 1 ? opaqueArea(node, 0) : Rect::null());
    if (opacity < 1) context.setAlpha(opacity);
    drawContent(context, node, depth);
}

void LayerRenderer::drawGrouped(BitmapContext& context, const Node& node, int depth) {
    const Layer& layer = *node.layer;
    Rect area = extent(node, depth);
    if (node.mask) {
        Transform3D placement = node.mask->layer->transformInSuperlayer(Transform3D::identity(), {});
        Projective p = Projective::from(placement);
        if (placement.isFinite() && p.isAffine()) {
            Rect maskArea = extent(*node.mask, depth + 1);
            if (!maskArea.isInfinite()) area = area.isInfinite() ? mapRect(maskArea, p.affine()) : area.intersection(mapRect(maskArea, p.affine()));
        }
    }
    const Rect device = deviceRectFor(context, area);
    if (device.isNull()) return;
    const int w = static_cast<int>(device.width()), h = static_cast<int>(device.height());
    const AffineTransform ctm = context.getCTM();
    const AffineTransform groupCTM = ctm.concat(AffineTransform::makeTranslation(-device.minX(), -device.minY()));

    std::shared_ptr<BitmapContext> group = BitmapContext::create(w, h);
    if (!group) return;
    group->concatCTM(groupCTM);
    group->setInterpolationQuality(context.interpolationQuality());
    drawContent(*group, node, depth);

    if (node.mask) {
        std::shared_ptr<BitmapContext> maskContext = BitmapContext::create(w, h);
        if (!maskContext) return;
        maskContext->concatCTM(groupCTM);
        drawPlaced(*maskContext, *node.mask, node.mask->layer->transformInSuperlayer(Transform3D::identity(), {}),
                   depth + 1);
        std::shared_ptr<Bitmap> maskImage = BitmapContext::takeImage(std::move(maskContext));
        GStateScope scope(*group);
        enterDeviceSpace(*group);
        group->setBlendMode(graphics::BlendMode::DestinationIn);
        if (maskImage) group->drawImage(Rect(0, 0, static_cast<CGFloat>(w), static_cast<CGFloat>(h)), *maskImage);
    }
    std::shared_ptr<Bitmap> image = BitmapContext::takeImage(std::move(group));
    if (!image) return;

    const bool shadow = layer.shadowOpacity() > 0 && visibleColor(layer.shadowColor());
    if (shadow && layer.shadowPath()) drawPathShadow(context, layer, layer.opacity(), Rect::null());
    GStateScope scope(context);
    enterDeviceSpace(context);
    if (shadow && !layer.shadowPath()) {
        graphics::Size offset = ctm.apply(layer.shadowOffset());
        double sigma = layer.shadowRadius() * std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c)) / 2;
        GStateScope shadowScope(context);
        context.setAlpha(layer.opacity());
        drawAlphaShadow(context, *image, device, offset, sigma, *layer.shadowColor(), layer.shadowOpacity());
    }
    context.setAlpha(layer.opacity());
    context.drawImage(device, *image);
}

void LayerRenderer::drawPathShadow(BitmapContext& context, const Layer& layer, float opacity, const Rect& hidden) {
    const Path& path = *layer.shadowPath();
    const AffineTransform ctm = context.getCTM();
    const CGFloat grow = std::fabs(layer.shadowRadius()) * 2 + 2;
    // Where the shadow lands, then where its source lies (before the offset).
    Rect cast = path.boundingBox().offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-grow, -grow);
    Rect castDevice = deviceRectFor(context, cast);
    if (castDevice.isNull()) return;
    // A shadow partly out of the clip is made whole (the clip cuts it when drawn), so that every
    // scroll position reuses one kept shadow instead of a new cut each.
    const Rect whole = mapRect(cast, ctm).insetBy(-2, -2).integral();
    if (!whole.isNull() && whole.width() <= 2.0f * static_cast<CGFloat>(context.width()) &&
        whole.height() <= 2.0f * static_cast<CGFloat>(context.height()))
        castDevice = whole;
    const graphics::Size offset = ctm.apply(layer.shadowOffset());
    Rect source = castDevice.offsetBy(-offset.width, -offset.height).integral();
    const int w = static_cast<int>(source.width()), h = static_cast<int>(source.height());
    const AffineTransform toAlpha = ctm.concat(AffineTransform::makeTranslation(-source.minX(), -source.minY()));
    const double sigma = layer.shadowRadius() * std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c)) / 2;
    const Color color = *layer.shadowColor();
    const float shadowOpacity = layer.shadowOpacity();
    const int margin = shadowMargin(sigma);
    if (!Bitmap::isAcceptableSize(w + 2 * margin, h + 2 * margin)) return;
    // The same path landing the same way in device pixels casts the same shadow.
    // Transforms that differ below a 256th of a pixel (float noise of the layer positions) count as one.
    const auto q = [](double v) { return std::round(v * 256) / 256; };
    const PathShadowKey key{path.elements(), q(toAlpha.a), q(toAlpha.b), q(toAlpha.c), q(toAlpha.d), q(toAlpha.tx), q(toAlpha.ty),
                            w, h, ShadowLook{sigma, color.red(), color.green(), color.blue(), color.alpha(), shadowOpacity}};
    std::shared_ptr<const ShadowPicture> shadow = pathShadowCache().find(key, [&]() -> std::shared_ptr<const ShadowPicture> {
        std::shared_ptr<BitmapContext> alpha = BitmapContext::create(w, h);
        if (!alpha) return nullptr;
        alpha->concatCTM(toAlpha);
        alpha->setFillColor(Color::black());
        alpha->fillPath(path, graphics::FillRule::NonZero);
        std::shared_ptr<Bitmap> image = BitmapContext::takeImage(std::move(alpha));
        return image ? makeShadow(*image, margin, sigma, color, shadowOpacity) : nullptr;
    });
    if (!shadow || !shadow->bitmap) return;
    const Rect part = shadow->partOf(Rect(source.origin.x - margin + offset.width, source.origin.y - margin + offset.height,
                                          static_cast<CGFloat>(w + 2 * margin), static_cast<CGFloat>(h + 2 * margin)));
    // The whole device pixels that the layer's opaque drawing paints over afterwards (a pixel
    // short of each edge, where antialiasing may leave them partly covered).
    Rect hole = Rect::null();
    if (!hidden.isNull() && ctm.b == 0 && ctm.c == 0) {
        const Rect covered = mapRect(hidden, ctm);
        const CGFloat x0 = std::ceil(covered.minX()) + 1, x1 = std::floor(covered.maxX()) - 1;
        const CGFloat y0 = std::ceil(covered.minY()) + 1, y1 = std::floor(covered.maxY()) - 1;
        if (x1 > x0 && y1 > y0) hole = Rect(x0, y0, x1 - x0, y1 - y0).intersection(part);
    }
    GStateScope scope(context);
    enterDeviceSpace(context);
    context.setAlpha(opacity);
    if (hole.isNull() || hole.isEmpty()) {
        context.drawImage(part, *shadow->bitmap);
        return;
    }
    if (part.origin.x == std::floor(part.origin.x) && part.origin.y == std::floor(part.origin.y) &&
        part.width() == static_cast<CGFloat>(shadow->bitmap->width()) &&
        part.height() == static_cast<CGFloat>(shadow->bitmap->height())) {
        // Placed on whole pixels: the bitmap with the hidden pixels made clear, in one draw.
        const int x = static_cast<int>(hole.minX() - part.minX());
        const int y = static_cast<int>(part.maxY() - hole.maxY());  // rows from the top
        if (std::shared_ptr<const Bitmap> holed =
                shadow->withClearRect(x, y, static_cast<int>(hole.width()), static_cast<int>(hole.height()))) {
            context.drawImage(part, *holed);
            return;
        }
    }
    // Only the ring around the hidden part, as four strips (clips of whole pixels, so every
    // pixel of the ring is laid over exactly as in a whole draw; one even-odd clip of the ring
    // costs Cairo more than the four).
    const Rect strips[] = {
        Rect(part.minX(), hole.maxY(), part.width(), part.maxY() - hole.maxY()),
        Rect(part.minX(), part.minY(), part.width(), hole.minY() - part.minY()),
        Rect(part.minX(), hole.minY(), hole.minX() - part.minX(), hole.height()),
        Rect(hole.maxX(), hole.minY(), part.maxX() - hole.maxX(), hole.height()),
    };
    for (const Rect& strip : strips) {
        if (!(strip.width() > 0) || !(strip.height() > 0)) continue;
        GStateScope stripScope(context);
        context.clipToRect(strip);
        context.drawImage(part, *shadow->bitmap);
    }
}

void LayerRenderer::drawContent(BitmapContext& context, const Node& node, int depth) {
    const Layer& layer = *node.layer;
    const Rect bounds = layer.bounds().standardized();
    const bool drawable = drawableBounds(bounds);
    {
        GStateScope scope(context);
        if (layer.edgeAntialiasingMask() == 0) context.setShouldAntialias(false);
        if (drawable && visibleColor(layer.backgroundColor())) {
            context.setFillColor(*layer.backgroundColor());
            context.fillPath(boundsShape(layer), graphics::FillRule::NonZero);
        }
        if (layer.masksToBounds()) {
            if (!drawable) return;
            context.beginPath();
            context.addPath(boundsShape(layer));
            context.clip();
        }
        if (drawable && layer.contents()) drawContents(context, layer);
        if (layer.drawsContent() && (drawable || !layer.clipsDrawingToBounds())) drawOwnDrawing(context, layer);
        for (const Node& child : node.sublayers)
            drawPlaced(context, child, child.layer->transformInSuperlayer(layer.sublayerTransform(), layer.anchorInBounds()),
                       depth + 1);
    }
    if (drawable) drawBorder(context, layer);
}

void LayerRenderer::drawOwnDrawing(BitmapContext& context, const Layer& layer) {
    const Rect bounds = layer.bounds().standardized();
    Rect device = deviceRectFor(context, layer.clipsDrawingToBounds() ? bounds : Rect::infinite());
    if (device.isNull()) return;
    if (layer.cachesOwnDrawing() && layer.clipsDrawingToBounds()) {
        // A layer partly out of the clip (a row at the edge of a scrolling table) is drawn whole,
        // so that every scroll position reuses one kept picture instead of a new cut each; the
        // clip cuts it when it is laid over.
        const Rect whole = mapRect(bounds, context.getCTM()).insetBy(-2, -2).integral();
        if (finiteRect(whole) && !whole.isEmpty() && whole.width() <= static_cast<CGFloat>(context.width()) &&
            whole.height() <= static_cast<CGFloat>(context.height()))
            device = whole;
    }
    const int width = static_cast<int>(device.width()), height = static_cast<int>(device.height());
    const AffineTransform pictureTransform =
        context.getCTM().concat(AffineTransform::makeTranslation(-device.minX(), -device.minY()));

    // The picture depends only on these and on the drawing itself (setNeedsDisplay forgets it),
    // so an unchanged layer is drawn from the kept picture.
    LayerDrawingCache* cache = layer.cachesOwnDrawing() ? layer.drawingCache().get() : nullptr;
    LayerDrawingCache::Key key;
    LayerDrawingCache::Lookup kept;
    if (cache) {
        key.pictureTransform = pictureTransform;
        key.width = width;
        key.height = height;
        key.bounds = bounds;
        key.contentsScale = layer.contentsScale();
        key.interpolationQuality = static_cast<int>(context.interpolationQuality());
        key.antialias = layer.edgeAntialiasingMask() != 0;
        key.delegate = layer.delegate().get();
        key.values = layer.ownDrawingValues();
        kept = cache->lookup(key);
    }
    std::shared_ptr<const Bitmap> image = kept.picture;
    const bool patch = kept.found && !kept.dirty.isNull() &&
                       (!kept.picture || (kept.picture->width() == width && kept.picture->height() == height &&
                                          kept.picture->format() == Bitmap::Format::ARGB32));
    if (patch) {
        // Only a rectangle changed: the kept picture with that rectangle cleared and drawn again.
        std::shared_ptr<BitmapContext> picture = BitmapContext::create(width, height);
        if (!picture) return;
        if (kept.picture) {
            const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
            for (int y = 0; y < height; ++y)
                std::memcpy(picture->data() + picture->bytesPerRow() * static_cast<std::size_t>(y),
                            kept.picture->data() + kept.picture->bytesPerRow() * static_cast<std::size_t>(y), rowBytes);
            picture->markDirty();
        }
        const Rect changed = pictureTransform.apply(kept.dirty).integral().intersection(Rect{0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
        if (!changed.isNull() && !changed.isEmpty()) {
            picture->clipToRect(changed);
            picture->clearRect(changed);
            picture->concatCTM(pictureTransform);
            picture->setInterpolationQuality(context.interpolationQuality());
            if (layer.edgeAntialiasingMask() == 0) picture->setShouldAntialias(false);
            if (layer.clipsDrawingToBounds()) picture->clipToRect(bounds);
            layer.drawInContext(*picture);
        }
        if (LayerDrawingCache::isBlank(picture->data(), width, height, picture->bytesPerRow())) {
            if (cache) cache->store(key, kept.generation, nullptr);
            return;
        }
        image = BitmapContext::takeImage(std::move(picture));
        if (cache) cache->store(key, kept.generation, image);
    } else if (!kept.found || !kept.dirty.isNull()) {
        std::shared_ptr<BitmapContext> picture = BitmapContext::create(width, height);
        if (!picture) return;
        picture->concatCTM(pictureTransform);
        picture->setInterpolationQuality(context.interpolationQuality());
        if (layer.edgeAntialiasingMask() == 0) picture->setShouldAntialias(false);
        if (layer.clipsDrawingToBounds()) picture->clipToRect(bounds);
        layer.drawInContext(*picture);
        // Most views draw nothing of their own: such a picture is neither copied nor laid over.
        if (picture->isUntouched() || LayerDrawingCache::isBlank(picture->data(), width, height, picture->bytesPerRow())) {
            if (cache) cache->store(key, kept.generation, nullptr);
            return;
        }
        image = BitmapContext::takeImage(std::move(picture));
        if (cache) cache->store(key, kept.generation, image);
    }
    if (!image) return;
    GStateScope scope(context);
    enterDeviceSpace(context);
    context.drawImage(device, *image);
}

void LayerRenderer::drawPlaced(BitmapContext& context, const Node& node, const Transform3D& placement, int depth) {
    if (depth > kMaxDepth) {
        if (!depthLogged_) foundation::log("LayerRenderer: layer tree deeper than 512 levels; the rest is not drawn");
        depthLogged_ = true;
        return;
    }
    if (!placement.isFinite()) return;
    Projective p = Projective::from(placement);
    if (!p.isAffine()) {
        drawProjected(context, node, placement, depth);
        return;
    }
    AffineTransform t = p.affine();
    double det = static_cast<double>(t.a) * t.d - static_cast<double>(t.b) * t.c;
    if (!(std::fabs(det) > 1e-12)) return;
    GStateScope scope(context);
    context.concatCTM(t);
    drawNode(context, node, depth);
}

void LayerRenderer::drawProjected(BitmapContext& context, const Node& node, const Transform3D& placement, int depth) {
    const Layer& layer = *node.layer;
    if (layer.isHidden() || !(layer.opacity() > 0)) return;
    Rect area = extent(node, depth);
    if (area.isInfinite() || area.isNull()) area = layer.bounds().standardized();
    if (!drawableBounds(area)) return;

    // Where the flat picture lands in device space.
    const AffineTransform ctm = context.getCTM();
    const Projective toDevice = Projective::from(placement).then(Projective::from(ctm));
    std::array<Point, 4> landing{};
    std::array<Point, 4> source = cornersOf(area);
    for (int i = 0; i < 4; ++i) {
        double x, y;
        if (!toDevice.applyInFront(source[static_cast<std::size_t>(i)].x, source[static_cast<std::size_t>(i)].y, x, y))
            return;  // part of it lies behind the eye
        landing[static_cast<std::size_t>(i)] = {static_cast<CGFloat>(x), static_cast<CGFloat>(y)};
    }
    Rect landed = boxOf(landing);
    Rect device = Rect(0, 0, static_cast<CGFloat>(context.width()), static_cast<CGFloat>(context.height()))
                      .intersection(mapRect(context.getClipBoundingBox(), ctm))
                      .intersection(landed.insetBy(-1, -1));
    if (device.isNull() || device.isEmpty()) return;
    device = device.integral();

    // The flat picture, at about the resolution it will be shown at.
    double scale = std::sqrt((landed.width() * landed.height()) / (area.width() * area.height()));
    scale = std::clamp(scale, 0.01, kMaxProjectedSide / std::max(area.width(), area.height()));
    const int pw = std::max(1, static_cast<int>(std::ceil(area.width() * scale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(area.height() * scale)));
    std::shared_ptr<BitmapContext> flat = BitmapContext::create(pw, ph);
    if (!flat) return;
    flat->concatCTM(AffineTransform{static_cast<CGFloat>(scale), 0, 0, static_cast<CGFloat>(-scale),
                                    static_cast<CGFloat>(-area.minX() * scale), static_cast<CGFloat>(area.maxY() * scale)});
    flat->setInterpolationQuality(context.interpolationQuality());
    drawNode(*flat, node, depth);
    std::shared_ptr<Bitmap> picture = BitmapContext::takeImage(std::move(flat));
    Projective fromDevice;
    if (!picture || !toDevice.invert(fromDevice)) return;

    // Resample: each device pixel centre back through the projection into the picture.
    const int w = static_cast<int>(device.width()), h = static_cast<int>(device.height());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0);
    for (int row = 0; row < h; ++row) {
        const double dy = device.minY() + (h - 1 - row) + 0.5;
        for (int col = 0; col < w; ++col) {
            const double dx = device.minX() + col + 0.5;
            double x, y;
            if (!fromDevice.applyInFront(dx, dy, x, y)) continue;
            double sample[4];
            sampleBilinear(*picture, (x - area.minX()) * scale - 0.5, (y - area.minY()) * scale - 0.5, sample);
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(row) * w + col) * 4];
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sample[c]), 0L, 255L));
        }
    }
    std::shared_ptr<Bitmap> warped = Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(pixels));
    if (!warped) return;
    GStateScope scope(context);
    enterDeviceSpace(context);
    context.drawImage(device, *warped);
}

void LayerRenderer::drawContents(BitmapContext& context, const Layer& layer) {
    const Bitmap& bitmap = *layer.contents();
    const Rect destination = contentsDestination(layer);
    if (destination.isNull() || destination.isEmpty() || !finiteRect(destination)) return;
    const Rect unit = layer.contentsRect().standardized().intersection(Rect(0, 0, 1, 1));
    GStateScope scope(context);
    // Contents rows run top-down in the y-down bounds space.
    context.translateCTM(destination.minX(), destination.maxY());
    context.scaleCTM(1, -1);
    const Rect target(0, 0, destination.width(), destination.height());
    if (unit == Rect(0, 0, 1, 1)) {
        // Contents drawn at another size again and again (artwork made for another scale) are
        // resampled once and then laid over pixel for pixel, where that gives the same pixels.
        if (context.acceptsDevicePictures() && context.interpolationQuality() != graphics::InterpolationQuality::None) {
            if (const auto landing = context.exactImageLanding(target, bitmap.width(), bitmap.height())) {
                if (auto picture = graphics::ResampledImageCache::shared().picture(layer.contents(), *landing,
                                                                                  context.interpolationQuality())) {
                    context.drawDevicePicture(*picture, landing->x, landing->y);
                    return;
                }
            }
        }
        context.drawImage(target, bitmap);
    } else {
        const CGFloat bw = static_cast<CGFloat>(bitmap.width()), bh = static_cast<CGFloat>(bitmap.height());
        context.drawImage(target, bitmap, Rect(unit.minX() * bw, unit.minY() * bh, unit.width() * bw, unit.height() * bh));
    }
}

void LayerRenderer::drawBorder(BitmapContext& context, const Layer& layer) {
    const CGFloat width = layer.borderWidth();
    if (!(width > 0) || !visibleColor(layer.borderColor())) return;
    const Rect bounds = layer.bounds().standardized();
    Path ring = boundsShape(layer);
    Rect inner = bounds.insetBy(width, width);
    if (!inner.isNull() && !inner.isEmpty()) {
        CGFloat radius = std::max<CGFloat>(0, std::min(layer.cornerRadius(), std::min(bounds.width(), bounds.height()) / 2) - width);
        ring.appendPath(radius > 0 ? Path::withRoundedRect(inner, radius) : Path::withRect(inner));
    }
    GStateScope scope(context);
    if (layer.edgeAntialiasingMask() == 0) context.setShouldAntialias(false);
    context.setFillColor(*layer.borderColor());
    context.fillPath(ring, graphics::FillRule::EvenOdd);
}

}  // namespace platform::ui
