#include "platform/graphics/BitmapContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <cairo.h>

#include "platform/foundation/Log.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

// Named, not anonymous: BitmapContext::Impl, a member of an outside class, holds the drawing
// state and the Cairo pointers defined here.
namespace bitmap_context {

// ---- Small Cairo helpers -------------------------------------------------------------------

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using SharedSurface = std::shared_ptr<cairo_surface_t>;
using CairoPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

SharedSurface share(cairo_surface_t* s) { return SharedSurface(s, cairo_surface_destroy); }

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

AffineTransform fromCairo(const cairo_matrix_t& m) {
    return {static_cast<CGFloat>(m.xx), static_cast<CGFloat>(m.yx), static_cast<CGFloat>(m.xy),
            static_cast<CGFloat>(m.yy), static_cast<CGFloat>(m.x0), static_cast<CGFloat>(m.y0)};
}

bool invertible(const cairo_matrix_t& m) {
    double det = m.xx * m.yy - m.xy * m.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

Point applyMatrix(const cairo_matrix_t& m, Point p) {
    double x = p.x, y = p.y;
    cairo_matrix_transform_point(&m, &x, &y);
    return {static_cast<CGFloat>(x), static_cast<CGFloat>(y)};
}

// Integer pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    PixelRect intersect(const PixelRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    PixelRect outset(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

PixelRect pixelRectFor(const Rect& r) {
    if (r.isNull()) return {};
    double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
    return {clampInt(x0), clampInt(y0), clampInt(x1), clampInt(y1)};
}

void appendPath(cairo_t* cr, const Path& path) {
    double cx = 0, cy = 0;
    for (const PathElement& e : path.elements()) {
        switch (e.type) {
        case PathElement::Type::MoveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            cx = e.points[0].x;
            cy = e.points[0].y;
            break;
        case PathElement::Type::LineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            cx = e.points[0].x;
            cy = e.points[0].y;
            break;
        case PathElement::Type::QuadCurveTo: {
            double qx = e.points[0].x, qy = e.points[0].y, x = e.points[1].x, y = e.points[1].y;
            cairo_curve_to(cr, cx + 2.0 / 3.0 * (qx - cx), cy + 2.0 / 3.0 * (qy - cy), x + 2.0 / 3.0 * (qx - x),
                           y + 2.0 / 3.0 * (qy - y), x, y);
            cx = x;
            cy = y;
            break;
        }
        case PathElement::Type::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            cx = e.points[2].x;
            cy = e.points[2].y;
            break;
        case PathElement::Type::Close:
            cairo_close_path(cr);
            cairo_get_current_point(cr, &cx, &cy);
            break;
        }
    }
}

cairo_fill_rule_t cairoRule(FillRule rule) {
    return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

cairo_filter_t cairoFilter(InterpolationQuality q) {
    switch (q) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_BILINEAR;
    default:
        return CAIRO_FILTER_GOOD;
    }
}

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    case BlendMode::PlusDarker: return CAIRO_OPERATOR_OVER;  // done on the CPU, see plusDarker
    }
    return CAIRO_OPERATOR_OVER;
}

// Cairo lets these change pixels outside the drawn shape, or has no such operator.
bool needsCoverageMask(BlendMode mode) {
    switch (mode) {
    case BlendMode::SourceIn:
    case BlendMode::SourceOut:
    case BlendMode::DestinationIn:
    case BlendMode::DestinationAtop:
    case BlendMode::PlusDarker:
        return true;
    default:
        return false;
    }
}

// R = max(0, S + D - 1) on every premultiplied channel, alpha included.
void plusDarker(cairo_surface_t* dst, cairo_surface_t* src) {
    cairo_surface_flush(dst);
    cairo_surface_flush(src);
    int w = cairo_image_surface_get_width(dst), h = cairo_image_surface_get_height(dst);
    int ds = cairo_image_surface_get_stride(dst), ss = cairo_image_surface_get_stride(src);
    unsigned char* d = cairo_image_surface_get_data(dst);
    const unsigned char* s = cairo_image_surface_get_data(src);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 4; ++x) {
            int v = int(d[y * ds + x]) + int(s[y * ss + x]) - 255;
            d[y * ds + x] = static_cast<unsigned char>(std::max(0, v));
        }
    }
    cairo_surface_mark_dirty(dst);
}

const cairo_user_data_key_t kSurfaceMemoryKey{};

// A cleared image surface on memory of our own. Cairo's own surfaces are calloc'ed, and the
// allocator clears a reused block by handing its pages back to the kernel, so every picture
// faulted all its pages in again (a third of a home screen's first render); a cleared block
// of warm memory costs a fraction of that. The surface frees the memory when it ends.
// With leftUnclear set, our own memory is handed out as it is and leftUnclear says whether it
// still has to be cleared (Cairo's own surfaces come cleared).
SurfacePtr createSurface(cairo_format_t format, int width, int height, bool* leftUnclear) {
    if (leftUnclear) *leftUnclear = false;
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || height <= 0) return SurfacePtr(cairo_image_surface_create(format, width, height));
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    auto memory = std::make_unique<PixelMemory>(PixelMemory::allocate(bytes));
    if (memory->empty()) return SurfacePtr(cairo_image_surface_create(format, width, height));
    if (!leftUnclear) std::memset(memory->data(), 0, bytes);
    SurfacePtr s(cairo_image_surface_create_for_data(memory->data(), format, width, height, stride));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    if (cairo_surface_set_user_data(s.get(), &kSurfaceMemoryKey, memory.get(),
                                    [](void* block) { delete static_cast<PixelMemory*>(block); }) != CAIRO_STATUS_SUCCESS) {
        return SurfacePtr(cairo_image_surface_create(format, width, height));
    }
    memory.release();
    if (leftUnclear) *leftUnclear = true;
    return s;
}

SurfacePtr createClearedSurface(cairo_format_t format, int width, int height) {
    return createSurface(format, width, height, nullptr);
}

SurfacePtr makeSurface(cairo_format_t format, const PixelRect& region) {
    SurfacePtr s(createClearedSurface(format, std::max(1, region.width()), std::max(1, region.height())));
    cairo_surface_set_device_offset(s.get(), -region.x0, -region.y0);
    return s;
}

// An image surface that reads the bitmap's own bytes (ARGB32); the bitmap must outlive it.
SurfacePtr surfaceForBitmap(const Bitmap& bitmap) {
    return SurfacePtr(cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.data()),
                                                          CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height(),
                                                          static_cast<int>(bitmap.bytesPerRow())));
}

// A separable Gaussian blur of an 8-bit coverage plane in place.
void gaussianBlur(std::vector<float>& plane, int w, int h, double sigma) {
    if (sigma <= 0.01) return;
    int radius = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[i + radius];
    }
    for (float& k : kernel) k = static_cast<float>(k / sum);
    std::vector<float> tmp(plane.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -radius; i <= radius; ++i) {
                int xx = x + i;
                if (xx >= 0 && xx < w) acc += plane[y * w + xx] * kernel[i + radius];
            }
            tmp[y * w + x] = acc;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -radius; i <= radius; ++i) {
                int yy = y + i;
                if (yy >= 0 && yy < h) acc += tmp[yy * w + x] * kernel[i + radius];
            }
            plane[y * w + x] = acc;
        }
    }
}

// ---- Drawing state -------------------------------------------------------------------------

// A colour, possibly a pattern colour.
struct PaintSource {
    Color color = Color::black();
};

