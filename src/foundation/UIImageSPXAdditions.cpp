/*
 * Resizes, crops, turns, masks, generates and measures images without changing the ones passed in.
 * Drawing takes one of two routes: image contexts measured in points with y down, where drawInRect
 * applies the image's orientation, or bitmap contexts measured in pixels with y up, where the raw
 * bitmap is drawn and orientation needs an explicit transform. The second route answers images of
 * scale 1. Half-size copies of "@2x" bundle images are kept as files in the caches folder, and the
 * analysis functions read bitmap bytes directly.
 */
#include "foundation/UIImageSPXAdditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "foundation/SPXMath.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringCompare.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageSource.h"

namespace UIImageSPXAdditions {

using platform::foundation::FileManager;
using platform::foundation::log;
using platform::graphics::BlendMode;
using platform::graphics::ImageContextScope;
using platform::graphics::ImageOrientation;
using platform::graphics::isQuarterTurn;
using platform::graphics::mainScreenScale;

namespace {

constexpr CGFloat kPi = 3.14159265358979323846f;
// Two separate folders under caches, so removing the camera copies leaves the other set in place.
constexpr const char* kScaleCopyFolder = "Snapora3GSImages";
constexpr const char* kMarloCopyFolder = "MireloMarlo3GSImages";

// True for an image to work on; a nil image is logged once and answers false.
bool present(const ImagePtr& image, const char* operation) {
    // An image object without a bitmap counts as nil too, so code after this check can dereference
    // CGImage().
    if (image && image->CGImage()) return true;
    log(std::string("UIImageSPXAdditions: ") + operation + " of a nil image");
    return false;
}

// Draws into a fresh image context (size; scale, 0 = the screen's) and answers its image; nil
// when the platform could not make the context (it logs why).
template <class Draw>
ImagePtr drawInImageContext(Size size, bool opaque, CGFloat scale, Draw&& draw) {
    // The scope has to live until image() has been read from it, so the drawing and the reading
    // both happen inside this function.
    ImageContextScope scope(size, opaque, scale);
    std::shared_ptr<BitmapContext> context = scope.context();
    if (!context) return nullptr;
    draw(*context);
    return scope.image();
}

// A float side as a bitmap side, truncated as the phone converts it; nonsense becomes a side
// the platform refuses (with its log line).
int pixelSide(CGFloat side) {
    // The negated test sends NaN to 0 as well. The cap below matters because converting a float
    // beyond the range of int is undefined; an ordinary side such as 99.9 becomes 99.
    if (!(side > 0)) return 0;
    if (side > 1e9f) return 1000000000;
    return static_cast<int>(side);
}

// Draws into a fresh y-up bitmap context of pixels and answers its image at scale 1.
template <class Draw>
ImagePtr drawInBitmapContext(int width, int height, Draw&& draw) {
    std::shared_ptr<BitmapContext> context = BitmapContext::create(width, height);
    if (!context) return nullptr;
    draw(*context);
    // Scale 1 makes the point size of the result equal to its pixel size, whatever the scale of
    // the image drawn into it.
    return Image::imageWithCGImage(context->makeImage(), 1);
}

Rect boundsOf(Size size) { return Rect(0, 0, size.width, size.height); }

// The y-up transform turning a bitmap of the orientation upright in a box of (w, h); the
// bitmap then goes into (0, 0, h, w) for quarter turns, else (0, 0, w, h).
AffineTransform orientationTransform(ImageOrientation orientation, CGFloat w, CGFloat h) {
    // Each call adds a step that acts on drawing coordinates before the steps already there, so a
    // mirror comes first, then the turn, then the shift back into the box. For Left with a box of
    // 100 x 50, the point (x, y) goes to (100 - y, x): the bitmap's rectangle (0, 0, 50, 100)
    // lands exactly on the box.
    AffineTransform t = AffineTransform::identity();
    switch (orientation) {
        case ImageOrientation::Down:
        case ImageOrientation::DownMirrored: t = t.translatedBy(w, h).rotatedBy(kPi); break;
        case ImageOrientation::Left:
        case ImageOrientation::LeftMirrored: t = t.translatedBy(w, 0).rotatedBy(kPi / 2); break;
        case ImageOrientation::Right:
        case ImageOrientation::RightMirrored: t = t.translatedBy(0, h).rotatedBy(-kPi / 2); break;
        default: break;
    }
    switch (orientation) {
        case ImageOrientation::UpMirrored:
        case ImageOrientation::DownMirrored: t = t.translatedBy(w, 0).scaledBy(-1, 1); break;
        // The mirror works in the bitmap's own coordinates, before the quarter turn. The bitmap's
        // width there is h, so the shift is by h and not by w.
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored: t = t.translatedBy(h, 0).scaledBy(-1, 1); break;
        default: break;
    }
    return t;
}

// The image drawn upright filling an image context (size; scale).
ImagePtr redraw(const ImagePtr& image, Size size, CGFloat scale) {
    // The image is stretched to the size given; a caller that wants to keep its proportions must
    // work out a size that does.
    return drawInImageContext(size, false, scale, [&](BitmapContext& context) {
        image->drawInRect(context, boundsOf(size));
    });
}

// The image upright in an image context (size; scale), by one area resample of its pixels when
// that only shrinks them (the caps and fits: a fraction of a filtered draw's cost, each pixel the
// average of what it covers), else drawn as redraw does.
ImagePtr shrinkOrRedraw(const ImagePtr& image, Size size, CGFloat scale) {
    // Resolved here because the pixel size below is computed directly, without an image context to
    // interpret 0.
    if (!(scale > 0)) scale = mainScreenScale();
    const EdgeInsets caps = image->capInsets();
    // An image with cap insets is stretched in parts, which a plain resample of the whole bitmap
    // would not reproduce, so it takes the drawing route.
    const bool plain = caps.top == 0 && caps.left == 0 && caps.bottom == 0 && caps.right == 0;
    // The pixel size an image context of this size and scale has.
    const double w = std::ceil(double(size.width) * scale - 1e-3), h = std::ceil(double(size.height) * scale - 1e-3);
    // The small amount taken off above absorbs float noise: a side that works out at 100.0005
    // gives 100 pixels, not 101.
    std::shared_ptr<const Bitmap> upright = plain ? image->uprightBitmap() : nullptr;
    // Neither side may grow and at least one must shrink. 4000 x 3000 to 1280 x 960 qualifies; an
    // unchanged size, or one side growing while the other shrinks, goes to redraw.
    if (upright && w >= 1 && h >= 1 && w <= upright->width() && h <= upright->height() &&
        (w < upright->width() || h < upright->height())) {
        auto argb = upright->asARGB32();
        auto shrunk = argb ? platform::graphics::areaResampleBitmap(*argb, static_cast<int>(w), static_cast<int>(h))
                           : nullptr;
        // A conversion or resample that answers nothing falls through to the ordinary draw, so
        // callers see no difference in kind.
        if (shrunk) return Image::imageWithCGImage(std::move(shrunk), scale);
    }
    return redraw(image, size, scale);
}

ImagePtr resizeToLength(const ImagePtr& image, CGFloat maxLength, bool mayEnlarge) {
    const Size size = image->size();
    const CGFloat s = image->scale();
    // The limit is in pixels while the result is in points. An image of 1000 x 500 points at scale
    // 2 with a limit of 1000 has the ratio 0.5, giving 500 x 250 points, which is 1000 x 500
    // pixels.
    const CGFloat ratio = maxLength / std::max(size.width * s, size.height * s);
    // An image already within the limit comes back as the same object, with its orientation
    // untouched.
    if (!mayEnlarge && ratio >= 1) return image;
    return shrinkOrRedraw(image, {std::trunc(size.width * ratio), std::trunc(size.height * ratio)}, s);
}

ImagePtr zoomedCrop(const ImagePtr& image, CGFloat ratio, CGFloat zoom, Size dest, CGFloat destScale, bool mirror) {
    // The ratio is turned over for images that are not stored with a quarter turn, so one ratio
    // serves both kinds of image. Note that isLandscape looks at the orientation value, not at
    // which side is longer.
    const CGFloat q = isLandscape(image) ? 1 / ratio : ratio;
    const CGFloat own = ratioOfWidth(image);
    if (!mirror && q == own) return image;
    // The canvas is dest cut down on one side to the wanted shape. With dest 100 x 75, an image of
    // that same shape, zoom 1 and q = 1, the canvas is 75 x 75 and the image hangs over by 12.5
    // points on the left and right.
    const Size canvas = q < own ? Size{dest.height * q, dest.height} : Size{dest.width, dest.width / q};
    const CGFloat drawnW = dest.width * zoom, drawnH = dest.height * zoom;
    CGFloat x = -(drawnW - canvas.width) / 2, y = -(drawnH - canvas.height) / 2;
    // Unmirrored crops start on whole points: the 12.5 points of overhang become an offset of -12.
    // Mirrored ones keep -12.5.
    if (!mirror) {
        x = -std::floor((drawnW - canvas.width) * 0.5f);
        y = -std::floor((drawnH - canvas.height) * 0.5f);
    }
    return drawInImageContext(canvas, false, destScale, [&](BitmapContext& context) {
        // Shift first, then flip, so x becomes canvas width minus x. The flip alone would put the
        // drawing at negative x, outside the canvas.
        if (mirror) {
            context.translateCTM(canvas.width, 0);
            context.scaleCTM(-1, 1);
        }
        image->drawInRect(context, Rect(x, y, drawnW, drawnH));
    });
}

// ---- Scale-1 copies ----

// The name's folders and file name without its extension, as the copy's key; nullopt for a
// name that is empty or climbs out of the folder.
std::optional<std::string> copyKey(std::string_view name) {
    // The extension is not part of the key, so icon.png and icon.jpg share one copy.
    const std::string stem = platform::foundation::stringByDeletingPathExtension(name);
    std::string key;
    std::size_t start = 0;
    // The comparison includes equality so that the last part, which ends at the end of the text,
    // gets its turn; start then moves past the size and ends the loop.
    while (start <= stem.size()) {
        std::size_t end = stem.find('/', start);
        if (end == std::string::npos) end = stem.size();
        const std::string_view part = std::string_view(stem).substr(start, end - start);
        // Refused wherever it appears, even in "a/../b", so a key cannot lead out of the copy
        // folder. Empty parts and "." are merely dropped: "a/./b//icon" gives "a/b/icon".
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!key.empty()) key += '/';
            key += part;
        }
        start = end + 1;
    }
    if (key.empty()) return std::nullopt;
    return key;
}

