/*
 * Moves pixels between bundle images, GL textures and plain byte vectors, and works out the
 * texture coordinates that turn, mirror and crop a quad. On the texture path a file is loaded, its
 * rows are reordered to RGBA and uploaded; on the still path an image is copied to packed bytes,
 * converted between straight and premultiplied colour, and wrapped as an image again. Nothing is
 * kept between calls except GL state. The loading and upload functions call GL directly, so the
 * caller must already have the context current; texture deletion switches to the queue and context
 * itself.
 */
#include "filters/FilterFioroUtils.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>

#include "gpu/RastelContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace {

// Texture coordinates of the eight modes, as (x, y) pairs of the strip's four corners, written
// with lo/hi selectors: 0 picks lo, 1 picks hi, for x then y of each vertex.
const int kModeCorners[8][8] = {
    {0, 0, 1, 0, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 1},
    {1, 0, 0, 0, 1, 1, 0, 1}, {1, 1, 1, 0, 0, 1, 0, 0}, {0, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 1, 1},
};

}  // namespace

// Checks both the image and its bitmap, so a caller holding a non-null result can go straight to
// the upright bitmap.
std::shared_ptr<FilterFioroUtils::Image> FilterFioroUtils::bundleImage(const std::string& imageName) {
    const std::string path = platform::foundation::Bundle::mainBundle()->resourcePath() + "/" + imageName;
    auto image = Image::imageWithContentsOfFile(path);
    if (!image || !image->CGImage()) {
        platform::foundation::log("FilterFioro: cannot read image " + imageName);
        return nullptr;
    }
    return image;
}

FilterFioroUtils::Bytes FilterFioroUtils::rgbaBytesOfBitmap(const Bitmap& bitmap) {
    const int w = bitmap.width(), h = bitmap.height();
    Bytes out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // The source is stepped by its own row stride, which may differ from the packed width x 4
        // of the output.
        const std::uint8_t* row = bitmap.data() + bitmap.bytesPerRow() * y;
        std::uint8_t* dst = out.data() + static_cast<size_t>(w) * 4 * y;
        for (int x = 0; x < w; ++x) {
            if (bitmap.format() == Bitmap::Format::Gray8) {
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = row[x];
                dst[4 * x + 3] = 255;
            } else {
                // Red and blue swap places, since the bitmap stores blue first; alpha and any
                // premultiplication pass through unchanged.
                dst[4 * x] = row[4 * x + 2];
                dst[4 * x + 1] = row[4 * x + 1];
                dst[4 * x + 2] = row[4 * x];
                dst[4 * x + 3] = row[4 * x + 3];
            }
        }
    }
    return out;
}

void FilterFioroUtils::uploadRGBA(GLuint texture, int width, int height, const std::uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are read as tightly packed whatever alignment earlier code left. The setting is context
    // state and stays in force after the call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void FilterFioroUtils::deleteTextures(std::vector<GLuint> textures) {
    // Zero names are dropped first, so a list of textures that were never made costs no trip to
    // the queue.
    textures.erase(std::remove(textures.begin(), textures.end(), 0u), textures.end());
    if (textures.empty()) return;
    // The lambda holds the local vector by reference, which is valid only because this call waits
    // for it to finish.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    });
}

void FilterFioroUtils::generateTexture_imageName(GLuint* texture, const std::string& imageName) {
    auto image = bundleImage(imageName);
    // The name is made even when the image failed to load, so the caller has a texture to delete
    // either way.
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    // No mipmaps are uploaded, and the GL default minification filter needs them; without this
    // line the texture would be incomplete. Clamping is likewise required in ES 2.0 for sizes that
    // are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!image) return;
    auto bitmap = image->uprightBitmap();
    const Bytes rgba = rgbaBytesOfBitmap(*bitmap);
    uploadRGBA(*texture, bitmap->width(), bitmap->height(), rgba.data());
}

int FilterFioroUtils::getCurrentRotationMode(const _tFiterFioroParam& param) {
    switch (param.viewMode) {
        case 2: return 2;
        case 3: return 1;
        case 4: return 3;
        default: return 0;
    }
}