struct ShadowSpec {
    Size offset;
    CGFloat blur = 0;
    Color color;
};

struct ClipPath {
    Path devicePath;
    FillRule rule = FillRule::NonZero;
    bool antialias = true;
};

struct GState {
    cairo_matrix_t ctm;
    PaintSource fill;
    PaintSource stroke;
    CGFloat lineWidth = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    CGFloat miterLimit = 10;
    std::vector<double> dashes;
    double dashPhase = 0;
    BlendMode blend = BlendMode::Normal;
    CGFloat alpha = 1;
    InterpolationQuality quality = InterpolationQuality::Default;
    bool antialias = true;
    bool allowsAntialias = true;
    std::optional<ShadowSpec> shadow;
    std::vector<ClipPath> clips;
    SharedSurface clipMask;  // A8, whole bitmap; product of every mask clip
    PixelRect clipBounds;
};

// What the drawn shape is, in the form each kind needs.
struct Shape {
    enum class Kind { Fill, Stroke, Paint };
    Kind kind = Kind::Paint;
    Path path;  // Fill: device space. Stroke: user space (stroked under the matrix).
    FillRule rule = FillRule::NonZero;
};

// The colour, pattern, image or gradient to draw with, already placed in device space.
struct Source {
    PatternPtr pattern;
    std::optional<Color> solid;           // set for plain colours: alpha can be folded in
    std::shared_ptr<const Bitmap> keep;   // pixels the pattern reads
};

}  // namespace bitmap_context
using namespace bitmap_context;

struct BitmapContext::Impl {
    SurfacePtr surface;
    CairoPtr cr;
    bool touched = false;  // something reached the surface (render) or data() was handed out
    // The surface's memory is cleared when something first reaches it: many pictures (views
    // without a drawing of their own) never receive paint, and their clearing was most of their cost.
    bool uncleared = false;
    int width = 0;
    int height = 0;
    bool gray = false;
    bool yDown = false;
    CGFloat scale = 1;
    GState state;
    std::vector<GState> stack;
    Path path;  // the current path, in device space

