// platform::graphics::BitmapContext: stands in for the phone's bitmap drawing context (a Quartz
// context on a bitmap), drawn with Cairo.
//
// Two kinds, as on the phone:
// - create(width, height): a bitmap context in pixels with the origin at the BOTTOM-left and y
//   going up (the Quartz convention). drawImage places a bitmap upright in that space.
// - createImageContext(size, opaque, scale): what an image context of the interface kit is:
//   `size` in points, `scale` pixels per point, origin at the TOP-left and y going down. Images
//   drawn with Image::drawInRect appear upright; drawImage (the Quartz call) shows them upside
//   down, exactly as on the phone, which is why callers flip before it.
//
// Reproduced: the transformation matrix (translate, scale, rotate, concatenate, read back in
//   the Quartz device space of y-up pixels); a graphics-state stack (save and restore) holding
//   the matrix, clip, colours or pattern colours, line width, cap, join, miter limit, dash,
//   blend mode, alpha, shadow, interpolation quality and antialiasing; a current path built with
//   moves, lines, curves, arcs, rectangles and ellipses; fill (non-zero and even-odd), stroke,
//   clear; clipping to the path, to rectangles and to a mask image (its alpha, or its grey level
//   for a grey bitmap; outside the mask rectangle is clipped away); drawing bitmaps into
//   rectangles with an interpolation quality, tiled drawing; linear and radial gradients with
//   or without extension beyond their ends; shadows with offset, blur and colour.
// Blend modes follow the phone's definitions on premultiplied colour (Porter-Duff: sourceIn
//   R = S*Da, sourceOut R = S*(1-Da), sourceAtop R = S*Da + D*(1-Sa), destinationOver
//   R = S*(1-Da) + D, destinationIn R = D*Sa, destinationOut R = D*(1-Sa), destinationAtop
//   R = S*(1-Da) + D*Sa, xor R = S*(1-Da) + D*(1-Sa), plusDarker R = max(0, S + D - 1),
//   plusLighter R = min(1, S + D), copy R = S, clear R = 0; the separable and non-separable
//   modes as in PDF). Every mode touches only the pixels the drawn shape covers (the rectangle
//   of an image, the filled area, the stroked band), blended by that coverage. Cairo treats
//   several of these operators as unbounded; they are drawn here through a coverage mask so
//   that nothing outside the shape changes. The global alpha multiplies the source.
// Shadows: offset and blur in the context's base space (points of an image context, pixels of a
//   bitmap context; y up for a bitmap context, down for an image context), blur as the Gaussian
//   radius (standard deviation blur/2); the shadow is composited normally under the shape.
// Pattern colours tile their image from the top-left corner of the bitmap at the image's point
//   size times the context's scale, upright in the resulting bitmap, whatever the matrix.
// Sizes: a context larger than Bitmap::maxPixelCount() pixels or with an empty side is not made
//   (nullptr, one log line).
// Threads: a context belongs to one thread at a time; different contexts may draw at once.
// Tests: tests/platform/graphics/BitmapContextTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {

class Image;
class Gradient;

// The phone's blend-mode numbering.
enum class BlendMode {
    Normal = 0,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    SoftLight,
    HardLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusDarker,
    PlusLighter,
};

// The phone's interpolation-quality numbering (3 is high).
enum class InterpolationQuality { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };

enum class PathDrawingMode { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// Gradient extension flags.
enum GradientDrawingOptions : unsigned {
    kGradientDrawsBeforeStartLocation = 1 << 0,
    kGradientDrawsAfterEndLocation = 1 << 1,
};

class BitmapContext {
public:
    // A Quartz-style context of width x height pixels, y up, transparent. A Gray8 context is
    // opaque black and answers a grey bitmap from makeImage (luminance of what was drawn).
    static std::shared_ptr<BitmapContext> create(int width, int height,
                                                 Bitmap::Format format = Bitmap::Format::ARGB32);
    // An interface-kit image context: size in points, y down, at scale (> 0) pixels per point;
    // the pixel size is the point size times the scale, rounded up. Transparent, or opaque
    // black when opaque is true (its images then have no alpha).
    static std::shared_ptr<BitmapContext> createImageContext(Size size, bool opaque, CGFloat scale);

    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    // ---- The bitmap ----
    int width() const;   // pixels
    int height() const;  // pixels
    CGFloat scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    bool isImageContext() const { return yDown_; }
    // Size in points of an image context (pixels / scale); the pixel size for a bitmap context.
    Size size() const;
    // The pixel store (premultiplied BGRA rows as described in Bitmap.h) for code that reads or
    // writes pixels directly; call markDirty() after writing.
    std::uint8_t* data();
    std::size_t bytesPerRow() const;
    void markDirty();
    // True while nothing has been drawn into the context and its pixel store was never handed
    // out: its pixels are still the clear (or black) ones it was made with.
    bool isUntouched() const;
    // A snapshot of the pixels as a new immutable bitmap.
    std::shared_ptr<Bitmap> makeImage();
    // The image of a context that is drawn for the last time: the same bitmap as makeImage, but
    // the context's own pixel store becomes the bitmap's (no copy) when the caller held the only
    // reference; the context ends either way. nullptr for nullptr.
    static std::shared_ptr<Bitmap> takeImage(std::shared_ptr<BitmapContext> context);

