// FilterFioroUtils: what the engine's stages share for their textures and the still code for its
// bitmaps: bundle images to GL textures, pattern texture coordinates for the device orientation
// with a centre crop, and BGRA bitmaps with straight or premultiplied colour.
//
// Bitmaps are width x height pixels of 4 bytes, blue, green, red, alpha in memory, rows packed;
// the vector's size is 4 x width x height. Upright: an image's orientation is applied.
// Texture operations run on the processing queue with the shared context current.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filters/FilterFioroParam.h"
#include "platform/gl/GLTypes.h"
#include "platform/graphics/Image.h"

class FilterFioroUtils {
public:
    using Image = platform::graphics::Image;
    using Bitmap = platform::graphics::Bitmap;
    using Bytes = std::vector<std::uint8_t>;

    // The resource file under the main bundle's resource folder; nullptr (one logged line naming
    // the file) when it is missing or no readable image.
    static std::shared_ptr<Image> bundleImage(const std::string& imageName);
    // An image's upright pixels as premultiplied RGBA bytes (grey images become opaque RGBA).
    static Bytes rgbaBytesOfBitmap(const Bitmap& bitmap);

    // generateTexture:imageName: a new texture (nearest minification, linear magnification,
    // clamped) holding the image as premultiplied RGBA, left bound to the active unit. A missing
    // image gives a texture without pixels (0 x 0).
    static void generateTexture_imageName(GLuint* texture, const std::string& imageName);
    // Uploads an already-made texture name with RGBA bytes (bound to the active unit).
    static void uploadRGBA(GLuint texture, int width, int height, const std::uint8_t* rgba);
    // Deletes the texture names that are not 0, on the processing queue (for destructors).
    static void deleteTextures(std::vector<GLuint> textures);

    // Rotation mode of a device orientation (viewMode 1 -> 0, 2 -> 2, 3 -> 1, 4 -> 3, else 0).
    static int getCurrentRotationMode(const _tFiterFioroParam& param);
    // updateCurrentRotatedTextureCoordinate:rotationMode:centerCrop: the quad's 8 coordinates
    // for a texture of the given mode at the record's device orientation, cropped to the
    // record's pattern size when centerCrop is set.
    static void updateCurrentRotatedTextureCoordinate_rotationMode_centerCrop(const _tFiterFioroParam& param,
                                                                             GLfloat* coordinates, int rotationMode,
                                                                             bool centerCrop);

    // The bitmap context's buffer: width x height zeroed pixels of 4 bytes. Nothing, with
    // "Error: Context not created!" (a side not positive) or "Error: Memory not allocated!" (a
    // size above the bitmap limit, or no memory) and a line break on the error stream.
    static std::optional<Bytes> createBitmapBuffer(long long width, long long height);
    // bitmapFromImage:alphaPremultiply: upright pixels of point size x scale; with the flag set,
    // colours made straight (c * 255 / a for every pixel of non-zero alpha). Empty, with the
    // buffer's message, for no image or a size the buffer refuses; an image without a bitmap
    // gives transparent black.
    static Bytes bitmapFromImage_alphaPremultiply(const std::shared_ptr<Image>& image, bool alphaPremultiply);
    // imageWithBits:size:scale:alphaPremultiply: an upright image of size x scale pixels from the
    // bitmap; with the flag set the colours are premultiplied first (c * a / 255). nullptr when
    // the bitmap is shorter than the size asks.
    static std::shared_ptr<Image> imageWithBits_size_scale_alphaPremultiply(const Bytes& bits, platform::graphics::Size size,
                                                                           float scale, bool alphaPremultiply);
    // Straight colours in a picture marked premultiplied, for colour filters; and back.
    static std::shared_ptr<Image> inputImageForBHS(const std::shared_ptr<Image>& image);
    static std::shared_ptr<Image> imageForBHS(const std::shared_ptr<Image>& image);

    // In-place colour conversions of BGRA bytes.
    static void unpremultiply(Bytes& bits);
    static void premultiply(Bytes& bits);
};