    // True when the shape is a filled axis-aligned rectangle that covers every pixel of the
    // surface: one sub-path of straight lines (as a rectangle path is made: a move and three or
    // four lines, closed or not) whose corners, the closing edge included, go round a rectangle.
    // Anything else (a slanted closing edge, an L, a zero-area back and forth, a second
    // sub-path, a curve) may leave pixels uncovered and is not trusted. Nor is a corner out of
    // the range Cairo can draw: its fixed-point coordinates wrap round there (or turn to
    // nonsense for infinities), and such a rectangle may cover nothing at all.
    bool fillsWholeSurface(const Shape& shape) const {
        if (shape.kind != Shape::Kind::Fill) return false;
        const auto& elements = shape.path.elements();
        if (elements.empty() || elements.front().type != PathElement::Type::MoveTo) return false;
        std::array<Point, 5> corners{elements.front().points[0]};
        std::size_t count = 1;
        for (std::size_t i = 1; i < elements.size(); ++i) {
            const PathElement& element = elements[i];
            if (element.type == PathElement::Type::Close) {
                if (i + 1 != elements.size()) return false;  // something after the close starts another sub-path
                break;
            }
            if (element.type != PathElement::Type::LineTo) return false;
            if (element.points[0] == corners[count - 1]) continue;
            if (count == corners.size()) return false;
            corners[count++] = element.points[0];
        }
        // A last line back to the start is the close drawn out.
        if (count == 5 && corners[4] == corners[0]) count = 4;
        if (count != 4) return false;
        const Point& a = corners[0];
        const Point& b = corners[1];
        const Point& c = corners[2];
        const Point& d = corners[3];
        const bool aroundRectangle = (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
                                     (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y);
        if (!aroundRectangle) return false;
        // Cairo keeps device coordinates as 24.8 fixed-point numbers: [-2^23, 2^23) holds them.
        constexpr CGFloat kDrawable = 8388608.0f;
        const auto drawable = [&](const Point& p) {
            return std::fabs(p.x) < kDrawable && std::fabs(p.y) < kDrawable;
        };
        if (!drawable(a) || !drawable(c)) return false;
        return std::min(a.x, c.x) <= 0 && std::min(a.y, c.y) <= 0 && std::max(a.x, c.x) >= static_cast<CGFloat>(width) &&
               std::max(a.y, c.y) >= static_cast<CGFloat>(height);
    }

    // The first drawing is an opaque colour over every pixel (a view's background, say): it
    // replaces whatever the fresh memory holds, so clearing it first would touch every pixel twice.
    void skipClearUnderOpaqueCover(const Shape& shape, const Source& source) {
        if (!uncleared || !source.solid || source.solid->alpha() < 1 || state.alpha < 1) return;
        if (state.blend != BlendMode::Normal && state.blend != BlendMode::Copy) return;
        if (state.shadow || state.clipMask || !state.clips.empty()) return;
        if (fillsWholeSurface(shape)) uncleared = false;
    }

    void clearIfNeeded() {
        if (!uncleared) return;
        uncleared = false;
        std::memset(cairo_image_surface_get_data(surface.get()), 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get())) * static_cast<std::size_t>(height));
        cairo_surface_mark_dirty(surface.get());
    }

    cairo_antialias_t antialias() const {
        return state.antialias && state.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;
    }

    void applyClip(cairo_t* c) const {
        cairo_identity_matrix(c);
        for (const ClipPath& clip : state.clips) {
            cairo_new_path(c);
            appendPath(c, clip.devicePath);
            cairo_set_fill_rule(c, cairoRule(clip.rule));
            cairo_set_antialias(c, clip.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_clip(c);
        }
        cairo_new_path(c);
    }

    // Draws the shape's area with the source and operator already set on c.
    void emitShape(cairo_t* c, const Shape& shape) const {
        cairo_set_antialias(c, antialias());
        switch (shape.kind) {
        case Shape::Kind::Fill:
            cairo_identity_matrix(c);
            cairo_new_path(c);
            appendPath(c, shape.path);
            cairo_set_fill_rule(c, cairoRule(shape.rule));
            cairo_fill(c);
            break;
        case Shape::Kind::Stroke:
            cairo_set_matrix(c, &state.ctm);
            cairo_new_path(c);
            appendPath(c, shape.path);
            cairo_set_line_width(c, state.lineWidth);
            cairo_set_line_cap(c, state.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                  : state.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(c, state.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                   : state.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                   : CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(c, state.miterLimit);
            cairo_set_dash(c, state.dashes.empty() ? nullptr : state.dashes.data(),
                           static_cast<int>(state.dashes.size()), state.dashPhase);
            cairo_stroke(c);
            cairo_identity_matrix(c);
            break;
        case Shape::Kind::Paint:
            cairo_identity_matrix(c);
            cairo_paint(c);
            break;
        }
    }

    // Device pixels the shape may touch, before clipping.
    PixelRect shapeExtent(const Shape& shape) const {
        PixelRect all{0, 0, width, height};
        switch (shape.kind) {
        case Shape::Kind::Paint:
            return all;
        case Shape::Kind::Fill:
            return pixelRectFor(shape.path.boundingBox()).outset(1);
        case Shape::Kind::Stroke: {
            Rect user = shape.path.boundingBox();
            if (user.isNull()) return {};
            double grow = state.lineWidth / 2.0 * std::max<double>(state.miterLimit, 1.5) + 1;
            Rect widened = user.insetBy(static_cast<CGFloat>(-grow), static_cast<CGFloat>(-grow));
            return pixelRectFor(fromCairo(state.ctm).apply(widened)).outset(1);
        }
        }
        return all;
    }

    void setSource(cairo_t* c, const Source& source, bool foldAlpha) const {
        if (source.solid && foldAlpha) {
            const Color& k = *source.solid;
            cairo_set_source_rgba(c, k.red(), k.green(), k.blue(), k.alpha() * state.alpha);
        } else {
            cairo_set_source(c, source.pattern.get());
        }
    }

    void render(const Shape& shape, const Source& source);
    void renderShadow(const PixelRect& region, cairo_surface_t* layer, cairo_surface_t* coverage);
    Source sourceFor(const PaintSource& paint) const;
};

void BitmapContext::Impl::render(const Shape& shape, const Source& source) {
    if (!source.pattern && !source.solid) return;
    if (state.blend == BlendMode::Normal && state.alpha <= 0) return;
    PixelRect region = shapeExtent(shape).intersect(state.clipBounds).intersect({0, 0, width, height});
    if (state.shadow) {
        // The shadow may fall outside the shape; widen by blur and offset (still clipped).
        int grow = static_cast<int>(std::ceil(state.shadow->blur * scale * 1.5 +
                                              std::max(std::fabs(state.shadow->offset.width),
                                                       std::fabs(state.shadow->offset.height)) * scale)) + 2;
        region = shapeExtent(shape).outset(grow).intersect(state.clipBounds).intersect({0, 0, width, height});
    }
    if (region.empty()) return;
    touched = true;
    skipClearUnderOpaqueCover(shape, source);
    clearIfNeeded();

    bool solid = source.solid.has_value();
    bool fast = !state.shadow && !state.clipMask && !needsCoverageMask(state.blend) &&
                (state.alpha >= 1 || solid || (state.blend == BlendMode::Normal && shape.kind != Shape::Kind::Stroke));
    cairo_t* c = cr.get();
    if (fast) {
        cairo_save(c);
        applyClip(c);
        cairo_set_operator(c, cairoOperator(state.blend));
        setSource(c, source, true);
        if (state.alpha < 1 && !solid) {
            // Normal blending is linear in the source, so alpha may act as coverage here.
            if (shape.kind == Shape::Kind::Fill) {
                cairo_new_path(c);
                appendPath(c, shape.path);
                cairo_set_fill_rule(c, cairoRule(shape.rule));
                cairo_set_antialias(c, antialias());
                cairo_clip(c);
            }
            cairo_paint_with_alpha(c, state.alpha);
        } else {
            emitShape(c, shape);
        }
        cairo_restore(c);
        return;
    }

    // Coverage of the shape inside the clip.
    SurfacePtr coverage = makeSurface(CAIRO_FORMAT_A8, region);
    {
        CairoPtr m(cairo_create(coverage.get()));
        applyClip(m.get());
        cairo_set_source_rgba(m.get(), 0, 0, 0, 1);
        emitShape(m.get(), shape);
        if (state.clipMask) {
            cairo_reset_clip(m.get());
            cairo_identity_matrix(m.get());
            cairo_set_operator(m.get(), CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(m.get(), state.clipMask.get(), 0, 0);
            cairo_paint(m.get());
        }
    }
    // The source with the global alpha, everywhere in the region.
    SurfacePtr layer = makeSurface(CAIRO_FORMAT_ARGB32, region);
    {
        CairoPtr l(cairo_create(layer.get()));
        setSource(l.get(), source, true);
        if (solid) {
            cairo_paint(l.get());
        } else {
            cairo_paint_with_alpha(l.get(), state.alpha);
        }
    }
    cairo_surface_flush(coverage.get());
    cairo_surface_flush(layer.get());
    if (state.shadow) renderShadow(region, layer.get(), coverage.get());

    // The blend of the whole region, then kept only where the shape covers.
    SurfacePtr blended = makeSurface(CAIRO_FORMAT_ARGB32, region);
    {
        CairoPtr t(cairo_create(blended.get()));
        cairo_set_operator(t.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(t.get(), surface.get(), 0, 0);
        cairo_paint(t.get());
        if (state.blend == BlendMode::PlusDarker) {
            cairo_destroy(t.release());
            plusDarker(blended.get(), layer.get());
        } else {
            cairo_set_operator(t.get(), cairoOperator(state.blend));
            cairo_set_source_surface(t.get(), layer.get(), 0, 0);
            cairo_paint(t.get());
        }
    }
    cairo_save(c);
    cairo_reset_clip(c);
    cairo_identity_matrix(c);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, blended.get(), 0, 0);
    cairo_mask_surface(c, coverage.get(), 0, 0);
    cairo_restore(c);
}

void BitmapContext::Impl::renderShadow(const PixelRect& region, cairo_surface_t* layer, cairo_surface_t* coverage) {
    const ShadowSpec& shadow = *state.shadow;
    int w = region.width(), h = region.height();
    // The drawn object's alpha: layer alpha times coverage.
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    const unsigned char* ld = cairo_image_surface_get_data(layer);
    const unsigned char* cd = cairo_image_surface_get_data(coverage);
    int ls = cairo_image_surface_get_stride(layer), cs = cairo_image_surface_get_stride(coverage);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) plane[y * w + x] = ld[y * ls + 4 * x + 3] / 255.0f * (cd[y * cs + x] / 255.0f);
    }
    gaussianBlur(plane, w, h, shadow.blur * scale / 2.0);
    // Offset in device pixels: the base space is y-up for bitmap contexts.
    double dx = shadow.offset.width * scale;
    double dy = (yDown ? 1 : -1) * shadow.offset.height * scale;
    int ox = static_cast<int>(std::lround(dx)), oy = static_cast<int>(std::lround(dy));
    SurfacePtr shadowMask = makeSurface(CAIRO_FORMAT_A8, region);
    cairo_surface_flush(shadowMask.get());
    unsigned char* sd = cairo_image_surface_get_data(shadowMask.get());
    int ss = cairo_image_surface_get_stride(shadowMask.get());
    for (int y = 0; y < h; ++y) {
        int sy = y - oy;
        for (int x = 0; x < w; ++x) {
            int sx = x - ox;
            float v = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? plane[sy * w + sx] : 0.0f;
            sd[y * ss + x] = static_cast<unsigned char>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
    cairo_surface_mark_dirty(shadowMask.get());
    if (state.clipMask) {
        CairoPtr m(cairo_create(shadowMask.get()));
        cairo_set_operator(m.get(), CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(m.get(), state.clipMask.get(), 0, 0);
        cairo_paint(m.get());
    }
    cairo_t* c = cr.get();
    cairo_save(c);
    applyClip(c);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(c, shadow.color.red(), shadow.color.green(), shadow.color.blue(), shadow.color.alpha());
    cairo_mask_surface(c, shadowMask.get(), 0, 0);
    cairo_restore(c);
}

Source BitmapContext::Impl::sourceFor(const PaintSource& paint) const {
    Source source;
    const Color& k = paint.color;
    if (!k.isPattern()) {
        source.pattern.reset(cairo_pattern_create_rgba(k.red(), k.green(), k.blue(), k.alpha()));
        source.solid = k;
        return source;
    }
    std::shared_ptr<const Bitmap> tile = k.patternImage()->uprightBitmap();
    Size points = k.patternImage()->size();
    if (!tile || points.width <= 0 || points.height <= 0) return source;
    tile = tile->asARGB32();
    if (k.alpha() < 1) {
        // The pattern colour's own alpha fades every tile pixel.
        std::vector<std::uint8_t> faded = tile->copyData();
        for (std::uint8_t& byte : faded) byte = static_cast<std::uint8_t>(std::lround(byte * k.alpha()));
        tile = Bitmap::create(tile->width(), tile->height(), Bitmap::Format::ARGB32, std::move(faded));
        if (!tile) return source;
    }
    SurfacePtr surface = surfaceForBitmap(*tile);
    source.pattern.reset(cairo_pattern_create_for_surface(surface.get()));
    source.keep = tile;
    cairo_pattern_set_extend(source.pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source.pattern.get(), cairoFilter(state.quality));
    // Device pixels -> tile pixels; tiles start at the bitmap's top-left corner.
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, tile->width() / (points.width * scale), tile->height() / (points.height * scale));
    cairo_pattern_set_matrix(source.pattern.get(), &m);
    return source;
}

// ---- Creation and the bitmap ---------------------------------------------------------------

BitmapContext::BitmapContext(std::unique_ptr<Impl> impl, CGFloat scale, bool yDown, bool opaque)
    : impl_(std::move(impl)), scale_(scale), yDown_(yDown), opaque_(opaque) {}

BitmapContext::~BitmapContext() = default;

std::unique_ptr<BitmapContext::Impl> BitmapContext::makeImpl(int width, int height, CGFloat scale, bool yDown, bool blackBackground) {
    if (!Bitmap::isAcceptableSize(width, height)) {
        foundation::log("BitmapContext: cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixel context");
        return nullptr;
    }
    auto impl = std::make_unique<BitmapContext::Impl>();
    impl->surface = createSurface(CAIRO_FORMAT_ARGB32, width, height, &impl->uncleared);
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) {
        foundation::log("BitmapContext: out of memory for a " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixel context");
        return nullptr;
    }
    impl->cr.reset(cairo_create(impl->surface.get()));
    impl->width = width;
    impl->height = height;
    impl->scale = scale;
    impl->yDown = yDown;
    if (blackBackground && impl->uncleared) {
        // Fresh memory is filled with opaque black in one pass (clearing it first and then
        // painting black touched every pixel twice: the screen's every frame starts so).
        impl->uncleared = false;
        auto* pixels = cairo_image_surface_get_data(impl->surface.get());
        const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(impl->surface.get()));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + stride * static_cast<std::size_t>(y));
            std::fill(row, row + width, 0xFF000000u);
        }
        cairo_surface_mark_dirty(impl->surface.get());
    } else if (blackBackground) {
        cairo_set_source_rgba(impl->cr.get(), 0, 0, 0, 1);
        cairo_paint(impl->cr.get());
    }
    // The base space: y up in pixels, or y down in points.
    if (yDown) {
        cairo_matrix_init_scale(&impl->state.ctm, scale, scale);
    } else {
        cairo_matrix_init(&impl->state.ctm, 1, 0, 0, -1, 0, height);
    }
    impl->state.clipBounds = {0, 0, width, height};
    return impl;
}