std::string copyFolder(const char* folder) {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().caches(),
                                                                folder);
}

std::string copyPath(const char* folder, const std::string& key) {
    // Copies are PNG whatever the source was: the key "brush/icon" is kept as "brush/icon.png"
    // below the folder.
    return platform::foundation::stringByAppendingPathComponent(copyFolder(folder), key + ".png");
}

// "<name without extension>@2x.<type>" in the main bundle (through its lookup) or directly
// under its resource folder.
std::optional<std::string> doubleResolutionSource(std::string_view name, std::string_view type, bool isBundleImage) {
    const std::string resource = platform::foundation::stringByDeletingPathExtension(name) + "@2x";
    auto bundle = platform::foundation::Bundle::mainBundle();
    if (isBundleImage) return bundle->pathForResource(resource, type);
    const std::string path = bundle->resourcePath() + "/" + resource + "." + std::string(type);
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
    return path;
}

// Draws the "@2x" source at half its pixel size and keeps it as a PNG at copy; failures are
// logged and leave no file.
void makeScaleCopy(const std::string& source, const std::string& copy) {
    ImagePtr original = Image::imageWithContentsOfFile(source);
    if (!original) {
        log("UIImageSPXAdditions: cannot read " + source);
        return;
    }
    // The point size is used as the pixel size by drawing at scale 1. A file of 64 x 64 pixels
    // read at scale 2 measures 32 x 32 points and so gives 32 x 32 pixels.
    ImagePtr small = redraw(original, original->size(), 1);
    if (!small) return;
    std::optional<platform::foundation::Data> png = platform::graphics::imagePNGRepresentation(*small);
    FileManager& files = FileManager::defaultManager();
    platform::foundation::Error error;
    // The order matters: the key may contain folders, so the directory has to exist before the
    // write. Evaluation stops at the first failure, and one log line serves the three cases.
    if (!png || !files.createDirectoryAtPath(platform::foundation::stringByDeletingLastPathComponent(copy), true, &error) ||
        !files.writeDataAtomically(copy, *png, &error)) {
        log("UIImageSPXAdditions: cannot keep the scale-1 copy " + copy);
    }
}

// Chooses both how a copy is loaded and how its source is found: Named tries fixed types in turn,
// File takes the type from the name.
enum class CopyLookup { Named, File };

// Looks for a kept copy first. If there is none, it finds the "@2x" source, makes the copy and
// looks again, so drawing and encoding are paid for once per name as long as the file stays in
// caches.
ImagePtr scaleCopy(std::string_view name, bool isBundleImage, const char* folder, CopyLookup lookup,
                   bool pngOnly) {
    const std::optional<std::string> key = copyKey(name);
    if (!key) {
        log("UIImageSPXAdditions: no scale-1 copy for the image name \"" + std::string(name) + "\"");
        return nullptr;
    }
    const std::string copy = copyPath(folder, *key);
    auto find = [&]() -> ImagePtr {
        return lookup == CopyLookup::Named ? Image::imageNamed(copy) : Image::imageWithContentsOfFile(copy);
    };
    if (ImagePtr image = find()) return image;

    std::optional<std::string> source;
    if (lookup == CopyLookup::File) {
        // A name without an extension, or one outside the bundle lookup, is taken to be a PNG.
        std::string type = platform::foundation::pathExtension(name);
        if (type.empty() || !isBundleImage) type = "png";
        source = doubleResolutionSource(name, type, isBundleImage);
    } else {
        source = doubleResolutionSource(name, "png", isBundleImage);
        // JPEG is tried after PNG has failed, and not for callers that ask for PNG alone. The flag
        // has no effect on the File lookup above.
        if (!source && !pngOnly) source = doubleResolutionSource(name, "jpg", isBundleImage);
    }
    if (!source) {
        log("UIImageSPXAdditions: no image named \"" + std::string(name) + "\"");
        return nullptr;
    }
    makeScaleCopy(*source, copy);
    // Loading again, rather than handing back the drawn image, means that a copy that could not be
    // written answers nil here.
    return find();
}

// ---- Pixel analysis ----

struct VisibleBox {
    // Pixel indices of the first and last visible columns and rows, both ends included. They mean
    // something just when found is true.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool found = false;
};

std::uint32_t wordAt(const Bitmap& bitmap, int x, int y) {
    // Four bytes per pixel are assumed, and x and y must lie inside the bitmap. The word is put
    // together byte by byte, lowest first, so the result does not depend on the byte order of the
    // host.
    const std::uint8_t* p = bitmap.data() + bitmap.bytesPerRow() * static_cast<std::size_t>(y) + 4 * x;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Rect rectOfBox(const VisibleBox& box, CGFloat scale) {
    if (!box.found) return Rect::zero();
    // Converts to points and widens the box. Pixels 10 to 29 at scale 1 give the origin 9 and the
    // width 21, so the range 9 to 30. A box touching the first column starts at -1, so the result
    // can reach outside the image.
    return Rect(box.x0 / scale - 1, box.y0 / scale - 1, (box.x1 - box.x0) / scale + 2, (box.y1 - box.y0) / scale + 2);
}

}  // namespace

// ---- Capping and fitting ----

ImagePtr resizeImageMaximum2560(const ImagePtr& image) {
    if (!present(image, "resizeImageMaximum2560")) return nullptr;
    const CGFloat cap = SPXUtility::isAvailableCropImage2560Size() ? 2560 : 1280;
    const Size size = image->size();
    const CGFloat s = image->scale();
    Size target = size;
    // The cap is compared with pixels, while target is in points. With a cap of 2560, an image of
    // 2000 x 1500 points at scale 2 becomes 1280 x 960 points, which is 2560 x 1920 pixels.
    if (!(size.width * s <= cap && size.height * s <= cap)) {
        if (size.width > size.height) {
            target = {cap / s, size.height * cap / size.width / s};
        } else if (size.width < size.height) {
            target = {size.width * cap / size.height / s, cap / s};
        } else {
            target = {cap / s, cap / s};
        }
        target = {std::floor(target.width), std::floor(target.height)};
    }
    // An image within the cap passes through here as well and is drawn again at its own size, so
    // the result is upright in either case.
    return shrinkOrRedraw(image, target, s);
}

ImagePtr resizeWithMaxLength(const ImagePtr& image, CGFloat maxLength) {
    if (!present(image, "resizeWithMaxLength")) return nullptr;
    return resizeToLength(image, maxLength, false);
}

ImagePtr forceResizeWithMaxLength(const ImagePtr& image, CGFloat maxLength) {
    if (!present(image, "forceResizeWithMaxLength")) return nullptr;
    return resizeToLength(image, maxLength, true);
}