    // ---- Graphics state ----
    void saveGState();
    // Does nothing when there is no saved state.
    void restoreGState();
    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void rotateCTM(CGFloat angle);
    void concatCTM(const AffineTransform& transform);
    // User space to Quartz device space (pixels, origin bottom-left, y up).
    AffineTransform getCTM() const;
    void setInterpolationQuality(InterpolationQuality quality);
    InterpolationQuality interpolationQuality() const;
    void setShouldAntialias(bool antialias);
    // When NO, shapes are never antialiased whatever setShouldAntialias says.
    void setAllowsAntialiasing(bool allows);
    // Whether shapes are antialiased now (both settings above allow it).
    bool shouldAntialias() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    void setAlpha(CGFloat alpha);
    CGFloat alpha() const;
    // Plain or pattern colours (a pattern colour tiles its image, see the note above).
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    // Shorthands for pattern colours of the image; nullptr leaves the colour as it is.
    void setFillPattern(std::shared_ptr<const Image> tile);
    void setStrokePattern(std::shared_ptr<const Image> tile);
    void setLineWidth(CGFloat width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(CGFloat limit);
    // An empty list removes the dash.
    void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);
    // A shadow under everything drawn next; nullopt colour removes it. The phone's default
    // shadow colour is black at one third alpha.
    void setShadowWithColor(Size offset, CGFloat blur, std::optional<Color> color);
    void setShadow(Size offset, CGFloat blur);

    // ---- The current path (user space) ----
    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void closePath();
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    // The Quartz call: clockwise = true means the angle DEcreases (clockwise in y-up space).
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addPath(const Path& path);
    bool isPathEmpty() const;
    std::optional<Point> getPathCurrentPoint() const;
    Path copyPath() const;

    // ---- Painting; each consumes the current path ----
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void strokeRectWithWidth(const Rect& rect, CGFloat width);
    // Makes the rectangle transparent (black for an opaque context), ignoring blend mode,
    // alpha and shadow.
    void clearRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    void strokeEllipseInRect(const Rect& rect);
    // Pairs of points, each pair a separate line.
    void strokeLineSegments(const std::vector<Point>& points);
    // A path object: filled with its own fill rule, or stroked with its own line settings.
    // The current path is left alone.
    void fillPath(const Path& path);
    void strokePath(const Path& path);
    void fillPath(const Path& path, FillRule rule);

    // ---- Clipping; intersects with the current clip ----
    void clip();
    void eoClip();
    void clipToRect(const Rect& rect);
    // The bitmap laid over rect as drawImage would place it; its alpha (grey level for a grey
    // bitmap) becomes the coverage; everything outside rect is clipped away.
    void clipToMask(const Rect& rect, const Bitmap& mask);
    // The clip's bounding box in user space (the whole bitmap when there is no clip).
    Rect getClipBoundingBox() const;

    // ---- Images and gradients ----
    // The bitmap scaled into rect, its first row at rect's maximum y (upright in y-up space).
    void drawImage(const Rect& rect, const Bitmap& bitmap);
    // The same with only the part sourceRect (pixels, top-left origin) of the bitmap.
    void drawImage(const Rect& rect, const Bitmap& bitmap, const Rect& sourceRect);
    // The bitmap repeated over the whole clip with tiles of rect's size, one tile at rect.
    void drawTiledImage(const Rect& rect, const Bitmap& bitmap);
    // True when laying a picture of device pixels over the context (drawDevicePicture) gives
    // what drawing that picture's content directly would: normal blending at full alpha, no
    // shadow, no mask clip and antialiasing on.
    bool acceptsDevicePictures() const;
    // Lays a premultiplied ARGB32 picture over the context pixel for pixel, its top-left pixel
    // at device pixel (x, y) counted from the top-left corner, through the clip, whatever the
    // matrix; with the state acceptsDevicePictures asks for (otherwise it draws nothing).
    void drawDevicePicture(const Bitmap& picture, int x, int y);
    // Where drawImage(rect, bitmap) puts a bitmap of that size when a picture made apart and laid
    // over with drawDevicePicture gives the very pixels drawing it directly does: its sides along
    // the pixel rows and columns, its corners on whole device pixels, and every number of its
    // placement exact in the resampler's fixed point (a skin's double-size artwork on a
    // single-size screen). nullopt otherwise.
    struct ImageLanding {
        int x = 0, y = 0, width = 0, height = 0;  // the device pixels covered, from the top-left corner
        double scaleX = 1, scaleY = 1;            // device pixels per bitmap pixel, negative when mirrored
        double originX = 0, originY = 0;          // where the bitmap's first pixel's corner lands
    };
    std::optional<ImageLanding> exactImageLanding(const Rect& rect, int bitmapWidth, int bitmapHeight) const;
    // The bitmap drawn as drawImage draws it at the landing, on a clear picture of the landing's
    // size (laid over at the landing's x and y with drawDevicePicture); nullptr when the memory
    // cannot be had.
    static std::shared_ptr<Bitmap> imageAtLanding(const Bitmap& bitmap, const ImageLanding& landing,
                                                  InterpolationQuality quality);
    // Fills the clip with the gradient along the line from start to end.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, CGFloat startRadius, Point endCenter,
                            CGFloat endRadius, unsigned options);

private:
    struct Impl;
    BitmapContext(std::unique_ptr<Impl> impl, CGFloat scale, bool yDown, bool opaque);
    static std::unique_ptr<Impl> makeImpl(int width, int height, CGFloat scale, bool yDown, bool blackBackground);

    std::unique_ptr<Impl> impl_;
    CGFloat scale_;
    bool yDown_;
    bool opaque_;
};

}  // namespace platform::graphics