std::shared_ptr<BitmapContext> BitmapContext::create(int width, int height, Bitmap::Format format) {
    bool gray = format == Bitmap::Format::Gray8;
    auto impl = makeImpl(width, height, 1, false, gray);
    if (!impl) return nullptr;
    impl->gray = gray;
    return std::shared_ptr<BitmapContext>(new BitmapContext(std::move(impl), 1, false, gray));
}

std::shared_ptr<BitmapContext> BitmapContext::createImageContext(Size size, bool opaque, CGFloat scale) {
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) {
        foundation::log("BitmapContext: invalid image context size " + toString(size) + " at scale " +
                        std::to_string(scale));
        return nullptr;
    }
    double w = std::ceil(double(size.width) * scale - 1e-3);
    double h = std::ceil(double(size.height) * scale - 1e-3);
    if (w > 1e7 || h > 1e7) {
        foundation::log("BitmapContext: image context " + toString(size) + " is too large");
        return nullptr;
    }
    auto impl = makeImpl(static_cast<int>(std::max(1.0, w)), static_cast<int>(std::max(1.0, h)), scale, true, opaque);
    if (!impl) return nullptr;
    return std::shared_ptr<BitmapContext>(new BitmapContext(std::move(impl), scale, true, opaque));
}

int BitmapContext::width() const { return impl_->width; }
int BitmapContext::height() const { return impl_->height; }

Size BitmapContext::size() const {
    return {static_cast<CGFloat>(impl_->width / scale_), static_cast<CGFloat>(impl_->height / scale_)};
}

bool BitmapContext::isUntouched() const { return !impl_->touched; }

std::uint8_t* BitmapContext::data() {
    impl_->touched = true;
    impl_->clearIfNeeded();
    cairo_surface_flush(impl_->surface.get());
    return cairo_image_surface_get_data(impl_->surface.get());
}

std::size_t BitmapContext::bytesPerRow() const {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(impl_->surface.get()));
}

void BitmapContext::markDirty() { cairo_surface_mark_dirty(impl_->surface.get()); }

std::shared_ptr<Bitmap> BitmapContext::makeImage() {
    const std::uint8_t* pixels = data();
    int w = impl_->width, h = impl_->height;
    std::size_t stride = bytesPerRow();
    if (impl_->gray) {
        // Luminance of what was drawn over the black background.
        std::vector<std::uint8_t> grey(Bitmap::strideForWidth(w, Bitmap::Format::Gray8) * h, 0);
        std::size_t gs = Bitmap::strideForWidth(w, Bitmap::Format::Gray8);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = pixels + stride * y + 4 * x;
                grey[gs * y + x] = static_cast<std::uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
            }
        }
        return Bitmap::create(w, h, Bitmap::Format::Gray8, std::move(grey));
    }
    if (!opaque_) return Bitmap::createWithPixels(w, h, Bitmap::Format::ARGB32, pixels, stride);
    // No alpha in an opaque context: what is there shows over black. One copy that sets the
    // alpha on the way (the window's every frame is such an image, so no second buffer).
    PixelMemory memory = Bitmap::allocatePixels(w, h, Bitmap::Format::ARGB32);
    if (!memory) return nullptr;
    const std::size_t rowBytes = Bitmap::strideForWidth(w, Bitmap::Format::ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(pixels + stride * static_cast<std::size_t>(y));
        auto* to = reinterpret_cast<std::uint32_t*>(memory.data() + rowBytes * static_cast<std::size_t>(y));
        for (int x = 0; x < w; ++x) to[x] = from[x] | 0xFF000000u;
    }
    return Bitmap::createWithMemory(w, h, Bitmap::Format::ARGB32, std::move(memory));
}

std::shared_ptr<Bitmap> BitmapContext::takeImage(std::shared_ptr<BitmapContext> context) {
    if (!context) return nullptr;
    Impl& d = *context->impl_;
    auto* memory = static_cast<PixelMemory*>(cairo_surface_get_user_data(d.surface.get(), &kSurfaceMemoryKey));
    const int w = d.width, h = d.height;
    // Someone else may still draw into it, a grey context answers other bytes, Cairo's own
    // memory cannot be handed over, and a bitmap's rows are packed.
    if (context.use_count() != 1 || d.gray || !memory || !*memory ||
        context->bytesPerRow() != Bitmap::strideForWidth(w, Bitmap::Format::ARGB32))
        return context->makeImage();
    std::uint8_t* pixels = context->data();  // cleared first if nothing was ever drawn
    if (context->opaque_) {
        // No alpha in an opaque context: what is there shows over black.
        auto* words = reinterpret_cast<std::uint32_t*>(pixels);
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        for (std::size_t i = 0; i < count; ++i) words[i] |= 0xFF000000u;
    }
    PixelMemory taken = std::move(*memory);
    // The surface still points at the bytes: it ends here, before the bitmap is shared.
    context.reset();
    return Bitmap::createWithMemory(w, h, Bitmap::Format::ARGB32, std::move(taken));
}