void FilterFioroUtils::updateCurrentRotatedTextureCoordinate_rotationMode_centerCrop(const _tFiterFioroParam& param,
                                                                                    GLfloat* coordinates,
                                                                                    int rotationMode, bool centerCrop) {
    // Brings any integer into 0 to 7; C++ keeps the sign in a remainder, so -1 becomes 7 here.
    const int given = ((rotationMode % 8) + 8) % 8;
    // The device turn is added within a group of four, so a mirrored mode (4 to 7, the first four
    // with x flipped) stays mirrored. With viewMode 3 and mode 6, (1 + 2) % 4 + 4 gives 7.
    const int mode = (getCurrentRotationMode(param) + given % 4) % 4 + (given >= 4 ? 4 : 0);
    double marginX = 0, marginY = 0;
    const auto size = param.patternSize;
    if (centerCrop && !(size.width == 0 && size.height == 0)) {
        // Odd modes are quarter turns, where the quad's horizontal runs along the texture's y, so
        // the sides swap and the crop moves to the other axis.
        const bool quarter = mode % 2 == 1;
        const double a = quarter ? size.width : size.height;
        const double b = quarter ? size.height : size.width;
        // The longer side keeps its full range and the other is trimmed equally at both ends. A
        // 720 x 1280 pattern in mode 0 gives (1 - 0.5625) / 2 = 0.21875, so x runs from 0.21875 to
        // 0.78125.
        if (a > b) marginX = (1.0 - b / a) / 2.0;
        else if (a < b) marginY = (1.0 - a / b) / 2.0;
    }
    const GLfloat xs[2] = {static_cast<GLfloat>(marginX), static_cast<GLfloat>(1.0 - marginX)};
    const GLfloat ys[2] = {static_cast<GLfloat>(marginY), static_cast<GLfloat>(1.0 - marginY)};
    for (int i = 0; i < 4; ++i) {
        coordinates[2 * i] = xs[kModeCorners[mode][2 * i]];
        coordinates[2 * i + 1] = ys[kModeCorners[mode][2 * i + 1]];
    }
}

void FilterFioroUtils::unpremultiply(Bytes& bits) {
    for (size_t i = 0; i + 3 < bits.size(); i += 4) {
        const unsigned a = bits[i + 3];
        // Skipping clear pixels avoids a division by zero and leaves their colour bytes as they
        // were.
        if (a == 0) continue;
        // The cap handles colours larger than their alpha, which would otherwise wrap in a byte.
        // The division cuts down: 64 at alpha 128 becomes 127.
        for (int c = 0; c < 3; ++c) bits[i + c] = static_cast<std::uint8_t>(std::min(255u, bits[i + c] * 255u / a));
    }
}

void FilterFioroUtils::premultiply(Bytes& bits) {
    for (size_t i = 0; i + 3 < bits.size(); i += 4) {
        const double a = bits[i + 3];
        // Also cuts down, so a round trip can lose a step: 127 at alpha 128 returns as 63, not 64.
        // Opaque pixels are unchanged.
        for (int c = 0; c < 3; ++c) bits[i + c] = static_cast<std::uint8_t>(a * bits[i + c] / 255.0);
    }
}

std::optional<FilterFioroUtils::Bytes> FilterFioroUtils::createBitmapBuffer(long long width, long long height) {
    // The device RGB colour space always exists here, so "Error allocating color space" has no
    // road; the other two failures say what the phone's helper says, on the error stream.
    if (width <= 0 || height <= 0) {
        // Must come before the casts to size_t below, where a negative side would turn into a huge
        // one.
        std::fputs("Error: Context not created!\n", stderr);
        return std::nullopt;
    }
    if (!platform::graphics::Bitmap::isAcceptableSize(width, height)) {
        std::fputs("Error: Memory not allocated!\n", stderr);
        return std::nullopt;
    }
    try {
        return Bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        std::fputs("Error: Memory not allocated!\n", stderr);
        return std::nullopt;
    }
}