ImagePtr resizeImageFitInEditView(const ImagePtr& image) {
    if (!present(image, "resizeImageFitInEditView")) return nullptr;
    const CGFloat screen = mainScreenScale();
    const Size size = image->size();
    const CGFloat s = image->scale();
    const CGFloat ratio = size.width / size.height;
    // On a screen of scale 2 the box is 640 x 640 points, so a 4000 x 3000 pixel image is fitted
    // to 640 x 480 points and drawn at 1280 x 960 pixels.
    Size fitted = SPXMath::maxSizeInSize_innerRatio({1280 / screen, 1280 / screen}, ratio);
    // The box was asked for with the image's own ratio, so comparing the widths is enough. An
    // image that is not larger is kept as it is from 640 pixels on its longer side, and a smaller
    // one is enlarged to the 640 box.
    if (!(size.width * s > fitted.width * screen)) {
        if (std::max(size.width * s, size.height * s) >= 640) return image;
        fitted = SPXMath::maxSizeInSize_innerRatio({640 / screen, 640 / screen}, ratio);
    }
    return shrinkOrRedraw(image, fitted, screen);
}

ImagePtr fixOrientation(const ImagePtr& image) {
    if (!present(image, "fixOrientation")) return nullptr;
    // An upright image is answered as it is, scale included. The others are drawn with one pixel
    // per point and come back at scale 1.
    if (image->imageOrientation() == ImageOrientation::Up) return image;
    const Size size = image->size();
    const AffineTransform transform = orientationTransform(image->imageOrientation(), size.width, size.height);
    const bool quarter = isQuarterTurn(image->imageOrientation());
    return drawInBitmapContext(pixelSide(size.width), pixelSide(size.height), [&](BitmapContext& context) {
        context.concatCTM(transform);
        // size() describes the upright image, so the sides are exchanged for a bitmap stored with
        // a quarter turn; the transform then turns it to fill the canvas.
        context.drawImage(quarter ? Rect(0, 0, size.height, size.width) : boundsOf(size), *image->CGImage());
    });
}

// ---- Resizing ----

ImagePtr resize(const ImagePtr& image, Size size) {
    if (!present(image, "resize")) return nullptr;
    return redraw(image, size, image->scale());
}

ImagePtr resize_scale(const ImagePtr& image, Size size, CGFloat scale) {
    if (!present(image, "resize:scale:")) return nullptr;
    return redraw(image, size, scale);
}

ImagePtr resize_drawRect(const ImagePtr& image, Size size, const Rect& rect) {
    if (!present(image, "resize:drawRect:")) return nullptr;
    return drawInImageContext(size, false, image->scale(),
                              [&](BitmapContext& context) { image->drawInRect(context, rect); });
}

// Draws the raw bitmap without looking at the orientation value; resizedImage_interpolationQuality
// is the variant that applies it.
ImagePtr resize_interpolationQuality(const ImagePtr& image, Size size, InterpolationQuality quality) {
    if (!present(image, "resize:interpolationQuality:")) return nullptr;
    // integral() rounds outwards, so a side of 100.2 becomes 101 pixels and the bitmap is
    // stretched to fill it.
    const Rect pixels = boundsOf(size).integral();
    return drawInBitmapContext(pixelSide(pixels.width()), pixelSide(pixels.height()), [&](BitmapContext& context) {
        context.setInterpolationQuality(quality);
        context.drawImage(pixels, *image->CGImage());
    });
}

ImagePtr resizedImage_interpolationQuality(const ImagePtr& image, Size size, InterpolationQuality quality) {
    if (!present(image, "resizedImage:interpolationQuality:")) return nullptr;
    // The transform turns the raw bitmap upright, and the transpose flag exchanges the sides of
    // its drawing rectangle. Both come from the same orientation and have to agree, or the bitmap
    // would not cover the canvas.
    return resizedImageWithRect_transform_drawTransposed_interpolationQuality(
        image, boundsOf(size), transformForOrientation(image, size), isQuarterTurn(image->imageOrientation()),
        quality);
}

ImagePtr resizedImageWithContentMode_bounds_interpolationQuality(const ImagePtr& image, int contentMode, Size bounds,
                                                                 InterpolationQuality quality) {
    if (!present(image, "resizedImageWithContentMode:bounds:interpolationQuality:")) return nullptr;
    const Size size = image->size();
    // For 400 x 200 in bounds of 100 x 100 the two ratios are 0.25 and 0.5. Fit takes the smaller
    // and gives 100 x 50; fill takes the larger and gives 200 x 100, which overflows the bounds in
    // width.
    const CGFloat horizontal = bounds.width / size.width;
    const CGFloat vertical = bounds.height / size.height;
    CGFloat ratio = 0;
    switch (contentMode) {
        case ContentModeScaleAspectFit: ratio = std::min(horizontal, vertical); break;
        case ContentModeScaleAspectFill: ratio = std::max(horizontal, vertical); break;
        // An unknown mode throws, where the nil image above is answered with nil and a log line.
        default: throw std::invalid_argument("Unsupported content mode: " + std::to_string(contentMode));
    }
    return resizedImage_interpolationQuality(image, {size.width * ratio, size.height * ratio}, quality);
}

ImagePtr resizedImage_transform_drawTransposed_interpolationQuality(const ImagePtr& image, Size size,
                                                                    const AffineTransform& transform, bool transpose,
                                                                    InterpolationQuality quality) {
    return resizedImageWithRect_transform_drawTransposed_interpolationQuality(image, boundsOf(size), transform,
                                                                              transpose, quality);
}

ImagePtr resizedImageWithRect_transform_drawTransposed_interpolationQuality(const ImagePtr& image, const Rect& rect,
                                                                            const AffineTransform& transform,
                                                                            bool transpose,
                                                                            InterpolationQuality quality) {
    if (!present(image, "resizedImageWithRect:transform:drawTransposed:interpolationQuality:")) return nullptr;
    const Rect area = rect.integral();
    // The rectangle is given in the bitmap's coordinates, before the turn: an area of (0, 0, 100,
    // 50) is drawn as (0, 0, 50, 100) and the transform lays it back on the area.
    const Rect drawn = transpose ? Rect(area.minY(), area.minX(), area.height(), area.width()) : area;
    return drawInBitmapContext(pixelSide(area.width()), pixelSide(area.height()), [&](BitmapContext& context) {
        context.concatCTM(transform);
        context.setInterpolationQuality(quality);
        context.drawImage(drawn, *image->CGImage());
    });
}

AffineTransform transformForOrientation(const ImagePtr& image, Size size) {
    if (!image) return AffineTransform::identity();
    return orientationTransform(image->imageOrientation(), size.width, size.height);
}

// ---- Cropping ----

ImagePtr cropWithRect(const ImagePtr& image, const Rect& rect) { return cropWithRect_withGap(image, rect, 0); }

ImagePtr cropWithRect_withGap(const ImagePtr& image, const Rect& rect, CGFloat gap) {
    if (!present(image, "cropWithRect")) return nullptr;
    if (rect == Rect::zero()) {
        log("UIImageSPXAdditions: cropWithRect with the zero rectangle");
        return nullptr;
    }
    // For the rectangle (10, 20, 100, 50) and a gap of 5 the canvas is 110 x 60 and the image is
    // drawn at (-5, -15), which puts the rectangle's corner at (5, 5). Nothing is clipped to the
    // rectangle, so the gap shows the neighbouring part of the image where there is one and stays
    // transparent elsewhere.
    const Size canvas{rect.size.width + 2 * gap, rect.size.height + 2 * gap};
    return drawInImageContext(canvas, false, image->scale(), [&](BitmapContext& context) {
        image->drawInRect(context, Rect(gap - rect.origin.x, gap - rect.origin.y, image->size().width,
                                        image->size().height));
    });
}

ImagePtr croppedImage(const ImagePtr& image, const Rect& rect) {
    if (!present(image, "croppedImage")) return nullptr;
    // The rectangle is in pixels of the stored bitmap, before orientation, unlike cropWithRect,
    // which takes points of the upright image. Scale and orientation are passed on because the
    // part has not been turned.
    std::shared_ptr<Bitmap> part = image->CGImage()->croppedToRect(rect);
    if (!part) {
        log("UIImageSPXAdditions: croppedImage " + platform::graphics::toString(rect) + " misses the bitmap");
        return nullptr;
    }
    return Image::imageWithCGImage(std::move(part), image->scale(), image->imageOrientation());
}