// ---- Graphics state ------------------------------------------------------------------------

void BitmapContext::saveGState() { impl_->stack.push_back(impl_->state); }

void BitmapContext::restoreGState() {
    if (impl_->stack.empty()) return;
    impl_->state = std::move(impl_->stack.back());
    impl_->stack.pop_back();
}

void BitmapContext::translateCTM(CGFloat tx, CGFloat ty) { cairo_matrix_translate(&impl_->state.ctm, tx, ty); }
void BitmapContext::scaleCTM(CGFloat sx, CGFloat sy) { cairo_matrix_scale(&impl_->state.ctm, sx, sy); }
void BitmapContext::rotateCTM(CGFloat angle) { cairo_matrix_rotate(&impl_->state.ctm, angle); }

void BitmapContext::concatCTM(const AffineTransform& transform) {
    cairo_matrix_t t = toCairo(transform);
    cairo_matrix_multiply(&impl_->state.ctm, &t, &impl_->state.ctm);
}

AffineTransform BitmapContext::getCTM() const {
    AffineTransform flip{1, 0, 0, -1, 0, static_cast<CGFloat>(impl_->height)};
    return fromCairo(impl_->state.ctm).concat(flip);
}

void BitmapContext::setInterpolationQuality(InterpolationQuality quality) { impl_->state.quality = quality; }
InterpolationQuality BitmapContext::interpolationQuality() const { return impl_->state.quality; }
void BitmapContext::setShouldAntialias(bool antialias) { impl_->state.antialias = antialias; }
void BitmapContext::setAllowsAntialiasing(bool allows) { impl_->state.allowsAntialias = allows; }
bool BitmapContext::shouldAntialias() const { return impl_->state.antialias && impl_->state.allowsAntialias; }
void BitmapContext::setBlendMode(BlendMode mode) { impl_->state.blend = mode; }
BlendMode BitmapContext::blendMode() const { return impl_->state.blend; }
void BitmapContext::setAlpha(CGFloat alpha) { impl_->state.alpha = std::clamp<CGFloat>(alpha, 0, 1); }
CGFloat BitmapContext::alpha() const { return impl_->state.alpha; }
void BitmapContext::setFillColor(const Color& color) { impl_->state.fill = {color}; }
void BitmapContext::setStrokeColor(const Color& color) { impl_->state.stroke = {color}; }

void BitmapContext::setFillPattern(std::shared_ptr<const Image> tile) {
    if (tile) setFillColor(Color::patternWithImage(std::move(tile)));
}

void BitmapContext::setStrokePattern(std::shared_ptr<const Image> tile) {
    if (tile) setStrokeColor(Color::patternWithImage(std::move(tile)));
}

void BitmapContext::setLineWidth(CGFloat width) { impl_->state.lineWidth = std::max<CGFloat>(0, width); }
void BitmapContext::setLineCap(LineCap cap) { impl_->state.cap = cap; }
void BitmapContext::setLineJoin(LineJoin join) { impl_->state.join = join; }
void BitmapContext::setMiterLimit(CGFloat limit) { impl_->state.miterLimit = limit; }

void BitmapContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
    bool usable = false;
    for (CGFloat l : lengths) {
        if (l < 0) return;
        if (l > 0) usable = true;
    }
    impl_->state.dashes.assign(lengths.begin(), lengths.end());
    if (!usable) impl_->state.dashes.clear();
    impl_->state.dashPhase = phase;
}

void BitmapContext::setShadowWithColor(Size offset, CGFloat blur, std::optional<Color> color) {
    if (!color || color->alpha() <= 0) {
        impl_->state.shadow.reset();
        return;
    }
    impl_->state.shadow = ShadowSpec{offset, std::max<CGFloat>(0, blur), *color};
}

void BitmapContext::setShadow(Size offset, CGFloat blur) {
    setShadowWithColor(offset, blur, Color::rgb(0, 0, 0, 1.0f / 3.0f));
}

// ---- The current path ----------------------------------------------------------------------

namespace {

// Runs a user-space path builder continuing from the current point and appends its elements,
// mapped to device space, to the device path.
template <class Build>
void extendPath(Path& devicePath, const cairo_matrix_t& ctm, Build build) {
    Path user;
    std::optional<Point> current = devicePath.currentPoint();
    cairo_matrix_t inverse = ctm;
    bool continuing = current && invertible(ctm) && cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
    if (continuing) user.moveTo(applyMatrix(inverse, *current));
    build(user);
    user.applyTransform(fromCairo(ctm));
    const auto& elements = user.elements();
    std::size_t first = continuing ? 1 : 0;
    Path tail;
    for (std::size_t i = first; i < elements.size(); ++i) {
        const PathElement& e = elements[i];
        switch (e.type) {
        case PathElement::Type::MoveTo: devicePath.moveTo(e.points[0]); break;
        case PathElement::Type::LineTo: devicePath.lineTo(e.points[0]); break;
        case PathElement::Type::QuadCurveTo: devicePath.quadCurveTo(e.points[1], e.points[0]); break;
        case PathElement::Type::CurveTo: devicePath.curveTo(e.points[2], e.points[0], e.points[1]); break;
        case PathElement::Type::Close: devicePath.closePath(); break;
        }
    }
}

}  // namespace

void BitmapContext::beginPath() { impl_->path.removeAllPoints(); }

void BitmapContext::moveToPoint(CGFloat x, CGFloat y) {
    impl_->path.moveTo(applyMatrix(impl_->state.ctm, {x, y}));
}

void BitmapContext::addLineToPoint(CGFloat x, CGFloat y) {
    impl_->path.lineTo(applyMatrix(impl_->state.ctm, {x, y}));
}

void BitmapContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
    const cairo_matrix_t& m = impl_->state.ctm;
    impl_->path.curveTo(applyMatrix(m, {x, y}), applyMatrix(m, {cp1x, cp1y}), applyMatrix(m, {cp2x, cp2y}));
}

void BitmapContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    const cairo_matrix_t& m = impl_->state.ctm;
    impl_->path.quadCurveTo(applyMatrix(m, {x, y}), applyMatrix(m, {cpx, cpy}));
}

void BitmapContext::closePath() { impl_->path.closePath(); }

void BitmapContext::addRect(const Rect& rect) {
    extendPath(impl_->path, impl_->state.ctm, [&](Path& p) { p.addRect(rect); });
}

void BitmapContext::addEllipseInRect(const Rect& rect) {
    extendPath(impl_->path, impl_->state.ctm, [&](Path& p) { p.addEllipseInRect(rect); });
}

void BitmapContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    // The Quartz flag counts clockwise in y-up space, where the angle decreases.
    extendPath(impl_->path, impl_->state.ctm,
               [&](Path& p) { p.addArc({x, y}, radius, startAngle, endAngle, !clockwise); });
}

void BitmapContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    extendPath(impl_->path, impl_->state.ctm, [&](Path& p) { p.addArcToPoint({x1, y1}, {x2, y2}, radius); });
}

void BitmapContext::addPath(const Path& path) {
    impl_->path.appendPath(path.transformed(fromCairo(impl_->state.ctm)));
}

