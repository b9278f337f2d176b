// platform::graphics::Image: stands in for the phone's image object: an immutable bitmap with a
// scale (pixels per point) and one of eight orientations.
// Reproduced: size in points (pixel size / scale, sides swapped for the quarter-turn
//   orientations); the bitmap (the phone's CGImage) stored as it came, unrotated; named images
//   from the main bundle with "@2x"/"@3x" variants picked by the screen's scale and kept in an
//   in-memory cache; images from files (scale from an "@2x"/"@3x" suffix, no cache) and from
//   encoded data, with the EXIF orientation of a JPEG read into the image's orientation the way
//   the phone reads it; resizable images with cap insets, stretched or tiled; drawing into a
//   rectangle or at a point of the current (or a given) context with the orientation applied,
//   a blend mode and an alpha; PNG and JPEG representations.
// Orientation numbers are the phone's: 0 up, 1 down, 2 left, 3 right, 4 up mirrored, 5 down
//   mirrored, 6 left mirrored, 7 right mirrored; EXIF numbers 1 to 8 map as 0..7 -> 1, 3, 8, 6,
//   2, 4, 5, 7.
// Thread safety: immutable; the named cache is locked.
// Tests: tests/platform/graphics/ImageTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// EXIF 1..8 for an orientation, and back (values outside 1..8 read as up).
int exifOrientationFromImageOrientation(ImageOrientation orientation);
ImageOrientation imageOrientationFromExif(int exif);
// Left, right and their mirrored kinds: the bitmap is stored turned by a quarter.
bool isQuarterTurn(ImageOrientation orientation);

enum class ImageResizingMode { Tile = 0, Stretch = 1 };

class Image : public foundation::Object {
public:
    // The bitmap wrapped with a scale and orientation; nullptr for no bitmap. A scale that is
    // not positive reads as 1.
    static std::shared_ptr<Image> imageWithCGImage(std::shared_ptr<const Bitmap> bitmap, CGFloat scale = 1,
                                                   ImageOrientation orientation = ImageOrientation::Up);
    // A bundle image by name (with or without extension, folders allowed, or an absolute path),
    // cached for the life of the process; nullptr when missing or undecodable.
    static std::shared_ptr<Image> imageNamed(std::string_view name);
    // An image file without the cache; the scale comes from an "@2x"/"@3x" suffix of the name.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
    // Several image files decoded at once, each as imageWithContentsOfFile does (the first on
    // the calling thread, the others on threads of their own, all joined before it answers), in
    // the order of the paths; a screen that needs a few pictures waits for the longest decode
    // instead of their sum.
    static std::vector<std::shared_ptr<Image>> imagesWithContentsOfFiles(const std::vector<std::string>& paths);
    // Decoded JPEG or PNG bytes at a scale; nullptr when the bytes are no readable image.
    static std::shared_ptr<Image> imageWithData(const foundation::Data& data, CGFloat scale = 1);
    // Empties the named-image cache (the phone does so on a memory warning).
    static void clearNamedImageCache();

    Size size() const;
    CGFloat scale() const { return scale_; }
    ImageOrientation imageOrientation() const { return orientation_; }
    const std::shared_ptr<const Bitmap>& CGImage() const { return bitmap_; }
    EdgeInsets capInsets() const { return capInsets_; }
    ImageResizingMode resizingMode() const { return resizingMode_; }

    // The same bitmap with cap insets (points): corners keep their size, edges and centre are
    // stretched or tiled to fill the rectangle it is drawn into.
    std::shared_ptr<Image> resizableImageWithCapInsets(const EdgeInsets& insets,
                                                       ImageResizingMode mode = ImageResizingMode::Tile) const;

    // The pixels as they are shown: the orientation applied (the bitmap itself when up).
    std::shared_ptr<const Bitmap> uprightBitmap() const;

    // Draws into the current context of this thread (see ImageContext.h); nothing without one.
    void drawInRect(const Rect& rect, BlendMode mode = BlendMode::Normal, CGFloat alpha = 1) const;
    void drawAtPoint(Point point, BlendMode mode = BlendMode::Normal, CGFloat alpha = 1) const;
    // The same into a given context; rect is in its user space, taken as y-down (as the
    // interface kit does), so the image shows upright in an image context.
    void drawInRect(BitmapContext& context, const Rect& rect, BlendMode mode = BlendMode::Normal,
                    CGFloat alpha = 1) const;

    Image(std::shared_ptr<const Bitmap> bitmap, CGFloat scale, ImageOrientation orientation);

private:
    void drawOriented(BitmapContext& context, const Rect& rect) const;
    void drawNineSlice(BitmapContext& context, const Rect& rect) const;

    std::shared_ptr<const Bitmap> bitmap_;
    CGFloat scale_ = 1;
    ImageOrientation orientation_ = ImageOrientation::Up;
    EdgeInsets capInsets_;
    ImageResizingMode resizingMode_ = ImageResizingMode::Tile;
    bool resizable_ = false;
};

// The image as PNG bytes, upright; nullopt for an unusable image.
std::optional<foundation::Data> imagePNGRepresentation(const Image& image);
// The image as JPEG bytes at a quality 0..1; the orientation is kept as the EXIF orientation.
std::optional<foundation::Data> imageJPEGRepresentation(const Image& image, CGFloat quality);

}  // namespace platform::graphics