ImagePtr cropWithRatio(const ImagePtr& image, CGFloat ratio) {
    if (!present(image, "cropWithRatio")) return nullptr;
    // The negated test refuses NaN along with zero and negative ratios. Infinity is refused
    // separately, because it would make the target width zero.
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        log("UIImageSPXAdditions: cropWithRatio with the ratio " + std::to_string(ratio));
        return nullptr;
    }
    // Measures the stored bitmap, since croppedImage cuts in those coordinates. target is its
    // wanted width over height.
    const CGFloat w = static_cast<CGFloat>(image->CGImage()->width());
    const CGFloat h = static_cast<CGFloat>(image->CGImage()->height());
    const CGFloat target = 1 / ratio;
    if (target == w / h) return image;
    // The longer direction is cut equally on both sides: 400 x 300 with the ratio 1 gives (50, 0,
    // 300, 300), and 300 x 400 gives (0, 50, 300, 300).
    const Rect crop = target < w / h ? Rect(std::floor((w - h * target) / 2), 0, h * target, h)
                                     : Rect(0, std::floor((h - w / target) / 2), w, w / target);
    return croppedImage(image, crop);
}

ImagePtr cropAndFlipWithRatio_zoomScale_destSize_destScale(const ImagePtr& image, CGFloat ratio, CGFloat zoom,
                                                           Size destSize, CGFloat destScale) {
    if (!present(image, "cropAndFlipWithRatio")) return nullptr;
    return zoomedCrop(image, ratio, zoom, destSize, destScale, true);
}

ImagePtr cropOrientationUpWithRatio_zoomScale_destSize_destScale(const ImagePtr& image, CGFloat ratio, CGFloat zoom,
                                                                 Size destSize, CGFloat destScale) {
    if (!present(image, "cropOrientationUpWithRatio")) return nullptr;
    return zoomedCrop(image, ratio, zoom, destSize, destScale, false);
}

ImagePtr thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(const ImagePtr& image, long thumbnailSize,
                                                                            unsigned long borderSize,
                                                                            unsigned long cornerRadius,
                                                                            InterpolationQuality quality) {
    if (!present(image, "thumbnailImage")) return nullptr;
    if (thumbnailSize <= 0) {
        log("UIImageSPXAdditions: thumbnail of size " + std::to_string(thumbnailSize));
        return nullptr;
    }
    const CGFloat n = static_cast<CGFloat>(thumbnailSize);
    // Fill first, so that the shorter side measures n, then cut the middle. 400 x 200 with n = 100
    // becomes 200 x 100 and is cut from x = 50. The filled image has scale 1, so its points are
    // the pixels croppedImage expects.
    ImagePtr filled = resizedImageWithContentMode_bounds_interpolationQuality(image, ContentModeScaleAspectFill,
                                                                              {n, n}, quality);
    if (!filled) return nullptr;
    const Size size = filled->size();
    ImagePtr square = croppedImage(
        filled, Rect(std::round((size.width - n) / 2), std::round((size.height - n) / 2), n, n));
    if (!square) return nullptr;
    if (borderSize > 0) {
        // The border is added around the square: a thumbnail of 100 with a border of 5 measures
        // 110 pixels. It has to come before the corners, whose clip is set in by the same border.
        square = transparentBorderImage(square, borderSize);
        if (!square) return nullptr;
    }
    return roundedCornerImage_borderSize(square, static_cast<long>(cornerRadius), static_cast<long>(borderSize));
}

ImagePtr thumbnailWithSize_backgroundColor(const ImagePtr& image, Size size, const std::optional<Color>& color) {
    if (!present(image, "thumbnailWithSize")) return nullptr;
    const CGFloat s = image->scale();
    // The sides are limited to 1e9 before the conversion to whole numbers, so a huge or infinite
    // side is still a value that long long can hold when its size is tested.
    if (!(size.width > 0 && size.height > 0) ||
        !Bitmap::isAcceptableSize(static_cast<long long>(std::ceil(std::min(size.width * s, 1e9f))),
                                  static_cast<long long>(std::ceil(std::min(size.height * s, 1e9f))))) {
        log("could not scale image");
        return nullptr;
    }
    const Size own = image->size();
    Rect drawn = boundsOf(size);
    if (!(own == size)) {
        const CGFloat wr = size.width / own.width, hr = size.height / own.height;
        // The smaller ratio makes the whole image fit, and the spare space is split in two: 400 x
        // 200 in 100 x 100 is drawn 100 x 50 at y = 25.
        const CGFloat k = std::min(wr, hr);
        const CGFloat w = own.width * k, h = own.height * k;
        drawn = Rect(0, 0, w, h);
        if (wr < hr) drawn.origin.y = (size.height - h) / 2;
        if (wr > hr) drawn.origin.x = (size.width - w) / 2;
    }
    ImagePtr result = drawInImageContext(size, false, s, [&](BitmapContext& context) {
        // Painted before the image so that the bars beside it take the colour; without a colour
        // they stay transparent.
        if (color) {
            context.setFillColor(*color);
            context.fillRect(boundsOf(size));
        }
        image->drawInRect(context, drawn);
    });
    if (!result) log("could not scale image");
    return result;
}

// ---- Rotating and flipping ----

ImagePtr rotate(const ImagePtr& image, CGFloat angle) {
    if (!present(image, "rotate")) return nullptr;
    const Size size = image->size();
    const CGFloat s = image->scale();
    // The box of the turned image, in pixels and around the origin. A 100 x 50 image turned by a
    // quarter spans x from -50 to 0 and y from 0 to 100, so the canvas is 50 x 100 and the drawing
    // is shifted right by 50.
    const Rect box = AffineTransform::makeRotation(angle).apply(Rect(0, 0, size.width * s, size.height * s));
    // Rounding removes the tiny remainders that sine and cosine leave, which would otherwise add a
    // pixel to the canvas.
    const CGFloat x0 = std::round(box.minX()), x1 = std::round(box.maxX());
    const CGFloat y0 = std::round(box.minY()), y1 = std::round(box.maxY());
    const Size canvas{x1 - x0, y1 - y0};
    ImagePtr turned = drawInImageContext(canvas, false, 1, [&](BitmapContext& context) {
        context.clearRect(boundsOf(canvas));
        // These act on the image in reverse order: points are scaled to pixels, turned about the
        // origin, then moved so that the corner of the box lands on (0, 0).
        context.translateCTM(-x0, -y0);
        context.rotateCTM(angle);
        context.scaleCTM(s, s);
        image->drawInRect(context, boundsOf(size));
    });
    if (!turned) return nullptr;
    // The canvas was drawn at scale 1 because it is already measured in pixels. Wrapping the
    // bitmap again with the scale s brings back sizes in points.
    return Image::imageWithCGImage(turned->CGImage(), s, ImageOrientation::Up);
}

ImagePtr flipHorizontal(const ImagePtr& image) {
    if (!present(image, "flipHorizontal")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        // Together with the flip this sends x to width minus x. Without the shift the image would
        // be drawn left of the canvas.
        context.translateCTM(size.width, 0);
        context.scaleCTM(-1, 1);
        image->drawInRect(context, boundsOf(size));
    });
}

ImagePtr imageFlipHorizontal(const ImagePtr& image) { return flipHorizontal(image); }

ImagePtr flipVertical(const ImagePtr& image) {
    if (!present(image, "flipVertical")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        // The same pair of steps for y, which becomes height minus y.
        context.translateCTM(0, size.height);
        context.scaleCTM(1, -1);
        image->drawInRect(context, boundsOf(size));
    });
}

// ---- Tests and measures ----

bool isLandscape(const ImagePtr& image) { return image && !isQuarterTurn(image->imageOrientation()); }

CGFloat ratioOfWidth(const ImagePtr& image) {
    if (!image) return 0;
    const Size size = image->size();
    // A zero height answers 0 instead of dividing by it.
    return size.height == 0 ? 0 : size.width / size.height;
}

int calculateImageRatio(Size size) {
    const CGFloat ratio = size.width / size.height;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // Tested first, so an image shaped like the screen answers ImageRatioScreen even when it also
    // fits a range below; on a 3:4 screen that includes 768 x 1024.
    if (std::fabs(ratio - screen.size.width / screen.size.height) < 0.004f) return ImageRatioScreen;
    if (ratio == 1) return ImageRatioSquare;
    // Ranges instead of equality, because whole pixel sides seldom give the exact ratio: 1024 x
    // 768 is 1.3333. Lower ends belong to the range, upper ends do not.
    if (ratio >= 1.325f && ratio < 1.34f) return ImageRatio4x3;
    if (ratio >= 0.745f && ratio < 0.76f) return ImageRatio3x4;
    if (ratio >= 1.228f && ratio < 1.232f) return ImageRatioNearly1_23;
    return ImageRatioOther;
}