bool BitmapContext::isPathEmpty() const { return impl_->path.isEmpty(); }

std::optional<Point> BitmapContext::getPathCurrentPoint() const {
    std::optional<Point> current = impl_->path.currentPoint();
    cairo_matrix_t inverse = impl_->state.ctm;
    if (!current || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return applyMatrix(inverse, *current);
}

Path BitmapContext::copyPath() const {
    cairo_matrix_t inverse = impl_->state.ctm;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return {};
    return impl_->path.transformed(fromCairo(inverse));
}

// ---- Painting ------------------------------------------------------------------------------

void BitmapContext::fillPath() {
    Shape shape{Shape::Kind::Fill, impl_->path, FillRule::NonZero};
    impl_->path.removeAllPoints();
    impl_->render(shape, impl_->sourceFor(impl_->state.fill));
}

void BitmapContext::eoFillPath() {
    Shape shape{Shape::Kind::Fill, impl_->path, FillRule::EvenOdd};
    impl_->path.removeAllPoints();
    impl_->render(shape, impl_->sourceFor(impl_->state.fill));
}

void BitmapContext::strokePath() {
    Path user = copyPath();
    impl_->path.removeAllPoints();
    if (!invertible(impl_->state.ctm) || impl_->state.lineWidth <= 0) return;
    impl_->render(Shape{Shape::Kind::Stroke, std::move(user), FillRule::NonZero}, impl_->sourceFor(impl_->state.stroke));
}

void BitmapContext::drawPath(PathDrawingMode mode) {
    Path device = impl_->path;
    Path user = copyPath();
    impl_->path.removeAllPoints();
    if (mode != PathDrawingMode::Stroke) {
        FillRule rule = (mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke) ? FillRule::EvenOdd
                                                                                                    : FillRule::NonZero;
        impl_->render(Shape{Shape::Kind::Fill, device, rule}, impl_->sourceFor(impl_->state.fill));
    }
    if (mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke ||
        mode == PathDrawingMode::EOFillStroke) {
        if (invertible(impl_->state.ctm) && impl_->state.lineWidth > 0) {
            impl_->render(Shape{Shape::Kind::Stroke, std::move(user), FillRule::NonZero},
                          impl_->sourceFor(impl_->state.stroke));
        }
    }
}

void BitmapContext::fillRect(const Rect& rect) {
    Shape shape{Shape::Kind::Fill, Path::withRect(rect).transformed(fromCairo(impl_->state.ctm)), FillRule::NonZero};
    impl_->render(shape, impl_->sourceFor(impl_->state.fill));
}

void BitmapContext::strokeRect(const Rect& rect) {
    if (!invertible(impl_->state.ctm) || impl_->state.lineWidth <= 0) return;
    impl_->render(Shape{Shape::Kind::Stroke, Path::withRect(rect), FillRule::NonZero},
                  impl_->sourceFor(impl_->state.stroke));
}

void BitmapContext::strokeRectWithWidth(const Rect& rect, CGFloat width) {
    saveGState();
    setLineWidth(width);
    strokeRect(rect);
    restoreGState();
}

void BitmapContext::clearRect(const Rect& rect) {
    saveGState();
    impl_->state.blend = BlendMode::Clear;
    impl_->state.alpha = 1;
    impl_->state.shadow.reset();
    fillRect(rect);
    restoreGState();
    if (opaque_ || impl_->gray) {
        // No alpha to clear: the pixels become black.
        saveGState();
        impl_->state.blend = BlendMode::Copy;
        impl_->state.alpha = 1;
        impl_->state.shadow.reset();
        impl_->state.fill = {Color::black()};
        fillRect(rect);
        restoreGState();
    }
}

void BitmapContext::fillEllipseInRect(const Rect& rect) {
    Shape shape{Shape::Kind::Fill, Path::withOvalInRect(rect).transformed(fromCairo(impl_->state.ctm)),
                FillRule::NonZero};
    impl_->render(shape, impl_->sourceFor(impl_->state.fill));
}

void BitmapContext::strokeEllipseInRect(const Rect& rect) {
    if (!invertible(impl_->state.ctm) || impl_->state.lineWidth <= 0) return;
    impl_->render(Shape{Shape::Kind::Stroke, Path::withOvalInRect(rect), FillRule::NonZero},
                  impl_->sourceFor(impl_->state.stroke));
}

void BitmapContext::strokeLineSegments(const std::vector<Point>& points) {
    if (!invertible(impl_->state.ctm) || impl_->state.lineWidth <= 0) return;
    Path user;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        user.moveTo(points[i]);
        user.lineTo(points[i + 1]);
    }
    impl_->render(Shape{Shape::Kind::Stroke, std::move(user), FillRule::NonZero}, impl_->sourceFor(impl_->state.stroke));
}

void BitmapContext::fillPath(const Path& path) { fillPath(path, path.fillRule()); }

void BitmapContext::fillPath(const Path& path, FillRule rule) {
    Shape shape{Shape::Kind::Fill, path.transformed(fromCairo(impl_->state.ctm)), rule};
    impl_->render(shape, impl_->sourceFor(impl_->state.fill));
}

void BitmapContext::strokePath(const Path& path) {
    saveGState();
    setLineWidth(path.lineWidth());
    setLineCap(path.lineCapStyle());
    setLineJoin(path.lineJoinStyle());
    setMiterLimit(path.miterLimit());
    setLineDash(path.lineDashPhase(), path.lineDash());
    if (invertible(impl_->state.ctm) && impl_->state.lineWidth > 0) {
        impl_->render(Shape{Shape::Kind::Stroke, path, FillRule::NonZero}, impl_->sourceFor(impl_->state.stroke));
    }
    restoreGState();
}

// ---- Clipping ------------------------------------------------------------------------------

namespace {

void addClipPath(GState& state, Path devicePath, FillRule rule, bool antialias) {
    PixelRect bounds = pixelRectFor(devicePath.boundingBox());
    state.clipBounds = state.clipBounds.intersect(bounds.empty() ? PixelRect{} : bounds);
    state.clips.push_back({std::move(devicePath), rule, antialias});
}

}  // namespace

void BitmapContext::clip() {
    addClipPath(impl_->state, impl_->path, FillRule::NonZero, impl_->antialias() != CAIRO_ANTIALIAS_NONE);
    impl_->path.removeAllPoints();
}

void BitmapContext::eoClip() {
    addClipPath(impl_->state, impl_->path, FillRule::EvenOdd, impl_->antialias() != CAIRO_ANTIALIAS_NONE);
    impl_->path.removeAllPoints();
}

void BitmapContext::clipToRect(const Rect& rect) {
    addClipPath(impl_->state, Path::withRect(rect).transformed(fromCairo(impl_->state.ctm)), FillRule::NonZero,
                impl_->antialias() != CAIRO_ANTIALIAS_NONE);
}

namespace {

// The placement of a bitmap drawn into rect (first row at rect's maximum y), in device space:
// maps bitmap pixels to device pixels.
bool imagePlacement(const cairo_matrix_t& ctm, const Rect& rect, int bw, int bh, cairo_matrix_t& out) {
    if (bw <= 0 || bh <= 0) return false;
    Rect r = rect.standardized();
    cairo_matrix_t place;
    cairo_matrix_init(&place, r.width() / bw, 0, 0, -r.height() / bh, r.minX(), r.maxY());
    cairo_matrix_multiply(&out, &place, &ctm);
    return invertible(out);
}

}  // namespace