FilterFioroUtils::Bytes FilterFioroUtils::bitmapFromImage_alphaPremultiply(const std::shared_ptr<Image>& image,
                                                                           bool alphaPremultiply) {
    // A null image gets scale 0 and so a 0 x 0 size, which the buffer refuses; the early return
    // then protects the later uses of the image.
    const double scale = image ? image->scale() : 0;
    const auto points = image ? image->size() : platform::graphics::Size();
    // Pixels = points x scale, cut to whole pixels; the small allowance keeps a size that is
    // whole in pixels (200 pixels at scale 3) from losing one to the float division behind it.
    const long long w = static_cast<long long>(std::floor(points.width * scale + 1e-3));
    const long long h = static_cast<long long>(std::floor(points.height * scale + 1e-3));
    auto buffer = createBitmapBuffer(w, h);
    if (!buffer) return {};
    Bytes& out = *buffer;
    // An image without a bitmap draws nothing: the buffer stays transparent black.
    auto bitmap = image->CGImage() ? image->uprightBitmap() : nullptr;
    // Copies only the overlap, without scaling: a smaller bitmap leaves the rest transparent, a
    // larger one is cut off at the right and bottom.
    const int rows = bitmap ? static_cast<int>(std::min<long long>(h, bitmap->height())) : 0;
    const int columns = bitmap ? static_cast<int>(std::min<long long>(w, bitmap->width())) : 0;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = bitmap->data() + bitmap->bytesPerRow() * y;
        std::uint8_t* dst = out.data() + static_cast<size_t>(w) * 4 * y;
        for (int x = 0; x < columns; ++x) {
            if (bitmap->format() == Bitmap::Format::Gray8) {
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = row[x];
                dst[4 * x + 3] = 255;
            } else {
                // Byte order stays blue first here, unlike in rgbaBytesOfBitmap.
                for (int c = 0; c < 4; ++c) dst[4 * x + c] = row[4 * x + c];
            }
        }
    }
    if (alphaPremultiply) unpremultiply(out);
    return out;
}

std::shared_ptr<FilterFioroUtils::Image> FilterFioroUtils::imageWithBits_size_scale_alphaPremultiply(
    const Bytes& bits, platform::graphics::Size size, float scale, bool alphaPremultiply) {
    const int w = static_cast<int>(size.width * scale), h = static_cast<int>(size.height * scale);
    // Extra bytes are accepted and dropped by the copy below; the rows must be packed at exactly
    // this width.
    if (w <= 0 || h <= 0 || bits.size() < static_cast<size_t>(w) * h * 4) return nullptr;
    // Works on a copy, so the caller's bytes are untouched and the new bitmap can take the buffer
    // over.
    Bytes copy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(w) * h * 4));
    if (alphaPremultiply) premultiply(copy);
    auto bitmap = Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(copy));
    if (!bitmap) return nullptr;
    return Image::imageWithCGImage(bitmap, scale);
}

namespace {

// The flag is passed as is to the reading step and inverted to the writing step, so just one
// conversion happens: either the colours are divided by alpha on the way in, or multiplied by it
// on the way out.
std::shared_ptr<platform::graphics::Image> convertForBHS(const std::shared_ptr<platform::graphics::Image>& image,
                                                         bool straight) {
    auto bits = FilterFioroUtils::bitmapFromImage_alphaPremultiply(image, straight);
    // This also catches a null image, so it has to stay ahead of the uses of the image below.
    if (bits.empty()) return nullptr;
    auto upright = image->uprightBitmap();
    const float scale = image->scale();
    // The size is handed over in points because the next call multiplies by the scale again: 200
    // pixels at scale 2 go as 100 and come back as 200.
    const platform::graphics::Size points{upright->width() / scale, upright->height() / scale};
    return FilterFioroUtils::imageWithBits_size_scale_alphaPremultiply(bits, points, scale, !straight);
}

}  // namespace

std::shared_ptr<FilterFioroUtils::Image> FilterFioroUtils::inputImageForBHS(const std::shared_ptr<Image>& image) {
    return convertForBHS(image, true);
}

// Expects the straight colours that inputImageForBHS produces; on a picture already premultiplied
// it would darken translucent pixels a second time. Fully clear pixels come out with zero colour.
std::shared_ptr<FilterFioroUtils::Image> FilterFioroUtils::imageForBHS(const std::shared_ptr<Image>& image) {
    return convertForBHS(image, false);
}