// ---- Alpha and borders ----

ImagePtr imageWithAlpha(const ImagePtr& image) {
    if (!present(image, "imageWithAlpha")) return nullptr;
    const Bitmap& bitmap = *image->CGImage();
    // Copies the stored bitmap pixel for pixel. Scale and orientation are not carried over, so the
    // border and corner functions built on this take their sizes in pixels.
    return drawInBitmapContext(bitmap.width(), bitmap.height(), [&](BitmapContext& context) {
        context.drawImage(Rect(0, 0, bitmap.width(), bitmap.height()), bitmap);
    });
}

ImagePtr imageFlattenedOntoColor(const ImagePtr& image, const Color& background) {
    if (!image || !image->CGImage()) return image;
    const Bitmap& bitmap = *image->CGImage();
    // An image with nothing transparent is answered as it is, which saves the copy.
    if (!bitmap.hasAlpha() || bitmap.isOpaque()) return image;
    std::shared_ptr<BitmapContext> context = BitmapContext::create(bitmap.width(), bitmap.height());
    if (!context) return nullptr;
    // The background without its own alpha: the result must be opaque whatever colour is given.
    context->setFillColor(background.withAlpha(1));
    context->fillRect(Rect(0, 0, bitmap.width(), bitmap.height()));
    context->drawImage(Rect(0, 0, bitmap.width(), bitmap.height()), bitmap);
    // The stored bitmap was drawn without turning it, so the original orientation still applies
    // and must be passed on with the scale.
    return Image::imageWithCGImage(context->makeImage(), image->scale(), image->imageOrientation());
}

ImagePtr transparentBorderImage(const ImagePtr& image, unsigned long borderSize) {
    ImagePtr withAlpha = imageWithAlpha(image);
    if (!withAlpha) return nullptr;
    const CGFloat b = static_cast<CGFloat>(borderSize);
    const Size inner = withAlpha->size();
    // The border is added on both sides: 100 x 80 with a border of 5 gives 110 x 90, with the
    // image at (5, 5).
    const Size outer{inner.width + 2 * b, inner.height + 2 * b};
    std::shared_ptr<Bitmap> mask = newBorderMask_size(borderSize, outer);
    if (!mask) return nullptr;
    return drawInBitmapContext(pixelSide(outer.width), pixelSide(outer.height), [&](BitmapContext& context) {
        // The mask has to be in force before the draw; it lets the inside through and holds back
        // the border.
        context.clipToMask(boundsOf(outer), *mask);
        context.drawImage(Rect(b, b, inner.width, inner.height), *withAlpha->CGImage());
    });
}

std::shared_ptr<Bitmap> newBorderMask_size(unsigned long borderSize, Size size) {
    std::shared_ptr<BitmapContext> context =
        BitmapContext::create(pixelSide(size.width), pixelSide(size.height), Bitmap::Format::Gray8);
    if (!context) return nullptr;
    const CGFloat b = static_cast<CGFloat>(borderSize);
    const Rect inside(b, b, size.width - 2 * b, size.height - 2 * b);
    // A border of half a side or more leaves no inside: 10 pixels with a border of 5 gives a width
    // of 0, and nothing is painted white.
    if (inside.size.width > 0 && inside.size.height > 0) {
        context->setFillColor(Color::whiteColor());
        context->fillRect(inside);
    }
    return context->makeImage();
}

ImagePtr roundedCornerImage_borderSize(const ImagePtr& image, long cornerSize, long borderSize) {
    ImagePtr withAlpha = imageWithAlpha(image);
    if (!withAlpha) return nullptr;
    const Size size = withAlpha->size();
    const CGFloat b = static_cast<CGFloat>(borderSize), c = static_cast<CGFloat>(cornerSize);
    const Rect inside(b, b, size.width - 2 * b, size.height - 2 * b);
    return drawInBitmapContext(pixelSide(size.width), pixelSide(size.height), [&](BitmapContext& context) {
        if (inside.size.width > 0 && inside.size.height > 0) {
            context.beginPath();
            addRoundedRectToPath_context_ovalWidth_ovalHeight(inside, context, c, c);
            context.closePath();
            context.clip();
        } else {
            // With no inside left there is no path to clip to. The empty clip keeps the image from
            // being drawn at all, where skipping the clip would draw it whole.
            context.clipToRect(Rect::zero());
        }
        context.drawImage(boundsOf(size), *withAlpha->CGImage());
    });
}

void addRoundedRectToPath_context_ovalWidth_ovalHeight(const Rect& rect, BitmapContext& context, CGFloat ovalWidth,
                                                       CGFloat ovalHeight) {
    // A zero oval would be a division by zero below, so the plain rectangle is added instead. No
    // path is begun here: the caller does that, and clips or fills afterwards.
    if (ovalWidth == 0 || ovalHeight == 0) {
        context.addRect(rect);
        return;
    }
    context.saveGState();
    context.translateCTM(rect.minX(), rect.minY());
    // In the scaled space each corner is a circle of radius 1, which is how one arc call can make
    // an oval. A rectangle of 100 x 60 with ovals of 10 x 20 measures 10 x 3 there.
    context.scaleCTM(ovalWidth, ovalHeight);
    const CGFloat w = rect.width() / ovalWidth, h = rect.height() / ovalHeight;
    // Starts in the middle of the right side, on a straight stretch, so that the first corner is
    // rounded like the others.
    context.moveToPoint(w, h / 2);
    context.addArcToPoint(w, h, w / 2, h, 1);
    context.addArcToPoint(0, h, 0, h / 2, 1);
    context.addArcToPoint(0, 0, w / 2, 0, 1);
    context.addArcToPoint(w, 0, w, h / 2, 1);
    context.closePath();
    // Takes back the shift and scaling, so that the caller goes on in its own coordinates.
    context.restoreGState();
}

// ---- Further resizing variants ----

ImagePtr resizedImageWithLongAxis(const ImagePtr& image, CGFloat longAxis) {
    if (!present(image, "resizedImageWithLongAxis")) return nullptr;
    // Zero stands for a limit of 1600. The limit is in points: 3200 x 2400 becomes 1600 x 1200,
    // and a smaller image is redrawn at its own size.
    const CGFloat limit = longAxis == 0 ? 1600 : longAxis;
    Size size = image->size();
    const CGFloat longer = std::max(size.width, size.height);
    if (longer > limit) size = {size.width * limit / longer, size.height * limit / longer};
    return redraw(image, size, image->scale());
}

ImagePtr resizeWithMultiStep(const ImagePtr& image, Size size) {
    return resizeWithMultiStep_drawRect_transform(image, size, boundsOf(size), AffineTransform::identity());
}

ImagePtr resizeWithMultiStep_drawRect(const ImagePtr& image, Size size, const Rect& rect) {
    return resizeWithMultiStep_drawRect_transform(image, size, rect, AffineTransform::identity());
}

ImagePtr resizeWithMultiStep_drawRect_transform(const ImagePtr& image, Size size, const Rect& rect,
                                                const AffineTransform& transform) {
    if (!present(image, "resizeWithMultiStep")) return nullptr;
    // The loop tests the width alone. From 1000 to 200 it passes through 500 and 250, stops
    // because 200 is not below 125, and leaves the last step to the final draw. The test for a
    // positive target keeps a zero width from halving on and on.
    ImagePtr current = image;
    // Halving steps keep each reduction small enough for the interpolation to stay smooth.
    while (size.width > 0 && size.width < current->size().width / 2) {
        const Size half{current->size().width / 2, current->size().height / 2};
        // The drawing reads the previous step's image through current; the assignment happens
        // after it has returned, so source and target do not mix.
        current = drawInImageContext(half, false, current->scale(), [&](BitmapContext& context) {
            context.setInterpolationQuality(InterpolationQuality::High);
            current->drawInRect(context, boundsOf(half));
        });
        if (!current) return nullptr;
    }
    // The rectangle and the transform belong to the final size, so they are applied in this last
    // draw and not in the halving steps.
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.setInterpolationQuality(InterpolationQuality::High);
        context.concatCTM(transform);
        current->drawInRect(context, rect.integral());
    });
}

