#include "platform/gl/PixelTransfer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::gl {

namespace {

// Sets the unpack or pack alignment to 1 for one call and puts the old value back afterwards.
class AlignmentScope {
public:
    explicit AlignmentScope(GLenum name) : name_(name) {
        glGetIntegerv(name_, &saved_);
        glPixelStorei(name_, 1);
    }
    ~AlignmentScope() { glPixelStorei(name_, saved_); }
    AlignmentScope(const AlignmentScope&) = delete;
    AlignmentScope& operator=(const AlignmentScope&) = delete;

private:
    GLenum name_;
    GLint saved_ = 4;
};

// Copies rows into a packed buffer, exchanging bytes 0 and 2 of each pixel when swapRedBlue.
void packRows(const std::uint8_t* source, std::size_t sourceRow, std::uint8_t* target, std::size_t targetRow,
              std::size_t packedRow, int height, bool swapRedBlue) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = source + static_cast<std::size_t>(y) * sourceRow;
        std::uint8_t* to = target + static_cast<std::size_t>(y) * targetRow;
        if (!swapRedBlue) {
            std::memcpy(to, from, packedRow);
            continue;
        }
        for (std::size_t x = 0; x < packedRow; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }
}

}  // namespace

std::size_t bytesPerPixel(GLenum format, GLenum type) {
    if (type != GL_UNSIGNED_BYTE) return 0;
    switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA:
    case GL_RG_EXT: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED_EXT: return 1;
    default: return 0;
    }
}

bool texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                GLenum type, const void* pixels, std::size_t bytesPerRow) {
    const std::size_t pixelBytes = bytesPerPixel(format, type);
    if (pixelBytes == 0 || width <= 0 || height <= 0) return false;

    const bool bgra = format == GL_BGRA_EXT;
    // BGRA bytes are stored as RGBA; any other internal format follows the format (GL ES 2
    // requires the two to match).
    const GLenum uploadFormat = bgra ? GL_RGBA : format;
    const GLint uploadInternal = bgra || internalFormat == GL_BGRA_EXT ? GL_RGBA : static_cast<GLint>(uploadFormat);

    const std::size_t packedRow = pixelBytes * static_cast<std::size_t>(width);
    const std::size_t sourceRow = bytesPerRow == 0 ? packedRow : bytesPerRow;
    if (sourceRow < packedRow) return false;

    AlignmentScope alignment(GL_UNPACK_ALIGNMENT);
    if (!pixels || (!bgra && sourceRow == packedRow)) {
        glTexImage2D(target, level, uploadInternal, width, height, 0, uploadFormat, type, pixels);
        return true;
    }
    std::vector<std::uint8_t> packed(packedRow * static_cast<std::size_t>(height));
    packRows(static_cast<const std::uint8_t*>(pixels), sourceRow, packed.data(), packedRow, packedRow, height, bgra);
    glTexImage2D(target, level, uploadInternal, width, height, 0, uploadFormat, type, packed.data());
    return true;
}

bool readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, void* pixels,
                std::size_t bytesPerRow) {
    if ((format != GL_RGBA && format != GL_BGRA_EXT) || width <= 0 || height <= 0 || !pixels) return false;
    const std::size_t packedRow = 4 * static_cast<std::size_t>(width);
    const std::size_t targetRow = bytesPerRow == 0 ? packedRow : bytesPerRow;
    if (targetRow < packedRow) return false;

    AlignmentScope alignment(GL_PACK_ALIGNMENT);
    const bool bgra = format == GL_BGRA_EXT;
    if (!bgra && targetRow == packedRow) {
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return true;
    }
    // RGBA is the one read format every driver must take; BGRA is swizzled here.
    std::vector<std::uint8_t> packed(packedRow * static_cast<std::size_t>(height));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, packed.data());
    packRows(packed.data(), packedRow, static_cast<std::uint8_t*>(pixels), targetRow, packedRow, height, bgra);
    return true;
}

}  // namespace platform::gl
