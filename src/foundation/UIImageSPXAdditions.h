// UIImageSPXAdditions: the image toolkit every photo and every skin image passes through.
// - Capping, fitting, resizing, orientation fixing, cropping (to rectangles, ratios and square
//   thumbnails), rotation and flips; the camera, editor, histories, collage and skin engine
//   use them.
// - Scaled bundle images: on a screen of scale 1 the "@2x" interface images are served as
//   half-size PNG copies kept in Caches/Snapora3GSImages, made on first use.
// - Generated images (solid, rounded, octagon badge, gradient), tinting and fading, cutting
//   with clip paths and masks, and pixel analysis (bounding box of the visible pixels, the
//   dominant colour).
//
// Conventions:
// - Sizes are in points unless a comment says pixels; pixel size = point size x scale.
// - "Image context (size; s)": an interface-kit image context, y down, not opaque, at scale s
//   (0 means the screen's); drawing an Image into it applies its orientation.
// - "Bitmap context": a Quartz context in pixels, y up; drawing the raw bitmap ignores the
//   orientation. Results made from one have scale 1.
// - Every operation returns a new image with orientation up and leaves its argument alone;
//   several answer their very argument when nothing needs to change (said per operation).
// - Bad input never crashes: a nil image, an empty or enormous size or an impossible argument
//   answers nil (or the zero rectangle, the clear colour) with one log line.
// Stateless apart from the scale-1 copies on disk and the platform's named-image cache; any
// thread where image contexts are allowed (each call draws into contexts of its own).
// Snapshots of views and layers and the gradient-layer badge are left to the layer tree.
// Tests: tests/foundation/UIImageSPXAdditionsTest.cpp
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace UIImageSPXAdditions {

using platform::graphics::AffineTransform;
using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::InterpolationQuality;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using ImagePtr = std::shared_ptr<Image>;

// Content modes of resizedImageWithContentMode.
enum ContentMode : int { ContentModeScaleAspectFit = 1, ContentModeScaleAspectFill = 2 };

// Ratio codes of calculateImageRatio.
enum ImageRatio : int {
    ImageRatioSquare = 0,
    ImageRatio3x4 = 1,
    ImageRatio4x3 = 2,
    ImageRatioScreen = 4,
    ImageRatioOther = 5,
    ImageRatioNearly1_23 = 7,
};

// ---- Capping and fitting ----

// Upright, longer pixel side at most 2560 (devices allowed 2560-pixel crops) or 1280; images
// already within are redrawn upright at their own size.
ImagePtr resizeImageMaximum2560(const ImagePtr& image);
// The image itself when its longer pixel side is at most maxLength; otherwise redrawn (at its
// scale) with point sides w x r and h x r truncated, r = maxLength / longer pixel side.
ImagePtr resizeWithMaxLength(const ImagePtr& image, CGFloat maxLength);
// The same, also enlarging smaller images to maxLength.
ImagePtr forceResizeWithMaxLength(const ImagePtr& image, CGFloat maxLength);
// For the editor's stage, at the screen's scale: shrunk to 1280 pixels on the longer side,
// enlarged to 640 when smaller than that, the image itself in between.
ImagePtr resizeImageFitInEditView(const ImagePtr& image);
// The image itself when up; otherwise its bitmap turned upright in a bitmap context of the
// point size (taken as pixels), scale 1.
ImagePtr fixOrientation(const ImagePtr& image);

// ---- Resizing ----

// Drawn filling an image context (size; the image's scale).
ImagePtr resize(const ImagePtr& image, Size size);
ImagePtr resize_scale(const ImagePtr& image, Size size, CGFloat scale);
// An image context (size; the image's scale) with the image drawn into rect.
ImagePtr resize_drawRect(const ImagePtr& image, Size size, const Rect& rect);
// The raw bitmap drawn with the quality filling a bitmap context of the integral size (pixels).
ImagePtr resize_interpolationQuality(const ImagePtr& image, Size size, InterpolationQuality quality);
// Upright at size pixels: the bitmap drawn under transformForOrientation, transposed for the
// quarter turns.
ImagePtr resizedImage_interpolationQuality(const ImagePtr& image, Size size, InterpolationQuality quality);
// resizedImage to the point size times min (aspect fit) or max (aspect fill) of the bounds'
// ratios. Any other mode throws std::invalid_argument("Unsupported content mode: <mode>").
ImagePtr resizedImageWithContentMode_bounds_interpolationQuality(const ImagePtr& image, int contentMode, Size bounds,
                                                                 InterpolationQuality quality);
ImagePtr resizedImage_transform_drawTransposed_interpolationQuality(const ImagePtr& image, Size size,
                                                                    const AffineTransform& transform, bool transpose,
                                                                    InterpolationQuality quality);
// A bitmap context of the integral rect's size; the transform, then the bitmap drawn into the
// rect (x and y, width and height swapped when transpose); scale 1.
ImagePtr resizedImageWithRect_transform_drawTransposed_interpolationQuality(const ImagePtr& image, const Rect& rect,
                                                                            const AffineTransform& transform,
                                                                            bool transpose,
                                                                            InterpolationQuality quality);
// The y-up transform that turns the bitmap of the image's orientation upright within size.
AffineTransform transformForOrientation(const ImagePtr& image, Size size);

// ---- Cropping ----

// nil for the zero rectangle; otherwise an image context (rect size; the image's scale) with
// the image drawn at (-x, -y). Points.
ImagePtr cropWithRect(const ImagePtr& image, const Rect& rect);
// The same with a transparent margin of gap points around the crop.
ImagePtr cropWithRect_withGap(const ImagePtr& image, const Rect& rect, CGFloat gap);
// The bitmap inside rect (pixels, made integral and clipped to the bitmap), keeping scale and
// orientation; nil when nothing is left.
ImagePtr croppedImage(const ImagePtr& image, const Rect& rect);
// A centred crop of the bitmap whose width / height is 1 / ratio, offsets rounded down, keeping
// scale and orientation; the image itself when the bitmap already has that shape.
ImagePtr cropWithRatio(const ImagePtr& image, CGFloat ratio);
// A centred crop of ratio (1 / ratio for images that are not quarter-turned) zoomed by zoom,
// mirrored left to right, drawn on a canvas inside destSize at destScale.
ImagePtr cropAndFlipWithRatio_zoomScale_destSize_destScale(const ImagePtr& image, CGFloat ratio, CGFloat zoom,
                                                           Size destSize, CGFloat destScale);
// The same without the mirror and with whole-pixel offsets; the image itself when its ratio
// already matches.
ImagePtr cropOrientationUpWithRatio_zoomScale_destSize_destScale(const ImagePtr& image, CGFloat ratio, CGFloat zoom,
                                                                 Size destSize, CGFloat destScale);
// A square of thumbnailSize pixels (aspect-filled, centre cut) with a transparent border of
// borderSize pixels around it and corners rounded by cornerRadius; scale 1.
ImagePtr thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(const ImagePtr& image, long thumbnailSize,
                                                                            unsigned long borderSize,
                                                                            unsigned long cornerRadius,
                                                                            InterpolationQuality quality);
// The image fitted inside size, centred, over the colour when one is given; at the image's
// scale. Logs "could not scale image" when no image results.
ImagePtr thumbnailWithSize_backgroundColor(const ImagePtr& image, Size size, const std::optional<Color>& color);

// ---- Rotating and flipping ----

// Turned by angle radians (clockwise on screen for positive angles) about its top-left corner
// on a canvas that just holds it, at the image's scale.
ImagePtr rotate(const ImagePtr& image, CGFloat angle);
ImagePtr flipHorizontal(const ImagePtr& image);
ImagePtr imageFlipHorizontal(const ImagePtr& image);
ImagePtr flipVertical(const ImagePtr& image);

// ---- Tests and measures ----

// YES for the orientations that are not quarter turns (up, down and their mirrors).
bool isLandscape(const ImagePtr& image);
// Width / height in points; 0 for a zero height or a nil image.
CGFloat ratioOfWidth(const ImagePtr& image);
// The ratio code of width / height: the screen's ratio first, then square, 4:3, 3:4, about
// 1.23, anything else.
int calculateImageRatio(Size size);

// ---- Alpha and borders ----

// The bitmap redrawn into a premultiplied RGBA bitmap context; scale 1, orientation dropped.
ImagePtr imageWithAlpha(const ImagePtr& image);
// The image laid over a solid background, as the screen shows a photo with transparent or
// half-transparent parts over the view under it: every pixel becomes opaque (each colour blended
// over the background by its alpha), so a JPEG of it keeps what was shown instead of the
// encoder's black. Scale and orientation are kept. An image already opaque is answered as it is;
// nil for a nil image.
ImagePtr imageFlattenedOntoColor(const ImagePtr& image, const Color& background);
// A transparent border of borderSize pixels on every side; scale 1.
ImagePtr transparentBorderImage(const ImagePtr& image, unsigned long borderSize);
// A grey mask of size pixels: black, with white inside the rectangle inset by borderSize.
std::shared_ptr<Bitmap> newBorderMask_size(unsigned long borderSize, Size size);
// The image clipped to a rectangle inset by borderSize with corners of radius cornerSize;
// scale 1.
ImagePtr roundedCornerImage_borderSize(const ImagePtr& image, long cornerSize, long borderSize);
// Adds to the context's path the rectangle, or (both oval sides non-zero) the rectangle with
// corners of ovalWidth x ovalHeight radii. Leaves the context's state as it was.
void addRoundedRectToPath_context_ovalWidth_ovalHeight(const Rect& rect, BitmapContext& context, CGFloat ovalWidth,
                                                       CGFloat ovalHeight);

// ---- Further resizing variants (no screen needs them today) ----

// Longer side limited to longAxis points (1600 for 0), at the image's scale.
ImagePtr resizedImageWithLongAxis(const ImagePtr& image, CGFloat longAxis);
// Halving steps with high interpolation while the target is under half the current width,
// then the final draw; nil for a zero size.
ImagePtr resizeWithMultiStep(const ImagePtr& image, Size size);
ImagePtr resizeWithMultiStep_drawRect(const ImagePtr& image, Size size, const Rect& rect);
ImagePtr resizeWithMultiStep_drawRect_transform(const ImagePtr& image, Size size, const Rect& rect,
                                                const AffineTransform& transform);
// The raw bitmap drawn into rect of a bitmap context of rect's size; scale 1.
ImagePtr resizeWithRect_interpolationQuality(const ImagePtr& image, const Rect& rect, InterpolationQuality quality);
// Redrawn upright filling size at the image's scale.
ImagePtr resizeWithOrientationUp(const ImagePtr& image, Size size);
// An image context (size; the image's scale) with the transform applied, the image drawn into
// the integral rect.
ImagePtr resize_drawRect_transform(const ImagePtr& image, Size size, const Rect& rect,
                                   const AffineTransform& transform);
// Enlarged so that the shorter side is at least minLength points; the image itself otherwise.
ImagePtr resizeWithMinLength(const ImagePtr& image, CGFloat minLength);
Size adjustImageSize_withMinLength(Size size, CGFloat minLength);
// The zoomed crops at zoom 1, the image's own size and scale.
ImagePtr cropAndFlipWithRatio(const ImagePtr& image, CGFloat ratio);
ImagePtr cropOrientationUpWithRatio(const ImagePtr& image, CGFloat ratio);
// resizedImage_interpolationQuality at the default quality.
ImagePtr resizedImageWithSize(const ImagePtr& image, Size size);
// The upright resize into a rectangle (its size in pixels).
ImagePtr resizedImageWithRect_interpolationQuality(const ImagePtr& image, const Rect& rect,
                                                   InterpolationQuality quality);
// fixOrientation under its older name.
ImagePtr correntOrientation(const ImagePtr& image);

// ---- Scaled bundle images ----

// The screen's scale is above 1.
bool isHighResolutionScreenForCamera();
// High-resolution screens: the platform's named lookup of the name (cached in memory).
// Otherwise the scale-1 copy of its "@2x" image (imageNamedWithScaleForCamera_isBundleImage).
ImagePtr imageWithRetinaNamedForCamera(std::string_view name);
// High-resolution screens: the "<name>@2x" file of the name's extension ("png" when none)
// loaded without a cache. Otherwise imageFileWithScaleForCamera_isBundleImage.
ImagePtr imageWithRetinaFileForCamera(std::string_view name);
// The half-size PNG copy of the bundle's "<name>@2x" PNG (or JPEG) image, kept in
// Caches/Snapora3GSImages under the whole relative name (folders kept, extension ".png") and
// served through the named lookup; made on first use. nil when no source exists, the name
// climbs out of the folder, or the copy cannot be written.
ImagePtr imageNamedWithScaleForCamera_isBundleImage(std::string_view name, bool isBundleImage);
// The same loaded from the copy's file without the named cache; the source is the name's own
// extension ("png" when none), or "<name>@2x.png" for files outside the bundle lookup.
ImagePtr imageFileWithScaleForCamera_isBundleImage(std::string_view name, bool isBundleImage);
// On a screen of scale 1, deletes Caches/Snapora3GSImages; otherwise does nothing.
void removeScaleImagesForCamera();
ImagePtr imageWithRetinaNamedForCamera_resizableWithCapInsets(std::string_view name, const EdgeInsets& insets);
// The older copy kept in Caches/MireloMarlo3GSImages, PNG sources only.
ImagePtr imageNamedWithScaleForMarlo_isBundleImage(std::string_view name, bool isBundleImage);
// A file or data decoded at the screen's scale (scale 2 and more), else at scale 1.
ImagePtr imageWithScalingContentsOfFile(const std::string& path);
ImagePtr imageWithScalingData(const platform::foundation::Data& data);
// Point size times scale.
Size pixelSize(const ImagePtr& image);
// The same bitmap and orientation at the screen's scale; make2xImage caps that scale at 2.
ImagePtr makeScreenScaleImage(const ImagePtr& image);
ImagePtr make2xImage(const ImagePtr& image);

// ---- Generated images (at the screen's scale unless said) ----

// An 11 x 11 point dot of the colour.
ImagePtr colorImage(const Color& color);
// A 1 x 1 point square of the colour.
ImagePtr colorSquareImage(const Color& color);
// size filled with the background colour, then rect filled with the draw colour.
ImagePtr createImageWith_backgroundColor_drawRect_drawColor(Size size, const Color& backgroundColor, const Rect& rect,
                                                            const Color& drawColor);
// size taken as pixels, scale 1: the rounded rectangle of the whole size (radius > 0) or the
// whole rectangle filled with the colour.
ImagePtr roundedRectImageWithSize_cornerRadius_color(Size size, CGFloat cornerRadius, const Color& color);
// 100 x 100 points with an octagon badge of the colour.
ImagePtr homeShopStampBackgroundColorImage(const Color& color);
// A linear gradient from startPoint (start colour) to endPoint (end colour), not extended
// beyond them, on an image of size; opaque images are black outside the gradient.
ImagePtr graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(const Color& startColor,
                                                                                   const Color& endColor,
                                                                                   Point startPoint, Point endPoint,
                                                                                   Size size, bool opaque);
// A 1 x 1 point transparent image, made once for the process.
ImagePtr blankImage();

// ---- Tint, fade, masks and clip paths ----

// The image's shape in one colour with its alpha kept (transparent stays transparent); nil for
// no colour.
ImagePtr imageWithOverlayColor(const ImagePtr& image, const std::optional<Color>& color);
// The image at the screen's scale with its alpha multiplied by alpha.
ImagePtr imageByApplyingAlpha(const ImagePtr& image, CGFloat alpha);
// The image inside the path (points, origin top left), transparent outside.
ImagePtr cropWithMaskClipPath(const ImagePtr& image, const Path& path);
// The image inside any of the paths.
ImagePtr cropWithMaskClipPaths(const ImagePtr& image, const std::vector<Path>& paths);
// Clipped to a rounded rectangle of the radius.
ImagePtr addRoundCorner(const ImagePtr& image, CGFloat radius);
// The other image drawn over this one at the origin (its own size) or into rect.
ImagePtr overlayImage(const ImagePtr& image, const ImagePtr& other);
ImagePtr overlayImage_inRect(const ImagePtr& image, const ImagePtr& other, const Rect& rect);
// The image clipped to the mask's alpha (grey level for a grey mask) stretched over it.
ImagePtr maskWithImage(const ImagePtr& image, const ImagePtr& mask);
ImagePtr cropWithMaskImage(const ImagePtr& image, const ImagePtr& mask);
// The image drawn over a rectangle filled with the colour.
ImagePtr setBackgroundColor(const ImagePtr& image, const Color& color);

// ---- Pixel analysis (on the raw bitmap) ----

// The bounding box, in points, of the pixels whose four bytes are not all zero, grown by one
// point on every side; the zero rectangle when no pixel is visible. A single visible pixel at
// the origin gives (-1, -1, 2, 2) at scale 1, not the zero rectangle.
Rect opaqueRect(const ImagePtr& image);
// The same box, found by scans that stop at the first visible pixel from each side.
Rect fastOpaqueRect(const ImagePtr& image);
// The dominant colour: pixels sorted into 5 x 5 x 5 buckets (each channel / 64, rounded up)
// over the first quarter of the columns of a copy of about 50 points (images of at most 50
// points on both sides are read at their own pixel size); the average of the fullest bucket,
// opaque. The clear colour for a nil image or when no pixel was read.
Color mostColor(const ImagePtr& image);
// Width, height, bit depths, bytes per row, layout names and every pixel as "%08x, ".
std::string bitmapDescription(const ImagePtr& image);
// Bytes per row times height.
std::size_t getImageMemorySize(const ImagePtr& image);
// YES when there is no bitmap to read.
bool allBlackImage(const ImagePtr& image);

}  // namespace UIImageSPXAdditions

// Begins a new path in the context holding a rounded rectangle of radius r, corners drawn as
// tangent arcs, closed.
void SPXContextAddRoundedRect(platform::graphics::BitmapContext& context, platform::graphics::CGFloat x,
                              platform::graphics::CGFloat y, platform::graphics::CGFloat width,
                              platform::graphics::CGFloat height, platform::graphics::CGFloat radius);