ImagePtr resizeWithRect_interpolationQuality(const ImagePtr& image, const Rect& rect, InterpolationQuality quality) {
    if (!present(image, "resizeWithRect:interpolationQuality:")) return nullptr;
    // The sides are cut down to whole pixels here, where resize_interpolationQuality rounds them
    // outwards: 100.7 gives 100 pixels here and 101 there.
    return drawInBitmapContext(pixelSide(rect.width()), pixelSide(rect.height()), [&](BitmapContext& context) {
        context.setInterpolationQuality(quality);
        context.drawImage(rect, *image->CGImage());
    });
}

ImagePtr resizeWithOrientationUp(const ImagePtr& image, Size size) {
    if (!present(image, "resizeWithOrientationUp")) return nullptr;
    return redraw(image, size, image->scale());
}

ImagePtr resize_drawRect_transform(const ImagePtr& image, Size size, const Rect& rect,
                                   const AffineTransform& transform) {
    if (!present(image, "resize:drawRect:transform:")) return nullptr;
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.concatCTM(transform);
        image->drawInRect(context, rect.integral());
    });
}

ImagePtr resizeWithMinLength(const ImagePtr& image, CGFloat minLength) {
    if (!present(image, "resizeWithMinLength")) return nullptr;
    const Size size = image->size();
    const Size adjusted = adjustImageSize_withMinLength(size, minLength);
    // An unchanged size means there was nothing to enlarge, and the same image is answered.
    if (adjusted == size) return image;
    return redraw(image, adjusted, image->scale());
}

Size adjustImageSize_withMinLength(Size size, CGFloat minLength) {
    const CGFloat shorter = std::min(size.width, size.height);
    // An empty or NaN size is answered as it is, which keeps the division below from seeing zero.
    // Otherwise both sides grow by one factor: 300 x 200 with a minimum of 400 becomes 600 x 400.
    if (!(shorter > 0) || shorter >= minLength) return size;
    const CGFloat k = minLength / shorter;
    return {size.width * k, size.height * k};
}

ImagePtr cropAndFlipWithRatio(const ImagePtr& image, CGFloat ratio) {
    if (!present(image, "cropAndFlipWithRatio")) return nullptr;
    // With the image's own size as dest and zoom 1, the crop keeps the image's point size along
    // the side that is not cut.
    return zoomedCrop(image, ratio, 1, image->size(), image->scale(), true);
}

ImagePtr cropOrientationUpWithRatio(const ImagePtr& image, CGFloat ratio) {
    if (!present(image, "cropOrientationUpWithRatio")) return nullptr;
    return zoomedCrop(image, ratio, 1, image->size(), image->scale(), false);
}

ImagePtr resizedImageWithSize(const ImagePtr& image, Size size) {
    return resizedImage_interpolationQuality(image, size, InterpolationQuality::Default);
}

ImagePtr resizedImageWithRect_interpolationQuality(const ImagePtr& image, const Rect& rect,
                                                   InterpolationQuality quality) {
    if (!present(image, "resizedImageWithRect:interpolationQuality:")) return nullptr;
    return resizedImageWithRect_transform_drawTransposed_interpolationQuality(
        image, rect, transformForOrientation(image, rect.size), isQuarterTurn(image->imageOrientation()), quality);
}

ImagePtr correntOrientation(const ImagePtr& image) { return fixOrientation(image); }

// ---- Scaled bundle images ----

bool isHighResolutionScreenForCamera() { return mainScreenScale() > 1; }

ImagePtr imageWithRetinaNamedForCamera(std::string_view name) {
    // Screens above scale 1 leave the choice of file to imageNamed; a scale 1 screen gets the kept
    // half-size copy.
    if (isHighResolutionScreenForCamera()) return Image::imageNamed(name);
    return imageNamedWithScaleForCamera_isBundleImage(name, true);
}

ImagePtr imageWithRetinaFileForCamera(std::string_view name) {
    if (!isHighResolutionScreenForCamera()) return imageFileWithScaleForCamera_isBundleImage(name, true);
    std::string type = platform::foundation::pathExtension(name);
    if (type.empty()) type = "png";
    // The "@2x" file is asked for by its full name, so a screen of scale 3 gets it as well.
    const std::optional<std::string> path = doubleResolutionSource(name, type, true);
    if (!path) {
        log("UIImageSPXAdditions: no image file named \"" + std::string(name) + "\"");
        return nullptr;
    }
    return Image::imageWithContentsOfFile(*path);
}

ImagePtr imageNamedWithScaleForCamera_isBundleImage(std::string_view name, bool isBundleImage) {
    return scaleCopy(name, isBundleImage, kScaleCopyFolder, CopyLookup::Named, false);
}

ImagePtr imageFileWithScaleForCamera_isBundleImage(std::string_view name, bool isBundleImage) {
    return scaleCopy(name, isBundleImage, kScaleCopyFolder, CopyLookup::File, false);
}

void removeScaleImagesForCamera() {
    // On a screen above scale 1 the folder is left alone, in line with the two retina functions,
    // which make no copies there.
    if (isHighResolutionScreenForCamera()) return;
    const std::string folder = copyFolder(kScaleCopyFolder);
    FileManager& files = FileManager::defaultManager();
    // A missing folder is the normal case when no copy was made. The result of the removal is
    // dropped on purpose, so a failure goes unreported.
    if (files.fileExistsAtPath(folder)) (void)files.removeItemAtPath(folder);
}

ImagePtr imageWithRetinaNamedForCamera_resizableWithCapInsets(std::string_view name, const EdgeInsets& insets) {
    ImagePtr image = imageWithRetinaNamedForCamera(name);
    return image ? image->resizableImageWithCapInsets(insets) : nullptr;
}

ImagePtr imageNamedWithScaleForMarlo_isBundleImage(std::string_view name, bool isBundleImage) {
    // PNG sources alone, kept in a folder of their own that removeScaleImagesForCamera does not
    // touch.
    return scaleCopy(name, isBundleImage, kMarloCopyFolder, CopyLookup::Named, true);
}

namespace {

CGFloat scalingScale() {
    const CGFloat screen = mainScreenScale();
    const bool modern = platform::foundation::compareNumeric(SPXUtility::getCurrentDeviceSystemVersion(), "4") >= 0;
    // Scales between 1 and 2 count as 1. On a screen of scale 2, data of 600 x 400 pixels becomes
    // an image of 300 x 200 points; on an older system it measures 600 x 400.
    return modern && screen >= 2 ? screen : 1;
}

}  // namespace

ImagePtr imageWithScalingContentsOfFile(const std::string& path) {
    std::optional<platform::foundation::Data> data = FileManager::defaultManager().contentsAtPath(path);
    if (!data) {
        log("UIImageSPXAdditions: cannot read " + path);
        return nullptr;
    }
    return Image::imageWithData(*data, scalingScale());
}

ImagePtr imageWithScalingData(const platform::foundation::Data& data) {
    return Image::imageWithData(data, scalingScale());
}

Size pixelSize(const ImagePtr& image) {
    if (!image) return Size::zero();
    const Size size = image->size();
    return {size.width * image->scale(), size.height * image->scale()};
}

ImagePtr makeScreenScaleImage(const ImagePtr& image) {
    if (!present(image, "makeScreenScaleImage")) return nullptr;
    // The pixels stay as they are and just their meaning changes: 200 x 100 pixels measure 100 x
    // 50 points on a screen of scale 2. No drawing takes place.
    return Image::imageWithCGImage(image->CGImage(), mainScreenScale(), image->imageOrientation());
}

ImagePtr make2xImage(const ImagePtr& image) {
    if (!present(image, "make2xImage")) return nullptr;
    // Limited to 2 from above: a screen of scale 3 gives 2, while a screen of scale 1 gives 1.
    return Image::imageWithCGImage(image->CGImage(), std::min<CGFloat>(mainScreenScale(), 2),
                                   image->imageOrientation());
}

// ---- Generated images ----

ImagePtr colorImage(const Color& color) {
    return drawInImageContext({11, 11}, false, 0, [&](BitmapContext& context) {
        context.setFillColor(color);
        context.fillEllipseInRect(Rect(0, 0, 11, 11));
    });
}

ImagePtr colorSquareImage(const Color& color) {
    return drawInImageContext({1, 1}, false, 0, [&](BitmapContext& context) {
        context.setFillColor(color);
        context.fillRect(Rect(0, 0, 1, 1));
    });
}

ImagePtr createImageWith_backgroundColor_drawRect_drawColor(Size size, const Color& backgroundColor, const Rect& rect,
                                                            const Color& drawColor) {
    return drawInImageContext(size, false, 0, [&](BitmapContext& context) {
        // The background goes first; the rectangle is then painted over it.
        context.setFillColor(backgroundColor);
        context.fillRect(boundsOf(size));
        context.setFillColor(drawColor);
        context.fillRect(rect);
    });
}