void BitmapContext::clipToMask(const Rect& rect, const Bitmap& mask) {
    Impl& d = *impl_;
    // The mask's coverage as an A8 plane.
    int mw = mask.width(), mh = mask.height();
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mw);
    std::vector<unsigned char> plane(static_cast<std::size_t>(stride) * mh, 0);
    for (int y = 0; y < mh; ++y) {
        for (int x = 0; x < mw; ++x) {
            plane[y * stride + x] = mask.format() == Bitmap::Format::Gray8 ? mask.data()[mask.bytesPerRow() * y + x]
                                                                           : mask.data()[mask.bytesPerRow() * y + 4 * x + 3];
        }
    }
    SurfacePtr maskSurface(cairo_image_surface_create_for_data(plane.data(), CAIRO_FORMAT_A8, mw, mh, stride));
    SharedSurface combined = share(cairo_image_surface_create(CAIRO_FORMAT_A8, d.width, d.height));
    {
        CairoPtr c(cairo_create(combined.get()));
        cairo_matrix_t placement;
        if (imagePlacement(d.state.ctm, rect, mw, mh, placement)) {
            PatternPtr pattern(cairo_pattern_create_for_surface(maskSurface.get()));
            cairo_matrix_t inverse = placement;
            cairo_matrix_invert(&inverse);
            cairo_pattern_set_matrix(pattern.get(), &inverse);
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
            cairo_set_source(c.get(), pattern.get());
            appendPath(c.get(), Path::withRect(rect).transformed(fromCairo(d.state.ctm)));
            cairo_fill(c.get());
        }
        if (d.state.clipMask) {
            cairo_set_operator(c.get(), CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(c.get(), d.state.clipMask.get(), 0, 0);
            cairo_paint(c.get());
        }
    }
    cairo_surface_flush(combined.get());
    d.state.clipMask = combined;
    PixelRect bounds = pixelRectFor(fromCairo(d.state.ctm).apply(rect.standardized()));
    d.state.clipBounds = d.state.clipBounds.intersect(bounds);
}

Rect BitmapContext::getClipBoundingBox() const {
    const PixelRect& b = impl_->state.clipBounds;
    if (b.empty()) return Rect::null();
    cairo_matrix_t inverse = impl_->state.ctm;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return Rect::null();
    return fromCairo(inverse).apply(Rect(static_cast<CGFloat>(b.x0), static_cast<CGFloat>(b.y0),
                                         static_cast<CGFloat>(b.width()), static_cast<CGFloat>(b.height())));
}

// ---- Images and gradients ------------------------------------------------------------------

void BitmapContext::drawImage(const Rect& rect, const Bitmap& bitmap) {
    Impl& d = *impl_;
    cairo_matrix_t placement;
    if (!imagePlacement(d.state.ctm, rect, bitmap.width(), bitmap.height(), placement)) return;
    std::shared_ptr<const Bitmap> argb = bitmap.asARGB32();
    Source source;
    SurfacePtr surface = surfaceForBitmap(*argb);
    source.pattern.reset(cairo_pattern_create_for_surface(surface.get()));
    source.keep = argb;
    cairo_matrix_t inverse = placement;
    cairo_matrix_invert(&inverse);
    cairo_pattern_set_matrix(source.pattern.get(), &inverse);
    cairo_pattern_set_extend(source.pattern.get(), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(source.pattern.get(), cairoFilter(d.state.quality));
    Shape shape{Shape::Kind::Fill, Path::withRect(rect).transformed(fromCairo(d.state.ctm)), FillRule::NonZero};
    d.render(shape, source);
}

bool BitmapContext::acceptsDevicePictures() const {
    const GState& state = impl_->state;
    return state.blend == BlendMode::Normal && state.alpha >= 1 && !state.shadow && !state.clipMask &&
           state.antialias && state.allowsAntialias;
}

void BitmapContext::drawDevicePicture(const Bitmap& picture, int x, int y) {
    if (!acceptsDevicePictures() || picture.width() <= 0 || picture.height() <= 0) return;
    std::shared_ptr<const Bitmap> argb = picture.asARGB32();
    Source source;
    SurfacePtr surface = surfaceForBitmap(*argb);
    source.pattern.reset(cairo_pattern_create_for_surface(surface.get()));
    source.keep = argb;
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -x, -y);
    cairo_pattern_set_matrix(source.pattern.get(), &place);
    cairo_pattern_set_filter(source.pattern.get(), CAIRO_FILTER_NEAREST);
    const Rect area(static_cast<CGFloat>(x), static_cast<CGFloat>(y), static_cast<CGFloat>(argb->width()),
                    static_cast<CGFloat>(argb->height()));
    impl_->render(Shape{Shape::Kind::Fill, Path::withRect(area), FillRule::NonZero}, source);
}

namespace {

// Whether v is a whole number of 1/65536ths (the resampler's fixed point) and small enough.
bool exactInFixedPoint(double v) {
    const double scaled = v * 65536.0;
    return std::isfinite(scaled) && std::fabs(v) < 32768.0 && std::floor(scaled) == scaled;
}

// Whether the inverse of an axis-aligned placement, as Cairo computes it, is exact in fixed point.
bool exactInverse(const cairo_matrix_t& placement) {
    cairo_matrix_t inverse = placement;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    return inverse.xy == 0 && inverse.yx == 0 && exactInFixedPoint(inverse.xx) && exactInFixedPoint(inverse.yy) &&
           exactInFixedPoint(inverse.x0) && exactInFixedPoint(inverse.y0);
}

bool wholeNumber(double v) { return std::isfinite(v) && std::fabs(v) < 1e7 && std::floor(v) == v; }

}  // namespace

std::optional<BitmapContext::ImageLanding> BitmapContext::exactImageLanding(const Rect& rect, int bitmapWidth,
                                                                           int bitmapHeight) const {
    cairo_matrix_t placement;
    if (!imagePlacement(impl_->state.ctm, rect, bitmapWidth, bitmapHeight, placement)) return std::nullopt;
    if (placement.xy != 0 || placement.yx != 0) return std::nullopt;
    const double x0 = placement.x0, x1 = placement.x0 + placement.xx * bitmapWidth;
    const double y0 = placement.y0, y1 = placement.y0 + placement.yy * bitmapHeight;
    if (!wholeNumber(x0) || !wholeNumber(x1) || !wholeNumber(y0) || !wholeNumber(y1)) return std::nullopt;
    ImageLanding landing;
    landing.x = static_cast<int>(std::min(x0, x1));
    landing.y = static_cast<int>(std::min(y0, y1));
    landing.width = static_cast<int>(std::fabs(x1 - x0));
    landing.height = static_cast<int>(std::fabs(y1 - y0));
    landing.scaleX = placement.xx;
    landing.scaleY = placement.yy;
    landing.originX = x0;
    landing.originY = y0;
    if (landing.width <= 0 || landing.height <= 0) return std::nullopt;
    // The placement made apart is this one moved by whole pixels: both must sample the bitmap at
    // the same points, so both inverses must be exact.
    cairo_matrix_t apart = placement;
    apart.x0 -= landing.x;
    apart.y0 -= landing.y;
    if (!exactInverse(placement) || !exactInverse(apart)) return std::nullopt;
    return landing;
}