ImagePtr roundedRectImageWithSize_cornerRadius_color(Size size, CGFloat cornerRadius, const Color& color) {
    // The size is in pixels and the result has scale 1, unlike colorImage and colorSquareImage,
    // which draw at the screen's scale.
    return drawInBitmapContext(pixelSide(size.width), pixelSide(size.height), [&](BitmapContext& context) {
        context.setFillColor(color);
        if (cornerRadius > 0) {
            SPXContextAddRoundedRect(context, 0, 0, size.width, size.height, cornerRadius);
            context.fillPath();
        } else {
            context.fillRect(boundsOf(size));
        }
    });
}

ImagePtr homeShopStampBackgroundColorImage(const Color& color) {
    // A square from 12 to 88 with 16 points cut off at each corner, listed in order around the
    // outline so that the lines do not cross.
    static constexpr std::array<Point, 8> kOctagon{{
        {28, 12}, {72, 12}, {88, 28}, {88, 72}, {72, 88}, {28, 88}, {12, 72}, {12, 28}}};
    return drawInImageContext({100, 100}, false, 0, [&](BitmapContext& context) {
        context.beginPath();
        context.moveToPoint(kOctagon[0].x, kOctagon[0].y);
        for (std::size_t i = 1; i < kOctagon.size(); ++i) context.addLineToPoint(kOctagon[i].x, kOctagon[i].y);
        context.closePath();
        context.setFillColor(color);
        context.fillPath();
    });
}

ImagePtr graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(const Color& startColor,
                                                                                   const Color& endColor,
                                                                                   Point startPoint, Point endPoint,
                                                                                   Size size, bool opaque) {
    // Both colours are rebuilt from their red, green, blue and alpha values, so the gradient
    // receives two colours of the same kind whatever they were given as.
    auto rgba = [](const Color& c) {
        using namespace UIColorColorSpaces;
        return Color::rgb(hw_redComponent(c), hw_greenComponent(c), hw_blueComponent(c), hw_alphaValue(c));
    };
    std::shared_ptr<platform::graphics::Gradient> gradient =
        platform::graphics::Gradient::create({rgba(startColor), rgba(endColor)}, {0, 1});
    return drawInImageContext(size, opaque, 0, [&](BitmapContext& context) {
        context.drawLinearGradient(*gradient, startPoint, endPoint, 0);
    });
}

ImagePtr blankImage() {
    // Made on the first call and shared by later ones, at the screen scale of that first call. The
    // language guarantees that a local static is initialised once, even with several threads
    // calling.
    static const ImagePtr kBlank = drawInImageContext({1, 1}, false, 0, [](BitmapContext&) {});
    return kBlank;
}

// ---- Tint, fade, masks and clip paths ----

ImagePtr imageWithOverlayColor(const ImagePtr& image, const std::optional<Color>& color) {
    if (!present(image, "imageWithOverlayColor")) return nullptr;
    if (!color) {
        log("UIImageSPXAdditions: imageWithOverlayColor without a colour");
        return nullptr;
    }
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        // y up, so the bitmap laid as a mask shows upright.
        context.translateCTM(0, size.height);
        context.scaleCTM(1, -1);
        context.setBlendMode(BlendMode::Normal);
        // The image serves just as a mask, so its own colours do not appear in the result. The
        // clip must be set before the fill, or the colour would cover the whole canvas.
        context.clipToMask(boundsOf(size), *image->CGImage());
        context.setFillColor(*color);
        context.fillRect(boundsOf(size));
    });
}

ImagePtr imageByApplyingAlpha(const ImagePtr& image, CGFloat alpha) {
    if (!present(image, "imageByApplyingAlpha")) return nullptr;
    const Size size = image->size();
    // Drawn at the screen's scale, not at the image's own.
    return drawInImageContext(size, false, 0, [&](BitmapContext& context) {
        // Scaling before shifting needs the negative height. It gives the same flip as the
        // shift-first form used elsewhere: with a height of 100, y = 0 goes to 100 and y = 100 to
        // 0.
        context.scaleCTM(1, -1);
        context.translateCTM(0, -size.height);
        context.setBlendMode(BlendMode::Multiply);
        context.setAlpha(alpha);
        context.drawImage(boundsOf(size), *image->CGImage());
    });
}

ImagePtr cropWithMaskClipPath(const ImagePtr& image, const Path& path) {
    if (!present(image, "cropWithMaskClipPath")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.setInterpolationQuality(InterpolationQuality::High);
        context.addPath(path);
        // The path carries its own fill rule, and the clip has to follow it: with even-odd, a
        // shape inside another one becomes a hole.
        if (path.usesEvenOddFillRule()) {
            context.eoClip();
        } else {
            context.clip();
        }
        // The flip comes after the clip. The path is in image coordinates with y down, and
        // flipping earlier would turn it upside down; the bitmap needs y up to show upright.
        context.translateCTM(0, size.height);
        context.scaleCTM(1, -1);
        context.drawImage(boundsOf(size), *image->CGImage());
    });
}

ImagePtr cropWithMaskClipPaths(const ImagePtr& image, const std::vector<Path>& paths) {
    if (!present(image, "cropWithMaskClipPaths")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.setInterpolationQuality(InterpolationQuality::High);
        for (const Path& path : paths) {
            // A clip can just narrow the one in force, so each path starts from the saved,
            // unclipped state. The result shows the image inside the union of the paths; an empty
            // list gives a transparent image.
            context.saveGState();
            context.beginPath();
            context.addPath(path);
            context.closePath();
            context.clip();
            context.translateCTM(0, size.height);
            context.scaleCTM(1, -1);
            context.drawImage(boundsOf(size), *image->CGImage());
            context.restoreGState();
        }
    });
}

ImagePtr addRoundCorner(const ImagePtr& image, CGFloat radius) {
    if (!present(image, "addRoundCorner")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        // The rounded path is clipped before the draw, which leaves the corners transparent. The
        // radius is in points.
        context.addPath(Path::withRoundedRect(boundsOf(size), radius));
        context.clip();
        image->drawInRect(context, boundsOf(size));
    });
}

ImagePtr overlayImage(const ImagePtr& image, const ImagePtr& other) {
    // Without a second image there is no size to ask for. The call still goes on, so the first
    // image is redrawn by itself.
    if (!other) return overlayImage_inRect(image, other, Rect::zero());
    return overlayImage_inRect(image, other, boundsOf(other->size()));
}

ImagePtr overlayImage_inRect(const ImagePtr& image, const ImagePtr& other, const Rect& rect) {
    if (!present(image, "overlayImage")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        image->drawInRect(context, boundsOf(size));
        if (other) other->drawInRect(context, rect);
    });
}

ImagePtr maskWithImage(const ImagePtr& image, const ImagePtr& mask) {
    // The first image is tested first, and the evaluation stops there, so a call with both missing
    // logs one line. The mask is logged under its own label.
    if (!present(image, "maskWithImage") || !present(mask, "maskWithImage (mask)")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.translateCTM(0, size.height);
        context.scaleCTM(1, -1);
        // The mask is stretched to the image's size, so the two need not measure the same.
        context.clipToMask(boundsOf(size), *mask->CGImage());
        context.drawImage(boundsOf(size), *image->CGImage());
    });
}

ImagePtr cropWithMaskImage(const ImagePtr& image, const ImagePtr& mask) { return maskWithImage(image, mask); }

ImagePtr setBackgroundColor(const ImagePtr& image, const Color& color) {
    if (!present(image, "setBackgroundColor")) return nullptr;
    const Size size = image->size();
    return drawInImageContext(size, false, image->scale(), [&](BitmapContext& context) {
        context.setFillColor(color);
        context.fillRect(boundsOf(size));
        image->drawInRect(context, boundsOf(size));
    });
}

// ---- Pixel analysis ----

Rect opaqueRect(const ImagePtr& image) {
    if (!present(image, "opaqueRect")) return Rect::zero();
    const std::shared_ptr<const Bitmap> bitmap = image->CGImage()->asARGB32();
    const int w = bitmap->width(), h = bitmap->height();
    // Sums of the four bytes per row and per column; the first and last non-zero ones bound
    // the visible pixels.
    std::vector<std::uint64_t> rows(h, 0), columns(w, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bitmap->data() + bitmap->bytesPerRow() * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x) {
            // The sum is zero just when the four bytes are, so a row or column total of zero means
            // that nothing in it is visible. 64-bit totals leave no room for overflow at bitmap
            // sizes.
            const std::uint64_t sum = std::uint64_t{row[4 * x]} + row[4 * x + 1] + row[4 * x + 2] + row[4 * x + 3];
            rows[y] += sum;
            columns[x] += sum;
        }
    }
    VisibleBox box;
    auto first = [](const std::vector<std::uint64_t>& sums) {
        return static_cast<int>(std::find_if(sums.begin(), sums.end(), [](std::uint64_t v) { return v != 0; }) -
                                sums.begin());
    };
    // Counts from the far end: for the sums 0, 5, 0 the reverse search stops two places from rend,
    // and taking off 1 gives the index 1.
    auto last = [](const std::vector<std::uint64_t>& sums) {
        return static_cast<int>(sums.rend() - std::find_if(sums.rbegin(), sums.rend(), [](std::uint64_t v) {
                                    return v != 0;
                                })) - 1;
    };
    box.y0 = first(rows);
    // first answers the length when nothing is found, so a row index of h means an empty image.
    // Once a row is visible some column must be too, and the other three searches succeed.
    box.found = box.y0 < h;
    if (box.found) {
        box.y1 = last(rows);
        box.x0 = first(columns);
        box.x1 = last(columns);
    }
    return rectOfBox(box, image->scale());
}

Rect fastOpaqueRect(const ImagePtr& image) {
    if (!present(image, "fastOpaqueRect")) return Rect::zero();
    const std::shared_ptr<const Bitmap> bitmap = image->CGImage()->asARGB32();
    const int w = bitmap->width(), h = bitmap->height();
    // Stops at the first visible pixel. Searching inwards from the edges this way gives the same
    // box as opaqueRect, and reads few pixels when the picture reaches close to its edges.
    auto columnVisible = [&](int x) {
        for (int y = 0; y < h; ++y) {
            if (wordAt(*bitmap, x, y) != 0) return true;
        }
        return false;
    };
    auto rowVisible = [&](int y) {
        for (int x = 0; x < w; ++x) {
            if (wordAt(*bitmap, x, y) != 0) return true;
        }
        return false;
    };
    VisibleBox box;
    int x = 0;
    while (x < w && !columnVisible(x)) ++x;
    box.found = x < w;
    // One visible column has been found, so the loops below are sure to meet a visible row or
    // column and need no bounds test of their own.
    if (box.found) {
        box.x0 = x;
        box.x1 = w - 1;
        while (!columnVisible(box.x1)) --box.x1;
        box.y0 = 0;
        while (!rowVisible(box.y0)) ++box.y0;
        box.y1 = h - 1;
        while (!rowVisible(box.y1)) --box.y1;
    }
    return rectOfBox(box, image->scale());
}

Color mostColor(const ImagePtr& image) {
    if (!present(image, "mostColor")) return Color::clear();
    const Size size = image->size();
    if (size.width <= 0 || size.height <= 0) return Color::clear();

    // Work on a copy of about 50 points; images within 50 points on both sides are read as
    // they are, at their own pixel size, so no read goes past the bitmap.
    std::shared_ptr<const Bitmap> bitmap = image->CGImage()->asARGB32();
    if (size.width > 50 || size.height > 50) {
        const CGFloat ratio = size.width / size.height;
        const Size small = ratio > 1 ? Size{50, std::trunc(50 / ratio)} : Size{std::trunc(50 / ratio), 50};
        if (small.width < 1 || small.height < 1) return Color::clear();
        ImagePtr copy = redraw(image, small, 1);
        if (!copy) return Color::clear();
        bitmap = copy->CGImage()->asARGB32();
    }
    const int width = bitmap->width(), height = bitmap->height();

    // Buckets of 5 levels per channel (0..4), red first.
    struct Bucket {
        double red = 0, green = 0, blue = 0;
        std::size_t count = 0;
    };
    std::array<Bucket, 125> buckets{};
    // Zero has a level of its own; after it come 1 to 64, 65 to 128, 129 to 192 and 193 to 255 as
    // levels 1 to 4.
    auto level = [](int byte) { return (byte + 63) / 64; };
    int best = -1;
    std::size_t bestCount = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bitmap->data() + bitmap->bytesPerRow() * static_cast<std::size_t>(y);
        for (int x = 0; x < width / 4; ++x) {
            // The bytes lie in the order blue, green, red, alpha. The alpha byte is not read.
            const int b0 = row[4 * x], b1 = row[4 * x + 1], b2 = row[4 * x + 2];
            // Counts in base 5: red 255, green 128 and blue 0 have the levels 4, 2 and 0, giving
            // 110. The highest index is 124, the last bucket.
            const int index = level(b2) * 25 + level(b1) * 5 + level(b0);
            Bucket& bucket = buckets[index];
            bucket.red += b2;
            bucket.green += b1;
            bucket.blue += b0;
            ++bucket.count;
            // Strictly greater, so of two buckets with equal counts the one that got there first
            // stays the winner.
            if (bucket.count > bestCount) {
                bestCount = bucket.count;
                best = index;
            }
        }
    }
    if (best < 0) return Color::clear();
    const Bucket& winner = buckets[best];
    const double n = static_cast<double>(winner.count);
    // The average of the bytes that fell into the bucket, not the middle of its range, so an image
    // of one flat opaque colour answers that colour.
    return Color::rgb(static_cast<CGFloat>(winner.red / n / 255), static_cast<CGFloat>(winner.green / n / 255),
                      static_cast<CGFloat>(winner.blue / n / 255), 1);
}

std::string bitmapDescription(const ImagePtr& image) {
    if (!present(image, "bitmapDescription")) return {};
    const Bitmap& bitmap = *image->CGImage();
    const bool argb = bitmap.format() == Bitmap::Format::ARGB32;
    char header[256];
    std::snprintf(header, sizeof header,
                  "width=%d, height=%d, bitsPerComponent=%d, bitsPerPixel=%d, bytesPerRow=%zu, alphaInfo=%s, "
                  "byteOrder=%s\n",
                  bitmap.width(), bitmap.height(), bitmap.bitsPerComponent(), bitmap.bitsPerPixel(),
                  bitmap.bytesPerRow(), argb ? "kCGImageAlphaPremultipliedFirst" : "kCGImageAlphaNone",
                  argb ? "kCGBitmapByteOrder32Little" : "kCGBitmapByteOrderDefault");
    std::string text = header;
    // Eight digits, a comma, a space and the terminator take 11 characters. The text grows by 10
    // characters for each pixel, so 100 x 100 pixels make 100,000.
    char pixel[16];
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // A grey bitmap has one byte per pixel, printed with leading zeros: white is 000000ff.
            // In the four-byte format alpha comes first, so opaque red is ffff0000.
            const std::uint32_t value =
                argb ? wordAt(bitmap, x, y) : bitmap.data()[bitmap.bytesPerRow() * static_cast<std::size_t>(y) + x];
            std::snprintf(pixel, sizeof pixel, "%08x, ", value);
            text += pixel;
        }
    }
    return text;
}

std::size_t getImageMemorySize(const ImagePtr& image) {
    if (!image || !image->CGImage()) return 0;
    // Counted by whole rows, so padding at the end of a row is included.
    return image->CGImage()->bytesPerRow() * static_cast<std::size_t>(image->CGImage()->height());
}

bool allBlackImage(const ImagePtr& image) {
    // True when there is no bitmap or the bitmap holds no bytes. The pixel values themselves are
    // not looked at.
    return !image || !image->CGImage() || image->CGImage()->dataSize() == 0;
}

}  // namespace UIImageSPXAdditions

void SPXContextAddRoundedRect(platform::graphics::BitmapContext& context, platform::graphics::CGFloat x,
                              platform::graphics::CGFloat y, platform::graphics::CGFloat width,
                              platform::graphics::CGFloat height, platform::graphics::CGFloat radius) {
    // Drops whatever path was being gathered, unlike
    // addRoundedRectToPath_context_ovalWidth_ovalHeight, which leaves that to its caller. Filling
    // or clipping is left to the caller here too.
    context.beginPath();
    // Starts just past the first corner: for a rectangle at (0, 0) with radius 10 that is (0, 10).
    // Each arc call draws the straight side leading up to its corner, and closePath adds the last
    // one.
    context.moveToPoint(x, y + radius);
    context.addArcToPoint(x, y, x + radius, y, radius);
    context.addArcToPoint(x + width, y, x + width, y + radius, radius);
    context.addArcToPoint(x + width, y + height, x + width - radius, y + height, radius);
    context.addArcToPoint(x, y + height, x, y + height - radius, radius);
    context.closePath();
}