std::shared_ptr<Bitmap> BitmapContext::imageAtLanding(const Bitmap& bitmap, const ImageLanding& landing,
                                                      InterpolationQuality quality) {
    if (landing.width <= 0 || landing.height <= 0) return nullptr;
    const auto format = Bitmap::Format::ARGB32;
    PixelMemory memory = Bitmap::allocatePixels(landing.width, landing.height, format);
    if (!memory) return nullptr;
    const std::size_t stride = Bitmap::strideForWidth(landing.width, format);
    std::memset(memory.data(), 0, stride * static_cast<std::size_t>(landing.height));
    {
        SurfacePtr target(cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_ARGB32, landing.width,
                                                              landing.height, static_cast<int>(stride)));
        CairoPtr c(cairo_create(target.get()));
        std::shared_ptr<const Bitmap> argb = bitmap.asARGB32();
        SurfacePtr surface = surfaceForBitmap(*argb);
        PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
        cairo_matrix_t inverse;
        cairo_matrix_init(&inverse, landing.scaleX, 0, 0, landing.scaleY, landing.originX - landing.x,
                          landing.originY - landing.y);
        if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_pattern_set_matrix(pattern.get(), &inverse);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), cairoFilter(quality));
        cairo_set_source(c.get(), pattern.get());
        cairo_rectangle(c.get(), 0, 0, landing.width, landing.height);
        cairo_fill(c.get());
        cairo_surface_flush(target.get());
    }
    return Bitmap::createWithMemory(landing.width, landing.height, format, std::move(memory));
}

void BitmapContext::drawImage(const Rect& rect, const Bitmap& bitmap, const Rect& sourceRect) {
    std::shared_ptr<Bitmap> part = bitmap.croppedToRect(sourceRect);
    if (part) drawImage(rect, *part);
}

void BitmapContext::drawTiledImage(const Rect& rect, const Bitmap& bitmap) {
    Impl& d = *impl_;
    cairo_matrix_t placement;
    if (!imagePlacement(d.state.ctm, rect, bitmap.width(), bitmap.height(), placement)) return;
    std::shared_ptr<const Bitmap> argb = bitmap.asARGB32();
    Source source;
    SurfacePtr surface = surfaceForBitmap(*argb);
    source.pattern.reset(cairo_pattern_create_for_surface(surface.get()));
    source.keep = argb;
    cairo_matrix_t inverse = placement;
    cairo_matrix_invert(&inverse);
    cairo_pattern_set_matrix(source.pattern.get(), &inverse);
    cairo_pattern_set_extend(source.pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source.pattern.get(), cairoFilter(d.state.quality));
    d.render(Shape{}, source);
}

namespace {

void addStops(cairo_pattern_t* pattern, const Gradient& gradient) {
    for (const Gradient::Stop& stop : gradient.stops()) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red(), stop.color.green(),
                                          stop.color.blue(), stop.color.alpha());
    }
}

// A device-space polygon covering the half-plane on the side of `toward` of the line through
// `origin` along `along` (all in device space), large enough for the bitmap.
Path halfPlane(Point origin, Point along, Point toward, double reach) {
    auto unit = [](Point v) {
        double l = std::hypot(double(v.x), double(v.y));
        return l > 0 ? Point{static_cast<CGFloat>(v.x / l), static_cast<CGFloat>(v.y / l)} : Point{};
    };
    Point a = unit(along), t = unit(toward);
    auto at = [&](double s, double u) {
        return Point{static_cast<CGFloat>(origin.x + a.x * s + t.x * u), static_cast<CGFloat>(origin.y + a.y * s + t.y * u)};
    };
    Path p;
    p.moveTo(at(-reach, 0));
    p.lineTo(at(reach, 0));
    p.lineTo(at(reach, reach));
    p.lineTo(at(-reach, reach));
    p.closePath();
    return p;
}

}  // namespace

void BitmapContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    Impl& d = *impl_;
    if (!invertible(d.state.ctm)) return;
    Source source;
    source.pattern.reset(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    addStops(source.pattern.get(), gradient);
    cairo_matrix_t inverse = d.state.ctm;
    cairo_matrix_invert(&inverse);
    cairo_pattern_set_matrix(source.pattern.get(), &inverse);
    bool before = options & kGradientDrawsBeforeStartLocation;
    bool after = options & kGradientDrawsAfterEndLocation;
    cairo_pattern_set_extend(source.pattern.get(), before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (before == after || start == end) {
        d.render(Shape{}, source);
        return;
    }
    // Extended on one side only: paint the padded gradient on that side of the other end.
    Point s = applyMatrix(d.state.ctm, start), e = applyMatrix(d.state.ctm, end);
    Point dir{e.x - s.x, e.y - s.y};
    Point userNormal{-(end.y - start.y), end.x - start.x};
    Point deviceNormal{static_cast<CGFloat>(d.state.ctm.xx * userNormal.x + d.state.ctm.xy * userNormal.y),
                       static_cast<CGFloat>(d.state.ctm.yx * userNormal.x + d.state.ctm.yy * userNormal.y)};
    double reach = 4.0 * (d.width + d.height) + std::hypot(double(s.x), double(s.y)) + std::hypot(double(e.x), double(e.y));
    Path region = after ? halfPlane(s, deviceNormal, dir, reach)
                        : halfPlane(e, deviceNormal, Point{-dir.x, -dir.y}, reach);
    d.render(Shape{Shape::Kind::Fill, std::move(region), FillRule::NonZero}, source);
}

void BitmapContext::drawRadialGradient(const Gradient& gradient, Point startCenter, CGFloat startRadius,
                                       Point endCenter, CGFloat endRadius, unsigned options) {
    Impl& d = *impl_;
    if (!invertible(d.state.ctm)) return;
    Source source;
    source.pattern.reset(cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max<CGFloat>(0, startRadius),
                                                     endCenter.x, endCenter.y, std::max<CGFloat>(0, endRadius)));
    addStops(source.pattern.get(), gradient);
    cairo_matrix_t inverse = d.state.ctm;
    cairo_matrix_invert(&inverse);
    cairo_pattern_set_matrix(source.pattern.get(), &inverse);
    bool before = options & kGradientDrawsBeforeStartLocation;
    bool after = options & kGradientDrawsAfterEndLocation;
    cairo_pattern_set_extend(source.pattern.get(), before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (before == after) {
        d.render(Shape{}, source);
        return;
    }
    // One side only, for the usual nesting (the smaller circle inside the larger): the part
    // before the start is inside the start circle, the part after the end outside the end one.
    AffineTransform ctm = fromCairo(d.state.ctm);
    Path startCircle = Path::withOvalInRect(Rect(startCenter.x - startRadius, startCenter.y - startRadius,
                                                 2 * startRadius, 2 * startRadius)).transformed(ctm);
    Path endCircle = Path::withOvalInRect(Rect(endCenter.x - endRadius, endCenter.y - endRadius, 2 * endRadius,
                                               2 * endRadius)).transformed(ctm);
    bool startInside = startRadius <= endRadius;
    Path region;
    if (after) {
        // Everything but the start circle (or, when the start is the larger, inside it).
        if (startInside) {
            region = Path::withRect(Rect(-1e6f, -1e6f, 2e6f, 2e6f));
            region.appendPath(startCircle);
        } else {
            region = startCircle;
            region.appendPath(endCircle);
        }
    } else {
        if (startInside) {
            region = endCircle;
        } else {
            region = Path::withRect(Rect(-1e6f, -1e6f, 2e6f, 2e6f));
            region.appendPath(endCircle);
        }
    }
    d.render(Shape{Shape::Kind::Fill, std::move(region), FillRule::EvenOdd}, source);
}

}  // namespace platform::graphics
